#pragma once

#include "core/PathInsideCheck.h"

#include <QHash>
#include <QString>

// Where a removal may delete the files a library row names (its media file,
// its subtitle and lyric files): below the row's save folder (by its
// location id) or below the downloading folder. A path that leads anywhere
// else (written by hand or by an older version) names no file of ours and
// is kept, with a log line. The folders are looked up once: meant for one go
// over a list (a step of a removal), not to be kept. GUI thread.
class LibraryFilePlaces
{
public:
    LibraryFilePlaces();

    // Whether `path` lies below the downloading folder or the save folder
    // of `locationId`.
    bool holds(const QString &path, int locationId);
    // Deletes the file when holds() says so (an empty path names nothing;
    // folders are never removed). False when it was kept or is not there.
    bool remove(const QString &path, int locationId);

private:
    QString m_downloading;
    QHash<int, QString> m_saveFolders;
    PathInsideCheck m_inside;
};
