#pragma once

#include <QAudio>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QAudioOutput;
class QIODevice;
class QThreadPool;
class QTimer;
enum class SoundServerAnswer;

// The audio thread's half of AudioDevicePcmOutput: the QAudioOutput, made,
// started, watched and closed on that thread, where Qt's connection to the
// sound server lives. Every call into Qt's audio devices may wait for the
// sound server (Qt bounds none of them): the GUI thread only posts work
// here and hears back through queued signals, never waiting for this
// thread. Each open carries the number the GUI side gave it; what this side
// says of an opening is news to the GUI side only while that opening is
// the one it wants.
//
// Made on the GUI thread and moved to the audio thread; used and deleted
// there (or, once that thread has finished, by whoever ends it).
class AudioOutputWorker : public QObject
{
    Q_OBJECT

public:
    // What the GUI side reads without asking this thread.
    struct Shared
    {
        // Bytes the device holds, for the opening `heldOpening` (0: none
        // plays).
        std::atomic<qint64> held{0};
        std::atomic<quint64> heldOpening{0};
        // The opening the GUI side wants now (0: none).
        std::atomic<quint64> wanted{0};
    };

    explicit AudioOutputWorker(std::shared_ptr<Shared> shared, QObject *parent = nullptr);
    ~AudioOutputWorker() override;

    // Audio thread. Closes what plays and opens the default device for
    // `format`, pulling `source`: opened() tells how that went. An opening
    // the GUI side no longer wants when its turn comes (Shared::wanted) is
    // left unopened, unsaid.
    void open(quint64 opening, const QAudioFormat &format, QIODevice *source, qreal volume);
    void close();
    void setVolume(qreal volume);

    // What asks the sound server whether a client of a name has a stream
    // on a device it lists (AudioDevicePcmOutput::setStreamQuestion()).
    using StreamQuestion = std::function<SoundServerAnswer(const QByteArray &client, int timeoutMs)>;
    static void setStreamQuestion(StreamQuestion question);
    // Where the sound server is asked about an output that takes no
    // samples: neither the audio thread nor the GUI thread waits for it.
    static QThreadPool &questions();
    // Watches the events of `audioThread` for Qt's sound-server connection,
    // so that a failed open can ask it to connect again (once per process).
    static void watchAudioThread(QThread *audioThread);

signals:
    // The open of `opening` ended: the device plays, or not; `unanswered`
    // when only the sound server's silence about the device stopped it.
    void opened(quint64 opening, bool ok, bool unanswered);
    // The device of `opening` went while it played: nothing more is taken.
    void lost(quint64 opening);

private:
    bool openHere(const QAudioFormat &format, QIODevice *source);
    bool startHere(const QAudioFormat &format, QIODevice *source);
    static void applyVolume(QAudioOutput *output, QIODevice *source, qreal volume);
    void sampleHeld();
    void stateChangedHere(QAudio::State state);
    // The stream the sound server ended under an active output: gone.
    bool streamFailedHere();
    // Asks the sound server, off this thread, whether the stalled output's
    // stream is still there; the answer comes back to streamAnswered().
    void askForStream();
    void streamAnswered(quint64 opening, SoundServerAnswer answer);
    // Stops watching and tells once that the device went.
    void went();

    // What a question to the sound server brings its answer back to: this
    // worker while it lives; shared with the questions out.
    struct AnswerPlace;

    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<AnswerPlace> m_answerPlace;
    QTimer *m_heldTimer = nullptr;     // made with the first open
    QAudioOutput *m_output = nullptr;
    QIODevice *m_source = nullptr;
    // The opening that plays (0: none), as the GUI side numbered it.
    quint64 m_opening = 0;
    // What the output had taken when last looked at, and how long, in
    // time and in the timer's turns, it has taken nothing while it played.
    qint64 m_takenUs = 0;
    int m_stalledTurns = 0;
    QElapsedTimer m_stalledSince;
    // A question to the sound server is out (one at a time), and when the
    // last went; how many this stall has asked.
    bool m_asking = false;
    QElapsedTimer m_askedAt;
    int m_stallQuestions = 0;
    bool m_stopping = false;        // our own stop, not a lost device
    bool m_lost = false;            // the device of this opening went
    bool m_unanswered = false;      // the last open found the server silent
    bool m_saidNoDevice = false;    // logged until a device opens
    bool m_saidUnanswered = false;  // logged until the server answers
    qreal m_volume = 1.0;
};
