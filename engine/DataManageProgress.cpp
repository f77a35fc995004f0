// The download library's reports on running tasks: begin, progress, operate
// state, conversion and done. All slots run in the GUI thread.
#include "engine/DataManage.h"

#include "data/Database.h"

#include <QDebug>
#include <QMutexLocker>

namespace {

// Codes a failed parse leaves on a task (1 to 199): its download begins
// only after one more parse.
bool isParseFailureCode(int code)
{
    return code >= 1 && code <= 199;
}

} // namespace

void DataManage::onSDownloading(int callbackId, int threadbits, int threadIdx, qlonglong totoalSize,
                                qlonglong threadBlocksize, qlonglong downloadedSize,
                                int downloadSpeed)
{
    const LibraryItemPtr item = getLibraryItemPtrByCallbackId(callbackId);
    if (!item)
        return;
    item->setHttpCode(200);
    item->setThreadNumber(threadbits);
    item->progressState = PROGRESS_DOWNLOADING;
    item->setDownloadedTotalSize(totoalSize);
    if (threadIdx == -1) {
        item->setDownloadedSize(downloadedSize);
        item->setDownloadSpeed(downloadSpeed);
    } else {
        // Indexes outside the item's threads are ignored there.
        item->setThreadBlockAndDownloadSize(threadIdx, threadBlocksize, downloadedSize);
    }
    emit sUpdateLibraryItem(item);
}

void DataManage::onSDownloadBegin(int callbackId, int httpCode, qlonglong totoalSize,
                                  bool isHttpLive)
{
    const LibraryItemPtr item = getLibraryItemPtrByCallbackId(callbackId);
    if (!item)
        return;

    // A refused link has often just expired: parse the page once more,
    // once per task, before the code counts.
    if ((httpCode == 403 || isParseFailureCode(item->getHttpCode()))
        && !item->isAutoRetryParsed()) {
        qDebug() << "[Auto retry parse] http 403" << item->sourceUrl << item->downloadUrl()
                 << item->standbyUrls;
        item->setAutoRetryParsed();
        reparseDownloadItem(item);
        return;
    }

    item->isLive = isHttpLive;
    item->setHttpCode(httpCode);
    const bool ok = item->isOk();
    item->progressState = ok ? PROGRESS_DOWNLOADING : PROGRESS_FAILED;
    // A resumed HLS stream keeps the size it knew.
    if (ok && totoalSize > 0)
        item->offerFileSize(totoalSize);
    emit sUpdateLibraryItem(item);
    if (totoalSize > 0)
        Database::Instance()->libraryUpdateFileSize(item->fileId, totoalSize);
}

void DataManage::onSDownloadOperateState(int callbackId, int operatecode)
{
    const LibraryItemPtr item = getLibraryItemPtrByCallbackId(callbackId);
    if (!item)
        return;
    // A live recording is never shown paused.
    if (item->isLive && operatecode == PROGRESS_PAUSED)
        return;
    item->progressState = operatecode;
    if (operatecode == PROGRESS_PAUSED)
        item->progressState |=
            item->isDownloadingMusic() ? PROGRESS_CONVERT_PAUSED : PROGRESS_MERGE_PAUSED;
    emit sUpdateLibraryItem(item);
}

void DataManage::onlinkConvertProgress(int callbackId, int filetype, int progress)
{
    const LibraryItemPtr item = getLibraryItemPtrByCallbackId(callbackId);
    if (!item)
        return;
    item->progressState = (filetype & FILE_MUSIC) ? PROGRESS_CONVERTING : PROGRESS_MERGING;
    item->setConvertProgress(progress);
    emit sUpdateLibraryItem(item);
}

void DataManage::onSDownloadDone(int callbackId, int threadIdx)
{
    // Only the whole file counts; a thread's end is no news.
    if (threadIdx != -1)
        return;
    const LibraryItemPtr item = getLibraryItemPtrByCallbackId(callbackId);
    if (!item)
        return;
    {
        QMutexLocker locker(&m_taskMapMutex);
        m_downloadCallMap.remove(callbackId);
    }
    archivesLibrary(item->fileId);
    emit sUpdateLibraryItem(item);
}

void DataManage::onSDownloadDoneByImgae(int callbackId, int threadIdx)
{
    Q_UNUSED(threadIdx)
    ImageDownloadInfo *record = nullptr;
    {
        QMutexLocker locker(&m_taskMapMutex);
        record = m_imageRecords.take(callbackId);
    }
    if (!record)
        return;
    const LibraryItemPtr item =
        insertLibraryImage(record->filePath, QString(), record->title, QString(),
                           record->sourceUrl, QStringLiteral("JPG"), record->saveFolder,
                           record->relativePath);
    emit sArchivesLibraryItem(item);
    delete record;
}

void DataManage::onReparseDownloadItem(int fileId)
{
    reparseDownloadItem(getLibraryItemPtr(fileId, false));
}
