#pragma once

#include "engine/quarrio/CallbackTable.h"
#include "engine/quarrio/DownloadManager.h"
#include "engine/quarrio/History.h"
#include "engine/quarrio/EngineRunner.h"
#include "engine/quarrio/HttpSettings.h"
#include "engine/quarrio/JobPool.h"
#include "engine/quarrio/Listings.h"
#include "engine/quarrio/MediaHeaders.h"
#include "engine/quarrio/SiteReader.h"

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

    int search(const std::string &url, const std::string &cookies);
    int parseLink(const std::string &url, const std::string &cookies);
    int parseForDownload(int fileType, const std::string &url, int quality, const std::string &subtitleLanguage,
                         const std::string &folder, const std::string &cookies, const std::string &rowId);
    int remoteRequest(const std::string &text, const std::string &cookies);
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
    SiteReader::Environment siteEnvironment();
    int postJob(std::function<void(int)> job);
    // Requests that may run the site engine go to a pool of their own, so
    // that they never hold up history, suggestions or conversions.
    int postSiteJob(bool needsEngine, std::function<void(int)> job);

    std::atomic<int> m_nextId{2};
    std::atomic<bool> m_terminated{false};
    std::atomic<unsigned> m_batchGeneration{0};
    std::mutex m_settingsMutex;
    HttpSettings m_settings;
    SitesOrigin m_sitesOrigin;
    std::string m_dataFolder;  // "<data folder>/quarrio", empty before set-up
    EngineLimits m_limits;
    bool m_sitesAnnounced = false;
    MediaHeaders m_mediaHeaders;
    Listings m_listings;
    JobPool m_jobs;
    JobPool m_siteJobs;
    JobPool m_suggestionJobs;
    DownloadManager m_downloads;
    History m_history;
};

} // namespace quarrio
