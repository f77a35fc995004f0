#include "workspace/player/AudioDevicePcmOutput.h"

#include "core/ProcessExit.h"
#include "platform/SoundOutputCheck.h"
#include "workspace/player/DecodedPcmDevice.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace {

std::atomic<QThread *> s_audioThread{nullptr};

// The outputs alive, and whether the audio thread was ended for good
// (endAudioThread()): no work runs there after that, and no output opens.
std::mutex s_outputsMutex;
std::vector<AudioDevicePcmOutput *> s_outputs;
bool s_audioThreadEnded = false;

// Qt 5's sound-server connection (its pulse plug-in's engine, an object
// living on the audio thread) asks the server again 3 s after it went, but
// only once when the server's socket is not there yet: a server back later
// is never found again. The engine is met when the server goes (its notice
// of the failure is an event on the audio thread); while it has no retry
// of its own under way, a failed open asks it to connect again. Audio
// thread only, but for the callback's filter.
QObject *s_soundServerLink = nullptr;
QElapsedTimer s_linkBusy; // since the link last acted (or was asked to)

bool watchAudioThreadEvents(void **data)
{
    if (QThread::currentThread() != s_audioThread)
        return false;
    auto *receiver = static_cast<QObject *>(data[0]);
    const auto *event = static_cast<QEvent *>(data[1]);
    if (event->type() != QEvent::MetaCall && event->type() != QEvent::Timer)
        return false;
    const char *name = receiver->metaObject()->className();
    if (event->type() == QEvent::MetaCall && std::strcmp(name, "QPulseAudioEngine") == 0) {
        s_soundServerLink = receiver;
        s_linkBusy.start();
    } else if (event->type() == QEvent::Timer && std::strcmp(name, "QSingleShotTimer") == 0) {
        // The engine's own retry.
        s_linkBusy.start();
    }
    return false;
}

// The name Qt's connection to the sound server gives itself.
QByteArray qtClientName()
{
    return "QtPulseAudio:" + QByteArray::number(QCoreApplication::applicationPid());
}

// What asks the sound server about an output that takes no samples: the
// test's, when one is set.
std::mutex s_streamQuestionMutex;
AudioDevicePcmOutput::StreamQuestion s_streamQuestion;

SoundServerAnswer askForStream(const QByteArray &client, int timeoutMs)
{
    AudioDevicePcmOutput::StreamQuestion question;
    {
        std::lock_guard<std::mutex> lock(s_streamQuestionMutex);
        question = s_streamQuestion;
    }
    return question ? question(client, timeoutMs) : sound_client_has_stream(client, timeoutMs);
}

// Where the sound server is asked about an output that takes no samples:
// neither the audio thread, which feeds Qt's output, nor the GUI thread
// waits for its answer. Made on the GUI thread with the audio thread.
QThreadPool &soundServerQuestions()
{
    static QThreadPool pool;
    return pool;
}

// Asks Qt's sound-server connection to connect again where it has given
// up; true when it was asked. Only where the server answers that it is not
// connected: asked while it is, it makes a second connection beside the
// first, whose thread goes on writing the same devices' names (freed under
// the other's reading) and which is never freed. Audio thread.
bool reviveSoundServerLink()
{
    constexpr qint64 kOwnRetryMs = 3500;
    constexpr int kAskMs = 1000;
    if (!s_soundServerLink || (s_linkBusy.isValid() && s_linkBusy.elapsed() < kOwnRetryMs))
        return false;
    if (sound_server_clients_named(qtClientName(), kAskMs) != 0)
        return false;
    s_linkBusy.start();
    return QMetaObject::invokeMethod(s_soundServerLink, "prepare", Qt::DirectConnection);
}

// The audio thread: made with the first output and kept until the
// application object goes, since Qt's connection to the sound server lives
// on it (and retries from it after the server went). Each output holds it
// too, so it never ends under one. GUI thread.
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
            thread->wait();
            delete thread;
        });
        kept->setObjectName(QStringLiteral("audio output"));
        soundServerQuestions();
        s_audioThread = kept.get();
        static const bool watched = QInternal::registerCallback(QInternal::EventNotifyCallback, watchAudioThreadEvents);
        Q_UNUSED(watched)
        kept->start();
        // Once per process: a later thread would find Qt's connection living
        // on this one.
        static const bool routineAdded = (qAddPostRoutine(AudioDevicePcmOutput::endAudioThread), true);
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

// An object living on the audio thread, to run work there.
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

