#include "workspace/player/AudioDevicePcmOutput.h"

#include "core/ProcessExit.h"
#include "workspace/player/DecodedPcmDevice.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace {

std::atomic<QThread *> s_audioThread{nullptr};

// The outputs' halves alive on the audio thread, and whether that thread
// was ended for good (endAudioThread()): no work runs there after that, and
// no output opens.
std::mutex s_outputsMutex;
std::vector<AudioOutputWorker *> s_workers;
bool s_audioThreadEnded = false;

// The audio thread: made with the first output and kept until the
// application object goes, since Qt's connection to the sound server lives
// on it (and retries from it after the server went). Each output holds it
// too, so it never ends under one. A thread that Qt still holds for a sound
// server when it is to end is left running, never waited for without a
// bound: the process ends with it. GUI thread.
std::shared_ptr<QThread> &keptAudioThread()
{
    static std::shared_ptr<QThread> thread;
    return thread;
}

std::shared_ptr<QThread> audioThread()
{
    std::shared_ptr<QThread> &kept = keptAudioThread();
    if (!kept) {
        kept = std::shared_ptr<QThread>(new QThread, [](QThread *thread) {
            thread->quit();
            if (thread->wait(AudioDevicePcmOutput::kEndWaitMs))
                delete thread;
        });
        kept->setObjectName(QStringLiteral("audio output"));
        AudioOutputWorker::questions();
        s_audioThread = kept.get();
        AudioOutputWorker::watchAudioThread(kept.get());
        kept->start();
        // Once per process: a later thread would find Qt's connection living
        // on this one.
        static const bool routineAdded = (qAddPostRoutine([] { AudioDevicePcmOutput::endAudioThread(); }), true);
        Q_UNUSED(routineAdded)
    }
    return kept;
}

// Called once Qt's sound-server connection may exist (the first device
// asked for, the first output opened): an exit() that ends the process
// while a song plays ends the audio thread before that connection goes.
void armAtExit(std::atomic_bool &armed)
{
    if (!armed.exchange(true))
        ProcessExit::arm();
}

// Qt's output turns the audio thread's event loop as it goes (its
// destructor does): work posted there meanwhile would run inside the work
// under way, closing or deleting what that still uses. It waits for that
// work to end instead, and runs in the order it was posted. Audio thread.
bool s_working = false;
std::deque<std::function<void()>> s_waitingWork;

void runInTurn(std::function<void()> work)
{
    if (s_working) {
        s_waitingWork.push_back(std::move(work));
        return;
    }
    s_working = true;
    work();
    while (!s_waitingWork.empty()) {
        const std::function<void()> next = std::move(s_waitingWork.front());
        s_waitingWork.pop_front();
        next();
    }
    s_working = false;
}

// An object living on the audio thread, to run work there. Made with the
// thread, on the GUI thread.
QObject *audioThreadHome()
{
    static QObject *home = nullptr;
    if (!home) {
        home = new QObject;
        home->moveToThread(audioThread().get());
    }
    return home;
}

} // namespace

bool AudioDevicePcmOutput::postToAudioThread(std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(s_outputsMutex);
    if (s_audioThreadEnded)
        return false;
    QObject *home = audioThreadHome();
    QMetaObject::invokeMethod(home, [work = std::move(work)] { runInTurn(work); }, Qt::QueuedConnection);
    return true;
}

bool AudioDevicePcmOutput::endAudioThread(int waitMs)
{
    QThread *thread = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_outputsMutex);
        if (s_audioThreadEnded)
            return true;
        s_audioThreadEnded = true;
        thread = s_audioThread.exchange(nullptr);
        if (thread && thread->isRunning() && QThread::currentThread() != thread) {
            // Behind what was asked of it already: every output stops and
            // lets its device go on the audio thread, where Qt's connection
            // to the sound server lives, and the thread ends.
            QMetaObject::invokeMethod(audioThreadHome(), [] {
                runInTurn([] {
                    std::vector<AudioOutputWorker *> workers;
                    {
                        std::lock_guard<std::mutex> lock(s_outputsMutex);
                        workers = s_workers;
                    }
                    for (AudioOutputWorker *worker : workers)
                        worker->close();
                    QThread::currentThread()->quit();
                });
            }, Qt::QueuedConnection);
        }
    }
    if (!thread || QThread::currentThread() == thread)
        return true;
    if (!thread->wait(qMax(0, waitMs))) {
        qWarning() << "[player] the audio thread still waits for the sound server after" << waitMs
                   << "ms: left to end with the process";
        return false;
    }
    // A question to the sound server still out ends within its time.
    AudioOutputWorker::questions().waitForDone();
    // Made in the GUI thread: dropped there only (an exit() on another
    // thread leaves the ended thread's object to the process's end).
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        keptAudioThread().reset();
    return true;
}

