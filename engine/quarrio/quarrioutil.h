#ifndef QUARRIOUTIL_H
#define QUARRIOUTIL_H

/*
 * libquarrioutil: searches, link parsing, downloads and conversions on
 * threads of its own, behind a plain C interface. The application reaches it
 * only through its wrapper class; this header is the whole contract.
 *
 * Set-up order: the 14 set...Callback registrations, then
 * checkUpdateYoutbueDl() once with the data folder, at exit terminationAll().
 *
 * Texts are NUL-terminated byte strings; a null pointer is read as an empty
 * text. Links, cookies, keywords and parse options are UTF-8; file paths, the
 * texts of downloadFile, the proxy settings and the log-in cookie check are
 * in the local 8-bit encoding (UTF-8 on our platforms). Sizes are 64-bit,
 * every other number a 32-bit int; booleans are ints (0 false, else true).
 *
 * Call ids
 *  - Every request (search, parse, download, suggestion, conversion) returns
 *    a call id at once. All request kinds share one process-wide counter.
 *  - Ids start at 2 and only grow: 0 and 1 are never handed out (callers use
 *    0 for "no request" and 1 for "an answer handed in"), and an id is never
 *    reused, not even after terminationAll().
 *  - A request with bad input (null or empty texts, a link that is not
 *    http(s), an unknown id) still returns a fresh id; the failure arrives
 *    later through the callbacks like any other answer.
 *
 * Callbacks
 *  - Callbacks run only on the library's own threads, several at once; never
 *    inside the caller's call, and never while the library holds a lock
 *    that a request function takes, so a callback may call any request.
 *  - The work of a request may start, and its callbacks run on another
 *    thread, as soon as the request has drawn its id, which can be before
 *    the request function has returned. A caller that files a record under
 *    the id for its callbacks to find holds the lock those callbacks take
 *    from before the request until the record is filed.
 *  - Callbacks of one id come from one thread at a time, in order.
 *  - Texts handed to callbacks are valid only during the call.
 *  - The parse, search and remote-request answers (which the caller reads
 *    as Latin-1) are pure ASCII JSON: every non-ASCII character is written
 *    as a \uXXXX escape. Suggestions, history, conversion results, the
 *    site log-in table and the perform-remote-URL answers are UTF-8 (the
 *    last share their signal with the application's own JSON requests,
 *    whose answers are read as UTF-8).
 *
 * Downloads (downloadFile)
 *  - Per attempt: one begin(id, code, totalSize) before any progress, then
 *    progress reports (at most 4 a second; downloaded = bytes on disk), then
 *    done(id, -1) exactly once and last, after the file is complete and in
 *    place under its target name. totalSize is -1 when the server does not
 *    announce it. Progress reports carry thread index -1 (the whole file).
 *  - The file is written to a side file beside the target ("<target>.part",
 *    resume state in "<target>.part.info"; "<target>.<id>.part" while
 *    another download of this process writes to the same target) and
 *    renamed over the target only when complete. A missing target folder is
 *    created. A later downloadFile() of the same link and target (also in a
 *    new run of the library) continues a partial side file.
 *  - Failure: begin(id, code, 0) with the HTTP status (>= 300) or a transfer
 *    error code (below), then operate state 64. An HTTP error body is never
 *    written into the target. A failed download can be retried with
 *    goonDownload(); the partial side file is kept for that. A new
 *    downloadFile() of the same link and target takes the failed download's
 *    side file over and continues it; the failed id is then forgotten.
 *  - pauseDownload: the transfer stops, the side file and its resume state
 *    are kept, and operate state 2 is the last callback of that attempt.
 *    goonDownload resumes with "Range: bytes=N-" (begin reports 206 and the
 *    full size) and restarts cleanly from byte 0 when the server ignores the
 *    range (begin reports 200).
 *  - cancelDownoad: when it returns no further callback for the id will run
 *    (unless it was called from inside one of the library's callbacks), and
 *    the side files are gone. The target is left as it was.
 *  - stopDownload ends a live recording: a download of unknown size is
 *    finished with what has arrived (done -1); one of known size is paused.
 *  - setDownloadTask(n) limits parallel media downloads (kinds != 0; at
 *    least 1, default 3). Plain files (kinds 0: pictures, manifests,
 *    installers) run beside them in a pool of their own, so a picture never
 *    waits behind a large download.
 *  - kinds: 0 plain file, else 1 audio or 2 video, plus 4 HLS or 8 DASH.
 *    A target ending in ".mp3" of an audio download whose source is not MP3
 *    is converted with the ffmpeg executable at `quality` kbit/s
 *    (default 128). A url of two links "v;a" (the second link starts at the
 *    last ";http://" or ";https://") with the path "P;P.mp3" fetches v into
 *    P and a into P.mp3 and merges them into P (P may hold ";" itself; any
 *    other path is P whole, the audio going to "<path>.mp3"). The path of a
 *    single link is its target as it is, ";" and all. Conversions report
 *    convertProgress(id, kinds, percent) before done. A target ending in
 *    ".lrc" that receives WebVTT or SubRip text is converted to LRC and
 *    reported through the subtitle-to-lyrics callback (id, path) before
 *    done. HLS and DASH streams are not supported: they fail with code 1.
 *  - The high-speed flag is accepted and has no effect: every download uses
 *    one connection.
 *  - A plain file (kinds 0) may be at most QUARRIO_PLAIN_FILE_LIMIT bytes
 *    (or the request's "max_size"): one that announces more, or whose body
 *    goes on past it, fails with code 63 and its side files are removed.
 *    Media downloads have no such limit.
 *  - `extra` may carry options "key=value" separated by ";":
 *    "stall_timeout=<seconds>" (a transfer that moves no byte for that long
 *    fails with code 28; default 30), "connect_timeout=<seconds>"
 *    (default 20), "max_size=<bytes>" (the limit of a plain file; default
 *    QUARRIO_PLAIN_FILE_LIMIT).
 *
 * Codes in begin(): HTTP statuses as the server sent them; transfer errors
 * below 100: 1 unsupported link (not http or https, or a stream kind we do
 * not fetch), 3 malformed link, 5 proxy not resolved, 6 host not resolved,
 * 7 connection refused or failed, 18 the body ended early, 23 the target
 * cannot be written, 28 stalled or timed out, 35 TLS failure, 47 too many
 * redirects, 52 empty answer, 56 the connection broke while receiving,
 * 63 a plain file larger than its limit, 75 the conversion or merge with
 * ffmpeg failed; others follow libcurl's numbering.
 *
 * Parse answers (parseUtubedlUrl; code 200 whenever the library produced an
 * answer):
 *   {"code":{"error":"0000","msg":"","source_url":L},
 *    "data":{"audios":[E...],"videos":[E...],"images":[E...],"subtitles":[],
 *            "meta":{"title","artist","album","track"},
 *            "info":{"title","thumbnail","duration","publishedAt",
 *                    "view_count","player"}}}
 *   E: {"ext","fileSize","formatNote","url","hd"}; video entries add
 *      "audio_exist" and "orgin_audio_url" and "standby_items":[].
 *      formatNote is "<kbit/s>k" for audio and "<height>p" for video.
 *   Only direct media links are parsed (a HEAD probe, a ranged GET when HEAD
 *   is refused, and a look at the media itself). Video platforms, pages that
 *   are not media, non-http links and failed probes answer
 *   {"code":{"error":"3008","msg":"PARSE URL ERROR","source_url":L,
 *    "http_code":N},"data":{}}; platform links never touch the network.
 *
 * Remote requests (parseUrl and requestFromRemoteWwebServer) answer through
 * the remote-request callback with code 200 and a download request:
 *   {"param":"<row id>","type":"audio"|"video"|"image","ext":X,"name":T,
 *    "thumbnail":"","duration":D,"totalSize":N,"downloadUrl":L,
 *    "saveLocation":F,"downloadInfo":{"bit":B,"meta":{...},
 *    "audio":{"link","quality"} | "video":{"link","quality"} |
 *    "image":{"link"}}}
 *   On failure "ext" is "" and "downloadInfo" is {"code":{"error":"3008",
 *   "msg":"PARSE URL ERROR","source_url":L}}. The batch form of the link,
 *   L"quality*Q"type*T"subtitleLan*S"param*<row id>, is understood by both.
 *
 * Search answers every site search with the failure shape above (code
 * "3008"), without network access. Cookie headers are accepted and not used.
 *
 * Queries: isUrlInSupportedSites is true for http(s) links whose file name
 * is that of an audio or video file (not on a video platform);
 * isSearchlistUrl, isSearchMixedUlr and isLoginCookiesTagMatched are
 * always false. checkUpdateYoutbueDl announces an empty site log-in table
 * ("[]") once. clearBatchParse drops the batch parses not yet started.
 * setHightSpeedDownload, unzipfile, rsaEncrypt and rsaDecrypt do nothing.
 *
 * A callback must not wait for a thread that is cancelling a download
 * (cancelDownoad waits for the download's running callback to return).
 *
 * Suggestions: associate answers [] (a JSON array of texts);
 * associateHistory answers the kept history, newest first, e.g. ["a","b"].
 * The history lives in "<data folder>/quarrio/history.json", written
 * atomically; at most 50 entries.
 *
 * After terminationAll() every transfer and conversion is aborted (partial
 * files stay resumable), the library's threads are joined, and later
 * requests return a fresh id and get no callback; the queries still answer.
 */

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define QUARRIO_API __declspec(dllexport)
#else
#define QUARRIO_API __attribute__((visibility("default")))
#endif

