#pragma once

#include "account/SetPasswordRequest.h"
#include "widgets/BaseDialog.h"

#include <QString>

class LoadingWd;

namespace Ui {
class ChangeDefaultPasswordWindow;
}

// The default-password dialog, run modally by the main window when the
// account model finds the password notice "reset" (signed in with a default
// password): a new password typed twice, each field with a show/hide button,
// and Submit, which sends it for `register_email` (as stored) in the
// set-password request (SetPasswordRequest: resends, refusals, success
// steps). Success closes it.
//
// The close button drops the notice (nothing else is written, nothing sent)
// and rejects. Escape, Return and Enter reaching the dialog itself do
// nothing; Return or Enter in either field is Submit. GUI thread.
class ChangeDefaultPasswordWindow : public BaseDialog
{
    Q_OBJECT
public:
    explicit ChangeDefaultPasswordWindow(QWidget *parent = nullptr);
    ~ChangeDefaultPasswordWindow() override;

    // The password rule on the new-password field and on the confirmation
    // as typed, each message under its field.
    bool checkPwd();
    bool checkPwd2();
    // After a failed attempt: the same request again at once, or after the
    // sixth resend the network message under the confirmation.
    void retry();

signals:
    void sBeginNetworkLogin(QString email, QString pwd);

public slots:
    void onSubmitBtnClicked();
    // Sends the set-password request with these values.
    void onBeginNetworkLogin(QString email, QString pwd);
    void onPerformRemoteUrl(int callbackId, int httperror, QString response);
    void onPwdEyeToggle(bool toggled);
    void onPwd2EyeToggle(bool toggled);
    void onChangePwdEditFocusIn();
    void onChangePwdEditFocusOut();
    void onChangePwdEditEnter();
    void onChangePwd2EditFocusIn();
    void onChangePwd2EditFocusOut();
    void onChangePwd2EditEnter();
    void onClose();

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui::ChangeDefaultPasswordWindow *ui;
    LoadingWd *m_loading = nullptr;
    SetPasswordRequest m_request;
};
