/*
 * Puts together the paths of the two picture caches and tests whether a given path names a file in
 * either.
 */
#include "core/SnapshotCache.h"

#include "core/FileHelpers.h"
#include "core/StoragePath.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString link_snapshot_folder()
{
    return StoragePath::defaultStoragePath() + QStringLiteral("../.10c5d0172/5a869/58bb80/snapshot/");
}

QString cover_snapshot_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/snapshot/");
}

bool is_cached_snapshot(const QString &path)
{
    const auto inside = [&path](const QString &folder) {
        // The link folder's text holds "..": cleanPath() turns "storage/../.10c5d0172" into
        // ".10c5d0172" and drops the final slash.
        return path_is_inside(path, QDir::cleanPath(folder));
    };
    return (inside(link_snapshot_folder()) || inside(cover_snapshot_folder())) && QFileInfo(path).isFile();
}
