#include "account/User.h"

#include "account/AccountProtocol.h"
#include "browser/WebFunctions.h"
#include "core/CappedNetworkAccessManager.h"
#include "core/Config.h"
#include "core/GAnalytics.h"
#include "core/QReplyTimeout.h"
#include "core/SystemHelpers.h"
#include "core/SystemProxy.h"
#include "data/Database.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

User *s_instance = nullptr;
User::Waits s_waits;

// Repeats of a failed request (after the first attempt).
const int kRetryLimit = 6;
// The token a user-info request was sent with, kept on its reply.
const char kTokenProperty[] = "songvane_user_info_token";

const char kNoticeReset[] = "reset";
const char kNoticePassword[] = "password";
const char kNoticeNone[] = "none";

QString emptyRecord()
{
    return QStringLiteral("{}");
}

QNetworkRequest jsonRequest(const QString &url)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return request;
}

} // namespace

User *User::Instance()
{
    if (!s_instance) {
        s_instance = new User;
        s_instance->loginImm();
    }
    return s_instance;
}

void User::DeleteInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

void User::init()
{
}

void User::setWaits(const Waits &waits)
{
    s_waits = waits;
}

User::Waits User::waits()
{
    return s_waits;
}

User::User()
    : m_networkManager(new CappedNetworkAccessManager(this))
{
    connect(m_networkManager, &QNetworkAccessManager::finished, this, &User::onNetworkFinished);
    // Direct, so that the request starts at once.
    connect(this, &User::sUseUserToken, this, &User::onUseUserToken, Qt::DirectConnection);
    connectRemoteAnswers();
    connect(this, &User::sUserInfo, this, &User::onUserInfo);
    connect(this, &User::sLogin, this, &User::onLogin);
}

void User::connectRemoteAnswers()
{
    Quarrioutil *wrapper = Quarrioutil::Instance();
    if (!wrapper || wrapper == m_remoteAnswers)
        return;
    if (m_remoteAnswers)
        disconnect(m_remoteAnswers, &Quarrioutil::sPerformRemoteUrl, this, &User::onPerformRemoteUrl);
    m_remoteAnswers = wrapper;
    connect(wrapper, &Quarrioutil::sPerformRemoteUrl, this, &User::onPerformRemoteUrl);
}

// --- restore and start-up sign-in ----------------------------------------------

void User::loginImm()
{
    m_userInfoJson = Config::Instance()->getUserInfo();
    QJsonObject record;
    if (parse_json(m_userInfoJson, &record) != 0)
        return;
    updateData(record);
    QTimer::singleShot(s_waits.announceRestored, this, [this] {
        // A log-out meanwhile stays a log-out.
        if (!m_bLoggedOut)
            updateData2();
    });
}

void User::tryLogin()
{
    ++m_tryLoginCount;
    if (m_bLoggedOut)
        return;
    qDebug() << "[tryLogin]";

    Config *config = Config::Instance();
    m_email = config->getRegisterEmail();
    if (m_email.isEmpty())
        m_email = config->getAccountEmail();
    m_pwdNotice = config->getRegisterPwdNotice();
    if (!m_email.isEmpty() && !m_pwdNotice.isEmpty()) {
        if (m_pwdNotice == QLatin1String(kNoticeReset)) {
            QTimer::singleShot(s_waits.notice, this, [this] { emit sUserChangePwd(); });
            return;
        }
        if (m_pwdNotice == QLatin1String(kNoticePassword)) {
            QTimer::singleShot(s_waits.notice, this, [this] { emit sUserResetPwd(); });
            return;
        }
    }

    const QString token = getToken();
    qDebug() << "[token test]" << AccountProtocol::forLog(token);
    if (!token.isEmpty()) {
        // A log-out during the wait ends the sign-in here.
        if (m_bLoggedOut)
            return;
        qDebug() << "[use Token]" << AccountProtocol::forLog(token);
        m_bTokenFromTryLogin = true;
        emit sUseUserToken(token);
    } else {
        // The cached user_info is left as it is.
        m_userInfoJson = emptyRecord();
        onUserInfo(m_userInfoJson);
    }

    QTimer::singleShot(s_waits.announceState, this, [this] {
        if (!m_bLoggedOut)
            emit sUserInfoUpdate(m_accountState);
    });
}