AudioDevicePcmOutput::AudioDevicePcmOutput(QObject *parent)
    : PcmOutput(parent)
    , m_thread(audioThread())
    , m_shared(std::make_shared<AudioOutputWorker::Shared>())
{
    audioThreadHome();
    m_worker = new AudioOutputWorker(m_shared);
    m_worker->moveToThread(m_thread.get());
    connect(m_worker, &AudioOutputWorker::opened, this, &AudioDevicePcmOutput::workerOpened, Qt::QueuedConnection);
    connect(m_worker, &AudioOutputWorker::lost, this, &AudioDevicePcmOutput::workerLost, Qt::QueuedConnection);
    std::lock_guard<std::mutex> lock(s_outputsMutex);
    s_workers.push_back(m_worker);
}

AudioDevicePcmOutput::~AudioDevicePcmOutput()
{
    disconnect(m_worker, nullptr, this, nullptr);
    wantReader(0);
    m_shared->wanted = 0;
    AudioOutputWorker *worker = m_worker;
    const auto forget = [worker] {
        std::lock_guard<std::mutex> lock(s_outputsMutex);
        s_workers.erase(std::remove(s_workers.begin(), s_workers.end(), worker), s_workers.end());
    };
    const bool posted = postToAudioThread([worker, forget] {
        forget();
        delete worker;
    });
    if (posted)
        return;
    // The audio thread has been ended: what it held is closed. Deleted here
    // once it has finished; one that Qt still holds keeps it.
    forget();
    if (m_thread->isFinished())
        delete worker;
}

bool AudioDevicePcmOutput::open(const QAudioFormat &format, QIODevice *source)
{
    m_lost = false;
    m_unanswered = false;
    if (m_source && m_source != source)
        wantReader(0);
    m_source = source;
    const quint64 opening = ++m_openings;
    m_opening = opening;
    m_opened = false;
    m_shared->wanted = opening;
    wantReader(opening);
    AudioOutputWorker *worker = m_worker;
    const qreal volume = m_volume;
    const bool posted = postToAudioThread([worker, opening, format, source, volume] {
        worker->open(opening, format, source, volume);
    });
    static std::atomic_bool armed{false};
    armAtExit(armed);
    if (!posted) {
        m_opening = 0;
        m_shared->wanted = 0;
        return false;
    }
    return true;
}

void AudioDevicePcmOutput::close()
{
    wantReader(0);
    m_opening = 0;
    m_shared->wanted = 0;
    AudioOutputWorker *worker = m_worker;
    postToAudioThread([worker] { worker->close(); });
}

void AudioDevicePcmOutput::dispose(QIODevice *source)
{
    if (!source)
        return;
    if (source == m_source) {
        wantReader(0);
        m_source = nullptr;
    }
    // Behind the closes and opens asked before: the audio thread may still
    // hold it until they have run.
    source->setParent(nullptr);
    source->moveToThread(m_thread.get());
    if (!postToAudioThread([source] { delete source; }) && m_thread->isFinished())
        delete source;
}

void AudioDevicePcmOutput::wantReader(quint64 opening)
{
    if (auto *decoded = qobject_cast<DecodedPcmDevice *>(m_source))
        decoded->wantReader(opening);
}

void AudioDevicePcmOutput::workerOpened(quint64 opening, bool ok, bool unanswered)
{
    // News of an opening closed or opened again since is none.
    if (opening != m_opening)
        return;
    if (ok) {
        m_opened = true;
        emit openEnded(true);
        return;
    }
    m_opening = 0;
    m_shared->wanted = 0;
    m_unanswered = unanswered;
    emit openEnded(false);
}

void AudioDevicePcmOutput::workerLost(quint64 opening)
{
    if (opening != m_opening || m_lost)
        return;
    m_lost = true;
    emit deviceLost();
}

void AudioDevicePcmOutput::armAfterDeviceQuery()
{
    static std::atomic_bool armed{false};
    armAtExit(armed);
}

void AudioDevicePcmOutput::setStreamQuestion(StreamQuestion question)
{
    AudioOutputWorker::setStreamQuestion(std::move(question));
}

void AudioDevicePcmOutput::setVolume(qreal volume)
{
    m_volume = volume;
    AudioOutputWorker *worker = m_worker;
    postToAudioThread([worker, volume] { worker->setVolume(volume); });
}

qint64 AudioDevicePcmOutput::heldBytes() const
{
    if (m_opening == 0 || m_shared->heldOpening != m_opening)
        return 0;
    return m_shared->held.load();
}
