/*
 * Runs two kinds of search for one audio file, working on the task's own copy of its record. The
 * lyrics search asks the server for matching songs, then fetches their lyrics one candidate at a
 * time until one is usable; report() ends it, announces the next task and schedules the task's
 * deletion. The metadata search takes cached tags if there are any; otherwise it cleans title and
 * artist with a blocking lookup, starts several sources at once and picks the fullest answer when
 * they have finished or time runs out. Both hand out a pointer to the record inside the task, so
 * it is valid only as long as the task lives.
 */
#include "lyrics/ID3SearchTask.h"

#include "core/CappedNetworkAccessManager.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/GAnalytics.h"
#include "core/QReplyTimeout.h"
#include "core/cjson.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/LyricsServer.h"
#include "lyrics/LyricTextFormats.h"
#include "lyrics/metadata/DiscogsSearchImpl.h"
#include "lyrics/metadata/ID3Matching.h"
#include "lyrics/metadata/MusicbrainzSearchImpl.h"
#include "lyrics/metadata/Similarity.h"
#include "lyrics/metadata/SpotifySearchImpl.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>

namespace {
// Waits in milliseconds, shared by the tasks of the process. They are atomic so that a setter may
// run on one thread while a task reads on another; a new value counts from the next time a timer
// is started.
std::atomic<int> g_requestTimeoutMs{10000};
std::atomic<int> g_searchAllTimeoutMs{15000};
std::atomic<int> g_youTubeMusicWaitMs{3000};
std::atomic<int> g_songLookupWaitMs{5000};

ID3SearchTask::SourceFactory &sourceFactory()
{
    // Built on first use and empty until setSourceFactory() fills it; createSource() takes an
    // empty factory to mean the built-in sources.
    static ID3SearchTask::SourceFactory factory;
    return factory;
}

// The weight of an answer by its source's place in the fan-out.
const float kPositionWeights[] = {1.0f, 0.8f, 0.6f};

// Points for the fields of a record that are filled (the title counts none).
int completeness(const ID3Info &info)
{
    // The sum lies between 0 and 37. A record with artist, album and date scores 10 + 8 + 5 = 23;
    // one with a title alone scores 0, which getBestID3Result() treats as no answer.
    int points = 0;
    points += info.artist.isEmpty() ? 0 : 10;
    points += info.album.isEmpty() ? 0 : 8;
    points += info.genre.isEmpty() ? 0 : 5;
    points += info.date.isEmpty() ? 0 : 5;
    points += info.localCover.isEmpty() ? 0 : 5;
    points += info.trackMin.isEmpty() ? 0 : 2;
    points += info.trackMax.isEmpty() ? 0 : 2;
    return points;
}

const char *sourceName(int source)
{
    switch (source) {
    case ID3SearchTask::SourceSpotify:
        return "SOURCE_SPOTIFY";
    case ID3SearchTask::SourceMusicbrainz:
        return "SOURCE_MUSICBRAINZ";
    default:
        return "SOURCE_DISCOGS";
    }
}

void printAnswer(const ID3Info &info)
{
    qDebug().noquote() << QString(52, QLatin1Char('-'));
    qDebug().noquote() << "site         :" << sourceName(info.source);
    qDebug().noquote() << "Input File   :" << info.path;
    qDebug().noquote() << "Cover        :" << info.cover;
    qDebug().noquote() << "Local Cover  :" << info.localCover;
    qDebug().noquote() << "Title        :" << info.title;
    qDebug().noquote() << "Artist       :" << info.artist;
    qDebug().noquote() << "Album        :" << info.album;
    qDebug().noquote() << "Genre        :" << info.genre;
    qDebug().noquote() << "Date         :" << info.date;
    qDebug().noquote() << "Track (Min)  :" << info.trackMin;
    qDebug().noquote() << "Track (Max)  :" << info.trackMax;
    qDebug().noquote() << "Duration     :" << info.duration;
}

// Covers U+4E00 to U+9FA5 only, so kana, Hangul and the ideographs of the extension blocks are
// outside it and formatTitle() drops them.
bool isCjkIdeograph(QChar c)
{
    return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5;
}

// The last range, tab to carriage return, adds the other ASCII white space. Accented letters are
// not included: formatTitle() turns "Café" into "Caf".
bool isAsciiWordOrSpace(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == ' '
           || (u >= '\t' && u <= '\r');
}

// The text of one column of a search hit; empty when any step is missing.
QString columnText(const QJsonValue &column)
{
    // A missing key gives an undefined value, whose toObject() is an empty object, so the chain
    // can run to its end and be checked once below.
    const QJsonValue renderer = column.toObject().value(QLatin1String("musicResponsiveListItemFlexColumnRenderer"));
    const QJsonValue text = renderer.toObject().value(QLatin1String("text"));
    const QJsonValue runs = text.toObject().value(QLatin1String("runs"));
    if (!renderer.isObject() || !text.isObject() || !runs.isArray() || runs.toArray().isEmpty())
        return QString();
    const QJsonValue first = runs.toArray().first().toObject().value(QLatin1String("text"));
    return first.isString() ? first.toString() : QString();
}

// `object`'s `key` when it holds an object; false otherwise.
bool objectAt(const QJsonObject &object, const char *key, QJsonObject *out)
{
    // The value is copied out before `*out` is written because callers pass the same object as
    // source and target to step down one level. On a miss `*out` becomes an empty object.
    const QJsonValue value = object.value(QLatin1String(key));
    *out = value.toObject();
    return value.isObject();
}

// Same contract as objectAt(). An empty array counts as found, so a caller that needs a first
// element must test for that itself.
bool arrayAt(const QJsonObject &object, const char *key, QJsonArray *out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    *out = value.toArray();
    return value.isArray();
}
} // namespace

