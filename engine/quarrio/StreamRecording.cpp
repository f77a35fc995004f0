// Recording an HLS stream (downloads of kind 4): ffmpeg copies the stream
// into the side file; a live stream (a playlist without an end) is recorded
// until stopDownload() interrupts ffmpeg, which then finishes the file.
#include "engine/quarrio/DownloadTask.h"

#include "engine/quarrio/CallbackTable.h"
#include "engine/quarrio/FfmpegRunner.h"
#include "engine/quarrio/Files.h"
#include "engine/quarrio/MediaHeaders.h"
#include "engine/quarrio/MediaProbe.h"
#include "engine/quarrio/SiteLink.h"
#include "engine/quarrio/Subprocess.h"

#include <curl/curl.h>

#include <functional>

namespace quarrio {

namespace {

// 1,048,576 bytes; a longer answer is refused by collect().
const size_t kPlaylistLimit = 1 << 20;
const int kLiveCodeBase = 10000;  // begin code of a live stream: 10000 + status
const int kBrokenStream = CURLE_RECV_ERROR;  // 56: the stream broke off
const int kRecordingFailed = CURLE_CONV_FAILED;  // 75

struct Playlist
{
    int error = 0;      // transfer error
    long status = 0;
    std::string text;
    std::string url;    // after redirects
};

// Returning fewer bytes than were given makes curl end the transfer with a write error, so an
// endless body sent in place of a playlist cannot fill the memory.
size_t collect(char *data, size_t size, size_t count, void *user)
{
    auto *text = static_cast<std::string *>(user);
    const size_t n = size * count;
    if (text->size() + n > kPlaylistLimit)
        return 0;
    text->append(data, n);
    return n;
}

// `abort` ends the request early: a pause, a cancel or the library's end
// never waits for a server that holds the playlist back.
Playlist fetchPlaylist(const std::string &url, const HttpSettings &settings, const std::vector<std::string> &headers,
                       const std::function<bool()> &abort)
{
    Playlist playlist;
    CURL *curl = curl_easy_init();
    if (!curl) {
        playlist.error = CURLE_FAILED_INIT;
        return playlist;
    }
    // The shared settings go first, so that where both set an option, the values below win.
    settings.apply(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &playlist.text);
    abortTransferWhen(curl, abort);
    curl_slist *list = nullptr;
    for (const std::string &line : headers)
        list = curl_slist_append(list, line.c_str());
    if (list)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    // curl does not copy the header list, so it is freed only after the transfer.
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &playlist.status);
    char *effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    // The effective link belongs to the curl handle and must be copied before the cleanup.
    // Relative variant links are resolved against it, not against the link first asked for.
    playlist.url = effective ? effective : url;
    curl_easy_cleanup(curl);
    curl_slist_free_all(list);
    // Only transfer errors land in `error`; an HTTP 404 leaves it 0 and shows in `status`.
    if (result != CURLE_OK)
        playlist.error = int(result);
    return playlist;
}

// The first line of a master playlist that names a variant, resolved
// against the playlist's link.
std::string firstVariant(const Playlist &master)
{
    size_t start = 0;
    // Set by a variant's tag and kept over blank and comment lines until the link that belongs to
    // it.
    bool next = false;
    while (start < master.text.size()) {
        size_t end = master.text.find('\n', start);
        if (end == std::string::npos)
            end = master.text.size();
        std::string line = master.text.substr(start, end - start);
        // Playlists may have CRLF line ends; a '\r' left in place would become part of the link.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.rfind("#EXT-X-STREAM-INF", 0) == 0) {
            next = true;
        } else if (next && !line.empty() && line[0] != '#') {
            if (line.rfind("http://", 0) == 0 || line.rfind("https://", 0) == 0)
                return line;
            // Setting a relative link on a handle that already holds one resolves it: with the
            // playlist at /live/master.m3u8, "720/index.m3u8" becomes /live/720/index.m3u8. If
            // this fails, the result is empty and the caller keeps the master playlist.
            CURLU *u = curl_url();
            std::string resolved;
            if (curl_url_set(u, CURLUPART_URL, master.url.c_str(), 0) == CURLUE_OK
                && curl_url_set(u, CURLUPART_URL, line.c_str(), 0) == CURLUE_OK) {
                char *text = nullptr;
                if (curl_url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK && text)
                    resolved = text;
                curl_free(text);
            }
            curl_url_cleanup(u);
            return resolved;
        }
        start = end + 1;
    }
    return std::string();
}

