#include "account/AccountPopup.h"

#include "account/User.h"
#include "core/Formatting.h"
#include "widgets/OutsideText.h"
#include "widgets/WindowShadow.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>

namespace {
const int kFormWidth = 261;

// A text wider than its label is shortened in the middle, the whole text
// then being the label's tool tip. The texts are the server's user record.
void setFittedText(QLabel *label, const QString &text, int width)
{
    label->ensurePolished();
    const QString shown = format_middle_elide_text(text, label->font(), width);
    OutsideText::setLabel(label, shown);
    OutsideText::setToolTip(label, shown == text ? QString() : text);
}
} // namespace

AccountPopup::AccountPopup(QWidget *parent)
    : BaseDialog(parent, true)
{
    showCaption(false);
    // Freed once closed: nothing keeps a pointer to a pop-up.
    setAttribute(Qt::WA_DeleteOnClose);
}

void AccountPopup::setUpForm(QFrame *header, QLabel *avatar, QLabel *nameLabel, QLabel *emailLabel,
                             QPushButton *changePwdBtn, QPushButton *logoutBtn)
{
    header->setFrameShape(QFrame::NoFrame);
    // The form is as wide as designed and as high as its items.
    baseMainFrame->resize(kFormWidth, baseMainFrame->layout()->sizeHint().height());
    useFrameSize();

    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    WindowShadow::prepare(this);
    setFocusPolicy(Qt::StrongFocus);
    setFocus();

    connect(changePwdBtn, &QPushButton::clicked, this, &AccountPopup::onChangePwdClicked);
    connect(logoutBtn, &QPushButton::clicked, this, &AccountPopup::onLogoutClicked);

    // The texts have the header's width less its margins and the avatar.
    const QMargins outer = baseMainFrame->layout()->contentsMargins();
    const QMargins inner = header->layout()->contentsMargins();
    const int textWidth = kFormWidth - outer.left() - outer.right() - inner.left() - inner.right()
        - avatar->maximumWidth() - header->layout()->spacing();
    User *user = User::Instance();
    setFittedText(nameLabel, user->userName(), textWidth);
    setFittedText(emailLabel, user->email(), textWidth);
}

void AccountPopup::setHelpBtnRect(QRect rect)
{
    m_helpBtnPoint = mapFromGlobal(rect.topLeft());
}

void AccountPopup::onChangePwdClicked()
{
    // The opener runs the change-password dialog modally inside this
    // emission; the pop-up loses the focus to it and may be closed and freed
    // before the emission returns.
    QPointer<AccountPopup> self(this);
    emit sChangePwd();
    if (self)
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
