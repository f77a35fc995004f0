/*
 * Passes PCM from the current session to whoever reads the device, scaling the samples by the gain
 * on the way. readData() takes the gate mutex for the whole read, then readSessions() picks the
 * session under the inner mutex, switching to the queued one when the first is finished and empty.
 * The calls that change the wanted reader take the same gate, so they wait for a read under way.
 */
#include "workspace/player/DecodedPcmDevice.h"

#include "workspace/player/DecodeSession.h"

#include <cstring>

DecodedPcmDevice::DecodedPcmDevice(std::shared_ptr<DecodeSession> session, QObject *parent)
    : QIODevice(parent)
    , m_session(std::move(session))
{
    // Unbuffered: every read goes to the session, whatever thread asks.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void DecodedPcmDevice::queueNext(std::shared_ptr<DecodeSession> next)
{
    // A later call replaces a session still waiting, and a null one takes it out.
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
    // The local shared_ptr keeps the session alive after the lock is released.
    const std::shared_ptr<DecodeSession> session = current();
    return session ? session->status().queuedBytes : 0;
}

void DecodedPcmDevice::setGain(qreal gain)
{
    m_gain = int(qBound<qreal>(0, gain, 1) * kUnityGain + 0.5);
}

void DecodedPcmDevice::wantReader(quint64 opening)
{
    std::lock_guard<std::mutex> lock(m_gateMutex);
    m_gated = true;
    // Asking again for the same opening keeps a reader already let in.
    if (opening != m_wanted)
        m_letIn = false;
    m_wanted = opening;
}

bool DecodedPcmDevice::letIn(quint64 opening)
{
    std::lock_guard<std::mutex> lock(m_gateMutex);
    m_letIn = !m_gated || (opening != 0 && opening == m_wanted);
    return m_letIn;
}

void DecodedPcmDevice::letSessionsGo()
{
    // Gate first, then m_mutex, as in a read; the opposite order could deadlock.
    std::lock_guard<std::mutex> gate(m_gateMutex);
    m_gated = true;
    m_wanted = 0;
    m_letIn = false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_session.reset();
    m_next.reset();
}

qint64 DecodedPcmDevice::readData(char *data, qint64 maxSize)
{
    std::lock_guard<std::mutex> lock(m_gateMutex);
    if (m_gated && !m_letIn)
        return 0;
    const qint64 got = readSessions(data, maxSize);
    if (got > 0)
        applyGain(data, got);
    return got;
}

void DecodedPcmDevice::applyGain(char *data, qint64 size)
{
    // A read that ended inside a sample leaves its other byte as read.
    const qint64 skip = m_readBytes % 2;
    // Counted even at unity gain, so the odd or even start of the next read stays right when the
    // gain changes.
    m_readBytes += size;
    const int gain = m_gain;
    if (gain == kUnityGain)
        return;
    for (qint64 at = skip; at + 1 < size; at += 2) {
        qint16 sample;
        std::memcpy(&sample, data + at, sizeof sample);
        // Gain 0.5 is stored as 32768, so a sample of 1000 becomes 32768000 >> 16 = 500. Below
        // unity the product fits 32 bits.
        sample = qint16((qint32(sample) * gain) >> 16);
        std::memcpy(data + at, &sample, sizeof sample);
    }
}

qint64 DecodedPcmDevice::readSessions(char *data, qint64 maxSize)
{
    std::shared_ptr<DecodeSession> session = current();
    if (!session)
        return 0;
    qint64 got = session->read(data, maxSize);
    if (got > 0)
        return got;
    const DecodeSession::Status status = session->status();
    // Samples may have been queued since the empty read; they must go out before the switch.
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
