#pragma once

#include "lyrics/ID3Info.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

class Database;
class ID3TaskPool;
class SrarchWorkerThread;

// The store of the lyrics workspace's audio file records and the entry point
// of their processing: it owns every imported ID3Info (keyed by id), queues
// lyrics matches on its dispatcher one file at a time, hands finished records
// to the writer pool, and carries the signals by which matches and writes
// report back. Every operation is called in the GUI thread; the writer pool's
// threads call getID3Item and the lyric-path operations below.
//
// A write queued is pending until its report: the store counts the pending
// writes of every id, so that a record whose write has not reported is not
// counted matched (its lyrics are not in the file yet). Writes are cancelled
// only when the application ends (stopThreads): a clear of the list lets the
// writes already queued go to their end, each on its own copy of its record.
//
// Lock order: the item mutex, then the dispatcher's queue mutex, then the
// writer pool's mutex.
class ID3DataManage : public QObject
{
    Q_OBJECT
public:
    static ID3DataManage *instance();
    ~ID3DataManage() override;

    // Ends the store's threads before the application object goes: the
    // dispatcher drops its queue and stops, writes not yet begun are
    // cancelled and running ones are waited for until they end (each ends
    // with its rename or with nothing of it left). Later matches and writes are
    // not carried out. Does nothing when the store was never made; a second
    // call does nothing either. The records of the writes it cancels were
    // never counted matched (getSongTotal); the workspace asks before it
    // quits with writes pending.
    static void stopThreads();

    // Start-up: the tag cache table and its load, then the Spotify token.
    void initID3();
    // Replaces the path cache with the tag cache table's records.
    void getAllID3Cache();
    // Stores the tags of records changed since their import in the tag cache
    // table, which keeps at most 1000 rows.
    void saveUnwriteID3Records();

    // Takes ownership unless the id is already stored (then the caller keeps
    // the record and nothing changes).
    void insertID3Item(ID3Info *info);
    // Takes the record out of the store. It stays allocated, since the editor
    // pane may still point at it, and is freed by the next clearAll().
    void removeID3Item(int id);
    // Drops the queued matches and frees every record. The writes already
    // queued are not dropped: each goes on with its own copy of its record
    // and reports for an id the store no longer holds (and stays pending
    // until then). Does not wait for anything.
    void clearAll();

    // Queues a write of a copy of the record; it is pending until it reports.
    // Emits sWriteQueued before it returns.
    void writeID3Info(ID3Info *info);
    void writeAllID3Info();

    // Writes queued and not yet reported: of the record `id`, and in all
    // (those of records cleared or removed meanwhile included).
    bool isWritePending(int id);
    int pendingWrites();
    // The writer's report (any thread): the write is no longer pending, then
    // sWriteID3Finish. `kept`: where the write kept the lyrics
    // (ID3_LYRICS_KEPT).
    void reportWrite(int id, int ret, int kept);

    int size();
    // Records in the state matched or written count as matched only when no
    // write of theirs is pending.
    void getSongTotal(int &total, int &missing, int &matched, int &failed);
    bool isSearchFinish();

    // Auto Match: queues every record without a lyrics path, in ascending id.
    void searchAllSongID3();
    // A single-file match beside the queue; a handled record (state 0) only
    // with force.
    void searchID3(ID3Info *info, bool force);
    void searchLrc(ID3Info *info, bool force);

    QMap<int, ID3Info *> getID3Map();
    ID3Info *getID3Item(int id);
    ID3Info *getNextItem(int id);
    ID3Info *getPreItem(int id);
    void resetOrder(int order);

    ID3Info *getID3InfoByCache(QString path);

    // The tag writer's last step (any thread), one operation under the item
    // mutex: the record `id` is gone, or it waits for a match after this
    // write (searchKind 0) and is left alone, or its lyricsPath is set.
    enum LyricsPathUpdate { LyricsPathRecordGone, LyricsPathMatchPending, LyricsPathRecorded };
    LyricsPathUpdate recordLyricsPath(int id, const QString &lyricsPath);
    // What recordLyricsPath would do now, without doing it (any thread): the
    // tag writer asks before its lyric step.
    LyricsPathUpdate lyricsPathUpdate(int id);
    // The lyric file the record `id` names now, as the application recorded
    // it (from the song's "PATH" tag, or by recordLyricsPath after a write);
    // `whenGone` when the store no longer holds the record. Any thread: a
    // write asks as it begins, so that it sees what an earlier write of the
    // same song recorded after the write's own copy of the record was made.
    QString recordedLyricsPath(int id, const QString &whenGone);

signals:
    // `ret` 0 when the write succeeded, -1 when it failed; `kept` where it
    // kept the record's lyrics (ID3_LYRICS_KEPT flags, LyricsKeptNowhere
    // after a failed write).
    void sWriteID3Finish(int id, int ret, int kept);
    // A write of the record `id` has been queued (GUI thread, emitted by
    // writeID3Info).
    void sWriteQueued(int id);
    // `id3` points to the match task's copy and is valid only while the
    // receiving slot runs.
    void sSearchID3Finish(ID3Info *id3, int ret);

private:
    ID3DataManage();
    static void startSingleMatch(const ID3Info &info);
    static LyricsPathUpdate lyricsPathUpdateOf(const ID3Info *info);

    QMap<int, ID3Info *> m_items;
    QMap<QString, ID3Info *> m_cache;
    QMutex m_itemMutex;
    QMutex m_cacheMutex;
    Database *m_database = nullptr;
    SrarchWorkerThread *m_worker = nullptr;
    ID3TaskPool *m_pool = nullptr;
    // Records taken out by removeID3Item, freed by clearAll().
    QList<ID3Info *> m_removed;
    // Under the item mutex: the writes queued and not yet reported, by id,
    // and their sum. Kept by id, not by record: a clear does not end them.
    QHash<int, int> m_pendingWrites;
    int m_pendingWriteCount = 0;
};
