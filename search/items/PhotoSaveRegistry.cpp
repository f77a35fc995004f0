#include "search/items/PhotoSaveRegistry.h"

#include "engine/DataManage.h"
#include "engine/Quarrioutil.h"

#include <QDebug>
#include <QFileInfo>
#include <QTimer>

namespace {
// The failed state of a download (PROGRESS_STATE).
constexpr int kStateFailed = 64;
} // namespace

PhotoSaveRegistry *PhotoSaveRegistry::Instance()
{
    static PhotoSaveRegistry *registry = new PhotoSaveRegistry;
    return registry;
}

PhotoSaveRegistry::PhotoSaveRegistry(QObject *parent)
    : QObject(parent)
{
}

void PhotoSaveRegistry::listen()
{
    Quarrioutil *wrapper = Quarrioutil::Instance();
    if (!wrapper || wrapper == m_wrapper)
        return;
    if (m_wrapper)
        m_wrapper->disconnect(this);
    m_wrapper = wrapper;
    // The library reports on its own threads.
    connect(wrapper, &Quarrioutil::sDownloadOperateState, this, &PhotoSaveRegistry::onDownloadOperateState,
            Qt::QueuedConnection);
    connect(wrapper, &Quarrioutil::sDownloadDone, this, &PhotoSaveRegistry::onDownloadDone,
            Qt::QueuedConnection);
}

void PhotoSaveRegistry::add(int callbackId, const Record &record)
{
    listen();
    m_records.insert(callbackId, record);
}

bool PhotoSaveRegistry::isPendingPath(const QString &filePath) const
{
    for (const Record &record : m_records)
        if (record.filePath == filePath)
            return true;
    return false;
}

void PhotoSaveRegistry::onDownloadOperateState(int callbackId, int operatecode)
{
    if (operatecode != kStateFailed || !m_records.remove(callbackId))
        return;
    qWarning() << "[PhotoSaveRegistry] download failed, nothing filed: callbackId=" << callbackId;
    emit sFinished(callbackId, false);
}

void PhotoSaveRegistry::onDownloadDone(int callbackId, int threadIdx)
{
    Q_UNUSED(threadIdx)
    // The first completion of the id files the picture, whatever thread of
    // the download it names.
    if (!m_records.contains(callbackId))
        return;
    QTimer::singleShot(m_filingDelayMs, this, [this, callbackId] { file(callbackId); });
}

void PhotoSaveRegistry::file(int callbackId)
{
    // An earlier completion of the same id filed it already.
    if (!m_records.contains(callbackId))
        return;
    const Record record = m_records.take(callbackId);
    const QFileInfo info(record.filePath);
    if (!info.isFile() || info.size() <= 0) {
        qWarning() << "[PhotoSaveRegistry] completed download without a picture, nothing filed:" << record.filePath;
        emit sFinished(callbackId, false);
        return;
    }
    DataManage *model = DataManage::Instance();
    const LibraryItemPtr item = model->insertLibraryImage(record.filePath, QString(), record.title, QString(),
                                                          record.pageUrl, QStringLiteral("JPG"), record.folder,
                                                          record.fileName);
    emit model->sArchivesLibraryItem(item);
    emit sFinished(callbackId, true);
}
