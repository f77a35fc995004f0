// Removing running tasks and finished items from the download library.
#include "engine/DataManage.h"

#include "core/FileHelpers.h"
#include "data/Database.h"
#include "data/ScopedTransaction.h"
#include "engine/LibraryFilePlaces.h"
#include "engine/Playlist.h"
#include "engine/SubtitleDownloader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QThread>

namespace {

// The save folder an item's file lies in: its path without the relative
// path below the folder; empty when the two do not fit together (a running
// task's temporary file, an item without a place).
QString saveFolderOf(const LibraryItem &item)
{
    if (item.relativepath.isEmpty() || item.filePath.size() <= item.relativepath.size()
        || !item.filePath.endsWith(item.relativepath))
        return QString();
    return item.filePath.left(item.filePath.size() - item.relativepath.size());
}

// The files of `rows` (clean paths) that a row not in `removed` names too: a
// download filed under the name a vanished file had freed, whose row is
// still there.
QSet<QString> namedByOtherRows(const QVector<LibraryItemPtr> &rows, const QSet<int> &removed)
{
    QStringList names;
    names.reserve(rows.size());
    for (const LibraryItemPtr &row : rows)
        names << row->relativepath;
    QSet<QString> named;
    for (const LibraryItemPtr &other : Database::Instance()->libraryFilesNamed(names)) {
        if (!removed.contains(other->fileId))
            named.insert(QDir::cleanPath(other->filePath));
    }
    return named;
}

} // namespace

void DataManage::removeEmptyListFolder(const QString &filePath, const QString &saveFolder)
{
    if (filePath.isEmpty() || saveFolder.isEmpty())
        return;
    const QString folder = QDir::cleanPath(QFileInfo(filePath).absolutePath());
    const QString base = QDir::cleanPath(saveFolder);
    if (!folder.startsWith(base + QLatin1Char('/')) || !path_is_inside(folder, base))
        return;
    // Only the part below the save folder names the folder's kind: a save
    // folder called "My playlists" does not make "music/" a list folder.
    const QString below = folder.mid(base.size() + 1);
    if (!below.contains(QLatin1String("playlist")) && !below.contains(QLatin1String("channel")))
        return;
    const QDir dir(folder);
    if (!dir.exists()
        || !dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .isEmpty())
        return;
    QDir().rmdir(folder);
}

void DataManage::removeTaskFiles(const LibraryItemPtr &item)
{
    // A file goes only from where the item's files lie: a row that leads
    // anywhere else loses no file of the user's.
    LibraryFilePlaces places;
    places.remove(item->filePath, item->locationId);
    SubtitleDownloader::Instance()->removeSubtitlesOrLrcs({item->fileId}, &places);
    // The audio converted beside the temporary file.
    if ((item->medialocation & FILE_DOWNLOADING) && !item->filePath.isEmpty())
        places.remove(item->filePath + QStringLiteral(".mp3"), item->locationId);
}

void DataManage::removeDownloadingLibrarys(const QVector<int> &fileIds)
{
    for (int fileId : fileIds) {
        const LibraryItemPtr item = getLibraryItemPtr(fileId, true);
        if (!item)
            continue;
        cancelDownload(item);
        // A new task's row may still wait for the insert worker, which would
        // write it afterwards as a present row; and its subtitle files are
        // removed from below the save folder its row names.
        waitForRow(fileId);
        removeTaskFiles(item);
    }
    Database::Instance()->libraryRemoveFiles(fileIds);
}

void DataManage::removeLibrary(LibraryItemPtr item)
{
    if (!item)
        return;
    cancelDownload(item);
    if (item->medialocation & FILE_DOWNLOADING)
        waitForRow(item->fileId);
    Database::Instance()->libraryRemoveFile(item->fileId);
    // A file goes only from where the item's files lie (see removeTaskFiles).
    LibraryFilePlaces places;
    if ((item->medialocation & FILE_DOWNLOADING) && !item->filePath.isEmpty())
        places.remove(item->filePath + QStringLiteral(".mp3"), item->locationId);
    emit sRemoveLibraryItem(item);
    Playlist::Instance()->removeMusic(item->fileId);
    if (!namedByOtherRows({item}, {item->fileId}).contains(QDir::cleanPath(item->filePath)))
        places.remove(item->filePath, item->locationId);
    SubtitleDownloader::Instance()->removeSubtitlesOrLrcs({item->fileId}, &places);
    removeEmptyListFolder(item->filePath, saveFolderOf(*item));
}

void DataManage::removeLibrary(int fileId)
{
    const LibraryItemPtr item = getLibraryItemPtr(fileId, false);
    if (item)
        removeLibrary(item);
    else
        Playlist::Instance()->removeMusic(fileId);
}

void DataManage::removeLibraryItems(const QVector<int> &fileIds, bool oneByOne)
{
    if (oneByOne) {
        for (int fileId : fileIds)
            removeLibrary(getLibraryItemPtr(fileId, false));
        Database::Instance()->libraryRemoveFiles(fileIds);
        return;
    }
    if (fileIds.isEmpty()) {
        emit sRemoveLibraryItems(fileIds);
        return;
    }
    // The views, the files, the database and the play queue let the records
    // go a group at a time, each group whole within one step.
    ItemsRemoval removal;
    removal.ids = fileIds;
    m_itemRemovals.append(removal);
    removeWaitingLibraryItems();
}

