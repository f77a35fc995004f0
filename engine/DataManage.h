#pragma once

#include "core/CappedNetworkAccessManager.h"
#include "core/Stdthread.h"
#include "core/threadRunClass.h"
#include "data/LibraryAtStart.h"
#include "data/LibraryItem.h"
#include "engine/BatchRequest.h"
#include "engine/ImageDownloadInfo.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QStringList>
#include <QString>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <functional>

class QUrl;
class QWidget;

// The download and library model. Every download task of the application
// is a LibraryItem held here by its row id (fileId) and, while the download
// library works on it, by the call id of its download or of its pending
// parse; the three maps share one item, so a change made through one is seen
// through the others. The model starts, resumes, pauses and re-parses tasks,
// runs the batch worker that turns batch requests into tasks, keeps a cache
// of the finished items and answers library queries through the LibraryData
// reader, which runs on a thread of its own and answers through queued
// signals.
//
// Threads: the object lives in the GUI thread and all its slots run there.
// The batch worker thread also creates and starts tasks
// (insertLibraryWithSnapshot, downloadItem and what it calls). Every
// container has its own mutex, taken alone for one operation and released
// before a signal is emitted; the task-map mutex is also held across the
// library call that draws a call id until the id is filed, so that an
// answer handled at once on the GUI thread finds its task.
class DataManage : public QObject, public threadRunClass
{
    Q_OBJECT

public:
    // The code a task fails with when its file cannot be written or filed
    // where it belongs.
    static constexpr int kWriteErrorCode = 23;

    // The model, created on the first call with `parent` (later calls ignore
    // it). GUI thread; the first call is made before other threads exist.
    static DataManage *Instance(QObject *parent = nullptr);
    // Deletes the model; the next Instance() makes a new one.
    static void DeleteInstance();
    // Where a model exists, ends its import and length reads (those queued
    // are dropped), its library-data thread and its batch worker as its
    // destructor would, each waited for up to `waitMs`, and leaves the rest:
    // the process ends without the event loop's return
    // (core/ProcessExit.h). GUI thread.
    static void stopThreads(int waitMs);
    // Drops the queued imports and length reads and waits for the running
    // ones, stops the reader's thread, then the batch worker, then frees
    // the queues and maps.
    ~DataManage() override;

    // The top-level window, not owned.
    void setMainWin(QWidget *win) { m_mainWin = win; }
    QWidget *mainWin() const { return m_mainWin; }

    // The batch worker's body; runs on the batch worker thread. Takes the
    // queued batch requests one at a time: creates a task per checked item,
    // counts them, sends the statistics, then announces the prepared tasks
    // and asks the batch parser for each, a pause apart. Returns when the
    // queue is empty or a stop or quit was seen; a stop drops only what the
    // current request made.
    void threadCallbackFunc() override;
    void threadStop() override;

    // Quality words of a batch item, without regard to case: "high",
    // "medium", "low" give 320, 192, 128 kbps for music and 1080, 720, 360
    // lines for video; any other text gives 320 and 1080.
    static int transQualityStrToNum(const QString &quality);
    static int transVideoQualityStrToNum(const QString &quality);
    // Test seam: the batch worker's pause before its first announcement and
    // after each parse request (100 ms), in the whole application.
    static void setBatchPauseMs(int ms);

    // --- flags written by the downloading list and the quit task ---------
    // While set, new tasks start paused (2) and are not sent to parse.
    std::atomic_bool m_allPause{false};
    // While set, the batch worker waits before it takes its next prepared
    // task; cleanAllUnlock() wakes it.
    std::atomic_bool m_cleanAllPending{false};
    // 1 from construction; the quit task sets 0, after which the batch
    // worker drops its prepared tasks and stops.
    std::atomic_int m_runFlag{0};

    // --- item lookup -----------------------------------------------------
    // The task of the row id, else (unless memoryOnly) a new item read from
    // the database's present row, entered in no map; null when neither.
    LibraryItemPtr getLibraryItemPtr(int fileId, bool memoryOnly);
    // The item of a download call id, else of a parse call id, else null.
    LibraryItemPtr getLibraryItemPtrByCallbackId(int callbackId);
    // The present row with that stored download link; takes the download
    // call id of the running task of the same row. Null when none.
    LibraryItemPtr getLibraryItemPtrByDownloadUrl(const QString &url);
    // Enters the item in the task map under its row id (replacing).
    void saveDownloadingLibraryItem(LibraryItemPtr item);

