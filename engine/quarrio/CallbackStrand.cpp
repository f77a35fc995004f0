/*
 * Callbacks wait in a queue behind one mutex; a single thread at a time takes them out and runs
 * them, and close() empties the queue and can wait for that thread.
 */
#include "engine/quarrio/CallbackStrand.h"

namespace quarrio {

void CallbackStrand::enqueue(std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_closed)
        m_queue.push_back(std::move(callback));
}

void CallbackStrand::drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Nothing is lost by leaving here: the draining thread looks at the queue again under the
    // mutex before it clears m_draining.
    if (m_draining)
        return;
    m_draining = true;
    m_drainer = std::this_thread::get_id();
    while (!m_queue.empty() && !m_closed) {
        std::function<void()> callback = std::move(m_queue.front());
        m_queue.pop_front();
        // Released so that the callback may itself enqueue or close.
        lock.unlock();
        callback();
        lock.lock();
    }
    m_draining = false;
    m_drainer = std::thread::id();
    m_idle.notify_all();
}

void CallbackStrand::close(bool waitForRunning)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_closed = true;
    m_queue.clear();
    if (waitForRunning && m_drainer != std::this_thread::get_id())
        m_idle.wait(lock, [this] { return !m_draining; });
}

bool CallbackStrand::closed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

} // namespace quarrio
