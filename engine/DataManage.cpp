#include "engine/DataManage.h"

#include "core/AppInfo.h"
#include "core/AppUrl.h"
#include "core/Config.h"
#include "core/FileHelpers.h"
#include "core/LinkHelpers.h"
#include "core/SystemHelpers.h"
#include "data/Database.h"
#include "data/LibraryData.h"
#include "engine/OldStoreDataImportRun.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"

#include <QDateTime>
#include <QDebug>
#include <QMetaType>
#include <QMutexLocker>
#include <QUrl>

namespace {

DataManage *s_instance = nullptr;

// The large-download tip shows again only after more than a day.
const qint64 kLargeDownloadTipIntervalSeconds = 86400;

// How long a change to a task's row waits for the insert worker to write it.
const int kRowWaitMs = 5000;

// Brands that show no large-download tip.
bool showsNoLargeDownloadTip(const QString &appName)
{
    return appName == QLatin1String("Nuvotta") || appName == QLatin1String("Zorvik");
}

// The media kind of a format text, as the already-downloaded marks compare
// them: 1 audio, 2 video, 0 anything else. Case-sensitive.
int mediaKindOfFormat(const QString &format)
{
    if (format == QLatin1String("mp3") || format == QLatin1String("m4a"))
        return 1;
    if (format == QLatin1String("mp4") || format == QLatin1String("avi")
        || format == QLatin1String("mov"))
        return 2;
    return 0;
}

// A cached item's page link without the batch parser's "quality*..." tail.
QString linkWithoutQualityTail(const QString &link)
{
    const int at = link.indexOf(QLatin1String("\"quality*"));
    return at >= 0 ? link.left(at) : link;
}

} // namespace

// ---------------------------------------------------------------------------
// The object, its threads and wiring

DataManage *DataManage::Instance(QObject *parent)
{
    if (!s_instance)
        s_instance = new DataManage(parent);
    return s_instance;
}

void DataManage::DeleteInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

DataManage::DataManage(QObject *parent)
    : QObject(parent)
{
    // Records travel between threads in queued signals.
    qRegisterMetaType<LibraryItemPtr>("LibraryItemPtr");
    qRegisterMetaType<QVector<LibraryItemPtr>>("QVector<LibraryItemPtr>");
    qRegisterMetaType<FILE_STATE>("FILE_STATE");

    m_batchDownloading = false;
    m_batchStop = false;
    m_cleanAllPending = false;
    m_allPause = false;

    // The reader opens the same file; it exists and is up to date first.
    Database::Instance();

    m_importOldStoreData = true;
    m_importPool.setMaxThreadCount(1);
    m_durationPool.setMaxThreadCount(2);

    // Started when a batch request is queued.
    m_batchThread.setCallback(this);

    auto *reader = new LibraryData;
    reader->moveToThread(&m_libraryDataThread);
    connect(&m_libraryDataThread, &QThread::finished, reader, &QObject::deleteLater);
    connect(this, &DataManage::sLibraryDataInit, reader, &LibraryData::doInit);
    connect(reader, &LibraryData::sLibraryGet, this,
            &DataManage::onLibraryData_GetAllLibraryCallback);
    connect(this, &DataManage::sLibraryDataGetAllLibrary, reader, &LibraryData::doLibraryGet);
    connect(reader, &LibraryData::sDownloadedGet, this,
            &DataManage::onLibraryData_GetDownloadedCallback);
    connect(this, &DataManage::sLibraryDataGetDownloaded, reader,
            &LibraryData::doDownloadedGet);
    m_libraryDataThread.start(QThread::InheritPriority);
    m_invalidFileTimer.setSingleShot(true);
    connect(&m_invalidFileTimer, &QTimer::timeout, this, &DataManage::removeNextInvalidFile);
    m_itemRemovalTimer.setSingleShot(true);
    connect(&m_itemRemovalTimer, &QTimer::timeout, this, &DataManage::removeWaitingLibraryItems);
    emit sLibraryDataInit();

    // The wrapper emits on the library's threads; these slots run here.
    if (Quarrioutil *wrapper = Quarrioutil::Instance()) {
        connect(wrapper, &Quarrioutil::sDownloading, this, &DataManage::onSDownloading);
        connect(wrapper, &Quarrioutil::sDownloadBegin, this, &DataManage::onSDownloadBegin);
        connect(wrapper, &Quarrioutil::sDownloadDone, this, &DataManage::onSDownloadDone);
        connect(wrapper, &Quarrioutil::sDownloadDone, this, &DataManage::onSDownloadDoneByImgae,
                Qt::QueuedConnection);
        connect(wrapper, &Quarrioutil::sDownloadOperateState, this,
                &DataManage::onSDownloadOperateState);
        connect(wrapper, &Quarrioutil::sConvertProgress, this, &DataManage::onlinkConvertProgress);
        connect(wrapper, &Quarrioutil::sReparseDownloadItem, this,
                &DataManage::onReparseDownloadItem);
        connect(wrapper, &Quarrioutil::sReparseAllItems, this, &DataManage::sReparseAllItems);
    } else {
        qWarning() << "[DataManage] no download library wrapper; downloads report nothing";
    }

    m_runFlag = 1;
}