    // --- library queries and the downloaded cache ------------------------
    // Asks the reader for the whole present library (answered with
    // sLibraryChecked, then sAllLibraryData); the downloaded cache is
    // rebuilt from the answer just before.
    void allLibrarys();
    // A copy of the downloaded cache; rebuilt from the database first
    // unless `cached`.
    QMap<int, LibraryItemPtr> getDownloadedItems(bool cached);
    QVector<int> searchLibraryIdsByType(QString text, FILE_TYPE type);
    // Adds the item unless its row id is cached already (the first stays).
    void insertDownloadedItem(LibraryItemPtr item);
    void removeDownloadedItem(LibraryItemPtr item);
    void removeDownloadedItem(int fileId);

    // Whether a task is parsing or downloading: not paused, last code good.
    bool isFilesDownloading();
    // Whether a finished item of the link exists in the same media kind as
    // `format` (audio: mp3, m4a; video: mp4, avi, mov; other).
    bool isFilesDownloaded(QString sourceUrl, QString format);
    // Whether the video row has a WebVTT subtitle row whose file exists.
    bool libraryHasSubtitles(int fileId);

    // --- row services ------------------------------------------------------
    void changeFileState(int fileId, FILE_STATE state);
    void updateLibrary(int fileId, QString const &duration, QString const &downloadUrl,
                       QString const &title, long long filesize, QString const &snapshot,
                       QString const &favicon, int quality, int has_cc, int show_snapshot,
                       int medialocation, QString const &meta);
    void updateLibraryDurationAndDownloadUrl(LibraryItemPtr item);
    void updateLibraryDurationAndDownloadUrlArgs(int fileId, QString duration, QString downloadUrl,
                                                 int medialocation);

    // The library row of a song of the user's played from the lyrics
    // workspace (LibraryItem::isPlayedLocalSong): the play queue finds the
    // song by it. It is queued like a task's row but is no task: it stays
    // out of the task map and never starts. GUI thread.
    LibraryItemPtr insertPlayedLocalSong(const QString &cover, const QString &title,
                                         const QString &duration, const QString &path);

    // --- creating and starting tasks ----------------------------------------
    // Makes a new task with its temporary file in the downloading folder,
    // queues its row and enters it in the task map; never null. The caller
    // announces it. GUI or batch worker thread.
    LibraryItemPtr insertLibraryWithSnapshot(const QString &snapshot, const QString &favicon,
                                             int quality, int hasCc, int hideThumbnails,
                                             const QString &title, qint64 filesize,
                                             const QString &duration, const QString &downloadUrl,
                                             const QString &sourceUrl, const QString &format,
                                             const QString &saveFolder, FILE_TYPE kind, int isBatch,
                                             const QString &meta, bool skipCount,
                                             QString playlistHeader);
    // Starts, resumes or (re-)parses one task; returns at once. GUI or batch
    // worker thread.
    void downloadItem(LibraryItemPtr item);
    void insertPrepareItem(LibraryItemPtr item);
    // Takes the first prepared task; null when there is none.
    LibraryItemPtr getPrepareItem();
    void cleanPrepareItem();
    void saveParseItemInfo(int parseId, LibraryItemPtr item);
    // Waits in the calling thread until cleanAllUnlock().
    void cleanAllLock();

    // --- download requests ----------------------------------------------------
    // Reads a download request (a JSON object: "param" the row id of a task
    // to update as a decimal string, else a new task; "saveLocation", "ext",
    // "name", "thumbnail", "duration", "totalSize", "favicon",
    // "hideThumbnails", "downloadUrl" the page link, "subtitles", and
    // "downloadInfo" with "bit", "video", "audio", "image" and "meta"),
    // creates or updates the task and starts it, fetches a new picture
    // straight into "image/", asks for the subtitle or lyric file and
    // records the statistics. `fromBatch` marks the answer of a batch parse,
    // whose audio quality 0 means 128. GUI thread.
    void download(const QJsonObject &request, bool fromBatch);
    // Test seam: after a ball, new downloads show none for this long, in the
    // whole application (5000 ms).
    static void setBallQuietMs(int ms);

