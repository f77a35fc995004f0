#include "workspace/player/DecodedPcmDevice.h"

#include "workspace/player/DecodeSession.h"

DecodedPcmDevice::DecodedPcmDevice(std::shared_ptr<DecodeSession> session, QObject *parent)
    : QIODevice(parent)
    , m_session(std::move(session))
{
    open(QIODevice::ReadOnly);
}

qint64 DecodedPcmDevice::bytesAvailable() const
{
    return m_session->status().queuedBytes + QIODevice::bytesAvailable();
}

qint64 DecodedPcmDevice::readData(char *data, qint64 maxSize)
{
    return m_session->read(data, maxSize);
}
