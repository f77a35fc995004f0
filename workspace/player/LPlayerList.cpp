/*
 * Holds the play queue and decides which song comes next, announcing each start through signals.
 * The end of a song goes through mediaEnded() to the worker thread, comes back in
 * onPlaylistOperate() and ends in step(), which picks the target from the mode and the current
 * index. Each such step carries the generation it was asked in; dropPendingSteps() raises the
 * generation, so older steps are ignored on return. User picks go through setCurrentIndex(), which
 * drops the pending steps first, while automatic ones call startItem() directly.
 */
#include "workspace/player/LPlayerList.h"

#include "core/FileHelpers.h"
#include "core/StoragePath.h"
#include "engine/DataManage.h"
#include "engine/Playlist.h"
#include "widgets/OwnedSingleShot.h"
#include "workspace/player/PlaylistThread.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QSet>
#include <QTimer>
#include <QUrl>

const char *const LPlayerList::kNotifyTimerName = "notifyPlayStateTimer";

namespace {
const int kDefaultVolume = 50;
} // namespace

LPlayerList::LPlayerList(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<LPlayerList::PlaybackMode>("LPlayerList::PlaybackMode");
    qRegisterMetaType<QMediaContent>("QMediaContent");
    const QTime now = QTime::currentTime();
    // Gives a seed from 0 to 59999: at 12 seconds and 345 milliseconds it is 12345.
    seedRandom(quint32(now.msec() + 1000 * now.second()));
    m_worker = new PlaylistThread(this);
    connect(m_worker, &PlaylistThread::playlistOperate, this, &LPlayerList::onPlaylistOperate);
    m_worker->start();
}

LPlayerList::~LPlayerList()
{
    // The worker has to be out of its loop before the members its steps use are destroyed.
    close();
}

void LPlayerList::seedRandom(quint32 seed)
{
    m_random.seed(seed);
}

QMediaContent LPlayerList::mediaOf(const QString &path)
{
    return QMediaContent(QUrl::fromLocalFile(path));
}

void LPlayerList::setItems(const QVector<QSharedPointer<PlaylistItem>> &items)
{
    // A step asked for in the old items has no place in the new ones.
    dropPendingSteps();
    m_items = items;
}

void LPlayerList::appendItems(const QVector<QSharedPointer<PlaylistItem>> &items)
{
    m_items += items;
}

void LPlayerList::addMedia(const QSharedPointer<PlaylistItem> &item)
{
    m_items.append(item);
}

void LPlayerList::addMedia(int fileId, const QString &title, const QString &path)
{
    if (indexOfFileId(fileId) >= 0)
        return;
    auto item = QSharedPointer<PlaylistItem>::create();
    item->id = -1;
    item->fileId = fileId;
    item->categoryId = 1;
    item->path = path;
    item->title = title;
    item->valid = true;
    m_items.append(item);
}

int LPlayerList::indexOfFileId(int fileId) const
{
    // With duplicates, which addMedia(item) lets in, the first match wins.
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i)->fileId == fileId)
            return i;
    }
    return -1;
}

bool LPlayerList::playMusic(int fileId)
{
    const int index = indexOfFileId(fileId);
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

bool LPlayerList::pauseMusic(int fileId) const
{
    const int index = indexOfFileId(fileId);
    return index >= 0 && index == m_currentIndex;
}

void LPlayerList::removeMusic(int fileId)
{
    const int index = indexOfFileId(fileId);
    if (index >= 0)
        removeMedia(index);
}

// Removing a song before the current one shifts the index, removing one after it changes nothing,
// and removing the current one starts another. With five songs and current index 2, removing index
// 0 leaves current index 1; removing index 2 in Loop mode starts index 1, or index 0 had the
// current one been first.
void LPlayerList::removeMedia(int index)
{
    const int n = m_items.size();
    if (index < 0 || index >= n)
        return;
    m_items.removeAt(index);
    if (index == m_currentIndex)
        // The song that ended has gone, and the user's removal picks the
        // next one (or none).
        dropPendingSteps();
    if (index < m_currentIndex) {
        // The playing song moved up by one; it stays the current one.
        --m_currentIndex;
        return;
    }
    // When the last song goes, the index stays at 0 over an empty queue, and currentMedia()
    // returns null.
    if (index != m_currentIndex || n - 1 == 0)
        return;
    m_currentIndex = index > 0 ? index - 1 : 0;
    // The item is already out, so the draw is over the n - 1 that remain.
    const int target = m_mode == Shuffle ? randomIndex(n - 1) : m_currentIndex;
    setCurrentIndex(target);
}

// Compacts the queue in one pass and counts the removed items ahead of the current one. With file
// ids 10 to 14, current index 3 and ids 10 and 12 leaving, before is 2 and kept is 3, so the index
// becomes 1, which is still id 13.
bool LPlayerList::removeMusics(const QVector<int> &fileIds)
{
    const QSet<int> leaving(fileIds.begin(), fileIds.end());
    const int current = m_currentIndex;
    bool currentLeft = false;
    int before = 0;
    int kept = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        if (leaving.contains(m_items.at(i)->fileId)) {
            if (i == current)
                currentLeft = true;
            else if (i < current)
                ++before;
            continue;
        }
        // kept never exceeds i, so no item is overwritten before it has been looked at.
        m_items[kept++] = m_items.at(i);
    }
    m_items.resize(kept);
    if (currentLeft) {
        m_currentIndex = -1;
        dropPendingSteps();
    } else if (current >= 0) {
        // The current song plays on, so its pending steps stay due.
        m_currentIndex = current - before;
    }
    return currentLeft;
}

