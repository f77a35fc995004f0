#pragma once

#include "workspace/player/PlayerBackend.h"

#include <QString>

#include <memory>
#include <vector>

class DecodeSession;
class DecodedPcmDevice;
class PcmOutput;
class QTimer;

// The player bar's backend in the application: a reader process decodes
// the song (DecodeSession, core/DecodeMessages.h) and the PCM it streams is
// played on the audio device (PcmOutput), which pulls it as it needs it.
// No media framework reads any byte of the song's file, nothing is written
// for a play, and the sound starts with the first packets decoded. The
// reader decodes only kAheadMs ahead of the output; a seek moves the
// reader; a song change ends its request at once.
//
// It reports as QMediaPlayer would: LoadingMedia when media is set,
// LoadedMedia and the length once the reader has opened the song,
// BufferedMedia when the sound starts, EndOfMedia (and the stopped state)
// once the last sample has been heard; a seek while sounding is
// BufferingMedia until the samples from there reach the output. A song that cannot be decoded is a
// failed load (InvalidMedia and a resource error) with its reason in
// loadFailure(); a song whose reading fails after it has sounded ends with
// a resource error and EndOfMedia, so the queue goes on. With no audio
// device to play on, play() stops with a resource error and
// LoadFailure::NoAudioOutput; a device whose open is still under way (a
// sound server that has not answered) is waited for, unsaid, the song
// playing from where it is once it plays (see below). A pause lets the device go (its
// stream is closed): the song plays on from the last sample heard, on the
// device there is then. A device that goes while a song plays pauses
// it where the sound stopped, with the same error; the backend asks for a
// device again every kDeviceRetryMs and plays on from there once one is
// back and heard to play (one that opens and goes again before it is
// heard goes unsaid; one that opens and takes nothing yet is waited for),
// unless the user paused, stopped or changed the song meanwhile (a
// play while it is still gone waits for it the same way). Only local files
// play.
//
// The output's open, close and volume never hold this thread: an output
// whose device answers on a thread of its own (PcmOutput::isOpening())
// leaves the open under way, the song playing at its place meanwhile, and
// what the user does then (play, pause, seek, another song) acts at once
// and is honoured when the open ends; a failed open is told by
// PcmOutput::openEnded() and taken as above.
//
// With an end lead (setEndLeadMs()), EndOfMedia is told that long before the
// last sample is heard, the state staying PlayingState until it is: a song
// set then is read behind the one before, at the rate the output was opened
// with, which the output plays to its end, so that the next song sounds
// with no gap and at its own pitch. GUI thread.
class ReaderPlayerBackend : public PlayerBackend
{
    Q_OBJECT

public:
    // How often the position is told while playing.
    static constexpr int kPositionIntervalMs = 100;
    static constexpr int kChannels = 2;
    // How often a device is asked for again after the one playing went.
    static constexpr int kDeviceRetryMs = 1000;

    explicit ReaderPlayerBackend(QObject *parent = nullptr);
    ~ReaderPlayerBackend() override;

    void setMedia(const QMediaContent &media) override;
    void play() override;
    void pause() override;
    void stop() override;
    void setPosition(qint64 position) override;
    void setVolume(int volume) override;
    void setEndLeadMs(int ms) override { m_endLeadMs = qMax(0, ms); }
    int volume() const override { return m_volume; }
    QMediaPlayer::State state() const override { return m_state; }
    LoadFailure loadFailure() const override { return m_failure; }

    QMediaPlayer::MediaStatus mediaStatus() const { return m_status; }
    qint64 position() const { return m_position; }
    qint64 duration() const { return m_duration; }
    // Requests still running, the current song's among them.
    int sessionCount() const;

    // Removes the folder "player" of the user's cache that versions which
    // copied each song's audio there before playing it left behind.
    static void removeOldStreamFolder();

private:
    // Whether play or pause starts the song's session anew: there is none,
    // or it failed or was stopped.
    bool needsNewSession() const;
    // With `behind`, the song is read after the one before, whose last
    // samples the output still plays.
    void startSession(qint64 atMs, bool behind = false);
    void endSession();
    void reapSessions();
    void sessionChanged();
    // Opens the output on the session's device; with `quietly`, a device
    // that is not there is no failure yet.
    void openOutput(bool quietly = false);
    // The open failed: a silent sound server is asked again, else there is
    // no device (said at once unless `quietly`).
    void notOpened(bool quietly);
    // An open left under way by the output has ended.
    void outputOpenEnded(bool opened);
    // Says there is no device to play on, and stops or waits for one.
    void noOutput();
    void closeOutput();
    // The output's device went while open.
    void outputLost();
    // Paused: the device is let go, and the reader moved back to the last
    // sample heard; play opens the device there is then.
    void letDeviceGo();
    void retryDevice();
    // Stops asking for a device: the user played, paused, stopped or
    // changed the song.
    void dropDeviceRetry();
    void tick();
    void failed(const QString &cause, const QString &why, bool played);
    void setState(QMediaPlayer::State state);
    void setStatus(QMediaPlayer::MediaStatus status);
    void tellPosition(qint64 position);

    PcmOutput *m_output;
    QTimer *m_ticker;
    QTimer *m_deviceRetry;
    QString m_path;
    bool m_hasMedia = false;
    std::shared_ptr<DecodeSession> m_session;
    DecodedPcmDevice *m_device = nullptr;
    // Ended sessions whose thread may still be on its way out.
    std::vector<std::shared_ptr<DecodeSession>> m_ending;
    bool m_outputOpen = false;
    // No device took the output when play began; said once the song is
    // known to be readable (a song that is not says that instead).
    bool m_noOutputUntold = false;
    bool m_formatTold = false;
    // A device went while playing: one is asked for again until it is
    // back and heard to play the song, or the user plays, pauses, stops or
    // changes the song. The state stays paused meanwhile.
    bool m_waitingForDevice = false;
    // The device went while open and none has opened since: a play that
    // finds none waits for one.
    bool m_deviceGone = false;
    int m_endLeadMs = 0;
    // EndOfMedia was told before the song's last sample was heard.
    bool m_endTold = false;
    int m_rate = 44100;
    qint64 m_startAt = 0;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    QMediaPlayer::State m_state = QMediaPlayer::StoppedState;
    QMediaPlayer::MediaStatus m_status = QMediaPlayer::NoMedia;
    LoadFailure m_failure = LoadFailure::Unknown;
    int m_volume = 100; // a new player's
};
