#pragma once

#include "data/LibraryItem.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QVector>

#include <memory>

class VanishedFileCheck;

// The library read at start, sorted by its files for the download views:
// the unfinished download tasks oldest first (a song played in the lyrics
// workspace is none), and every record by whether its file is there, in
// the library's order. Of the missing, `vanished` holds those the check for
// vanished files removes: music, video or subtitles whose file is gone
// while its folder is there (a missing folder, a drive not mounted yet,
// keeps its rows).
//
// The existing records are also shared out as the four downloaded views
// take them (every one not downloading to `all`, and each to the one kind
// it belongs to, music before video before image), each share in the
// library's order with every record's position in it written to the
// record's field for that view (allListIndex; musicListIndex;
// videoListIndex for videos and for pictures alike).
//
// Sorting stats every file and a long library costs the GUI thread too much
// to share out, so the library's reader does it on its own thread; it stops
// early, leaving the lists short, when that thread is asked to end.
struct LibraryAtStart
{
    QList<LibraryItemPtr> unfinished;
    QVector<LibraryItemPtr> existing;
    QVector<LibraryItemPtr> missing;
    QVector<LibraryItemPtr> vanished;
    QList<LibraryItemPtr> all;
    QList<LibraryItemPtr> music;
    QList<LibraryItemPtr> video;
    QList<LibraryItemPtr> image;
    // Every finished record, as finishedById() gives them: the download
    // model's cache of them.
    QMap<int, LibraryItemPtr> finished;
    // Every record was looked at.
    bool complete = false;
    // When split() began to look at the files (VanishedFileCheck::now()).
    qint64 lookedAtMs = 0;
    // The All view's check for vanished files, taking over what the look
    // found of the records of `all` (the library's reader makes it); null
    // otherwise.
    std::shared_ptr<VanishedFileCheck> filesSeen;

    static LibraryAtStart split(const QVector<LibraryItemPtr> &records);
    // Only the four shares, of every record given (null ones left out).
    static LibraryAtStart shares(const QVector<LibraryItemPtr> &records);
    // Adds the record to its shares, with its positions there.
    void addToShares(const LibraryItemPtr &record);
    // Music, video or subtitles whose file is known to be gone.
    static bool isVanished(const LibraryItem &record);
    // The finished records (not downloading) by file id; of two with one id
    // the later stays.
    static QMap<int, LibraryItemPtr> finishedById(const QVector<LibraryItemPtr> &records);
};

Q_DECLARE_METATYPE(LibraryAtStart)
