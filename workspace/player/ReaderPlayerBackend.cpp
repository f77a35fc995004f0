#include "workspace/player/ReaderPlayerBackend.h"

#include "core/DecodeMessages.h"
#include "workspace/player/DecodeSession.h"
#include "workspace/player/DecodedPcmDevice.h"
#include "workspace/player/PcmOutput.h"

#include <QAudioFormat>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

PlayerBackend::LoadFailure failureOf(const QString &cause)
{
    using namespace decode_messages;
    if (cause == QLatin1String(kCauseMissing))
        return PlayerBackend::LoadFailure::FileMissing;
    // A reader that ended or passed a limit on the song could not read it.
    if (cause == QLatin1String(kCauseUnreadable) || cause == QLatin1String(kCauseBroken) || cause.isEmpty())
        return PlayerBackend::LoadFailure::FileUnreadable;
    if (cause == QLatin1String(kCauseUnsupported))
        return PlayerBackend::LoadFailure::AudioNotSupported;
    return PlayerBackend::LoadFailure::Unknown;
}

QAudioFormat pcmFormat(int rate)
{
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(ReaderPlayerBackend::kChannels);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec(QStringLiteral("audio/pcm"));
    return format;
}

} // namespace

ReaderPlayerBackend::ReaderPlayerBackend(QObject *parent)
    : PlayerBackend(parent)
    , m_output(PcmOutput::create(this))
    , m_ticker(new QTimer(this))
    , m_deviceRetry(new QTimer(this))
{
    static const bool oldStreamsRemoved = (removeOldStreamFolder(), true);
    Q_UNUSED(oldStreamsRemoved)
    m_ticker->setInterval(kPositionIntervalMs);
    DecodeSession::keepReaderReady();
    connect(m_ticker, &QTimer::timeout, this, &ReaderPlayerBackend::tick);
    m_deviceRetry->setInterval(kDeviceRetryMs);
    connect(m_deviceRetry, &QTimer::timeout, this, &ReaderPlayerBackend::retryDevice);
    connect(m_output, &PcmOutput::deviceLost, this, &ReaderPlayerBackend::outputLost);
    connect(m_output, &PcmOutput::openEnded, this, &ReaderPlayerBackend::outputOpenEnded);
    // Asked now, so that the sound server's link stands ready, idle (it
    // connects once a song is to play), and an exit() ends it.
    PcmOutput::preferredRate();
}

ReaderPlayerBackend::~ReaderPlayerBackend()
{
    // Closing the device may turn an event loop: nothing of this backend
    // may act there.
    m_ticker->stop();
    m_deviceRetry->stop();
    disconnect(m_output, nullptr, this, nullptr);
    closeOutput();
    endSession();
    // Each session's destructor waits for its thread; their requests were
    // ended above, so none waits long.
    m_ending.clear();
}

void ReaderPlayerBackend::removeOldStreamFolder()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/player");
    if (QFileInfo(folder).isDir() && !QDir(folder).removeRecursively())
        qWarning() << "[player] the old stream folder cannot be removed:" << folder;
}

int ReaderPlayerBackend::sessionCount() const
{
    int count = m_session ? 1 : 0;
    for (const std::shared_ptr<DecodeSession> &session : m_ending)
        count += session->done() ? 0 : 1;
    return count;
}

void ReaderPlayerBackend::setState(QMediaPlayer::State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void ReaderPlayerBackend::setStatus(QMediaPlayer::MediaStatus status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit mediaStatusChanged(status);
}

void ReaderPlayerBackend::tellPosition(qint64 position)
{
    position = qMax<qint64>(0, position);
    if (m_duration > 0)
        position = qMin(position, m_duration);
    if (position == m_position)
        return;
    m_position = position;
    emit positionChanged(position);
}

void ReaderPlayerBackend::startSession(qint64 atMs, bool behind)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!behind)
        endSession();
    m_formatTold = false;
    m_endTold = false;
    m_position = atMs;
    // A song read behind the one before goes into the same output, at the
    // rate that output was opened with; the reader converts it.
    if (!behind || !m_device)
        m_rate = PcmOutput::preferredRate();
    auto session = std::make_shared<DecodeSession>(m_path, m_rate, kChannels, atMs, [this] {
        // From the session's thread; this backend waits for that thread
        // before it goes.
        QMetaObject::invokeMethod(this, &ReaderPlayerBackend::sessionChanged, Qt::QueuedConnection);
    });
    if (behind && m_device) {
        // The song before has been read whole; the output plays it to its
        // end and goes on with this one.
        m_ending.push_back(std::move(m_session));
        m_session = std::move(session);
        m_device->queueNext(m_session);
    } else {
        m_session = std::move(session);
        m_device = new DecodedPcmDevice(m_session, this);
    }
    m_ticker->start();
}

