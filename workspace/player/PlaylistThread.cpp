#include "workspace/player/PlaylistThread.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

std::atomic<int> PlaylistThread::s_paceIntervalMs{500};

PlaylistThread::PlaylistThread(QObject *parent)
    : QThread(parent)
{
}

PlaylistThread::~PlaylistThread()
{
    stop();
    // A running thread must never be destroyed; stop() wakes the loop, also
    // in its pause, and it ends at once.
    wait();
}

int PlaylistThread::paceIntervalMs()
{
    return s_paceIntervalMs.load();
}

void PlaylistThread::setPaceIntervalMs(int msec)
{
    s_paceIntervalMs.store(qMax(0, msec));
}

void PlaylistThread::start()
{
    {
        QMutexLocker lock(&m_mutex);
        m_running = true;
    }
    QThread::start(QThread::InheritPriority);
}

void PlaylistThread::pushOperate(PlaylistThread::Operate op)
{
    QMutexLocker lock(&m_mutex);
    m_operates.append(op);
    m_condition.wakeOne();
}

void PlaylistThread::stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_running = false;
        m_condition.wakeAll();
    }
    exit(0);
}

void PlaylistThread::run()
{
    m_mutex.lock();
    while (m_running) {
        if (m_operates.isEmpty()) {
            m_condition.wait(&m_mutex);
            continue;
        }
        const Operate op = m_operates.takeFirst();
        // The pause; stop() ends it at once, so that the thread ends with
        // its owner, and the operation taken is still handed back.
        const QDeadlineTimer pause(paceIntervalMs());
        while (m_running && !pause.hasExpired())
            m_condition.wait(&m_mutex, pause);
        m_mutex.unlock();
        emit playlistOperate(op);
        m_mutex.lock();
    }
    m_mutex.unlock();
}
