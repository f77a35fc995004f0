#pragma once

#include "core/ReaderMessage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The application's readers: processes of our own ("songvane-reader", beside
// the application) that do every libavformat read of a song, so that what a
// song's bytes make a library spend (memory, time, a crash) is spent in a
// process that can be ended, never in the application. A request and its
// answer are messages (core/ReaderMessage.h) over the reader's standard input
// and output. Plain C++ (POSIX), so that the download library shares it.
namespace reader {

// Whether this code is built with a sanitizer that maps terabytes of
// shadow memory (AddressSanitizer, ThreadSanitizer, MemorySanitizer): its
// readers are built so too and cannot run under an address-space limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif
#else
constexpr bool kSanitizerBuild = false;
#endif

// What a reader may spend; set in the reader before it reads anything.
struct Limits
{
    // Address space (RLIMIT_AS); 0: not set (a sanitizer's build, whose
    // shadow memory needs terabytes of it: there the resident bound below
    // stands in for it).
    std::uint64_t addressSpaceBytes = kSanitizerBuild ? 0 : std::uint64_t(1) << 30;
    // Resident memory, watched from outside while a request runs: the bound
    // that holds in every build.
    std::uint64_t residentBytes = std::uint64_t(768) << 20;
    // CPU time of one request: base + perMegabyte for each MB of the song.
    double cpuSecondsBase = 2.0;
    double cpuSecondsPerMegabyte = 1.0;
    // Wall time of one request, for a reader that waits instead of working:
    // a multiple of its CPU deadline.
    double wallPerCpuSecond = 4.0;
    // Bytes the reader may write to files (RLIMIT_FSIZE): it writes none.
    std::uint64_t fileBytes = 0;
};

// How a request ended.
enum class Outcome {
    Answered,     // the reader answered: see Answer::message
    Failed,       // the reader crashed, passed a limit, missed its deadline or
                  // answered nonsense; it was ended (see Answer::why)
    Stopped,      // the caller's stop() said so; the reader was ended
    Unavailable,  // no reader could be started
};

struct Answer
{
    Outcome outcome = Outcome::Unavailable;
    Message message;   // with Answered
    std::string why;   // with the others: for the log
};

class ReaderProcess;

class ReaderPool
{
public:
    // The pool of this process: the reader beside the executable (or the
    // shared library) that holds this code. Never destroyed, as threads may
    // still ask while the process exits: shutdown() ends its idle readers,
    // and those left end by themselves when the process's end closes their
    // input.
    static ReaderPool &shared();

    // For a shared library holding this code, as it is unloaded, once every
    // thread that may ask has ended: ends the shared pool's idle readers and
    // frees it, where it was made (its memory would be lost with the
    // library's code).
    static void releaseShared();

    // Ends the shared pool's idle readers, where it was made (quit, the
    // download library's termination): no pool is made for that.
    static void shutdownShared();

    // end(waitMs) on the shared pool, where it was made: the process ends
    // without the event loop's return, and threads that are not ended may
    // still be asking. True where no pool was made.
    static bool endShared(int waitMs);

    // The reader's file name, and its path beside the executable or the
    // shared library that holds this code (the application's folder, or
    // the download library's); empty when that cannot be told.
    static constexpr const char *kExecutableName = "songvane-reader";
    static std::string defaultExecutable();

    // `executable` empty: defaultExecutable().
    explicit ReaderPool(std::string executable = {});
    ~ReaderPool();
    ReaderPool(const ReaderPool &) = delete;
    ReaderPool &operator=(const ReaderPool &) = delete;

    void setExecutable(const std::string &path);
    std::string executable() const;
    void setLimits(const Limits &limits);
    Limits limits() const;

    // One request, on the calling thread (any thread; as many at once as
    // callers ask): an idle reader takes it, or a new one is started. The
    // song's size in bytes sets the CPU deadline. `stop` is asked every few
    // milliseconds; true ends the request at once, and the reader with it.
    // `onMessage` answers what the reader asks on the way (the bytes of a
    // remote answer it reads: kind "read"); it returns false to end the
    // request as failed. A reader that failed is ended; the next request
    // starts a new one.
    Answer ask(const Message &request, std::uint64_t songBytes,
               const std::function<bool()> &stop = {},
               const std::function<bool(const Message &question, Message *reply)> &onMessage = {});

    // Requests on one reader, the next ones sent before the first is
    // answered, so that the reader goes from one to the next without
    // waiting for this process to read an answer and write a request (the
    // import's many small songs). Each request has the deadlines and the
    // resident bound ask() gives it, counted from when its answer is
    // awaited; answers come in the order the requests were sent. A reader
    // that fails a request is ended, and the requests sent after that one
    // go to a fresh reader. Questions from the reader are not answered (the
    // request fails). Owned by one thread at a time; at its end a reader
    // with nothing in flight goes back to the pool, one still busy is ended.
    class Series
    {
    public:
        explicit Series(ReaderPool &pool);
        ~Series();
        Series(const Series &) = delete;
        Series &operator=(const Series &) = delete;

        // Queues a request: written to the reader at once where its pipe
        // takes it, the rest while an answer is awaited.
        void send(const Message &request, std::uint64_t songBytes);
        // Requests sent and not answered yet.
        std::size_t inFlight() const;
        // The answer to the oldest request in flight (at least one is);
        // `stop` as with ask().
        Answer next(const std::function<bool()> &stop = {});

    private:
        struct Private;
        std::unique_ptr<Private> d;
    };

    // Ends every idle reader (quit; a running request ends on its own).
    void shutdown();

    // Ends every reader for good: the idle ones at once, those of requests
    // under way as their requests look (every few tens of milliseconds:
    // they end as stopped), and waits up to `waitMs` for all of them to be
    // ended and reaped. No reader starts after it: a request is answered
    // Unavailable. Whether they were all gone in time. Any thread but one
    // holding a request or a Series of this pool.
    bool end(int waitMs);

    // Readers kept for the next requests (at most kMaxIdle).
    std::size_t idleCount() const;
    static constexpr std::size_t kMaxIdle = 4;

    // The resident memory of the readers kept, together.
    std::uint64_t idleResidentBytes() const;

    // A reader that answered is kept only while its resident memory is at
    // most about twice a fresh reader's (measured once, on the first
    // reader started, as it answers kReadyRequest), and never less than
    // that and kKeptResidentFloorBytes more, so that what a reader
    // ordinarily takes on the way does not end it; besides it, the reader
    // may hold its answer twice (the message and the bytes it wrote) as it
    // is looked at. The reader gives back what it freed before each answer
    // and after; one whose song left it holding more is ended, and the
    // next request starts a fresh one.
    static constexpr std::uint64_t kKeptResidentFloorBytes = std::uint64_t(32) << 20;
    static std::uint64_t keptResidentBound(std::uint64_t freshResidentBytes);
    static constexpr const char *kReadyRequest = "ready";

private:
    struct Lease;
    bool lease(Lease *lease, const std::function<bool()> &stop, Answer *failure);
    void giveBack(Lease *lease, std::uint64_t answerBytes);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace reader
