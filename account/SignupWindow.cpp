#include "account/SignupWindow.h"

#include "widgets/FirstCutForm.h"

#include <QLineEdit>
#include <QPushButton>

SignupWindow::SignupWindow(QWidget *parent)
    : BaseDialog(parent, true)
{
    setObjectName(QStringLiteral("SignupWindow"));
    setWindowTitle(tr("Sign Up"));
    setCaptionText(tr("Sign Up"));
    FirstCutForm form(baseMainFrame, 360, 220);
    m_emailEdit = form.addLineEdit(QStringLiteral("signupEmailEdit"), tr("Email"));
    QPushButton *toLogin = form.addLink(QStringLiteral("signupToLoginBtn"), tr("Log in"));
    connect(toLogin, &QPushButton::clicked, this, [this] {
        m_bToLogin = true;
        reject();
    });
    useFrameSize();
}

QString SignupWindow::email() const
{
    return m_emailEdit->text();
}
