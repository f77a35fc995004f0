#include "workspace/player/AudioOutputWorker.h"

#include "platform/SoundOutputCheck.h"
#include "workspace/player/AudioDevicePcmOutput.h"
#include "workspace/player/DecodedPcmDevice.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <cstring>
#include <mutex>
#include <utility>

namespace {

std::atomic<QThread *> s_watchedThread{nullptr};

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
    if (QThread::currentThread() != s_watchedThread)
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
AudioOutputWorker::StreamQuestion s_streamQuestion;

SoundServerAnswer askForStreamNow(const QByteArray &client, int timeoutMs)
{
    AudioOutputWorker::StreamQuestion question;
    {
        std::lock_guard<std::mutex> lock(s_streamQuestionMutex);
        question = s_streamQuestion;
    }
    return question ? question(client, timeoutMs) : sound_client_has_stream(client, timeoutMs);
}

// Asks Qt's sound-server connection to connect again where it has given
// up. Only where the server answers that it is not connected: asked while
// it is, it makes a second connection beside the first, whose thread goes
// on writing the same devices' names (freed under the other's reading) and
// which is never freed. Audio thread.
enum class Revival {
    Revived,     // asked to connect again
    OwnRetry,    // not connected, and its own retry is under way: wait for it
    NotRevived,  // connected, no server to reach, or no connection known to ask
};

Revival reviveSoundServerLink()
{
    constexpr qint64 kOwnRetryMs = 3500;
    constexpr int kAskMs = 1000;
    if (!s_soundServerLink || sound_server_clients_named(qtClientName(), kAskMs) != 0)
        return Revival::NotRevived;
    if (s_linkBusy.isValid() && s_linkBusy.elapsed() < kOwnRetryMs)
        return Revival::OwnRetry;
    s_linkBusy.start();
    return QMetaObject::invokeMethod(s_soundServerLink, "prepare", Qt::DirectConnection) ? Revival::Revived
                                                                                          : Revival::NotRevived;
}

} // namespace

struct AudioOutputWorker::AnswerPlace
{
    std::mutex mutex;
    // Null once the worker goes.
    AudioOutputWorker *worker = nullptr;
};

AudioOutputWorker::AudioOutputWorker(std::shared_ptr<Shared> shared, QObject *parent)
    : QObject(parent)
    , m_shared(std::move(shared))
    , m_answerPlace(std::make_shared<AnswerPlace>())
{
    m_answerPlace->worker = this;
}

AudioOutputWorker::~AudioOutputWorker()
{
    {
        // An answer still out finds no worker; one already posted goes with
        // this object's events.
        std::lock_guard<std::mutex> lock(m_answerPlace->mutex);
        m_answerPlace->worker = nullptr;
    }
    close();
}

void AudioOutputWorker::setStreamQuestion(StreamQuestion question)
{
    std::lock_guard<std::mutex> lock(s_streamQuestionMutex);
    s_streamQuestion = std::move(question);
}

QThreadPool &AudioOutputWorker::questions()
{
    static QThreadPool pool;
    return pool;
}

void AudioOutputWorker::watchAudioThread(QThread *audioThread)
{
    s_watchedThread = audioThread;
    static const bool watched = QInternal::registerCallback(QInternal::EventNotifyCallback, watchAudioThreadEvents);
    Q_UNUSED(watched)
}

void AudioOutputWorker::open(quint64 opening, const QAudioFormat &format, QIODevice *source, qreal volume)
{
    close();
    // Asked to close or to open again since: this one is not news. Else
    // the output before has let the source go, and it is read from here on.
    auto *decoded = qobject_cast<DecodedPcmDevice *>(source);
    if (m_shared->wanted != opening || (decoded && !decoded->letIn(opening)))
        return;
    if (!m_heldTimer) {
        m_heldTimer = new QTimer(this);
        m_heldTimer->setInterval(AudioDevicePcmOutput::kHeldSampleMs);
        connect(m_heldTimer, &QTimer::timeout, this, &AudioOutputWorker::sampleHeld);
    }
    m_volume = volume;
    m_opening = opening;
    const bool ok = openHere(format, source);
    if (!ok)
        m_opening = 0;
    emit opened(opening, ok, !ok && m_unanswered);
}

bool AudioOutputWorker::openHere(const QAudioFormat &format, QIODevice *source)
{
    if (startHere(format, source))
        return true;
    // One that has not answered is there, only slow. Else the sound server
    // may be there where Qt's connection gave up on it (it went, or was
    // held still, as Qt asked it again): that connection is asked to come
    // back, or, while its own retry is under way, the device is asked for
    // again as for a server that has not answered.
    if (m_unanswered)
        return false;
    switch (reviveSoundServerLink()) {
    case Revival::Revived:
        return startHere(format, source);
    case Revival::OwnRetry:
        qDebug() << "[player] Qt's connection to the sound server is not back yet: the device is asked for again";
        m_unanswered = true;
        return false;
    case Revival::NotRevived:
        break;
    }
    return false;
}

