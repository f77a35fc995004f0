#include "engine/quarrio/JobPool.h"

namespace quarrio {

JobPool::JobPool(int maxThreads)
    : m_maxThreads(maxThreads)
{
}

JobPool::~JobPool()
{
    stop();
}

int JobPool::post(const std::function<int()> &newId, std::function<void(int)> job)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int id = newId();
    if (m_stopped)
        return id;
    m_queue.emplace_back([id, job = std::move(job)] { job(id); });
    // A thread woken for an earlier job may not have taken it yet.
    if (int(m_queue.size()) > m_idle && int(m_threads.size()) < m_maxThreads)
        m_threads.emplace_back(&JobPool::run, this);
    m_wake.notify_one();
    return id;
}

void JobPool::stop()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        m_queue.clear();
        threads.swap(m_threads);
    }
    m_wake.notify_all();
    for (std::thread &t : threads) {
        if (t.joinable())
            t.join();
    }
}

void JobPool::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return m_stopped || !m_queue.empty(); });
        --m_idle;
        if (m_stopped)
            return;
        std::function<void()> job = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

} // namespace quarrio
