#pragma once

#include "core/Stdthread.h"
#include "core/threadRunClass.h"
#include "data/LibraryInfoStruct.h"
#include "data/LibraryItem.h"
#include "data/PlaylistItem.h"
#include "data/WrittenLyricFile.h"

#include <QHash>
#include <QPair>
#include <QMutex>
#include <QQueue>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

class QSqlQuery;
class QSqlRecord;
struct sqlite3;

// The application's one SQLite file ".link.db": schema and version ladder,
// settings rows, save-folder rows, the per-thread connections every
// statement runs on, the queue of row ids and the worker that writes new
// library rows in the background.
//
// Any thread may run statements: each thread gets one connection of its own,
// opened in that thread on first use (named "Connection_N") and removed when
// the thread finishes, because a Qt SQL connection must not be used from a
// thread other than the one that opened it.
//
// The file runs with a write-ahead log and synchronous=NORMAL on every
// connection: a commit appends to the log without waiting for the disk, and
// the log is synced into the file at checkpoints, which the insert worker
// runs while it is idle (no other thread's commit ever does) and which run
// at close. A crash of the application loses nothing that was committed; a
// power cut or a crash of the operating system may lose the last moments of
// commits but never corrupts the file. A file made in the older rollback
// mode is switched over when it is opened. Readers never wait for a writer
// and a writer never waits for readers; writers wait for each other up to
// the busy time-out.
class Database : public threadRunClass
{
public:
    // The key the library's link column is enciphered with.
    static const QByteArray kLinkKey;

    Database();
    ~Database();

    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // The application's database on StoragePath::defaultDBPathName(),
    // created and initialised on the first call (GUI thread, start-up).
    static Database *Instance();

    // Opens or creates the file at `path`, brings its schema up to date,
    // restores the current save folder into StoragePath, fills the row-id
    // queue and starts the insert worker. Called once per object.
    void init(QString path);

    // --- statements and settings rows ---------------------------------
    // Runs one statement on the calling thread's connection; a failure is
    // logged with the statement and reported as false.
    bool exec(const QString &sql);
    // The same with positional values bound to the "?" markers.
    bool exec(const QString &sql, const QVariantList &values);

    // Settings rows are kept in memory: the first read of any key reads
    // every row of `config` once, and later reads cost no statement. What
    // upsertConfig stores is kept as it reaches the file; a statement given
    // to exec() or sqlInsertAndGetLastId() that names the table, a failed
    // store and a failed commit make the next read go to the file again.
    //
    // Afterwards exactly one row of that key holds the value (or, after a
    // failure, which is logged and reported as false, the previous one).
    bool upsertConfig(const QString &param, const QString &value);
    // Value of the first row with that key; "" when there is none.
    QString configValue(const QString &param);
    bool hasConfig(const QString &param);
    // The next read goes to the file: for settings rows changed past this
    // object (a connection of its own, another process, a statement run on
    // a connection taken with getConnection()).
    void reloadConfig();
    // "dbversion" as a number; 0 when absent or not a number.
    int getDbVersion();
    int getParseBtnDownloadTipNumber();
    void setParseBtnDownloadTipNumber(int n);
    int getShowSitesDownloadTip();
    void setShowSitesDownloadTip(int v);

    // --- save folders (`location` rows) -------------------------------
    // Id of the folder (inserted when new), stored as "CurLocationId".
    int useLocationAndGetId(const QString &path);
    // Id of the row with exactly that path, or -1.
    int locationGetId(const QString &path);
    int insertLocation(const QString &path);
    // Path of the row, or "".
    QString getLocation(int id);
    int insertPlaylistcategory(const QString &title);
    // Makes location row 1 (the default save folder) current; writes the
    // row when it is missing. Returns the id made current.
    int insertAndUseDefaultLocation();

    // Begin and commit on the calling thread's connection, so the thread's
    // statements in between are part of the transaction.
    bool transaction();
    bool commit();