bool AudioDevicePcmOutput::runOnAudioThread(const std::function<void()> &work)
{
    // Held while the work runs: the audio thread is not ended under it.
    std::lock_guard<std::mutex> lock(s_outputsMutex);
    if (s_audioThreadEnded)
        return false;
    QObject *home = audioThreadHome();
    Q_ASSERT(QThread::currentThread() != home->thread());
    QMetaObject::invokeMethod(home, work, Qt::BlockingQueuedConnection);
    return true;
}

void AudioDevicePcmOutput::endAudioThread()
{
    QThread *thread = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_outputsMutex);
        if (s_audioThreadEnded)
            return;
        s_audioThreadEnded = true;
        thread = s_audioThread.exchange(nullptr);
        if (thread && thread->isRunning() && QThread::currentThread() != thread) {
            // Every output stops and lets its device go on the audio thread,
            // where Qt's connection to the sound server lives.
            const std::vector<AudioDevicePcmOutput *> outputs = s_outputs;
            QMetaObject::invokeMethod(audioThreadHome(), [outputs] {
                for (AudioDevicePcmOutput *output : outputs)
                    output->closeHere();
            }, Qt::BlockingQueuedConnection);
        }
    }
    if (!thread || QThread::currentThread() == thread)
        return;
    thread->quit();
    thread->wait();
    // A question to the sound server still out ends within its time.
    soundServerQuestions().waitForDone();
    // Made in the GUI thread: dropped there only (an exit() on another
    // thread leaves the ended thread's object to the process's end).
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        keptAudioThread().reset();
}

struct AudioDevicePcmOutput::AnswerPlace
{
    std::mutex mutex;
    // The output's home on the audio thread, where an answer is delivered,
    // and the output; both null once it goes.
    QObject *home = nullptr;
    AudioDevicePcmOutput *output = nullptr;
};

AudioDevicePcmOutput::AudioDevicePcmOutput(QObject *parent)
    : PcmOutput(parent)
    , m_thread(audioThread())
    , m_answerPlace(std::make_shared<AnswerPlace>())
{
    {
        std::lock_guard<std::mutex> lock(s_outputsMutex);
        s_outputs.push_back(this);
    }
    runOnAudioThread([this] {
        m_home = new QObject;
        m_heldTimer = new QTimer(m_home);
        m_heldTimer->setInterval(kHeldSampleMs);
        connect(m_heldTimer, &QTimer::timeout, m_home, [this] { sampleHeld(); });
        std::lock_guard<std::mutex> lock(m_answerPlace->mutex);
        m_answerPlace->home = m_home;
        m_answerPlace->output = this;
    });
}

AudioDevicePcmOutput::~AudioDevicePcmOutput()
{
    {
        // An answer still out finds no output; one already delivered runs
        // on the audio thread before the work below.
        std::lock_guard<std::mutex> lock(m_answerPlace->mutex);
        m_answerPlace->home = nullptr;
        m_answerPlace->output = nullptr;
    }
    const bool ran = runOnAudioThread([this] {
        closeHere();
        delete m_home;
        m_home = nullptr;
    });
    // The audio thread has ended, this output closed with it: what lived
    // there is no thread's any more.
    if (!ran)
        delete m_home;
    std::lock_guard<std::mutex> lock(s_outputsMutex);
    s_outputs.erase(std::remove(s_outputs.begin(), s_outputs.end(), this), s_outputs.end());
}

bool AudioDevicePcmOutput::open(const QAudioFormat &format, QIODevice *source)
{
    bool opened = false;
    runOnAudioThread([&] { opened = openHere(format, source); });
    static std::atomic_bool armed{false};
    armAtExit(armed);
    return opened;
}

void AudioDevicePcmOutput::armAfterDeviceQuery()
{
    static std::atomic_bool armed{false};
    armAtExit(armed);
}

void AudioDevicePcmOutput::setStreamQuestion(StreamQuestion question)
{
    std::lock_guard<std::mutex> lock(s_streamQuestionMutex);
    s_streamQuestion = std::move(question);
}

bool AudioDevicePcmOutput::openHere(const QAudioFormat &format, QIODevice *source)
{
    if (startHere(format, source))
        return true;
    // The sound server may be back where Qt's connection gave up on it; one
    // that has not answered is there, only slow.
    return !m_unanswered && reviveSoundServerLink() && startHere(format, source);
}

