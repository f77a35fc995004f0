#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quarrio {

// Delivers the callbacks of one download in the order they were queued, one
// at a time, on whichever library thread drains it. Callbacks may be queued
// under other locks (to fix their order) and delivered after those are
// released. Once closed, queued and later callbacks are dropped.
class CallbackStrand
{
public:
    // Queues without running anything.
    void enqueue(std::function<void()> callback);
    // Runs the queued callbacks unless another thread is doing so already.
    // Never called by the caller's own threads (requests), only by library
    // threads.
    void drain();
    void post(std::function<void()> callback)
    {
        enqueue(std::move(callback));
        drain();
    }

    // After close() returns, no callback of this strand starts any more, and
    // one that was running has finished, unless close() was called from a
    // callback (then it cannot be waited for).
    void close(bool waitForRunning);
    bool closed();

private:
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_queue;
    bool m_draining = false;
    bool m_closed = false;
    std::thread::id m_drainer;
};

} // namespace quarrio