    // --- connections --------------------------------------------------
    // The calling thread's connection, opened on first use; invalid (and
    // logged) when the file cannot be opened.
    QSqlDatabase getConnection();
    // Connections stay with their thread; kept for callers that hand theirs
    // back after a statement.
    void releaseConnection(QSqlDatabase db);
    // Runs one INSERT and returns the new row's id, 0 when it failed.
    int sqlInsertAndGetLastId(const QString &sql);
    int sqlInsertAndGetLastId(const QString &sql, const QVariantList &values);

    // --- row ids --------------------------------------------------------
    // The highest insert_time in the library, 0 when it is empty.
    int getLastInsertTime();
    // Appends the next 100000 ids to the id queue.
    void initIndexFromQueue();
    void createIndex();
    // Appends the next single id.
    void addIndex();
    // Takes the next id; a used-up queue is refilled first.
    int getIndexFromQueue();

    // --- library rows -----------------------------------------------------
    // Queues one row for the insert worker and returns its row id at once.
    int libraryWithSnapshotInsert(const QString &snapshot, const QString &favicon, int quality,
                                  int has_cc, int hide_snapshot, const QString &title,
                                  qint64 filesize, const QString &format, const QString &meta,
                                  int medialocation, int locationId, const QString &relativepath,
                                  const QString &duration, const QString &downloadUrl,
                                  const QString &sourceUrl, int is_batch, int state,
                                  QString playlist_head);
    // False, with the reason logged and nothing queued, for a record without
    // a row id: nothing could name its row.
    bool libraryEnqueue(LibraryInfoStruct &record);
    // The first queued record, or an empty one (insert_time 0).
    LibraryInfoStruct libraryDequeue();
    // Drops every queued record; their ids are not reused.
    void libraryClean();
    // Drops the queued records of these row ids only; the others stay in
    // their order. A row of theirs being written at that moment is waited
    // for, and not put back when its write has to be retried.
    void libraryCleanRows(const QSet<int> &rowIds);
    // Writes one row at once (the older-store import) and returns its row id
    // (the next id of the queue, stored as its insert_time), 0 after a
    // failure.
    int libraryInsert(const QString &title, qint64 filesize, const QString &format,
                      const QString &meta, int medialocation, int locationId,
                      const QString &relativepath, const QString &duration, int quality,
                      const QString &downloadUrl, const QString &sourceUrl, int state);

    // Waits until every queued row is written, at most `timeoutMs`; the
    // worker skips its pause between rows meanwhile. True when everything
    // queued was written: false while a row waits for a retry (a locked
    // file, a full disk) and once after a row the file refused for good was
    // dropped. Called after the event loop ends, so no row is lost at quit.
    bool flush(int timeoutMs);
    // Waits until the queued row of that id is no longer queued nor being
    // written, at most `timeoutMs`, woken by the worker as each row ends; the
    // worker skips its pause between rows meanwhile. Rows queued after it are
    // not waited for. True when the row is not (or no longer) waiting: it
    // was written, dropped, or never queued.
    bool waitForRow(int rowId, int timeoutMs);

    // Copies the write-ahead log into the file and empties it. Run at close
    // (after the last rows were flushed) and by the destructor.
    bool checkpoint();
    // The journal mode the file runs in ("wal"; another text when the file
    // could not be switched, "" when it cannot be read).
    QString journalMode();

    // The insert worker's body, on its own thread.
    void threadCallbackFunc() override;
    void threadStop() override;

    // --- seams for tests --------------------------------------------------
    // Unix time in seconds; the row ids of a run start above it, and a
    // remembered e-mail is dated by it.
    void setClock(std::function<qint64()> clock);
    // How long the idle worker sleeps before it looks at the queue again
    // (500 ms, doubled after each look that finds nothing to do, up to
    // 30 s; an enqueue, a flush or the stop wakes it at once) and its pause
    // after each row (50 ms). Set before init.
    void setWorkerTimings(int idlePollMs, int rowPauseMs);
    // How long a statement waits for a lock another connection holds
    // (5000 ms). Set before init.
    void setBusyTimeout(int ms);
    // The journal of the databases initialised from now on: the write-ahead
    // log, or the rollback journal with full syncs that older versions ran
    // (kept so that a benchmark can set the two side by side in one run).
    enum class Journal { WriteAheadLog, RollbackFullSync };
    static void setJournal(Journal journal);

