#pragma once

#include "widgets/BaseDialog.h"

#include <QModelIndex>
#include <QPointer>
#include <QString>

#include <memory>

class LoadingWd;
class LoginItemDelegate;
class QNetworkAccessManager;
class QNetworkReply;
class Quarrioutil;
class StdLineedit;

namespace Ui {
class LoginWindow;
}

// The log-in dialog, run modally by the main window while nobody is signed
// in: an e-mail field with the addresses that signed in on this computer
// before (each with a delete icon), a password field with a show/hide
// button, "Remember password", and the links to the forgotten-password and
// sign-up dialogs.
//
// The fields are checked as the user leaves them and again on submit; the
// log-in request goes out on the dialog's own network manager (transfer
// time-out, up to six resends after transport failures), its token is handed
// to the account model, and the dialog closes with a short toast once the
// account model reports that the token signed the account in. Leaving by a
// link sets the matching public flag; every way out ends the run as
// rejected. The e-mail check runs through Quarrioutil::PerformRemoteUrl and
// only its own answer counts.
//
// Nothing of a pending request or resend outlives the dialog. No password
// or token reaches the log (AccountProtocol::forLog). GUI thread.
class LoginWindow : public BaseDialog
{
    Q_OBJECT
public:
    // The fixed waits, in milliseconds; tests shorten them.
    struct Waits
    {
        int transferTimeout = 10000;    // a log-in transfer stalled this long is aborted
        int resend = 1000;              // failed log-in -> the same request again
        int successToast = 800;         // "Logged in successfully" shows this long
    };
    static void setWaits(const Waits &waits);
    static Waits waits();

    // Object name of the pending resend's timer (a child of the dialog).
    static const char kResendTimerName[];

    explicit LoginWindow(QWidget *parent = nullptr);
    ~LoginWindow() override;

    // Puts the text into the e-mail field (which runs the e-mail text
    // handling: the remembered password for the remembered address).
    void setEmail(const QString &email);
    // The e-mail field's text as it stands.
    QString email() const;

    // Hides the drop-down arrow while no address is remembered.
    void hideArrowIfNoAccount();
    // The e-mail field is not blank; with `send` its check request goes out.
    bool checkEmail(bool send);
    // The password as typed is 6 to 18 UTF-16 code units long.
    bool checkPwd();
    // The log-in request again after a transport failure, or, after the
    // sixth resend, "Network error. Please try again.".
    void retry();
    // One log-in reply body.
    void processResponse(const QString &body);

    bool m_bToForgetPwd = false;
    bool m_bToSignup = false;

signals:
    void sBeginNetworkLogin(QString email, QString pwd);

public slots:
    void onClose();
    void onPwdEyeToggle(bool toggled);
    void onRememberBtnClicked();
    void onLoginForgetBtnClicked();
    void onLoginSignupBtnClicked();
    // Submit: both checks, then the log-in request under the loading
    // overlay. Nothing happens while the overlay shows a request running.
    void onLoginBtnClicked();
    void onPerformRemoteUrl(int callbackId, int httperror, QString response);
    void onBeginNetworkLogin(QString email, QString pwd);
    void onTokenLoginSuccess(bool bSuccess);
    void onRememberCheckToggled(bool bToggled);
    void onLoginEmailEditFocusOut();
    void onLoginPwdEditFocusOut();
    void onLoginEmailEditFocusIn();
    void onLoginPwdEditFocusIn();
    void onLoginPwdEditEnter();
    void onLoginEmailText(QString text);

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void onNetworkFinished(QNetworkReply *reply);
    void removeLoginItem(QModelIndex index);

private:
    void connectRemoteAnswers();
    void sendEmailCheck(const QString &email);
    void showPwdMessage(const QString &text);
    void retranslate();

    Ui::LoginWindow *ui;
    StdLineedit *m_emailEdit = nullptr;
    LoginItemDelegate *m_delegate = nullptr;
    int m_checkEmailCallId = 0;
    std::unique_ptr<QNetworkAccessManager> m_networkManager;
    QString m_emailComboStyle;
    QString m_email;
    QString m_pwd;
    int m_retryCount = 0;
    LoadingWd *m_loading = nullptr;
    QPointer<Quarrioutil> m_remoteAnswers;
};