void ReaderPlayerBackend::endSession()
{
    m_noOutputUntold = false;
    closeOutput();
    // The output may still hold it on a thread of its own; the session
    // ends here all the same.
    if (m_device)
        m_device->letSessionsGo();
    m_output->dispose(m_device);
    m_device = nullptr;
    if (m_session) {
        m_session->stop();
        m_ending.push_back(std::move(m_session));
        m_session.reset();
    }
    reapSessions();
}

void ReaderPlayerBackend::reapSessions()
{
    m_ending.erase(std::remove_if(m_ending.begin(), m_ending.end(),
                                  [](const std::shared_ptr<DecodeSession> &session) { return session->done(); }),
                   m_ending.end());
}

void ReaderPlayerBackend::openOutput(bool quietly)
{
    if (m_outputOpen || !m_device)
        return;
    m_output->setVolume(m_volume / 100.0);
    const bool opened = m_output->open(pcmFormat(m_rate), m_device);
    // Called only while the song plays, never while it waits paused for a
    // device that went.
    if (!m_waitingForDevice)
        m_deviceRetry->stop();
    if (!opened) {
        notOpened(quietly);
        return;
    }
    // Open, or under way: the song plays meanwhile at its place, since
    // nothing is taken from it; openEnded() tells how it went.
    m_outputOpen = true;
    if (!m_output->isOpening())
        m_deviceGone = false;
}

void ReaderPlayerBackend::notOpened(bool quietly)
{
    if (quietly)
        m_noOutputUntold = true;
    else
        noOutput();
}

void ReaderPlayerBackend::outputOpenEnded(bool opened)
{
    if (!m_outputOpen)
        return;
    if (opened) {
        m_deviceGone = false;
        sessionChanged();
        return;
    }
    m_outputOpen = false;
    if (m_waitingForDevice) {
        // Asked for again while the song waits for the device that went:
        // unsaid, it is asked for again.
        m_deviceRetry->start();
        return;
    }
    // Where the song is known to be readable, said now: its first samples
    // may have come while the open was under way.
    notOpened(m_session && !m_session->status().formatKnown);
}

void ReaderPlayerBackend::dropDeviceRetry()
{
    m_waitingForDevice = false;
    m_deviceRetry->stop();
}

void ReaderPlayerBackend::noOutput()
{
    m_noOutputUntold = false;
    m_failure = LoadFailure::NoAudioOutput;
    endSession();
    m_startAt = m_position;
    if (m_deviceGone) {
        // The device went while a song played and is not back yet: the
        // song plays once it is.
        setState(QMediaPlayer::PausedState);
        m_waitingForDevice = true;
        m_deviceRetry->start();
    } else {
        // Nothing to play on: the song waits, stopped, until the user
        // plays again, and nothing moves the queue on.
        setState(QMediaPlayer::StoppedState);
    }
    emit error(QMediaPlayer::ResourceError);
}

void ReaderPlayerBackend::closeOutput()
{
    if (!m_outputOpen)
        return;
    m_output->close();
    m_outputOpen = false;
}

void ReaderPlayerBackend::outputLost()
{
    // A notice of a device opened before is no news of this one.
    if (!m_outputOpen || !m_output->isLost())
        return;
    qWarning() << "[player] the audio device went at" << m_position << "ms";
    closeOutput();
    // What the device held is not heard: the song goes on from where the
    // sound stopped, the reader moved back there.
    m_startAt = m_position;
    m_endTold = false;
    if (m_session && m_session->status().end == DecodeSession::End::None)
        m_session->seek(m_position);
    else
        endSession();
    // A device opened again while the song waited for one, gone again
    // before it was heard: the user has heard that the device went.
    const bool told = m_waitingForDevice;
    const bool wasPlaying = m_state == QMediaPlayer::PlayingState || told;
    m_waitingForDevice = false;
    m_deviceGone = true;
    m_failure = LoadFailure::NoAudioOutput;
    setState(QMediaPlayer::PausedState);
    if (m_hasMedia && m_status != QMediaPlayer::LoadingMedia)
        setStatus(QMediaPlayer::LoadedMedia);
    if (!told)
        emit error(QMediaPlayer::ResourceError);
    if (wasPlaying && m_state == QMediaPlayer::PausedState) {
        m_waitingForDevice = true;
        m_deviceRetry->start();
    }
}