    // --- play queue, remembered log-in e-mails, downloaded subtitles ------
    // Every text below is bound, never spliced into the statement, so paths,
    // titles and addresses are stored exactly as given.

    // Play-queue entries (`playlist` rows grouped by `playlistcategory`);
    // the running application queues into category 1.
    void renamePlaylistcategory(const QString &oldTitle, const QString &newTitle);
    // Marks the library row of entry `id` as seen (state 1).
    void playlistFileStatePlayed(int id);
    // The new entry's id; 0 when the insert failed.
    int playlistInsert(int fileId, int categoryId, const QString &path, const QString &title,
                       const QString &duration);
    // Appends the library items (their row id, filePath, title and
    // duration) to the category in list order, all in one transaction.
    // False, with nothing stored and the failure logged, when any row fails.
    bool playlistInsertItems(const QVector<LibraryItemPtr> &items, int categoryId);
    // Stores the items with the ids that follow the highest stored one, in
    // list order, all in one transaction, and then sets each item's id.
    // False, with nothing stored, no id changed and the failure logged,
    // when any row fails.
    bool playlistInsertItems(const QVector<QSharedPointer<PlaylistItem>> &items);
    // Replaces the category with every finished song of the library (present
    // rows of kind music alone), newest row first, in one transaction of set
    // statements: no row passes through this process. Returns the first song
    // queued (file id, title and full path; its entry id set), or null when
    // the library has no such song or the write failed; the category is left
    // as it was then.
    QSharedPointer<PlaylistItem> playlistQueueLibraryMusic(int categoryId);
    // Empties category 1.
    void playlistCleanAll();
    // Ids of the entries of a library row, ascending.
    QVector<int> playlistGetIdsByFileId(int fileId);
    // The lookups give -1 when there is no such entry.
    int playlistGetIdByFileIdAndCategoryId(int fileId, int categoryId);
    // Id of the entry at 0-based position `index` of the category.
    int playlistGetIdByIndexAndCategoryId(int index, int categoryId);
    int playlistGetFileIdById(int id);
    // 0-based position of entry `id` within the category.
    int playlistGetIndexByCategoryAndId(int categoryId, int id);
    void playlistRemoveByFileId(int fileId);
    // The entries of these library rows, in one statement.
    void playlistRemoveByFileIds(const QVector<int> &fileIds);
    void playlistRemoveByCategoryId(int categoryId);
    void playlistRemoveById(int id);
    // The category's entries in id order, with title, duration and full
    // path taken from their library row; entries whose row is removed
    // (state 2), gone, or in a save folder that has no row are left out.
    QVector<QSharedPointer<PlaylistItem>> playlistGetByCategoryId(int categoryId);
    // The same from the entry after entry id `afterId` on, at most `limit`
    // entries (all with a negative limit): a long queue read in parts.
    QVector<QSharedPointer<PlaylistItem>> playlistGetByCategoryId(int categoryId, int afterId, int limit);
    // One entry, also when its library row is removed; null when there is
    // none (or its row or save folder is gone).
    QSharedPointer<PlaylistItem> getPlaylistItem(int id);

    // Remembered log-in e-mails (`login_emails`), newest first. Addresses
    // are matched exactly, letter case included, except by the search.
    // Stores the address or, when it is there, moves it to the front.
    void insertLoginEmail(const QString &email, const QString &pwd);
    // At most six addresses containing `text` (ASCII letter case ignored).
    QVector<QString> loginEmailList(const QString &text);
    QStringList allLoginEmailList();
    void deleteLoginEmail(const QString &email);