    // --- batch entry and task control ---------------------------------------
    void batchDownload(const QJsonObject &request, bool ball);
    // Test seam: while set, download() and batchDownload() first show their
    // request to this function (`batch` tells which was called, `flag` is
    // its second argument); an answer of true takes the request, which then
    // goes no further, false lets the call act on it. Null goes back to
    // acting unseen. GUI thread.
    using RequestTap = std::function<bool(bool batch, const QJsonObject &request, bool flag)>;
    static void setRequestTap(RequestTap tap);
    // From batchDownload() until the worker has made every queued request,
    // or until it stops.
    bool isBatchDownload() const { return m_batchDownloading.load(); }
    // While a batch runs, stores `stop` as the request to stop it.
    void setBatchDownloadState(bool stop);
    bool isBatchStopRequested() const { return m_batchStop.load(); }
    int getBatchinfoQueueSize();
    int getPrepareItemSize();
    void cleanBatchQueue();
    // Empties the prepare list and drops the rows not yet written.
    void cleanDownloadingCache();
    // Wakes every thread waiting in cleanAllLock().
    void cleanAllUnlock();
    void batchDownloadUpdateCnt(const QJsonObject &request);

    void downloadBeforeParse(LibraryItemPtr item);
    void reparseDownloadItem(LibraryItemPtr item);
    void downloadPause(LibraryItemPtr item);
    void cancelDownload(const LibraryItemPtr &item);
    void batchParseError(int callbackId, int ignored, int code);
    void batchParseErrorByFileId(int fileId, int code, const QString &message);
    void batchParseErrorByFileId(int fileId, int code);
    void removeParseItemInfo(int parseCallbackId);
    bool isDownloading(const QString &sourceUrl, const QString &downloadUrl, QString format,
                       int quality);
    // The placeholder row of a list link whose pages are being loaded.
    LibraryItemPtr virtualDownlaod(QString url, bool ball, QPoint point);
    void remoVevirtualLibraryItem(const LibraryItemPtr &item);

    // --- source links, notices and the download record ----------------------
    void viewSourceLink(int fileId);
    void copySourceLink(int fileId);
    void browseUrl(QString url);
    void browseAdultPage();
    void searchPlaylistUrl(QString url);
    // Asks the main window for the large-download tip, at most once a day.
    void bulkDownloadWarning();
    // Posts the record of one download to the backend; the answer is not read.
    void getDownloadRecordData(QString quality);

    // Test seam: seconds since 1970 for the large-download tip.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    // --- batch statistics and playlist header -------------------------------
    // Posts the qualities of one batch to the statistics server; the answer
    // is not read, and the request is aborted when it has not ended within
    // its time limit (10000 ms). Any thread: a call from another thread is
    // handed to the thread of the statistics network manager.
    void getBatchDownloadRecordData(QStringList qualities);
    // Test seam: the statistics requests' time limit. GUI thread.
    void setStatisticsTimeoutMs(int ms) { m_statisticsTimeoutMs = ms; }
    // The playlist header of a checked item or a download request: the JSON
    // text of its cleaned "playlistTitle" and its "searchType" for items of
    // a playlist, channel, tag or account, else "". Any thread.
    QString createPlaylistSaveDir(QJsonObject item, QString saveFolder);

    // --- archiving finished downloads ---------------------------------------
    // Files the finished task of the row into the library under the save
    // folder: moves its file under a free name, writes the tags of a song,
    // updates the row, forgets the task and announces the item. Returns the
    // task (null when the row has none). A file that cannot be moved stays
    // where it is; the task is then failed with code 23 and nothing is
    // announced. GUI thread.
    LibraryItemPtr archivesLibrary(int fileId);
    // Moves the item's file to the free name of its relative path (without
    // extension) under its save folder and updates relativepath, filePath and
    // locationId. GUI thread or the import pool.
    void moveMediaFileToArchivesDir(LibraryItemPtr item);
    // Test seam: the file move of archiving (move_file_checked by default).
    void setArchiveMover(std::function<bool(const QString &, const QString &, QString *)> mover)
    {
        m_archiveMover = std::move(mover);
    }