bool isHttp(const std::string &url)
{
    const SiteUrl parsed = SiteUrl::parse(url);
    return parsed.ok;
}

// The proxy as ffmpeg takes it; false when ffmpeg cannot use it (it speaks
// to HTTP proxies only), so that a stream never bypasses the user's proxy.
bool ffmpegProxy(const HttpSettings &settings, std::string *proxy)
{
    proxy->clear();
    if (settings.proxy.empty())
        return true;
    std::string url = settings.proxy;
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        url = "http://" + url;
    else if (Files::toLower(url.substr(0, scheme)) != "http")
        return false;
    if (!settings.credentials.empty())
        url.insert(url.find("://") + 3, settings.credentials + "@");
    *proxy = url;
    return true;
}

} // namespace

// Checks link, target and proxy before any traffic, reads the playlist, lets ffmpeg write the side
// file, probes that file and only then moves it to the target. Needs at least one part. Failures
// carry either a curl code or the HTTP status.
DownloadTask::Outcome DownloadTask::recordStream(const HttpSettings &settings)
{
    const Part &part = m_parts[0];
    if (!isHttp(part.url))
        return fail(CURLE_UNSUPPORTED_PROTOCOL);
    if (part.target.empty() || part.target.back() == '/' || !Files::makeDirs(Files::dirName(part.target)))
        return fail(CURLE_WRITE_ERROR);
    std::string proxy;
    if (!ffmpegProxy(settings, &proxy))
        return fail(CURLE_UNSUPPORTED_PROTOCOL);
    const std::vector<std::string> headers = m_headers.headersFor(part.url);

    // The playlist first: its status begins the download, and whether it
    // ends tells a finished stream from a live one.
    const std::function<bool()> abortRequested = [this] { return shouldAbort(); };
    Playlist playlist = fetchPlaylist(part.url, settings, headers, abortRequested);
    // A master playlist only lists variants and does not tell whether the stream ends, so one
    // variant is read for that.
    if (playlist.error == 0 && playlist.text.find("#EXT-X-STREAM-INF") != std::string::npos) {
        const std::string variant = firstVariant(playlist);
        if (!variant.empty()) {
            const long status = playlist.status;
            playlist = fetchPlaylist(variant, settings, headers, abortRequested);
            // After a good variant the status of the first answer is put back, since that is the
            // one to report. A variant's own failure stays: its 404 fails the download with 404.
            if (playlist.error == 0 && playlist.status == 200)
                playlist.status = status;
        }
    }
    // Must come before the error check: an abort also ends the transfer with a curl error and
    // would otherwise be reported as a failure.
    if (shouldAbort())
        return aborted();
    if (playlist.error)
        return fail(playlist.error);
    if (playlist.status != 200)
        return fail(int(playlist.status));
    // Catches pages that answer 200 but are no playlist, such as an HTML error page.
    if (playlist.text.rfind("#EXTM3U", 0) != 0)
        return fail(kRecordingFailed);
    const bool live = playlist.text.find("#EXT-X-ENDLIST") == std::string::npos;

    // A recording starts from zero each time, so remains of an earlier try are dropped.
    Files::remove(part.side);
    Files::remove(part.side + ".info");
    m_sizeUnknown = true;
    // A finished stream begins with 200, a live one with 10000 + 200 = 10200. The size is -1
    // because a playlist gives no byte count.
    reportBegin(live ? kLiveCodeBase + int(playlist.status) : int(playlist.status), -1);

    const std::string program = FfmpegRunner::executable();
    if (program.empty())
        return fail(kRecordingFailed);
    Subprocess::Options options;
    options.program = program;
    options.args = {"-hide_banner", "-nostdin", "-y", "-loglevel", "error",
                    // Only network protocols: a playlist never names a local file to read.
                    "-protocol_whitelist", "http,https,tcp,tls,crypto", "-rw_timeout", "30000000",
                    "-http_proxy", proxy};
    std::string extraHeaders;
    for (const std::string &line : headers) {
        // ffmpeg has an option of its own for the user agent; the + 2 skips the colon and the
        // space after it. The other headers are joined into one text, each line ended by CRLF.
        if (Files::toLower(line).rfind("user-agent:", 0) == 0)
            options.args.insert(options.args.end(), {"-user_agent", line.substr(line.find(':') + 2)});
        else
            extraHeaders += line + "\r\n";
    }
    if (!extraHeaders.empty())
        options.args.insert(options.args.end(), {"-headers", extraHeaders});
    // ffmpeg applies options to the file named after them, so the network options must all stand
    // before "-i". It gets the original link, not the variant read above, and chooses among the
    // variants itself.
    options.args.insert(options.args.end(), {"-i", part.url});
    if ((m_kinds & 1) && !(m_kinds & 2) && Files::endsWithNoCase(part.target, ".mp3")) {
        // Rates from 1 to 320 are taken as they are, others become 128: 192 gives "192k", 1080
        // gives "128k".
        const int rate = m_quality > 0 && m_quality <= 320 ? m_quality : 128;
        options.args.insert(options.args.end(),
                            {"-vn", "-c:a", "libmp3lame", "-b:a", std::to_string(rate) + "k", "-f", "mp3"});
    } else {
        const std::string suffix = Files::suffix(part.target);
        // The output is the side file, so the container is named outright, judged by the target's
        // suffix; anything but "mkv" is written as MP4.
        options.args.insert(options.args.end(), {"-c", "copy", "-f", suffix == "mkv" ? "matroska" : "mp4"});
    }
    options.args.push_back(part.side);
    options.errorTail = 2048;
    // Called again and again on this thread while ffmpeg runs. The side file may not exist yet,
    // hence the floor of 0 for its size. Answering Interrupt repeatedly is fine, as run() sends
    // the signal once.
    options.control = [this, &part] {
        reportProgress(-1, std::max(0LL, Files::size(part.side)), false);
        switch (m_abort.load()) {
        case Abort::None: return Subprocess::Control::Continue;
        case Abort::Stop: return Subprocess::Control::Interrupt;  // ffmpeg finishes the file
        default: return Subprocess::Control::Kill;
        }
    };
    const Subprocess::Result result = Subprocess::run(options);

    // Read once, so that the decisions below agree even if another request arrives meanwhile.
    const Abort abort = m_abort.load();
    const bool stopped = abort == Abort::Stop;
    if (abort != Abort::None && !stopped) {
        // Nothing to continue from: a paused stream starts again.
        Files::remove(part.side);
        return aborted();
    }
    // After a stop the exit code is not held against ffmpeg; the probe below decides whether the
    // file is usable. Otherwise a program that ran and failed counts as a broken stream (56), one
    // that never started as a failed recording (75).
    if (!result.ok() && !stopped) {
        Files::remove(part.side);
        return fail(result.started ? kBrokenStream : kRecordingFailed);
    }
    const long long size = Files::size(part.side);
    if (size <= 0 || !MediaProbe::probeFile(part.side).ok) {
        Files::remove(part.side);
        return fail(kRecordingFailed);
    }
    if (!moveIntoPlace(part.side, part.target))
        return failToPlace(part.target);
    m_doneBytes = size;
    reportProgress(size, size, true);
    return Outcome::Finished;
}

} // namespace quarrio
