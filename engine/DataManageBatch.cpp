// The batch worker: batch requests become tasks, which are counted,
// announced and sent to the batch parser one by one.

#include "engine/DataManage.h"

#include "core/Formatting.h"
#include "core/GAnalytics.h"
#include "core/LinkHelpers.h"
#include "core/StoragePath.h"
#include "data/Database.h"

#include <QDebug>
#include <QJsonArray>
#include <QMutexLocker>
#include <QSet>

#include <atomic>

namespace {

std::atomic_int s_batchPauseMs{100};

// How long one wait for a pending delete-all lasts before the worker looks
// at its quit flags again.
const unsigned long kDeleteAllWaitSliceMs = 50;

void batchPause()
{
    const int ms = s_batchPauseMs.load();
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

// The number of a quality text: digits with an optional trailing "k" or
// "p"; 0 when it is none.
int qualityDigits(const QString &quality)
{
    if (quality.endsWith(QLatin1Char('k')) || quality.endsWith(QLatin1Char('p')))
        return quality.chopped(1).toInt();
    return quality.toInt();
}

} // namespace

int DataManage::transQualityStrToNum(const QString &quality)
{
    if (quality.compare(QLatin1String("medium"), Qt::CaseInsensitive) == 0)
        return 192;
    if (quality.compare(QLatin1String("low"), Qt::CaseInsensitive) == 0)
        return 128;
    return 320;
}

int DataManage::transVideoQualityStrToNum(const QString &quality)
{
    if (quality.compare(QLatin1String("medium"), Qt::CaseInsensitive) == 0)
        return 720;
    if (quality.compare(QLatin1String("low"), Qt::CaseInsensitive) == 0)
        return 360;
    return 1080;
}

void DataManage::setBatchPauseMs(int ms)
{
    s_batchPauseMs = ms;
}

void DataManage::threadCallbackFunc()
{
    for (;;) {
        {
            QMutexLocker locker(&m_batchQueueMutex);
            // Decided under the queue's lock: a request queued after this
            // starts the worker again.
            if (m_batchQueue.isEmpty() || m_batchThread.isStopRequested()) {
                // The queue may have been emptied after the last request.
                if (m_batchQueue.isEmpty())
                    m_batchDownloading = false;
                m_batchWorkerActive = false;
                return;
            }
        }

        if (m_runFlag == 0) {
            dropUnannouncedTasks(takePreparedTasks());
            m_batchDownloading = false;
            qDebug() << "[DataManage::threadCallbackFunc] Out A";
            break;
        }

        BatchRequest next;
        {
            QMutexLocker locker(&m_batchQueueMutex);
            if (m_batchQueue.isEmpty()) {
                m_batchDownloading = false;
                m_batchWorkerActive = false;
                return;
            }
            next = m_batchQueue.takeFirst();
        }
        if (!runBatchRequest(next.request))
            break;
    }
    QMutexLocker locker(&m_batchQueueMutex);
    m_batchWorkerActive = false;
}

void DataManage::threadStop()
{
}

bool DataManage::runBatchRequest(const QJsonObject &request)
{
    // "url" that is no array holds no items.
    const QJsonArray entries = request.value(QStringLiteral("url")).toArray();
    const bool allPause = request.value(QStringLiteral("allPause")).toString() == QLatin1String("yes");
    const QString fromPlaylist = request.value(QStringLiteral("paste_url_dl")).toString();
    Q_UNUSED(fromPlaylist)

    const QString defaultFolder = StoragePath::Instance()->path(false);
    qDebug() << "[DataManage::threadCallbackFunc] Items size" << entries.size();

    // Every task this request made, announced or not.
    QList<LibraryItemPtr> made;
    QStringList qualities;
    int newCount = 0;

    for (const QJsonValue &value : entries) {
        if (m_batchStop) {
            dropUnannouncedTasks(takePreparedTasks());
            m_batchDownloading = false;
            m_batchStop = false;
            qDebug() << "[DataManage::threadCallbackFunc] Out B";
            return false;
        }
        if (!value.isObject())
            continue;
        const QJsonObject entry = value.toObject();

        const QString title =
            format_path_name_string(entry.value(QStringLiteral("checkedTitle")).toString());
        const QString url = entry.value(QStringLiteral("checkedUrl")).toString();
        const QString type = entry.value(QStringLiteral("checkedType")).toString();
        const QString qualityText = entry.value(QStringLiteral("checkedQuality")).toString();
        QString language = entry.value(QStringLiteral("subtitleLanguage")).toString();
        if (language.isEmpty())
            language = QStringLiteral("none");
        const QString duration = entry.value(QStringLiteral("duration")).toString();
        QString saveFolder = entry.value(QStringLiteral("checkedLocation")).toString();
        if (saveFolder.trimmed().isEmpty())
            saveFolder = defaultFolder;
        const bool direct = entry.value(QStringLiteral("isInstagram")).toBool();
        const QString downloadUrl =
            direct ? entry.value(QStringLiteral("downloadUrl")).toString() : QString();
        const QString thumbnail = entry.value(QStringLiteral("checkedThumbnail")).toString();
        const QString favicon = entry.value(QStringLiteral("checkedFavicon")).toString();

        const QString parseLink = make_batch_parse_param_for_url(url, qualityText, type, language);
        const QString playlistHeader = createPlaylistSaveDir(entry, saveFolder);

        // Any type but music and image is a video.
        const bool music = type == QLatin1String("music");
        const bool image = type == QLatin1String("image");

        qualities.append(music ? qualityText + QLatin1Char('k')
                               : image ? qualityText : qualityText + QLatin1Char('p'));

        int quality = qualityDigits(qualityText);
        if (quality == 0 && !image)
            quality = music ? transQualityStrToNum(qualityText)
                            : transVideoQualityStrToNum(qualityText);

        const QString ext = music ? QStringLiteral("mp3") : image ? QStringLiteral("jpg")
                                                               : QStringLiteral("mp4");
        const FILE_TYPE kind = music ? FILE_DOWNLOADING_MUSIC
                                     : image ? FILE_DOWNLOADING_PHOTO : FILE_DOWNLOADING_VIDEO;

        const LibraryItemPtr task = insertLibraryWithSnapshot(
            thumbnail, favicon, quality, 0, 0, title, 0, duration, downloadUrl, parseLink, ext,
            saveFolder, kind, 0, QString(), true, playlistHeader);
        if (allPause)
            task->setPauseState(true);
        else
            task->progressState = PROGRESS_PARSING | PROGRESS_WAITING;
        task->quality = quality;
        task->spec_quality = quality;
        made.append(task);

        if (direct) {
            // Parsed already: started at once, announced by downloadItem.
            task->setDownloadUrl(downloadUrl);
            if (!image)
                parseItemLink(task, true);
            downloadItem(task);
            continue;
        }
        insertPrepareItem(task);
        ++newCount;
    }

    emit sBatchNewItemCount(newCount);
    if (!qualities.isEmpty())
        getBatchDownloadRecordData(qualities);
    // The analytics queue belongs to the GUI thread.
    QMetaObject::invokeMethod(
        this, [] { GAnalytics::instance()->sendEvent(QStringLiteral("dl_downloads")); },
        Qt::QueuedConnection);

    bool first = true;
    for (;;) {
        const LibraryItemPtr task = getPrepareItem();
        if (!task) {
            m_allPause = false;
            m_batchStop = false;
            // A request queued meanwhile comes next, under the same running
            // batch: a stop or the close question meant for it still finds
            // the batch running.
            QMutexLocker locker(&m_batchQueueMutex);
            if (m_batchQueue.isEmpty())
                m_batchDownloading = false;
            return true;
        }

        waitWhileDeleteAllPending();

        if (m_batchStop && m_runFlag == 1) {
            QList<LibraryItemPtr> unannounced = takePreparedTasks();
            unannounced.prepend(task);
            dropUnannouncedTasks(unannounced);
            // The announced ones are taken off the library too: those still
            // waiting for their row lose it, the stored ones are marked
            // removed while they are unfinished.
            QSet<int> rows;
            QVector<int> ids;
            for (const LibraryItemPtr &item : qAsConst(made)) {
                rows.insert(item->fileId);
                ids.append(item->fileId);
            }
            Database::Instance()->libraryCleanRows(rows);
            Database::Instance()->libraryRemoveDownloading(ids);
            m_batchDownloading = false;
            m_batchStop = false;
            m_allPause = false;
            qDebug() << "[DataManage::threadCallbackFunc] Out D";
            return false;
        }

        if (m_runFlag == 0) {
            m_batchDownloading = false;
            takePreparedTasks();
            m_allPause = false;
            qDebug() << "[DataManage::threadCallbackFunc] Out C";
            return false;
        }

        if (first) {
            first = false;
            qDebug() << "[DataManage::threadCallbackFunc] getPrepareItem insert item:" << task->fileId;
            batchPause();
        }

        const bool pausedNow = m_allPause;
        if (pausedNow)
            task->progressState = PROGRESS_PAUSED;
        emit sInsertLibraryItem(task);

        // Paused tasks are parsed when the user starts them.
        if (!pausedNow && !allPause) {
            // The id is filed before its answer can be handled.
            parseItemLink(task, true);
            batchPause();
        }
    }
}

QList<LibraryItemPtr> DataManage::takePreparedTasks()
{
    QMutexLocker locker(&m_prepareMutex);
    QList<LibraryItemPtr> taken;
    taken.swap(m_prepareList);
    return taken;
}

void DataManage::dropUnannouncedTasks(const QList<LibraryItemPtr> &tasks)
{
    if (tasks.isEmpty())
        return;
    QSet<int> rows;
    for (const LibraryItemPtr &task : tasks)
        rows.insert(task->fileId);
    Database::Instance()->libraryCleanRows(rows);
    QMutexLocker locker(&m_taskMapMutex);
    for (const LibraryItemPtr &task : tasks) {
        const auto found = m_taskMap.find(task->fileId);
        if (found != m_taskMap.end() && found.value() == task)
            m_taskMap.erase(found);
    }
}

void DataManage::waitWhileDeleteAllPending()
{
    QMutexLocker locker(&m_cleanAllMutex);
    while (m_cleanAllPending && m_runFlag == 1 && !m_batchThread.isStopRequested())
        m_cleanAllWait.wait(&m_cleanAllMutex, kDeleteAllWaitSliceMs);
}
