#include "account/ForgetpwdWindow.h"

#include "widgets/FirstCutForm.h"

#include <QPushButton>

ForgetpwdWindow::ForgetpwdWindow(QWidget *parent)
    : BaseDialog(parent, true)
{
    setObjectName(QStringLiteral("ForgetpwdWindow"));
    setWindowTitle(tr("Forgot Password"));
    setCaptionText(tr("Forgot Password"));
    FirstCutForm form(baseMainFrame, 360, 180);
    form.addLineEdit(QStringLiteral("forgetEmailEdit"), tr("Email"));
    QPushButton *toLogin = form.addLink(QStringLiteral("signupToLoginBtn"), tr(" Return to Login"));
    connect(toLogin, &QPushButton::clicked, this, [this] {
        m_bToLogin = true;
        reject();
    });
    useFrameSize();
}
