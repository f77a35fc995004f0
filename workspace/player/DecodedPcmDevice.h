#pragma once

#include <QIODevice>

#include <atomic>
#include <memory>
#include <mutex>

class DecodeSession;

// What the audio output pulls: the PCM a DecodeSession has queued. Reads
// never wait: with nothing queued they give 0 bytes, and the output runs
// dry until more comes. A song queued behind (queueNext()) is read from
// once the current one has given its last sample, with no gap between.
// Made and ended on the GUI thread; read from the output's thread.
class DecodedPcmDevice : public QIODevice
{
    Q_OBJECT

public:
    explicit DecodedPcmDevice(std::shared_ptr<DecodeSession> session, QObject *parent = nullptr);

    // The session read once the current one has given its whole song. GUI
    // thread.
    void queueNext(std::shared_ptr<DecodeSession> next);
    // Whether the session queued behind is the one read now. Any thread.
    bool readsNext() const;

    // The loudness the samples are read at, from 0 (silence) to 1 (as
    // decoded); 16-bit samples. Any thread.
    void setGain(qreal gain);

    // For an output that opens and closes on a thread of its own, after the
    // player has asked: reads are let through only for the opening the
    // player wants now (`opening`; 0 for none), once that opening has let
    // itself in (letIn(), as it starts pulling). A read under way when the
    // player changes its mind ends first: from the call's return on, an
    // output still closing takes nothing, and a seek loses no samples to
    // it. Until the first call every read goes through. GUI thread.
    void wantReader(quint64 opening);
    // Whether `opening` is still the one wanted; if so, reads go through
    // from here on. The output's thread, with no earlier output pulling.
    bool letIn(quint64 opening);
    // Reads give nothing from here on, and the sessions are let go: their
    // requests end with the player, whatever thread the device still lives
    // for. GUI thread.
    void letSessionsGo();

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::shared_ptr<DecodeSession> current() const;
    qint64 readSessions(char *data, qint64 maxSize);
    void applyGain(char *data, qint64 size);

    // Held through every read, and while the reader wanted changes.
    std::mutex m_gateMutex;
    bool m_gated = false;      // wantReader() was called
    quint64 m_wanted = 0;      // the opening the player wants
    bool m_letIn = false;      // that opening reads

    mutable std::mutex m_mutex;
    std::shared_ptr<DecodeSession> m_session;
    std::shared_ptr<DecodeSession> m_next;
    bool m_readsNext = false;
    std::atomic<int> m_gain{kUnityGain}; // in 1/65536
    qint64 m_readBytes = 0;              // the reading thread's
    static constexpr int kUnityGain = 1 << 16;
};
