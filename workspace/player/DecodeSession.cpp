/*
 * Plays one song's PCM through a bounded queue, filled by a thread that holds one long request to
 * a reader process and emptied by the output through read(). The reader sends blocks as questions,
 * and the reply to each (more, seek or stop) both paces it and carries the caller's wishes. seek()
 * and stop() therefore only change state under m_mutex and wake the thread, which turns that state
 * into its next reply. The ending is recorded once, when the request returns. A list of live
 * sessions lets all of them be ended together.
 */
#include "workspace/player/DecodeSession.h"

#include "core/DecodeMessages.h"
#include "core/ReaderPool.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

using namespace decode_messages;

namespace {

// The sessions alive: endAll() ends them.
std::mutex s_sessionsMutex;
std::vector<DecodeSession *> s_sessions;

} // namespace

DecodeSession::DecodeSession(const QString &path, int rate, int channels, qint64 startMs,
                             std::function<void()> changed)
    : m_rate(rate)
    , m_channels(channels)
    , m_changed(std::move(changed))
{
    m_status.rate = rate;
    m_status.channels = channels;
    m_status.readMs = startMs;
    // Started in the body, once the members and first status values are set, because run() uses
    // them from its first line.
    m_thread = std::thread([this, path, startMs] { run(path, startMs); });
    std::lock_guard<std::mutex> lock(s_sessionsMutex);
    s_sessions.push_back(this);
}

void DecodeSession::endAll()
{
    // Held throughout: a session's destructor waits here before it goes.
    std::lock_guard<std::mutex> lock(s_sessionsMutex);
    // All sessions are told to stop before any is joined, so their endings overlap instead of
    // adding up. m_mutex is released before stop(), which locks it again.
    for (DecodeSession *session : s_sessions) {
        {
            std::lock_guard<std::mutex> stopLock(session->m_mutex);
            session->m_stopNow = true;
        }
        session->stop();
    }
    for (DecodeSession *session : s_sessions) {
        std::lock_guard<std::mutex> joinLock(session->m_joinMutex);
        // A thread joining itself would never return. Joining under m_joinMutex makes a later
        // destructor find the thread no longer joinable and skip it.
        if (session->m_thread.joinable() && session->m_thread.get_id() != std::this_thread::get_id())
            session->m_thread.join();
    }
}

void DecodeSession::keepReaderReady()
{
    static std::atomic_bool starting{false};
    // The exchange runs only when no reader is idle, and lets one caller through until the pool
    // task clears the flag, so repeated calls start one task.
    if (reader::ReaderPool::shared().idleCount() > 0 || starting.exchange(true))
        return;
    QThreadPool::globalInstance()->start([] {
        // A request that makes no sense is answered at once, and the reader
        // that answered it stays idle in the pool.
        reader::ReaderPool::shared().ask(reader::Message(kRequest), 0);
        starting = false;
    });
}

DecodeSession::~DecodeSession()
{
    {
        std::lock_guard<std::mutex> lock(s_sessionsMutex);
        s_sessions.erase(std::remove(s_sessions.begin(), s_sessions.end(), this), s_sessions.end());
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopNow = true;
    }
    stop();
    std::lock_guard<std::mutex> lock(m_joinMutex);
    if (m_thread.joinable())
        m_thread.join();
}

qint64 DecodeSession::aheadBytes() const
{
    // At 48000 Hz and 2 channels this is 48000 * 2 * 1500 / 1000 = 144000 samples, times
    // kBytesPerSample. The product is taken in 64 bits.
    return qint64(m_rate) * m_channels * kBytesPerSample * kAheadMs / 1000;
}

void DecodeSession::seek(qint64 ms)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Once the request has ended no reply can carry the seek, so the queue and status stay as
        // they are.
        if (m_status.end != End::None)
            return;
        m_queue.clear();
        m_status.queuedBytes = 0;
        // Cleared so that the first block from the new position reports a change again.
        m_status.hasData = false;
        m_status.readMs = ms;
        m_seekMs = ms;
        ++m_seeksAsked;
    }
    m_wake.notify_all();
}

void DecodeSession::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the first call sets the time: repeated stops do not extend the grace period.
        if (!m_stopAsked)
            m_stopAskedAt = std::chrono::steady_clock::now();
        m_stopAsked = true;
    }
    m_wake.notify_all();
}

bool DecodeSession::done() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_done;
}

DecodeSession::Status DecodeSession::status() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

qint64 DecodeSession::read(char *data, qint64 size)
{
    qint64 copied = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (copied < size && !m_queue.empty()) {
            Block &block = m_queue.front();
            const std::size_t n = std::min<std::size_t>(std::size_t(size - copied), block.data.size() - block.taken);
            std::memcpy(data + copied, block.data.data() + block.taken, n);
            block.taken += n;
            copied += qint64(n);
            const qint64 frames = qint64(block.taken) / (m_channels * kBytesPerSample);
            // Counted from the block's own start, so rounding does not build up across blocks.
            // With a block at 2000 ms and 24000 frames taken at 48000 Hz, the position is 2000 +
            // 500 = 2500 ms.
            m_status.readMs = block.atMs + frames * 1000 / m_rate;
            if (block.taken == block.data.size())
                m_queue.pop_front();
        }
        m_status.queuedBytes -= copied;
        if (copied > 0)
            m_status.played = true;
    }
    // Taking samples may bring the queue below its limit, which run() may be waiting for.
    if (copied > 0)
        m_wake.notify_all();
    return copied;
}