void ReaderPlayerBackend::retryDevice()
{
    if (!m_waitingForDevice || m_state != QMediaPlayer::PausedState || !m_hasMedia) {
        dropDeviceRetry();
        return;
    }
    if (m_outputOpen)
        return;
    if (needsNewSession())
        startSession(m_startAt);
    m_output->setVolume(m_volume / 100.0);
    // Quietly: the user has heard that the device went.
    if (!m_device || !m_output->open(pcmFormat(m_rate), m_device))
        return;
    // The song still waits: it plays on once the device is heard to play
    // it (tick()); one that goes again before that goes unsaid, and one
    // whose open fails (openEnded()) is asked for again.
    m_outputOpen = true;
    if (!m_output->isOpening())
        m_deviceGone = false;
    m_deviceRetry->stop();
    m_ticker->start();
}

void ReaderPlayerBackend::sessionChanged()
{
    if (!m_session)
        return;
    const DecodeSession::Status status = m_session->status();
    if (status.formatKnown && !m_formatTold) {
        m_formatTold = true;
        // This song has its reader: another waits for the next.
        DecodeSession::keepReaderReady();
        if (status.durationMs > 0 && status.durationMs != m_duration) {
            m_duration = status.durationMs;
            emit durationChanged(m_duration);
        }
        if (m_status == QMediaPlayer::LoadingMedia)
            setStatus(QMediaPlayer::LoadedMedia);
    }
    if (status.end == DecodeSession::End::Failed) {
        failed(status.cause, status.why, status.played);
        return;
    }
    if (status.hasData && m_state == QMediaPlayer::PlayingState) {
        if (m_noOutputUntold) {
            // No device took the output at play: the song can be read, so
            // that is now said.
            noOutput();
            return;
        }
        openOutput();
        // Once its end was told, the song is not said to sound again; nor
        // while the device's open is still under way.
        if (m_outputOpen && !m_endTold && !m_output->isOpening())
            setStatus(QMediaPlayer::BufferedMedia);
    }
    tick();
}

void ReaderPlayerBackend::failed(const QString &cause, const QString &why, bool played)
{
    qWarning().noquote() << "[player] the song cannot be played:" << (cause.isEmpty() ? QStringLiteral("reader") : cause)
                         << why;
    m_failure = cause == QLatin1String("no-reader") ? LoadFailure::Unknown : failureOf(cause);
    endSession();
    m_startAt = 0;
    m_ticker->stop();
    setState(QMediaPlayer::StoppedState);
    if (played) {
        // It sounded, then its reading broke: the song ends with a note,
        // and the queue goes on.
        emit error(QMediaPlayer::ResourceError);
        setStatus(QMediaPlayer::EndOfMedia);
        return;
    }
    setStatus(QMediaPlayer::InvalidMedia);
    emit error(QMediaPlayer::ResourceError);
}

void ReaderPlayerBackend::tick()
{
    reapSessions();
    if (!m_session) {
        if (m_ending.empty())
            m_ticker->stop();
        return;
    }
    if (m_outputOpen && m_output->isLost()) {
        // Its notice is on its way; nothing it holds is heard.
        outputLost();
        return;
    }
    const DecodeSession::Status status = m_session->status();
    const qint64 bytesPerSecond = qint64(m_rate) * kChannels * 2;
    const qint64 held = m_outputOpen ? m_output->heldBytes() : 0;
    const qint64 heard = status.readMs - held * 1000 / bytesPerSecond;
    if (m_waitingForDevice) {
        // The song waits where its sound stopped, until the device opened
        // again is heard to play it.
        if (m_outputOpen && heard > m_startAt + kPositionIntervalMs) {
            m_waitingForDevice = false;
            setState(QMediaPlayer::PlayingState);
            sessionChanged();
        }
        return;
    }
    // The position only moves on between seeks, however the output's
    // buffer fills and drains.
    if (m_state != QMediaPlayer::StoppedState)
        tellPosition(qMax(m_position, heard));
    if (status.end != DecodeSession::End::Finished || m_state != QMediaPlayer::PlayingState)
        return;
    const qint64 left = status.queuedBytes + held;
    if (left == 0) {
        endSession();
        m_startAt = 0;
        m_endTold = false;
        setState(QMediaPlayer::StoppedState);
        setStatus(QMediaPlayer::EndOfMedia);
    } else if (!m_endTold && m_endLeadMs > 0 && m_status == QMediaPlayer::BufferedMedia
               && left * 1000 / bytesPerSecond <= m_endLeadMs) {
        // Told early only once the song was said to sound: on a busy
        // machine the output may play before this thread has heard that.
        m_endTold = true;
        setStatus(QMediaPlayer::EndOfMedia);
    }
}

