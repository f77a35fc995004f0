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

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::shared_ptr<DecodeSession> current() const;
    qint64 readSessions(char *data, qint64 maxSize);
    void applyGain(char *data, qint64 size);

    mutable std::mutex m_mutex;
    std::shared_ptr<DecodeSession> m_session;
    std::shared_ptr<DecodeSession> m_next;
    bool m_readsNext = false;
    std::atomic<int> m_gain{kUnityGain}; // in 1/65536
    qint64 m_readBytes = 0;              // the reading thread's
    static constexpr int kUnityGain = 1 << 16;
};