    // --- removing tasks and library items -------------------------------
    // Removed rows stay in the database with file state 2. A removal deletes
    // the item's file, its subtitle and lyric files and, when that leaves it
    // empty, the item's playlist or channel folder under the save folder.
    // Failed deletions are not reported. GUI thread.
    //
    // Running tasks of the downloading list: each task found in the task map
    // is cancelled and its files deleted; every given row is marked removed,
    // also those without a task. Emits nothing.
    void removeDownloadingLibrarys(const QVector<int> &fileIds);
    // One item, running or finished: cancelled, marked removed, announced
    // with sRemoveLibraryItem, taken out of the play queue, its files
    // deleted. A null item does nothing.
    void removeLibrary(LibraryItemPtr item);
    // The item of a row id (the task, else the present row). An id with
    // neither is still taken out of the play queue.
    void removeLibrary(int fileId);
    // Finished items. One by one: each through removeLibrary(item). At once,
    // a group of ids at a time: sRemoveLibraryItems(group) is emitted while
    // the rows are still there, the files of the present rows (but a file
    // that a row outside the group names) and the subtitle and lyric files
    // are deleted, the rows marked removed (with their subtitle records, in
    // one transaction) and the ids taken out of the play queue. The first
    // group goes before the call returns; the others follow from the event
    // loop, each step handing it back after a few milliseconds, so between
    // two steps the views, the files, the database and the queue agree. At
    // the end only the folder of the first present row (in table order) is
    // cleaned up. Ids given while earlier ones wait join the end. Groups
    // not reached when the model ends (at quit) are done then, unannounced.
    void removeLibraryItems(const QVector<int> &fileIds, bool oneByOne);
    // How many ids given to removeLibraryItems() at once still wait.
    int libraryItemsWaiting() const;
    // Test seam: the ids of one group (256) and how long a step may take
    // before the next group waits for the event loop (12 ms).
    void setItemRemovalSteps(int groupSize, int stepMs);
    // Removes the finished songs, videos and subtitles whose file is gone,
    // pausing after each removal (50 ms) on the calling thread. Pictures and
    // unfinished items stay.
    void removeInvalidFiles(QVector<LibraryItemPtr> items);
    // Test seam: the pause after each removal of removeInvalidFiles.
    void setInvalidFilePauseMs(int ms) { m_invalidFilePauseMs = ms; }
    // The same removals one at a time from the event loop, the pause
    // between two of them a timer's: the calling thread is never held.
    // Each file is looked at again when its turn comes. Items given while
    // earlier ones wait join the end. GUI thread.
    void removeInvalidFilesInSteps(const QVector<LibraryItemPtr> &items);
    // How many items still wait for their turn.
    int invalidFilesWaiting() const { return m_invalidFilesWaiting.size(); }

    // --- pictures -------------------------------------------------------------
    // Starts the download of a picture into `folder` (ending with "/") under
    // a name made of `name` and `ext` that no file and no pending picture
    // save (PendingPicturePaths) holds. GUI thread.
    void downloadImage(const QString &folder, const QString &name, const QString &ext,
                       const QString &url);
    // Creates the finished library row and item of a picture on disk; the
    // item enters no map and nothing is announced. GUI thread.
    LibraryItemPtr insertLibraryImage(const QString &filePath, const QString &favicon,
                                      const QString &title, const QString &downloadUrl,
                                      const QString &sourceUrl, const QString &format,
                                      const QString &folder, const QString &relativepath);

signals:
    void sChangeFileState(int nFileId, FILE_STATE fileState);
    void sInsertLibraryBatchItems(QVector<LibraryItemPtr> items);
    void sInsertLibraryItem(LibraryItemPtr item);
    void sArchivesLibraryItem(LibraryItemPtr item);
    void sRemoveLibraryItem(LibraryItemPtr item);
    void sRemoVevirtualLibraryItem(LibraryItemPtr item);
    void sRemoveLibraryItems(QVector<int> fileIds);
    void sUpdateLibraryItem(LibraryItemPtr item);
    void sViewSourceLink(QString url, bool newTab);
    void sBrowseAdultPage();
    void sDownloadComplete(LibraryItemPtr item);
    void sAllTaskComplete();
    void sDownloadedCountChange(int nCount);
    void sDownloaded10CountChange(int nCount);
    void sMusicCountChange(int nCount);
    void sVideoCountChange(int nCount);
    void sSubtitlesCountChange(int nCount);
    void sShowBallAnimation(QPoint point = QPoint());
    void sAllLibraryData(QVector<LibraryItemPtr> vec);
    // The same library sorted by its files on the reader's thread; emitted
    // just before sAllLibraryData.
    void sLibraryChecked(LibraryAtStart checked);
    void sLibraryDataInit();
    void sLibraryDataGetAllLibrary(QString sql);
    void sLibraryDataGetDownloaded(QString sql);
    void sSearchPlaylistUrl(QString url);
    void sShowSettingPage();
    void sBatchNewItemCount(int conut);
    void sUpdateBatchNewItemCount();
    void sUpdateRepeatDownState();
    void sReparseAllItems();
    void sPlayMusic(int fileId);
    void sShowLargeDownloadTip(bool visible);

public slots:
    // The download library's reports, by call id.
    void onSDownloading(int callbackId, int threadbits, int threadIdx, qlonglong totoalSize,
                        qlonglong threadBlocksize, qlonglong downloadedSize, int downloadSpeed);
    void onSDownloadBegin(int callbackId, int httpCode, qlonglong totoalSize, bool isHttpLive);
    void onSDownloadDone(int callbackId, int threadIdx);
    void onSDownloadDoneByImgae(int callbackId, int threadIdx);
    void onSDownloadOperateState(int callbackId, int operatecode);
    void onlinkConvertProgress(int callbackId, int filetype, int progress);
    void onReparseDownloadItem(int fileId);

