#include "account/UcNormal.h"

#include "account/User.h"
#include "widgets/FirstCutForm.h"

#include <QLabel>
#include <QPushButton>

UcNormal::UcNormal(QWidget *parent)
    : BaseDialog(parent, true)
{
    setObjectName(QStringLiteral("UcNormal"));
    setWindowFlags(windowFlags() | Qt::Tool);
    showCaption(false);
    FirstCutForm form(baseMainFrame, 261, 150);
    form.addLabel(QStringLiteral("nameLabel"), User::Instance()->userName());
    form.addLabel(QStringLiteral("emailLabel"), User::Instance()->email());
    QPushButton *change = form.addLink(QStringLiteral("changePwdBtn"), tr("Change Password"));
    QPushButton *logout = form.addLink(QStringLiteral("logoutBtn"), tr("Log out"));
    connect(change, &QPushButton::clicked, this, [this] {
        emit sChangePwd();
        close();
    });
    connect(logout, &QPushButton::clicked, this, [this] {
        User::Instance()->logout();
        close();
    });
    useFrameSize();
}

void UcNormal::focusOutEvent(QFocusEvent *event)
{
    BaseDialog::focusOutEvent(event);
    close();
}