void LPlayerList::setCurrentIndex(int index)
{
    if (index < 0) {
        restoreRecord();
        return;
    }
    // An index past the end is ignored and leaves the pending steps alone.
    if (index >= m_items.size())
        return;
    dropPendingSteps();
    startItem(index);
}

void LPlayerList::startItem(int index)
{
    // Set before the signals, so that a slot asking for the current item gets the new one. The
    // index must be in range; callers see to that.
    m_currentIndex = index;
    const QSharedPointer<PlaylistItem> item = m_items.at(index);
    emit currentMediaChanged(item->fileId, mediaOf(item->path), item->title);
    emit sUpdatePlayerThumbnail(item->fileId);
    emit DataManage::Instance()->sPlayMusic(item->fileId);
}

// Shows the recorded song without starting it. The fields are read in the order
// recordCurrentMediaInfo() writes them, so the two must change together. Without a readable file
// the id stays -1 and no song is shown.
void LPlayerList::restoreRecord()
{
    qint32 fileId = -1;
    qint32 position = 0;
    qint32 duration = 0;
    qint32 mode = 0;
    qint32 volume = kDefaultVolume;
    QFile file(StoragePath::defaultCurMusicInfoPath());
    if (file.open(QIODevice::ReadOnly)) {
        QDataStream in(&file);
        // A field the file lacks reads as 0.
        in >> fileId >> position >> duration >> mode >> volume;
    }
    // A missing or unknown mode is Loop; a missing or impossible volume 50.
    if (mode < Loop || mode > Repeat)
        mode = Loop;
    if (volume <= 0 || volume > 100)
        volume = kDefaultVolume;
    // The mode is taken over even when the recorded song is no longer queued; playbackModeChanged
    // is not emitted here.
    m_mode = PlaybackMode(mode);

    const int index = fileId < 0 ? -1 : indexOfFileId(fileId);
    if (index < 0)
        return;
    m_currentIndex = index;
    const QSharedPointer<PlaylistItem> item = m_items.at(index);
    emit currentMediaShow(mediaOf(item->path), item->title, qMax(0, position), duration, mode, volume);
    emit sUpdatePlayerThumbnail(item->fileId);
    // The timer's name is what dropPendingSteps() looks for to cancel the mark.
    startOwnedSingleShot(this, QString::fromLatin1(kNotifyTimerName), kNotifyPlayStateDelayMs,
                         [this] { onNotifyMusicPlayState(); });
}

void LPlayerList::onNotifyMusicPlayState()
{
    // Looked up when the timer fires, since the queue may have changed during the delay.
    if (const QSharedPointer<PlaylistItem> item = currentMedia())
        Playlist::Instance()->notifyMusicPlayState(item->fileId, Playlist::PausedState);
}

int LPlayerList::getCurrentFileId() const
{
    const QSharedPointer<PlaylistItem> item = currentMedia();
    return item ? item->fileId : -1;
}

QSharedPointer<PlaylistItem> LPlayerList::currentMedia() const
{
    // The index can be -1, or 0 over an empty queue.
    if (m_currentIndex < 0 || m_currentIndex >= m_items.size())
        return {};
    return m_items.at(m_currentIndex);
}

int LPlayerList::validCount() const
{
    int count = 0;
    for (const QSharedPointer<PlaylistItem> &item : m_items)
        count += item->valid ? 1 : 0;
    return count;
}

void LPlayerList::setPlaybackMode(LPlayerList::PlaybackMode mode)
{
    // Steps still with the worker follow the mode in force when they come back.
    m_mode = mode;
    emit playbackModeChanged(mode);
}

void LPlayerList::clear()
{
    dropPendingSteps();
    m_items.clear();
    m_currentIndex = -1;
}