    void onLibraryData_GetAllLibraryCallback(QVector<LibraryItemPtr> vec, LibraryAtStart checked);
    void onLibraryData_GetDownloadedCallback(QVector<LibraryItemPtr> list);

    // Conversion states of the task of a row id; not connected.
    void onConvertForWaiting(int fileId);
    void onConvertProgress(int fileId, int progress);
    void onConvertMusicProgress(int fileId, int progress);
    void onConvertPause(int fileId);
    // Archives the task of the row; the file argument is not used.
    void onConvertFinish(int fileId, const QString &resultfile);

public:
    // Import of an older application's downloads: its settings file
    // (StoragePath::oldAppStoreInfoPath(), a JSON object) names the folder
    // of its music ("musicFolderPath") and of its videos ("videoFolderPath"),
    // whose files become finished entries of the library. A missing or
    // unreadable file, text that is not a JSON object or a missing folder
    // imports nothing.
    //
    // Starts the import on the import pool (one thread) when the import
    // switch is on. GUI thread.
    void importOldStoreDataRun();
    // The import itself; runs on the import pool's thread.
    void importOldStoreData();
    // Files the media files of one folder of the older store as `kind`.
    void importOldStoreFiles(const QString &folder, FILE_TYPE kind);

    // The statement of the present library, newest first.
    static QString presentLibraryStatement();

private:
    static RequestTap s_requestTap;
    // A new library row with its temporary file in the downloading folder,
    // queued for the database; neither a task nor announced.
    LibraryItemPtr newLibraryRow(const QString &snapshot, const QString &favicon, int quality,
                                 int hasCc, int hideThumbnails, const QString &title,
                                 qint64 filesize, const QString &duration,
                                 const QString &downloadUrl, const QString &sourceUrl,
                                 const QString &format, const QString &saveFolder, FILE_TYPE kind,
                                 int isBatch, const QString &meta, const QString &playlistHeader);

    explicit DataManage(QObject *parent);

    // --- the batch worker (batch worker thread) ----------------------------
    // Creates, announces and parses the tasks of one request; false when the
    // worker is to return (a stop or a quit).
    bool runBatchRequest(const QJsonObject &request);
    // Drops tasks the current request made and never announced: their
    // queued rows and their entries in the task map.
    void dropUnannouncedTasks(const QList<LibraryItemPtr> &tasks);
    QList<LibraryItemPtr> takePreparedTasks();
    // Waits while a delete-all is pending; returns at once on a quit.
    void waitWhileDeleteAllPending();

    // Starts the library download of the item and files its download call
    // id in the download-call map before an answer can be handled.
    int startLibraryDownload(const LibraryItemPtr &item, const QString &url, const QString &path,
                             bool highSpeed, int kinds, int quality);
    // The path the library downloads the item into: its temporary file, and
    // the audio beside it for a link of two streams.
    static QString downloadTargetOf(const LibraryItem &item);
    // Cancels the download the item gave up at its last re-parse, if any,
    // and forgets it. No lock may be held.
    static void cancelReplacedDownload(LibraryItem &item);
    // Asks for a parse of the item's link; the id is filed in the parse-call
    // map before an answer can be handled.
    void parseItemLink(const LibraryItemPtr &item, bool viaBatchServer);
    void markBatchParseError(LibraryItemPtr item, int code, const QString *message);
    // A new task's row is written by the insert worker a moment later; a
    // change made before would find no row, and the insert would then write
    // the old values. Waits (a bounded time) until the row is written.
    void waitForRow(int fileId);
    // Flies the ball for a new download unless one flew lately.
    void showDownloadBall();
    void updateConversionState(int fileId, const std::function<void(LibraryItem &)> &change);
    // Moves the item's file under relativeBase + its extension; false (and
    // nothing of the item changed but its location) when the file could not
    // be moved.
    bool moveIntoLibrary(const LibraryItemPtr &item, const QString &relativeBase);
    // Writes the tags of a finished MP3 song from its meta text.
    void writeSongTags(const LibraryItemPtr &item);
    // Posts a statistics record; nothing reads the answer. GUI thread.
    void postStatistics(const QUrl &url, const QByteArray &body);
    // The id of the folder's location row, made when it has none.
    static int locationIdOfFolder(const QString &folder);
    qint64 nowSeconds() const;

