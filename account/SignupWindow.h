#pragma once

#include "widgets/BaseDialog.h"

#include <QString>

class LoadingWd;

namespace Ui {
class SignupWindow;
}

// The sign-up dialog, run modally by the main window: e-mail address,
// password (with a show/hide button) and user name, each checked when it
// loses focus and again on submit. A valid address is checked with the
// account server (action "store"); the registration request goes out
// without waiting for that answer. A registration the server accepts signs
// the new account in with the token of the reply, remembers the address
// (and the password when "Remember password" is on), shows a short toast and
// closes the dialog. An accepted registration whose reply carries no token
// signs nobody in: the log-in failure shows and the dialog leaves for the
// log-in dialog (m_bToLogin), the stored token untouched.
//
// Every way out rejects: callers read m_bToLogin (the "Log in" link) and
// m_registeredEmail (set by a successful registration). Escape does not
// close it; Return or Enter in a field submits.
//
// Both requests travel on Quarrioutil::PerformRemoteUrl, bounded by
// AccountProtocol::postBounded; only the answers under the latest call ids
// count, and an e-mail check sent before a registration (or after it
// succeeded) is not shown: the registration's answer speaks for the address. A registration that fails in transport (or whose answer is no JSON
// object) is sent again at once, at most six times. GUI thread.
class SignupWindow : public BaseDialog
{
    Q_OBJECT
public:
    explicit SignupWindow(QWidget *parent = nullptr);
    ~SignupWindow() override;

    // The e-mail field's text as typed (the main window hands it to the
    // log-in dialog when the user goes back there).
    QString email() const;

    // The whole text matches the account server's address pattern (ASCII
    // letters, digits and CJK ideographs before the "@", at least two
    // labels after it).
    bool isValidEmail(const QString &text);
    // Each check reads its field as typed, writes its message on the
    // field's message line and says whether the field is acceptable.
    // checkEmail(true) also sends the e-mail check of an acceptable address.
    bool checkEmail(bool send);
    bool checkPwd();
    bool checkName();

    bool m_bToLogin = false;
    QString m_registeredEmail;

signals:
    void sBeginNetworkLogin(QString email, QString name, QString pwd);

public slots:
    void onClose();
    void onToLoginBtnClicked();
    void onPwdEyeToggle(bool toggled);
    void onSignupBtnClicked();
    void onPerformRemoteUrl(int callbackId, int httperror, QString response);
    // Sends the registration request with these (cleaned) values.
    void onBeginNetworkLogin(QString email, QString name, QString pwd);
    void onSignupEmailEditFocusOut();
    void onSignupNameEditFocusOut();
    void onSignupPwdEditFocusOut();
    void onSignupEmailEditFocusIn();
    void onSignupNameEditFocusIn();
    void onSignupPwdEditFocusIn();
    void onSignupEmailEditEnter();
    void onSignupNameEditEnter();
    void onSignupPwdEditEnter();

protected:
    void changeEvent(QEvent *event) override;

private:
    void onRegisterAnswer(int httperror, const QString &response);
    void onRegistered(const QString &token);
    void onCheckEmailAnswer(const QString &response);

    Ui::SignupWindow *ui;
    int m_registerCallId = 0;
    int m_checkEmailCallId = 0;
    QString m_email;
    QString m_pwd;
    QString m_name;
    LoadingWd *m_loading = nullptr;
    int m_retryCount = 0;
    // The server accepted the registration: no further e-mail checks.
    bool m_bRegistered = false;
};
