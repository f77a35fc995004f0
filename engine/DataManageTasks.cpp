// Creating, starting and steering download tasks, and the batch entry.

#include "engine/DataManage.h"

#include "core/Config.h"
#include "core/FileHelpers.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/HightSpeedManage.h"
#include "engine/PlaylistLoadMananger.h"
#include "engine/Quarrioutil.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QUuid>

namespace {

// Where unfinished downloads lie, relative to the storage folder.
const char *const kDownloadingFolder = "../.10c5d0172/5a869/58bb80/downloading/";

// Above this many tasks the large-download tip is asked for.
const int kLargeDownloadTaskCount = 300;

// A link the batch parser fills in on the web server: the link followed by
// "\"quality*...". At index 0 it is an ordinary parse.
bool isBatchServerLink(const QString &link)
{
    return link.indexOf(QLatin1String("\"quality")) > 0;
}

bool highSpeedSwitch()
{
    HightSpeedManage *manage = HightSpeedManage::Instance();
    return manage && manage->m_bHightSpeed;
}

// The parse kind of a task: audio for music, video for everything else.
int parseTypeOf(const LibraryItem &item)
{
    return item.isMusic() ? Quarrioutil::Music : Quarrioutil::Video;
}

} // namespace

// ---------------------------------------------------------------------------
// Creating and starting tasks

LibraryItemPtr DataManage::insertLibraryWithSnapshot(
    const QString &snapshot, const QString &favicon, int quality, int hasCc, int hideThumbnails,
    const QString &title, qint64 filesize, const QString &duration, const QString &downloadUrl,
    const QString &sourceUrl, const QString &format, const QString &saveFolder, FILE_TYPE kind,
    int isBatch, const QString &meta, bool skipCount, QString playlistHeader)
{
    const LibraryItemPtr item =
        newLibraryRow(snapshot, favicon, quality, hasCc, hideThumbnails, title, filesize, duration,
                      downloadUrl, sourceUrl, format, saveFolder, kind, isBatch, meta, playlistHeader);
    item->progressState = m_allPause ? PROGRESS_PAUSED : PROGRESS_WAITING;

    int tasks = 0;
    {
        QMutexLocker locker(&m_taskMapMutex);
        m_taskMap.insert(item->fileId, item);
        tasks = m_taskMap.size();
    }
    if (skipCount)
        item->countOnInsert = false;
    if (tasks > kLargeDownloadTaskCount)
        bulkDownloadWarning();
    return item;
}

LibraryItemPtr DataManage::insertPlayedLocalSong(const QString &cover, const QString &title,
                                                 const QString &duration, const QString &path)
{
    // The row older versions made for it, as the play queue reads it.
    const LibraryItemPtr item = newLibraryRow(
        cover, QString(), 0, 0, 0, title, 0, duration, QString(), path, QStringLiteral("mp3"),
        StoragePath::Instance()->path(false), FILE_DOWNLOADING_MUSIC, 1, QString(), QString());
    return item;
}

LibraryItemPtr DataManage::newLibraryRow(const QString &snapshot, const QString &favicon,
                                         int quality, int hasCc, int hideThumbnails,
                                         const QString &title, qint64 filesize,
                                         const QString &duration, const QString &downloadUrl,
                                         const QString &sourceUrl, const QString &format,
                                         const QString &saveFolder, FILE_TYPE kind, int isBatch,
                                         const QString &meta, const QString &playlistHeader)
{
    LibraryItemPtr item(new LibraryItem);
    item->snapshot = snapshot;
    item->favicon = favicon;
    item->quality = quality;
    item->spec_quality = quality;
    item->has_cc = hasCc;
    // The folder exists before the library writes into it.
    StoragePath::defaultDownloadingPath();
    item->relativepath = QLatin1String(kDownloadingFolder) + QUuid::createUuid().toString()
        + QLatin1Char('.') + format;
    item->filePath = StoragePath::defaultStoragePath() + item->relativepath;
    item->format = format;
    item->sourceUrl = sourceUrl;
    item->setDownloadUrl(downloadUrl);
    // Stored as given: the row insert binds its values.
    item->title = title;
    item->medialocation = kind;
    if (filesize < 0) {
        qDebug().noquote() << QStringLiteral("[Download insertLibrary] filesize(%1) < 0").arg(filesize);
        filesize = 0;
    }
    item->filesize = filesize;
    item->downloadedTotalSize = filesize;
    item->duration = duration;
    item->state = FILE_STATE_NEW;
    item->is_batch = isBatch;
    item->meta = meta;
    item->playlist_head = playlistHeader;

    item->locationId = locationIdOfFolder(saveFolder);

    item->fileId = Database::Instance()->libraryWithSnapshotInsert(
        snapshot, favicon, quality, hasCc, hideThumbnails, title, filesize, format, meta, kind,
        item->locationId, item->relativepath, duration, downloadUrl, sourceUrl, isBatch, FILE_STATE_NEW,
        playlistHeader);
    return item;
}