QString User::getToken()
{
    Config *config = Config::Instance();
    const QString account = config->getRememberUserAccount();
    const QString password = config->getRememberUserPwd();
    const QString storedToken = config->getAccountToken();
    if (account.isEmpty() || password.isEmpty() || storedToken.isEmpty())
        return QString();

    CappedNetworkAccessManager manager;
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    // Never before the bound: a coarse timer may fire a little early.
    bound.setTimerType(Qt::PreciseTimer);
    QNetworkReply *reply =
        manager.post(jsonRequest(LRCUrlConfig::Instance()->login()), AccountProtocol::loginBody(account, password));
    connect(&bound, &QTimer::timeout, reply, [reply] {
        if (reply->isRunning())
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    bound.start(s_waits.tokenLogin);
    if (!reply->isFinished())
        loop.exec();
    bound.stop();

    QString token;
    if (reply->error() == QNetworkReply::NoError) {
        // "code" is not looked at: a refused log-in carries no token.
        token = AccountProtocol::readReply(QString::fromUtf8(reply->readAll())).token();
    }
    // The reply goes with the manager.
    return token;
}

// --- background log-in -------------------------------------------------------------

void User::login(const QString &email, const QString &pwd)
{
    m_loginEmail = email;
    m_loginPwd = pwd;
    connectRemoteAnswers();
    Quarrioutil *wrapper = Quarrioutil::Instance();
    if (!wrapper) {
        qWarning() << "[Login] no request wrapper";
        return;
    }
    // Bounded like the user-info request: a server that never finishes the
    // answer ends as a failed transfer, which is repeated.
    m_loginCallId = wrapper->PerformRemoteUrl(LRCUrlConfig::Instance()->login(),
                                              QString::fromUtf8(AccountProtocol::loginBody(email, pwd)), true,
                                              s_waits.backgroundLogin);
}

void User::onPerformRemoteUrl(int callbackId, int httperror, QString response)
{
    if (callbackId != m_loginCallId)
        return;
    qDebug() << "[Login]"
             << "callbackId" << callbackId << "httperror" << httperror << "response"
             << AccountProtocol::forLog(response);
    if (httperror == 200) {
        const AccountProtocol::Reply reply = AccountProtocol::readReply(response);
        if (reply.isObject) {
            GAnalytics::instance()->sendEvent(QStringLiteral("user_login_") + reply.error);
            const QString token = reply.token();
            if (reply.isSuccess() && !token.isEmpty()) {
                setUserToken(token);
                Config *config = Config::Instance();
                config->setRememberUserAccount(m_loginEmail);
                if (config->getRememberUserLogin())
                    config->setRememberUserPwd(m_loginPwd);
                m_email = m_loginEmail;
                config->setAccountEmail(m_email);
                return;
            }
        }
    }
    loginRetry();
}

void User::loginRetry()
{
    if (m_loginRetryCount >= kRetryLimit) {
        m_loginRetryCount = 0;
        return;
    }
    ++m_loginRetryCount;
    const QString email = m_loginEmail;
    const QString pwd = m_loginPwd;
    QTimer::singleShot(s_waits.loginRetry, this, [this, email, pwd] {
        if (!m_bLoggedOut)
            emit sLogin(email, pwd);
    });
}

void User::onLogin(QString email, QString pwd)
{
    login(email, pwd);
}

// --- user info by token -----------------------------------------------------------

void User::setUserToken(const QString &token)
{
    m_token = token;
    Config::Instance()->setAccountToken(token);
    m_bLoggedOut = false;
    emit sUseUserToken(token);
}

void User::onUseUserToken(QString token)
{
    const QByteArray body = AccountProtocol::userInfoBody(token);
    m_requestToken = token;
    const QString url = LRCUrlConfig::Instance()->getUserInfo();
    qDebug() << "[Token User Info]" << url << " [with token]" << AccountProtocol::forLog(body);

    QNetworkRequest request = jsonRequest(url);
    request.setRawHeader(QByteArrayLiteral("User-Agent"), AccountProtocol::userInfoUserAgent());
    QNetworkReply *reply = m_networkManager->post(request, body);
    reply->setProperty(kTokenProperty, token);
    qDebug() << "url:" << url;
    // Its abort finishes the reply with an error, which counts as the one
    // failure; the time-out signal itself is not used.
    new QReplyTimeout(reply, s_waits.userInfoTimeout);
}

void User::onNetworkFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    // Only the reply to the request now in flight counts: one that a newer
    // request superseded, or that arrives after another reply ended the
    // request, is dropped.
    const QString token = reply->property(kTokenProperty).toString();
    if (token.isEmpty() || token != m_requestToken) {
        qDebug() << "[Token User Info] reply to an earlier request dropped";
        return;
    }
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        qDebug() << "QNetworkRequest::HttpStatusCodeAttribute";
        retry();
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "QNetworkReply::NetworkError" << reply->error();
        retry();
        return;
    }
    processResponse(QString::fromUtf8(reply->readAll()));
}

