/*
 * Tests how a Stdthread drives the threadRunClass callback it is given, from start through stop to
 * destruction. A recording worker counts what happens on its own thread, and the test thread
 * compares the counts once the thread has been joined by wait() or by its destructor. Where a
 * worker is used it is declared before the thread, because the thread's destructor still calls
 * threadStop() on it.
 */
#include "core/Stdthread.h"
#include "core/threadRunClass.h"
#include "tests/support/TestEnvironment.h"

#include <QSemaphore>

#include <atomic>
#include <memory>

namespace {

// A worker in the shape of the batch worker: it works in units until the
// stop flag is up, or for a fixed number of units, and records everything.
class RecordingWorker : public threadRunClass
{
public:
    // A negative count means no limit, so such a worker leaves its loop only through the stop flag
    // of `thread`, which has to be set before start().
    explicit RecordingWorker(int units = -1)
        : m_units(units)
    {
    }

    void threadCallbackFunc() override
    {
        calls.fetchAndAddOrdered(1);
        workerThread = QThread::currentThread();
        // The flag is read only between units, so a unit that has begun is finished before the
        // loop ends.
        for (int done = 0; (m_units < 0 || done < m_units) && !(thread && thread->isStopRequested()); ++done) {
            unitsStarted.fetchAndAddOrdered(1);
            firstUnitStarted.release();
            QThread::msleep(20);
            unitsFinished.fetchAndAddOrdered(1);
        }
        returned.storeRelease(1);
    }

    void threadStop() override
    {
        stops.fetchAndAddOrdered(1);
        // The acquire pairs with the storeRelease() at the end of threadCallbackFunc(): reading 1
        // means the loop was over before the stop call.
        returnedBeforeStop = returned.loadAcquire() == 1;
        stopThread = QThread::currentThread();
    }

    Stdthread *thread = nullptr;
    QAtomicInt calls;
    QAtomicInt unitsStarted;
    QAtomicInt unitsFinished;
    QAtomicInt returned;
    QAtomicInt stops;
    QSemaphore firstUnitStarted;
    bool returnedBeforeStop = false;
    QThread *workerThread = nullptr;
    QThread *stopThread = nullptr;

private:
    const int m_units;
};

// Lets a test raise the stop flag without destroying the thread.
class StoppableThread : public Stdthread
{
public:
    using Stdthread::requestStop;
};

} // namespace

class TestStdthread : public QObject
{
    Q_OBJECT

private slots:
    void destructorStopsLoopJoinsThenCallsStop()
    {
        RecordingWorker worker;
        auto thread = std::make_unique<Stdthread>();
        worker.thread = thread.get();
        thread->setCallback(&worker);
        QVERIFY(!thread->isStopRequested());
        thread->start();
        // Waits until the worker is inside a unit, so the destructor below meets a running loop
        // and not a thread that has yet to begin.
        QVERIFY(worker.firstUnitStarted.tryAcquire(1, 5000));

        thread.reset();
        QCOMPARE(worker.calls.loadAcquire(), 1);
        QVERIFY(worker.unitsStarted.loadAcquire() >= 1);
        // The unit in progress when the flag went up was finished, no more.
        QCOMPARE(worker.unitsFinished.loadAcquire(), worker.unitsStarted.loadAcquire());
        QCOMPARE(worker.stops.loadAcquire(), 1);
        QVERIFY(worker.returnedBeforeStop);
        QVERIFY(worker.workerThread != QThread::currentThread());
        QCOMPARE(worker.stopThread, QThread::currentThread());
    }

    void neverStartedThreadIsDestroyedAtOnce()
    {
        RecordingWorker worker;
        {
            Stdthread thread;
            thread.setCallback(&worker);
        }
        QCOMPARE(worker.calls.loadAcquire(), 0);
        QCOMPARE(worker.stops.loadAcquire(), 1);
    }

    void runAfterStopDoesNotCallBack()
    {
        RecordingWorker worker;
        {
            StoppableThread thread;
            thread.setCallback(&worker);
            thread.requestStop();
            QVERIFY(thread.isStopRequested());
            thread.start();
            QVERIFY(thread.wait(5000));
        }
        QCOMPARE(worker.calls.loadAcquire(), 0);
        QCOMPARE(worker.stops.loadAcquire(), 1);
    }

    void finishedThreadRunsAgain()
    {
        RecordingWorker worker(2);
        {
            Stdthread thread;
            worker.thread = &thread;
            thread.setCallback(&worker);
            // The counters are not reset between rounds: calls go 1, 2 and finished units 2, 4.
            for (int round = 1; round <= 2; ++round) {
                thread.start();
                QVERIFY(thread.wait(5000));
                QCOMPARE(worker.calls.loadAcquire(), round);
                QCOMPARE(worker.unitsFinished.loadAcquire(), 2 * round);
            }
            // Coming to an end by itself is no stop: threadStop() is called only when the thread
            // is destroyed.
            QCOMPARE(worker.stops.loadAcquire(), 0);
        }
        QCOMPARE(worker.stops.loadAcquire(), 1);
    }

    void withoutCallbackNothingHappens()
    {
        Stdthread thread;
        thread.start();
        QVERIFY(thread.wait(5000));
        QVERIFY(thread.isFinished());
    }
};

SONGVANE_TEST_MAIN(TestStdthread)
#include "tst_stdthread.moc"
