#include "account/User.h"

#include <QDebug>
#include <QTimer>

namespace {
int s_announceDelayMs = 2000;
} // namespace

User *User::Instance()
{
    static User *instance = new User;
    return instance;
}

void User::init()
{
}

void User::setAnnounceDelay(int msec)
{
    s_announceDelayMs = msec;
}

void User::tryLogin()
{
    qDebug() << "[tryLogin]";
    ++m_tryLoginCount;
    if (m_bLoggedOut)
        return;
    QTimer::singleShot(s_announceDelayMs, this, [this] {
        if (!m_bLoggedOut)
            emit sUserInfoUpdate(m_accountState);
    });
}

void User::sitePageReady()
{
    m_bSitePageIsReady = true;
    if (!m_userInfoJson.isEmpty())
        emit sUserInfo(m_userInfoJson);
}

void User::showLoginWindow()
{
    emit sShowLoginWindow();
}

void User::logout()
{
    m_bLoggedOut = true;
    m_email.clear();
    m_userInfoJson = QStringLiteral("{}");
    updateUserInfo(0, QString());
    emit sUserInfo(m_userInfoJson);
}

void User::updateUserInfo(int type, const QString &name)
{
    m_accountState = type;
    m_userName = name;
    emit sUserInfoUpdate(type);
}
