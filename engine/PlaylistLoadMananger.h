#pragma once

#include "data/LibraryItem.h"

#include <QObject>
#include <QPoint>
#include <QString>

// The queue of list links (playlists, channels) whose pages are loaded and
// turned into downloads one list at a time. GUI thread.
class PlaylistLoadMananger : public QObject
{
    Q_OBJECT

public:
    // Made on first use, destroyed at process exit.
    static PlaylistLoadMananger *instance();

    // Queues a loader for the list link `url`. `item` is the list's
    // placeholder row when it is started again from the downloading list,
    // else null.
    void insertPlaylist(QString url, bool showBall, QPoint point, LibraryItemPtr item, int quality,
                        QString format);

private:
    PlaylistLoadMananger() = default;
};
