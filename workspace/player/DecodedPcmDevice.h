#pragma once

#include <QIODevice>

#include <memory>

class DecodeSession;

// What the audio output pulls: the PCM a DecodeSession has queued. Reads
// never wait: with nothing queued they give 0 bytes, and the output runs
// dry until more comes. GUI thread.
class DecodedPcmDevice : public QIODevice
{
    Q_OBJECT

public:
    explicit DecodedPcmDevice(std::shared_ptr<DecodeSession> session, QObject *parent = nullptr);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::shared_ptr<DecodeSession> m_session;
};
