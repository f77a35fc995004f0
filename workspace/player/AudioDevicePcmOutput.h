#pragma once

#include "workspace/player/AudioOutputWorker.h"
#include "workspace/player/PcmOutput.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

class QThread;
enum class SoundServerAnswer;

// The default audio device, through QAudioOutput in pull mode. The
// QAudioOutput lives on the audio thread, one for the process, with its
// half of this output (AudioOutputWorker), and pulls the player's QIODevice
// there as it needs samples: a GUI thread held for a second is never heard.
// Every call of the process into Qt's audio devices runs on that thread
// (postToAudioThread()), so that Qt's connection to the sound server, which
// lives on the thread that first asked for a device and comes back by
// itself after the server went, is never torn from under an output. The
// device's buffer is kept small (kBufferMs), so that a seek or a pause is
// heard at once.
//
// Qt waits for the sound server without a bound (its first connection, an
// open): a server held still holds the audio thread as long. The GUI thread
// therefore never waits for the audio thread. open() only asks for the
// device and returns true at once, the open under way; one that fails
// says so with openEnded(false) (openUnanswered() telling whether only the
// server's silence stopped it). close(), a volume and the output's end are
// asked the same way, in order behind the open. From close() on, the
// source gives the output closing nothing more (DecodedPcmDevice::
// wantReader()), and it goes only once the audio thread has let it go
// (dispose()).
//
// The device is watched: when it goes (the sound server ends, a headset is
// pulled, the server ends the stream as its only device goes), the output
// stops taking any samples, isLost() turns true and deviceLost() is emitted
// once. An output that takes no samples for kStalledMs while it plays and
// samples wait may only be slow (a busy server, a sink that takes a new
// stream's first samples late, a device waking from suspend): the sound
// server is asked, off the audio thread and again every kStalledMs while it
// lasts, whether Qt's stream is still there on a device it lists. Only its
// "no", or no server to reach, makes the output lost; a server that does
// not answer in time is waited for, as is one that says the stream is
// there. Meanwhile nothing is heard and nothing more is taken, so what the
// output holds (heldBytes()) stands still, and it plays on from there.
// Closing or opening with the server gone is safe. Made and used on the
// GUI thread.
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
    // How long the end of the audio thread waits for it to let Qt's audio
    // devices go; one still held by a sound server after that is left.
    static constexpr int kEndWaitMs = 3000;

    explicit AudioDevicePcmOutput(QObject *parent = nullptr);
    // Asks the audio thread to close the device and let its half go; waits
    // for nothing.
    ~AudioDevicePcmOutput() override;

    bool open(const QAudioFormat &format, QIODevice *source) override;
    void close() override;
    void dispose(QIODevice *source) override;
    void setVolume(qreal volume) override;
    qint64 heldBytes() const override;
    bool isLost() const override { return m_lost; }
    bool openUnanswered() const override { return m_unanswered; }
    bool isOpening() const override { return m_opening != 0 && !m_opened; }

    // Runs `work` on the audio thread, after what was asked of it before,
    // and returns at once; false, with nothing run, once the audio thread
    // has been ended. Any thread.
    static bool postToAudioThread(std::function<void()> work);
    // Stops every output, lets Qt's audio devices go and ends the audio
    // thread, for good: nothing plays in this process afterwards (open()
    // fails). Waits up to `waitMs` for it: true when it ended, false when
    // Qt still waits there for a sound server (held still), the thread
    // then left to end with the process. Run as the application object
    // goes, and when the process ends without the event loop's return
    // (core/ProcessExit.h), before Qt's sound-server connection is destroyed
    // under an output that still writes to it. Any thread but the audio
    // thread.
    static bool endAudioThread(int waitMs = kEndWaitMs);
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
    void workerOpened(quint64 opening, bool ok, bool unanswered);
    void workerLost(quint64 opening);
    // Tells the source which opening may read it (0: none).
    void wantReader(quint64 opening);

    std::shared_ptr<QThread> m_thread;
    // Lives on the audio thread; deleted there after this output goes.
    AudioOutputWorker *m_worker;
    std::shared_ptr<AudioOutputWorker::Shared> m_shared;
    QIODevice *m_source = nullptr;
    // Numbers the opens; the one wanted now, 0 when closed.
    quint64 m_openings = 0;
    quint64 m_opening = 0;
    bool m_opened = false; // the audio thread has said that it plays
    bool m_lost = false;
    bool m_unanswered = false;
    qreal m_volume = 1.0;
};