// The parent is ignored on purpose of the base call's nullptr: Qt will not move an object with a
// parent to another thread. The lyrics search deletes the task through report(); the metadata
// search does not, so there the task stays with whoever created it.
ID3SearchTask::ID3SearchTask(ID3Info info, QObject *parent)
    : QObject(nullptr)
    , info(std::move(info))
{
    Q_UNUSED(parent)
}

// Sources still running when the task goes are disconnected and aborted, so none calls back into a
// destroyed object.
ID3SearchTask::~ID3SearchTask()
{
    releaseSources();
}

void ID3SearchTask::setRequestTimeoutMs(int ms)
{
    g_requestTimeoutMs = ms;
}

int ID3SearchTask::requestTimeoutMs()
{
    return g_requestTimeoutMs;
}

// Queued, so the request is made from the event loop of the thread the task lives in. That thread
// must run an event loop, or nothing is sent.
void ID3SearchTask::searchLRC()
{
    QMetaObject::invokeMethod(this, "sendLRCRequest", Qt::QueuedConnection);
}

// The pointer is stored without taking ownership. Set it before the first request, since manager()
// creates one of its own when it finds none.
void ID3SearchTask::setNetworkManager(QNetworkAccessManager *manager)
{
    m_manager = manager;
}

// Created on first need rather than in the constructor, so that it belongs to the thread sending
// the request; a child object has to live in its parent's thread. The two blocking lookups use
// local managers instead.
QNetworkAccessManager *ID3SearchTask::manager()
{
    if (!m_manager)
        m_manager = new CappedNetworkAccessManager(this);
    return m_manager;
}

// Both lyrics requests pass through here, so each gets its own timeout, read at the moment of
// sending.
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
    // sender() is set only while a signal is being delivered to this slot; a direct call would get
    // null and return without reporting.
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // Deletion waits for the event loop, so the reply can still be read below and is not destroyed
    // inside its own signal.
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
    // readEnvelope() failing does not tell a broken body from a refusal by the server. The second
    // parse separates them: a body that is an object goes on, so its code and message are logged
    // before the search fails.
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
    // An empty list is a valid answer and gets ResultNoMatch, which is why fail() is not used
    // here. The task still exists after report(), which only schedules its deletion.
    if (candidates.isEmpty()) {
        info.result = ResultNoMatch;
        info.state = StateFailed;
        report(-1);
        GAnalytics::instance()->sendEvent(QStringLiteral("lyrics_auto_match_no_result"));
        return;
    }
    QStringList keys;
    for (const QJsonValue &candidate : candidates) {
        // A first attempt tries at most three candidates, a retry the whole list: of ten songs it
        // fetches up to 3 or up to 10.
        if (!info.retryFlag && keys.size() == 3)
            break;
        keys << LyricsServer::candidateKey(candidate);
    }
    tryFetchLyrics(keys);
}

