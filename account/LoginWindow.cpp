#include "account/LoginWindow.h"

#include "widgets/FirstCutForm.h"

#include <QLineEdit>
#include <QPushButton>

LoginWindow::LoginWindow(QWidget *parent)
    : BaseDialog(parent, true)
{
    setObjectName(QStringLiteral("LoginWindow"));
    setWindowTitle(tr("Log In"));
    setCaptionText(tr("Log In"));
    FirstCutForm form(baseMainFrame, 360, 220);
    m_emailEdit = form.addLineEdit(QStringLiteral("loginEmailEdit"), tr("Email"));
    QPushButton *forget = form.addLink(QStringLiteral("loginForgetBtn"), tr("Forgot password >"));
    QPushButton *signup = form.addLink(QStringLiteral("loginSignupBtn"), tr("New here? Sign up  >"));
    connect(forget, &QPushButton::clicked, this, [this] {
        m_bToForgetPwd = true;
        reject();
    });
    connect(signup, &QPushButton::clicked, this, [this] {
        m_bToSignup = true;
        reject();
    });
    useFrameSize();
}

void LoginWindow::setEmail(const QString &email)
{
    m_emailEdit->setText(email);
}

QString LoginWindow::email() const
{
    return m_emailEdit->text();
}
