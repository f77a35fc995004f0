/*
 * Searches a lyrics server page by page and keeps the songs found in the shared searchResult,
 * telling the owner by signals when an answer is in. A search stamps its generation, page and
 * append flag on the network reply, and the finished handler drops an overtaken reply before
 * parsing the rest into songs. While a first page is parsed, lyrics are fetched in nested event
 * loops, so a newer search or the destruction of the searcher can happen in the middle; code after
 * such a wait checks for both before it touches members. Title suggestions and the lyrics of a
 * single song run as separate requests with their own signals, and a small file cache is named
 * after the last keyword.
 */
#include "lyrics/LyricsSearcher.h"

#include "core/CappedNetworkAccessManager.h"
#include "core/Endpoints.h"
#include "core/FileHelpers.h"
#include "core/QReplyTimeout.h"
#include "core/SystemHelpers.h"
#include "lyrics/LyricsRecorder.h"
#include "lyrics/LyricsServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>

namespace {

// Lyrics fetched while a first page is parsed: songs 1 to 5.
const int kSongsWithLyrics = 5;

// The request's details travel on the reply itself, because the members page and m_generation may
// already belong to a later search when it finishes.
const char kGenerationProperty[] = "songsGeneration";
const char kPageProperty[] = "songsPage";
const char kAppendingProperty[] = "songsAppending";

// The user agent the catalogue web service is asked with.
const char kSuggestionUserAgent[] = "PostmanRuntime/7.44.0";

// Looked up in the "QObject" translation context, while onReplyFetchLyricsFinished uses tr() and
// so the class's own context; a translation has to carry the text in both for the two markers to
// match.
QString noLyricsMarker()
{
    return QCoreApplication::translate("QObject", "No Lyrics Available");
}

// Saving, checking and loading all take the name from here, so they agree on the file: the keyword
// "hello" gives "hello_cache.json".
QString cacheFileName(const QString &keyword)
{
    return keyword + QStringLiteral("_") + QStringLiteral("cache.json");
}

} // namespace

LyricsSearcher::LyricsSearcher(QObject *parent)
    : QObject(parent)
    , m_manager(new CappedNetworkAccessManager(this))
    , searchResult(new _SEARCH_RESULT)
{
}

LyricsSearcher::~LyricsSearcher()
{
    // Held by a raw pointer, unlike the manager, which is a child object and goes with its parent.
    delete searchResult;
}

// Starts a new search at page 1, or with isAppend asks for the next page. The keyword passed is
// used and stored in both cases, so an append has to repeat the one of the running search.
void LyricsSearcher::searchLyrics(const QString &keyword, bool isAppend)
{
    this->keyword = keyword;
    if (isAppend) {
        page += 1;
        searchResult->isAppending = true;
    } else {
        page = 1;
        searchResult->isAppending = false;
        searchResult->noMore = false;
        // Raised for new searches only: appended pages share the generation of the search they
        // continue, and replies still under way for the previous search become recognisable as
        // old.
        ++m_generation;
    }
    isSearching = true;

    searchResult->hasData = false;
    QNetworkReply *reply = m_manager->get(QNetworkRequest(LyricsServer::songsUrl(keyword, page)));
    reply->setProperty(kGenerationProperty, m_generation);
    reply->setProperty(kPageProperty, page);
    reply->setProperty(kAppendingProperty, isAppend);
    // A silent server must not keep the page loading: the aborted reply is
    // handled like any failed one, and the next search or page can go.
    new QReplyTimeout(reply, m_lyricsTimeoutMs);
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { onReplyFinished(reply); });

    // A keyword with a hyphen anywhere, such as "a-ha", gets no suggestion request and therefore
    // no sSuggestionLyc.
    if (keyword.contains(QLatin1Char('-')))
        return;
    sendSuggestionRequest(keyword);
}