void DataManage::downloadItem(LibraryItemPtr item)
{
    if (!item)
        return;

    if (item->medialocation == FILE_PLAYLIST_HEAD) {
        // The title of a list's placeholder row holds the list link.
        PlaylistLoadMananger::instance()->insertPlaylist(item->title, false, QPoint(0, 0), item, 0,
                                                        Config::Instance()->getPasteUrlFormat());
        return;
    }

    if (item->progressState & (PROGRESS_DOWNLOADING | PROGRESS_CONVERTING | PROGRESS_MERGING))
        return;

    if (item->httpCode == 403 || item->httpCode < 200) {
        qDebug() << "[Retry parse] http 403" << item->sourceUrl << item->downloadUrl()
                 << item->standbyUrls;
        // Back to a new task's code: the download the parse's answer leads
        // to comes back here and must start, not re-parse again.
        item->httpCode = 200;
        reparseDownloadItem(item);
        return;
    }

    item->progressState = PROGRESS_WAITING;

    Quarrioutil *wrapper = Quarrioutil::Instance();
    if (item->downloadCallbackId >= 0) {
        // Started before: resume.
        if (wrapper)
            wrapper->GoonDownload(item->downloadCallbackId);
        return;
    }

    if (item->downloadUrl().isEmpty()) {
        if (item->parseCallbackId == -1)
            downloadBeforeParse(item);
        emit sUpdateLibraryItem(item);
        return;
    }

    // The library writes only into the downloading folder: a task whose
    // file would lie elsewhere (a row of an older version with a stray
    // extension) fails instead.
    if (!path_is_inside(item->filePath, StoragePath::defaultDownloadingPath())) {
        qWarning().noquote() << "[DataManage::downloadItem] refused: the file would lie outside the downloading folder:"
                             << item->filePath;
        item->setHttpCode(kWriteErrorCode);
        item->progressState = PROGRESS_FAILED;
        emit sUpdateLibraryItem(item);
        emit sInsertLibraryItem(item);
        return;
    }

    const QString path = downloadTargetOf(*item);

    int kinds = 0;
    int quality = 0;
    bool highSpeed = false;
    const int mediaKind = item->isVideo() ? 2 : 1;
    if (item->has_cc >= 2) {
        // A subtitle task: has_cc holds its video's row id.
    } else if (item->isSubtitles() && !item->isM3u8() && !item->isMPD()) {
        quality = -1; // the library fetches the link's subtitles
    } else if (item->isM3u8() || item->isMPD()) {
        kinds = mediaKind + (item->isM3u8() ? 4 : 8);
        quality = item->quality;
        highSpeed = highSpeedSwitch();
    } else {
        kinds = mediaKind;
        quality = item->quality;
        highSpeed = highSpeedSwitch();
    }

    // A download given up by a re-parse: the library carries its partial
    // file on only into a download of the same link to the same target, so
    // any other is cancelled first, which frees the side file's name for the
    // new download. Of the same work it is cancelled right after: the
    // library has then taken its partial file over and forgotten it, or it
    // could not, and the new download writes to side files of its own.
    const bool sameWork = item->replacedDownloadId >= 0
        && item->replacedDownloadUrl == item->downloadUrl() && item->replacedDownloadPath == path;
    if (!sameWork)
        cancelReplacedDownload(*item);
    startLibraryDownload(item, item->downloadUrl(), path, highSpeed, kinds, quality);
    cancelReplacedDownload(*item);

    item->progressState = PROGRESS_WAITING;
    emit sUpdateLibraryItem(item);
    emit sInsertLibraryItem(item);
}

QString DataManage::downloadTargetOf(const LibraryItem &item)
{
    // A video stream and an audio stream: the audio goes beside the video.
    // A ";" inside one link makes no second stream.
    if (Quarrioutil::isTwoStreamLink(item.downloadUrl()))
        return item.filePath + QLatin1Char(';') + item.filePath + QStringLiteral(".mp3");
    return item.filePath;
}

