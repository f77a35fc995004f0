#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <memory>

// A sound server of the test's own: a private pulseaudio with one null sink,
// reached through a socket under a temporary folder (as a desktop's is in
// the user's runtime folder: runtimeFolder()/pulse/native), and, when
// asked, on a TCP port of the loopback interface; and a recording of what
// the sink plays (parec on its monitor, 16-bit stereo at kRate, written to a
// file as it comes, so that a test holding its GUI thread loses nothing).
// The constructor points this process's sound clients at it (PULSE_SERVER,
// no autospawn): make it before anything asks Qt for an audio device. The
// server can be killed and started again mid-test; the destructor ends it.
class PulseServer
{
public:
    static constexpr int kRate = 44100;
    static constexpr int kFrameBytes = 4;

    // Whether a sink put back is recorded (the server's first always is).
    enum class Recording { Recorded, Unrecorded };

    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer &) = delete;
    PulseServer &operator=(const PulseServer &) = delete;

    // The folder that holds the server's socket as a user's runtime folder
    // (XDG_RUNTIME_DIR) holds the desktop's.
    QString runtimeFolder() const;
    // Who the server takes on its TCP port: anybody, or only a client that
    // holds its cookie (cookiePath()), as a server shared with other
    // machines does.
    enum class TcpClients { Anybody, CookieHolders };

    // From the next start() on, the server also listens on a free TCP port
    // of the loopback interface (false: no longer), at tcpAddress().
    void setTcpListening(bool listening, TcpClients clients = TcpClients::Anybody);
    QString tcpAddress() const;
    // The cookie the server made at its start, which its TCP port asks of
    // clients when it takes only those that hold it.
    QString cookiePath() const;
    QString socketPath() const;

    // Starts the server and a new recording of its sink; false (and why)
    // when pulseaudio or parec is missing or the server does not come up.
    bool start(QString *why = nullptr);
    // Ends the server at once (SIGKILL), as a crash would, and its recording.
    void kill();
    bool isRunning() const;
    // The server's process id; 0 when it does not run.
    qint64 serverPid() const;
    // Takes the server's only sink away, as a desktop's one output device
    // goes with nothing to take its streams (the recording ends with it),
    // and puts a new one of the same name back, recorded anew unless told
    // (nothing recorded: no recording, nothing asks the sink for a short
    // latency).
    bool removeSink();
    bool addSink(Recording recording = Recording::Recorded);
    // The rate of the sink the next start() or addSink() makes (kRate
    // unless set); the recording stays at kRate.
    void setSinkRate(int rate) { m_sinkRate = rate; }
    // Asks the server to end (pactl exit), as a user or a session's end
    // does, and waits for it to be gone.
    bool exitServer();
    // Ends every playback stream on the server (its command line's
    // kill-sink-input), as a mixer's user may; false when there was none.
    bool killStreams();
    // Suspends the sink (it takes no samples, and nothing fails) or lets it
    // play again.
    bool suspendSink(bool suspended);
    // Holds the server still (SIGSTOP), as a loaded machine does to it for
    // a moment: it takes no samples and answers nobody, while its sink and
    // the streams on it stay; true once it is stopped. false lets it run on
    // (SIGCONT), and is true only when it stood still the whole time.
    bool holdStill(bool still);

    // The frames recorded so far since the last start.
    qint64 recordedFrames() const;
    // The recording since the last start, from frame `fromFrame` on (only
    // that part is read: frame 0 of what comes back is `fromFrame`).
    QByteArray recording(qint64 fromFrame = 0) const;
    // Whether the sink has played a sound at or after frame `*seen`; made for
    // waits, it reads only what was recorded since it last looked, and moves
    // `*seen` on past the silence it has looked at.
    bool soundSince(qint64 *seen) const;

    // Runs of silent frames (every sample 0) of at least `minFrames` in
    // 16-bit stereo `pcm`, from frame `from` on: start frame and length.
    struct Run
    {
        qint64 start = 0;
        qint64 frames = 0;
    };
    static QVector<Run> silences(const QByteArray &pcm, qint64 minFrames, qint64 from = 0);
    // The first frame at or after `from` with a sample other than 0; -1 when
    // none.
    static qint64 firstSound(const QByteArray &pcm, qint64 from = 0);
    static qint64 lastSound(const QByteArray &pcm);
    static double framesToMs(qint64 frames) { return frames * 1000.0 / kRate; }
    // Writes a steady 440 Hz tone of `seconds` at the sink's rate as FLAC
    // (made by ffmpeg): every frame of it sounds, so that any silence the
    // sink plays is the player's.
    static bool writeTone(const QString &path, double seconds);

private:
    bool startRecording(QString *why = nullptr);
    void stopRecording();
    bool runTool(const QString &tool, const QStringList &arguments, QByteArray *output = nullptr) const;
    void writeScript();

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_recorder;
    QString m_recordingPath;
    int m_starts = 0;
    int m_sinkRate = kRate;
    quint16 m_tcpPort = 0;
    TcpClients m_tcpClients = TcpClients::Anybody;
    bool m_held = false;
};
