#pragma once

#include "account/SetPasswordRequest.h"
#include "widgets/BaseDialog.h"

#include <QString>

class LoadingWd;

namespace Ui {
class ActivateAccountWindow;
}

// The set-password dialog, run modally by the main window when the account
// model finds the password notice "password" (the account has no password
// yet): the account's address in a disabled field, a new password with a
// show/hide button, and Next, which sends the set-password request
// (SetPasswordRequest: resends, refusals, success steps). Success closes it.
//
// The address is `register_email`, else `account_email` (the one the
// start-up sign-in found the notice for). Only when both are empty does the
// close button show, so that the user is not held by a form that cannot be
// sent; closing rejects and leaves the notice for a later sign-in. Otherwise
// there is no way out but success: Escape, Return and Enter reaching the
// dialog itself do nothing; Return or Enter in the password field is Next.
// GUI thread.
class ActivateAccountWindow : public BaseDialog
{
    Q_OBJECT
public:
    explicit ActivateAccountWindow(QWidget *parent = nullptr);
    ~ActivateAccountWindow() override;

    // Whether the e-mail field holds any text; when not, its message. Called
    // with false only (no e-mail check is sent).
    bool checkEmail(bool send);
    // The password rule on the password field as typed, its message under it.
    bool checkPwd();

signals:
    void sBeginNetworkLogin(QString email, QString pwd);

public slots:
    void onActivateNextBtnClicked();
    // Sends the set-password request with these (cleaned) values.
    void onBeginNetworkLogin(QString email, QString pwd);
    void onPerformRemoteUrl(int callbackId, int httperror, QString response);
    void onPwdEyeToggle(bool toggled);
    void onActivatePwdEditFocusIn();
    void onActivatePwdEditFocusOut();
    void onActivatePwdEditEnter();
    void onClose();

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui::ActivateAccountWindow *ui;
    LoadingWd *m_loading = nullptr;
    SetPasswordRequest m_request;
};
