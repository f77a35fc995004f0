#pragma once

#include "lyrics/ID3Info.h"
#include "lyrics/ID3Task.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>

#include <deque>
#include <memory>

class QThreadPool;

// The writer pool of the match store: every tag write of the lyrics workspace
// is one ID3Task on a private thread pool, off the GUI thread. Writes start in
// queue order; two writes of one audio file run one after the other in queue
// order (the later one waits here until the earlier one has ended), so the
// file ends with the later write. So do the writes of songs whose lyric files
// take one name ("x.mp3" and "x.flac" beside it: an album in two formats),
// so that the later one sees the earlier one's lyric file and takes the next
// free name instead of both taking one. GUI thread, except where said.
//
// Lifetime of tasks: a task handed to the thread pool is deleted by it after
// run() (or by stopAll when it never started); a task waiting behind an
// earlier write of its file belongs to the pool. The pool keeps each task's
// shared flags, so it never follows a pointer to a task that may be gone.
//
// The writes are kept by the lyric file name of their audio file, each
// name's in queue order, and the started ones by task: queuing a write and
// taking a report cost the same whatever the number of writes queued.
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
    // The same, waiting for the running writes until they have ended,
    // however long they take: the application's end, after which a write
    // still running would read what exit() destroys and leave its working
    // copy beside the song (a write ends with its rename, or with nothing
    // of it left).
    void endAll();

public slots:
    // A task has reported: its entry goes, and a write that waited for it
    // starts. The pointer is only compared, never followed.
    void onFinish(ID3Task *task);

    // The number of writes queued and not yet reported finished (nor
    // dropped by stopAll).
    int pendingCount();

private:
    // The writes that wait for one another: those of audio files whose
    // lyric files take one name.
    static QString chainKey(const QString &audioPath);

    struct Entry
    {
        ID3Task *task = nullptr;           // compared only once started
        std::shared_ptr<ID3Task::Flags> flags;
        bool started = false;              // handed to the thread pool
    };
    // The writes of one lyric file name in queue order: the first one has
    // been started, the others wait for it.
    using Chain = std::deque<Entry>;

    // Under the mutex. Takes the first write of `file`'s chain off (it has
    // ended) and returns the next one of that file to start, if any.
    ID3Task *retireFirst(const QString &file);
    // Under the mutex. Marks the first write of `file` started and indexes
    // it; an ended write whose task's address the new one took is retired
    // first. Appends the tasks to hand to the thread pool to `startable`,
    // in order.
    void markStarted(const QString &file, QVector<ID3Task *> *startable);
    void start(const QVector<ID3Task *> &tasks);
    // stopAll's and endAll's first step: true when writes were running or
    // listed.
    bool dropWaitingWrites();

    QMutex m_mutex;
    QHash<QString, Chain> m_chains;      // by chainKey of the audio file
    QHash<ID3Task *, QString> m_started; // started tasks: the chain of each
    int m_pending = 0;
    QThreadPool *m_threadPool = nullptr;
    int m_stopWaitMs = 2000;
};
