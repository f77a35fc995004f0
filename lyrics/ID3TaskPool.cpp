#include "lyrics/ID3TaskPool.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>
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
    for (const Entry &entry : qAsConst(m_tasks)) {
        if (!entry.started)
            delete entry.task;
    }
    m_tasks.clear();
}

ID3TaskPool *ID3TaskPool::instance()
{
    static ID3TaskPool pool;
    return &pool;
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

void ID3TaskPool::enqueue(ID3Info *id3)
{
    if (!id3)
        return;
    auto *task = new ID3Task(nullptr);
    // Emitted on a pool thread: the slot runs later in this (the GUI) thread.
    connect(task, &ID3Task::sFinish, this, &ID3TaskPool::onFinish);
    task->setAutoDelete(true);
    task->setID3Info(*id3);

    QVector<ID3Task *> startable;
    {
        QMutexLocker locker(&m_mutex);
        m_tasks.append({task, QFileInfo(id3->path).absoluteFilePath(), task->flags(), false});
        startable = takeStartable();
    }
    start(startable);
}

void ID3TaskPool::onFinish(ID3Task *task)
{
    QVector<ID3Task *> startable;
    {
        QMutexLocker locker(&m_mutex);
        for (int i = 0; i < m_tasks.size(); ++i) {
            if (m_tasks[i].started && m_tasks[i].task == task && m_tasks[i].flags->ended) {
                m_tasks.remove(i);
                break;
            }
        }
        startable = takeStartable();
    }
    start(startable);
}

QVector<ID3Task *> ID3TaskPool::takeStartable()
{
    QSet<QString> busy;
    QVector<ID3Task *> startable;
    for (int i = 0; i < m_tasks.size();) {
        Entry &entry = m_tasks[i];
        if (entry.started && entry.flags->ended) {
            // Its report may still be on its way; onFinish then finds nothing.
            m_tasks.remove(i);
            continue;
        }
        if (!busy.contains(entry.file)) {
            if (!entry.started) {
                entry.started = true;
                startable.append(entry.task);
            }
            busy.insert(entry.file);
        }
        // Otherwise it waits for the earlier write of its file.
        ++i;
    }
    return startable;
}

void ID3TaskPool::start(const QVector<ID3Task *> &tasks)
{
    for (ID3Task *task : tasks)
        m_threadPool->start(task, 0);
}

void ID3TaskPool::stopAll()
{
    QMutexLocker locker(&m_mutex);
    if (m_tasks.isEmpty() && m_threadPool->activeThreadCount() == 0)
        return;
    QVector<Entry> running;
    for (const Entry &entry : qAsConst(m_tasks)) {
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
            running.append(entry);
        }
    }
    // Running writes go to their end and report; they stay listed so that a
    // new write of the same file still waits for them.
    m_tasks = running;
    if (!m_threadPool->waitForDone(m_stopWaitMs))
        qDebug() << "[id3] stopAll timeout";
}
