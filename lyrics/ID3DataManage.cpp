/*
 * Keeps imported records by id and stored tags by path, each map with a mutex of its own. Matches
 * go from the item map to the dispatcher's queue or, for a single file, straight to a task. Writes
 * are counted as pending, handed to the pool and counted down when their report comes in. The
 * signals sent here are emitted after the item mutex is released, because a slot that runs at once
 * may call back into the store and the mutex is not recursive.
 */
#include "lyrics/ID3DataManage.h"

#include "data/Database.h"
#include "lyrics/ID3Database.h"
#include "lyrics/ID3SearchTask.h"
#include "lyrics/ID3TaskPool.h"
#include "lyrics/SrarchWorkerThread.h"
#include "lyrics/metadata/ID3UrlConfig.h"
#include "lyrics/metadata/SpotifySearchImpl.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QThread>

#include <atomic>

namespace {
// Set once the store exists, so that the tear-down does not make one.
std::atomic<ID3DataManage *> s_store{nullptr};
} // namespace

ID3DataManage *ID3DataManage::instance()
{
    static ID3DataManage store;
    return &store;
}

void ID3DataManage::stopThreads()
{
    ID3DataManage *store = s_store.load();
    if (!store)
        return;
    // The dispatcher is told to stop before the pool is wound down and is joined last, so it can
    // be ending while running writes finish.
    store->m_worker->stop();
    store->m_pool->endAll();
    store->m_worker->wait();
}

ID3DataManage::ID3DataManage()
    : m_database(Database::Instance())
    , m_worker(new SrarchWorkerThread())
    , m_pool(new ID3TaskPool())
{
    registerID3InfoMetaType();
    // Published once the worker and the pool exist, so stopThreads() cannot pick up a store
    // without them.
    s_store = this;
    qDebug() << "Current thread ID:" << QThread::currentThreadId();
}

ID3DataManage::~ID3DataManage()
{
    // Records still stored are left to the process's end. The threads have
    // normally been stopped already: this runs among the static destructors.
    s_store = nullptr;
    // Repeated here for an exit that did not pass through stopThreads(): both objects must be idle
    // before they are deleted.
    m_worker->stop();
    m_pool->endAll();
    m_worker->wait();
    delete m_worker;
    delete m_pool;
    QMutexLocker locker(&m_cacheMutex);
    qDeleteAll(m_cache);
    m_cache.clear();
}

void ID3DataManage::initID3()
{
    ID3Database::createID3Table();
    getAllID3Cache();
    const ID3UrlConfig *config = ID3UrlConfig::instance();
    if (!config->m_spotifyClientId.isEmpty())
        SpotifySearchImpl::getToken(config->m_spotifyClientId, config->m_spotifyClientSecret);
    else
        SpotifySearchImpl::getToken(SpotifySearchImpl::builtInClientId(), SpotifySearchImpl::builtInClientSecret());
}

void ID3DataManage::getAllID3Cache()
{
    // The query runs before the lock is taken, so lookups by path wait for the swap alone and not
    // for the database. Pointers handed out earlier by getID3InfoByCache() end with this reload.
    QMap<QString, ID3Info *> loaded = ID3Database::getAllID3Records();
    QMutexLocker locker(&m_cacheMutex);
    m_cache.swap(loaded);
    locker.unlock();
    // The records of the earlier load are nobody's but ours.
    qDeleteAll(loaded);
}

void ID3DataManage::saveUnwriteID3Records()
{
    // Must stay in step with the list `now` below: the two are compared by index.
    const QStringList keys{QStringLiteral("title"), QStringLiteral("artist"), QStringLiteral("album"),
                           QStringLiteral("genre"), QStringLiteral("date"), QStringLiteral("trackMin"),
                           QStringLiteral("trackMax"), QStringLiteral("localCover")};
    // Copies, so that the database work below can run without the item mutex.
    QList<ID3Info> changed;
    {
        QMutexLocker locker(&m_itemMutex);
        for (const ID3Info *info : qAsConst(m_items)) {
            if (info->state == StateHandled)
                continue;
            // Text that is not a JSON object gives an empty object, and a key that is absent reads
            // as an empty string. Such a record therefore counts as changed as soon as one of the
            // compared fields is filled.
            const QJsonObject imported = QJsonDocument::fromJson(info->importedTags.toUtf8()).object();
            const QStringList now{info->title, info->artist, info->album, info->genre,
                                  info->date, info->trackMin, info->trackMax, info->localCover};
            for (int i = 0; i < keys.size(); ++i) {
                if (imported.value(keys[i]).toString() != now[i]) {
                    changed.append(*info);
                    break;
                }
            }
        }
    }
    // Room is made before the inserts: with 990 rows stored and 25 changed records the excess is
    // 15, so the 15 oldest rows go first.
    const int excess = ID3Database::getID3RecordCount() + changed.size() - 1000;
    if (excess > 0)
        ID3Database::removeFrontRecords(excess);
    for (const ID3Info &info : qAsConst(changed)) {
        const QString track = info.trackMax.isEmpty() ? QString() : info.trackMin + QLatin1Char('/') + info.trackMax;
        ID3Database::insertID3Record(info.title, info.duration, info.date, info.artist, info.album, info.path,
                                     info.localCover, info.genre, track);
    }
}

