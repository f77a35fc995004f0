#pragma once

#include "core/CappedNetworkAccessManager.h"
#include "widgets/BaseDialog.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>

class LoadingWd;
class QNetworkReply;
class QTimer;

namespace Ui {
class ChangeEmailWindow;
}

// The change-e-mail dialog, run modally by the account settings page: the
// account's current e-mail (read only), the new e-mail and the current
// password. The new e-mail is checked with the account server (action
// "store") whenever its field loses focus; a refusal shows under it. On
// submit the change request goes out with the stored account token. A
// change the server accepts makes the new e-mail the remembered log-in
// account, the account model signs in again (User::tryLogin()), a toast
// confirms and the dialog closes.
//
// Escape rejects; Return or Enter in a field submits. Callers ignore the
// result.
//
// Each kind of request has its own network manager and a transfer time-out
// (aborted when no data moved for that long); only the reply to the latest
// request of a kind counts. A change that fails in transport (or whose
// answer is no JSON object) is sent again after a pause, at most six times;
// a failed check, or a check answer that is no JSON object, is only logged.
// Once the dialog has ended (Escape, close button, success), no reply or
// pending resend acts on it any more. GUI thread.
class ChangeEmailWindow : public BaseDialog
{
    Q_OBJECT
public:
    // The fixed waits, in milliseconds; tests shorten them.
    struct Waits
    {
        int transferTimeout = 10000;   // a request without data for this long fails
        int resend = 1000;             // a failed change goes out again after this
    };
    static void setWaits(const Waits &waits);
    static Waits waits();

    explicit ChangeEmailWindow(QWidget *parent = nullptr);
    ~ChangeEmailWindow() override;

    // Reads the new e-mail as typed: only an empty field is refused (with
    // its message); checkEmail(true) also sends the e-mail check.
    bool checkEmail(bool send);
    // The password as typed: 6 to 18 characters.
    bool checkPwd();
    // The answer texts of the two requests.
    void processResponseEmailCheck(const QString &text);
    void processResponseEmailChange(const QString &text);
    // After a failed change: the same request again after the pause, or
    // after the sixth resend the network error.
    void retry();

    // Set by onToLoginBtnClicked(); nothing in the form leads there.
    bool m_bToLogin = false;

signals:
    void sBeginNetworkLogin(QString email, QString pwd, QString token);

public slots:
    void onClose();
    void onToLoginBtnClicked();
    // Shows the password in clear while toggled.
    void onPwdEyeToggle(bool toggled);
    void onSubmitBtnClicked();
    // Sends the change request with these (cleaned) values and keeps them
    // for resends.
    void onBeginNetworkLogin(QString email, QString pwd, QString token);
    void onChangeNewEmailEditFocusOut();
    void onChangePwdEditFocusOut();
    void onChangeNewEmailEditFocusIn();
    void onChangePwdEditFocusIn();
    void onChangeNewEmailEditEnter();
    void onChangePwdEditEnter();
    void onNetworkFinishedEmailCheck(QNetworkReply *reply);
    void onNetworkFinishedEmailChange(QNetworkReply *reply);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The reply's body as text when the transfer succeeded; false (and a
    // log line) when it got no HTTP status or reports an error.
    static bool readFinished(QNetworkReply *reply, QString *text);
    QNetworkReply *post(QNetworkAccessManager &manager, const QString &url, const QByteArray &body);
    void showLoading();
    // The dialog ended: whatever is in flight or pending no longer counts.
    void onEnded();

    Ui::ChangeEmailWindow *ui;
    LoadingWd *m_loading = nullptr;
    // The account e-mail at construction; the new e-mail once submitted.
    QString m_requestEmail;
    QString m_token;
    QString m_pwd;
    QString m_newEmail;
    int m_retryCount = 0;
    CappedNetworkAccessManager m_checkManager;
    CappedNetworkAccessManager m_changeManager;
    // The latest request of each kind; replies to earlier ones are dropped.
    QPointer<QNetworkReply> m_checkReply;
    QPointer<QNetworkReply> m_changeReply;
    QPointer<QTimer> m_resendTimer;
    // The dialog ended since the last change request went out.
    bool m_bEnded = false;
};
