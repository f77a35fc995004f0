#pragma once

#include "lyrics/_SEARCH_RESULT.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// Client of the lyrics server's keyword search ("/songs", page by page) and
// lyrics fetch ("/lyrics"). For a keyword without "-" it also asks the
// catalogue web service for the title of the best-matching recording, which
// the search page offers as a suggestion.
//
// The search page owns one client for searching; every result row owns one
// only to fetch its song's lyrics. The first five songs of a search's first
// page arrive with their lyrics, fetched one after another while the reply
// is parsed; later songs get theirs on demand (fetchLyrics).
//
// Each "/songs" reply belongs to the search that sent it: the reply of a
// search replaced by a newer search is dropped unread, and a parse still
// fetching lyrics when a newer search starts adds nothing. GUI thread.
class LyricsSearcher : public QObject
{
    Q_OBJECT
public:
    explicit LyricsSearcher(QObject *parent = nullptr);
    ~LyricsSearcher() override;

    // Starts a search (isAppend false) or asks for the next page of the
    // current keyword (isAppend true). Answered by sSearchResult, at the
    // latest after the time limit (10000 ms) as a failure; for a
    // keyword without "-" also by sSuggestionLyc, unless the catalogue knows
    // no recording.
    void searchLyrics(const QString &keyword, bool isAppend);

    // The live result record; never null while the client exists.
    _SEARCH_RESULT *getSearchResult() const { return searchResult; }

    // Asks for one song's lyrics, keyword = the song's songInfo. Answered by
    // exactly one sSyncedLyrics, at the latest after the time limit
    // (10000 ms), with the "No Lyrics Available" marker as plain lyrics when
    // the server had none or did not answer.
    void fetchLyrics(QString keyword);

    // Keyword cache, kept in "<keyword>_cache.json" in the current folder.
    // Nothing calls it.
    void saveCacheData(const QByteArray &data);
    bool isCacheValid();
    void loadCacheData();

    // Test seam: the time limit of every "/songs" request, every title
    // suggestion and every lyrics fetch (10000 ms).
    void setLyricsTimeoutMs(int ms) { m_lyricsTimeoutMs = ms; }

    // The keyword of the last searchLyrics call.
    QString keyword;
    // The body of the last "/songs" reply that arrived without a network
    // error; the search page sends it with its usage log.
    QString replyText;
    // The page of the last search request, from 1. The search page lowers it
    // after a failed next-page request so that the page is asked again.
    int page = 1;
    // From searchLyrics until its "/songs" reply is handled.
    bool isSearching = false;

signals:
    // A "/songs" reply was handled: true when rows were added; with false
    // the page tells an empty result (noMore) from a missing connection.
    void sSearchResult(bool accessible);
    void sSyncedLyrics(QString syncedLyrics, QString plainLyrics);
    // The suggested title; empty when there is none.
    void sSuggestionLyc(QString title);

private slots:
    void onReplyFinished(QNetworkReply *reply);
    void onReplyFetchLyricsFinished(QNetworkReply *repl);
    void onReplySuggestionFinished();

private:
    // What a "/songs" request asked, carried by its reply.
    struct SongsRequest
    {
        int generation = 0;
        int page = 1;
        bool appending = false;
    };

    // True only when songs were added for `request`.
    bool parseSongJson(const QByteArray &body, const SongsRequest &request);
    bool isSuperseded(const SongsRequest &request) const { return request.generation != m_generation; }
    void sendSuggestionRequest(const QString &keyword);

    QNetworkAccessManager *m_manager = nullptr;
    _SEARCH_RESULT *searchResult = nullptr;
    // Counts new searches; a "/songs" reply or parse of an older one is
    // superseded.
    int m_generation = 0;
    int m_lyricsTimeoutMs = 10000;
};

// Fetches one song's lyrics while the caller waits in a local event loop,
// at most `timeoutMs`. True when the server answered with "code" 200; both
// out-parameters are then set (empty when missing), else left untouched.
// GUI thread.
bool fetchSynchronousLyrics(const QString &keyword, QString &plainLyrics, QString &syncedLyrics, int timeoutMs);
