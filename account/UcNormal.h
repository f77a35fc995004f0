#pragma once

#include "widgets/BaseDialog.h"

// The account pop-up under the title bar's account button: the signed-in
// user's name and e-mail, "Change Password" and "Log out". It closes when it
// loses the focus and is not deleted then; its opener makes a new one each
// time.
//
// First cut: the form and its two actions. GUI thread.
class UcNormal : public BaseDialog
{
    Q_OBJECT
public:
    explicit UcNormal(QWidget *parent = nullptr);

signals:
    // Asks for the change-password dialog.
    void sChangePwd();

protected:
    void focusOutEvent(QFocusEvent *event) override;
};
