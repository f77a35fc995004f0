#pragma once

#include "engine/quarrio/CallbackStrand.h"
#include "engine/quarrio/HttpSettings.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace quarrio {

class CallbackTable;
class MediaHeaders;

// One download: its links and targets, its side files and one attempt at a
// time on a worker thread of the download manager. Everything it reports
// goes through its callback strand, in order.
class DownloadTask
{
public:
    enum class State { Queued, Running, Paused, Failed, Finished };
    enum class Abort { None, Pause, Cancel, Stop, Terminate };
    enum class Outcome { Finished, Paused, Failed, Cancelled, Terminated };

    struct Part
    {
        std::string url;
        std::string target;  // where the finished stream goes
        std::string side;    // where it is written while it arrives
    };

    DownloadTask(int id, const std::string &url, const std::string &path, int kinds, int quality,
                 const std::string &extra, const CallbackTable &callbacks, const MediaHeaders &headers);
    DownloadTask(const DownloadTask &) = delete;
    DownloadTask &operator=(const DownloadTask &) = delete;

    int id() const { return m_id; }
    bool isMedia() const { return m_kinds != 0; }
    const std::vector<Part> &parts() const { return m_parts; }
    // Names the side files: "<target><suffix>" (the manager picks the suffix
    // so that two live downloads never share a side file).
    void setSideSuffix(const std::string &suffix);
    // Whether the other download fetches the same links into the same targets.
    bool sameWork(const DownloadTask &other) const;
    // Writes to the other download's side files from now on.
    void takeSidesOf(const DownloadTask &other);
    // True once the server announced no size (a live stream).
    bool sizeUnknown() const { return m_sizeUnknown; }

    CallbackStrand &strand() { return m_strand; }

    // Worker thread: one attempt, reporting begin and progress on the way.
    // The closing callbacks are queued by queueClosingCallbacks().
    Outcome runAttempt(const HttpSettings &settings);
    // Queues the callbacks that end an attempt with this outcome (called by
    // the manager under its lock, so that they precede those of a later
    // attempt).
    void queueClosingCallbacks(Outcome outcome);

    // Any thread: asks the running attempt to stop.
    void requestAbort(Abort reason);
    Abort abortReason() const { return m_abort; }
    void clearAbort();

    void removeSideFiles();

    // Manager's bookkeeping (under the manager's lock).
    State state = State::Queued;
    bool attemptRunning = false;
    // A resume asked for while a pause was taking effect: the attempt ends
    // paused (state 2) and the download is queued again right after.
    bool resumeAfterAttempt = false;
    std::condition_variable attemptEnded;

private:
    struct Transfer;
    enum class Step { Ok, Stop };

    static size_t onHeader(char *data, size_t size, size_t count, void *user);
    static size_t onWrite(char *data, size_t size, size_t count, void *user);

    Step transferPart(size_t index, const HttpSettings &settings, Outcome *outcome);
    // An HLS stream recorded with ffmpeg (StreamRecording.cpp).
    Outcome recordStream(const HttpSettings &settings);
    Outcome finish();
    // Runs ffmpeg with each argument list in turn until one succeeds, then
    // moves its output over the target.
    Outcome convertInto(const std::vector<std::vector<std::string>> &attempts, double duration,
                        const std::string &output);
    // A body to convert or merge that is no media of a format we read (a
    // playlist, a page): the download fails and its side files go.
    Outcome notMedia();
    // Gives the finished file `from` the name `target`: over a file there,
    // unless the request asked to keep such a file (keep_existing).
    bool moveIntoPlace(const std::string &from, const std::string &target);
    // The finished file could not take its name: a failure with `code`.
    // When a file has taken the name and is kept, the code is 23 (the target
    // cannot be written) and, as nothing is left to continue, the side files
    // go.
    Outcome failToPlace(const std::string &target, int code = CURLE_WRITE_ERROR);
    Outcome fail(int code);
    Outcome aborted();
    bool shouldAbort() const { return m_abort != Abort::None; }
    void reportBegin(int code, long long total);
    void reportProgress(long long total, long long downloaded, bool force);
    void reportConversion(int percent);
    void writeInfo(const Part &part, long long total, const std::string &validator, bool complete);

    const int m_id;
    const int m_kinds;
    const int m_quality;
    const std::string m_extra;
    const CallbackTable &m_callbacks;
    const MediaHeaders &m_headers;  // what the site engine named for our links
    std::vector<Part> m_parts;
    CallbackStrand m_strand;

    std::atomic<Abort> m_abort{Abort::None};
    std::atomic<bool> m_sizeUnknown{false};
    std::mutex m_multiMutex;
    CURLM *m_multi = nullptr;  // of the running transfer, for wake-ups

    // Per attempt (worker thread only).
    bool m_beginSent = false;
    long long m_doneBytes = 0;  // of the parts already complete
    std::vector<long long> m_partTotals;
    std::chrono::steady_clock::time_point m_lastReport;
    long long m_lastReportedBytes = 0;
    bool m_reportedOnce = false;
    int m_failCode = 0;
    std::string m_lyricsPath;
    bool m_keepExisting = false;  // the request's keep_existing
};

} // namespace quarrio
