#include "mainwindow/ShutdownSequence.h"

#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace {
std::atomic<int> s_batchWaitMs{3000};
// How often the pool task looks at the batch worker while it waits.
const int kBatchPollMs = 1;
} // namespace

ShutdownSequence::ShutdownSequence(QObject *parent)
    : QObject(parent)
{
}

ShutdownSequence::~ShutdownSequence()
{
    // The task calls back into this object; its queued call dies with it.
    m_poolTask.waitForFinished();
}

void ShutdownSequence::setBatchWaitMs(int ms)
{
    s_batchWaitMs = ms;
}

int ShutdownSequence::batchWaitMs()
{
    return s_batchWaitMs;
}

bool ShutdownSequence::start()
{
    if (m_started)
        return false;
    m_started = true;
    const Steps steps = m_steps;
    m_poolTask = QtConcurrent::run(QThreadPool::globalInstance(), [this, steps] {
        if (steps.clearRunFlag)
            steps.clearRunFlag();
        // The batch worker stops at its next look at the flag; one that never
        // looks does not hold the application.
        if (steps.batchRunning) {
            QElapsedTimer waited;
            waited.start();
            while (steps.batchRunning() && waited.elapsed() < s_batchWaitMs)
                QThread::msleep(kBatchPollMs);
        }
        QMetaObject::invokeMethod(this, [this] { runFinishingStep(); }, Qt::QueuedConnection);
    });
    return true;
}

void ShutdownSequence::runFinishingStep()
{
    // Run once, also when the loop ended before this queued call came.
    if (m_finishing || m_finished)
        return;
    m_finishing = true;
    for (const auto &step : {m_steps.exitPage, m_steps.releaseTranslator, m_steps.tearDownPlayer,
                             m_steps.tearDownMiddleArea, m_steps.killApp}) {
        if (step)
            step();
    }
    m_finishing = false;
    m_finished = true;
    emit finished();
}

void ShutdownSequence::finishAfterEventLoop()
{
    if (m_finishing || m_finished)
        return;
    if (m_started) {
        m_poolTask.waitForFinished();
    } else {
        m_started = true;
        // The download model's end stops a batch worker that still runs.
        if (m_steps.clearRunFlag)
            m_steps.clearRunFlag();
    }
    for (const auto &step : {m_steps.tearDownPlayer, m_steps.tearDownMiddleArea}) {
        if (step)
            step();
    }
    m_finished = true;
    emit finished();
}
