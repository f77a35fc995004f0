#pragma once

#include "core/CappedNetworkAccessManager.h"
#include "widgets/BaseDialog.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>

class LoadingWd;
class QNetworkReply;

namespace Ui {
class ForgetpwdWindow;
}

// The forgotten-password dialog, run modally by the main window: one e-mail
// field, checked with the account server (action "reset") whenever it loses
// focus, and "Send Email", which asks the server to mail a password reset.
// Success shows a toast and leaves the dialog open.
//
// Every way out rejects: callers read m_bToLogin (" Return to Login").
// Escape does not close it; Return or Enter in the field sends.
//
// Each kind of request has its own network manager and a transfer time-out
// (aborted when no data moved for that long); only the reply to the latest
// request of a kind counts. A reset mail that fails in transport (or whose
// answer is no JSON object) is sent again after a pause, at most six times.
// GUI thread.
class ForgetpwdWindow : public BaseDialog
{
    Q_OBJECT
public:
    // The fixed waits, in milliseconds; tests shorten them.
    struct Waits
    {
        int transferTimeout = 10000;   // a request without data for this long fails
        int resend = 1000;             // a failed reset mail goes out again after this
    };
    static void setWaits(const Waits &waits);
    static Waits waits();

    explicit ForgetpwdWindow(QWidget *parent = nullptr);
    ~ForgetpwdWindow() override;

    // Reads the field as typed: only an empty field is refused (with its
    // message); checkEmail(true) also sends the e-mail check.
    bool checkEmail(bool send);
    // The answer texts of the two requests.
    void processResponseEmailCheck(const QString &text);
    void processResponseEmailForget(const QString &text);
    // After a failed reset mail: the same request again after the pause, or
    // after the sixth resend the network error.
    void retry();
    // Hides " Return to Login".
    void hideReturnLoginBtn();

    bool m_bToLogin = false;

signals:
    void sBeginNetworkLogin(QString email);

public slots:
    void onClose();
    void onToLoginBtn();
    void onSendMailBtnClicked();
    // Sends the reset-mail request for this (cleaned) address.
    void onBeginNetworkLogin(QString email);
    void onLoginEmailEditFocusOut();
    void onLoginEmailEditEnter();

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void onNetworkFinishedEmailCheck(QNetworkReply *reply);
    void onNetworkFinishedEmailForget(QNetworkReply *reply);

private:
    // The reply's body as text when the transfer succeeded; false (and a
    // log line) when it got no HTTP status or reports an error.
    static bool readFinished(QNetworkReply *reply, QString *text);
    QNetworkReply *post(QNetworkAccessManager &manager, const QString &url, const QByteArray &body);

    Ui::ForgetpwdWindow *ui;
    LoadingWd *m_loading = nullptr;
    QString m_email;
    int m_retryCount = 0;
    CappedNetworkAccessManager m_forgetManager;
    CappedNetworkAccessManager m_checkManager;
    // The latest request of each kind; replies to earlier ones are dropped.
    QPointer<QNetworkReply> m_forgetReply;
    QPointer<QNetworkReply> m_checkReply;
};
