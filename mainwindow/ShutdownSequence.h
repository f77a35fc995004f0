#pragma once

#include <QFuture>
#include <QObject>

#include <functional>

// The application's way out once a close has been accepted: one task on the
// global thread pool clears the download model's run flag (which ends the
// batch worker) and waits a bounded time for a running batch to stop; then
// the finishing step runs in the GUI thread, queued behind the events
// already pending: the exit page (when there is one), the translator's
// release, the player bar's and the middle area's tear-down, and the
// application's end. It runs at most once per sequence object; the main
// window owns the one of the process.
//
// Threads: start() and the finishing step run in the GUI thread, the two
// first steps on a pool thread.
class ShutdownSequence : public QObject
{
    Q_OBJECT
public:
    struct Steps
    {
        // Pool thread: clears the download model's run flag.
        std::function<void()> clearRunFlag;
        // Pool thread: a batch download still runs.
        std::function<bool()> batchRunning;
        // GUI thread, in this order.
        std::function<void()> exitPage;
        std::function<void()> releaseTranslator;
        std::function<void()> tearDownPlayer;
        std::function<void()> tearDownMiddleArea;
        std::function<void()> killApp;
    };

    explicit ShutdownSequence(QObject *parent = nullptr);
    // Waits for the pool task if it still runs (at most the batch wait).
    ~ShutdownSequence() override;

    void setSteps(const Steps &steps) { m_steps = steps; }
    const Steps &steps() const { return m_steps; }

    // Starts the sequence and returns at once; false (and nothing happens)
    // when it was started before.
    bool start();
    bool isStarted() const { return m_started; }
    // The event loop has ended without the finishing step (an update's
    // install, or anything else that ended the loop on its own): the steps
    // that must run before the main window goes run now, in the GUI thread:
    // the download model's run flag is cleared (without the wait) unless the
    // pool task ran, then the player bar's and the middle area's tear-down.
    // Nothing when the finishing step has run; the finishing step does not
    // run after it.
    void finishAfterEventLoop();
    // The finishing step is running (the exit page may be up).
    bool isFinishing() const { return m_finishing; }
    bool isFinished() const { return m_finished; }

    // The longest the pool task waits for a running batch to stop (3000 ms);
    // test seam, for the whole process.
    static void setBatchWaitMs(int ms);
    static int batchWaitMs();

signals:
    // After the last step.
    void finished();

private:
    void runFinishingStep();

    Steps m_steps;
    QFuture<void> m_poolTask;
    bool m_started = false;
    bool m_finishing = false;
    bool m_finished = false;
};