void ID3DataManage::insertID3Item(ID3Info *info)
{
    if (!info)
        return;
    QMutexLocker locker(&m_itemMutex);
    if (!m_items.contains(info->id))
        m_items.insert(info->id, info);
}

void ID3DataManage::removeID3Item(int id)
{
    QMutexLocker locker(&m_itemMutex);
    // take() gives null for an unknown id, so removing one twice adds nothing to the list to be
    // freed.
    if (ID3Info *info = m_items.take(id))
        m_removed.append(info);
}

void ID3DataManage::clearAll()
{
    m_worker->clearTasks();
    // The writes queued are lyrics found (or saved) for songs the user saw:
    // they go to their end on their own copies. A write finds its record by
    // id, under the item lock, and finds it gone from here on.
    QMutexLocker locker(&m_itemMutex);
    qDeleteAll(m_items);
    m_items.clear();
    qDeleteAll(m_removed);
    m_removed.clear();
}

void ID3DataManage::writeID3Info(ID3Info *info)
{
    if (!info)
        return;
    const int id = info->id;
    {
        QMutexLocker locker(&m_itemMutex);
        // Counted before the record is queued. A quick write could otherwise report first, find no
        // entry to count down, and leave the id pending for good.
        ++m_pendingWrites[id];
        ++m_pendingWriteCount;
    }
    m_pool->enqueue(info);
    emit sWriteQueued(id);
}

void ID3DataManage::writeAllID3Info()
{
    QList<int> queued;
    {
        QMutexLocker locker(&m_itemMutex);
        // Queuing under the item mutex keeps the map steady during the walk. A write that ends
        // meanwhile waits in reportWrite() for the mutex, by which time its count is in place.
        for (ID3Info *info : qAsConst(m_items)) {
            if (info->state != StateMatched)
                continue;
            ++m_pendingWrites[info->id];
            ++m_pendingWriteCount;
            m_pool->enqueue(info);
            queued << info->id;
        }
    }
    for (int id : qAsConst(queued))
        emit sWriteQueued(id);
}

bool ID3DataManage::isWritePending(int id)
{
    QMutexLocker locker(&m_itemMutex);
    return m_pendingWrites.contains(id);
}

int ID3DataManage::pendingWrites()
{
    QMutexLocker locker(&m_itemMutex);
    return m_pendingWriteCount;
}

// Each report takes one off its id. With two writes of id 7 queued, the first report lowers its
// count from 2 to 1 and the record stays pending; the second removes the entry. The count is
// settled before the signal, so a receiver that asks isWritePending() sees the new state.
void ID3DataManage::reportWrite(int id, int ret, int kept)
{
    {
        QMutexLocker locker(&m_itemMutex);
        // A write queued on a pool of its own (not through the store) was
        // never counted.
        const auto found = m_pendingWrites.find(id);
        if (found != m_pendingWrites.end()) {
            if (--found.value() == 0)
                m_pendingWrites.erase(found);
            --m_pendingWriteCount;
        }
    }
    emit sWriteID3Finish(id, ret, kept);
}

int ID3DataManage::size()
{
    QMutexLocker locker(&m_itemMutex);
    return m_items.size();
}

// `total` is assigned, but the other three are only incremented, so the caller must pass them in
// as zero. They need not add up to `total`: handled records and those with a pending write fall
// into none of them.
void ID3DataManage::getSongTotal(int &total, int &missing, int &matched, int &failed)
{
    QMutexLocker locker(&m_itemMutex);
    total = m_items.size();
    for (const ID3Info *info : qAsConst(m_items)) {
        switch (info->state) {
        case StateMatched:
        case StateWritten:
            // Lyrics on their way into the file are not there yet.
            if (!m_pendingWrites.contains(info->id))
                ++matched;
            break;
        case StateMissing:
            ++missing;
            break;
        case StateFailed:
            ++failed;
            break;
        default:
            break;
        }
    }
}

