#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;
class Quarrioutil;

// The account model: whether a user is signed in to the account server, that
// user's user info record, cached as JSON text under `user_info`, and the
// sign-ins it runs by itself (the cached record at creation, the start-up
// and daily sign-in, the background log-in after a password change). Every
// change is told by signals; nothing is shown here.
//
// Account state: 0 signed out, 2 signed in (readers count 1 and 2 as signed
// in; this class never produces another value).
//
// Requests (bodies, replies and log lines through AccountProtocol): the
// blocking log-in of getToken(), the background log-in through
// Quarrioutil::PerformRemoteUrl and the user-info request by token on the
// object's own network manager. No password, token or proxy credential is
// logged.
//
// A singleton created on first use in the GUI thread, which runs everything
// here; never freed in the application.
class User : public QObject
{
    Q_OBJECT
public:
    // Creates the object on the first call and restores the cached record
    // (loginImm).
    static User *Instance();
    // Deletes the object; the next Instance() starts afresh, as at a new
    // start of the program.
    static void DeleteInstance();
    // Does nothing (kept for its callers).
    static void init();

    // The fixed waits, in milliseconds; tests shorten them.
    struct Waits
    {
        int announceRestored = 1000;    // creation -> announcing the cached record
        int notice = 500;               // tryLogin -> a stored password notice's signal
        int tokenLogin = 5000;          // bound of the blocking log-in
        int announceState = 2000;       // tryLogin -> sUserInfoUpdate(state)
        int userInfoTimeout = 10000;    // user-info request aborted after this
        int userInfoRetry = 500;        // user-info request sent again after a failure
        int loginRetry = 200;           // background log-in sent again after a failure
        int backgroundLogin = 10000;    // background log-in aborted after this
    };
    static void setWaits(const Waits &waits);
    static Waits waits();

    // Restores the cached record at creation: taken over at once and
    // announced announceRestored later; nothing when the cache holds no
    // JSON object.
    void loginImm();
    // The start-up and daily sign-in: a stored password notice raises its
    // signal instead; otherwise the blocking log-in with the remembered
    // credentials and, with a token, the user-info request. Nothing after
    // an explicit log-out.
    void tryLogin();
    // Blocking log-in with the remembered account and password (only when
    // a token is stored too): the token of the reply, or an empty text on
    // any failure or after tokenLogin. Runs a nested event loop.
    static QString getToken();
    // Background log-in; on success the token is taken over and the e-mail
    // (and, with "Remember password" on, the password) remembered. Sent
    // again up to six times, loginRetry apart, then given up silently.
    void login(const QString &email, const QString &pwd);
    // Takes over a token a dialog obtained and asks for its user info.
    void setUserToken(const QString &token);
    // Signs out: state 0, the cached record, token and e-mail emptied; the
    // remembered credentials, the password notice and the remembered
    // e-mails stay. tryLogin() does nothing afterwards in this run.
    void logout();
    // The sites web page is ready: it is handed the record.
    void sitePageReady();
    // Asks for the log-in dialog.
    void showLoginWindow();
    // The local message for an error code of the e-mail checks: always
    // empty, so that the server's "msg" is shown.
    static QString emailErrorCodeMsg(QString code);
    // The repeat step of the background log-in.
    void loginRetry();
    // Applies an account state: 0 signs out, 2 signs in (and hands the
    // system's proxy to the download library); any other value changes
    // nothing. The display name is the record's (updateData).
    void updateUserInfo(int type, const QString &name);
    // The body of the user-info reply to the request now in flight.
    void processResponse(const QString &text);
    // Takes a record over (token, id, names, e-mail, notice) and stores
    // token and e-mail; updateData2 then announces the sign-in when the
    // record has a token, and emits sTokenLoginSuccess(true).
    void updateData(QJsonObject record);
    void updateData2();

    int accountState() const { return m_accountState; }
    // State 1 or 2.
    bool isLogin() const { return m_accountState == 1 || m_accountState == 2; }
    // The display name: the user name, then a blank and the last name when
    // there is one; empty when signed out.
    QString userName() const { return m_displayName; }
    QString email() const { return m_email; }
    bool isSitePageReady() const { return m_bSitePageIsReady; }
    // How often tryLogin() was called in this process.
    int tryLoginCount() const { return m_tryLoginCount; }

signals:
    // Every account state applied (also unchanged), and announceState after
    // each tryLogin() that reached the token step, with the current state.
    void sUserInfoUpdate(int type);
    // The record (or "{}") to be handed to the sites page.
    void sUserInfo(QString userInfo);
    // A token to be tried with a user-info request.
    void sUseUserToken(QString token);
    // True after every record taken over; false when a user-info request
    // failed or was refused.
    void sTokenLoginSuccess(bool bSuccess);
    // The account has no password yet.
    void sUserResetPwd();
    // The account must replace a default password.
    void sUserChangePwd();
    // A log-in is needed.
    void sShowLoginWindow();
    // A background log-in is to be repeated.
    void sLogin(QString email, QString pwd);

public slots:
    void onUseUserToken(QString token);
    void onPerformRemoteUrl(int callbackId, int httperror, QString response);
    void onUserInfo(QString userInfo);
    void onLogin(QString email, QString pwd);
    // The user-info request failed in transport (or its body was no JSON
    // object): sent again up to six times, userInfoRetry apart; then the
    // cache fall-back of a start-up sign-in, or sTokenLoginSuccess(false).
    void retry();

private slots:
    void onNetworkFinished(QNetworkReply *reply);

private:
    User();
    // Connects to the download library wrapper's answers once it exists.
    void connectRemoteAnswers();
    void endUserInfoRequest();

    int m_accountState = 0;
    QString m_displayName;
    QNetworkAccessManager *m_networkManager = nullptr;
    QString m_token;
    QString m_requestToken;
    int m_tokenRetryCount = 0;
    int m_loginCallId = -1;
    int m_userId = 0;
    QString m_userName;
    QString m_lastName;
    QString m_email;
    QString m_loginEmail;
    QString m_loginPwd;
    int m_loginRetryCount = 0;
    bool m_bAllowChangeEmail = false;
    QString m_pwdNotice;
    QString m_userInfoJson;
    bool m_bSitePageIsReady = false;
    bool m_bUserInfoPending = false;
    bool m_bTokenFromTryLogin = false;
    bool m_bLoggedOut = false;

    int m_tryLoginCount = 0;
    QPointer<Quarrioutil> m_remoteAnswers;
};
