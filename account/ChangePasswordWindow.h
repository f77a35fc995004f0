#pragma once

#include "widgets/BaseDialog.h"

#include <QString>

class LoadingWd;

namespace Ui {
class ChangePasswordWindow;
}

// The change-password dialog, run modally by the main window (the account
// pop-up's "Change Password") and by the account settings page: the current
// password, the new one and its confirmation, each checked when it loses
// focus and again on submit. A password the server accepts becomes the
// remembered log-in password (with the account's e-mail as the remembered
// account, whether or not the user asked to remember them), the account
// model signs in with it in the background, a toast confirms and the dialog
// closes.
//
// Escape rejects; Return or Enter in a field submits. Callers ignore the
// result.
//
// The request travels on Quarrioutil::PerformRemoteUrl with no time limit:
// a server that never answers keeps the overlay shown until the user leaves
// the dialog. Only the answer under the latest call id counts. A request
// that fails in transport (or whose answer is no JSON object) is sent again
// at once, at most six times. Once the dialog has ended (Escape, close
// button, success), no answer acts on it any more. GUI thread.
class ChangePasswordWindow : public BaseDialog
{
    Q_OBJECT
public:
    explicit ChangePasswordWindow(QWidget *parent = nullptr);
    ~ChangePasswordWindow() override;

    // Each check reads its field as typed (6 to 18 characters), writes its
    // message on the field's message line and says whether the field is
    // acceptable.
    bool checkPwd();
    bool checkNewPwd();
    bool checkNewPwd2();
    // After a failed request: the same request again at once, or after the
    // sixth resend the network error.
    void retry();

    // Set by onToLoginBtnClicked(); nothing in the form leads there.
    bool m_bToLogin = false;

signals:
    void sBeginNetworkLogin(QString email, QString pwd, QString newpwd);

public slots:
    void onClose();
    void onToLoginBtnClicked();
    // Shows the confirmation in clear while toggled.
    void onPwdEyeToggle(bool toggled);
    void onSubmitBtnClicked();
    // Sends the request with these (cleaned) values and keeps them for
    // resends.
    void onBeginNetworkLogin(QString email, QString pwd, QString newpwd);
    void onPerformRemoteUrl(int callbackId, int httperror, QString response);
    void onChangePwdEditFocusOut();
    void onChangeNewPwdEditFocusOut();
    void onChangeNewPwd2EditFocusOut();
    void onChangePwdEditFocusIn();
    void onChangeNewPwdEditFocusIn();
    void onChangeNewPwd2EditFocusIn();
    void onChangePwdEditEnter();
    void onChangeNewPwdEditEnter();
    void onChangeNewPwd2EditEnter();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onChanged();
    // The dialog ended: whatever is in flight no longer counts.
    void onEnded();
    void showLoading();

    Ui::ChangePasswordWindow *ui;
    LoadingWd *m_loading = nullptr;
    // 0 while no request is in flight; ids of answers start at 1.
    int m_callId = 0;
    QString m_email;
    QString m_pwd;
    QString m_newPwd;
    int m_retryCount = 0;
};
