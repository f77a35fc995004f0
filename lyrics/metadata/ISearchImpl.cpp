/*
 * Runs the network steps that tag sources share, ending with the cover download that completes a
 * search. A request goes out through get(), which makes it the current reply under a time limit,
 * and its finished() handler then reads the answer. A single reply is tracked in m_reply, so the
 * steps here call freeReply() before they send the next one. Redirected covers go round between
 * downloadCover() and onCoverReply(), and the flag set by abort() stops another round from
 * starting.
 */
#include "lyrics/metadata/ISearchImpl.h"

#include "core/CappedNetworkAccessManager.h"
#include "core/Endpoints.h"
#include "core/FileHelpers.h"
#include "core/GAnalytics.h"
#include "core/QReplyTimeout.h"
#include "core/StoragePath.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {
// Shared by all sources and atomic, so it needs no lock. get() reads it as a request is sent, so a
// change affects later requests and not one already running.
QAtomicInt s_requestTimeoutMs(10000);
// Given to Qt as a transfer timeout, which ends the cover request when no bytes arrive for this
// long. The limit set by get() applies to the same request as well.
const int kCoverTransferTimeoutMs = 3000;
const char kRecordingUserAgent[] =
    "Mozilla/5.0 (Windows NT 6.2; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "QtWebEngine/5.15.2 Chrome/83.0.4103.122 Safari/537.36";
} // namespace

const char ISearchImpl::kCatalogueUserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/36.0.1985.143 Safari/537.36";

QNetworkRequest ISearchImpl::recordingLookup(const QString &recordingId)
{
    // The "inc" list must cover what the reply's reader takes from it, such as artist genres and
    // release media. Without fmt=json the service answers in XML, which jsonOf() cannot parse.
    QNetworkRequest request(QUrl(Endpoints::origin(Endpoints::MusicBrainz)
                                 + QStringLiteral("/ws/2/recording/%1?inc=artists+releases+release-groups+genres+media&fmt=json")
                                       .arg(recordingId)));
    request.setRawHeader("User-Agent", kCatalogueUserAgent);
    return request;
}

QString ISearchImpl::artistGenre(const QJsonObject &artist)
{
    const QJsonArray genres = artist.value(QLatin1String("genres")).toArray();
    // The order of the array decides: [{"name": ""}, {"name": "rock"}] gives "rock". An entry that
    // is not an object reads as an empty name and is passed over.
    for (const QJsonValue &genre : genres) {
        const QString name = genre.toObject().value(QLatin1String("name")).toString();
        if (!name.isEmpty())
            return name;
    }
    return QString();
}

ISearchImpl::ISearchImpl(ID3Info info, QObject *parent)
    : QObject(nullptr), m_info(std::move(info)), m_manager(new CappedNetworkAccessManager(this))
{
    Q_UNUSED(parent)
}

ISearchImpl::~ISearchImpl()
{
    // The handlers capture this object, so the reply is disconnected while the object is still
    // whole; the network manager is a child and is deleted later, by QObject.
    freeReply();
}

void ISearchImpl::abort()
{
    if (!m_reply || !m_reply->isRunning())
        return;
    // Set before the signal below, so a receiver that asks for a cover starts no download. Nothing
    // in this class clears it again.
    m_aborted.fetchAndStoreOrdered(1);
    QNetworkReply *reply = m_reply;
    // Cleared and disconnected before the cancel, because QNetworkReply::abort() emits finished()
    // from within the call, and the step's own handler would then record a second outcome.
    m_reply = nullptr;
    disconnect(reply, &QNetworkReply::finished, nullptr, nullptr);
    reply->abort();
    reply->deleteLater();
    m_info.result = ResultAborted;
    m_info.state = StateFailed;
    emit searchFinished();
    qDebug().noquote() << "[id3]" << "search error: request timeout order" << m_info.order;
}

// Harmless to repeat, as the pointer is cleared on the first call. Steps call it from the
// finished() handler of the very reply they drop, which is why the reply is deleted with
// deleteLater() and not at once.
void ISearchImpl::freeReply()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    // Disconnected first: cancelling emits finished() at once.
    disconnect(reply, &QNetworkReply::finished, nullptr, nullptr);
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}

ID3Info ISearchImpl::getID3() const
{
    return m_info;
}

void ISearchImpl::setRequestTimeoutMs(int ms)
{
    s_requestTimeoutMs.storeRelaxed(ms);
}

int ISearchImpl::requestTimeoutMs()
{
    return s_requestTimeoutMs.loadRelaxed();
}

QNetworkReply *ISearchImpl::get(const QNetworkRequest &request)
{
    m_reply = m_manager->get(request);
    new QReplyTimeout(m_reply, requestTimeoutMs());
    return m_reply;
}

QByteArray ISearchImpl::bodyOf(QNetworkReply *reply)
{
    // This empties the reply, so a body can be read once only; a second call returns nothing.
    QByteArray body = reply->readAll();
    const int zero = body.indexOf('\0');
    if (zero >= 0)
        body.truncate(zero);
    return body;
}

