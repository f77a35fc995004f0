// The exported C functions of the download library.
#include "engine/quarrio/quarrioutil.h"

#include <atomic>
#include <cstring>

namespace {
std::atomic<int> g_nextCallId{2};
int newCallId() { return g_nextCallId.fetch_add(1); }
} // namespace

extern "C" {

void setDownloadingCallback(QuarrioDownloadingCallback) {}
void setDownloadBeginCallback(QuarrioDownloadBeginCallback) {}
void setDownloadDoneCallback(QuarrioDownloadDoneCallback) {}
void setDownloadOperateStateCallback(QuarrioDownloadOperateStateCallback) {}
void setParseUtubedlUrlCallback(QuarrioParseUtubedlUrlCallback) {}
void setRequestFromRemoteWwebServerCallback(QuarrioRequestFromRemoteWwebServerCallback) {}
void setSearchResultCallback(QuarrioSearchResultCallback) {}
void setAssociateCallback(QuarrioAssociateCallback) {}
void setAssociateHistoryCallback(QuarrioAssociateHistoryCallback) {}
void setPerformRemoteUrlCallback(QuarrioPerformRemoteUrlCallback) {}
void setConvertProgressCallback(QuarrioConvertProgressCallback) {}
void setConvertSubtitleToLyricsCallback(QuarrioConvertSubtitleToLyricsCallback) {}
void setConvertVideoToMp3Callback(QuarrioConvertVideoToMp3Callback) {}
void setSitesLoginUrlInfoCallback(QuarrioSitesLoginUrlInfoCallback) {}

int search(const char *, const char *) { return newCallId(); }
int parseUtubedlUrl(const char *, const char *) { return newCallId(); }
int parseUrl(int, const char *, int, const char *, const char *, const char *, const char *, int,
             const char *) { return newCallId(); }
int requestFromRemoteWwebServer(const char *, const char *) { return newCallId(); }
int downloadFile(const char *, const char *, int, int, int, const char *) { return newCallId(); }
int associate(const char *) { return newCallId(); }
int associateHistory(void) { return newCallId(); }
int convertSubtitleToLyrics(const char *) { return newCallId(); }
int convertVideoToMp3(int, const char *, int) { return newCallId(); }
void pauseDownload(int) {}
void goonDownload(int) {}
void cancelDownoad(int) {}
void stopDownload(int) {}
void setHightSpeedDownload(int, int) {}
void setDownloadTask(int) {}
void saveAssociateHistory(const char *) {}
void eraseAssociateHistory(const char *) {}
void setProxyServer(const char *, const char *) {}
void clearBatchParse(void) {}
void checkUpdateYoutbueDl(const char *) {}
void terminationAll(void) {}
int isSearchlistUrl(const char *) { return 0; }
int isSearchMixedUlr(const char *) { return 0; }
int isUrlInSupportedSites(const char *) { return 0; }
int isLoginCookiesTagMatched(const char *, const char *) { return 0; }
int getMediaDuration(const char *) { return 0; }
int setMediaMetadatas(const char *, const char *) { return 0; }
void unzipfile(const char *) {}
void rsaEncrypt(const char *, char *out) { if (out) out[0] = '\0'; }
void rsaDecrypt(const char *, char *out) { if (out) out[0] = '\0'; }

} // extern "C"