bool AudioDevicePcmOutput::startHere(const QAudioFormat &format, QIODevice *source)
{
    closeHere();
    m_unanswered = false;
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    // Qt's sound-server output (its default realm here) waits for ever on a
    // stream the server refuses, as it does for a device that has just
    // gone: the server is asked first whether the device is still there.
    // No server to ask: Qt's output finds that by itself.
    SoundServerAnswer answer = SoundServerAnswer::Yes;
    if (!device.isNull() && device.realm() == QLatin1String("default"))
        answer = sound_output_exists(device.deviceName().toUtf8(), kDeviceCheckMs);
    if (answer == SoundServerAnswer::NoAnswer) {
        // A busy or held server: the device is asked for again, unsaid.
        if (!m_saidUnanswered) {
            qWarning() << "[player] the sound server did not say within" << kDeviceCheckMs
                       << "ms whether the audio device is there";
        }
        m_saidUnanswered = true;
        m_unanswered = true;
        return false;
    }
    m_saidUnanswered = false;
    if (device.isNull() || answer == SoundServerAnswer::No || !device.isFormatSupported(format)) {
        // Said once while the player asks again and again for one.
        if (!m_saidNoDevice)
            qWarning() << "[player] no audio device plays" << format;
        m_saidNoDevice = true;
        return false;
    }
    m_lost = false;
    m_held = 0;
    auto *output = new QAudioOutput(device, format, m_home);
    output->setBufferSize(format.bytesForDuration(qint64(kBufferMs) * 1000));
    applyVolume(output, source, m_volume);
    connect(output, &QAudioOutput::stateChanged, m_home, [this, output](QAudio::State state) {
        if (output == m_output)
            stateChangedHere(state);
    });
    m_output = output;
    m_source = source;
    ++m_opening;
    m_takenUs = 0;
    m_stalledTurns = 0;
    m_stallQuestions = 0;
    m_stalledSince.start();
    // What start() reports of a failed open is no lost device.
    m_stopping = true;
    output->start(source);
    m_stopping = false;
    if (output->error() != QAudio::NoError || output->state() == QAudio::StoppedState) {
        if (!m_saidNoDevice)
            qWarning() << "[player] the audio device cannot be opened:" << output->error();
        m_saidNoDevice = true;
        closeHere();
        m_lost = false;
        return false;
    }
    m_heldTimer->start();
    m_saidNoDevice = false;
    return true;
}

void AudioDevicePcmOutput::close()
{
    runOnAudioThread([this] { closeHere(); });
}

void AudioDevicePcmOutput::closeHere()
{
    if (!m_heldTimer)
        return;
    m_heldTimer->stop();
    m_held = 0;
    QAudioOutput *output = m_output;
    if (!output)
        return;
    // Forgotten first: the output's destructor turns the event loop, where
    // its own notices, the timer above and an answer of the sound server
    // must find nothing to act on.
    m_output = nullptr;
    m_source = nullptr;
    ++m_opening;
    m_stopping = true;
    output->stop();
    delete output;
    m_stopping = false;
}

void AudioDevicePcmOutput::stateChangedHere(QAudio::State state)
{
    if (m_stopping)
        return;
    const QAudio::Error error = m_output->error();
    if (state == QAudio::IdleState) {
        // Ran dry: everything it took has been heard.
        m_held = 0;
        return;
    }
    if (state != QAudio::StoppedState && error != QAudio::FatalError)
        return;
    // Nobody asked it to stop: the device or the sound server went.
    qWarning() << "[player] the audio device went:" << error;
    wentHere();
}

void AudioDevicePcmOutput::wentHere()
{
    m_heldTimer->stop();
    m_held = 0;
    if (!m_lost.exchange(true))
        QMetaObject::invokeMethod(this, [this] { emit deviceLost(); }, Qt::QueuedConnection);
}

bool AudioDevicePcmOutput::streamFailedHere()
{
    // The sound server may end the stream alone (its device went and no
    // other took the stream): Qt's output only logs it and stays active,
    // and its stream then has no room, not even none.
    const QAudio::State state = m_output->state();
    if ((state != QAudio::ActiveState && state != QAudio::IdleState) || m_output->bytesFree() >= 0)
        return false;
    qWarning() << "[player] the sound server ended the audio stream";
    wentHere();
    return true;
}