/* Callback types. */
typedef void (*QuarrioDownloadingCallback)(int callId, int threadIdx, long long totalSize,
                                           long long threadBlockSize, long long downloadedSize,
                                           int downloadSpeed);
typedef void (*QuarrioDownloadBeginCallback)(int callId, int httpCode, long long totalSize);
typedef void (*QuarrioDownloadDoneCallback)(int callId, int threadIdx);
typedef void (*QuarrioDownloadOperateStateCallback)(int callId, int operateCode);
typedef void (*QuarrioParseUtubedlUrlCallback)(int callId, int httpCode, const char *json);
typedef void (*QuarrioRequestFromRemoteWwebServerCallback)(int callId, int httpError, const char *text);
typedef void (*QuarrioSearchResultCallback)(int callId, int httpCode, const char *json);
typedef void (*QuarrioAssociateCallback)(int callId, const char *jsonArray);
typedef void (*QuarrioAssociateHistoryCallback)(int callId, const char *jsonArray);
typedef void (*QuarrioPerformRemoteUrlCallback)(int callId, int httpError, const char *text);
typedef void (*QuarrioConvertProgressCallback)(int callId, int fileType, int progress);
typedef void (*QuarrioConvertSubtitleToLyricsCallback)(int callId, const char *lyricFile);
typedef void (*QuarrioConvertVideoToMp3Callback)(int callId, const char *mp3File);
typedef void (*QuarrioSitesLoginUrlInfoCallback)(const char *json);

