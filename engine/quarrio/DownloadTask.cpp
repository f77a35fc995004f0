/*
 * Carries out a download in attempts that can be interrupted and continued. An attempt checks the
 * links and targets, fetches each link in turn into a side file next to its target, then merges,
 * converts or renames the result into place. What survives between attempts lives on disk: the
 * side file holds the bytes, and a small ".info" file beside it says which link they came from and
 * whether they are complete. A worker thread blocks in the transfer loop while other threads ask
 * it to end through an atomic abort reason plus a wakeup of libcurl's poll. Results reach the
 * application as jobs handed to the task's strand.
 */
#include "engine/quarrio/DownloadTask.h"

#include "engine/quarrio/CallbackTable.h"
#include "engine/quarrio/FfmpegRunner.h"
#include "engine/quarrio/Files.h"
#include "engine/quarrio/MediaHeaders.h"
#include "engine/quarrio/MediaProbe.h"
#include "engine/quarrio/SubtitleConverter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace quarrio {

namespace {

using Clock = std::chrono::steady_clock;
// The begin report starts this interval too, so an unforced progress report comes at least 250 ms
// after it.
const auto kReportInterval = std::chrono::milliseconds(250);

// Our own error codes where libcurl has none.
const int kConversionFailed = CURLE_CONV_FAILED;  // 75: ffmpeg could not make the target
const int kTooLarge = CURLE_FILESIZE_EXCEEDED;     // 63: a plain file past its limit

// Contents of the ".info" file. The defaults stand for a missing or unreadable one: the empty url
// then fails the comparison in transferPart, and nothing is continued.
struct Info
{
    std::string url;
    // Size of the whole file, not of the rest still to fetch; -1 when the server did not tell it.
    long long total = -1;
    std::string validator;
    bool complete = false;
};

// Reads the four lines in the order writeInfo puts them: link, total, validator, state. A file cut
// short leaves the later fields empty, so it counts as partial and, lacking a validator, is not
// continued.
Info readInfo(const std::string &path)
{
    Info info;
    std::string text;
    if (!Files::readAll(path, &text, 1 << 20))
        return info;
    std::istringstream in(text);
    std::string total, complete;
    std::getline(in, info.url);
    std::getline(in, total);
    std::getline(in, info.validator);
    std::getline(in, complete);
    info.total = total.empty() ? -1 : std::atoll(total.c_str());
    info.complete = complete == "complete";
    return info;
}

// Lets libcurl's own parser judge the link, then admits just http and https, even where libcurl
// knows more schemes. The reason goes to *error as a CURLE code, ready for fail().
bool validUrl(const std::string &url, int *error)
{
    CURLU *u = curl_url();
    const CURLUcode rc = curl_url_set(u, CURLUPART_URL, url.c_str(), 0);
    char *scheme = nullptr;
    if (rc == CURLUE_OK)
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
    const std::string s = scheme ? Files::toLower(scheme) : std::string();
    curl_free(scheme);
    curl_url_cleanup(u);
    if (rc != CURLUE_OK) {
        *error = rc == CURLUE_UNSUPPORTED_SCHEME ? CURLE_UNSUPPORTED_PROTOCOL : CURLE_URL_MALFORMAT;
        return false;
    }
    if (s != "http" && s != "https") {
        *error = CURLE_UNSUPPORTED_PROTOCOL;
        return false;
    }
    return true;
}

// "v;a": the second link starts at the last ";http".
bool splitTwoLinks(const std::string &url, std::string *first, std::string *second)
{
    // Looking for the ";" together with a scheme keeps a ";" inside a link's query from splitting
    // it. Of the two positions the later one wins; if neither exists, at stays npos.
    size_t at = url.rfind(";http://");
    const size_t secure = url.rfind(";https://");
    if (at == std::string::npos || (secure != std::string::npos && secure > at))
        at = secure;
    if (at == std::string::npos)
        return false;
    *first = url.substr(0, at);
    *second = url.substr(at + 1);
    return true;
}

const char kAudioBesideSuffix[] = ".mp3";

// The video target P of a two-stream path "P;P.mp3" (P may hold ";"
// itself); a path of another shape is P as a whole.
std::string twoStreamTarget(const std::string &path)
{
    const size_t suffix = sizeof kAudioBesideSuffix - 1;
    // For "a.mp4;a.mp4.mp3" the length is 15; less 4 for the suffix and 1 for the ";" leaves 10,
    // so half is 5. Position 5 holds the ";" and both halves read "a.mp4", which is returned.
    if (path.size() > suffix + 1 && (path.size() - suffix - 1) % 2 == 0) {
        const size_t half = (path.size() - suffix - 1) / 2;
        if (path[half] == ';' && path.compare(half + 1, half, path, 0, half) == 0
            && path.compare(path.size() - suffix, suffix, kAudioBesideSuffix) == 0)
            return path.substr(0, half);
    }
    return path;
}

// libcurl passes header lines with their line ending, which must not get into a validator stored
// in the ".info" file. A header without a value gives an empty string.
std::string trimmedHeader(const std::string &line, size_t from)
{
    size_t a = from, b = line.size();
    while (a < b && (line[a] == ' ' || line[a] == '\t'))
        ++a;
    while (b > a && (line[b - 1] == '\r' || line[b - 1] == '\n' || line[b - 1] == ' '))
        --b;
    return line.substr(a, b - a);
}

} // namespace