// One link of a chain: takes the first key, and onLyricsReply() calls back with the rest if that
// candidate is of no use. The list shrinks by one each time, so the chain ends in lyrics or, once
// it is empty, in fail().
void ID3SearchTask::tryFetchLyrics(QStringList keys)
{
    if (keys.isEmpty()) {
        fail();
        return;
    }
    const QString key = keys.takeFirst();
    QNetworkReply *reply = get(LyricsServer::lyricsUrl(key));
    // The lambda holds its own copy of the remaining keys. Naming the task as context drops the
    // connection if the task is destroyed before the reply finishes.
    connect(reply, &QNetworkReply::finished, this, [this, reply, keys] { onLyricsReply(reply, keys); });
}

// A network error, a bad envelope or empty lyrics cost only this candidate, not the search.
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
    // Lyrics too large to convert count as none.
    if (!lyricsFound(plain, synced))
        tryFetchLyrics(remaining);
}

// Returns false only when the SubRip conversion fails, and then before the record is changed or
// anything reported, so the caller can go on to the next candidate. True means the search has been
// reported and is over.
bool ID3SearchTask::lyricsFound(const QString &plain, const QString &synced)
{
    const QString format = Config::Instance()->getSettingDownloadFormat().toLower();
    // The lyrics found replace those the record held, in every form: a form
    // kept from before would be written in their place.
    if (format != QLatin1String("srt")) {
        info.plainLyrics = plain;
        info.syncedLyrics = synced;
        info.srtLyrics.clear();
    } else if (!synced.isEmpty()) {
        bool converted = false;
        const QString srt = convertSyncedLrcToSrt(synced, &converted);
        if (!converted)
            return false;
        info.srtLyrics = srt;
        info.plainLyrics.clear();
        info.syncedLyrics.clear();
    } else {
        // Plain text is never saved as a subtitle file: the writer gives it
        // an LRC name. The record keeps naming the lyric file its earlier
        // write made; a file of the LRC name beside it may be the user's own,
        // which only a path the writer recorded may replace. SubRip cues of
        // an earlier match go: the writer would write them again in place of
        // the lyrics found now.
        info.plainLyrics = plain;
        info.syncedLyrics = synced;
        info.srtLyrics.clear();
    }
    info.result = ResultFound;
    info.state = StateMatched;
    report(0);
    return true;
}

// Ends the lyrics search for failures other than an empty song list. The record keeps the lyrics
// it had; only result and state change.
void ID3SearchTask::fail()
{
    info.result = ResultFailed;
    info.state = StateFailed;
    report(-1);
}

// The first call wins and later ones do nothing, so a task yields one result and one sNextTask().
// `ret` is 0 for lyrics found and -1 otherwise. The result goes out before the next task is
// announced, and deletion is deferred because this runs inside the task's own slots.
void ID3SearchTask::report(int ret)
{
    if (m_reported)
        return;
    m_reported = true;
    emit ID3DataManage::instance()->sSearchID3Finish(&info, ret);
    emit sNextTask();
    deleteLater();
}

// --- tag metadata ----------------------------------------------------------------

void ID3SearchTask::setSearchAllTimeoutMs(int ms)
{
    g_searchAllTimeoutMs = ms;
}

void ID3SearchTask::setYouTubeMusicWaitMs(int ms)
{
    g_youTubeMusicWaitMs = ms;
}

void ID3SearchTask::setSongLookupWaitMs(int ms)
{
    g_songLookupWaitMs = ms;
}

void ID3SearchTask::setSourceFactory(SourceFactory factory)
{
    sourceFactory() = std::move(factory);
}