    // Subtitle files written beside a library row's media file
    // (`downloaded_subtitles`), so they follow it when it is renamed or
    // removed. A row may have several.
    void insertDownloadedSubtitles(int fileId, const QString &path);
    // The recorded paths of the row, in the order they were stored.
    QVector<QString> getDownloadedSubtitles(int fileId);
    // Gives every record of the row the one path: only right for a row with
    // a single subtitle file; use the three-argument form otherwise.
    void updateDownloadedSubtitles(int fileId, const QString &path);
    // Renames the record of the row that names `oldPath`, leaving the
    // row's other records as they are.
    void updateDownloadedSubtitles(int fileId, const QString &oldPath, const QString &newPath);
    void removeDownloadedSubtitles(int fileId);
    // The same for several rows, one statement each: the paths of all of
    // them (row by row in the order given, each row's in the order stored)
    // and the removal of their records. `locationIds`, when given, gets the
    // save folder id of each path's row (0 for a row the library lacks).
    QVector<QString> getDownloadedSubtitles(const QVector<int> &fileIds, QVector<int> *locationIds = nullptr);
    void removeDownloadedSubtitles(const QVector<int> &fileIds);
    // Which of `paths` a record of a row outside `fileIds` names too, one
    // statement per 500 paths: a download that took the name a vanished
    // file had freed. Records of removed rows do not count; those of rows
    // the insert worker has yet to write do.
    QSet<QString> downloadedSubtitlesNamedElsewhere(const QVector<QString> &paths, const QVector<int> &fileIds);

    // Lyric files the tag writer wrote beside songs (`written_lyric_files`),
    // one record per song and file, with what the last write put there:
    // which lyric files are the application's own to write again, across
    // runs. Songs are named by their path as the workspace imported them.
    // Records the file as written for the song, in place of an earlier
    // record of the two; false (logged) when it could not be stored.
    bool recordWrittenLyricFile(const QString &songPath, const WrittenLyricFile &file);
    // The song's records, the one written last first; at most 64.
    QVector<WrittenLyricFile> writtenLyricFiles(const QString &songPath);
    // The songs the file at `lyricPath` was written for, each with its
    // record of the file, the one written last first; at most 64.
    QVector<QPair<QString, WrittenLyricFile>> lyricFileWriters(const QString &lyricPath);

private:
    struct ConnectionPool;

    bool runStatement(const QString &sql, const QVariantList &values, QString *error);
    QVariant selectFirst(const QString &sql, const QVariantList &values, const QString &column,
                         bool *found);
    bool storeConfig(const QString &param, const QString &value);
    // False when there is no row of that key (or it could not be read).
    bool lookUpConfig(const QString &param, QString *value);
    void forgetConfig();
    // After a statement that may have changed settings rows.
    void forgetConfigIfNamed(const QString &sql);

    // The settings rows in memory; `generation` counts the changes, so that
    // a load that raced with a store is not kept. A store updates the value
    // it wrote only when no other store ran meanwhile (`overlapping` stays
    // set until every store of an overlapping run has finished).
    struct ConfigCache
    {
        QMutex mutex;
        bool loaded = false;
        quint64 generation = 0;
        QHash<QString, QString> values;
        int activeWriters = 0;
        bool overlapping = false;
    };
    ConfigCache m_config;

    bool hasNoTables();
    void createNewSchema();
    void restoreCurrentLocation();
    void migrate();
    void seedRowIds();
    void appendIds(int count);

    QString connectOptions() const;
    // Write-ahead log and synchronous=NORMAL on a newly opened connection.
    void prepareConnection(QSqlDatabase &db) const;
    bool rowWaiting(int rowId) const;
    // False when the row was not written; *passingFailure tells whether a
    // later try may succeed.
    bool writeQueuedRecord(const LibraryInfoStruct &record, bool *passingFailure);
    LibraryInfoStruct waitForRecord();
    // Puts a row whose write failed back at the head of the queue and waits
    // `pauseMs` (less while a flush waits) before the next try.
    void retryRecordLater(const LibraryInfoStruct &record, int pauseMs);
    void pauseAfterRow();
    // On the worker's connection, when a connection committed since the
    // last one; copies the log into the file without blocking writers.
    void checkpointWhenIdle();
    // Tells this database of every commit on the connection (not the
    // worker's own), so that the idle worker may sleep until one comes.
    void hearCommits(const QSqlDatabase &db);
    static int onCommit(void *database, sqlite3 *, const char *, int);
    void commitHeard();
    // Ends the insert worker; queued rows stay queued. Run by the
    // destructor, and for the application's database as the application
    // object goes.
    void stopWorker();
    void finishRecord();

