#pragma once

#include "data/LibraryItem.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>

// Finds the downloaded records whose file is gone, over and over, looking
// again only where something can have changed: a record's file is looked at
// when it is new to the check or when its folder changed since the file was
// last seen there. A folder changes (its modification or status-change time
// moves) whenever an entry is added to it, removed from it or renamed in it,
// so a file seen in a folder that has not changed since is still there.
// Folders stamped within a few seconds of a check count as changed at the
// next one, whatever the time resolution of their file system. The files of
// a changed folder are looked up in one listing of it; a name the listing
// lacks is asked of the file system itself before it counts as gone.
//
// A check of the very list the last one looked at (a copy sharing its
// data: no record came or went since) goes by the folders instead of the
// records: it looks at every folder's stamp and only at the records of the
// folders that changed and at those whose file was missing last time.
//
// One check at a time, on any thread; the object keeps what it saw between
// checks.
class VanishedFileCheck
{
public:
    // Songs, videos, subtitles and pictures (one kind bit alone: a video
    // with the stream bit is left alone).
    static bool isCheckedKind(const LibraryItem &record);

    // The ids of the records of `records`, in their order, of a checked kind
    // whose file is known to be gone (the folder is there, the file is not).
    // Returns nothing once `stop` is set.
    QVector<int> goneFiles(const QList<LibraryItemPtr> &records, const std::atomic_bool &stop);

    // Takes over what a look at every record's file found, a look that
    // began at `sinceMs` (as now() counts): the files of `present` were
    // there. A later check looks again at them only where their folder
    // changed since shortly before that look; records not among them are
    // new to it.
    void trustPresent(const QList<LibraryItemPtr> &present, qint64 sinceMs);

    // How many files the last check looked at (not the folders).
    int filesLookedAt() const { return m_filesLookedAt; }

    // Milliseconds since the epoch, as file times count them.
    static qint64 now();
    // Test seam for now().
    static void setClock(std::function<qint64()> clock);

private:
    struct Folder
    {
        QString path;
        // Looked at in this round: whether a file in it can be known gone,
        // and its time stamp.
        quint64 round = 0;
        bool usable = false;
        qint64 stamp = 0;
        // The stamp under which the files marked present were seen, when
        // it was old enough to trust.
        bool settled = false;
        qint64 settledStamp = 0;
        // The names in the folder, listed once in a round that looks at all
        // of its files.
        bool listed = false;
        QSet<QString> names;
        // Where its records stand in the list last looked at.
        QVector<int> members;
    };
    struct Seen
    {
        QString path;
        int folder = -1;
        int nameAt = 0;
        bool present = false;
        quint64 round = 0;
    };

    // The folder of a file (its index), and where the file's name starts.
    int folderOf(const QString &filePath, int *nameAt);
    void look(Folder &folder);
    bool listedIn(Folder &folder, const Seen &seen);
    // Looks at the record's file if it can have changed; whether it is known
    // to be gone.
    bool lookAt(const LibraryItem &record, Seen &seen);
    // A check of the list last looked at, by its folders.
    QVector<int> goneFilesOfSameList(const QList<LibraryItemPtr> &records);
    // Ends a round: settles the folders looked at in it.
    void settleFolders();

    QHash<QString, int> m_folderIds;
    QVector<Folder> m_folders;
    QHash<int, Seen> m_seen;
    // The list the last whole check looked at (empty after a stopped one),
    // and where its records whose file was missing stand in it.
    QList<LibraryItemPtr> m_lastList;
    QVector<int> m_missingAt;
    quint64 m_round = 0;
    qint64 m_roundStart = 0;
    int m_filesLookedAt = 0;
};