void ID3SearchTask::searchAll()
{
    // On a cache hit no network is used: the tags are copied and the result is emitted directly.
    // report() is not involved, so neither sNextTask() nor the deletion follows.
    if (const ID3Info *cached = ID3DataManage::instance()->getID3InfoByCache(info.path)) {
        info.title = cached->title;
        info.album = cached->album;
        info.artist = cached->artist;
        info.date = cached->date;
        info.genre = cached->genre;
        info.localCover = cached->localCover;
        info.trackMin = cached->trackMin;
        info.trackMax = cached->trackMax;
        // The cached tags say nothing about lyrics, so the state comes from this file's own
        // record.
        info.state = info.hasLyrics() ? StateMatched : StateMissing;
        info.result = ResultFound;
        emit ID3DataManage::instance()->sSearchID3Finish(&info, 0);
        return;
    }

    // Saved first, because the lookup below may replace the artist.
    info.importedArtist = info.artist;
    formatTitle(info.title);

    QString foundTitle;
    QString foundArtist;
    // Blocks for up to the configured wait. Both strings stay empty if the lookup fails, and the
    // title is then kept as it is.
    searchYouTubeMusicSync(info.title, foundTitle, foundArtist);
    if (!foundTitle.isEmpty()) {
        info.title = foundTitle;
        formatTitle(info.title);
    }

    if (!info.artist.isEmpty()) {
        const QString found = foundArtist.toLower();
        // The two thresholds overlap. A score of 60 takes the found artist as it is; 40 takes it
        // and then also tries its parts; 20 keeps the own artist and tries its parts, so "A & B"
        // becomes "A" if "A" alone scores above 80 against the found name. If several parts pass,
        // the last one stays.
        const double similarity = text_similarity(info.artist.toLower(), found);
        if (similarity > 30)
            info.artist = foundArtist;
        if (similarity < 50) {
            static const QRegularExpression separators(QStringLiteral("[\\|\\-&]"));
            const QStringList parts = info.artist.split(separators, Qt::SkipEmptyParts);
            for (const QString &part : parts) {
                const QString name = part.trimmed();
                // A blank part would match an empty answer fully and wipe the
                // artist.
                if (!name.isEmpty() && text_similarity(name.toLower(), found) > 80)
                    info.artist = name;
            }
        }
    } else {
        info.artist = foundArtist;
    }

    QMetaObject::invokeMethod(this, "requestSearchAll", Qt::QueuedConnection);
}

// The caller owns the new source; here that is m_sources, until releaseSources() deletes it. A
// factory may return null to leave a source out.
ISearchImpl *ID3SearchTask::createSource(int source)
{
    if (sourceFactory())
        return sourceFactory()(source, info);
    switch (source) {
    case SourceSpotify:
        return new SpotifySearchImpl(info);
    case SourceMusicbrainz:
        return new MusicbrainzSearchImpl(info);
    default:
        return new DiscogsSearchImpl(info);
    }
}

void ID3SearchTask::requestSearchAll()
{
    m_finished.storeRelaxed(0);
    m_chosen = false;

    const bool complete = !info.title.isEmpty() && !info.artist.isEmpty();
    // The order decides the weights used later. With both title and artist known Spotify comes
    // first and counts fully; otherwise MusicBrainz does. When a source is left out, those after
    // it move up a place and take the higher weight.
    const QList<int> order = complete ? QList<int>{SourceSpotify, SourceMusicbrainz, SourceDiscogs}
                                      : QList<int>{SourceMusicbrainz, SourceSpotify, SourceDiscogs};
    // The whole list is built before any search starts, because onSearchFinished() compares its
    // count with the size of the list. Otherwise a first source that answers at once would look
    // like the last.
    for (int source : order) {
        if (ISearchImpl *impl = createSource(source))
            m_sources.append(impl);
    }

    // A copy: a source that reports at once may end the search (and empty the
    // list) before the loop is through.
    const QList<ISearchImpl *> sources = m_sources;
    for (ISearchImpl *source : sources) {
        if (m_chosen)
            break;
        // Connected before search(), since a source may report from within that call.
        connect(source, &ISearchImpl::searchFinished, this, &ID3SearchTask::onSearchFinished);
        source->search();
    }
    if (m_chosen)
        return;

    // Created once and reused. It starts only after the loop, and not at all if the sources have
    // already settled the search.
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &ID3SearchTask::onTimeout);
    }
    m_timer->start(g_searchAllTimeoutMs);
}

