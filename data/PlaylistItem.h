#pragma once

#include <QSharedPointer>
#include <QString>
#include <QVector>

// One entry of the play queue. Shared by everyone who holds its pointer: the
// player clears `valid` when the file fails to play, and every holder sees
// it. Created and changed in the GUI thread only.
class PlaylistItem
{
public:
    int id = -1;         // playlist.id; -1 while not stored
    int fileId = -1;     // the library row id (insert_time) of the audio file
    int categoryId = 1;
    QString path;        // full path of the audio file
    QString title;
    QString duration;    // as the library row stores it
    bool valid = true;   // playable; never stored
};

using PlaylistItemPtr = QSharedPointer<PlaylistItem>;