// The state of one transfer, shared with libcurl's callbacks.
struct DownloadTask::Transfer
{
    DownloadTask *task = nullptr;
    CURL *curl = nullptr;
    // Borrowed from transferPart, which closes it.
    int fd = -1;
    long long offset = 0;     // bytes in the side file when the transfer began
    long long expectedTotal = -1;  // the size stored with a partial side file
    long long written = 0;    // bytes written by this transfer
    bool started = false;     // the body began (status and size known)
    // Set by onWrite and cleared by the loop in transferPart, so that the ".info" file and the
    // begin report are made outside libcurl's callback.
    bool beginDue = false;
    // With the flags below, tells transferPart why onWrite refused data; libcurl itself reports
    // just a write error.
    bool restartFromZero = false;
    bool unexpectedStatus = false;
    bool tooLarge = false;     // a plain file past its limit
    long long limit = -1;      // bytes the file may have; -1: no limit
    int writeErrno = 0;
    long status = 0;
    // Size of the whole file, including the bytes from before this transfer; -1 when unknown.
    long long total = -1;
    // Headers of the latest response.
    long long contentLength = -1;
    // Stays -1 without a Content-Range header, so a 206 answer lacking one matches no offset and
    // makes the file start again.
    long long rangeStart = -1;
    long long rangeTotal = -1;
    std::string etag;
    std::string lastModified;
};

DownloadTask::DownloadTask(int id, const std::string &url, const std::string &path, int kinds, int quality,
                           const std::string &extra, const CallbackTable &callbacks, const MediaHeaders &headers)
    : m_id(id)
    , m_kinds(kinds)
    , m_quality(quality)
    , m_extra(extra)
    , m_callbacks(callbacks)
    , m_headers(headers)
{
    // Two links "v;a" fetch two streams into P and P.mp3 and merge them into
    // P. A single link's path is the target as it is: a ";" in a name or a
    // folder is part of it.
    std::string videoUrl, audioUrl;
    // The order of the parts matters: finish() takes the first as the video and final target, the
    // second as the sound.
    if (splitTwoLinks(url, &videoUrl, &audioUrl)) {
        const std::string video = twoStreamTarget(path);
        m_parts.push_back({videoUrl, video, std::string()});
        m_parts.push_back({audioUrl, video + kAudioBesideSuffix, std::string()});
    } else {
        m_parts.push_back({url, path, std::string()});
    }
    setSideSuffix(".part");
}

// Builds the names from the targets, so an earlier suffix is replaced, not extended, and names
// taken over by takeSidesOf are lost. The ".info" name follows by itself, as it is derived from
// the side name at each use.
void DownloadTask::setSideSuffix(const std::string &suffix)
{
    for (Part &part : m_parts)
        part.side = part.target + suffix;
}

// Compares links and targets in order. Kinds, quality, extra settings and side names play no part.
bool DownloadTask::sameWork(const DownloadTask &other) const
{
    if (m_parts.size() != other.m_parts.size())
        return false;
    for (size_t i = 0; i < m_parts.size(); ++i) {
        if (m_parts[i].url != other.m_parts[i].url || m_parts[i].target != other.m_parts[i].target)
            return false;
    }
    return true;
}

// Lets this task continue from the other's bytes. Both then name the same files, so they must not
// transfer at the same time. Parts are paired by index, which suits tasks that sameWork() matches.
void DownloadTask::takeSidesOf(const DownloadTask &other)
{
    for (size_t i = 0; i < m_parts.size() && i < other.m_parts.size(); ++i)
        m_parts[i].side = other.m_parts[i].side;
}

