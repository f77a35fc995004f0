// The exported C functions of the download library; each hands over to the
// engine. Null texts are read as empty texts.
#include "engine/quarrio/quarrioutil.h"

#include "engine/quarrio/Engine.h"
#include "engine/quarrio/SiteLink.h"
#include "engine/quarrio/SiteTable.h"

#include <cstring>
#include <string>

using quarrio::Engine;

namespace {

// Constructing a std::string from a null pointer is undefined behaviour, so null has to be caught
// here, before any argument reaches the engine. The result owns a copy of the bytes up to the
// first NUL, so the engine is never handed the caller's buffer itself.
std::string text(const char *s)
{
    return s ? std::string(s) : std::string();
}

Engine &engine()
{
    return Engine::instance();
}

} // namespace

extern "C" {

// Each setter stores the bare function pointer in its own field of the engine's callbacks. A
// second call replaces the first, and a null pointer is stored like any other value.
QUARRIO_API void setDownloadingCallback(QuarrioDownloadingCallback cb) { engine().callbacks.downloading = cb; }
QUARRIO_API void setDownloadBeginCallback(QuarrioDownloadBeginCallback cb) { engine().callbacks.downloadBegin = cb; }
QUARRIO_API void setDownloadDoneCallback(QuarrioDownloadDoneCallback cb) { engine().callbacks.downloadDone = cb; }
QUARRIO_API void setDownloadOperateStateCallback(QuarrioDownloadOperateStateCallback cb) { engine().callbacks.operateState = cb; }
QUARRIO_API void setParseUtubedlUrlCallback(QuarrioParseUtubedlUrlCallback cb) { engine().callbacks.parse = cb; }
QUARRIO_API void setRequestFromRemoteWwebServerCallback(QuarrioRequestFromRemoteWwebServerCallback cb) { engine().callbacks.remoteRequest = cb; }
QUARRIO_API void setSearchResultCallback(QuarrioSearchResultCallback cb) { engine().callbacks.searchResult = cb; }
QUARRIO_API void setAssociateCallback(QuarrioAssociateCallback cb) { engine().callbacks.associate = cb; }
QUARRIO_API void setAssociateHistoryCallback(QuarrioAssociateHistoryCallback cb) { engine().callbacks.associateHistory = cb; }
QUARRIO_API void setPerformRemoteUrlCallback(QuarrioPerformRemoteUrlCallback cb) { engine().callbacks.performRemoteUrl = cb; }
QUARRIO_API void setConvertProgressCallback(QuarrioConvertProgressCallback cb) { engine().callbacks.convertProgress = cb; }
QUARRIO_API void setConvertSubtitleToLyricsCallback(QuarrioConvertSubtitleToLyricsCallback cb) { engine().callbacks.subtitleToLyrics = cb; }
QUARRIO_API void setConvertVideoToMp3Callback(QuarrioConvertVideoToMp3Callback cb) { engine().callbacks.videoToMp3 = cb; }
// Register this one before checkUpdateYoutbueDl(): the log-in table is announced once after that
// call, and a later registration can miss it.
QUARRIO_API void setSitesLoginUrlInfoCallback(QuarrioSitesLoginUrlInfoCallback cb) { engine().callbacks.sitesLoginUrlInfo = cb; }

QUARRIO_API int search(const char *url, const char *cookies)
{
    // The int is a call id, not a status. A null url goes on as an empty link and still gets an
    // id; its failure arrives through the search callback.
    return engine().search(text(url), text(cookies));
}

QUARRIO_API int parseUtubedlUrl(const char *url, const char *cookies)
{
    return engine().parseLink(text(url), text(cookies));
}

// The unnamed parameters, the subtitle format and the flag, are accepted but not passed on. They
// must keep their places, because C callers pass arguments by position.
QUARRIO_API int parseUrl(int fileType, const char *url, int quality, const char *, const char *subtitleLanguage,
                         const char *folder, const char *cookies, int, const char *rowIdText)
{
    return engine().parseForDownload(fileType, text(url), quality, text(subtitleLanguage), text(folder),
                                     text(cookies), text(rowIdText));
}

QUARRIO_API int requestFromRemoteWwebServer(const char *url, const char *cookies)
{
    return engine().remoteRequest(text(url), text(cookies));
}

QUARRIO_API int downloadFile(const char *url, const char *path, int, int kinds, int quality, const char *extra)
{
    // A pair such as "v;a" with "P;P.mp3" is handed on whole; nothing is split or checked at this
    // level. The unnamed int before kinds is the high-speed flag, which is dropped.
    return engine().download(text(url), text(path), kinds, quality, text(extra));
}

QUARRIO_API int associate(const char *keyword)
{
    return engine().associate(text(keyword));
}

QUARRIO_API int associateHistory(void)
{
    return engine().associateHistory();
}

QUARRIO_API int convertSubtitleToLyrics(const char *path)
{
    return engine().convertSubtitle(text(path));
}

QUARRIO_API int convertVideoToMp3(int bitrateKbps, const char *path, int keepSource)
{
    // Any nonzero value keeps the source, so 2 or -1 count as true; only 0 lets it be removed.
    return engine().convertToMp3(bitrateKbps, text(path), keepSource != 0);
}

QUARRIO_API void pauseDownload(int callId) { engine().downloads().pause(callId); }
QUARRIO_API void goonDownload(int callId) { engine().downloads().resume(callId); }
// This waits for a running callback of the download to return, so a caller must not hold a lock
// that its callbacks also take, or both threads wait forever.
QUARRIO_API void cancelDownoad(int callId) { engine().downloads().cancel(callId); }
QUARRIO_API void stopDownload(int callId) { engine().downloads().stop(callId); }
QUARRIO_API void setHightSpeedDownload(int, int) {}
QUARRIO_API void setDownloadTask(int count) { engine().downloads().setMediaLimit(count); }

QUARRIO_API void saveAssociateHistory(const char *keyword) { engine().history().save(text(keyword)); }
QUARRIO_API void eraseAssociateHistory(const char *keyword) { engine().history().erase(text(keyword)); }
QUARRIO_API void setProxyServer(const char *server, const char *credentials)
{
    // Server and credentials are replaced together: null for both passes two empty texts, which
    // means no proxy.
    engine().setProxy(text(server), text(credentials));
}
QUARRIO_API void clearBatchParse(void) { engine().clearBatchParse(); }
QUARRIO_API void checkUpdateYoutbueDl(const char *paths) { engine().setPaths(text(paths)); }
QUARRIO_API void terminationAll(void) { engine().terminate(); }

// The four link and cookie queries call static functions instead of going through engine(), so
// they need no data folder and start no request.
QUARRIO_API int isSearchlistUrl(const char *url) { return quarrio::LinkQueries::isListLink(text(url)) ? 1 : 0; }
QUARRIO_API int isSearchMixedUlr(const char *url) { return quarrio::LinkQueries::isClipInList(text(url)) ? 1 : 0; }
QUARRIO_API int isUrlInSupportedSites(const char *url)
{
    return quarrio::LinkQueries::isSupported(text(url)) ? 1 : 0;
}
QUARRIO_API int isLoginCookiesTagMatched(const char *domain, const char *cookieName)
{
    return quarrio::SiteTable::isLoginCookie(text(domain), text(cookieName)) ? 1 : 0;
}
// The int is the duration itself, not a call id, and no callback follows.
QUARRIO_API int getMediaDuration(const char *path) { return engine().mediaDuration(text(path)); }
QUARRIO_API int setMediaMetadatas(const char *path, const char *metadata)
{
    return engine().setMetadata(text(path), text(metadata)) ? 1 : 0;
}

QUARRIO_API void unzipfile(const char *) {}
QUARRIO_API void rsaEncrypt(const char *, char *out)
{
    if (out)
        out[0] = '\0';
}
QUARRIO_API void rsaDecrypt(const char *, char *out)
{
    if (out)
        out[0] = '\0';
}

} // extern "C"