    QString m_path;
    QString m_mainConnectionName;
    Journal m_journal = Journal::WriteAheadLog;
    bool m_initialised = false;

    std::shared_ptr<ConnectionPool> m_pool;
    Stdthread m_thread;

    QMutex m_insertMutex;
    QWaitCondition m_workerWake;
    QWaitCondition m_drained;
    // Woken whenever the worker is done with a row (written, dropped or put
    // back for a retry) and when queued rows are dropped.
    QWaitCondition m_rowDone;
    // Callers waiting for one row; the worker skips its pause meanwhile.
    int m_rowWaiters = 0;
    QQueue<LibraryInfoStruct> m_insertQueue;
    bool m_writing = false;
    bool m_draining = false;
    bool m_stopping = false;
    // Every queued row, flush and stop wakes the idle worker at once.
    int m_idlePollMs = 500;
    int m_rowPauseMs = 50;
    // Writers on other connections wait this long for a lock before failing.
    int m_busyTimeoutMs = 5000;
    // Counts libraryClean() calls, so a row whose write failed is not put
    // back into a queue that was emptied meanwhile.
    quint64 m_cleanGeneration = 0;
    quint64 m_writingGeneration = 0;
    // The row id of the record being written, 0 when none.
    int m_writingRowId = 0;
    // Rows refused for good since the last flush.
    int m_droppedRows = 0;
    // The worker's own: what its last checkpoint covered.
    qint64 m_checkpointedDataVersion = -1;
    bool m_rowsSinceCheckpoint = false;
    // How long the idle worker sleeps next (0: the poll interval); the
    // worker's own.
    int m_idleSleepMs = 0;
    // While every connection but the worker's tells of its commits, the
    // worker sleeps from a look that found nothing to copy until a row, a
    // flush, the stop or a commit comes (`m_resting`), instead of looking
    // again now and then. `m_commitHeard` is set by each commit and cleared
    // by each look.
    std::atomic_bool m_everyCommitHeard{true};
    bool m_resting = false;
    bool m_commitHeard = false;

    QMutex m_idMutex;
    int m_seed = 0;
    QQueue<int> m_idQueue;

    std::function<qint64()> m_clock;

    // =====================================================================
    // Library queries: reading and changing `library` rows after the insert
    // worker wrote them (data/DatabaseLibrary.cpp). A row is named by its
    // row id (insert_time) and is present while its state is seen or new;
    // removed rows stay in the table and no reader below finds them. Every
    // text is bound, never spliced into the statement. Any thread may call
    // these; each runs on the calling thread's connection.
public:
    // A removed row keeps its state: only FILE_STATE_REMOVED changes it.
    void libraryChangeFileState(int id, FILE_STATE state);
    void libraryRemoveFile(int id);
    // Every row still marked FILE_DOWNLOADING becomes removed.
    void libraryRemoveDownloading();
    // The same for these rows only.
    void libraryRemoveDownloading(const QVector<int> &ids);
    void libraryRemoveFiles(QVector<int> const &ids);
    // "5,7" for the ids 5 and 7, "" for none: numbers only, so the list may
    // stand in a statement's "IN (...)" itself.
    static QString idList(const QVector<int> &ids);
    void libraryUpdateFileSize(int id, long long filesize);
    void libraryUpdateLocationId(int id, int locationId);
    // Files a finished download; its creation time becomes now.
    void libraryUpdateFileSizeTypeAndRelativePath(int id, long long filesize, int medialocation,
                                                  QString const &relativepath,
                                                  QString const &duration);
    void libraryUpdateDurationAndDownloadUrl(int id, QString const &duration,
                                             QString const &downloadUrl, int medialocation);
    // The length alone; the rest of the row stays as it is.
    void libraryUpdateDuration(int id, QString const &duration);
    // The title is stored without characters that are neither word
    // characters, white space nor punctuation (emoji, symbols); the favicon
    // only when one is given.
    void libraryUpdate(int id, QString const &duration, QString const &downloadUrl,
                       QString const &title, long long filesize, QString const &snapshot,
                       QString const &favicon, int quality, int has_cc, int show_snapshot,
                       int medialocation, QString const &meta);

