#include "account/AccountPopup.h"

#include "account/User.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace {
const int kFormWidth = 261;
} // namespace

AccountPopup::AccountPopup(QWidget *parent)
    : BaseDialog(parent, true)
{
    showCaption(false);
    // Freed once closed: nothing keeps a pointer to a pop-up.
    setAttribute(Qt::WA_DeleteOnClose);
}

void AccountPopup::setUpForm(QFrame *header, QLabel *nameLabel, QLabel *emailLabel, QPushButton *changePwdBtn,
                             QPushButton *logoutBtn)
{
    header->setFrameShape(QFrame::NoFrame);
    // The form is as wide as designed and as high as its items.
    baseMainFrame->resize(kFormWidth, baseMainFrame->layout()->sizeHint().height());
    useFrameSize();

    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setFocus();

    connect(changePwdBtn, &QPushButton::clicked, this, &AccountPopup::onChangePwdClicked);
    connect(logoutBtn, &QPushButton::clicked, this, &AccountPopup::onLogoutClicked);

    User *user = User::Instance();
    nameLabel->setText(user->userName());
    emailLabel->setText(user->email());
}

void AccountPopup::setHelpBtnRect(QRect rect)
{
    m_helpBtnPoint = mapFromGlobal(rect.topLeft());
}

void AccountPopup::onChangePwdClicked()
{
    emit sChangePwd();
    close();
}

void AccountPopup::onLogoutClicked()
{
    User::Instance()->logout();
    close();
}

void AccountPopup::focusOutEvent(QFocusEvent *event)
{
    BaseDialog::focusOutEvent(event);
    close();
}
