/*
 * Turns an audio file into a fingerprint, and a fingerprint into tags and a cover address. The
 * first half runs fpcalc on a pool thread and leaves its output in two members. The second half is
 * a chain of requests in which each finished() handler starts the next step: candidate recordings,
 * the chosen recording's tags, the release group's cover listing, and then the base class's
 * download. Tags go into m_info as they arrive, so they stay there when a later step fails.
 * Failing steps mostly end in callFailFunc(), which frees the reply and reports.
 */
#include "lyrics/metadata/MusicbrainzSearchImpl.h"

#include "core/Endpoints.h"
#include "core/LimitedProcess.h"
#include "core/ToolPath.h"
#include "lyrics/AudioFileParseWork.h"
#include "lyrics/metadata/Similarity.h"

#include <QDebug>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QThreadPool>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <QAtomicInt>
#include <cmath>

namespace {
// Atomic because the pool thread reads it while setFpcalcTimeoutMs() may be writing it from
// another thread.
QAtomicInt s_fpcalcTimeoutMs(5000);
} // namespace

MusicbrainzSearchImpl::MusicbrainzSearchImpl(ID3Info info, QObject *parent)
    : ISearchImpl(std::move(info), parent)
{
}

MusicbrainzSearchImpl::~MusicbrainzSearchImpl()
{
    qDebug() << "~MusicbrainzSearchImpl";
    // The fingerprint step writes into this object: a step that has not
    // started is cancelled, a running one is waited for.
    m_fingerprinting.cancel();
    // This has to happen in this destructor's body: the fingerprint members are destroyed right
    // after it, before the base destructor runs.
    m_fingerprinting.waitForFinished();
}

void MusicbrainzSearchImpl::setFpcalcTimeoutMs(int ms)
{
    s_fpcalcTimeoutMs.storeRelaxed(ms);
}

bool MusicbrainzSearchImpl::isFingerprinting() const
{
    return m_fingerprinting.isRunning();
}

void MusicbrainzSearchImpl::search()
{
    m_info.source = 1;
    // The watcher is created once and then reused, so a repeated search() does not add a second
    // connection.
    if (!m_watcher) {
        m_watcher = new QFutureWatcher<void>(this);
        // What follows the fingerprint is not settled yet.
        connect(m_watcher, &QFutureWatcher<void>::finished, this, [] {});
    }
    // The path is copied into the task, so the pool thread does not touch m_info, which belongs to
    // the GUI thread.
    m_fingerprinting = QtConcurrent::run(QThreadPool::globalInstance(), this,
                                         &MusicbrainzSearchImpl::fingerprintSong, m_info.path);
    m_watcher->setFuture(m_fingerprinting);
}

void MusicbrainzSearchImpl::fingerprintSong(const QString &filePath)
{
    // fpcalc reads whatever its libraries take the file for, the files a
    // playlist in disguise names included: it gets only what the import
    // takes for a song.
    if (!AudioFileParseWork::isSongFile(filePath)) {
        qWarning().noquote() << "[id3] no song to fingerprint:" << filePath;
        // The fingerprint members keep their values, and the future still finishes as it does
        // after a successful run.
        return;
    }
    runFpcalcAndParse(filePath);
}

void MusicbrainzSearchImpl::runFpcalcAndParse(const QString &filePath)
{
    // fpcalc reads the song as a reader would, under the same limits; it
    // writes no file (a megabyte at most), and what it prints is read with a
    // cap.
    LimitedProcess::Limits limits;
    limits.fileBytes = 1 << 20;
    // QFileInfo::size() is signed, and a negative value cast to quint64 would become enormous, so
    // it is raised to 0 first. This limit counts processor time, while the wait below counts
    // elapsed time, so a process that merely sleeps is caught by the wait.
    limits.cpuSeconds = LimitedProcess::cpuSecondsForSong(quint64(qMax<qint64>(0, QFileInfo(filePath).size())));
    LimitedProcess process(limits);
    process.start(tool_path(QStringLiteral("fpcalc")), {QStringLiteral("-json"), filePath}, QIODevice::ReadWrite);
    if (!process.waitForFinished(s_fpcalcTimeoutMs.loadRelaxed())) {
        qWarning() << "fpcalc did not finish in time.";
        return;
    }
    // A JSON object longer than this is cut off, fails to parse and is handled like any other bad
    // output.
    constexpr qint64 kMaxFpcalcOutput = 1 << 20;
    const QByteArray output = process.read(kMaxFpcalcOutput);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(output, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "Failed to parse JSON:" << error.errorString();
        qWarning() << "Raw output:" << output;
        return;
    }
    // Its "file" member is not used.
    const QJsonObject object = document.object();
    // The fraction is dropped, so 215.98 becomes 215; a missing duration gives 0. No lock guards
    // these two members, so read them once isFingerprinting() is false.
    m_fingerprintDuration = int(object.value(QLatin1String("duration")).toDouble());
    m_fingerprint = object.value(QLatin1String("fingerprint")).toString();
}