void ReaderPlayerBackend::setMedia(const QMediaContent &media)
{
    Q_ASSERT(QThread::currentThread() == thread());
    const QUrl url = media.request().url();
    // The song before was told ended while its last samples still sound:
    // this one follows them.
    const bool behind = m_endTold && m_outputOpen && m_state == QMediaPlayer::PlayingState && m_session
        && m_session->status().end == DecodeSession::End::Finished && !media.isNull() && url.isLocalFile();
    dropDeviceRetry();
    if (behind) {
        m_failure = LoadFailure::Unknown;
        m_startAt = 0;
        if (m_duration != 0) {
            m_duration = 0;
            emit durationChanged(0);
        }
        m_hasMedia = true;
        m_path = url.toLocalFile();
        setStatus(QMediaPlayer::LoadingMedia);
        startSession(0, true);
        m_position = -1;
        tellPosition(0);
        return;
    }
    endSession();
    m_failure = LoadFailure::Unknown;
    m_startAt = 0;
    if (m_duration != 0) {
        m_duration = 0;
        emit durationChanged(0);
    }
    // The new song stands at its start until it sounds, which may be long
    // after a pick while the sound server is held or gone: the bar shows
    // that start, not the time of the song before.
    tellPosition(0);
    if (media.isNull() || url.isEmpty()) {
        m_hasMedia = false;
        m_path.clear();
        setState(QMediaPlayer::StoppedState);
        setStatus(QMediaPlayer::NoMedia);
        return;
    }
    setState(QMediaPlayer::StoppedState);
    if (!url.isLocalFile()) {
        // Only the user's own files are played.
        m_hasMedia = false;
        m_path.clear();
        setStatus(QMediaPlayer::InvalidMedia);
        emit error(QMediaPlayer::FormatError);
        return;
    }
    m_hasMedia = true;
    m_path = url.toLocalFile();
    setStatus(QMediaPlayer::LoadingMedia);
    startSession(0);
}

bool ReaderPlayerBackend::needsNewSession() const
{
    // A session whose reader has sent the whole song still plays what it
    // holds; tick() ends it once that is heard.
    if (!m_session)
        return true;
    const DecodeSession::End end = m_session->status().end;
    return end != DecodeSession::End::None && end != DecodeSession::End::Finished;
}

void ReaderPlayerBackend::play()
{
    if (!m_hasMedia)
        return;
    dropDeviceRetry();
    if (needsNewSession())
        startSession(m_startAt);
    setState(QMediaPlayer::PlayingState);
    if (!m_outputOpen && m_session->status().end == DecodeSession::End::None) {
        // Opened before the first samples come: they are pulled as they
        // come, on the output's own thread. Where no device takes them yet,
        // the song is still opened: one that cannot be read says so, and
        // one that can asks for the device again with its first samples.
        openOutput(!m_session->status().formatKnown);
    }
    if (m_state == QMediaPlayer::PlayingState)
        sessionChanged();
    m_ticker->start();
}

void ReaderPlayerBackend::pause()
{
    if (!m_hasMedia)
        return;
    dropDeviceRetry();
    if (needsNewSession())
        startSession(m_startAt);
    if (m_outputOpen)
        letDeviceGo();
    if (m_endTold) {
        // The step the end asked for is the user's to drop: the end is
        // told again once the song plays on.
        m_endTold = false;
        setStatus(QMediaPlayer::BufferedMedia);
    }
    setState(QMediaPlayer::PausedState);
}

void ReaderPlayerBackend::letDeviceGo()
{
    // Where the sound stopped: what the device held is not heard.
    const DecodeSession::Status status = m_session->status();
    const qint64 held = m_output->heldBytes();
    tellPosition(qMax(m_position, status.readMs - held * 1000 / (qint64(m_rate) * kChannels * 2)));
    closeOutput();
    m_startAt = m_position;
    if (status.end == DecodeSession::End::None) {
        m_session->seek(m_position);
    } else {
        // Read whole: play reads it again from there.
        endSession();
    }
}

void ReaderPlayerBackend::stop()
{
    dropDeviceRetry();
    if (m_state == QMediaPlayer::StoppedState)
        return;
    endSession();
    m_startAt = 0;
    setState(QMediaPlayer::StoppedState);
    tellPosition(0);
}

void ReaderPlayerBackend::setPosition(qint64 position)
{
    position = qMax<qint64>(0, position);
    if (m_duration > 0)
        position = qMin(position, m_duration);
    if (!m_hasMedia)
        return;
    m_startAt = position;
    if (m_session && m_session->status().end == DecodeSession::End::None) {
        // What the output holds is of the old place; it has sound again
        // with the first samples from the new one.
        if (m_outputOpen && m_status == QMediaPlayer::BufferedMedia)
            setStatus(QMediaPlayer::BufferingMedia);
        closeOutput();
        m_session->seek(position);
    } else if (m_state != QMediaPlayer::StoppedState) {
        startSession(position);
    }
    m_position = -1;
    tellPosition(position);
}

void ReaderPlayerBackend::setVolume(int volume)
{
    m_volume = qBound(0, volume, 100);
    m_output->setVolume(m_volume / 100.0);
}