bool DataManage::endPoolWork(int waitMs)
{
    m_importPool.clear();
    m_durationPool.clear();
    // After the queues are emptied: whatever sees the model end finds
    // nothing queued behind it.
    m_runFlag = 0;
    const bool imported = m_importPool.waitForDone(waitMs);
    const bool read = m_durationPool.waitForDone(waitMs);
    return imported && read;
}

void DataManage::stopThreads(int waitMs)
{
    DataManage *model = s_instance;
    if (!model)
        return;
    // A length read under way holds a reader of the download library, whose
    // end (next) stops it; none of those queued begins after that end.
    if (!model->endPoolWork(waitMs))
        qWarning() << "[DataManage] an import or a length read did not end in time";
    model->m_libraryDataThread.requestInterruption();
    model->m_libraryDataThread.quit();
    if (!model->m_libraryDataThread.wait(waitMs))
        qWarning() << "[DataManage] the library-data thread did not end in time";
    model->m_runFlag = 0;
    model->cleanAllUnlock();
    if (!model->m_batchThread.wait(waitMs))
        qWarning() << "[DataManage] the batch worker did not end in time";
}

DataManage::~DataManage()
{
    // A running import reaches the model through Instance(): it ends first.
    // A length being read ends within its reader's deadline. Neither can be
    // left running (the pools' destructors would wait for them anyway);
    // those queued are not run.
    endPoolWork(-1);
    // A check of the library's files in progress ends at its next look.
    m_libraryDataThread.requestInterruption();
    m_libraryDataThread.quit();
    m_libraryDataThread.wait();
    qDebug() << "delete DataManage";
    // The user confirmed the removal: the groups not reached go now.
    finishLibraryItemRemovals();

    // The batch worker (declared last, so destroyed first) stops at its
    // next check; one waiting for a delete-all is woken for it.
    m_runFlag = 0;
    cleanAllUnlock();

    if (s_instance == this)
        s_instance = nullptr;
    // The image records are owned by their map.
    qDeleteAll(m_imageRecords);
    m_imageRecords.clear();
}

void DataManage::importOldStoreDataRun()
{
    if (m_importOldStoreData)
        m_importPool.start(new OldStoreDataImportRun(nullptr), 0);
}

// ---------------------------------------------------------------------------
// Item lookup

LibraryItemPtr DataManage::getLibraryItemPtr(int fileId, bool memoryOnly)
{
    {
        QMutexLocker locker(&m_taskMapMutex);
        const auto found = m_taskMap.constFind(fileId);
        if (found != m_taskMap.constEnd())
            return found.value();
    }
    if (memoryOnly)
        return LibraryItemPtr();
    return Database::Instance()->libraryGetByFileId(fileId);
}

LibraryItemPtr DataManage::getLibraryItemPtrByCallbackId(int callbackId)
{
    QMutexLocker locker(&m_taskMapMutex);
    auto found = m_downloadCallMap.constFind(callbackId);
    if (found != m_downloadCallMap.constEnd())
        return found.value();
    found = m_parseCallMap.constFind(callbackId);
    if (found != m_parseCallMap.constEnd())
        return found.value();
    return LibraryItemPtr();
}