void LPlayerList::recordCurrentMediaInfo(int position, int duration, int volume)
{
    const QSharedPointer<PlaylistItem> item = currentMedia();
    // Without a current item the previous record stays on disk.
    if (!item)
        return;
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    out << qint32(item->fileId) << qint32(position) << qint32(duration) << qint32(m_mode)
        << qint32(volume);
    // Rewritten several times a second while music plays: replaced whole,
    // without waiting for the disk. A lost record only loses the resume point.
    save_cache_file_atomically(StoragePath::defaultCurMusicInfoPath(), record);
}

void LPlayerList::close()
{
    if (!m_worker)
        return;
    PlaylistThread *worker = m_worker;
    // Cleared first, so mediaEnded() asks for nothing more and a second close() returns at once.
    m_worker = nullptr;
    dropPendingSteps();
    // The stop ends the worker's pause too: it hands back the step it took
    // (dropped here) and leaves its loop at once.
    worker->stop();
    worker->wait();
    worker->deleteLater();
}

int LPlayerList::randomIndex(int n)
{
    return int(m_random.bounded(quint32(n)));
}

// Works out the target for each kind of step. With three songs and current index 2, forward is 0,
// backward is 1 and same is 2. From index 0 backward stays 0, so the first song starts again.
// Without a current item forward and backward both give 0.
void LPlayerList::step(Step kind)
{
    const int n = m_items.size();
    const int c = m_currentIndex;
    const bool previous = kind == Step::UserPrevious || kind == Step::AutoPrevious
        || kind == Step::QueuedPrevious;
    // A previous step needs a second song; a next step can restart the only one.
    if (n < (previous ? 2 : 1))
        return;
    if (m_mode != Loop && m_mode != Shuffle && m_mode != Repeat)
        return;
    // Makes mediaEnded() keep going backwards until the player clears the flag.
    if (previous)
        m_backward = true;
    if (m_mode == Shuffle) {
        // The draw may give the current song again.
        startItem(randomIndex(n));
        return;
    }
    const int forward = (c + 1) % n;
    const int backward = qMax(c - 1, 0) % n;
    const int same = c % n;
    int target = c;
    switch (kind) {
    case Step::UserNext:
        target = forward;
        break;
    case Step::AutoNext:
    case Step::QueuedNext:
        target = m_mode == Loop ? forward : c;
        break;
    case Step::UserPrevious:
        target = backward;
        break;
    case Step::AutoPrevious:
    case Step::QueuedPrevious:
        target = m_mode == Loop ? backward : c;
        break;
    case Step::RemoveUser:
        // After a removal the following song has moved into index c, so Loop starts that index;
        // with three songs left and c at 3 it wraps to 0.
        target = m_mode == Loop ? same : forward;
        break;
    case Step::RemoveAuto:
        target = m_mode == Loop ? same : c;
        break;
    }
    // c is -1 without a current item: Repeat then restores the record.
    if (target < 0)
        setCurrentIndex(target);
    else
        startItem(target);
}

void LPlayerList::nextMedia(bool manual)
{
    if (manual)
        dropPendingSteps();
    step(manual ? Step::UserNext : Step::AutoNext);
}

void LPlayerList::preMedia(bool manual)
{
    if (manual)
        dropPendingSteps();
    step(manual ? Step::UserPrevious : Step::AutoPrevious);
}

void LPlayerList::nextMediaByRemove(bool manual)
{
    if (manual)
        dropPendingSteps();
    step(manual ? Step::RemoveUser : Step::RemoveAuto);
}

void LPlayerList::dropPendingSteps()
{
    // The entries stay in m_pendingSteps, because the worker still hands back one operation for
    // each and the two must stay paired.
    ++m_generation;
    // The restored song's paused mark is due only while the user has done
    // nothing: once a song plays, the mark would show it paused.
    delete findChild<QTimer *>(QString::fromLatin1(kNotifyTimerName), Qt::FindDirectChildrenOnly);
}

void LPlayerList::mediaEnded()
{
    // With no playable item left, no step is asked for, so the queue does not go on from one
    // unplayable song to the next.
    if (!m_worker || validCount() == 0)
        return;
    // A step stamped 4 is dropped if a pick has raised the generation to 5 by the time it returns.
    m_pendingSteps.enqueue(m_generation);
    m_worker->pushOperate(m_backward ? PlaylistThread::Previous : PlaylistThread::Next);
}

void LPlayerList::onPlaylistOperate(int op)
{
    // The worker hands the steps back in the order they were asked for. One
    // asked for before a pick of the user's is dropped; an operation that
    // no end of song asked for is applied as it comes.
    if (!m_pendingSteps.isEmpty() && m_pendingSteps.dequeue() != m_generation)
        return;
    if (op == PlaylistThread::Next)
        step(Step::QueuedNext);
    else if (op == PlaylistThread::Previous)
        step(Step::QueuedPrevious);
}