void DownloadTask::requestAbort(Abort reason)
{
    // Cancel and termination win over a pause or stop asked before.
    Abort current = m_abort.load();
    // A failed exchange reloads current, so a cancel set meanwhile by another thread is seen and
    // kept. A stop may replace a pause and the other way round, but a terminate after a cancel
    // changes nothing.
    while (current != Abort::Cancel && current != Abort::Terminate
           && !m_abort.compare_exchange_weak(current, reason)) {
    }
    // The reason is stored before the wakeup, so the woken loop finds it. The lock keeps the
    // handle alive during the call: transferPart clears m_multi under the same mutex before it
    // frees the handle.
    std::lock_guard<std::mutex> lock(m_multiMutex);
    if (m_multi)
        curl_multi_wakeup(m_multi);
}

// Takes back a pause or stop so the task can run again. If another thread changes the reason
// between the load and the exchange, the exchange fails and the newer request stays.
void DownloadTask::clearAbort()
{
    Abort current = m_abort.load();
    if (current == Abort::Pause || current == Abort::Stop)
        m_abort.compare_exchange_strong(current, Abort::None);
}

// Covers the unfinished outputs of a conversion or merge as well as the downloaded bytes. The
// target itself is not touched, so this may follow a successful move into place.
void DownloadTask::removeSideFiles()
{
    for (const Part &part : m_parts) {
        Files::remove(part.side);
        Files::remove(part.side + ".info");
        Files::remove(part.target + ".converting.mp3");
        Files::remove(part.target + ".merging");
    }
}

void DownloadTask::writeInfo(const Part &part, long long total, const std::string &validator, bool complete)
{
    // The order of lines must match readInfo. An unknown size is written as -1 and reads back as
    // -1.
    std::ostringstream out;
    out << part.url << '\n' << total << '\n' << validator << '\n' << (complete ? "complete" : "partial") << '\n';
    // Only a hint for resuming: without it a download starts again from the
    // beginning, so it is not worth a flush to disk (which would also force
    // the side file's data out).
    Files::writeAtomically(part.side + ".info", out.str(), false);
}

void DownloadTask::reportBegin(int code, long long total)
{
    m_beginSent = true;
    // The job captures a copy of the id and the callback table, not the task, so it does not
    // depend on the task still existing when it runs. The other reports do the same.
    const int id = m_id;
    const CallbackTable &cb = m_callbacks;
    m_strand.post([&cb, id, code, total] { cb.callBegin(id, code, total); });
    m_lastReport = Clock::now();
}

// Sends total, bytes so far and the speed since the last report: 512000 new bytes in half a second
// give 1024000 a second. Without force, a call is dropped when it comes too early or brings no new
// bytes; before the begin report every call is dropped.
void DownloadTask::reportProgress(long long total, long long downloaded, bool force)
{
    const auto now = Clock::now();
    if (!m_beginSent || (!force && (now - m_lastReport < kReportInterval || downloaded == m_lastReportedBytes)))
        return;
    // A download that ends within the first interval has reported nothing yet, so its forced
    // report still goes out.
    if (force && m_reportedOnce && now - m_lastReport < kReportInterval)
        return;  // never more than four reports a second, not even the last
    const double seconds = std::chrono::duration<double>(now - m_lastReport).count();
    const int speed = seconds > 0 ? int(double(downloaded - m_lastReportedBytes) / seconds) : 0;
    m_lastReport = now;
    m_lastReportedBytes = downloaded;
    m_reportedOnce = true;
    const int id = m_id;
    const CallbackTable &cb = m_callbacks;
    m_strand.post([&cb, id, total, downloaded, speed] {
        cb.callDownloading(id, -1, total, total, downloaded, speed < 0 ? 0 : speed);
    });
}

void DownloadTask::reportConversion(int percent)
{
    const int id = m_id;
    const int fileType = (m_kinds & 2) ? 2 : 1;
    const CallbackTable &cb = m_callbacks;
    m_strand.post([&cb, id, fileType, percent] { cb.callConvertProgress(id, fileType, percent); });
}

// Keeps the code for queueClosingCallbacks and returns the outcome, so callers can leave in one
// statement. Codes are either libcurl's, such as 18, or an HTTP status, such as 404.
DownloadTask::Outcome DownloadTask::fail(int code)
{
    m_failCode = code;
    // An empty side file is no use for a retry; a partial one is kept.
    for (const Part &part : m_parts) {
        if (Files::size(part.side) == 0) {
            Files::remove(part.side);
            Files::remove(part.side + ".info");
        }
    }
    return Outcome::Failed;
}