void LyricsSearcher::sendSuggestionRequest(const QString &keyword)
{
    QUrl url(Endpoints::origin(Endpoints::MusicBrainz) + QStringLiteral("/ws/2/recording/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("query"), keyword);
    query.addQueryItem(QStringLiteral("fmt"), QStringLiteral("json"));
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("1"));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", kSuggestionUserAgent);
    QNetworkReply *reply = m_manager->get(request);
    connect(reply, &QNetworkReply::finished, this, &LyricsSearcher::onReplySuggestionFinished);
    // The abort finishes the reply as any failed one.
    new QReplyTimeout(reply, m_lyricsTimeoutMs);
}

// Finds its reply through sender(), so it works only as a slot run by the reply's signal; a direct
// call returns at once.
void LyricsSearcher::onReplySuggestionFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        qWarning().noquote() << QStringLiteral("onReplySuggestionFinished-Network error：") << reply->errorString();
        emit sSuggestionLyc(QString());
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        emit sSuggestionLyc(QString());
        return;
    }
    const QJsonArray recordings = document.object().value(QLatin1String("recordings")).toArray();
    // No match stays silent, whereas a network or parse error emits an empty suggestion. JSON that
    // is not an object ends here too, as it yields an empty array.
    if (recordings.isEmpty())
        return;
    emit sSuggestionLyc(recordings.first().toObject().value(QLatin1String("title")).toString());
}

void LyricsSearcher::onReplyFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    SongsRequest request;
    request.generation = reply->property(kGenerationProperty).toInt();
    request.page = reply->property(kPageProperty).toInt();
    request.appending = reply->property(kAppendingProperty).toBool();
    // Must come before isSearching is cleared, or a late reply of an old search would mark the
    // newer one as finished.
    if (isSuperseded(request)) {
        qDebug() << "[lyrics search] reply of an earlier search dropped";
        return;
    }

    isSearching = false;
    if (reply->error() != QNetworkReply::NoError) {
        qDebug().noquote() << "请求失败:" << reply->errorString();
        // The signal's flag tells here whether the network answers, not whether songs came. The
        // probe runs ping and can block this thread for up to 3000 ms.
        emit sSearchResult(isNetworkAvailable());
        return;
    }

    const QByteArray body = reply->readAll();
    replyText = QString::fromUtf8(body);
    const QPointer<LyricsSearcher> alive(this);
    const bool added = parseSongJson(body, request);
    // The owner went away, or a newer search started, while the first songs'
    // lyrics were fetched: the newer search answers for itself.
    if (!alive || isSuperseded(request))
        return;
    // True when songs were added. An empty page sets noMore and gives false without a ping; an
    // unusable answer, such as code 500, gives whatever the ping says.
    const bool accessible = added || (!searchResult->noMore && isNetworkAvailable());
    emit sSearchResult(accessible);
}

// Returns true only when rows were handed to searchResult; malformed JSON, a code other than 200,
// an empty page and an overtaken parse all give false.
bool LyricsSearcher::parseSongJson(const QByteArray &body, const SongsRequest &request)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << "JSON parse error:" << error.errorString();
        return false;
    }
    if (!document.isObject()) {
        qWarning() << "Invalid JSON: not an object";
        return false;
    }
    const QJsonObject envelope = document.object();
    const int code = envelope.value(QLatin1String("code")).toInt();
    qDebug().noquote() << "Code:" << code << "Message:" << envelope.value(QLatin1String("msg")).toString();
    if (code != 200)
        return false;

    const QJsonArray data = envelope.value(QLatin1String("data")).toArray();
    if (data.isEmpty()) {
        qDebug() << "No data found";
        // An empty first page clears the songs of the previous search, while an empty appended
        // page leaves the list as it is.
        if (!request.appending)
            searchResult->songs.clear();
        searchResult->noMore = true;
        return false;
    }

    // Rows are collected first and handed over at the end, so that a parse
    // overtaken by a newer search (the lyrics fetches below let other events
    // in) adds nothing.
    const QPointer<LyricsSearcher> alive(this);
    QVector<_SONG_INFO> songs;
    songs.reserve(data.size());
    int fetched = 0;
    for (const QJsonValue &row : data) {
        _SONG_INFO song = LyricsServer::songFromRow(row);
        // Counts attempts, not successes, so a first page waits for at most five fetches even if
        // they all fail.
        if (fetched < kSongsWithLyrics && request.page == 1) {
            fetchSynchronousLyrics(song.songInfo, song.plainLyrics, song.syncedLyrics, m_lyricsTimeoutMs);
            if (song.plainLyrics.isEmpty() && song.syncedLyrics.isEmpty())
                song.plainLyrics = noLyricsMarker();
            ++fetched;
            // alive is tested first, since isSuperseded may not be called on a destroyed object.
            if (!alive || isSuperseded(request))
                return false;
        }
        songs.append(song);
    }

    // The old songs are cleared only now, so they stay in the list while the new page's lyrics are
    // being fetched.
    if (!request.appending)
        searchResult->songs.clear();
    searchResult->songs += songs;
    searchResult->hasData = true;
    return true;
}

