#pragma once

#include "lyrics/ID3Info.h"

#include <QAtomicInteger>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class ISearchImpl;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Matches the lyrics of one audio file on the lyrics server: asks
// "/songsMatch" for candidate songs, then "/lyrics" for the candidates one
// after another until one has lyrics. Works on its own copy of the record,
// reports exactly once through ID3DataManage::sSearchID3Finish, then emits
// sNextTask and deletes itself. Lives and runs in the GUI thread; the match
// queue's dispatcher only posts the start.
//
// Its second job, which nothing starts yet, completes the record's tags from
// the online catalogues (searchAll()): the tag cache first; else the title is
// cleaned, corrected on the music-video catalogue's search, and three sources
// (ISearchImpl) are asked at once; after all have reported, or after 15000 ms,
// the most complete answer is taken and the record reported through
// ID3DataManage::sSearchID3Finish with 0. On this path the task neither emits
// sNextTask nor deletes itself: its caller owns it. It owns its sources and
// frees them after the choice (or with itself); a source with work still
// running is only freed once that work has ended.
//
// A third operation, requestDEZE(), looks a song up in the lyrics server's
// song list; nothing calls it yet either.
class ID3SearchTask : public QObject
{
    Q_OBJECT
public:
    // Source identifiers, the `source` field of a source's record.
    enum MetadataSource { SourceSpotify = 0, SourceMusicbrainz = 1, SourceDiscogs = 2 };

    // The parent is ignored: a task owns itself once started.
    explicit ID3SearchTask(ID3Info info, QObject *parent = nullptr);
    ~ID3SearchTask() override;

    // Starts the match from this thread's event loop and returns at once.
    void searchLRC();

    // Sends through `manager` (which must live in this task's thread) instead
    // of a manager of the task's own. The match queue gives all its tasks one
    // manager, so one kept-alive connection serves a whole Auto Match.
    void setNetworkManager(QNetworkAccessManager *manager);

    // Each request of a task ("/songsMatch" and every "/lyrics") is abandoned
    // after this many milliseconds (10000). Test seam.
    static void setRequestTimeoutMs(int ms);
    static int requestTimeoutMs();

    // --- tag metadata --------------------------------------------------------
    // Starts the tag search and returns (after the music-video catalogue
    // lookup, which waits up to 3000 ms in a nested event loop); the sources
    // are asked on a later turn of the event loop. GUI thread.
    void searchAll();

    // Asks the music-video catalogue's search for `query` and writes the
    // title and artist of the best hit (scored against the record's artist)
    // into the outputs; they stay untouched when nothing usable comes back
    // within 3000 ms. Blocks in a nested event loop. GUI thread.
    void searchYouTubeMusicSync(const QString &query, QString &title, QString &artist);

    // Takes the most complete answer among the sources' records, reports the
    // record and frees the sources. Called once per search.
    void getBestID3Result();

    // Removes every bracketed part ((...), [...], <...>), then every character
    // but ASCII letters, digits, "_", ASCII white space and CJK ideographs
    // U+4E00..U+9FA5. White space is kept as it is.
    static void formatTitle(QString &title);
    // Every run of "/", "&", "|", "、", "，" and "-" becomes one comma, runs of
    // commas one comma; then trimmed, and one leading and one trailing comma
    // dropped.
    static QString normalizeArtist(const QString &artist);
    // weight × the record's completeness (artist 10, album 8, genre 5, date 5,
    // local cover 5, track number 2, track total 2), truncated towards zero.
    static int calculateID3Score(const ID3Info &info, float weight);

    // Looks "%1-%2" (title, artist; the title alone when the record has no
    // artist) up in the lyrics server's song list, keeps the candidate most
    // like the record as bestSongInfo() and replaces `text` with the
    // candidate title most like it, bracketed parts removed. Both outputs
    // stay as they were on a network error, a time-out (5000 ms) or an answer
    // of another shape. Blocks in a nested event loop. GUI thread.
    void requestDEZE(const QString &title, const QString &artist, QString &text);
    ID3Info bestSongInfo() const { return m_bestSongInfo; }

    // The task's own record.
    const ID3Info &record() const { return info; }

    // --- seams for tests -----------------------------------------------------
    // The sources' wait (15000 ms), the catalogue lookup's (3000 ms) and the
    // song lookup's (5000 ms).
    static void setSearchAllTimeoutMs(int ms);
    static void setYouTubeMusicWaitMs(int ms);
    static void setSongLookupWaitMs(int ms);
    // Builds the source of that identifier from a copy of the record;
    // an empty function restores the real sources.
    using SourceFactory = std::function<ISearchImpl *(int source, const ID3Info &record)>;
    static void setSourceFactory(SourceFactory factory);

signals:
    // The task has reached its end; the queue may start the next one.
    void sNextTask();

public slots:
    void sendLRCRequest();
    void onSearchLRCResult();

    void requestSearchAll();
    void onSearchFinished();
    void onTimeout();

private:
    QNetworkAccessManager *manager();
    QNetworkReply *get(const QUrl &url);
    void tryFetchLyrics(QStringList keys);
    void onLyricsReply(QNetworkReply *reply, const QStringList &remaining);
    // Takes the lyrics into the record and reports it; false, and nothing
    // changed, for lyrics that cannot be kept in the format asked for.
    bool lyricsFound(const QString &plain, const QString &synced);
    void fail();
    void report(int ret);

    ISearchImpl *createSource(int source);
    void releaseSources();

    ID3Info info;
    QPointer<QNetworkAccessManager> m_manager;
    bool m_reported = false;

    ID3Info m_bestSongInfo;
    QAtomicInteger<quint32> m_finished{0};
    QTimer *m_timer = nullptr;
    QList<ISearchImpl *> m_sources;
    bool m_chosen = false;
};
