#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// One song played from a reader process (core/ReaderPool.h): a thread of
// its own holds the one long "decode" request (core/DecodeMessages.h) for
// as long as the song plays, and keeps a bounded queue of the PCM it
// answers with, kAheadMs ahead of what the output has taken. The output
// reads the queue (read()), the GUI thread seeks and stops; the thread
// tells of every change through `changed`, called on the thread (the
// caller posts it on). Any thread, as said per method.
class DecodeSession
{
public:
    // How far the decoding runs ahead of the output: a reader kept from
    // the CPU that long by a busy machine is not heard.
    static constexpr int kAheadMs = 1500;
    // How long a reader asked to stop while it decodes a block may take to
    // finish it and hear the stop (and stay for the next song) before it is
    // ended.
    static constexpr int kStopGraceMs = 250;

    enum class End {
        None,      // still decoding
        Finished,  // the song's end was reached
        Stopped,   // stop() said so
        Failed,    // see cause and why
    };

    struct Status
    {
        bool formatKnown = false;
        int rate = 0;
        int channels = 0;
        qint64 durationMs = 0;
        // Samples are waiting since the start or the last seek.
        bool hasData = false;
        // Samples were ever read from this session.
        bool played = false;
        qint64 queuedBytes = 0;
        // The position of the last sample read.
        qint64 readMs = 0;
        End end = End::None;
        // With Failed: the reader's cause (core/DecodeMessages.h), or
        // "no-reader" when none could be started, empty when the reader
        // itself failed (ended, passed a limit).
        QString cause;
        QString why;
    };

    // Sees that the reader pool holds an idle reader for the next song,
    // starting one on the global thread pool where it does not: a reader
    // takes some hundreds of milliseconds to start (FFmpeg's libraries
    // loaded), which a play click should not wait for. Any thread.
    static void keepReaderReady();

    // Starts decoding `path` from `startMs` on a thread of its own.
    DecodeSession(const QString &path, int rate, int channels, qint64 startMs, std::function<void()> changed);
    // Ends the request at once, the reader with it where it is decoding,
    // and waits for the thread.
    ~DecodeSession();
    // Ends every session's request at once and waits for their threads, as
    // their destructors would: the process ends without the event loop's
    // return (core/ProcessExit.h). Any thread but a session's own.
    static void endAll();
    DecodeSession(const DecodeSession &) = delete;
    DecodeSession &operator=(const DecodeSession &) = delete;

    // Moves the decoding to `ms`: what is queued goes. Any thread.
    void seek(qint64 ms);
    // Ends the request: the reader hears it with its next block, or is
    // ended after kStopGraceMs; does not wait. Any thread.
    void stop();
    // Whether the thread is done (its request answered or ended).
    bool done() const;
    // Takes up to `size` bytes of queued PCM; 0 when none is queued. Any
    // thread.
    qint64 read(char *data, qint64 size);
    Status status() const;

private:
    struct Block
    {
        std::string data;
        qint64 atMs = 0;
        std::size_t taken = 0;
    };

    void run(const QString &path, qint64 startMs);
    qint64 aheadBytes() const;

    const int m_rate;
    const int m_channels;
    std::function<void()> m_changed;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Block> m_queue;
    Status m_status;
    // Seeks asked for, and those the reader was told of: samples answered
    // to an older reply are dropped.
    quint64 m_seeksAsked = 0;
    quint64 m_seeksSent = 0;
    qint64 m_seekMs = -1;
    bool m_stopAsked = false;
    bool m_stopSent = false;
    bool m_stopNow = false;
    std::chrono::steady_clock::time_point m_stopAskedAt;
    bool m_done = false;
    // Joined by the destructor or by endAll(), whichever comes first.
    std::mutex m_joinMutex;
    std::thread m_thread;
};
