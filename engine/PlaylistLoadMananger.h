#pragma once

#include "data/LibraryItem.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPoint>
#include <QString>

class PlaylistAutoLoad;

// The queue of list links (playlists, channels, accounts) whose pages are
// read and turned into downloads one list at a time: the first loader starts
// at once, each following one when the loader before it has finished or was
// stopped. The downloading list pauses, stops and empties the loaders with
// its tasks. GUI thread.
class PlaylistLoadMananger : public QObject
{
    Q_OBJECT

public:
    // Made on first use, destroyed at process exit.
    static PlaylistLoadMananger *instance();

    // Queues a loader for the list link `url`. `item` is the list's
    // placeholder row when it is started again from the downloading list,
    // else null; a row some queued loader already holds is not queued twice.
    void insertPlaylist(QString url, bool showBall, QPoint point, LibraryItemPtr item, int quality,
                        QString format);
    // Whether some queued loader is reading its list.
    bool isLoading();
    // The first queued loader not reading, or null.
    PlaylistAutoLoad *getFreePlaylist();
    // The batches the loaders send from now on start paused (or not).
    void setAllPause(bool pause);
    // Stops and drops the loader of that row, then starts the next one.
    void stopLoad(int fileId);
    // Stops and drops every loader.
    void clearAll();
    // The exit step: every loader goes, and none is handed out afterwards.
    void deleteAll();

signals:
    // Declared for the downloading list; never emitted.
    void sClearAll();

public slots:
    void onLoadPageFinish(int uuid);

private:
    PlaylistLoadMananger() = default;
    void startNextIfIdle();

    QMutex m_loaderMutex;
    QMap<int, PlaylistAutoLoad *> m_loaders;
    int m_nextUuid = 0;
};
