#include "engine/PlaylistLoadMananger.h"

#include <QDebug>

PlaylistLoadMananger *PlaylistLoadMananger::instance()
{
    static PlaylistLoadMananger manager;
    return &manager;
}

void PlaylistLoadMananger::insertPlaylist(QString url, bool showBall, QPoint point,
                                          LibraryItemPtr item, int quality, QString format)
{
    // The page loaders are not built yet: the request is only logged.
    Q_UNUSED(showBall)
    Q_UNUSED(point)
    qDebug().noquote() << "[PlaylistLoadMananger::insertPlaylist]" << url
                       << "row" << (item ? item->fileId : -1) << "quality" << quality
                       << "format" << format;
}
