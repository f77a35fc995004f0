#pragma once

#include <QList>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

class ID3Info;
class ID3SearchTask;
class QNetworkAccessManager;

// The dispatcher of the match queue. Tasks wait here in first-in-first-out
// order; the dispatcher thread hands exactly one at a time to the GUI thread
// (where every task lives and runs) and hands over the next one only after
// the task in flight has reported. The dispatcher stays in its wait loop
// between tasks, and whether a task is in flight is kept under the queue
// mutex, so a report that comes while the dispatcher is still busy with its
// previous hand-over is never lost.
//
// addTask, doWroking, clearTasks and stop are called in the GUI thread.
class SrarchWorkerThread : public QThread
{
    Q_OBJECT
public:
    explicit SrarchWorkerThread(QObject *parent = nullptr);
    ~SrarchWorkerThread() override;

    // Queues a match of a copy of the record.
    void addTask(ID3Info *info);
    // Starts the dispatcher, or wakes it when it is already running.
    void doWroking();
    // Frees every task not yet handed over; they report nothing. A task in
    // flight runs to its end and still reports.
    void clearTasks();
    // clearTasks(), then ends the dispatcher for good; the task in flight
    // is freed without a report.
    void stop();

protected:
    void run() override;

private:
    // GUI thread: the task in flight has reached its end.
    void onTaskReported();

    // Shared by the queued tasks (GUI thread).
    QNetworkAccessManager *m_manager = nullptr;

    QMutex m_mutex;
    QWaitCondition m_condition;
    QList<ID3SearchTask *> m_queue;
    // Handed over to the GUI thread and not yet reported.
    ID3SearchTask *m_inFlight = nullptr;
    bool m_stop = false;
};
