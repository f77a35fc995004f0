#include "lyrics/ID3TaskPool.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThreadPool>

#include <thread>

ID3TaskPool::ID3TaskPool(QObject *parent)
    : QObject(parent)
    , m_threadPool(new QThreadPool(this))
{
    m_threadPool->setMaxThreadCount(threadCountFor(std::thread::hardware_concurrency()));
}

ID3TaskPool::~ID3TaskPool()
{
    qDebug() << "[id3] id3TaskPool delete";
    // Running writes end first (the thread pool waits for them); the writes
    // still waiting here never ran.
    m_threadPool->clear();
    m_threadPool->waitForDone();
    QMutexLocker locker(&m_mutex);
    for (const Chain &chain : qAsConst(m_chains)) {
        for (const Entry &entry : chain) {
            if (!entry.started)
                delete entry.task;
        }
    }
    m_chains.clear();
    m_started.clear();
    m_pending = 0;
}

ID3TaskPool *ID3TaskPool::instance()
{
    static ID3TaskPool pool;
    return &pool;
}

QString ID3TaskPool::chainKey(const QString &audioPath)
{
    // Folded: where the file system ignores letter case, "X.mp3" and
    // "x.flac" name one lyric file too.
    return ID3Task::lyricFileBase(QFileInfo(audioPath).absoluteFilePath()).toCaseFolded();
}

int ID3TaskPool::threadCountFor(unsigned hardwareThreads)
{
    return hardwareThreads < 5 ? 4 : int(hardwareThreads);
}

int ID3TaskPool::threadCount() const
{
    return m_threadPool->maxThreadCount();
}

void ID3TaskPool::setThreadCount(int count)
{
    m_threadPool->setMaxThreadCount(count);
}

int ID3TaskPool::pendingCount()
{
    QMutexLocker locker(&m_mutex);
    return m_pending;
}

void ID3TaskPool::enqueue(ID3Info *id3)
{
    if (!id3)
        return;
    auto *task = new ID3Task(nullptr);
    // Emitted on a pool thread: the slot runs later in this (the GUI) thread.
    connect(task, &ID3Task::sFinish, this, &ID3TaskPool::onFinish);
    task->setAutoDelete(true);
    task->setID3Info(*id3);
    const QString file = chainKey(id3->path);

    QVector<ID3Task *> startable;
    {
        QMutexLocker locker(&m_mutex);
        // A write of this file that has ended may still have its report on
        // the way: the new one need not wait for it.
        const auto earlier = m_chains.constFind(file);
        if (earlier != m_chains.constEnd() && earlier->front().flags->ended && retireFirst(file))
            markStarted(file, &startable);
        Chain &chain = m_chains[file];
        chain.push_back({task, task->flags(), false});
        ++m_pending;
        if (chain.size() == 1)
            markStarted(file, &startable);
    }
    start(startable);
}

void ID3TaskPool::onFinish(ID3Task *task)
{
    QVector<ID3Task *> startable;
    {
        QMutexLocker locker(&m_mutex);
        const auto found = m_started.constFind(task);
        if (found == m_started.constEnd())
            return;
        const QString file = found.value();
        const auto chain = m_chains.constFind(file);
        // The address may be a later task's by now, one still running: then
        // this report is an earlier task's, which was retired already.
        if (chain == m_chains.constEnd() || chain->front().task != task || !chain->front().flags->ended)
            return;
        if (retireFirst(file))
            markStarted(file, &startable);
    }
    start(startable);
}

ID3Task *ID3TaskPool::retireFirst(const QString &file)
{
    const auto found = m_chains.find(file);
    if (found == m_chains.end() || found->empty())
        return nullptr;
    Chain &chain = found.value();
    if (chain.front().started)
        m_started.remove(chain.front().task);
    chain.pop_front();
    --m_pending;
    if (chain.empty()) {
        m_chains.erase(found);
        return nullptr;
    }
    return chain.front().task;
}

void ID3TaskPool::markStarted(const QString &file, QVector<ID3Task *> *startable)
{
    ID3Task *task = m_chains[file].front().task;
    // A task at this address that is still indexed was deleted by the thread
    // pool, so it has ended; its report, if still on the way, finds nothing.
    const auto taken = m_started.constFind(task);
    if (taken != m_started.constEnd()) {
        const QString earlierFile = taken.value();
        if (retireFirst(earlierFile))
            markStarted(earlierFile, startable);
    }
    Entry &first = m_chains[file].front();
    first.started = true;
    m_started.insert(task, file);
    startable->append(task);
}

void ID3TaskPool::start(const QVector<ID3Task *> &tasks)
{
    for (ID3Task *task : tasks)
        m_threadPool->start(task, 0);
}

bool ID3TaskPool::dropWaitingWrites()
{
    QMutexLocker locker(&m_mutex);
    if (m_chains.isEmpty() && m_threadPool->activeThreadCount() == 0)
        return false;
    QHash<QString, Chain> running;
    for (auto it = m_chains.cbegin(); it != m_chains.cend(); ++it) {
        for (const Entry &entry : it.value()) {
            entry.flags->stop = true;
            if (!entry.started) {
                delete entry.task;
            } else if (entry.flags->ended) {
                // Done; its report may still be on its way.
            } else if (m_threadPool->tryTake(entry.task)) {
                // Not begun: it never runs and never reports. (A task not yet
                // ended is alive, so the pointer is still its own.)
                delete entry.task;
            } else {
                running[it.key()].push_back(entry);
            }
        }
    }
    // Running writes go to their end and report; they stay listed so that a
    // new write of the same file still waits for them.
    m_chains = running;
    m_started.clear();
    for (auto it = m_chains.cbegin(); it != m_chains.cend(); ++it)
        m_started.insert(it.value().front().task, it.key());
    m_pending = m_chains.size();
    return true;
}

void ID3TaskPool::stopAll()
{
    if (dropWaitingWrites() && !m_threadPool->waitForDone(m_stopWaitMs))
        qDebug() << "[id3] stopAll timeout";
}

void ID3TaskPool::endAll()
{
    if (dropWaitingWrites())
        m_threadPool->waitForDone();
}