void ID3SearchTask::onSearchFinished()
{
    // The atomic add returns the old value, hence the + 1: with three sources the third report
    // sees 2 + 1 = 3 and makes the choice.
    const quint32 finished = m_finished.fetchAndAddOrdered(1) + 1;
    if (finished == quint32(m_sources.size()) && !m_chosen) {
        if (m_timer && m_timer->isActive())
            m_timer->stop();
        getBestID3Result();
    }
}

// Ends the wait with what has arrived. Sources that finished in time still compete; the others are
// stopped, and their records count only if they are marked as holding tags.
void ID3SearchTask::onTimeout()
{
    // Disconnected before the abort, whose searchFinished() must not count.
    const QList<ISearchImpl *> sources = m_sources;
    for (ISearchImpl *source : sources) {
        disconnect(source, &ISearchImpl::searchFinished, this, &ID3SearchTask::onSearchFinished);
        source->abort();
    }
    if (m_finished.loadRelaxed() < quint32(m_sources.size()) && !m_chosen)
        getBestID3Result();
}

void ID3SearchTask::getBestID3Result()
{
    if (m_chosen)
        return;
    // Set before anything else, so a late report or the timeout cannot choose a second time.
    m_chosen = true;

    QList<ID3Info> answers;
    ID3Info best;
    int bestScore = -1;
    for (int i = 0; i < m_sources.size(); ++i) {
        const ID3Info answer = m_sources.at(i)->getID3();
        answers.append(answer);
        printAnswer(answer);
        if (answer.result != ISearchImpl::ResultTagsFound)
            continue;
        const float weight = i < 3 ? kPositionWeights[i] : 0.0f;
        // Place and completeness are multiplied and cut to a whole number. A full record scores 37
        // from the first source, 29 from the second (37 × 0.8 = 29.6) and 22 from the third, so a
        // full second answer beats a first one with only artist and album (18). On a tie the
        // earlier source stays.
        const int score = int(weight * float(completeness(answer)));
        if (score > bestScore) {
            best = answer;
            bestScore = score;
        }
    }

    // Covers both -1, where no source found tags, and 0, where the best record has none of the
    // scored fields. The record's own tags are then left alone.
    if (bestScore < 1) {
        info.state = StateFailed;
    } else {
        info.album = best.album;
        info.artist = best.artist;
        info.date = best.date;
        info.genre = best.genre;
        info.trackMax = best.trackMax;
        info.trackMin = best.trackMin;
        info.localCover = best.localCover;
        info.source = best.source;
        info.result = best.result;
        info.state = StateMatched;
        info.title = best.title;

        // A missing genre is borrowed from another source whose title and artist scores add up to
        // more than 130: 70 + 65 passes, 60 + 60 does not. The loop runs to the end, so the last
        // one that passes is used.
        if (info.genre.isEmpty() && info.state == StateMatched) {
            for (const ID3Info &answer : qAsConst(answers)) {
                if (answer.source == best.source || answer.genre.isEmpty())
                    continue;
                const double match = text_similarity(answer.title, info.title) + text_similarity(answer.artist, info.artist);
                if (match > 130)
                    info.genre = answer.genre;
            }
        }
    }

    // The return value is 0 even when nothing was found; receivers have to read the record's
    // state.
    emit ID3DataManage::instance()->sSearchID3Finish(&info, 0);
    releaseSources();
}

void ID3SearchTask::releaseSources()
{
    // The member list is emptied before the sources are touched, so a repeated call, such as the
    // destructor's after a finished search, finds nothing to do.
    const QList<ISearchImpl *> sources = m_sources;
    m_sources.clear();
    for (ISearchImpl *source : sources) {
        // Nothing a source does from here on reaches the task.
        disconnect(source, nullptr, this, nullptr);
        source->abort();
        // A source whose own work still runs on another thread (the
        // fingerprint step) waits for it in its destructor.
        source->deleteLater();
    }
}