// Turns the abort reason into an outcome. Cancel alone deletes the side files; pause, stop and
// terminate leave them for a later attempt. A stop that ends a recording of unknown length does
// not come here from transferPart, which treats it as a finished part.
DownloadTask::Outcome DownloadTask::aborted()
{
    switch (m_abort.load()) {
    case Abort::Cancel:
        removeSideFiles();
        return Outcome::Cancelled;
    case Abort::Terminate:
        return Outcome::Terminated;
    default:
        return Outcome::Paused;
    }
}

void DownloadTask::queueClosingCallbacks(Outcome outcome)
{
    const int id = m_id;
    const CallbackTable &cb = m_callbacks;
    switch (outcome) {
    case Outcome::Finished: {
        // The lyrics path is handed over before the done callback, so a receiver knows it by the
        // time the download counts as done.
        if (!m_lyricsPath.empty()) {
            const std::string path = m_lyricsPath;
            m_strand.enqueue([&cb, id, path] { cb.callSubtitleToLyrics(id, path.c_str()); });
        }
        m_strand.enqueue([&cb, id] { cb.callDone(id, -1); });
        break;
    }
    case Outcome::Paused:
        m_strand.enqueue([&cb, id] { cb.callState(id, 2); });
        break;
    case Outcome::Failed: {
        const int code = m_failCode;
        // Both calls share one job, so the error code is delivered directly before the state
        // change.
        m_strand.enqueue([&cb, id, code] {
            cb.callBegin(id, code, 0);
            cb.callState(id, 64);
        });
        break;
    }
    case Outcome::Cancelled:
    case Outcome::Terminated:
        break;
    }
}

// Can run again on the same task after a pause or failure, hence the reset of the per-attempt
// fields. What earlier attempts achieved is found again from the side files, not from memory.
DownloadTask::Outcome DownloadTask::runAttempt(const HttpSettings &base)
{
    HttpSettings settings = base;
    // Applied to a copy, so the extras of this download do not reach the caller's settings.
    settings.applyExtra(m_extra);
    m_keepExisting = settings.keepExistingTarget;
    m_beginSent = false;
    m_doneBytes = 0;
    m_partTotals.assign(m_parts.size(), -1);
    m_lastReportedBytes = 0;
    m_reportedOnce = false;
    m_failCode = 0;
    m_lyricsPath.clear();

    // Catches a request made while the task was still waiting, before a file or connection is
    // opened.
    if (shouldAbort())
        return aborted();
    if (m_kinds & 8)
        return fail(CURLE_UNSUPPORTED_PROTOCOL);  // DASH streams are not fetched
    if (m_kinds & 4)
        return recordStream(settings);
    // Every part is checked before the first transfer, so a bad second link does not cost a
    // complete download of the first. A target such as "music/" names no file and is refused.
    for (const Part &part : m_parts) {
        int error = 0;
        if (!validUrl(part.url, &error))
            return fail(error);
        if (part.target.empty() || part.target.back() == '/')
            return fail(CURLE_WRITE_ERROR);
        if (!Files::makeDirs(Files::dirName(part.target)))
            return fail(CURLE_WRITE_ERROR);
    }

    for (size_t i = 0; i < m_parts.size(); ++i) {
        Outcome outcome = Outcome::Failed;
        // The outcome is meaningful just when the step is Stop.
        if (transferPart(i, settings, &outcome) == Step::Stop)
            return outcome;
    }
    if (!m_beginSent)
        reportBegin(200, m_doneBytes);  // everything was already here (a conversion resumes)
    return finish();
}