void User::endUserInfoRequest()
{
    m_requestToken.clear();
    m_bTokenFromTryLogin = false;
}

void User::retry()
{
    if (m_tokenRetryCount < kRetryLimit) {
        ++m_tokenRetryCount;
        const QString token = m_requestToken;
        QTimer::singleShot(s_waits.userInfoRetry, this, [this, token] {
            // Not when another request took the place of this one meanwhile.
            if (!token.isEmpty() && token == m_requestToken)
                emit sUseUserToken(token);
        });
        return;
    }

    m_tokenRetryCount = 0;
    m_token.clear();
    const bool fromTryLogin = m_bTokenFromTryLogin && !m_requestToken.isEmpty();
    endUserInfoRequest();
    if (fromTryLogin) {
        // The start-up or daily sign-in ends signed in with the cached record.
        m_userInfoJson = Config::Instance()->getUserInfo();
        QJsonObject record;
        if (parse_json(m_userInfoJson, &record) == 0) {
            updateData(record);
            updateData2();
            return;
        }
    }
    emit sTokenLoginSuccess(false);
}

void User::processResponse(const QString &text)
{
    qDebug() << "[User::processResponse]" << AccountProtocol::forLog(text);
    if (m_requestToken.isEmpty()) {
        // No request in flight: nothing to pair the record with.
        return;
    }
    const AccountProtocol::Reply reply = AccountProtocol::readReply(text);
    if (!reply.isObject) {
        retry();
        return;
    }
    if (!reply.isSuccess()) {
        m_tokenRetryCount = 0;
        m_token.clear();
        // The refused request is over: a later failure of another request
        // must not fall back to the cache in its name.
        endUserInfoRequest();
        emit sTokenLoginSuccess(false);
        return;
    }

    QJsonObject record = reply.data;
    m_token = m_requestToken;
    endUserInfoRequest();
    record.insert(QStringLiteral("token"), m_token);
    m_userInfoJson = QString::fromUtf8(QJsonDocument(record).toJson());
    Config *config = Config::Instance();
    config->setUserInfo(m_userInfoJson);
    qDebug() << "[UserInfo Detail save to JS]" << AccountProtocol::forLog(m_userInfoJson);

    updateData(record);
    if (!m_pwdNotice.isEmpty() && m_pwdNotice != QLatin1String(kNoticeNone)) {
        config->setRegisterEmail(m_email);
        config->setRegisterPwdNotice(m_pwdNotice);
    } else {
        // A notice stored earlier stays in force until a dialog clears it.
        m_pwdNotice = config->getRegisterPwdNotice();
    }
    updateData2();
    if (m_pwdNotice == QLatin1String(kNoticeReset))
        emit sUserChangePwd();
    else if (m_pwdNotice == QLatin1String(kNoticePassword))
        emit sUserResetPwd();
    emit sUserInfo(m_userInfoJson);
}