void DataManage::cancelReplacedDownload(LibraryItem &item)
{
    const int id = item.replacedDownloadId;
    item.replacedDownloadId = -1;
    item.replacedDownloadUrl.clear();
    item.replacedDownloadPath.clear();
    if (id < 0)
        return;
    if (Quarrioutil *wrapper = Quarrioutil::Instance())
        wrapper->CancelDownoad(id);
}

int DataManage::locationIdOfFolder(const QString &folder)
{
    StoragePath *storage = StoragePath::Instance();
    const int id = storage->locationId(folder);
    return id >= 0 ? id : storage->saveNewLocationAndGetId(folder);
}

int DataManage::startLibraryDownload(const LibraryItemPtr &item, const QString &url,
                                     const QString &path, bool highSpeed, int kinds, int quality)
{
    Quarrioutil *wrapper = Quarrioutil::Instance();
    if (!wrapper)
        return -1;
    // Held from before the call until the id is filed: the library may
    // answer at once, and the answer is handled on the GUI thread.
    QMutexLocker locker(&m_taskMapMutex);
    const int id = wrapper->DownloadFile(url, path, QString(), highSpeed, kinds, quality);
    item->downloadCallbackId = id;
    // A library that could not take the request hands out no id.
    if (id >= 0)
        m_downloadCallMap.insert(id, item);
    return id;
}

void DataManage::insertPrepareItem(LibraryItemPtr item)
{
    QMutexLocker locker(&m_prepareMutex);
    m_prepareList.append(item);
}

LibraryItemPtr DataManage::getPrepareItem()
{
    QMutexLocker locker(&m_prepareMutex);
    return m_prepareList.isEmpty() ? LibraryItemPtr() : m_prepareList.takeFirst();
}

void DataManage::cleanPrepareItem()
{
    QMutexLocker locker(&m_prepareMutex);
    m_prepareList.clear();
}

void DataManage::saveParseItemInfo(int parseId, LibraryItemPtr item)
{
    QMutexLocker locker(&m_taskMapMutex);
    m_parseCallMap.insert(parseId, item);
}

void DataManage::cleanAllLock()
{
    QMutexLocker locker(&m_cleanAllMutex);
    m_cleanAllWait.wait(&m_cleanAllMutex);
}

// ---------------------------------------------------------------------------
// Batch entry

void DataManage::batchDownload(const QJsonObject &request, bool ball)
{
    if (s_requestTap && s_requestTap(true, request, ball))
        return;
    qDebug().noquote() << "[DataManage::batchDownload]"
                       << QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
    bool startWorker = false;
    {
        // Raised with the request queued, under the queue's lock: the worker
        // lowers it under the same lock when it finds the queue empty.
        QMutexLocker locker(&m_batchQueueMutex);
        m_batchDownloading = true;
        m_batchQueue.append(BatchRequest{request, ball});
        startWorker = !m_batchWorkerActive;
        m_batchWorkerActive = true;
    }
    if (ball)
        emit sShowBallAnimation(QPoint(0, 0));
    if (startWorker) {
        // A worker that found the queue empty is on its way out: it is
        // joined before the thread is started again.
        m_batchThread.wait();
        m_batchThread.start(QThread::InheritPriority);
    }
}

void DataManage::setBatchDownloadState(bool stop)
{
    if (m_batchDownloading)
        m_batchStop = stop;
}

int DataManage::getBatchinfoQueueSize()
{
    QMutexLocker locker(&m_batchQueueMutex);
    return m_batchQueue.size();
}

int DataManage::getPrepareItemSize()
{
    QMutexLocker locker(&m_prepareMutex);
    return m_prepareList.size();
}

void DataManage::cleanBatchQueue()
{
    QMutexLocker locker(&m_batchQueueMutex);
    m_batchQueue.clear();
}

void DataManage::cleanDownloadingCache()
{
    cleanPrepareItem();
    Database::Instance()->libraryClean();
}

void DataManage::cleanAllUnlock()
{
    QMutexLocker locker(&m_cleanAllMutex);
    m_cleanAllWait.wakeAll();
}

