#include "lyrics/LyricsRecorder.h"

#include "core/AppInfo.h"
#include "core/CappedNetworkAccessManager.h"
#include "core/Endpoints.h"
#include "core/LinkHelpers.h"
#include "core/QReplyTimeout.h"
#include "core/SystemHelpers.h"
#include "lyrics/LRCUrlConfig.h"

#include <QDateTime>
#include <QDebug>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>

#include <atomic>

namespace {

std::atomic<int> publicIpTimeoutMs{5000};
std::atomic<int> logTimeoutMs{10000};
const int kPingTimeoutMs = 3000;

// Guarded by the GUI thread, like every caller of the probe.
std::optional<bool> probeAnswer;

QString nowUtc()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

} // namespace

QString LyricsRecorder::s_publicIp;

LyricsRecorder *LyricsRecorder::Instance()
{
    static LyricsRecorder *instance = nullptr;
    if (!instance) {
        instance = new LyricsRecorder();
        // Kept before the wait for the address: a call made meanwhile (the
        // wait lets other events in) finds this recorder instead of making
        // a second one that would ask again.
        s_publicIp = getPublicIP();
    }
    return instance;
}

LyricsRecorder::LyricsRecorder() = default;

QString LyricsRecorder::publicIp()
{
    return s_publicIp;
}

void LyricsRecorder::searchLogLyrics(int searchId, const QString &replyText, const QString &keyword)
{
    QJsonObject log;
    log.insert(QStringLiteral("id"), searchId);
    log.insert(QStringLiteral("product"), LRCUrlConfig::Instance()->argProductName());
    log.insert(QStringLiteral("created_at"), nowUtc());
    log.insert(QStringLiteral("ip"), s_publicIp);
    log.insert(QStringLiteral("url"), keyword);
    log.insert(QStringLiteral("content"), replyText);
    log.insert(QStringLiteral("system"), os_version());
    log.insert(QStringLiteral("application"), AppInfo::Instance()->appVersion());
    post("searchLogLyrics", QStringLiteral("/win/songvane/searchLog"), QJsonDocument(log).toJson());
}

void LyricsRecorder::importLogFiles(const QList<QMap<QString, QVariant>> &files)
{
    postImportLog(importLogBody(importLogHead(), files));
}

QJsonObject LyricsRecorder::importLogHead() const
{
    QJsonObject log;
    log.insert(QStringLiteral("product"), LRCUrlConfig::Instance()->argProductName());
    log.insert(QStringLiteral("created_at"), nowUtc());
    log.insert(QStringLiteral("os_version"), os_version());
    log.insert(QStringLiteral("application"), AppInfo::Instance()->appVersion());
    return log;
}

QByteArray LyricsRecorder::importLogBody(QJsonObject head, const QList<QMap<QString, QVariant>> &files)
{
    QJsonArray fileObjects;
    for (const QMap<QString, QVariant> &file : files)
        fileObjects.append(QJsonObject::fromVariantMap(file));
    head.insert(QStringLiteral("files"), fileObjects);
    return QJsonDocument(head).toJson(QJsonDocument::Compact);
}

void LyricsRecorder::postImportLog(const QByteArray &body)
{
    post("importLogFiles", QStringLiteral("/win/songvane/importLog"), body);
}

void LyricsRecorder::post(const char *operation, const QString &path, const QByteArray &body)
{
    const QString address = Endpoints::origin(Endpoints::Api) + path;
    const QUrl url(address);
    if (!url.isValid() || !is_url(address)) {
        qDebug().noquote() << QStringLiteral("LyricsRecorder::%1 Invalid URL:").arg(QLatin1String(operation))
                           << address;
        return;
    }
    qDebug().noquote() << QStringLiteral("%1 POST to:").arg(QLatin1String(operation)) << address;
    qDebug().noquote() << "payload:" << body;

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Every log goes out on a fresh connection: that of a manager of its
    // own, which goes with the reply. Emptying one shared manager's
    // connection cache instead ends its network thread, and with it a log
    // sent just before that is still on its way (a slow network, a big
    // search reply in the log).
    auto *manager = new CappedNetworkAccessManager(this);
    QNetworkReply *reply = manager->post(request, body);
    // Nothing reads the answer; the reply (a child of the manager) only has
    // to go away once done, and a server that never answers must not hold
    // it for the run.
    connect(reply, &QNetworkReply::finished, manager, &QObject::deleteLater);
    new QReplyTimeout(reply, logTimeoutMs);
}

QString getPublicIP()
{
    QUrl url(Endpoints::origin(Endpoints::PublicIp));
    url.setQuery(QStringLiteral("format=text"));
    const FetchResult result = fetchWaiting(url, publicIpTimeoutMs);
    if (result.timedOut) {
        qDebug() << "获取公网IP超时";
        return QString();
    }
    if (result.error != QNetworkReply::NoError) {
        qDebug().noquote() << "获取公网IP失败:" << result.errorString;
        return QString();
    }
    const int nul = result.body.indexOf('\0');
    const QString text = QString::fromLatin1(nul < 0 ? result.body : result.body.left(nul)).trimmed();
    // Only an address goes into the logs, not whatever an echo service sent.
    if (QHostAddress(text).isNull()) {
        qDebug().noquote() << "获取公网IP失败:" << "not an address," << result.body.size() << "bytes";
        return QString();
    }
    return text;
}

bool isNetworkAvailable()
{
    if (probeAnswer)
        return *probeAnswer;
    QProcess ping;
    ping.start(QStringLiteral("ping"), {QStringLiteral("-c"), QStringLiteral("1"), Endpoints::pingHost()},
               QIODevice::ReadWrite);
    const bool finished = ping.waitForFinished(kPingTimeoutMs);
    return finished && ping.exitStatus() == QProcess::NormalExit && ping.exitCode() == 0;
}

void setPublicIpTimeoutMs(int ms)
{
    publicIpTimeoutMs = ms;
}

void setLogTimeoutMs(int ms)
{
    logTimeoutMs = ms;
}

void setNetworkProbeAnswer(std::optional<bool> answer)
{
    probeAnswer = answer;
}
