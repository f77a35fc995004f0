/*
 * Deletes a file only after holds() finds it below the downloading folder or, failing that, below
 * the folder of its location id.
 */
#include "engine/LibraryFilePlaces.h"

#include "core/StoragePath.h"

#include <QDebug>
#include <QFile>

LibraryFilePlaces::LibraryFilePlaces()
    : m_downloading(StoragePath::defaultDownloadingPath())
{
}

bool LibraryFilePlaces::holds(const QString &path, int locationId)
{
    if (m_inside.isInside(path, m_downloading))
        return true;
    auto saveFolder = m_saveFolders.constFind(locationId);
    // StoragePath is asked once per id and the answer is reused, even an empty one, so this object
    // does not see later folder changes.
    if (saveFolder == m_saveFolders.constEnd())
        saveFolder = m_saveFolders.insert(locationId, StoragePath::Instance()->getLocation(locationId));
    return m_inside.isInside(path, saveFolder.value());
}

bool LibraryFilePlaces::remove(const QString &path, int locationId)
{
    if (path.isEmpty())
        return false;
    if (!holds(path, locationId)) {
        qWarning().noquote() << "[DataManage remove] not removed, outside the save and downloading folders:"
                             << path;
        return false;
    }
    return QFile::remove(path);
}
