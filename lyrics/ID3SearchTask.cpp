#include "lyrics/ID3SearchTask.h"

#include "core/Config.h"
#include "core/GAnalytics.h"
#include "core/QReplyTimeout.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/LyricsServer.h"
#include "lyrics/LyricTextFormats.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <atomic>

namespace {
std::atomic<int> g_requestTimeoutMs{10000};
} // namespace

ID3SearchTask::ID3SearchTask(ID3Info info, QObject *parent)
    : QObject(nullptr)
    , info(std::move(info))
{
    Q_UNUSED(parent)
}

void ID3SearchTask::setRequestTimeoutMs(int ms)
{
    g_requestTimeoutMs = ms;
}

int ID3SearchTask::requestTimeoutMs()
{
    return g_requestTimeoutMs;
}

void ID3SearchTask::searchLRC()
{
    QMetaObject::invokeMethod(this, "sendLRCRequest", Qt::QueuedConnection);
}

void ID3SearchTask::setNetworkManager(QNetworkAccessManager *manager)
{
    m_manager = manager;
}

QNetworkAccessManager *ID3SearchTask::manager()
{
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    return m_manager;
}

QNetworkReply *ID3SearchTask::get(const QUrl &url)
{
    QNetworkReply *reply = manager()->get(QNetworkRequest(url));
    new QReplyTimeout(reply, requestTimeoutMs());
    return reply;
}

void ID3SearchTask::sendLRCRequest()
{
    QNetworkReply *reply = get(LyricsServer::songsMatchUrl(info.title, info.artist, info.duration));
    connect(reply, &QNetworkReply::finished, this, &ID3SearchTask::onSearchLRCResult);
}

void ID3SearchTask::onSearchLRCResult()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();

    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "[LRC search error:]" << info.order << reply->errorString()
                 << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
        fail();
        return;
    }
    const QByteArray body = reply->readAll();
    QJsonObject envelope;
    const bool success = LyricsServer::readEnvelope(body, &envelope);
    if (!success && !QJsonDocument::fromJson(body).isObject()) {
        qWarning() << "Invalid JSON: not an object";
        fail();
        return;
    }
    qDebug() << "Code:" << envelope.value(QStringLiteral("code")).toInt()
             << "Message:" << envelope.value(QStringLiteral("msg")).toString();
    if (!success) {
        fail();
        return;
    }
    // A "data" that is no array is not an answer at all, unlike an empty one.
    const QJsonValue data = envelope.value(QStringLiteral("data"));
    if (!data.isArray()) {
        fail();
        return;
    }
    const QJsonArray candidates = data.toArray();
    if (candidates.isEmpty()) {
        info.result = ResultNoMatch;
        info.state = StateFailed;
        report(-1);
        GAnalytics::instance()->sendEvent(QStringLiteral("lyrics_auto_match_no_result"));
        return;
    }
    QStringList keys;
    for (const QJsonValue &candidate : candidates) {
        if (!info.retryFlag && keys.size() == 3)
            break;
        keys << LyricsServer::candidateKey(candidate);
    }
    tryFetchLyrics(keys);
}

void ID3SearchTask::tryFetchLyrics(QStringList keys)
{
    if (keys.isEmpty()) {
        fail();
        return;
    }
    const QString key = keys.takeFirst();
    QNetworkReply *reply = get(LyricsServer::lyricsUrl(key));
    connect(reply, &QNetworkReply::finished, this, [this, reply, keys] { onLyricsReply(reply, keys); });
}

void ID3SearchTask::onLyricsReply(QNetworkReply *reply, const QStringList &remaining)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        tryFetchLyrics(remaining);
        return;
    }
    QJsonObject envelope;
    if (!LyricsServer::readEnvelope(reply->readAll(), &envelope)) {
        tryFetchLyrics(remaining);
        return;
    }
    QString plain;
    QString synced;
    LyricsServer::readLyrics(envelope.value(QStringLiteral("data")), &plain, &synced);
    if (plain.isEmpty() && synced.isEmpty()) {
        tryFetchLyrics(remaining);
        return;
    }
    lyricsFound(plain, synced);
}

void ID3SearchTask::lyricsFound(const QString &plain, const QString &synced)
{
    info.result = ResultFound;
    const QString format = Config::Instance()->getSettingDownloadFormat().toLower();
    if (format != QLatin1String("srt")) {
        info.plainLyrics = plain;
        info.syncedLyrics = synced;
    } else if (!synced.isEmpty()) {
        info.srtLyrics = convertSyncedLrcToSrt(synced);
    } else {
        // Plain text is never saved as a subtitle file.
        info.plainLyrics = plain;
        info.syncedLyrics = synced;
        static const QRegularExpression srtSuffix(QStringLiteral("\\.srt$"), QRegularExpression::CaseInsensitiveOption);
        info.lyricsPath.replace(srtSuffix, QStringLiteral(".lrc"));
    }
    info.state = StateMatched;
    report(0);
}

void ID3SearchTask::fail()
{
    info.result = ResultFailed;
    info.state = StateFailed;
    report(-1);
}

void ID3SearchTask::report(int ret)
{
    if (m_reported)
        return;
    m_reported = true;
    emit ID3DataManage::instance()->sSearchID3Finish(&info, ret);
    emit sNextTask();
    deleteLater();
}