void DataManage::batchDownloadUpdateCnt(const QJsonObject &request)
{
    int count = 0;
    const QJsonArray entries = request.value(QStringLiteral("url")).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        // An Instagram picture with a direct link becomes no task.
        const bool directPicture =
            entry.value(QStringLiteral("checkedType")).toString() == QLatin1String("image")
            && entry.value(QStringLiteral("isInstagram")).toBool()
            && !entry.value(QStringLiteral("downloadUrl")).toString().isEmpty();
        if (!directPicture)
            ++count;
    }
    emit sBatchNewItemCount(count);
}

// ---------------------------------------------------------------------------
// Task control

void DataManage::parseItemLink(const LibraryItemPtr &item, bool viaBatchServer)
{
    QString subtitleFormat;
    QString subtitleLanguage;
    if (item->has_cc == 1) {
        subtitleFormat = Config::Instance()->getSettingSubtitleFormat();
        subtitleLanguage = Config::Instance()->getSettingSubtitleLanguage();
    }
    QString folder = StoragePath::Instance()->getLocation(item->locationId);
    if (folder.isEmpty())
        folder = StoragePath::Instance()->path(false);
    const QString rowId = QString::number(item->fileId);

    Quarrioutil *wrapper = Quarrioutil::Instance();
    if (!wrapper)
        return;
    // Held from before the call until the id is filed: the library may
    // answer at once, and the answer is handled on the GUI thread.
    QMutexLocker locker(&m_taskMapMutex);
    int id = -1;
    if (viaBatchServer)
        id = wrapper->RequestFromRemoteWwebServer(item->sourceUrl + rowId);
    else
        id = wrapper->ParseUrl(parseTypeOf(*item), item->sourceUrl, item->quality, subtitleFormat,
                               subtitleLanguage, folder, false, rowId);
    item->parseCallbackId = id;
    if (id >= 0)
        m_parseCallMap.insert(id, item);
}

void DataManage::downloadBeforeParse(LibraryItemPtr item)
{
    if (!item)
        return;
    // Set first: an answer handled at once sets the next state.
    item->progressState = PROGRESS_PARSING | PROGRESS_WAITING;
    parseItemLink(item, isBatchServerLink(item->sourceUrl));
    emit sInsertLibraryItem(item);
}

void DataManage::reparseDownloadItem(LibraryItemPtr item)
{
    if (!item)
        return;
    {
        QMutexLocker locker(&m_taskMapMutex);
        m_downloadCallMap.remove(item->downloadCallbackId);
    }
    if (item->downloadCallbackId >= 0) {
        // Kept in the library until the next download starts, which may
        // carry its partial file on. One given up before and still waiting
        // has no chance of that any more.
        cancelReplacedDownload(*item);
        item->replacedDownloadId = item->downloadCallbackId;
        item->replacedDownloadUrl = item->downloadUrl();
        item->replacedDownloadPath = downloadTargetOf(*item);
    }
    item->downloadCallbackId = -1;
    item->downloadedSize = 0;
    item->resetThreadsDownloadedSize();
    item->progressState = PROGRESS_WAITING;
    // Batch-parser links are parsed here like any other.
    parseItemLink(item, false);
    emit sUpdateLibraryItem(item);
}

void DataManage::downloadPause(LibraryItemPtr item)
{
    // A live recording cannot be paused.
    if (!item || item->isLive)
        return;
    qDebug().noquote() << QStringLiteral("[pause item]%1").arg(item->downloadCallbackId);
    item->setPauseState(true);
    int id = item->downloadCallbackId;
    if (id < 0) {
        // Not downloading yet: pause the parse. Its map entry stays.
        id = item->parseCallbackId;
        item->parseCallbackId = -1;
    }
    Quarrioutil *wrapper = Quarrioutil::Instance();
    if (wrapper && id >= 0)
        wrapper->PauseDownload(id);
    emit sUpdateLibraryItem(item);
}

void DataManage::cancelDownload(const LibraryItemPtr &item)
{
    if (!item)
        return;
    const int id = item->downloadCallbackId >= 0 ? item->downloadCallbackId
                                                 : item->parseCallbackId;
    Quarrioutil *wrapper = Quarrioutil::Instance();
    if (wrapper && id >= 0)
        wrapper->CancelDownoad(id);
    // A download given up by a re-parse whose answer never came.
    cancelReplacedDownload(*item);
    QMutexLocker locker(&m_taskMapMutex);
    if (item->parseCallbackId >= 0)
        m_parseCallMap.remove(item->parseCallbackId);
    if (item->downloadCallbackId >= 0)
        m_downloadCallMap.remove(item->downloadCallbackId);
    m_taskMap.remove(item->fileId);
}

