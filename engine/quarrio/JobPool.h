#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quarrio {

// A few threads for the library's short jobs (parses, answers, conversions).
// Threads are started when work arrives, up to the maximum, and live until
// stop().
class JobPool
{
public:
    explicit JobPool(int maxThreads);
    ~JobPool();

    // Queues a job. newId is called while the queue is locked and its value
    // handed to the job, so ids are handed out in the order the jobs are
    // queued. The job may start before post() returns. Returns that id.
    // After stop() the job is dropped and the id still returned.
    int post(const std::function<int()> &newId, std::function<void(int)> job);

    // Drops the queued jobs, lets running ones finish (they watch the
    // library's termination) and joins every thread. Final.
    void stop();

private:
    void run();

    const int m_maxThreads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    std::vector<std::thread> m_threads;
    int m_idle = 0;
    bool m_stopped = false;
};

} // namespace quarrio
