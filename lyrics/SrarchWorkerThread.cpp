#include "lyrics/SrarchWorkerThread.h"

#include "core/CappedNetworkAccessManager.h"
#include "lyrics/ID3Info.h"
#include "lyrics/ID3SearchTask.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QMutexLocker>
#include <QNetworkAccessManager>

SrarchWorkerThread::SrarchWorkerThread(QObject *parent)
    : QThread(parent)
    , m_manager(new CappedNetworkAccessManager(this))
{
}

SrarchWorkerThread::~SrarchWorkerThread()
{
    stop();
    wait();
}

void SrarchWorkerThread::addTask(ID3Info *info)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!info)
        return;
    auto *task = new ID3SearchTask(*info);
    task->setNetworkManager(m_manager);
    connect(task, &ID3SearchTask::sNextTask, this, &SrarchWorkerThread::onTaskReported);
    QMutexLocker locker(&m_mutex);
    m_queue.append(task);
}

void SrarchWorkerThread::doWroking()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (isRunning()) {
        QMutexLocker locker(&m_mutex);
        m_condition.wakeAll();
        return;
    }
    start();
}

void SrarchWorkerThread::onTaskReported()
{
    {
        QMutexLocker locker(&m_mutex);
        m_inFlight = nullptr;
    }
    doWroking();
}

void SrarchWorkerThread::clearTasks()
{
    QList<ID3SearchTask *> dropped;
    {
        QMutexLocker locker(&m_mutex);
        dropped.swap(m_queue);
    }
    // Never handed over, they have not begun and nothing is queued for
    // them: freed here, also once the event loop has ended (the
    // application's end), where a deferred deletion would never run.
    qDeleteAll(dropped);
}

void SrarchWorkerThread::stop()
{
    clearTasks();
    ID3SearchTask *inFlight = nullptr;
    {
        QMutexLocker locker(&m_mutex);
        m_stop = true;
        m_condition.wakeAll();
        inFlight = m_inFlight;
        m_inFlight = nullptr;
    }
    // The dispatcher ends for good: the task in flight, waiting for a
    // server, is given up (its request and the call that starts it go with
    // it) instead of left to an event loop that may have ended. It has not
    // reported: a task that has frees itself and is no longer in flight.
    delete inFlight;
}

void SrarchWorkerThread::run()
{
    QMutexLocker locker(&m_mutex);
    while (!m_stop) {
        if (m_queue.isEmpty() || m_inFlight) {
            m_condition.wait(&m_mutex);
            continue;
        }
        ID3SearchTask *task = m_queue.takeFirst();
        m_inFlight = task;
        // Under the lock: once stop() has taken the task in flight, this
        // thread no longer touches it. It does not start before this
        // invocation runs, and frees itself once it has reported.
        QMetaObject::invokeMethod(task, "sendLRCRequest", Qt::QueuedConnection);
    }
    qDebug() << "[id3] spotify_worker_thread finish";
}