// --- taking a record over ---------------------------------------------------------

void User::updateData(QJsonObject record)
{
    m_token = record.value(QStringLiteral("token")).toString();
    m_userId = record.value(QStringLiteral("id")).toVariant().toInt();
    m_userName = record.value(QStringLiteral("username")).toString();
    m_lastName = record.value(QStringLiteral("lastname")).toString();
    m_email = record.value(QStringLiteral("email")).toString();
    m_bAllowChangeEmail = record.value(QStringLiteral("isAllowChangeEmail")).toBool();
    m_pwdNotice = record.value(QStringLiteral("pwd_notice")).toString();
    m_displayName = m_lastName.isEmpty() ? m_userName : m_userName + QLatin1Char(' ') + m_lastName;

    Config *config = Config::Instance();
    // An empty token never replaces the stored one.
    if (!m_token.isEmpty())
        config->setAccountToken(m_token);
    config->setAccountEmail(m_email);
    // A record without an address adds no empty row to the remembered ones.
    if (!m_email.isEmpty())
        Database::Instance()->insertLoginEmail(m_email, QString());
}

void User::updateData2()
{
    if (!m_token.isEmpty())
        updateUserInfo(2, m_userName);
    emit sTokenLoginSuccess(true);
}

void User::updateUserInfo(int type, const QString &name)
{
    if (type == 0) {
        m_accountState = 0;
        Config::Instance()->setMemberType(0);
        m_displayName.clear();
        m_email.clear();
        emit sUserInfoUpdate(0);
        emit sUserInfo(emptyRecord());
        qDebug() << "login out";
    } else if (type == 2) {
        m_accountState = 2;
        Config *config = Config::Instance();
        config->setMemberType(2);
        config->setMemberName(name);
        emit sUserInfoUpdate(2);
        qDebug() << "login";
        // The only place the download library is given a proxy; the
        // credentials are handed over, never logged.
        QString server;
        QString credentials;
        if (system_proxy_server(server, credentials)) {
            if (Quarrioutil *wrapper = Quarrioutil::Instance())
                wrapper->SetProxyServer(server, credentials);
        }
    }
}

// --- signing out --------------------------------------------------------------------

void User::logout()
{
    qDebug() << "log out";
    m_bLoggedOut = true;
    updateUserInfo(0, QString());
    m_loginEmail.clear();
    m_loginPwd.clear();
    // Requests still running were made for the session that ended: their
    // answers and repeats must not sign the user in again, nor store an
    // empty remembered account.
    endUserInfoRequest();
    m_tokenRetryCount = 0;
    m_loginCallId = -1;
    m_loginRetryCount = 0;
    Config *config = Config::Instance();
    config->setAccountEmail(QString());
    config->setAccountToken(QString());
    config->setUserInfo(QString());
}

// --- the sites web page ---------------------------------------------------------------

void User::onUserInfo(QString userInfo)
{
    // Until the sites page is ready the record waits: its ready report
    // hands over the current one, so nothing needs to knock meanwhile (the
    // page may never be made in a run that does not show it).
    if (!m_bSitePageIsReady) {
        m_bUserInfoPending = true;
        return;
    }
    WebFunctions::sitesPageSetUserInfo(isLogin() ? userInfo : emptyRecord());
    m_bUserInfoPending = false;
}

void User::sitePageReady()
{
    m_bSitePageIsReady = true;
    if (m_bUserInfoPending || !m_userInfoJson.isEmpty())
        emit sUserInfo(m_userInfoJson);
}

void User::showLoginWindow()
{
    emit sShowLoginWindow();
}

QString User::emailErrorCodeMsg(QString code)
{
    Q_UNUSED(code)
    return QString();
}
