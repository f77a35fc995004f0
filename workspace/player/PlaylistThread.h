#pragma once

#include <QList>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// The play queue's pacing worker. Next and previous steps asked for at the
// end of a song are queued here and handed back through playlistOperate()
// one at a time, in the order pushed, each no sooner than the pace interval
// (500 ms) after it was taken off the queue.
//
// The operation queue and the running flag are touched only under the mutex;
// the worker sleeps on the wait condition while the queue is empty.
// pushOperate(), start() and stop() may be called from any thread.
class PlaylistThread : public QThread
{
    Q_OBJECT

public:
    enum Operate { Next = 1, Previous = 2 };

    explicit PlaylistThread(QObject *parent = nullptr);
    // Stops the loop and waits until it has left it.
    ~PlaylistThread() override;

    // Sets the running flag and starts the thread.
    void start();
    // Queues an operation and wakes the worker.
    void pushOperate(PlaylistThread::Operate op);
    // Clears the running flag and wakes the worker; does not wait. An
    // operation already taken is still delivered, its pause cut short.
    void stop();

    // The pause before each operation is handed back, 500 ms unless a test
    // changed it; read by every worker when it takes an operation.
    static int paceIntervalMs();
    static void setPaceIntervalMs(int msec);

signals:
    void playlistOperate(int op);

protected:
    void run() override;

private:
    bool m_running = false;
    QList<Operate> m_operates;
    QMutex m_mutex;
    QWaitCondition m_condition;

    static std::atomic<int> s_paceIntervalMs;
};
