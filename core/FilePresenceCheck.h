#pragma once

#include <QHash>
#include <QString>

// file_exists() and file_known_gone() for the many files of a library: one
// lstat() a file, and the folder of a missing file looked at once for all the
// files missing from it. Plain absolute paths (the library's) are looked at
// directly, without Qt's file engine and its look at the working folder;
// any other path gets the two functions' own answer. Kept for one go over a
// list: a folder is not looked at again. One thread.
class FilePresenceCheck
{
public:
    enum State {
        // Something is at the path (file_exists(): a link that leads
        // nowhere too).
        Present,
        // Nothing is, and its folder is there and can be listed
        // (file_known_gone()).
        KnownGone,
        // Nothing is, under a folder that is missing or closed, or the path
        // is empty: the file may still be there.
        Unknown,
    };

    State state(const QString &path);

private:
    // Whether a file missing from the folder is known to be gone.
    bool folderUsable(const QString &folder);

    QHash<QString, bool> m_folders;
};