// The same formula as in getBestID3Result(), which computes it inline; a change to one has to be
// made in both.
int ID3SearchTask::calculateID3Score(const ID3Info &info, float weight)
{
    return int(weight * float(completeness(info)));
}

// Works in place. Bracketed parts go first, each up to its nearest closing bracket; then every
// character that is neither ASCII word or space nor a basic ideograph is dropped. "Song (Live)!"
// becomes "Song " with the space kept, as nothing is trimmed.
void ID3SearchTask::formatTitle(QString &title)
{
    static const QRegularExpression bracketed(QStringLiteral("(\\(.*?\\)|\\[.*?\\]|<.*?>)"));
    title.remove(bracketed);
    QString kept;
    kept.reserve(title.size());
    for (QChar c : qAsConst(title)) {
        if (isAsciiWordOrSpace(c) || isCjkIdeograph(c))
            kept.append(c);
    }
    title = kept;
}

// Turns runs of slash, ampersand, bar, hyphen, ideographic comma or full-width comma into one
// plain comma, then merges neighbouring commas: "A,/B" becomes "A,,B" and then "A,B". Spaces
// beside a separator stay, and a comma at either end is cut off.
QString ID3SearchTask::normalizeArtist(const QString &artist)
{
    static const QRegularExpression separators(QStringLiteral("[/&|\\x{3001}\\x{ff0c}-]+"));
    static const QRegularExpression commas(QStringLiteral(",+"));
    QString text = artist;
    text.replace(separators, QStringLiteral(","));
    text.replace(commas, QStringLiteral(","));
    text = text.trimmed();
    if (text.startsWith(QLatin1Char(',')))
        text.remove(0, 1);
    if (text.endsWith(QLatin1Char(',')))
        text.chop(1);
    return text;
}

// Waits for the answer in a nested event loop, so other events of this thread are handled
// meanwhile. On a failure or an unexpected answer `title` and `artist` are left untouched.
void ID3SearchTask::searchYouTubeMusicSync(const QString &query, QString &title, QString &artist)
{
    const QUrl site(Endpoints::origin(Endpoints::YouTubeMusic));
    QUrl url(site.toString() + QStringLiteral("/youtubei/v1/search"));
    url.setQuery(QStringLiteral("alt=json"));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("origin", (site.scheme() + QStringLiteral("://") + site.host()).toUtf8());

    const QJsonObject client{{QStringLiteral("clientName"), QStringLiteral("WEB_REMIX")},
                             {QStringLiteral("clientVersion"), QStringLiteral("1.20250619.01.00")},
                             {QStringLiteral("hl"), QStringLiteral("zh-CN")}};
    const QJsonObject body{{QStringLiteral("context"), QJsonObject{{QStringLiteral("client"), client}}},
                           {QStringLiteral("params"), QStringLiteral("AdCOSLRGGCwWFS9YZvCKVVZNFIPC")},
                           {QStringLiteral("query"), query}};

    CappedNetworkAccessManager manager;
    QNetworkReply *reply = manager.post(request, cjson::json_to_string(body).toUtf8());

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(g_youTubeMusicWaitMs);
    // quit() has no effect on a loop that is not running yet, so a reply already finished must
    // skip exec() or the full wait would pass.
    if (reply->isRunning())
        loop.exec();
    if (timedOut) {
        reply->abort();
        reply->deleteLater();
    } else {
        timer.stop();
    }
    if (reply->error() != QNetworkReply::NoError)
        reply->deleteLater();

    QByteArray bytes = reply->readAll();
    // Cut at the first zero byte, because Qt's JSON parser rejects a text with bytes after its
    // end.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    reply->deleteLater();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return;

    QJsonObject node;
    QJsonArray tabs;
    QJsonArray sections;
    // Each step replaces `node` with its own child, and the first missing level stops the chain.
    // The tabs are tested for emptiness before first() is called on them.
    if (!objectAt(document.object(), "contents", &node) || !objectAt(node, "tabbedSearchResultsRenderer", &node)
        || !arrayAt(node, "tabs", &tabs) || tabs.isEmpty() || !objectAt(tabs.first().toObject(), "tabRenderer", &node)
        || !objectAt(node, "content", &node) || !objectAt(node, "sectionListRenderer", &node)
        || !arrayAt(node, "contents", &sections))
        return;

    int rejected = 0;
    for (const QJsonValue &section : qAsConst(sections)) {
        QJsonObject shelf;
        QJsonArray items;
        if (!objectAt(section.toObject(), "musicShelfRenderer", &shelf) || !arrayAt(shelf, "contents", &items))
            continue;
        for (const QJsonValue &item : qAsConst(items)) {
            QJsonObject hit;
            QJsonArray columns;
            if (!objectAt(item.toObject(), "musicResponsiveListItemRenderer", &hit)
                || !arrayAt(hit, "flexColumns", &columns) || columns.size() < 2)
                continue;
            const QString hitTitle = columnText(columns.at(0));
            const QString hitArtist = columnText(columns.at(1));
            const double titleScore = text_similarity(query, hitTitle);
            const double artistScore = text_similarity(info.artist, hitArtist);
            // Until a hit has been rejected the current one is stored as a fallback, so a weak
            // first hit is still returned if no later one passes.
            if (rejected == 0) {
                title = hitTitle;
                artist = hitArtist;
            }
            // Both scores must pass: 80 for the title with 40 for the artist is rejected.
            if (titleScore > 70 && artistScore > 50) {
                title = hitTitle;
                artist = hitArtist;
                break;
            }
            ++rejected;
        }
    }
}