LibraryItemPtr DataManage::getLibraryItemPtrByDownloadUrl(const QString &url)
{
    LibraryItemPtr row = Database::Instance()->libraryGetByDownloadUrl(url);
    if (!row)
        return row;
    QMutexLocker locker(&m_taskMapMutex);
    const LibraryItemPtr running = m_taskMap.value(row->fileId);
    if (running && running->downloadCallbackId != row->downloadCallbackId)
        row->downloadCallbackId = running->downloadCallbackId;
    return row;
}

void DataManage::saveDownloadingLibraryItem(LibraryItemPtr item)
{
    if (!item)
        return;
    QMutexLocker locker(&m_taskMapMutex);
    m_taskMap.insert(item->fileId, item);
}

// ---------------------------------------------------------------------------
// Library queries and the downloaded cache

QString DataManage::presentLibraryStatement()
{
    return QStringLiteral(
        "SELECT insert_time, title, filesize, downloadUrl, sourceUrl, format, medialocation, "
        "locationId, duration, createtm, relativepath, lt.path AS location, state, snapshot, "
        "favicon, quality, has_cc, show_snapshot, is_batch, spec_quality, meta ,playlist_head "
        "FROM library lib INNER JOIN location lt ON lib.locationId = lt.id WHERE (lib.state = 1 "
        "OR lib.state = 3) ORDER BY fileId DESC");
}

void DataManage::allLibrarys()
{
    // The downloaded cache is rebuilt from the reader's answer: reading the
    // whole library here would hold the calling thread.
    emit sLibraryDataGetAllLibrary(presentLibraryStatement());
}

void DataManage::onLibraryData_GetAllLibraryCallback(QVector<LibraryItemPtr> vec, LibraryAtStart checked)
{
    if (checked.complete) {
        // Made by the reader: a long library's cache costs the GUI thread
        // too much to build here.
        QMutexLocker locker(&m_downloadedMutex);
        m_downloadedCache = checked.finished;
    } else {
        fillDownloadedCache(vec);
    }
    emit sLibraryChecked(checked);
    emit sAllLibraryData(vec);
}

void DataManage::onLibraryData_GetDownloadedCallback(QVector<LibraryItemPtr> list)
{
    removeInvalidFiles(list);
}

QMap<int, LibraryItemPtr> DataManage::getDownloadedItems(bool cached)
{
    if (!cached)
        fillDownloadedCache(Database::Instance()->librarysGet(presentLibraryStatement()));
    QMutexLocker locker(&m_downloadedMutex);
    return m_downloadedCache;
}

void DataManage::fillDownloadedCache(const QVector<LibraryItemPtr> &items)
{
    const QMap<int, LibraryItemPtr> finished = LibraryAtStart::finishedById(items);
    QMutexLocker locker(&m_downloadedMutex);
    m_downloadedCache = finished;
}

QVector<int> DataManage::searchLibraryIdsByType(QString text, FILE_TYPE type)
{
    return Database::Instance()->librarySearchIdsByType(text, type);
}

void DataManage::insertDownloadedItem(LibraryItemPtr item)
{
    if (!item)
        return;
    QMutexLocker locker(&m_downloadedMutex);
    if (!m_downloadedCache.contains(item->fileId))
        m_downloadedCache.insert(item->fileId, item);
}

void DataManage::removeDownloadedItem(LibraryItemPtr item)
{
    if (item)
        removeDownloadedItem(item->fileId);
}

void DataManage::removeDownloadedItem(int fileId)
{
    QMutexLocker locker(&m_downloadedMutex);
    m_downloadedCache.remove(fileId);
}

bool DataManage::isFilesDownloading()
{
    const auto busy = [](const LibraryItemPtr &item) {
        return item && !(item->progressState & PROGRESS_PAUSED) && item->isOk();
    };
    QMutexLocker locker(&m_taskMapMutex);
    for (const LibraryItemPtr &item : qAsConst(m_parseCallMap)) {
        if (busy(item))
            return true;
    }
    for (const LibraryItemPtr &item : qAsConst(m_downloadCallMap)) {
        if (busy(item))
            return true;
    }
    return false;
}

bool DataManage::isFilesDownloaded(QString sourceUrl, QString format)
{
    // Downloads asked for by their media link alone have no source link; an
    // empty link names none of them.
    if (sourceUrl.isEmpty())
        return false;
    const int kind = mediaKindOfFormat(format);
    QMutexLocker locker(&m_downloadedMutex);
    for (const LibraryItemPtr &item : qAsConst(m_downloadedCache)) {
        if (!item || (item->medialocation & FILE_DOWNLOADING))
            continue;
        if (mediaKindOfFormat(item->format) == kind
            && linkWithoutQualityTail(item->sourceUrl) == sourceUrl)
            return true;
    }
    return false;
}