void DecodeSession::run(const QString &path, qint64 startMs)
{
    reader::Message request(kRequest);
    const QByteArray name = QFile::encodeName(path);
    request.set("path", std::string(name.constData(), std::size_t(name.size())));
    request.setInt("rate", m_rate);
    request.setInt("channels", m_channels);
    request.setInt("at", startMs);
    const std::uint64_t size = std::uint64_t(qMax<qint64>(0, QFileInfo(path).size()));

    bool formatSeen = false;
    const auto stop = [this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        // After the stop reply the reader answers at once: it is kept. One
        // decoding a block hears the stop once it is sent, unless it takes
        // long.
        return m_stopAsked && !m_stopSent
            && (m_stopNow || std::chrono::steady_clock::now() - m_stopAskedAt > std::chrono::milliseconds(kStopGraceMs));
    };
    const auto onMessage = [&](const reader::Message &question, reader::Message *reply) {
        if (question.kind() != kPcm)
            return false;
        bool tell = false;
        std::unique_lock<std::mutex> lock(m_mutex);
        // The first message only states the format. It must match what was asked for, since read()
        // and aheadBytes() compute with m_rate and m_channels.
        if (!formatSeen) {
            formatSeen = true;
            if (question.getInt("rate") != m_rate || question.getInt("channels") != m_channels
                || question.get("format") != kSampleFormat || question.has("data"))
                return false;
            m_status.formatKnown = true;
            m_status.durationMs = qMax<qint64>(0, question.getInt("duration", 0));
            tell = true;
        } else {
            const std::string data = question.get("data");
            const std::size_t frame = std::size_t(m_channels) * kBytesPerSample;
            // Blocks hold whole frames, which keeps channels aligned across block borders. An
            // empty block passes and gets a reply, but is not queued.
            if (data.size() > kMaxPcmBytes || data.size() % frame != 0 || !question.has("at"))
                return false;
            // Samples asked for before the last seek go.
            if (m_seeksSent == m_seeksAsked && !data.empty()) {
                m_queue.push_back(Block{data, qMax<qint64>(0, question.getInt("at")), 0});
                m_status.queuedBytes += qint64(data.size());
                if (!m_status.hasData)
                    tell = true;
                m_status.hasData = true;
            }
        }
        if (tell) {
            // The callback may call status(), which takes the same mutex. A seek or stop arriving
            // in this gap is not lost, as the wait below checks the state before sleeping.
            lock.unlock();
            m_changed();
            lock.lock();
        }
        // Holding back the reply is what limits the queue. A reply goes out only below the limit,
        // so the queue can pass it by at most one block.
        m_wake.wait(lock, [this] {
            return m_stopAsked || m_seeksSent != m_seeksAsked || m_status.queuedBytes < aheadBytes();
        });
        // Stop comes before seek: a stopped session has no use for a new position.
        if (m_stopAsked) {
            m_stopSent = true;
            *reply = reader::Message(kStop);
        } else if (m_seeksSent != m_seeksAsked) {
            // Several seeks made before a reply merge into one: with 3 asked and 1 sent, the
            // reader gets a single seek to the latest position.
            m_seeksSent = m_seeksAsked;
            *reply = reader::Message(kSeek);
            reply->setInt("at", m_seekMs);
        } else {
            *reply = reader::Message(kMore);
        }
        return true;
    };

    const reader::Answer answer = reader::ReaderPool::shared().ask(request, size, stop, onMessage);

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::string kind = answer.message.kind();
        // A song that reached its end counts as Finished even if a stop was asked meanwhile. Any
        // other outcome after a stop is Stopped, so ending the reader on request is not reported
        // as a failure.
        if (answer.outcome == reader::Outcome::Answered && kind == kEnd) {
            m_status.end = End::Finished;
        } else if (m_stopAsked) {
            m_status.end = End::Stopped;
        } else {
            m_status.end = End::Failed;
            if (answer.outcome == reader::Outcome::Answered && kind == kError) {
                // Text from the reader process is cut to a fixed length before it enters the
                // status.
                m_status.cause = QString::fromStdString(answer.message.get("cause")).left(32);
                m_status.why = QString::fromUtf8(answer.message.get("why").substr(0, 512).c_str());
            } else if (answer.outcome == reader::Outcome::Unavailable) {
                m_status.cause = QStringLiteral("no-reader");
                m_status.why = QString::fromStdString(answer.why).left(512);
            } else if (answer.outcome == reader::Outcome::Answered) {
                m_status.why = QStringLiteral("the reader answered what is no answer");
            } else {
                m_status.why = QString::fromStdString(answer.why).left(512);
            }
        }
        // Set under the same lock as the end, so whoever sees done() also finds the final status.
        m_done = true;
    }
    // Runs on the session's own thread, so the callback must not destroy the session: the
    // destructor joins this thread.
    m_changed();
}
