/*
 * Fetches the enciphered client configuration from the API server and spreads its values over the
 * fields behind the getters. getUrlConfig fetches the text and hands it to parseConfig, which
 * deciphers it and passes the object to applyConfig; onReply feeds the same path. Failures meet in
 * scheduleRetry, whose timer calls getUrlConfig again until m_configured is set. That flag, the
 * timer and the fields are shared without a lock.
 */
#include "lyrics/LRCUrlConfig.h"

#include "core/ClientConfigCipher.h"
#include "core/Endpoints.h"
#include "core/NulTerminatedText.h"
#include "core/cjson.h"
#include "lyrics/ClientConfigFetch.h"

#include <QNetworkReply>

LRCUrlConfig *LRCUrlConfig::Instance()
{
    static LRCUrlConfig *instance = nullptr;
    if (!instance)
        instance = new LRCUrlConfig;
    return instance;
}

LRCUrlConfig::LRCUrlConfig(QObject *parent)
    : QObject(parent)
    , m_apiBase(Endpoints::origin(Endpoints::Api))
{
    // Each failed attempt arms the timer anew, so the delay counts from the end of an attempt.
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setTimerType(Qt::CoarseTimer);
    m_retryTimer.setInterval(2000);
    connect(&m_retryTimer, &QTimer::timeout, this, &LRCUrlConfig::getUrlConfig);
}

bool LRCUrlConfig::getUrlConfig()
{
    // A direct call replaces a pending retry, so a timer armed earlier cannot fire while the fetch
    // below waits in its event loop.
    m_retryTimer.stop();
    QString text;
    if (!fetchClientConfig(QUrl(Endpoints::origin(Endpoints::Api) + QStringLiteral("/cliconf/songvane")),
                           QByteArrayLiteral("application/json"), m_timeoutMs, &text)) {
        scheduleRetry();
        return false;
    }
    // True means only that a text was fetched: without a non-empty "data" parseConfig arms the
    // retry and this still returns true.
    parseConfig(text);
    return true;
}

void LRCUrlConfig::onReply(QNetworkReply *reply)
{
    if (reply->error() != QNetworkReply::NoError)
        scheduleRetry();
    else
        parseConfig(utf8UpToNul(reply->readAll()));
    reply->deleteLater();
}

void LRCUrlConfig::parseConfig(QString text)
{
    const QString data = cjson::string_to_json(text).value(QLatin1String("data")).toString();
    if (data.isEmpty()) {
        scheduleRetry();
        return;
    }
    // From here on scheduleRetry does nothing, whatever the deciphering below yields.
    m_configured = true;
    m_retryTimer.stop();

    applyConfig(cjson::string_to_json(ClientConfigCipher::decipher(data)));
}

void LRCUrlConfig::applyConfig(const QJsonObject &config)
{
    const auto textOf = [&config](const char *key) { return config.value(QLatin1String(key)).toString(); };
    // A missing key gives the bare origin here, not an empty text.
    const auto accountUrl = [this, &textOf](const char *key) { return m_apiBase + textOf(key); };
    // A missing key or a value that is not a whole number gives 0.
    const auto integerOf = [&config](const char *key) { return config.value(QLatin1String(key)).toInt(); };

    m_checkEmail = accountUrl("checkEmail");
    m_login = accountUrl("login");
    m_getUserInfo = accountUrl("getUserInfo");
    m_forgetPasswordEmail = accountUrl("forgetPasswordEmail");
    m_setPassword = accountUrl("setPassword");
    m_changeEmail = accountUrl("changeEmail");
    m_resetPassword = accountUrl("resetPassword");
    m_registerUser = accountUrl("registerUser");
    m_downloadFileUrlWin = textOf("downloadFileUrlWin");
    m_downloadFileUrlMac = textOf("downloadFileUrlMac");
    m_downloadPageWin = textOf("downloadPageWin");
    m_downloadPageMac = textOf("downloadPageMac");
    m_productPage = textOf("productPage");
    m_helpUrl = textOf("helpUrl");
    m_argSite = integerOf("argSite");
    m_upgradeJsonWin = textOf("upgradeJsonWin");
    m_upgradeJsonMac = textOf("upgradeJsonMac");
    m_supportEmail = textOf("supportEmail");
    m_argProductName = textOf("argProductName");
    m_argPlatformNameWin = textOf("argPlatformNameWin");
    m_argPlatformNameMac = textOf("argPlatformNameMac");
    m_argPlatformWin = integerOf("argPlatformWin");
    m_argPlatformMac = integerOf("argPlatformMac");
    m_argProduct = integerOf("argProduct");
    m_pageServer = textOf("pageServer");
    m_about = textOf("about");
}

void LRCUrlConfig::resetForTest()
{
    m_retryTimer.stop();
    m_configured = false;
    applyConfig(QJsonObject());
    // Applying an empty object leaves the origin in the account URLs and 0 in m_argSite, so these
    // are put back to their start values separately.
    for (QString *url : {&m_checkEmail, &m_login, &m_getUserInfo, &m_forgetPasswordEmail, &m_setPassword,
                         &m_changeEmail, &m_resetPassword, &m_registerUser})
        url->clear();
    m_argSite = -1;
}

void LRCUrlConfig::scheduleRetry()
{
    if (!m_configured)
        m_retryTimer.start();
}