size_t DownloadTask::onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    const std::string line(data, n);
    // A status line opens a new response, for instance after a redirect. Without the reset, the
    // length or validator of the redirect could be taken for those of the file.
    if (line.rfind("HTTP/", 0) == 0) {
        t->contentLength = -1;
        t->rangeStart = -1;
        t->rangeTotal = -1;
        t->etag.clear();
        t->lastModified.clear();
        return n;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return n;
    const std::string name = Files::toLower(line.substr(0, colon));
    const std::string value = trimmedHeader(line, colon + 1);
    if (name == "content-length") {
        t->contentLength = std::atoll(value.c_str());
    } else if (name == "content-range") {
        // "bytes 100-199/1000"
        const size_t space = value.find(' ');
        // In "bytes 100-199/1000" the space is at 5 and the slash at 13; atoll stops at the "-",
        // giving start 100 and total 1000. With "*" after the slash the total stays -1.
        const size_t slash = value.find('/');
        if (space != std::string::npos)
            t->rangeStart = std::atoll(value.c_str() + space + 1);
        if (slash != std::string::npos && value.compare(slash + 1, std::string::npos, "*") != 0)
            t->rangeTotal = std::atoll(value.c_str() + slash + 1);
    } else if (name == "etag") {
        t->etag = value;
    } else if (name == "last-modified") {
        t->lastModified = value;
    }
    return n;
}

// Receives the body. The first block settles whether the answer fits the bytes already on disk;
// later blocks are just checked against the limit and written. Returning 0 makes libcurl end the
// transfer.
size_t DownloadTask::onWrite(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    if (t->task->shouldAbort())
        return 0;
    if (!t->started) {
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &t->status);
        if (t->status == 206) {
            // Another start, or another size than the file we have the
            // beginning of: start the file again.
            if (t->rangeStart != t->offset
                || (t->expectedTotal >= 0 && t->rangeTotal >= 0 && t->rangeTotal != t->expectedTotal)) {
                // Example: 500 bytes of a 1000-byte file are here, and the answer covers
                // 500-1199/1200. The start fits but the size does not, so these are bytes of
                // another file.
                t->restartFromZero = true;
                return 0;
            }
            // Content-Length of a 206 counts the rest alone: 500 bytes here plus a length of 500
            // make a total of 1000.
            t->total = t->rangeTotal >= 0 ? t->rangeTotal
                                          : (t->contentLength >= 0 ? t->offset + t->contentLength : -1);
        } else if (t->status == 200) {
            // Truncating does not move the write position. Without the seek, the new data would
            // land at the old offset behind a gap of zeros.
            if (t->offset > 0) {
                // The server ignored the range: start the file again.
                if (::ftruncate(t->fd, 0) != 0 || ::lseek(t->fd, 0, SEEK_SET) != 0) {
                    t->writeErrno = errno;
                    return 0;
                }
                t->offset = 0;
            }
            t->total = t->contentLength;
        } else {
            t->unexpectedStatus = true;
            return 0;
        }
        t->started = true;
        t->beginDue = true;
        if (t->limit >= 0 && t->total > t->limit) {
            t->tooLarge = true;  // announced larger than allowed: not a byte written
            return 0;
        }
    }
    // Needed also when no size was announced. With a limit of 1000 and 900 bytes here, a block of
    // 200 would reach 1100 and is refused as a whole.
    if (t->limit >= 0 && t->offset + t->written + static_cast<long long>(n) > t->limit) {
        t->tooLarge = true;
        return 0;
    }
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(t->fd, data + done, n - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            // A write that takes nothing is treated as a full disk; otherwise the loop would spin
            // forever.
            t->writeErrno = w < 0 ? errno : ENOSPC;
            return 0;
        }
        done += size_t(w);
    }
    // Counts whole blocks. After a failed write the file may hold a little more, which does no
    // harm to a resume, since the next attempt asks the file for its size.
    t->written += static_cast<long long>(n);
    return n;
}

