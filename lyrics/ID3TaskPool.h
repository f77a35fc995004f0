#pragma once

#include "lyrics/ID3Info.h"
#include "lyrics/ID3Task.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

class QThreadPool;

// The writer pool of the match store: every tag write of the lyrics workspace
// is one ID3Task on a private thread pool, off the GUI thread. Writes start in
// queue order; two writes of one audio file run one after the other in queue
// order (the later one waits here until the earlier one has ended), so the
// file ends with the later write. GUI thread, except where said.
//
// Lifetime of tasks: a task handed to the thread pool is deleted by it after
// run() (or by stopAll when it never started); a task waiting behind an
// earlier write of its file belongs to the pool. The pool keeps each task's
// shared flags, so it never follows a pointer to a task that may be gone.
class ID3TaskPool : public QObject
{
    Q_OBJECT
public:
    explicit ID3TaskPool(QObject *parent = nullptr);
    ~ID3TaskPool() override;

    // A process-wide pool; the match store keeps its own.
    static ID3TaskPool *instance();

    // Threads for a machine with `hardwareThreads`: that number, or 4 when
    // it is below 5 (0 stands for unknown).
    static int threadCountFor(unsigned hardwareThreads);
    int threadCount() const;
    // Benchmark seam: another thread count than the machine's.
    void setThreadCount(int count);
    // Test seam: how long stopAll waits for running writes (2000 ms).
    void setStopWaitMs(int ms) { m_stopWaitMs = ms; }

    // Queues one write of a copy of the record; later changes of the record
    // do not reach the write.
    void enqueue(ID3Info *id3);

    // Cancels every write that has not begun (they never report) and waits
    // up to 2000 ms for the running ones, which still report. Returns at once
    // on an idle pool.
    void stopAll();

public slots:
    // A task has reported: its entry goes, and a write that waited for it
    // starts. The pointer is only compared, never followed.
    void onFinish(ID3Task *task);

private:
    struct Entry
    {
        ID3Task *task = nullptr;           // compared only once started
        QString file;                      // the audio file it writes
        std::shared_ptr<ID3Task::Flags> flags;
        bool started = false;              // handed to the thread pool
    };

    // Under the mutex: drops the entries of ended tasks and returns the
    // waiting tasks that may start now (no unended write of their file).
    QVector<ID3Task *> takeStartable();
    void start(const QVector<ID3Task *> &tasks);

    QMutex m_mutex;
    QVector<Entry> m_tasks; // queue order
    QThreadPool *m_threadPool = nullptr;
    int m_stopWaitMs = 2000;
};
