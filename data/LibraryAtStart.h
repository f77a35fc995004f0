#pragma once

#include "data/LibraryItem.h"

#include <QList>
#include <QMetaType>
#include <QVector>

// The library read at start, sorted by its files for the download views:
// the unfinished download tasks oldest first (a song played in the lyrics
// workspace is none), and every record by whether its file is there, in
// the library's order. Of the missing, `vanished` holds those the check for
// vanished files removes: music, video or subtitles whose file is gone
// while its folder is there (a missing folder, a drive not mounted yet,
// keeps its rows).
//
// Sorting stats every file, so the library's reader does it on its own
// thread; it stops early, leaving the lists short, when that thread is
// asked to end.
struct LibraryAtStart
{
    QList<LibraryItemPtr> unfinished;
    QVector<LibraryItemPtr> existing;
    QVector<LibraryItemPtr> missing;
    QVector<LibraryItemPtr> vanished;
    // Every record was looked at.
    bool complete = false;

    static LibraryAtStart split(const QVector<LibraryItemPtr> &records);
    // Music, video or subtitles whose file is known to be gone.
    static bool isVanished(const LibraryItem &record);
};

Q_DECLARE_METATYPE(LibraryAtStart)