// Fetches one part into its side file. The file and its ".info" decide among three cases: already
// complete, continued by a range request, or started from zero. Ok means m_doneBytes now includes
// the part; Stop means *outcome holds the result of the attempt.
DownloadTask::Step DownloadTask::transferPart(size_t index, const HttpSettings &settings, Outcome *outcome)
{
    const Part &part = m_parts[index];
    // Never through a symbolic link at the side file's name: the download
    // would fill the file it names, wherever that is. Such a link is no part
    // of ours; it goes, and the download starts afresh in a file of its own.
    int fd = ::open(part.side.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && errno == ELOOP && ::unlink(part.side.c_str()) == 0) {
        Files::remove(part.side + ".info");
        // O_EXCL accepts the name just if it is still free, so a file or link created there after
        // the unlink makes the open fail instead of being used.
        fd = ::open(part.side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    }
    if (fd < 0) {
        *outcome = fail(CURLE_WRITE_ERROR);
        return Step::Stop;
    }
    // Closes the side file on each way out, while a restart within the loop keeps using the same
    // descriptor.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    ::fstat(fd, &st);
    long long offset = static_cast<long long>(st.st_size);
    const Info info = readInfo(part.side + ".info");
    // This part was finished earlier, as when a pause came during the sound after the video was
    // done. It is counted without a request.
    if (info.url == part.url && info.complete && info.total >= 0 && offset == info.total) {
        m_partTotals[index] = info.total;
        m_doneBytes += info.total;
        return Step::Ok;
    }
    // A partial file continues only when the server can tell whether it
    // still has the same file (a validator for "If-Range"); otherwise a file
    // changed between pause and resume would be delivered as old bytes
    // followed by new ones. Truncate only a file that has content: on some
    // file systems a truncation to zero makes closing the file push all its
    // new data out.
    const bool continuable = info.url == part.url && !info.complete && !info.validator.empty()
        && !(info.total >= 0 && offset > info.total);
    // An ".info" for another link, one without a validator, or a file longer than its total (1200
    // bytes of 1000) cannot be trusted as a beginning, so its bytes are dropped.
    if (!continuable && offset > 0) {
        offset = 0;
        if (::ftruncate(fd, 0) != 0) {
            *outcome = fail(CURLE_WRITE_ERROR);
            return Step::Stop;
        }
    }
    ::lseek(fd, offset, SEEK_SET);

    // Allows a single restart from zero; a second refusal falls through to the error checks
    // instead of looping.
    bool retried = false;
    for (;;) {
        // Each pass gets a new state, so no flag or header of the refused try carries over.
        Transfer t;
        t.task = this;
        t.fd = fd;
        t.offset = offset;
        t.expectedTotal = offset > 0 ? info.total : -1;
        t.limit = isMedia() ? -1 : settings.plainFileLimit;
        CURL *curl = curl_easy_init();
        CURLM *multi = curl_multi_init();
        t.curl = curl;
        settings.apply(curl);
        curl_easy_setopt(curl, CURLOPT_URL, part.url.c_str());
        // Statuses of 400 and above end the transfer before their body is delivered, so an error
        // page does not get into the side file.
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024L);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &DownloadTask::onHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DownloadTask::onWrite);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
        // libcurl does not copy this list, so it may be freed only after the transfer is over.
        curl_slist *headers = nullptr;
        for (const std::string &line : m_headers.headersFor(part.url))
            headers = curl_slist_append(headers, line.c_str());
        if (offset > 0) {
            // "500-" asks for everything from byte 500 on. libcurl copies option strings, so the
            // local may go out of scope.
            const std::string range = std::to_string(offset) + "-";
            curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
            // Only the same file may continue: a changed one comes whole (200).
            if (!info.validator.empty())
                headers = curl_slist_append(headers, ("If-Range: " + info.validator).c_str());
        }
        if (headers)
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_multi_add_handle(multi, curl);
        {
            // From here on requestAbort can interrupt the poll. A request that came just before is
            // noticed by shouldAbort after the first perform.
            std::lock_guard<std::mutex> lock(m_multiMutex);
            m_multi = multi;
        }

        int running = 1;
        while (running) {
            curl_multi_perform(multi, &running);
            if (t.beginDue) {
                t.beginDue = false;
                m_partTotals[index] = t.total;
                if (t.total < 0)
                    m_sizeUnknown = true;
                // If-Range needs a strong validator, so a weak ETag ("W/...") is passed over for
                // Last-Modified. If that is missing too, the next attempt starts from zero.
                const std::string validator =
                    !t.etag.empty() && t.etag.rfind("W/", 0) != 0 ? t.etag : t.lastModified;
                // Written as soon as the body begins, so that a transfer broken off at any later
                // point can be continued.
                writeInfo(part, t.total, validator, false);
                if (!m_beginSent) {
                    reportBegin(int(t.status), t.total >= 0 ? m_doneBytes + t.total : -1);
                    // Bytes from an earlier attempt are not new, and without this they would
                    // inflate the first speed.
                    m_lastReportedBytes = m_doneBytes + t.offset;
                }
            }
            if (t.started) {
                const long long total = t.total >= 0 ? m_doneBytes + t.total : -1;
                reportProgress(total, m_doneBytes + t.offset + t.written, false);
            }
            if (!running || shouldAbort())
                break;
            // Sleeps until the sockets have something to do, requestAbort wakes it, or 200 ms have
            // passed.
            curl_multi_poll(multi, nullptr, 0, 200, nullptr);
        }

        // After an abort there may be no DONE message and the result stays CURLE_OK, which is why
        // the abort is examined below before the result.
        CURLcode result = CURLE_OK;
        int left = 0;
        while (CURLMsg *msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE)
                result = msg->data.result;
        }
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        {
            // Must come before the cleanup: once m_multi is null, no other thread can wake a freed
            // handle.
            std::lock_guard<std::mutex> lock(m_multiMutex);
            m_multi = nullptr;
        }
        curl_multi_remove_handle(multi, curl);
        curl_easy_cleanup(curl);
        curl_multi_cleanup(multi);
        curl_slist_free_all(headers);

        const long long have = t.offset + t.written;
        const Abort abort = m_abort.load();
        // Without a known size only the stop can mark the end. With a known size a stop leaves the
        // file incomplete and is handled as a pause below.
        if (abort == Abort::Stop && t.total < 0 && t.started) {
            // The end of a live recording: what arrived is the file.
            m_partTotals[index] = have;
            writeInfo(part, have, std::string(), true);
            m_doneBytes += have;
            return Step::Ok;
        }
        // Comes before the error checks because an abort seen in onWrite looks like a write error
        // to libcurl.
        if (abort != Abort::None) {
            *outcome = aborted();
            return Step::Stop;
        }
        if (t.tooLarge) {
            // Nothing worth resuming: the file would only grow past its limit again.
            Files::remove(part.side);
            Files::remove(part.side + ".info");
            *outcome = fail(kTooLarge);
            return Step::Stop;
        }
        if ((t.restartFromZero || (result == CURLE_HTTP_RETURNED_ERROR && status == 416 && offset > 0))
            && !retried) {
            // The server cannot continue where we are: start the file again.
            retried = true;
            // With offset 0 the next pass sends neither Range nor If-Range and expects no
            // particular total.
            offset = 0;
            if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
                *outcome = fail(CURLE_WRITE_ERROR);
                return Step::Stop;
            }
            continue;
        }
        if (t.writeErrno) {
            *outcome = fail(CURLE_WRITE_ERROR);
            return Step::Stop;
        }
        // Covers answers that libcurl accepts but that carry no file, such as 204.
        if (t.unexpectedStatus || (result == CURLE_OK && status != 200 && status != 206)) {
            *outcome = fail(int(status));
            return Step::Stop;
        }
        if (result == CURLE_HTTP_RETURNED_ERROR) {
            *outcome = fail(int(status));
            return Step::Stop;
        }
        if (result != CURLE_OK) {
            *outcome = fail(int(result));
            return Step::Stop;
        }
        if (!t.started) {
            // An empty body: the headers are all there is.
            t.total = 0;
            writeInfo(part, 0, std::string(), false);
            if (!m_beginSent)
                reportBegin(int(status), m_doneBytes);
        }
        // Example: 400 bytes from before plus 500 new ones against a total of 1000 fail as
        // incomplete. The side file stays, so the next attempt can ask for the missing 100.
        if (t.total >= 0 && have != t.total) {
            *outcome = fail(CURLE_PARTIAL_FILE);
            return Step::Stop;
        }
        m_partTotals[index] = have;
        writeInfo(part, have, std::string(), true);
        m_doneBytes += have;
        return Step::Ok;
    }
}

