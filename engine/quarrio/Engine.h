#pragma once

#include "engine/quarrio/CallbackTable.h"
#include "engine/quarrio/DownloadManager.h"
#include "engine/quarrio/History.h"
#include "engine/quarrio/HttpSettings.h"
#include "engine/quarrio/JobPool.h"

#include <atomic>
#include <mutex>
#include <string>

namespace quarrio {

// The library's process-wide state behind the C functions: the callbacks,
// the call-id counter, the settings, the job threads, the downloads and the
// history. Created on first use; its destructor (at unload or exit) ends
// everything like terminationAll().
class Engine
{
public:
    static Engine &instance();
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    CallbackTable callbacks;

    int search(const std::string &url);
    int parseLink(const std::string &url);
    int parseForDownload(int fileType, const std::string &url, int quality, const std::string &folder,
                         const std::string &rowId);
    int remoteRequest(const std::string &text);
    int download(const std::string &url, const std::string &path, int kinds, int quality,
                 const std::string &extra);
    int associate(const std::string &keyword);
    int associateHistory();
    int convertSubtitle(const std::string &path);
    int convertToMp3(int bitrateKbps, const std::string &path, bool keepSource);

    DownloadManager &downloads() { return m_downloads; }
    History &history() { return m_history; }

    void setProxy(const std::string &server, const std::string &credentials);
    void setPaths(const std::string &paths);
    void clearBatchParse() { ++m_batchGeneration; }
    void terminate();
    bool terminated() const { return m_terminated; }

    int mediaDuration(const std::string &path);
    bool setMetadata(const std::string &path, const std::string &metadataJson);

private:
    Engine();
    int newCallId() { return m_nextId.fetch_add(1); }
    HttpSettings settings();
    int postJob(std::function<void(int)> job);

    std::atomic<int> m_nextId{2};
    std::atomic<bool> m_terminated{false};
    std::atomic<unsigned> m_batchGeneration{0};
    std::mutex m_settingsMutex;
    HttpSettings m_settings;
    bool m_sitesAnnounced = false;
    JobPool m_jobs;
    DownloadManager m_downloads;
    History m_history;
};

} // namespace quarrio