void AudioDevicePcmOutput::sampleHeld()
{
    if (!m_output || m_lost || streamFailedHere())
        return;
    const QAudio::State state = m_output->state();
    switch (state) {
    case QAudio::ActiveState:
        m_held = qMax(0, m_output->bufferSize() - m_output->bytesFree());
        break;
    case QAudio::IdleState:
    case QAudio::StoppedState:
        m_held = 0;
        break;
    case QAudio::SuspendedState:
    case QAudio::InterruptedState:
        // What it holds waits with it.
        break;
    }

    // Qt's output writes only as the sound server asks for samples: one
    // that takes nothing while it plays and samples wait for it has a
    // server that asks late (busy, held still, a sink slow to start or to
    // wake) or has lost its stream unsaid. The server is asked which, at a
    // modest pace while it lasts. Counted in this timer's own turns too, so
    // that an audio thread kept from the CPU does not look like it.
    const qint64 taken = m_output->processedUSecs();
    const bool playing = state == QAudio::ActiveState || state == QAudio::IdleState;
    if (!playing || taken != m_takenUs || !m_source || m_source->bytesAvailable() <= 0) {
        if (m_stallQuestions > 0)
            qDebug() << "[player] the audio device takes samples again after" << m_stalledSince.elapsed() << "ms";
        m_takenUs = taken;
        m_stalledTurns = 0;
        m_stallQuestions = 0;
        m_stalledSince.start();
        return;
    }
    if (++m_stalledTurns < kStalledMs / kHeldSampleMs / 2 || m_stalledSince.elapsed() < kStalledMs)
        return;
    if (m_asking || (m_stallQuestions > 0 && m_askedAt.elapsed() < kStalledMs))
        return;
    if (m_stallQuestions == 0) {
        qWarning() << "[player] the audio device has taken no samples for" << m_stalledSince.elapsed()
                   << "ms: the sound server is asked whether its stream is still there";
    }
    askForStreamHere();
}

void AudioDevicePcmOutput::askForStreamHere()
{
    m_asking = true;
    m_askedAt.start();
    ++m_stallQuestions;
    const std::shared_ptr<AnswerPlace> place = m_answerPlace;
    const quint64 opening = m_opening;
    soundServerQuestions().start([place, opening] {
        const SoundServerAnswer answer = askForStream(qtClientName(), kStreamCheckMs);
        std::lock_guard<std::mutex> lock(place->mutex);
        if (!place->home)
            return;
        QMetaObject::invokeMethod(place->home, [place, opening, answer] {
            AudioDevicePcmOutput *output = nullptr;
            {
                std::lock_guard<std::mutex> lock(place->mutex);
                output = place->output;
            }
            // The output goes on this thread: it cannot go under the call.
            if (output)
                output->streamAnsweredHere(opening, answer);
        }, Qt::QueuedConnection);
    });
}

void AudioDevicePcmOutput::streamAnsweredHere(quint64 opening, SoundServerAnswer answer)
{
    m_asking = false;
    // An answer about an output closed since, or one that takes samples
    // again, is no news.
    if (opening != m_opening || !m_output || m_lost || m_stallQuestions == 0)
        return;
    const qint64 stalledMs = m_stalledSince.elapsed();
    switch (answer) {
    case SoundServerAnswer::Yes:
        qDebug() << "[player] the sound server still has the audio stream on a device after" << stalledMs
                 << "ms without samples: waited for";
        return;
    case SoundServerAnswer::NoAnswer:
        qDebug() << "[player] the sound server did not answer within" << kStreamCheckMs << "ms after" << stalledMs
                 << "ms without samples: waited for";
        return;
    case SoundServerAnswer::No:
        qWarning() << "[player] the sound server has no audio stream of ours on a device it lists";
        break;
    case SoundServerAnswer::NoServer:
        qWarning() << "[player] the sound server cannot be reached";
        break;
    }
    wentHere();
}

void AudioDevicePcmOutput::setVolume(qreal volume)
{
    m_volume = volume;
    runOnAudioThread([this, volume] {
        if (m_output)
            applyVolume(m_output, m_source, volume);
    });
}

void AudioDevicePcmOutput::applyVolume(QAudioOutput *output, QIODevice *source, qreal volume)
{
    // Qt's sound-server output, below full volume, keeps the server's lock
    // when a write fails (the server gone in the middle of it), and the
    // connection's teardown then waits for ever for the thread that needs
    // it: the decoded samples are made quieter here, and Qt's output plays
    // them as they come.
    if (auto *decoded = qobject_cast<DecodedPcmDevice *>(source)) {
        decoded->setGain(volume);
        output->setVolume(1.0);
    } else {
        output->setVolume(volume);
    }
}

qint64 AudioDevicePcmOutput::heldBytes() const
{
    return m_held.load();
}
