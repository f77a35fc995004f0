/*
 * Keeps each started photo save in a hash by call id until its download ends, then turns it into a
 * library entry. add() stores the record, onSaveEnded() drops it or starts a timer, and file()
 * takes it out, checks the file on disk and creates the entry. A save has to be added before its
 * end is signalled, because an unknown id is ignored.
 */
#include "search/items/PhotoSaveRegistry.h"

#include "engine/DataManage.h"
#include "engine/PendingPicturePaths.h"

#include <QDebug>
#include <QFileInfo>
#include <QTimer>

PhotoSaveRegistry *PhotoSaveRegistry::Instance()
{
    static PhotoSaveRegistry *registry = new PhotoSaveRegistry;
    return registry;
}

PhotoSaveRegistry::PhotoSaveRegistry(QObject *parent)
    : QObject(parent)
{
    connect(PendingPicturePaths::Instance(), &PendingPicturePaths::sSaveEnded, this, &PhotoSaveRegistry::onSaveEnded);
}

void PhotoSaveRegistry::add(int callbackId, const Record &record)
{
    m_records.insert(callbackId, record);
}

void PhotoSaveRegistry::onSaveEnded(int callbackId, bool completed)
{
    if (!m_records.contains(callbackId))
        return;
    if (!completed) {
        // Removed before sFinished goes out, so a receiver that asks isPending() for this id
        // already gets false.
        m_records.remove(callbackId);
        qWarning() << "[PhotoSaveRegistry] download failed, nothing filed: callbackId=" << callbackId;
        emit sFinished(callbackId, false);
        return;
    }
    // The timer carries only the id; file() looks the record up again when it fires, so a record
    // replaced during the wait is filed in its newer form.
    QTimer::singleShot(m_filingDelayMs, this, [this, callbackId] { file(callbackId); });
}

void PhotoSaveRegistry::file(int callbackId)
{
    // An earlier completion of the same id filed it already.
    if (!m_records.contains(callbackId))
        return;
    const Record record = m_records.take(callbackId);
    const QFileInfo info(record.filePath);
    // isFile() is false for a missing path and also for a folder.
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