void MusicbrainzSearchImpl::getSongIdByAcoustId(const QString &fingerprint, int duration, const QString &clientKey)
{
    freeReply();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client"), clientKey);
    query.addQueryItem(QStringLiteral("duration"), QString::number(duration));
    query.addQueryItem(QStringLiteral("fingerprint"), fingerprint);
    // Asks the service to attach recordings to each match; without them the handler below would
    // find nothing to choose from.
    query.addQueryItem(QStringLiteral("meta"), QStringLiteral("recordings"));
    QUrl url(Endpoints::origin(Endpoints::AcoustId) + QStringLiteral("/v2/lookup"));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", kCatalogueUserAgent);
    QNetworkReply *reply = get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply->error() != QNetworkReply::NoError) {
            qDebug().noquote() << "[musicbrainz search impl error]:" << reply->errorString();
            callFailFunc();
            return;
        }
        bool ok = false;
        const QJsonDocument document = jsonOf(reply, &ok);
        // Only the first match is used. QJsonArray::at() yields an undefined value when out of
        // range, so an empty "results" simply becomes an empty "recordings" and fails below.
        const QJsonArray results = document.object().value(QLatin1String("results")).toArray();
        const QJsonArray recordings =
            results.at(0).toObject().value(QLatin1String("recordings")).toArray();
        if (!ok || recordings.isEmpty()) {
            callFailFunc();
            return;
        }
        // Candidates are compared with the length measured by fpcalc, not with the duration passed
        // to this method, which goes into the request only.
        const QString id = findBestId(recordings, m_info.title, m_fingerprintDuration);
        if (id.isEmpty()) {
            callFailFunc();
            return;
        }
        getRecordingInfo(id);
    });
}

double MusicbrainzSearchImpl::recordingScore(const QJsonObject &recording, const QString &lowerTitle, double duration)
{
    // text_similarity() compares the shorter title with the best matching stretch of the longer
    // one, so "song" against "song (live)" scores a full 100. The duration is then what separates
    // such versions.
    const double titleScore =
        text_similarity(lowerTitle, recording.value(QLatin1String("title")).toString().toLower()) / 100.0;
    // The value -1 marks a missing duration; a stated 0 fails the test below in the same way, and
    // both leave only the title to count.
    const double candidateDuration =
        recording.contains(QLatin1String("duration")) ? recording.value(QLatin1String("duration")).toDouble() : -1.0;
    double durationScore = 0.0;
    if (candidateDuration > 0) {
        const double difference = std::fabs(candidateDuration - duration);
        durationScore = difference > 10.0 ? 0.0 : 1.0 - difference / 10.0;
    }
    // A similarity of 80 and a gap of 3 seconds give 0.6 × 0.8 + 0.4 × 0.7 = 0.76. An exact title
    // without a duration reaches 0.6, just ahead of a similarity of 30 with an exact duration, at
    // 0.58.
    return 0.6 * titleScore + 0.4 * durationScore;
}

QString MusicbrainzSearchImpl::findBestId(const QJsonArray &recordings, const QString &title, double duration)
{
    const QString lowerTitle = title.toLower();
    // Scores are never negative, so starting below 0 lets the first recording win even with a
    // score of 0. A non-empty list thus gives an empty id only when the winner itself has none.
    double best = -1.0;
    QString bestId;
    for (const QJsonValue &value : recordings) {
        const QJsonObject recording = value.toObject();
        const double score = recordingScore(recording, lowerTitle, duration);
        if (score > best) {
            best = score;
            bestId = recording.value(QLatin1String("id")).toString();
        }
    }
    return bestId;
}