    // Deletes the folder of a removed file when it is empty and lies in a
    // playlist or channel folder below `saveFolder`.
    static void removeEmptyListFolder(const QString &filePath, const QString &saveFolder);
    // The ids of one removeLibraryItems() call at once, with the first
    // present row met so far in table order.
    struct ItemsRemoval
    {
        QVector<int> ids;
        int done = 0;
        qint64 firstOrder = -1;
        QString firstPath;
        QString firstSaveFolder;
    };
    // One step of removeLibraryItems(): groups until the step's time is up.
    void removeWaitingLibraryItems();
    struct RemovalPlaces;
    // The next group of the first waiting removal, whole: announced to the
    // views and the play queue (`announce`), or in the database alone.
    void removeNextItemsGroup(RemovalPlaces &places, bool announce);
    // Every group still waiting, at once and unannounced: at the end of the
    // model (the application quits).
    void finishLibraryItemRemovals();
    QList<ItemsRemoval> m_itemRemovals;
    QTimer m_itemRemovalTimer;
    bool m_removingItems = false;
    int m_itemRemovalGroup = 256;
    int m_itemRemovalStepMs = 12;
    // Deletes the files a running task leaves behind.
    static void removeTaskFiles(const LibraryItemPtr &item);
    int m_invalidFilePauseMs = 50;
    // Removes the item when its file vanished; true when it did.
    bool removeInvalidFile(const LibraryItemPtr &item);
    void removeNextInvalidFile();
    // The downloaded cache made anew of the finished items among `items`.
    void fillDownloadedCache(const QVector<LibraryItemPtr> &items);
    QVector<LibraryItemPtr> m_invalidFilesWaiting;
    QTimer m_invalidFileTimer;

    // On from construction; the older store is imported only while it is.
    bool m_importOldStoreData = false;

    QMutex m_taskMapMutex;
    QMap<int, LibraryItemPtr> m_downloadCallMap;
    QMap<int, LibraryItemPtr> m_parseCallMap;
    QMap<int, LibraryItemPtr> m_taskMap;
    QMap<int, ImageDownloadInfo *> m_imageRecords;

    QMutex m_downloadedMutex;
    QMap<int, LibraryItemPtr> m_downloadedCache;

    QThreadPool m_importPool;
    // Filed downloads' lengths are read here (learnDurationLater).
    QThreadPool m_durationPool;
    // The model's end, first step: the imports and length reads still
    // queued are dropped, the batch worker is told to stop (m_runFlag), and
    // the imports and reads under way are waited for up to `waitMs` (-1:
    // until they end); whether they ended. GUI thread.
    bool endPoolWork(int waitMs);
    QThread m_libraryDataThread;
    CappedNetworkAccessManager m_statisticsNetwork;
    int m_statisticsTimeoutMs = 10000;

    std::atomic_bool m_batchDownloading{false};
    std::atomic_bool m_batchStop{false};
    QMutex m_batchQueueMutex;
    QList<BatchRequest> m_batchQueue;
    // Whether the batch worker will still look at the queue; guarded by the
    // batch-queue mutex, so a request queued while the worker is returning
    // starts it again.
    bool m_batchWorkerActive = false;

    QMutex m_prepareMutex;
    QList<LibraryItemPtr> m_prepareList;

    QWidget *m_mainWin = nullptr;

    QMutex m_cleanAllMutex;
    QWaitCondition m_cleanAllWait;

    std::function<qint64()> m_clock;
    std::function<bool(const QString &, const QString &, QString *)> m_archiveMover;
    // Rows being archived: tagging a song waits in a local event loop, where
    // a second report for the same task must not archive it again.
    QSet<int> m_archiving;
    // Reads a filed download's length off the GUI thread, into its row.
    void learnDurationLater(const LibraryItemPtr &item);

    // Declared last, so it is stopped before the containers its callback
    // uses are freed.
    Stdthread m_batchThread;
};