/* The largest plain file (kinds 0: pictures, thumbnails, subtitles) a
 * download writes, unless its extra text sets "max_size": 50 MiB. */
#define QUARRIO_PLAIN_FILE_LIMIT (50LL * 1024 * 1024)

/* Operate states reported by the operate-state callback. */
enum {
    QUARRIO_STATE_PAUSED = 2,
    QUARRIO_STATE_FAILED = 64
};

/* The 14 callback registrations. A null function unregisters. */
QUARRIO_API void setDownloadingCallback(QuarrioDownloadingCallback cb);
QUARRIO_API void setDownloadBeginCallback(QuarrioDownloadBeginCallback cb);
QUARRIO_API void setDownloadDoneCallback(QuarrioDownloadDoneCallback cb);
QUARRIO_API void setDownloadOperateStateCallback(QuarrioDownloadOperateStateCallback cb);
QUARRIO_API void setParseUtubedlUrlCallback(QuarrioParseUtubedlUrlCallback cb);
QUARRIO_API void setRequestFromRemoteWwebServerCallback(QuarrioRequestFromRemoteWwebServerCallback cb);
QUARRIO_API void setSearchResultCallback(QuarrioSearchResultCallback cb);
QUARRIO_API void setAssociateCallback(QuarrioAssociateCallback cb);
QUARRIO_API void setAssociateHistoryCallback(QuarrioAssociateHistoryCallback cb);
QUARRIO_API void setPerformRemoteUrlCallback(QuarrioPerformRemoteUrlCallback cb);
QUARRIO_API void setConvertProgressCallback(QuarrioConvertProgressCallback cb);
QUARRIO_API void setConvertSubtitleToLyricsCallback(QuarrioConvertSubtitleToLyricsCallback cb);
QUARRIO_API void setConvertVideoToMp3Callback(QuarrioConvertVideoToMp3Callback cb);
QUARRIO_API void setSitesLoginUrlInfoCallback(QuarrioSitesLoginUrlInfoCallback cb);

