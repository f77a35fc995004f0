#include "lyrics/metadata/SpotifySearchImpl.h"

#include "EndpointDefaults.h"
#include "core/Endpoints.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <limits>

QString SpotifySearchImpl::m_token;
QString SpotifySearchImpl::m_clientId;
QString SpotifySearchImpl::m_clientSecret;
int SpotifySearchImpl::m_retryCnt = 0;

namespace {
const int kMaxRetries = 3;
int s_retryDelayMs = 3000;
int s_renewalIntervalMs = -1;
int s_renewalDelayCapMs = -1;

QTimer *singleShotTimer(void (*onTimeout)())
{
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, onTimeout);
    return timer;
}

void retry()
{
    SpotifySearchImpl::getToken(SpotifySearchImpl::m_clientId, SpotifySearchImpl::m_clientSecret);
}

void renew()
{
    s_renewalIntervalMs = -1;
    SpotifySearchImpl::getToken(SpotifySearchImpl::builtInClientId(), SpotifySearchImpl::builtInClientSecret());
}
} // namespace

// One timer each, so that a second chain of renewals or retries can never
// start beside the first. Created on first use, never freed.
QTimer *SpotifySearchImpl::retryTimer()
{
    static QTimer *timer = singleShotTimer(retry);
    return timer;
}

QTimer *SpotifySearchImpl::renewalTimer()
{
    static QTimer *timer = singleShotTimer(renew);
    return timer;
}

QString SpotifySearchImpl::builtInClientId()
{
    return QString::fromLatin1(EndpointDefaults::kSpotifyClientId);
}

QString SpotifySearchImpl::builtInClientSecret()
{
    return QString::fromLatin1(EndpointDefaults::kSpotifyClientSecret);
}

void SpotifySearchImpl::getToken(const QString &clientId, const QString &clientSecret)
{
    m_clientId = clientId;
    m_clientSecret = clientSecret;

    auto *manager = new QNetworkAccessManager;
    QNetworkRequest request(QUrl(Endpoints::origin(Endpoints::SpotifyAccounts) + QStringLiteral("/api/token")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Authorization",
                         "Basic " + QStringLiteral("%1:%2").arg(clientId, clientSecret).toUtf8().toBase64());
    QNetworkReply *reply = manager->post(request, QByteArrayLiteral("grant_type=client_credentials"));

    QObject::connect(reply, &QNetworkReply::finished, [reply, manager] {
        reply->deleteLater();
        manager->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            qDebug().noquote() << "[id3]" << " spotify token error:" << reply->errorString();
            if (m_retryCnt < kMaxRetries) {
                ++m_retryCnt;
                retryTimer()->start(s_retryDelayMs);
            }
            return;
        }
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        m_token = answer.value(QLatin1String("access_token")).toString();
        const int expiresIn = answer.value(QLatin1String("expires_in")).toInt();
        if (expiresIn > 10) {
            // Renewed 10 seconds before the token expires; a lifetime too
            // long for a timer is renewed as late as a timer allows.
            const qint64 interval = qint64(expiresIn) * 1000 - 10000;
            s_renewalIntervalMs = int(qMin<qint64>(interval, std::numeric_limits<int>::max()));
            renewalTimer()->start(s_renewalDelayCapMs >= 0 ? qMin(s_renewalIntervalMs, s_renewalDelayCapMs)
                                                           : s_renewalIntervalMs);
        }
        qDebug().noquote() << "[id3]" << " token get sucess";
    });
}

void SpotifySearchImpl::setRetryDelayMs(int ms)
{
    s_retryDelayMs = ms;
}

int SpotifySearchImpl::renewalIntervalMs()
{
    return renewalTimer()->isActive() ? s_renewalIntervalMs : -1;
}

void SpotifySearchImpl::setRenewalDelayCapMs(int ms)
{
    s_renewalDelayCapMs = ms;
}

bool SpotifySearchImpl::isRetryPending()
{
    return retryTimer()->isActive();
}

void SpotifySearchImpl::resetForTest()
{
    retryTimer()->stop();
    renewalTimer()->stop();
    m_token.clear();
    m_clientId.clear();
    m_clientSecret.clear();
    m_retryCnt = 0;
    s_retryDelayMs = 3000;
    s_renewalIntervalMs = -1;
    s_renewalDelayCapMs = -1;
}