// An empty store counts as finished.
bool ID3DataManage::isSearchFinish()
{
    QMutexLocker locker(&m_itemMutex);
    for (const ID3Info *info : qAsConst(m_items)) {
        if (info->state == StateMissing)
            return false;
    }
    return true;
}

void ID3DataManage::searchAllSongID3()
{
    QMutexLocker locker(&m_itemMutex);
    bool queued = false;
    for (ID3Info *info : qAsConst(m_items)) {
        if (info->hasLyrics())
            continue;
        m_worker->addTask(info);
        queued = true;
    }
    // The dispatcher is started after the whole batch is queued, and not at all when every record
    // has lyrics.
    if (queued)
        m_worker->doWroking();
}

void ID3DataManage::startSingleMatch(const ID3Info &info)
{
    // Not connected to the queue: a single-file match does not advance it.
    auto *task = new ID3SearchTask(info);
    task->searchLRC();
}

void ID3DataManage::searchID3(ID3Info *info, bool force)
{
    if (!info || (info->state == StateHandled && !force))
        return;
    startSingleMatch(*info);
}

void ID3DataManage::searchLrc(ID3Info *info, bool force)
{
    Q_UNUSED(force)
    if (info)
        startSingleMatch(*info);
}

// Takes no lock, so it belongs in the GUI thread, where the map is changed. The map returned is a
// snapshot, but its pointers are the store's own records and end with clearAll().
QMap<int, ID3Info *> ID3DataManage::getID3Map()
{
    return m_items;
}

ID3Info *ID3DataManage::getID3Item(int id)
{
    QMutexLocker locker(&m_itemMutex);
    return m_items.value(id, nullptr);
}

// Test and assignment share one lock, so the record cannot be cleared between them.
ID3DataManage::LyricsPathUpdate ID3DataManage::recordLyricsPath(int id, const QString &lyricsPath)
{
    QMutexLocker locker(&m_itemMutex);
    ID3Info *info = m_items.value(id, nullptr);
    const LyricsPathUpdate update = lyricsPathUpdateOf(info);
    if (update == LyricsPathRecorded)
        info->lyricsPath = lyricsPath;
    return update;
}

ID3DataManage::LyricsPathUpdate ID3DataManage::lyricsPathUpdate(int id)
{
    QMutexLocker locker(&m_itemMutex);
    return lyricsPathUpdateOf(m_items.value(id, nullptr));
}

QString ID3DataManage::recordedLyricsPath(int id, const QString &whenGone)
{
    QMutexLocker locker(&m_itemMutex);
    const ID3Info *info = m_items.value(id, nullptr);
    return info ? info->lyricsPath : whenGone;
}

// The caller must hold the item mutex, since the record is read here.
ID3DataManage::LyricsPathUpdate ID3DataManage::lyricsPathUpdateOf(const ID3Info *info)
{
    if (!info)
        return LyricsPathRecordGone;
    if (info->searchKind == SearchKindMatchAfterWrite)
        return LyricsPathMatchPending;
    return LyricsPathRecorded;
}

// `id` itself need not be stored. With ids 1, 4 and 7, both 4 and 5 lead to 7, and 7 leads to
// null.
ID3Info *ID3DataManage::getNextItem(int id)
{
    QMutexLocker locker(&m_itemMutex);
    const auto it = m_items.upperBound(id);
    return it == m_items.cend() ? nullptr : it.value();
}

ID3Info *ID3DataManage::getPreItem(int id)
{
    QMutexLocker locker(&m_itemMutex);
    // Finds the first id not below `id`, then steps back one. With ids 1, 4 and 7, asking for 5
    // lands on 7 and returns 4; asking for 1 lands on the first entry and returns null, as does an
    // empty map.
    auto it = m_items.lowerBound(id);
    if (it == m_items.begin())
        return nullptr;
    --it;
    return it.value();
}

// Closes the gap left by a record that had the position `order` and is already out of the map.
// With positions 1, 2, 4, 5 and `order` 3, the last two become 3 and 4. New positions are given in
// ascending id, whatever the old sequence was.
void ID3DataManage::resetOrder(int order)
{
    int next = order;
    for (ID3Info *info : qAsConst(m_items)) {
        if (info->order > order)
            info->order = next++;
    }
}

ID3Info *ID3DataManage::getID3InfoByCache(QString path)
{
    QMutexLocker locker(&m_cacheMutex);
    return m_cache.value(path, nullptr);
}