int DataManage::libraryItemsWaiting() const
{
    int waiting = 0;
    for (const ItemsRemoval &removal : m_itemRemovals)
        waiting += removal.ids.size() - removal.done;
    return waiting;
}

void DataManage::setItemRemovalSteps(int groupSize, int stepMs)
{
    m_itemRemovalGroup = qMax(1, groupSize);
    m_itemRemovalStepMs = qMax(0, stepMs);
}

// The places a removal looks up, kept over the groups of one step.
struct DataManage::RemovalPlaces
{
    LibraryFilePlaces files;
};

void DataManage::removeWaitingLibraryItems()
{
    // A receiver of the play queue's signals that waits in an event loop of
    // its own does not start the next step inside this one.
    if (m_removingItems)
        return;
    m_removingItems = true;
    RemovalPlaces places;
    QElapsedTimer clock;
    clock.start();
    do {
        removeNextItemsGroup(places, true);
    } while (!m_itemRemovals.isEmpty() && clock.elapsed() < m_itemRemovalStepMs);
    m_removingItems = false;
    if (!m_itemRemovals.isEmpty())
        m_itemRemovalTimer.start(0);
}

void DataManage::removeNextItemsGroup(RemovalPlaces &places, bool announce)
{
    Database *database = Database::Instance();
    const QVector<int> group = m_itemRemovals.first().ids.mid(m_itemRemovals.first().done, m_itemRemovalGroup);
    // The views let the group's records go while their rows are still
    // there. Receivers may give more ids meanwhile: they join the end.
    if (announce)
        emit sRemoveLibraryItems(group);
    // The present rows, in table order; a row removed before may name a
    // file that a later download has taken since.
    QVector<qint64> order;
    const QVector<LibraryItemPtr> rows = database->libraryFilesGet(group, &order);
    // A file that a row outside the group names stays: a download filed
    // under the name a vanished file had freed, a row of a later group.
    const QSet<QString> named = namedByOtherRows(rows, QSet<int>(group.begin(), group.end()));
    for (const LibraryItemPtr &row : rows) {
        if (!named.contains(QDir::cleanPath(row->filePath)))
            places.files.remove(row->filePath, row->locationId);
    }
    {
        ScopedTransaction transaction(database->getConnection());
        SubtitleDownloader::Instance()->removeSubtitlesOrLrcs(group, &places.files);
        database->libraryRemoveFiles(group);
        if (!announce)
            database->playlistRemoveByFileIds(group);
        transaction.commit();
    }
    ItemsRemoval &removal = m_itemRemovals.first();
    removal.done += group.size();
    if (!rows.isEmpty() && (removal.firstOrder < 0 || order.first() < removal.firstOrder)) {
        removal.firstOrder = order.first();
        removal.firstPath = rows.first()->filePath;
        removal.firstSaveFolder = saveFolderOf(*rows.first());
    }
    const bool ended = removal.done >= removal.ids.size();
    const QString firstPath = removal.firstPath;
    const QString firstSaveFolder = removal.firstSaveFolder;
    if (ended)
        m_itemRemovals.removeFirst();
    if (announce)
        Playlist::Instance()->removeMusics(group);
    if (ended && !firstPath.isEmpty())
        removeEmptyListFolder(firstPath, firstSaveFolder);
}

void DataManage::finishLibraryItemRemovals()
{
    if (m_itemRemovals.isEmpty())
        return;
    m_itemRemovalTimer.stop();
    QElapsedTimer clock;
    clock.start();
    const int waiting = libraryItemsWaiting();
    // What the user confirmed is done before the application ends, without
    // telling views that are going away.
    RemovalPlaces places;
    while (!m_itemRemovals.isEmpty())
        removeNextItemsGroup(places, false);
    qDebug() << "[DataManage remove] finished" << waiting << "ids at the end in" << clock.elapsed() << "ms";
}

bool DataManage::removeInvalidFile(const LibraryItemPtr &item)
{
    // A row under a folder that is missing now stays: its drive may not be
    // mounted yet. It is looked at again at the next start.
    if (!item || !LibraryAtStart::isVanished(*item))
        return false;
    // One commit for the row, the queue entry and the subtitle records
    // instead of one each; without the lock they are written one by one.
    ScopedTransaction transaction(Database::Instance()->getConnection());
    removeLibrary(item);
    transaction.commit();
    return true;
}

void DataManage::removeInvalidFiles(QVector<LibraryItemPtr> items)
{
    for (const LibraryItemPtr &item : items) {
        if (removeInvalidFile(item))
            QThread::msleep(static_cast<unsigned long>(qMax(0, m_invalidFilePauseMs)));
    }
}

void DataManage::removeInvalidFilesInSteps(const QVector<LibraryItemPtr> &items)
{
    m_invalidFilesWaiting += items;
    if (!m_invalidFileTimer.isActive())
        removeNextInvalidFile();
}

void DataManage::removeNextInvalidFile()
{
    // Items whose file is there again cost no pause.
    while (!m_invalidFilesWaiting.isEmpty()) {
        const LibraryItemPtr item = m_invalidFilesWaiting.takeFirst();
        if (removeInvalidFile(item)) {
            m_invalidFileTimer.start(qMax(0, m_invalidFilePauseMs));
            return;
        }
    }
}