// The parameter hides the member of the same name and leaves it unchanged, so the cache files keep
// following the last search. Each path of the reply handler emits sSyncedLyrics once.
void LyricsSearcher::fetchLyrics(QString keyword)
{
    QNetworkReply *reply = m_manager->get(QNetworkRequest(LyricsServer::lyricsUrl(keyword)));
    // A silent server must not keep the row waiting: the reply is aborted,
    // which answers with the marker like any failure.
    new QReplyTimeout(reply, m_lyricsTimeoutMs);
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { onReplyFetchLyricsFinished(reply); });
}

void LyricsSearcher::onReplyFetchLyricsFinished(QNetworkReply *repl)
{
    repl->deleteLater();
    QString plain = tr("No Lyrics Available");
    const QString marker = plain;
    if (repl->error() != QNetworkReply::NoError) {
        qDebug().noquote() << "[lyrics fetch]" << repl->errorString();
        emit sSyncedLyrics(QString(), marker);
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(repl->readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        emit sSyncedLyrics(QString(), marker);
        return;
    }
    const QJsonObject envelope = document.object();
    const int code = envelope.value(QLatin1String("code")).toInt();
    qDebug().noquote() << "Code:" << code << "Message:" << envelope.value(QLatin1String("msg")).toString();
    if (code != 200) {
        emit sSyncedLyrics(QString(), marker);
        return;
    }
    const QJsonValue data = envelope.value(QLatin1String("data"));
    if (!data.isObject()) {
        qWarning() << "No 'data' object found in JSON.";
        emit sSyncedLyrics(QString(), marker);
        return;
    }
    QString fetchedPlain;
    QString synced;
    LyricsServer::readLyrics(data, &fetchedPlain, &synced);
    // The marker stays when only synced lyrics came, so plain is never emitted empty for want of a
    // plain text; parseSongJson, in contrast, sets its marker only when both texts are empty.
    if (!fetchedPlain.isEmpty())
        plain = fetchedPlain;
    qDebug().noquote() << "Plain Lyrics:\n" << plain;
    qDebug().noquote() << "Synced Lyrics:\n" << synced;
    emit sSyncedLyrics(synced, plain);
}

void LyricsSearcher::saveCacheData(const QByteArray &data)
{
    save_cache_file_atomically(cacheFileName(keyword), data);
}

bool LyricsSearcher::isCacheValid()
{
    const QFileInfo info(cacheFileName(keyword));
    // daysTo counts calendar dates, not spans of 24 hours: a file written at 23:59 is out of date
    // two minutes later, one written at 00:01 lasts until midnight.
    return info.exists() && info.lastModified().daysTo(QDateTime::currentDateTime()) <= 0;
}

void LyricsSearcher::loadCacheData()
{
    QFile file(cacheFileName(keyword));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonArray records = QJsonDocument::fromJson(file.readAll()).array();
    int read = 0;
    for (const QJsonValue &value : records) {
        const QJsonObject record = value.toObject();
        // The records' fields: "trackName", "artistName", "albumName",
        // "duration", "plainLyrics", "syncedLyrics". Nothing keeps them yet.
        if (!record.isEmpty())
            ++read;
    }
    qDebug() << "[lyrics search] cached records read:" << read;
}

// Waits in a nested event loop, so callers have to expect other events, even their own
// destruction, before it returns. On false neither output has been written; true means the
// envelope was accepted, and the texts can still be empty.
bool fetchSynchronousLyrics(const QString &keyword, QString &plainLyrics, QString &syncedLyrics, int timeoutMs)
{
    const FetchResult result = fetchWaiting(LyricsServer::lyricsUrl(keyword), timeoutMs);
    if (result.error != QNetworkReply::NoError)
        return false;
    QJsonObject envelope;
    const bool ok = LyricsServer::readEnvelope(result.body, &envelope);
    if (ok)
        LyricsServer::readLyrics(envelope.value(QLatin1String("data")), &plainLyrics, &syncedLyrics);
    return ok;
}