void DataManage::markBatchParseError(LibraryItemPtr item, int code, const QString *message)
{
    if (!item)
        return;
    item->parseCallbackId = -1;
    item->httpCode = code;
    item->progressState = PROGRESS_FAILED;
    if (message)
        item->errorMessage = *message;
    emit sUpdateLibraryItem(item);
}

void DataManage::batchParseError(int callbackId, int ignored, int code)
{
    Q_UNUSED(ignored)
    markBatchParseError(getLibraryItemPtrByCallbackId(callbackId), code, nullptr);
}

void DataManage::batchParseErrorByFileId(int fileId, int code, const QString &message)
{
    markBatchParseError(getLibraryItemPtr(fileId, false), code, &message);
}

void DataManage::batchParseErrorByFileId(int fileId, int code)
{
    markBatchParseError(getLibraryItemPtr(fileId, false), code, nullptr);
}

void DataManage::removeParseItemInfo(int parseCallbackId)
{
    QMutexLocker locker(&m_taskMapMutex);
    const auto found = m_parseCallMap.find(parseCallbackId);
    if (found == m_parseCallMap.end())
        return;
    if (found.value())
        found.value()->parseCallbackId = -1;
    m_parseCallMap.erase(found);
}

bool DataManage::isDownloading(const QString &sourceUrl, const QString &downloadUrl,
                               QString format, int quality)
{
    if (format == QLatin1String("vtt") || format == QLatin1String("lrc")
        || format == QLatin1String("srt") || quality == 0)
        return false;
    QMutexLocker locker(&m_taskMapMutex);
    for (const LibraryItemPtr &item : qAsConst(m_downloadCallMap)) {
        if (!item)
            continue;
        const bool sameLink = downloadUrl.isEmpty() ? item->sourceUrl == sourceUrl
                                                    : item->downloadUrl() == downloadUrl;
        if (sameLink && item->format == format
            && (quality == item->quality || quality == item->spec_quality))
            return true;
    }
    return false;
}

LibraryItemPtr DataManage::virtualDownlaod(QString url, bool ball, QPoint point)
{
    if (ball)
        emit sShowBallAnimation(point);
    const LibraryItemPtr item =
        insertLibraryWithSnapshot(QString(), QString(), 0, 0, 0, url, 0, QString(), QString(), url,
                                  QStringLiteral("mp3"), QString(), FILE_PLAYLIST_HEAD, 0,
                                  QString(), false, QString());
    emit sInsertLibraryItem(item);
    return item;
}

void DataManage::remoVevirtualLibraryItem(const LibraryItemPtr &item)
{
    emit sRemoVevirtualLibraryItem(item);
}

// ---------------------------------------------------------------------------
// Conversion states

void DataManage::updateConversionState(int fileId,
                                       const std::function<void(LibraryItem &)> &change)
{
    const LibraryItemPtr item = getLibraryItemPtr(fileId, true);
    if (!item)
        return;
    change(*item);
    emit sUpdateLibraryItem(item);
}

void DataManage::onConvertMusicProgress(int fileId, int progress)
{
    updateConversionState(fileId, [progress](LibraryItem &item) {
        item.progressState = PROGRESS_CONVERTING;
        item.convertProgress = progress;
    });
}

void DataManage::onConvertProgress(int fileId, int progress)
{
    updateConversionState(fileId, [progress](LibraryItem &item) {
        item.progressState = item.isDownloadingMusic() ? PROGRESS_CONVERTING : PROGRESS_MERGING;
        item.convertProgress = progress;
    });
}

void DataManage::onConvertForWaiting(int fileId)
{
    updateConversionState(fileId, [](LibraryItem &item) {
        item.progressState = item.isDownloadingMusic()
            ? (PROGRESS_CONVERT_QUEUED | PROGRESS_CONVERTING)
            : (PROGRESS_MERGE_QUEUED | PROGRESS_MERGING);
    });
}

void DataManage::onConvertPause(int fileId)
{
    updateConversionState(fileId, [](LibraryItem &item) {
        item.progressState |= item.isMusic() ? PROGRESS_CONVERT_PAUSED : PROGRESS_MERGE_PAUSED;
    });
}
