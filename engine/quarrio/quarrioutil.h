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
 *    done. DASH streams are not fetched: they fail with code 1.
 *  - HLS streams (kinds + 4; the link names an m3u8 playlist) are recorded
 *    with ffmpeg into the side file (MP4, or MP3 for an audio target ending
 *    in ".mp3"). A live stream (a playlist without an end) begins with
 *    10000 + the playlist's HTTP status (10200) and total -1, reports the
 *    bytes recorded so far, and is recorded until stopDownload interrupts
 *    ffmpeg, which finishes the file: done -1, a playable file. A stream
 *    with an end begins with its status and is fetched whole. Pause and
 *    resume start the stream again (nothing of the paused recording is
 *    kept); a stream that breaks off fails with code 56, one that cannot be
 *    recorded with 75. ffmpeg reads network protocols only and speaks to
 *    HTTP proxies only: with another proxy a stream fails with code 1.
 *  - Media links of a parse answer are fetched with the request headers the
 *    site engine named for them (a referrer, a user agent; never cookies or
 *    credentials), for links of recent answers.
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
 *    QUARRIO_PLAIN_FILE_LIMIT), "keep_existing=1" (the finished file never
 *    replaces a file that has the target's name by then: the download fails
 *    with code 23 and its side files are removed; that file stays as it
 *    is). Without it a finished file is renamed over the target.
 *
 * Codes in begin(): HTTP statuses as the server sent them (10000 + the
 * status for a live stream); transfer errors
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
 *    "data":{"audios":[E...],"videos":[E...],"images":[E...],"subtitles":[S...],
 *            "meta":{"title","artist","album","track"},
 *            "info":{"title","thumbnail","duration","publishedAt",
 *                    "view_count","player"}}}
 *   E: {"ext","fileSize","formatNote","url","hd"}; video entries add
 *      "audio_exist" and "orgin_audio_url" and "standby_items":[{"url"}...].
 *      formatNote is "<kbit/s>k" for audio and "<height>p" for video.
 *   S: {"abbr","showname","url"}.
 *   Direct media links (an http(s) link whose file name is that of an audio
 *   or video file) are probed as today: a HEAD probe, a ranged GET when HEAD
 *   is refused, and a look at the media itself. Every other http(s) link is
 *   read by the site engine (below); a page of a host the library does not
 *   know is probed first and parsed as media when it is not a page. From
 *   the engine's answer: plain http(s) formats, HLS ("ext" "m3u8") only when
 *   there is nothing else (a live stream), never DASH; one video entry per
 *   height (preferred: with sound, MP4), the other formats of that height as
 *   its standby links; a silent video names the best sound at
 *   "orgin_audio_url"; subtitles WebVTT or SubRip first; "player" a <video>
 *   element with a format that has sound, or ""; "fileSize" as the engine
 *   or the media server says, "" when neither does.
 *   Failures: {"code":{"error":C,"msg":M,"source_url":L,"http_code":N},
 *   "data":{}} with C "10003" (the site wants a log-in or an age check;
 *   "redirect_url" names the site's log-in page), "100032" (private, also
 *   with "redirect_url"), "10005" (unavailable), else "3008" with the reason
 *   in M ("PARSE URL ERROR" for direct links, whose N is the probe's HTTP
 *   status or transfer error). Links that are not http(s) answer "3008"
 *   without any network access or process.
 *
 * Remote requests (parseUrl and requestFromRemoteWwebServer) answer through
 * the remote-request callback with code 200 and a download request:
 *   {"param":"<row id>","type":"audio"|"video"|"image","ext":X,"name":T,
 *    "thumbnail":P,"duration":D,"totalSize":N,"downloadUrl":L,
 *    "saveLocation":F,["subtitles":S,]["favicon":I,]"downloadInfo":{"bit":B,"meta":{...},
 *    "audio":{"link","quality"} | "video":{"link","quality"} |
 *    "image":{"link"}}}
 *   The video format is the one whose height is nearest the asked quality
 *   (the best for 0); a silent video adds its best sound (bit 3). Sound
 *   alone takes the format nearest the asked rate and is kept as MP3
 *   ("ext" "mp3"); a live stream answers "ext" "m3u8" with its playlist.
 *   "subtitles" is the link of the asked subtitle language, when the page
 *   has it; "favicon" the site's icon at the sites origin, for a page read
 *   there. On failure "ext" is "" and "downloadInfo" is {"code":{...}} as
 *   in the parse failures. The batch form of the link,
 *   L"quality*Q"type*T"subtitleLan*S"param*<row id>, is understood by both.
 *
 * Search (search): a site's search page, a list (playlist, channel,
 * account, tag) or one clip. The markers "&CorvantisSearch=1" (any letter
 * case, blanks around "=", repeated) and "&CorvantisList=1" are removed
 * first; with the latter a clip link that names a list ("watch?v=X&list=Y")
 * is read as its list, otherwise as the clip alone. Answers:
 *   {"code":{"error":"0000","msg":"","source_url":L},
 *    "data":{"items":[H...],"is_next_page":b,"next_page":U,"nextPageToken":"",
 *            "is_audio_exists":b,"is_video_exists":b[,"type":K,
 *            "header":{"title","videoCount","cover":[{"url"}]}]}}
 *   H: {"id","title","url","thumbnail","duration","publishedAt","viewCount",
 *       "creator","description","player","format","bit":-1,"is_short",
 *       "isParsed":false}
 *   K: "playlist", "channel", "tiktok_account" or "tiktok_tag"; a keyword
 *   search has no "type" and no "header". A list is read once, flat (no
 *   entry is probed), up to 5000 entries (100 hits of a search page), and
 *   answered 50 entries a page (20 hits for a search page). "next_page" is
 *   the link (its host kept) with our page marker "&CorvantisPage=<token>-
 *   <page>"; later pages come from what was read, without the engine or the
 *   network; a marker of a listing no longer kept answers an empty page, a
 *   marker that is not ours the failure shape. A clip answers the parse
 *   answer with "items":[] and "is_next_page":false (a direct media link
 *   too). A page the engine cannot read answers the failure shape.
 *   A direct media link (one parseUtubedlUrl parses as a media file) is
 *   searched by parsing it: the answer is that link's parse answer with
 *   "data"."items" an empty array and the paging keys added
 *   ("is_next_page" false, "next_page" and "nextPageToken" ""), the
 *   single-clip answer from which the search page builds one result row;
 *   a failed parse answers the parse failure as it is.
 *
 * Cookie headers of search, parseUtubedlUrl, parseUrl and
 * requestFromRemoteWwebServer go to the engine as a private cookie file of
 * the site it reads (the last two labels of its host), removed after the
 * run; a header with a control character (a line break) is refused with
 * "3008" before any process starts.
 *
 * The site engine is yt-dlp: "<data folder>/quarrio/yt-dlp" when that is an
 * executable file (a release updates the engine by writing a newer release
 * there, the single-file program, and setting its executable bit), else the
 * system's (/usr/local/bin, /usr/bin, /bin; not the search path). Without
 * one, every page answers "3008" saying so; direct links work as above. It
 * runs with an argument list (no shell), "--ignore-config", no cache, the
 * proxy of setProxyServer or none (never one from the environment; with a
 * password the proxy goes in a private file, not on the command line), and
 * "--" before the link. Runs have a pool of their own, so they never delay
 * history, suggestions, conversions or downloads. A run may take 60 s (a
 * parse or a search page) or 180 s (a list) and write 48 MiB; a run that
 * hangs, crashes, writes no JSON or too much is killed with whatever it
 * started and answers "3008" with the reason. A file
 * "<data folder>/quarrio/limits" with lines "parse=<s>", "search=<s>",
 * "list=<s>", "output=<bytes>" replaces those limits (tests shorten them).
 *
 * Where pages are read: "<data folder>/quarrio/" QUARRIO_SITES_ORIGIN_FILE
 * names an origin (without the file: the build's value). With an origin, a
 * page whose host is not this machine is read from
 * "<origin>/<host><path>?<query>" (a keyword kept in the fragment becomes
 * the query) with the engine's generic reader only, and page links in
 * answers ("source_url", hit "url", "next_page") keep or get their real
 * host back; media and picture links stay as the origin serves them. An
 * empty origin reads the real sites.
 *
 * Queries, answered from the link's text alone (no process, no network):
 * isUrlInSupportedSites is true for direct media links and for http(s)
 * links of the sites the library knows (video platforms, the sites of the
 * keyword search, live-stream sites); isSearchlistUrl for lists, channels,
 * accounts, tags and search pages; isSearchMixedUlr for a clip link that
 * names a list. Lists and clips in lists, first rule that applies:
 *   - a link carrying "&CorvantisList=1" is a list, never a clip in a list;
 *   - a query holding both "list=" and "v=" is a clip in a list
 *     ("watch?v=X&list=Y"), whatever the path;
 *   - a query holding "list=" and no "v=" is a list ("playlist?list=Y",
 *     "watch?list=Y");
 *   - otherwise the path decides (playlists, sets, channels, accounts, tags,
 *     search pages are lists);
 * isLoginCookiesTagMatched for the log-in cookies of the known sites
 * ("youtube.com" and "SID", ...). checkUpdateYoutbueDl announces the site
 * log-in table once: [[site name, log-in page], ...]. clearBatchParse drops
 * the batch parses not yet started. setHightSpeedDownload, unzipfile,
 * rsaEncrypt and rsaDecrypt do nothing.

 * A callback must not wait for a thread that is cancelling a download
 * (cancelDownoad waits for the download's running callback to return).
 *
 * Suggestions: associate answers the suggestions of "<origin>/suggest?q="
 * (a JSON array of at most 10 texts; 5 s at most); without an origin, for
 * an empty keyword or on any failure []. associateHistory answers the kept
 * history, newest first, e.g. ["a","b"].
 * The history lives in "<data folder>/.link/results/history.txt" (a UTF-8
 * JSON array), written atomically; at most 50 entries.
 *
 * After terminationAll() every transfer and conversion is aborted (partial
 * files stay resumable), every engine and ffmpeg process is killed, the
 * library's threads are joined, and later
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

/* The file in "<data folder>/quarrio/" that names where site pages are read
 * (one line: an http(s) origin, or empty for the real sites); the
 * application writes it before checkUpdateYoutbueDl(). */
#define QUARRIO_SITES_ORIGIN_FILE "sites-origin"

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
