#pragma once

#include "widgets/BaseDialog.h"

#include <QPoint>
#include <QRect>

class QFrame;
class QLabel;
class QPushButton;

// What the three account pop-ups (UcNormal, UcNormalLicense, UcPro) share:
// the signed-in user's display name and e-mail address, read once when the
// pop-up is built, and the two actions "Change Password" (sChangePwd()) and
// "Log out" (User::logout()), each of which closes the pop-up. Losing the
// focus closes it too. A closed pop-up is freed; its opener makes a new one
// for every click. The three differ only in their forms. GUI thread.
class AccountPopup : public BaseDialog
{
    Q_OBJECT
public:
    // Records the top-left corner of `rect` (global) in pop-up coordinates.
    void setHelpBtnRect(QRect rect);

signals:
    // The user chose "Change Password".
    void sChangePwd();

public slots:
    void onChangePwdClicked();
    void onLogoutClicked();

protected:
    explicit AccountPopup(QWidget *parent);
    // Finishes the pop-up once a subclass has built its form on
    // baseMainFrame: size, window flags, focus, the two buttons and the
    // account's name and e-mail beside the avatar (shortened in the middle
    // when wider than the pop-up allows, the whole text then the tool tip).
    void setUpForm(QFrame *header, QLabel *avatar, QLabel *nameLabel, QLabel *emailLabel, QPushButton *changePwdBtn,
                   QPushButton *logoutBtn);

    void focusOutEvent(QFocusEvent *event) override;

private:
    QPoint m_helpBtnPoint;
};
