#pragma once

#include "workspace/player/PcmOutput.h"

#include <QAudio>
#include <QByteArray>
#include <QElapsedTimer>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

class QAudioOutput;
class QThread;
class QTimer;
enum class SoundServerAnswer;

// The default audio device, through QAudioOutput in pull mode. The
// QAudioOutput lives on the audio thread, one for the process, and pulls the
// player's QIODevice there as it needs samples: a GUI thread held for a
// second is never heard. Every call of the process into Qt's audio devices
// runs on that thread (runOnAudioThread()), so that Qt's connection to the
// sound server, which lives on the thread that first asked for a device and
// comes back by itself after the server went, is never torn from under an
// output. The device's buffer is kept small (kBufferMs), so that a seek or a
// pause is heard at once.
//
// The device is watched: when it goes (the sound server ends, a headset is
// pulled, the server ends the stream as its only device goes), the output
// stops taking any samples, isLost() turns true and deviceLost() is emitted
// once, on the GUI thread. An output that takes no samples for kStalledMs
// while it plays and samples wait may only be slow (a busy server, a sink
// that takes a new stream's first samples late, a device waking from
// suspend): the sound server is asked, off the audio thread and again every
// kStalledMs while it lasts, whether Qt's stream is still there on a device
// it lists. Only its "no", or no server to reach, makes the output lost; a
// server that does not answer in time is waited for, as is one that says
// the stream is there. Meanwhile nothing is heard and nothing more is
// taken, so what the output holds (heldBytes()) stands still, and it plays
// on from there. Closing or opening with the server gone is safe.
// Made and used on the GUI thread.
class AudioDevicePcmOutput : public PcmOutput
{
    Q_OBJECT

public:
    static constexpr int kBufferMs = 200;
    // How often the audio thread notes how much the device holds.
    static constexpr int kHeldSampleMs = 10;
    // An output that takes no samples that long while it plays and samples
    // wait has the sound server asked whether its stream is still there,
    // and asked again as often while it takes none.
    static constexpr int kStalledMs = 1000;
    // How long the sound server is given to answer that; no answer by then
    // changes nothing.
    static constexpr int kStreamCheckMs = 1000;
    // How long the sound server is given to say whether the device is
    // there before an output opens on it; with no answer by then, the open
    // fails with openUnanswered().
    static constexpr int kDeviceCheckMs = 1000;

    explicit AudioDevicePcmOutput(QObject *parent = nullptr);
    // Closes the device and waits for the audio thread to have let it go.
    ~AudioDevicePcmOutput() override;

    bool open(const QAudioFormat &format, QIODevice *source) override;
    void close() override;
    void setVolume(qreal volume) override;
    qint64 heldBytes() const override;
    bool isLost() const override { return m_lost.load(); }
    bool openUnanswered() const override { return m_unanswered.load(); }

    // Runs `work` on the audio thread and returns once it has run; false,
    // with nothing run, once the audio thread has been ended. Never from the
    // audio thread itself.
    static bool runOnAudioThread(const std::function<void()> &work);
    // Stops every output, lets Qt's audio devices go and ends the audio
    // thread, for good: nothing plays in this process afterwards (open()
    // fails). Run as the application object goes, and when the process
    // ends without the event loop's return (core/ProcessExit.h), before
    // Qt's sound-server connection is destroyed under an output that still
    // writes to it. Any thread but the audio thread.
    static void endAudioThread();
    // After a first question to Qt's audio devices: the audio thread is
    // ended before what that made is destroyed at an exit().
    static void armAfterDeviceQuery();

    // Test seam: what asks the sound server whether a client of a name has
    // a stream on a device it lists, for an output that takes no samples
    // (sound_client_has_stream() while empty). Called on a thread of its
    // own; set from any thread.
    using StreamQuestion = std::function<SoundServerAnswer(const QByteArray &client, int timeoutMs)>;
    static void setStreamQuestion(StreamQuestion question);

private:
    // Audio thread.
    bool openHere(const QAudioFormat &format, QIODevice *source);
    bool startHere(const QAudioFormat &format, QIODevice *source);
    void closeHere();
    static void applyVolume(QAudioOutput *output, QIODevice *source, qreal volume);
    void sampleHeld();
    void stateChangedHere(QAudio::State state);
    // The stream the sound server ended under an active output: gone.
    bool streamFailedHere();
    // Asks the sound server, off this thread, whether the stalled output's
    // stream is still there; the answer comes back to streamAnsweredHere()
    // on this thread, for the opening it was asked about.
    void askForStreamHere();
    void streamAnsweredHere(quint64 opening, SoundServerAnswer answer);
    // Stops watching and tells once that the device went.
    void wentHere();

    // What a question to the sound server brings its answer back to: this
    // output while it lives; shared with the questions out.
    struct AnswerPlace;

    std::shared_ptr<QThread> m_thread;
    std::shared_ptr<AnswerPlace> m_answerPlace;
    // Lives on the audio thread: the parent of the QAudioOutput and of the
    // timer that notes what the device holds.
    QObject *m_home = nullptr;
    QTimer *m_heldTimer = nullptr;     // audio thread
    QAudioOutput *m_output = nullptr;  // audio thread
    QIODevice *m_source = nullptr;     // audio thread
    // What the output had taken when last looked at, and how long, in
    // time and in the timer's turns, it has taken nothing while it played.
    qint64 m_takenUs = 0;              // audio thread
    int m_stalledTurns = 0;            // audio thread
    QElapsedTimer m_stalledSince;      // audio thread
    // Counts the opens and closes: an answer about an earlier one is no
    // news of this one.
    quint64 m_opening = 0;             // audio thread
    // A question to the sound server is out (one at a time), and when the
    // last went; how many this stall has asked.
    bool m_asking = false;             // audio thread
    QElapsedTimer m_askedAt;           // audio thread
    int m_stallQuestions = 0;          // audio thread
    bool m_stopping = false;           // audio thread: our own stop, not a lost device
    bool m_saidNoDevice = false;       // audio thread: logged until a device opens
    bool m_saidUnanswered = false;     // audio thread: logged until the server answers
    // The last open found the sound server silent about the device.
    std::atomic_bool m_unanswered{false};
    std::atomic<qint64> m_held{0};
    std::atomic<bool> m_lost{false};
    qreal m_volume = 1.0;
};
