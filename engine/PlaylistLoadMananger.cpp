/*
 * Keeps loaders in a map under rising numbers and lets one of them read at a time.
 * insertPlaylist() adds a loader and onLoadPageFinish() or stopLoad() removes one; all three then
 * call startNextIfIdle(), which keeps the queue moving. The mutex guards the map and is not
 * recursive, so it must be released before startNextIfIdle(), whose helpers lock it again. Removed
 * loaders are freed with deleteLater(), since they may still be running.
 */
#include "engine/PlaylistLoadMananger.h"

#include "engine/PlaylistAutoLoad.h"

#include <QDebug>
#include <QMutexLocker>

PlaylistLoadMananger *PlaylistLoadMananger::instance()
{
    static PlaylistLoadMananger manager;
    return &manager;
}

void PlaylistLoadMananger::insertPlaylist(QString url, bool showBall, QPoint point,
                                          LibraryItemPtr item, int quality, QString format)
{
    {
        QMutexLocker locker(&m_loaderMutex);
        // Only a list with a row can be recognised as queued; a null item always gets a new
        // loader.
        if (item) {
            for (PlaylistAutoLoad *loader : qAsConst(m_loaders)) {
                if (loader->getItemPtr() == item)
                    return;
            }
        }
    }
    qDebug().noquote() << "[PlaylistLoadMananger::insertPlaylist]" << url;

    auto *loader = new PlaylistAutoLoad(url, showBall, point, item, this);
    loader->setQuality(quality);
    loader->setFormat(format);
    connect(loader, &PlaylistAutoLoad::sLoadPageFinish, this,
            &PlaylistLoadMananger::onLoadPageFinish);
    {
        QMutexLocker locker(&m_loaderMutex);
        // QMap iterates by ascending key, so the rising number makes the queue first in, first
        // out.
        m_loaders.insert(m_nextUuid, loader);
        // Set before the loader can start, because its finish signal carries this number back as
        // the key.
        loader->setUuid(m_nextUuid);
        ++m_nextUuid;
    }
    startNextIfIdle();
}

bool PlaylistLoadMananger::isLoading()
{
    QMutexLocker locker(&m_loaderMutex);
    for (PlaylistAutoLoad *loader : qAsConst(m_loaders)) {
        if (loader->isLoading())
            return true;
    }
    return false;
}

PlaylistAutoLoad *PlaylistLoadMananger::getFreePlaylist()
{
    QMutexLocker locker(&m_loaderMutex);
    for (PlaylistAutoLoad *loader : qAsConst(m_loaders)) {
        if (!loader->isLoading())
            return loader;
    }
    return nullptr;
}

void PlaylistLoadMananger::startNextIfIdle()
{
    if (isLoading())
        return;
    if (PlaylistAutoLoad *next = getFreePlaylist())
        next->loadPages();
}

void PlaylistLoadMananger::onLoadPageFinish(int uuid)
{
    {
        QMutexLocker locker(&m_loaderMutex);
        const auto found = m_loaders.find(uuid);
        // The loader may have been stopped or cleared while its end was still pending; there is
        // nothing left to remove then.
        if (found == m_loaders.end())
            return;
        // The loader is still inside its own emit here, so deleting it directly would destroy it
        // under its running method.
        found.value()->deleteLater();
        m_loaders.erase(found);
    }
    startNextIfIdle();
}

void PlaylistLoadMananger::setAllPause(bool pause)
{
    QMutexLocker locker(&m_loaderMutex);
    for (PlaylistAutoLoad *loader : qAsConst(m_loaders))
        loader->setPause(pause);
}

void PlaylistLoadMananger::stopLoad(int fileId)
{
    {
        QMutexLocker locker(&m_loaderMutex);
        for (auto it = m_loaders.begin(); it != m_loaders.end(); ++it) {
            PlaylistAutoLoad *loader = it.value();
            const LibraryItemPtr item = loader->getItemPtr();
            // A loader whose placeholder row has not been made yet has no item and cannot match.
            if (!item || item->fileId != fileId)
                continue;
            // A stopped loader would wait for an answer it no longer
            // receives and block the lists behind it: it leaves the queue.
            loader->stopPages();
            loader->deleteLater();
            m_loaders.erase(it);
            // The erase has made the iterator invalid, so the loop must not advance it.
            break;
        }
    }
    startNextIfIdle();
}

void PlaylistLoadMananger::clearAll()
{
    QMutexLocker locker(&m_loaderMutex);
    for (PlaylistAutoLoad *loader : qAsConst(m_loaders)) {
        loader->stopPages();
        // Gone before a placeholder row of its own could appear.
        loader->deleteLater();
    }
    // m_nextUuid keeps counting, so a late finish from a dropped loader cannot hit a newer one.
    m_loaders.clear();
}

void PlaylistLoadMananger::deleteAll()
{
    QMutexLocker locker(&m_loaderMutex);
    for (PlaylistAutoLoad *loader : qAsConst(m_loaders)) {
        // Reading is not stopped here; a batch that still goes out before the deferred deletion
        // starts paused.
        loader->setPause(true);
        loader->deleteLater();
    }
    // Emptied: nothing is handed out afterwards.
    m_loaders.clear();
}