    // "SELECT <the columns the row mapper reads> ... WHERE <present rows>";
    // callers append " AND ..." conditions and an ORDER BY.
    static QString libraryItemHead();

    // The item of the first row of a complete statement, or null. One item
    // reader runs at a time. A failed statement gives no rows.
    LibraryItemPtr libraryItemGet(QString sql);
    LibraryItemPtr libraryItemGet(QString const &sql, QVariantList const &values);
    // The items of all rows, in row order.
    QVector<LibraryItemPtr> librarysGet(QString sql);
    QVector<LibraryItemPtr> librarysGet(QString const &sql, QVariantList const &values);

    LibraryItemPtr libraryGetByFileId(int id);
    // The present rows of these ids in table order, with only what their
    // files need: id, kind, save folder id, relative path and file path;
    // `tableOrder` gets each one's place in the table (its fileId column).
    QVector<LibraryItemPtr> libraryFilesGet(const QVector<int> &ids, QVector<qint64> *tableOrder);
    // The present rows (of any id) whose relative path is one of these, with
    // what libraryFilesGet() gives of them: the rows that name those files.
    QVector<LibraryItemPtr> libraryFilesNamed(const QStringList &relativePaths);
    LibraryItemPtr libraryGetBySourceUrl(QString const &url);
    // `url` is the plain link; rows hold it enciphered (older rows plain).
    LibraryItemPtr libraryGetByDownloadUrl(QString const &url);
    // The first WebVTT subtitle row of the video.
    LibraryItemPtr libraryVideoFileIdGetSubtitles(int videoId);

    // Present rows whose title contains the keyword (ASCII letters without
    // regard to case), oldest first. type 1, 2 or 4 keeps that media
    // location, 7 any of them; other types keep every row.
    QVector<int> librarySearchIdsByType(QString const &keyword, int type);
    QVector<LibraryItemPtr> librarySearchItemsByTitleAndType(QString const &keyword, int type);
    // Finished music and video rows only.
    QVector<int> librarySearchFileIdsByTitleAndType(QString const &keyword);
    // The relative paths of the rows (removed ones too) in table order.
    QVector<QString> getFilePathsByFileIds(QVector<int> const &ids);

    // Column "count" of the last row of the statement; 0 when none.
    int librarysCount(QString sql);
    // The last fileId the table handed out; -1 when there is none.
    int getLibraryLastIndex();

    // The row mapper: fills the item from the query's current row (or from
    // one row's record) and returns it. The link is taken as stored.
    static LibraryItemPtr queryToLibraryItemPtr(LibraryItemPtr item, QSqlQuery const &query);
    static LibraryItemPtr recordToLibraryItemPtr(LibraryItemPtr item, QSqlRecord const &row);

    // Runs a SELECT on `db` with bound values and returns its rows; the
    // statement is finished before returning, so the file is not kept
    // locked while the caller builds items. Empty after a failure.
    static QVector<QSqlRecord> selectRows(QSqlDatabase db, QString const &sql,
                                          QVariantList const &values, int limit = -1);
    // How selectLibraryItems maps a row: as the row mapper does, or as the
    // library's reader delivers it (the link kept as stored and deciphered
    // when first read, LibraryItem::setStoredDownloadUrl; the playlist_head
    // read; the meta left out).
    enum class RowRules { Mapper, Reader };
    // The rows of a library SELECT on `db`, each mapped by `rules`: the
    // columns are looked up once, each row read in place. Empty after a
    // failure.
    static QVector<LibraryItemPtr> selectLibraryItems(QSqlDatabase db, QString const &sql,
                                                      QVariantList const &values,
                                                      RowRules rules = RowRules::Mapper);

private:
    QVector<int> selectRowIds(QString const &sql, QVariantList const &values);
    // Every row of a run query mapped by `rules`, columns by position.
    static QVector<LibraryItemPtr> libraryItemsOf(QSqlQuery &query, RowRules rules);

    QMutex m_libraryReadMutex;
    // ========================================== end of the library queries
};