// Tries the argument lists in order until one succeeds, each writing to output, and moves that to
// the first part's target. The side files go only after the move, so a paused or failed conversion
// can run again without a new download.
DownloadTask::Outcome DownloadTask::convertInto(const std::vector<std::vector<std::string>> &attempts,
                                                double duration, const std::string &output)
{
    const auto abortRequested = [this] { return shouldAbort(); };
    const auto progress = [this](int percent) { reportConversion(percent); };
    bool ok = false;
    for (const std::vector<std::string> &args : attempts) {
        ok = FfmpegRunner::run(args, duration, progress, abortRequested);
        if (ok || shouldAbort())
            break;
    }
    const std::string &target = m_parts[0].target;
    // Checked even when ffmpeg succeeded, so a cancel in the last moment does not still produce
    // the target.
    if (shouldAbort()) {
        Files::remove(output);
        return aborted();
    }
    if (!ok) {
        Files::remove(output);
        return fail(kConversionFailed);
    }
    if (!moveIntoPlace(output, target)) {
        Files::remove(output);
        return failToPlace(target, kConversionFailed);
    }
    removeSideFiles();
    reportProgress(m_doneBytes, m_doneBytes, true);
    return Outcome::Finished;
}

DownloadTask::Outcome DownloadTask::notMedia()
{
    // Nothing worth resuming: the same body would come again.
    removeSideFiles();
    return fail(kConversionFailed);
}

