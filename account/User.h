#pragma once

#include <QObject>
#include <QString>

// The user's account: the sign-in state (0 signed out; 1 and 2 the two
// signed-in kinds, both counting as signed in) and the signed-in user's
// display name and e-mail.
//
// First cut: the state is kept and announced; the token log-in, the user
// information requests and the cached record come with the account model.
// Created on first use in the GUI thread, never freed.
class User : public QObject
{
    Q_OBJECT
public:
    static User *Instance();

    // Does nothing (kept for its callers).
    static void init();

    // Restores the sign-in of the remembered account; nothing after an
    // explicit log-out. The current state is announced with
    // sUserInfoUpdate 2000 ms later.
    void tryLogin();
    // The sites web page is ready: it is handed the cached user information.
    void sitePageReady();
    // Asks for the log-in dialog.
    void showLoginWindow();
    // Signs out and announces state 0.
    void logout();
    // Applies an account state and the display name, and announces it.
    void updateUserInfo(int type, const QString &name);

    int accountState() const { return m_accountState; }
    // State 1 or 2.
    bool isLogin() const { return m_accountState == 1 || m_accountState == 2; }
    QString userName() const { return m_userName; }
    QString email() const { return m_email; }
    bool isSitePageReady() const { return m_bSitePageIsReady; }
    // How often tryLogin() ran in this process.
    int tryLoginCount() const { return m_tryLoginCount; }

    // Test seam: the delay of the announcement after tryLogin() (2000 ms).
    static void setAnnounceDelay(int msec);

signals:
    // Follows every change of the account data, with the current state.
    void sUserInfoUpdate(int type);
    // The user information, as JSON text, for the sites page.
    void sUserInfo(QString userInfo);
    // The remembered account has no password yet.
    void sUserResetPwd();
    // The remembered account must replace a default password.
    void sUserChangePwd();
    // A log-in is needed.
    void sShowLoginWindow();

private:
    User() = default;

    int m_accountState = 0;
    QString m_userName;
    QString m_email;
    QString m_userInfoJson;
    bool m_bSitePageIsReady = false;
    bool m_bLoggedOut = false;
    int m_tryLoginCount = 0;
};
