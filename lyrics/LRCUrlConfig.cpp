#include "lyrics/LRCUrlConfig.h"

#include "core/ClientConfigCipher.h"
#include "core/Endpoints.h"
#include "core/NulTerminatedText.h"
#include "core/cjson.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

LRCUrlConfig *LRCUrlConfig::Instance()
{
    static LRCUrlConfig *instance = nullptr;
    if (!instance)
        instance = new LRCUrlConfig;
    return instance;
}

LRCUrlConfig::LRCUrlConfig(QObject *parent)
    : QObject(parent)
{
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setTimerType(Qt::CoarseTimer);
    m_retryTimer.setInterval(2000);
    connect(&m_retryTimer, &QTimer::timeout, this, &LRCUrlConfig::getUrlConfig);
}

bool LRCUrlConfig::getUrlConfig()
{
    m_retryTimer.stop();

    QNetworkRequest request(QUrl(Endpoints::origin(Endpoints::Api) + QStringLiteral("/cliconf/songvane")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The manager lives for this attempt only; leaving it frees a reply that
    // is still under way.
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.post(request, QByteArray());

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    timer.start(m_timeoutMs);
    if (!reply->isFinished())
        loop.exec();

    if (reply->error() != QNetworkReply::NoError) {
        scheduleRetry();
        return false;
    }
    parseConfig(utf8UpToNul(reply->readAll()));
    return true;
}

void LRCUrlConfig::parseConfig(const QString &text)
{
    const QString data = cjson::string_to_json(text).value(QLatin1String("data")).toString();
    if (data.isEmpty()) {
        scheduleRetry();
        return;
    }
    m_config = cjson::string_to_json(ClientConfigCipher::decipher(data));
}

QString LRCUrlConfig::argProductName() const
{
    return m_config.value(QLatin1String("argProductName")).toString();
}

QString LRCUrlConfig::argPlatformName() const
{
    return m_config.value(QLatin1String("argPlatformNameMac")).toString();
}

void LRCUrlConfig::scheduleRetry()
{
    m_retryTimer.start();
}