void MusicbrainzSearchImpl::getRecordingInfo(const QString &recordingId)
{
    freeReply();
    QNetworkReply *reply = get(recordingLookup(recordingId));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        bool ok = false;
        const QJsonDocument document =
            reply->error() == QNetworkReply::NoError ? jsonOf(reply, &ok) : QJsonDocument();
        if (!ok) {
            // The search then ends only by its owner's time-out.
            freeReply();
            return;
        }
        const QJsonObject recording = document.object();
        // Title, album and date are replaced even when the reply lacks them, which leaves them
        // empty. Artist is replaced only if there is a credit, and genre only if one is named.
        m_info.title = recording.value(QLatin1String("title")).toString();

        const QJsonArray releases = recording.value(QLatin1String("releases")).toArray();
        // With no releases this is an empty object, so album and release group id come out empty
        // without a separate check.
        const QJsonObject release = releases.at(0).toObject();
        m_info.album = release.value(QLatin1String("title")).toString();
        const QString releaseGroupId =
            release.value(QLatin1String("release-group")).toObject().value(QLatin1String("id")).toString();

        const QJsonArray credits = recording.value(QLatin1String("artist-credit")).toArray();
        if (!credits.isEmpty()) {
            const QJsonObject artist = credits.at(0).toObject().value(QLatin1String("artist")).toObject();
            m_info.artist = artist.value(QLatin1String("name")).toString();
            const QString genre = artistGenre(artist);
            if (!genre.isEmpty())
                m_info.genre = genre;
        }

        QString date = recording.value(QLatin1String("first-release-date")).toString();
        if (date.isEmpty() && !releases.isEmpty())
            date = release.value(QLatin1String("date")).toString();
        m_info.date = date;

        const QJsonArray media = release.value(QLatin1String("media")).toArray();
        if (!releases.isEmpty() && !media.isEmpty()) {
            const QJsonObject medium = media.at(0).toObject();
            const QJsonArray tracks = medium.value(QLatin1String("tracks")).toArray();
            // toVariant() accepts the number as JSON text or as a JSON number. Text that is not a
            // whole number, such as "A1", becomes 0.
            const int number = tracks.isEmpty()
                                   ? 1
                                   : tracks.at(0).toObject().value(QLatin1String("number")).toVariant().toString().toInt();
            const int count = medium.value(QLatin1String("track-count")).toInt();
            // Track 3 of 12 gives trackMax "12" and trackMin "3". The larger value goes to
            // trackMax whichever of the two it was.
            m_info.trackMax = QString::number(qMax(number, count));
            m_info.trackMin = QString::number(qMin(number, count));
        }
        getCoverUrl(releaseGroupId);
    });
}

namespace {
// Shared by getCoverUrl() and requestCoverAddress(), so both cover lookups send the same headers.
QNetworkRequest coverArchiveRequest(const QUrl &url, const char *userAgent)
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", userAgent);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return request;
}
} // namespace

void MusicbrainzSearchImpl::getCoverUrl(QString releaseGroupId)
{
    freeReply();
    QNetworkReply *reply = get(coverArchiveRequest(
        QUrl(Endpoints::origin(Endpoints::CoverArt) + QStringLiteral("/release-group/%1").arg(releaseGroupId)),
        kCatalogueUserAgent));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply->error() != QNetworkReply::NoError) {
            callFailFunc();
            return;
        }
        // The archive answers with a short text that names the address.
        QString text = QString::fromUtf8(bodyOf(reply));
        // Words before the address are cut off, and everything from "http" to the end is taken as
        // the address. If there is none, the text stays whole and the scheme test below sends it
        // to callFailFunc().
        const int start = text.indexOf(QLatin1String("http"));
        if (start >= 0)
            text = text.mid(start);
        const QUrl url(text);
        if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
            parseCoverUrl(text);
        else
            callFailFunc();
    });
}

void MusicbrainzSearchImpl::parseCoverUrl(QString url)
{
    // Each cover lookup starts with a full redirect allowance; the image download that follows
    // counts its own from 0.
    requestCoverAddress(url, 0);
}

void MusicbrainzSearchImpl::requestCoverAddress(const QString &url, int redirects)
{
    freeReply();
    QNetworkReply *reply = get(coverArchiveRequest(QUrl(url), kCatalogueUserAgent));
    connect(reply, &QNetworkReply::finished, this, [this, reply, redirects] {
        const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (!target.isNull()) {
            // The next address is built from the reply before that reply is dropped, since a
            // relative target needs the URL it came from.
            const QString next = redirectAddress(reply->url(), target.toUrl());
            freeReply();
            // A longer chain is a cycle or close to one: the lookup fails.
            if (next.isEmpty() || redirects >= kMaxRedirects)
                callFailFunc();
            else
                requestCoverAddress(next, redirects + 1);
            return;
        }
        // Stays false after a network error as well as after a parse error, so one test below
        // covers both.
        bool ok = false;
        const QJsonDocument document =
            reply->error() == QNetworkReply::NoError ? jsonOf(reply, &ok) : QJsonDocument();
        const QJsonArray images = document.object().value(QLatin1String("images")).toArray();
        const QString image = images.at(0).toObject().value(QLatin1String("image")).toString();
        if (!ok || image.isEmpty()) {
            callFailFunc();
            return;
        }
        // The reply is not freed here, because the download frees the current reply before it
        // sends its own request.
        converDownloader(image);
    });
}

// Common end of the failing steps. It changes only the result and the state, and does so before
// the signal, so a receiver reading the record sees the failure together with the tags gathered so
// far.
void MusicbrainzSearchImpl::callFailFunc()
{
    freeReply();
    m_info.result = ResultLookupFailed;
    m_info.state = StateFailed;
    emit searchFinished();
}
