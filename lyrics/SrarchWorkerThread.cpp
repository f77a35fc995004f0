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
        m_inFlight = false;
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
    for (ID3SearchTask *task : qAsConst(dropped)) {
        // Without an event loop (at process exit) nothing would run a
        // deferred deletion.
        if (QCoreApplication::instance())
            task->deleteLater();
        else
            delete task;
    }
}

void SrarchWorkerThread::stop()
{
    clearTasks();
    QMutexLocker locker(&m_mutex);
    m_stop = true;
    m_condition.wakeAll();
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
        m_inFlight = true;
        locker.unlock();
        // The task is no longer in the queue, so nothing but itself frees it,
        // and it does not start before this invocation runs.
        QMetaObject::invokeMethod(task, "sendLRCRequest", Qt::QueuedConnection);
        locker.relock();
    }
    qDebug() << "[id3] spotify_worker_thread finish";
}
