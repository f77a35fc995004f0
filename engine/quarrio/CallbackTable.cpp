/*
 * Passes the library's reports to the registered callbacks. Each call...() helper names its slot
 * and hands the arguments to invoke(), which drops the call when the table is silenced or the slot
 * is empty. A per-thread depth kept around the call lets insideCallback() tell code such as
 * DownloadManager::cancel() that it must not wait for its own thread.
 */
#include "engine/quarrio/CallbackTable.h"

namespace quarrio {

namespace {
// A count rather than a flag, so nested callbacks work: it goes 1, 2, 1, 0, and the outer callback
// still counts as inside after the inner one returns.
thread_local int t_callbackDepth = 0;
}

bool CallbackTable::insideCallback()
{
    return t_callbackDepth > 0;
}

template <typename F, typename... A>
void CallbackTable::invoke(const std::atomic<F> &slot, A... args) const
{
    if (m_silenced)
        return;
    // Loaded once, because another thread may clear the slot between the test and the call.
    const F f = slot.load();
    if (!f)
        return;
    ++t_callbackDepth;
    f(args...);
    --t_callbackDepth;
}

void CallbackTable::callDownloading(int id, int threadIdx, long long total, long long block,
                                    long long downloaded, int speed) const
{
    invoke(downloading, id, threadIdx, total, block, downloaded, speed);
}

void CallbackTable::callBegin(int id, int code, long long total) const { invoke(downloadBegin, id, code, total); }
void CallbackTable::callDone(int id, int threadIdx) const { invoke(downloadDone, id, threadIdx); }
void CallbackTable::callState(int id, int state) const { invoke(operateState, id, state); }
void CallbackTable::callParse(int id, int code, const char *json) const { invoke(parse, id, code, json); }
void CallbackTable::callRemoteRequest(int id, int code, const char *text) const { invoke(remoteRequest, id, code, text); }
void CallbackTable::callSearchResult(int id, int code, const char *json) const { invoke(searchResult, id, code, json); }
void CallbackTable::callAssociate(int id, const char *json) const { invoke(associate, id, json); }
void CallbackTable::callAssociateHistory(int id, const char *json) const { invoke(associateHistory, id, json); }
void CallbackTable::callConvertProgress(int id, int fileType, int progress) const { invoke(convertProgress, id, fileType, progress); }
void CallbackTable::callSubtitleToLyrics(int id, const char *path) const { invoke(subtitleToLyrics, id, path); }
void CallbackTable::callVideoToMp3(int id, const char *path) const { invoke(videoToMp3, id, path); }
void CallbackTable::callSitesLoginUrlInfo(const char *json) const { invoke(sitesLoginUrlInfo, json); }

} // namespace quarrio
