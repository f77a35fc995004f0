#include "workspace/player/DecodedPcmDevice.h"

#include "workspace/player/DecodeSession.h"

DecodedPcmDevice::DecodedPcmDevice(std::shared_ptr<DecodeSession> session, QObject *parent)
    : QIODevice(parent)
    , m_session(std::move(session))
{
    // Unbuffered: every read goes to the session, whatever thread asks.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void DecodedPcmDevice::queueNext(std::shared_ptr<DecodeSession> next)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_next = std::move(next);
}

bool DecodedPcmDevice::readsNext() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_readsNext;
}

std::shared_ptr<DecodeSession> DecodedPcmDevice::current() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_session;
}

qint64 DecodedPcmDevice::bytesAvailable() const
{
    return current()->status().queuedBytes;
}

qint64 DecodedPcmDevice::readData(char *data, qint64 maxSize)
{
    std::shared_ptr<DecodeSession> session = current();
    qint64 got = session->read(data, maxSize);
    if (got > 0)
        return got;
    const DecodeSession::Status status = session->status();
    if (status.end != DecodeSession::End::Finished || status.queuedBytes > 0)
        return got;
    {
        // The song has given its last sample: the one queued behind follows.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_next || m_session != session)
            return got;
        m_session = std::move(m_next);
        m_next.reset();
        m_readsNext = true;
        session = m_session;
    }
    return session->read(data, maxSize);
}
