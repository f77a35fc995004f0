#pragma once

#include "engine/quarrio/quarrioutil.h"

#include <atomic>

namespace quarrio {

// The callbacks registered by the caller. Registration may happen at any
// time from any thread, so every slot is atomic. Invocations go through the
// call...() helpers, which mark the current thread as being inside a
// callback and do nothing once the library has been silenced (after
// terminationAll()).
class CallbackTable
{
public:
    std::atomic<QuarrioDownloadingCallback> downloading{nullptr};
    std::atomic<QuarrioDownloadBeginCallback> downloadBegin{nullptr};
    std::atomic<QuarrioDownloadDoneCallback> downloadDone{nullptr};
    std::atomic<QuarrioDownloadOperateStateCallback> operateState{nullptr};
    std::atomic<QuarrioParseUtubedlUrlCallback> parse{nullptr};
    std::atomic<QuarrioRequestFromRemoteWwebServerCallback> remoteRequest{nullptr};
    std::atomic<QuarrioSearchResultCallback> searchResult{nullptr};
    std::atomic<QuarrioAssociateCallback> associate{nullptr};
    std::atomic<QuarrioAssociateHistoryCallback> associateHistory{nullptr};
    std::atomic<QuarrioPerformRemoteUrlCallback> performRemoteUrl{nullptr};
    std::atomic<QuarrioConvertProgressCallback> convertProgress{nullptr};
    std::atomic<QuarrioConvertSubtitleToLyricsCallback> subtitleToLyrics{nullptr};
    std::atomic<QuarrioConvertVideoToMp3Callback> videoToMp3{nullptr};
    std::atomic<QuarrioSitesLoginUrlInfoCallback> sitesLoginUrlInfo{nullptr};

    // After this no callback runs any more.
    void silence() { m_silenced = true; }
    bool silenced() const { return m_silenced; }

    // True while the calling thread runs one of the caller's callbacks.
    static bool insideCallback();

    void callDownloading(int id, int threadIdx, long long total, long long block,
                         long long downloaded, int speed) const;
    void callBegin(int id, int code, long long total) const;
    void callDone(int id, int threadIdx) const;
    void callState(int id, int state) const;
    void callParse(int id, int code, const char *json) const;
    void callRemoteRequest(int id, int code, const char *text) const;
    void callSearchResult(int id, int code, const char *json) const;
    void callAssociate(int id, const char *json) const;
    void callAssociateHistory(int id, const char *json) const;
    void callConvertProgress(int id, int fileType, int progress) const;
    void callSubtitleToLyrics(int id, const char *path) const;
    void callVideoToMp3(int id, const char *path) const;
    void callSitesLoginUrlInfo(const char *json) const;

private:
    template <typename F, typename... A>
    void invoke(const std::atomic<F> &slot, A... args) const;

    std::atomic<bool> m_silenced{false};
};

} // namespace quarrio