// Blocks like searchYouTubeMusicSync(), with its own manager and wait. It leaves the chosen record
// in m_bestSongInfo and the chosen title in `text`; on a failed request or an answer without a
// "data" array both keep their old values.
void ID3SearchTask::requestDEZE(const QString &title, const QString &artist, QString &text)
{
    const QString keyword = info.artist.isEmpty() ? title : QStringLiteral("%1-%2").arg(title, artist);
    CappedNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(LyricsServer::songLookupUrl(keyword)));

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, [&] {
        // Aborting sets an error on the reply, so a timeout leaves through the error check below.
        reply->abort();
        loop.quit();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(g_songLookupWaitMs);
    if (reply->isRunning())
        loop.exec();
    if (timer.isActive())
        timer.stop();

    if (reply->error() != QNetworkReply::NoError) {
        reply->deleteLater();
        return;
    }
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue data = document.object().value(QLatin1String("data"));
    if (!document.isObject() || !data.isArray())
        return;

    QList<ID3Info> candidates;
    QList<QString> titles;
    for (const QJsonValue &element : data.toArray()) {
        // The limit of six counts accepted candidates; elements that are not objects are skipped
        // without using up a place.
        if (candidates.size() == 6)
            break;
        if (!element.isObject())
            continue;
        const QJsonObject song = element.toObject();
        ID3Info candidate;
        candidate.title = song.value(QLatin1String("title")).toString();
        // Only the first artist is taken. An "artist" that is not an array converts to an empty
        // one and leaves the field empty.
        const QJsonArray artists = song.value(QLatin1String("artist")).toArray();
        candidate.artist = artists.isEmpty() ? QString() : artists.first().toString();
        candidate.album = song.value(QLatin1String("album")).toString();
        candidate.cover = song.value(QLatin1String("cover")).toString();
        candidate.date = song.value(QLatin1String("date")).toString();
        candidate.trackMin = QStringLiteral("1");
        candidate.trackMax = QStringLiteral("1");
        candidates.append(candidate);
        titles.append(candidate.title);
    }

    m_bestSongInfo = id3::matcheBestID3(info, candidates);
    static const QRegularExpression parenthesised(QStringLiteral("\\(.*?\\)"));
    // `text` goes in as the text to match and is then overwritten by the result, without its
    // parenthesised parts: "Song (Live)" ends as "Song".
    text = id3::matcheBestText(text, titles).remove(parenthesised).trimmed();
}