bool DataManage::libraryHasSubtitles(int fileId)
{
    const LibraryItemPtr subtitles = Database::Instance()->libraryVideoFileIdGetSubtitles(fileId);
    return subtitles && subtitles->fileExists();
}

// ---------------------------------------------------------------------------
// Row services

void DataManage::waitForRow(int fileId)
{
    // Woken by the insert worker as it is done with each row; a row written
    // already (or never queued) costs no statement.
    if (!Database::Instance()->waitForRow(fileId, kRowWaitMs))
        qWarning() << "[DataManage] library row" << fileId << "not written within" << kRowWaitMs << "ms";
}

void DataManage::changeFileState(int fileId, FILE_STATE state)
{
    Database::Instance()->libraryChangeFileState(fileId, state);
    emit sChangeFileState(fileId, state);
}

void DataManage::updateLibrary(int fileId, QString const &duration, QString const &downloadUrl,
                               QString const &title, long long filesize, QString const &snapshot,
                               QString const &favicon, int quality, int has_cc, int show_snapshot,
                               int medialocation, QString const &meta)
{
    Database::Instance()->libraryUpdate(fileId, duration, downloadUrl, title, filesize, snapshot,
                                        favicon, quality, has_cc, show_snapshot, medialocation,
                                        meta);
}

void DataManage::updateLibraryDurationAndDownloadUrl(LibraryItemPtr item)
{
    if (item)
        updateLibraryDurationAndDownloadUrlArgs(item->fileId, item->duration, item->downloadUrl(),
                                                item->medialocation);
}

void DataManage::updateLibraryDurationAndDownloadUrlArgs(int fileId, QString duration,
                                                         QString downloadUrl, int medialocation)
{
    Database::Instance()->libraryUpdateDurationAndDownloadUrl(fileId, duration, downloadUrl,
                                                              medialocation);
}

// ---------------------------------------------------------------------------
// Source links, notices and the download record

void DataManage::viewSourceLink(int fileId)
{
    const LibraryItemPtr row = Database::Instance()->libraryGetByFileId(fileId);
    if (row)
        emit sViewSourceLink(remove_batch_parse_param_in_url(row->sourceUrl), false);
}

void DataManage::copySourceLink(int fileId)
{
    const LibraryItemPtr row = Database::Instance()->libraryGetByFileId(fileId);
    if (row)
        clipboard_set_text(remove_batch_parse_param_in_url(row->sourceUrl));
}

void DataManage::browseUrl(QString url)
{
    emit sViewSourceLink(url, false);
}

void DataManage::browseAdultPage()
{
    emit sBrowseAdultPage();
}

void DataManage::searchPlaylistUrl(QString url)
{
    emit sSearchPlaylistUrl(url);
}

qint64 DataManage::nowSeconds() const
{
    if (m_clock)
        return m_clock();
    return static_cast<quint32>(QDateTime::currentSecsSinceEpoch());
}

void DataManage::bulkDownloadWarning()
{
    if (showsNoLargeDownloadTip(AppInfo::Instance()->appName()))
        return;
    const long long shown = Config::Instance()->getLargeDownloadTipTime();
    const qint64 now = nowSeconds();
    if (now - shown > kLargeDownloadTipIntervalSeconds) {
        Config::Instance()->setLargeDownloadTipTime(now);
        emit sShowLargeDownloadTip(true);
    }
}

void DataManage::getDownloadRecordData(QString quality)
{
    const QString address = AppUrl::Instance()->downloadRecord();
    const QString body =
        QStringLiteral("product=%1&quality=%2").arg(LRCUrlConfig::Instance()->argProductName(), quality)
        + QStringLiteral("&system=") + QString::fromLatin1(QUrl::toPercentEncoding(os_version()))
        + QStringLiteral("&application=") + AppInfo::Instance()->appVersion();
    qDebug().noquote() << "quality is " + address + QLatin1Char('?') + body;

    const QUrl url(address);
    if (!url.isValid() || !is_url(address))
        return;
    postStatistics(url, body.toUtf8());
}