// Turns complete side files into the target in one of four ways: merge two streams, convert to
// mp3, convert subtitles to lyrics, or simply rename. Content is judged by probing, since neither
// the link nor the name proves what the server sent.
DownloadTask::Outcome DownloadTask::finish()
{
    const Part &main = m_parts[0];

    if (m_parts.size() == 2) {
        const Part &audio = m_parts[1];
        const std::string suffix = Files::suffix(main.target);
        // The container is named explicitly because the output name ends in ".merging", which
        // tells ffmpeg nothing.
        const std::string format = suffix == "webm" ? "webm" : (suffix == "mkv" ? "matroska" : "mp4");
        const std::string merging = main.target + ".merging";
        const MediaInfo video = MediaProbe::probeFile(main.side);
        const MediaInfo sound = MediaProbe::probeFile(audio.side);
        if (!video.ok || !sound.ok)
            return notMedia();
        // The order of inputs fixes their numbers: 0 is the video and 1 the sound, as the -map
        // arguments expect.
        std::vector<std::string> inputs = FfmpegRunner::inputArguments(main.side, video.demuxer());
        const std::vector<std::string> second = FfmpegRunner::inputArguments(audio.side, sound.demuxer());
        inputs.insert(inputs.end(), second.begin(), second.end());
        inputs.insert(inputs.end(), {"-map", "0:v:0", "-map", "1:a:0"});
        std::vector<std::string> copy = inputs, encode = inputs;
        copy.insert(copy.end(), {"-c", "copy", "-f", format, merging});
        // When the sound does not fit the container as it is, it is encoded.
        encode.insert(encode.end(), {"-c:v", "copy", "-c:a", "aac", "-f", format, merging});
        // Plain copying is tried first, being quick and lossless.
        return convertInto({copy, encode}, video.duration, merging);
    }

    const bool audioToMp3 = (m_kinds & 1) && !(m_kinds & 2) && Files::endsWithNoCase(main.target, ".mp3");
    if (audioToMp3) {
        const MediaInfo media = MediaProbe::probeFile(main.side);
        if (!media.ok)
            return notMedia();
        // Sound that is already mp3 needs no conversion and goes on to the rename at the end.
        if (media.formatName != "mp3") {
            const std::string converting = main.target + ".converting.mp3";
            return convertInto({FfmpegRunner::mp3Arguments(main.side, media.demuxer(), m_quality, converting)},
                               media.duration, converting);
        }
    }

    if (Files::endsWithNoCase(main.target, ".lrc")) {
        std::string text;
        std::string lrc;
        const bool subtitles = Files::readAll(main.side, &text) && SubtitleConverter::looksLikeSubtitles(text);
        // A cancel or pause stops a long conversion instead of waiting for it.
        const bool converted = subtitles && SubtitleConverter::toLrc(text, &lrc, [this] { return shouldAbort(); });
        // Asked before looking at converted: a conversion that was broken off must not pass for a
        // file that is already lyrics.
        if (shouldAbort())
            return aborted();
        if (converted) {
            if (!Files::writeAtomically(main.target, lrc, true, !m_keepExisting))
                return failToPlace(main.target);
            removeSideFiles();
            m_lyricsPath = main.target;
            reportProgress(m_doneBytes, m_doneBytes, true);
            return Outcome::Finished;
        }
        m_lyricsPath = main.target;  // already lyrics: handed over as they are
    }

    if (!moveIntoPlace(main.side, main.target))
        return failToPlace(main.target);
    // Removed after the rename, so that a failed move still leaves the pair that marks the
    // download complete.
    Files::remove(main.side + ".info");
    reportProgress(m_doneBytes, m_doneBytes, true);
    return Outcome::Finished;
}

bool DownloadTask::moveIntoPlace(const std::string &from, const std::string &target)
{
    return m_keepExisting ? Files::renameNoReplace(from, target) : Files::rename(from, target);
}

// When an existing target must be kept, another attempt would meet the same obstacle, so the side
// files are removed and a write error is reported. In other cases they stay and the caller's code
// is used.
DownloadTask::Outcome DownloadTask::failToPlace(const std::string &target, int code)
{
    if (!m_keepExisting || !Files::exists(target))
        return fail(code);
    removeSideFiles();
    return fail(CURLE_WRITE_ERROR);
}

} // namespace quarrio
