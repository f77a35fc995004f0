#pragma once

#include "engine/quarrio/DownloadTask.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quarrio {

class CallbackTable;
class JobPool;
class MediaHeaders;

// Runs the downloads: media downloads within the parallel limit, plain files
// in a pool of their own, each attempt on a worker thread. Control requests
// (pause, resume, cancel, stop) may come from any thread.
class DownloadManager
{
public:
    using SettingsSource = std::function<HttpSettings()>;
    using IdSource = std::function<int()>;

    DownloadManager(const CallbackTable &callbacks, JobPool &jobs, const MediaHeaders &headers,
                    SettingsSource settings);
    ~DownloadManager();

    // Registers and queues a download; returns its id from newId, drawn
    // while the manager is locked so that the download is known under its
    // id before any worker can take it.
    int start(const IdSource &newId, const std::string &url, const std::string &path, int kinds,
              int quality, const std::string &extra);
    void pause(int id);
    void resume(int id);
    void cancel(int id);
    void stop(int id);
    void setMediaLimit(int count);

    // Aborts every attempt (side files stay for a later resume) and joins
    // the workers. Final: later downloads are refused.
    void terminate();

private:
    struct Lane
    {
        std::deque<std::shared_ptr<DownloadTask>> queue;
        std::vector<std::thread> workers;
        int running = 0;
        int limit = 1;
        int idle = 0;
    };

    void enqueue(const std::shared_ptr<DownloadTask> &task);  // under m_mutex
    void work(Lane *lane);
    void release(const std::shared_ptr<DownloadTask> &task);  // under m_mutex
    Lane &laneOf(const DownloadTask &task) { return task.isMedia() ? m_media : m_plain; }
    void deliverLater(const std::shared_ptr<DownloadTask> &task);

    const CallbackTable &m_callbacks;
    JobPool &m_jobs;
    const MediaHeaders &m_headers;
    SettingsSource m_settings;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_terminated = false;
    std::map<int, std::shared_ptr<DownloadTask>> m_tasks;
    std::set<std::string> m_sidesInUse;
    Lane m_media;
    Lane m_plain;
};

} // namespace quarrio