QJsonDocument ISearchImpl::jsonOf(QNetworkReply *reply, bool *ok)
{
    QJsonParseError error;
    // The trip through QString replaces malformed UTF-8 with the replacement character, so a stray
    // byte in a title does not make the parser reject the whole document. An empty body counts as
    // a parse error.
    const QJsonDocument document = QJsonDocument::fromJson(QString::fromUtf8(bodyOf(reply)).toUtf8(), &error);
    if (ok)
        *ok = error.error == QJsonParseError::NoError;
    return document;
}

QString ISearchImpl::redirectAddress(const QUrl &base, const QUrl &target)
{
    // With base path /x/y, the target "z?k=1" resolves to /x/z and loses its query. A target that
    // starts with "//" has no scheme either, so it takes the one of the base.
    const QUrl resolved = target.isRelative() ? base.resolved(target) : target;
    return (resolved.scheme() + QStringLiteral("://") + resolved.host(QUrl::FullyDecoded)
            + resolved.path(QUrl::FullyDecoded))
        .trimmed();
}

void ISearchImpl::converDownloader(QString url)
{
    downloadCover(url, 0);
}

void ISearchImpl::downloadCover(const QString &url, int redirects)
{
    if (m_aborted.loadRelaxed())
        return;
    freeReply();

    // The file name comes from the address of this hop. A redirected cover is therefore stored
    // under its final address, and each hop checks the cache again.
    const QString path = StoragePath::urlSnapshotPath(url);
    if (QFile::exists(path)) {
        m_info.localCover = path;
        m_info.result = ResultTagsFound;
        m_info.state = StateMatched;
        // Emitted before the call returns, so a caller of converDownloader() must be ready for the
        // signal while still inside it.
        emit searchFinished();
        return;
    }

    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(kCoverTransferTimeoutMs);
    CappedNetworkAccessManager::setReplyCap(request, CappedNetworkAccessManager::kMaxPictureReplyBytes);
    QNetworkReply *reply = get(request);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, url, path, redirects] { onCoverReply(reply, url, path, redirects); });
}

void ISearchImpl::onCoverReply(QNetworkReply *reply, const QString &url, const QString &path, int redirects)
{
    const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    bool success = false;
    if (!target.isNull()) {
        const QString next = redirectAddress(reply->url(), target.toUrl());
        freeReply();
        if (next.isEmpty())
            return;
        // The count starts at 0, so ten redirects are followed with at most eleven requests; a
        // redirect in answer to the eleventh ends the download.
        if (redirects < kMaxRedirects) {
            downloadCover(next, redirects + 1);
            return;
        }
        // A chain this long is a cycle or close to one: the download fails.
        qDebug().noquote() << "[id3]" << "cover redirected too often:" << url;
        m_info.result = ResultCoverFailed;
        m_info.state = StateFailed;
    } else if (reply->error() != QNetworkReply::NoError) {
        m_info.result = ResultCoverFailed;
        m_info.state = StateFailed;
    } else {
        // Whole or not at all, and a link at the cover's name is replaced,
        // never written through.
        if (save_cache_file_atomically(path, reply->readAll())) {
            m_info.result = ResultTagsFound;
            m_info.state = StateMatched;
            m_info.localCover = path;
            success = true;
        }
    }
    GAnalytics::instance()->sendEvent(success ? QStringLiteral("id3_auto_match_success")
                                              : QStringLiteral("id3_auto_match_failed"));
    freeReply();
    // Comes last, so that a receiver calling getID3() sees the finished record and no reply is
    // current any more.
    emit searchFinished();
}

void ISearchImpl::getMusicbrainzRecordingId(QString title, QString artist)
{
    freeReply();
    // Both values are percent-encoded before they are joined, so that a title such as "A&B"
    // becomes A%26B and does not begin a new query parameter. TolerantMode below keeps those
    // sequences and encodes the plain quotes and spaces around them.
    const QString query = QStringLiteral("query=recording:\"")
                          + QString::fromLatin1(QUrl::toPercentEncoding(title))
                          + QStringLiteral("\" AND artist:\"")
                          + QString::fromLatin1(QUrl::toPercentEncoding(artist))
                          + QStringLiteral("\"&fmt=json");
    QUrl url(Endpoints::origin(Endpoints::MusicBrainz) + QStringLiteral("/ws/2/recording"));
    url.setQuery(query, QUrl::TolerantMode);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kRecordingUserAgent));
    request.setRawHeader("Accept", "application/json");
    QNetworkReply *reply = get(request);
    connect(reply, &QNetworkReply::finished, this, &ISearchImpl::onRecordingIdReply);
}

void ISearchImpl::onRecordingIdReply()
{
    // sender() is set only while a signal is calling this slot, so a direct call returns here
    // without an answer.
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const QJsonDocument document = jsonOf(reply);
    const QJsonArray recordings = document.object().value(QLatin1String("recordings")).toArray();
    // A network error is not tested separately: a body that is not JSON, or has no "recordings",
    // ends here too.
    if (!document.isObject() || recordings.isEmpty()) {
        emit sMusicbrainzRecordingId(QString(), QJsonObject());
        return;
    }
    const QJsonArray releases = recordings.first().toObject().value(QLatin1String("releases")).toArray();
    if (releases.isEmpty())
        return;
    const QString country = releases.first().toObject().value(QLatin1String("country")).toString();
    emit sMusicbrainzRecordingId(country, QJsonObject{{QStringLiteral("country"), country}});
}