bool AudioOutputWorker::startHere(const QAudioFormat &format, QIODevice *source)
{
    const quint64 opening = m_opening;
    close();
    m_opening = opening;
    m_unanswered = false;
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    // Qt's sound-server output (its default realm here) waits for ever on a
    // stream the server refuses, as it does for a device that has just
    // gone: the server is asked first whether the device is still there.
    // No server to ask: Qt's output finds that by itself.
    SoundServerAnswer answer = SoundServerAnswer::Yes;
    if (!device.isNull() && device.realm() == QLatin1String("default"))
        answer = sound_output_exists(device.deviceName().toUtf8(), AudioDevicePcmOutput::kDeviceCheckMs);
    if (answer == SoundServerAnswer::NoAnswer) {
        // A busy or held server: the device is asked for again, unsaid.
        if (!m_saidUnanswered) {
            qWarning() << "[player] the sound server did not say within" << AudioDevicePcmOutput::kDeviceCheckMs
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
    auto *output = new QAudioOutput(device, format, this);
    output->setBufferSize(format.bytesForDuration(qint64(AudioDevicePcmOutput::kBufferMs) * 1000));
    applyVolume(output, source, m_volume);
    connect(output, &QAudioOutput::stateChanged, this, [this, output](QAudio::State state) {
        if (output == m_output)
            stateChangedHere(state);
    });
    m_output = output;
    m_source = source;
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
        close();
        m_opening = opening;
        return false;
    }
    m_shared->held = 0;
    m_shared->heldOpening = opening;
    m_heldTimer->start();
    m_saidNoDevice = false;
    return true;
}

void AudioOutputWorker::close()
{
    if (m_heldTimer)
        m_heldTimer->stop();
    m_shared->heldOpening = 0;
    m_shared->held = 0;
    m_opening = 0;
    m_lost = false;
    QAudioOutput *output = m_output;
    if (!output)
        return;
    // Forgotten first: the output's destructor turns the event loop, where
    // its own notices, the timer above and an answer of the sound server
    // must find nothing to act on.
    m_output = nullptr;
    m_source = nullptr;
    m_stopping = true;
    output->stop();
    delete output;
    m_stopping = false;
}

void AudioOutputWorker::setVolume(qreal volume)
{
    m_volume = volume;
    if (m_output)
        applyVolume(m_output, m_source, volume);
}

void AudioOutputWorker::applyVolume(QAudioOutput *output, QIODevice *source, qreal volume)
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

void AudioOutputWorker::stateChangedHere(QAudio::State state)
{
    if (m_stopping)
        return;
    const QAudio::Error error = m_output->error();
    if (state == QAudio::IdleState) {
        // Ran dry: everything it took has been heard.
        m_shared->held = 0;
        return;
    }
    if (state != QAudio::StoppedState && error != QAudio::FatalError)
        return;
    // Nobody asked it to stop: the device or the sound server went.
    qWarning() << "[player] the audio device went:" << error;
    went();
}

void AudioOutputWorker::went()
{
    m_heldTimer->stop();
    m_shared->held = 0;
    if (m_lost)
        return;
    m_lost = true;
    emit lost(m_opening);
}

bool AudioOutputWorker::streamFailedHere()
{
    // The sound server may end the stream alone (its device went and no
    // other took the stream): Qt's output only logs it and stays active,
    // and its stream then has no room, not even none.
    const QAudio::State state = m_output->state();
    if ((state != QAudio::ActiveState && state != QAudio::IdleState) || m_output->bytesFree() >= 0)
        return false;
    qWarning() << "[player] the sound server ended the audio stream";
    went();
    return true;
}

void AudioOutputWorker::sampleHeld()
{
    if (!m_output || m_lost || streamFailedHere())
        return;
    const QAudio::State state = m_output->state();
    switch (state) {
    case QAudio::ActiveState:
        m_shared->held = qMax(0, m_output->bufferSize() - m_output->bytesFree());
        break;
    case QAudio::IdleState:
    case QAudio::StoppedState:
        m_shared->held = 0;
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
    constexpr int kStalledMs = AudioDevicePcmOutput::kStalledMs;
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
    if (++m_stalledTurns < kStalledMs / AudioDevicePcmOutput::kHeldSampleMs / 2
        || m_stalledSince.elapsed() < kStalledMs)
        return;
    if (m_asking || (m_stallQuestions > 0 && m_askedAt.elapsed() < kStalledMs))
        return;
    if (m_stallQuestions == 0) {
        qWarning() << "[player] the audio device has taken no samples for" << m_stalledSince.elapsed()
                   << "ms: the sound server is asked whether its stream is still there";
    }
    askForStream();
}

void AudioOutputWorker::askForStream()
{
    m_asking = true;
    m_askedAt.start();
    ++m_stallQuestions;
    const std::shared_ptr<AnswerPlace> place = m_answerPlace;
    const quint64 opening = m_opening;
    questions().start([place, opening] {
        const SoundServerAnswer answer = askForStreamNow(qtClientName(), AudioDevicePcmOutput::kStreamCheckMs);
        std::lock_guard<std::mutex> lock(place->mutex);
        // Goes with the worker's events if the worker goes first.
        if (place->worker) {
            AudioOutputWorker *worker = place->worker;
            QMetaObject::invokeMethod(worker, [worker, opening, answer] { worker->streamAnswered(opening, answer); },
                                      Qt::QueuedConnection);
        }
    });
}

void AudioOutputWorker::streamAnswered(quint64 opening, SoundServerAnswer answer)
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
        qDebug() << "[player] the sound server did not answer within" << AudioDevicePcmOutput::kStreamCheckMs
                 << "ms after" << stalledMs << "ms without samples: waited for";
        return;
    case SoundServerAnswer::No:
        qWarning() << "[player] the sound server has no audio stream of ours on a device it lists";
        break;
    case SoundServerAnswer::NoServer:
        qWarning() << "[player] the sound server cannot be reached";
        break;
    }
    went();
}