/* Requests answered through callbacks; each returns its call id. */
QUARRIO_API int search(const char *url, const char *cookies);
QUARRIO_API int parseUtubedlUrl(const char *url, const char *cookies);
QUARRIO_API int parseUrl(int fileType, const char *url, int quality, const char *subtitleFormat,
                         const char *subtitleLanguage, const char *folder, const char *cookies,
                         int flag, const char *rowIdText);
QUARRIO_API int requestFromRemoteWwebServer(const char *url, const char *cookies);
QUARRIO_API int downloadFile(const char *url, const char *path, int highSpeed, int kinds,
                             int quality, const char *extra);
QUARRIO_API int associate(const char *keyword);
QUARRIO_API int associateHistory(void);
QUARRIO_API int convertSubtitleToLyrics(const char *path);
/* Converts the media file at path to "<path without suffix>.mp3" at
 * bitrateKbps (0: 128); keepSource 0 removes the source afterwards. */
QUARRIO_API int convertVideoToMp3(int bitrateKbps, const char *path, int keepSource);

/* Download control. Unknown, finished or non-download ids are ignored. */
QUARRIO_API void pauseDownload(int callId);
QUARRIO_API void goonDownload(int callId);
QUARRIO_API void cancelDownoad(int callId);
QUARRIO_API void stopDownload(int callId);
QUARRIO_API void setHightSpeedDownload(int callId, int on);
QUARRIO_API void setDownloadTask(int count);

/* Search history and settings. */
QUARRIO_API void saveAssociateHistory(const char *keyword);
QUARRIO_API void eraseAssociateHistory(const char *keyword);
/* server: "host:port" or "scheme://host:port" (socks5h:// etc.), empty for
 * none; credentials: "user:password" or empty. */
QUARRIO_API void setProxyServer(const char *server, const char *credentials);
QUARRIO_API void clearBatchParse(void);
/* "<data folder>\"<script archive>": the library keeps its files under
 * "<data folder>/quarrio/". */
QUARRIO_API void checkUpdateYoutbueDl(const char *paths);
QUARRIO_API void terminationAll(void);

/* Immediate queries, answered in the calling thread. */
QUARRIO_API int isSearchlistUrl(const char *url);
QUARRIO_API int isSearchMixedUlr(const char *url);
QUARRIO_API int isUrlInSupportedSites(const char *url);
QUARRIO_API int isLoginCookiesTagMatched(const char *domain, const char *cookieName);
/* Whole seconds, rounded; 0 for a missing file or one that is not media. */
QUARRIO_API int getMediaDuration(const char *path);
/* metadata: a JSON object {"title","artist","album","track"}; returns 1 when
 * the tags were written. */
QUARRIO_API int setMediaMetadatas(const char *path, const char *metadata);

/* Kept for the interface; nothing uses them. out must hold 4096 bytes and
 * receives an empty text. */
QUARRIO_API void unzipfile(const char *path);
QUARRIO_API void rsaEncrypt(const char *text, char *out);
QUARRIO_API void rsaDecrypt(const char *text, char *out);

#ifdef __cplusplus
}
#endif

#endif /* QUARRIOUTIL_H */
