#include "core/ReaderPool.h"

#include "core/ModuleDirectory.h"
#include "core/ReaderProcess.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace reader {

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting request asks its caller's stop (with one) and
// samples the reader's CPU time and resident memory.
constexpr int kStopPollMilliseconds = 5;
constexpr int kWatchMilliseconds = 25;
// How long a reader whose output ended may take to end by itself before it
// is killed, so that the log tells how it ended.
constexpr int kEndGraceMilliseconds = 1000;
constexpr std::size_t kReadChunk = 65536;

std::string secondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

std::string megabytesText(std::uint64_t bytes)
{
    return std::to_string(bytes >> 20) + " MB";
}

// A kind from a reader, for the log: printable ASCII, short.
std::string printable(const std::string &kind)
{
    std::string text;
    for (char c : kind.substr(0, 32))
        text.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    return '"' + text + '"';
}

// The CPU deadline of one request on a song of `songBytes`.
double cpuDeadlineSeconds(const Limits &limits, std::uint64_t songBytes)
{
    return limits.cpuSecondsBase + limits.cpuSecondsPerMegabyte * double(songBytes) / double(1 << 20);
}

struct Exchange
{
    Answer answer;
    bool reusable = false;  // answered, and nothing came but answers to requests sent behind it
};

// One request on one reader, to its answer or its end. `outgoing` holds the
// bytes still to be written to the reader: this request's, and those of
// requests sent behind it (`more`: some are in flight), which are written
// as the pipe takes them; what was written is taken off its front. The
// kernel's CPU backstop leaves `backstopExtraSeconds` more for those.
Exchange exchange(ReaderProcess &process, std::string &outgoing, const Limits &limits, std::uint64_t songBytes,
                  const std::atomic_bool &ending, const std::function<bool()> &stop,
                  const std::function<bool(const Message &, Message *)> &onMessage, bool more = false,
                  double backstopExtraSeconds = 0)
{
    Exchange result;
    const auto fail = [&](std::string why) {
        process.kill();
        result.answer.outcome = Outcome::Failed;
        result.answer.why = std::move(why);
        return result;
    };

    const double cpuLimit = cpuDeadlineSeconds(limits, songBytes);
    const double wallLimit = cpuLimit * limits.wallPerCpuSecond;
    // The kernel's backstop is set anew for every piece of work, past what
    // the reader has used so far: RLIMIT_CPU counts all its processor time,
    // so a backstop left from an earlier piece would end a reader that has
    // since served many short ones. Should this process be gone, the kernel
    // still ends a reader that goes on spinning alone. The deadline itself
    // and the resident memory are first looked at one watch period into the
    // work: a request answered sooner (most are) reads no more of /proc.
    double cpuStart = process.cpuSeconds();
    process.setCpuBackstop((cpuStart > 0 ? cpuStart : 0) + cpuLimit + backstopExtraSeconds + 2);

    std::vector<char> buffer;
    MessageReader &incoming = process.incoming();
    // Wall time counts while the reader works or waits on nothing; the
    // time its questions take here (a remote answer's bytes fetched) does
    // not.
    Clock::duration wall {0};
    Clock::time_point last = Clock::now();
    Clock::time_point nextWatch = last + std::chrono::milliseconds(kWatchMilliseconds);
    for (;;) {
        // What came so far: this request's answer (it may have come with
        // the one before), or questions on the way.
        Message message;
        while (incoming.take(&message)) {
            if (!isQuestion(message.kind())) {
                result.answer.outcome = Outcome::Answered;
                result.answer.message = std::move(message);
                // A reader that sent more than its answer is not asked
                // again, unless what follows answers requests sent behind
                // this one.
                result.reusable =
                    more || (!incoming.midMessage() && incoming.ready() == 0 && outgoing.empty());
                return result;
            }
            if (!outgoing.empty())
                return fail("the reader asked " + printable(message.kind()) + " before it had read what it was sent");
            if (!onMessage)
                return fail("the reader asked " + printable(message.kind()) + ", which this request does not answer");
            Message reply;
            const bool answered = onMessage(message, &reply);
            last = Clock::now();
            if (isPacingQuestion(message.kind())) {
                // The reader owes nothing until it has the reply: its next
                // piece of work has deadlines of its own.
                wall = Clock::duration {0};
                cpuStart = process.cpuSeconds();
                process.setCpuBackstop((cpuStart > 0 ? cpuStart : 0) + cpuLimit + 2);
                nextWatch = Clock::now() + std::chrono::milliseconds(kWatchMilliseconds);
            }
            if (!answered)
                return fail("the reader's question " + printable(message.kind()) + " found no answer");
            if (!encode(reply, &outgoing))
                return fail("the answer to the reader's question " + printable(message.kind())
                            + " is larger than a message may be");
        }

        // The pool's end (ReaderPool::end()) stops it as the caller would.
        if (ending.load() || (stop && stop())) {
            process.kill();
            result.answer.outcome = Outcome::Stopped;
            result.answer.why = "stopped";
            return result;
        }
        const Clock::time_point now = Clock::now();
        wall += now - last;
        last = now;
        if (now >= nextWatch) {
            nextWatch = now + std::chrono::milliseconds(kWatchMilliseconds);
            const double cpu = process.cpuSeconds();
            if (cpuStart >= 0 && cpu >= 0 && cpu - cpuStart > cpuLimit)
                return fail("the reader passed its CPU deadline of " + secondsText(cpuLimit));
            const std::uint64_t resident = process.residentBytes();
            if (limits.residentBytes > 0 && resident > limits.residentBytes)
                return fail("the reader's resident memory (" + megabytesText(resident) + ") passed its limit of "
                            + megabytesText(limits.residentBytes));
        }
        if (std::chrono::duration<double>(wall).count() > wallLimit)
            return fail("the reader passed its wall deadline of " + secondsText(wallLimit));

        pollfd fds[2] = {{process.output(), POLLIN, 0}, {process.input(), POLLOUT, 0}};
        const nfds_t count = outgoing.empty() ? 1 : 2;
        const int ready = ::poll(fds, count, stop ? kStopPollMilliseconds : kWatchMilliseconds);
        if (ready < 0 && errno != EINTR)
            return fail("the reader's pipes cannot be watched");
        if (ready <= 0)
            continue;

        if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const long written = process.write(outgoing.data(), outgoing.size());
            if (written < 0) {
                const std::string ended = process.reap(kEndGraceMilliseconds);
                return fail("the reader stopped reading" + (ended.empty() ? std::string() : ": " + ended));
            }
            outgoing.erase(0, std::size_t(written));
            if (outgoing.empty())
                outgoing.shrink_to_fit();
        }

        if (!(fds[0].revents & (POLLIN | POLLERR | POLLHUP)))
            continue;
        if (buffer.empty())
            buffer.resize(kReadChunk);
        const ssize_t got = ::read(process.output(), buffer.data(), buffer.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (got <= 0) {
            const std::string ended = process.reap(kEndGraceMilliseconds);
            return fail("the reader ended before it answered" + (ended.empty() ? std::string() : ": " + ended));
        }
        if (!incoming.feed(buffer.data(), std::size_t(got)))
            return fail("the reader sent " + incoming.why());
    }
}

} // namespace

struct ReaderPool::Private
{
    struct Idle
    {
        std::unique_ptr<ReaderProcess> process;
        std::uint64_t generation = 0;
    };

    mutable std::mutex mutex;
    std::string executable;
    Limits limits;
    // Raised when the executable or the limits change and at shutdown():
    // a reader of an older generation is not kept.
    std::uint64_t generation = 0;
    std::vector<Idle> idle;
    // A fresh reader's resident memory, once measured (0: not yet).
    std::uint64_t freshResident = 0;
    // Set by end(): no reader starts, requests under way end theirs.
    std::atomic_bool ending{false};
    // Readers taken out for requests and not yet back or ended; end()
    // waits for none to be left.
    std::size_t leased = 0;
    std::condition_variable released;

    // A lease's reader is back among the idle ones, or ended and reaped.
    void putBack()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            --leased;
        }
        released.notify_all();
    }

    // The idle readers, taken out under the lock, to be ended outside it.
    std::vector<Idle> takeAllIdle()
    {
        std::vector<Idle> taken;
        taken.swap(idle);
        ++generation;
        return taken;
    }
};

std::string ReaderPool::defaultExecutable()
{
    const std::string folder = moduleDirectory(reinterpret_cast<const void *>(&ReaderPool::defaultExecutable));
    return folder.empty() ? std::string() : folder + "/" + kExecutableName;
}

namespace {

// The pool of this process (or of the shared library holding this code),
// made on first use.
std::mutex sharedMutex;
ReaderPool *sharedPool = nullptr;

} // namespace

ReaderPool &ReaderPool::shared()
{
    // Never destroyed in the application: threads of the download library
    // may still ask while the process exits. Its idle readers end when their
    // input closes with the process (shutdown() ends them earlier).
    std::lock_guard<std::mutex> lock(sharedMutex);
    if (!sharedPool)
        sharedPool = new ReaderPool;
    return *sharedPool;
}

void ReaderPool::shutdownShared()
{
    ReaderPool *pool = nullptr;
    {
        std::lock_guard<std::mutex> lock(sharedMutex);
        pool = sharedPool;
    }
    if (pool)
        pool->shutdown();
}

bool ReaderPool::endShared(int waitMs)
{
    ReaderPool *pool = nullptr;
    {
        std::lock_guard<std::mutex> lock(sharedMutex);
        pool = sharedPool;
    }
    return !pool || pool->end(waitMs);
}

void ReaderPool::releaseShared()
{
    ReaderPool *pool = nullptr;
    {
        std::lock_guard<std::mutex> lock(sharedMutex);
        std::swap(pool, sharedPool);
    }
    delete pool;
}

ReaderPool::ReaderPool(std::string executable)
    : d(new Private)
{
    d->executable = executable.empty() ? defaultExecutable() : std::move(executable);
}

ReaderPool::~ReaderPool()
{
    shutdown();
}

void ReaderPool::setExecutable(const std::string &path)
{
    std::vector<Private::Idle> ended;
    std::lock_guard<std::mutex> lock(d->mutex);
    d->executable = path;
    d->freshResident = 0;
    ended = d->takeAllIdle();
}

std::string ReaderPool::executable() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->executable;
}

void ReaderPool::setLimits(const Limits &limits)
{
    std::vector<Private::Idle> ended;
    std::lock_guard<std::mutex> lock(d->mutex);
    // The deadlines and the resident bound are watched from here for each
    // request; the others were set in the readers when they started.
    const bool startedOtherwise = limits.addressSpaceBytes != d->limits.addressSpaceBytes
        || limits.fileBytes != d->limits.fileBytes;
    d->limits = limits;
    if (startedOtherwise)
        ended = d->takeAllIdle();
}

Limits ReaderPool::limits() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->limits;
}

std::size_t ReaderPool::idleCount() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->idle.size();
}

std::uint64_t ReaderPool::idleResidentBytes() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    std::uint64_t total = 0;
    for (const Private::Idle &idle : d->idle)
        total += idle.process->residentBytes();
    return total;
}

std::uint64_t ReaderPool::keptResidentBound(std::uint64_t freshResidentBytes)
{
    return std::max(2 * freshResidentBytes, freshResidentBytes + kKeptResidentFloorBytes);
}

void ReaderPool::shutdown()
{
    std::vector<Private::Idle> ended;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        ended = d->takeAllIdle();
    }
    // Killed and reaped here, outside the lock.
}

bool ReaderPool::end(int waitMs)
{
    std::vector<Private::Idle> ended;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->ending = true;
        ended = d->takeAllIdle();
    }
    ended.clear();
    std::unique_lock<std::mutex> lock(d->mutex);
    return d->released.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return d->leased == 0; });
}

// A reader for a request: an idle one, or one started now (the first one
// measured as it starts). Null with *failure set when none can be had.
struct ReaderPool::Lease
{
    std::unique_ptr<ReaderProcess> process;
    Limits limits;
    std::uint64_t generation = 0;
    std::uint64_t freshResident = 0;
    // The pool that counts `process` as taken out, while it is held.
    Private *taker = nullptr;

    Lease() = default;
    Lease(const Lease &) = delete;
    Lease &operator=(const Lease &) = delete;
    ~Lease() { endProcess(); }

    // The process held, if any, killed and reaped.
    void endProcess()
    {
        process.reset();
        countBack();
    }

    // The process held is no longer this lease's (kept idle, or ended).
    void countBack()
    {
        if (taker)
            taker->putBack();
        taker = nullptr;
    }
};

bool ReaderPool::lease(Lease *lease, const std::function<bool()> &stop, Answer *failure)
{
    std::string executable;
    std::vector<Private::Idle> unsound;
    std::unique_ptr<ReaderProcess> kept;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (d->ending) {
            failure->outcome = Outcome::Unavailable;
            failure->why = "the readers were ended for good";
            return false;
        }
        executable = d->executable;
        lease->limits = d->limits;
        lease->generation = d->generation;
        lease->freshResident = d->freshResident;
        while (!d->idle.empty() && !kept) {
            Private::Idle idle = std::move(d->idle.back());
            d->idle.pop_back();
            if (idle.process->idleAndSound())
                kept = std::move(idle.process);
            else
                unsound.push_back(std::move(idle));
        }
        // Counted from here, before a reader is started: end() waits for
        // the one this lease holds.
        ++d->leased;
        lease->taker = d.get();
    }
    unsound.clear();
    lease->process = std::move(kept);
    if (lease->process)
        return true;
    lease->process = ReaderProcess::start(executable, lease->limits, &failure->why);
    if (!lease->process) {
        lease->countBack();
        failure->outcome = Outcome::Unavailable;
        return false;
    }
    if (lease->freshResident)
        return true;
    // What the reader holds once started, asked nothing yet: the measure
    // of what a reader that answered may keep.
    std::string ready;
    encode(Message(kReadyRequest), &ready);
    Exchange started = exchange(*lease->process, ready, lease->limits, 0, d->ending, stop, {});
    if (!started.reusable) {
        lease->endProcess();
        if (started.answer.outcome != Outcome::Answered) {
            *failure = std::move(started.answer);
            return false;
        }
        failure->outcome = Outcome::Failed;
        failure->why = "the reader sent more than its answer as it started";
        return false;
    }
    lease->freshResident = lease->process->residentBytes();
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->executable == executable && !d->freshResident)
        d->freshResident = lease->freshResident;
    return true;
}

void ReaderPool::giveBack(Lease *lease, std::uint64_t answerBytes)
{
    // A reader whose songs left it holding more than a fresh one may keep is
    // ended rather than kept idle with it. It may still hold its last
    // answer, and the copy it wrote, which it gives back once sent.
    if (lease->freshResident > 0
        && lease->process->residentBytes() > keptResidentBound(lease->freshResident) + 2 * answerBytes)
        lease->process.reset();
    if (lease->process) {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (d->generation == lease->generation && d->idle.size() < kMaxIdle)
            d->idle.push_back({std::move(lease->process), lease->generation});
    }
    // A reader not kept is killed and reaped here.
    lease->endProcess();
}

Answer ReaderPool::ask(const Message &request, std::uint64_t songBytes, const std::function<bool()> &stop,
                       const std::function<bool(const Message &question, Message *reply)> &onMessage)
{
    Answer answer;
    std::string wire;
    if (!encode(request, &wire)) {
        answer.outcome = Outcome::Failed;
        answer.why = "the request is larger than a message may be";
        return answer;
    }
    if (stop && stop()) {
        answer.outcome = Outcome::Stopped;
        answer.why = "stopped";
        return answer;
    }
    Lease lease;
    if (!this->lease(&lease, stop, &answer))
        return answer;
    Exchange result = exchange(*lease.process, wire, lease.limits, songBytes, d->ending, stop, onMessage);
    if (result.reusable)
        giveBack(&lease, result.answer.message.payloadSize());
    return std::move(result.answer);
}

struct ReaderPool::Series::Private
{
    struct Request
    {
        std::string wire;
        std::uint64_t songBytes = 0;
        Answer refused; // set when it could not be encoded
    };

    ReaderPool &pool;
    Lease lease;
    // In the order sent; the first is the one the reader is on.
    std::deque<Request> inFlight;
    // Bytes of those requests not written to the reader yet.
    std::string outgoing;
    std::uint64_t lastAnswerBytes = 0;

    explicit Private(ReaderPool &pool)
        : pool(pool)
    {
    }

};

ReaderPool::Series::Series(ReaderPool &pool)
    : d(new Private(pool))
{
}

ReaderPool::Series::~Series()
{
    if (d->lease.process && d->inFlight.empty())
        d->pool.giveBack(&d->lease, d->lastAnswerBytes);
    // A reader still busy is killed and reaped with the lease.
}

void ReaderPool::Series::send(const Message &request, std::uint64_t songBytes)
{
    Private::Request sent;
    sent.songBytes = songBytes;
    if (!encode(request, &sent.wire)) {
        sent.refused.outcome = Outcome::Failed;
        sent.refused.why = "the request is larger than a message may be";
        sent.wire.clear();
    } else if (d->lease.process) {
        // What the pipe takes now goes at once: the reader may be waiting.
        std::string &outgoing = d->outgoing;
        outgoing += sent.wire;
        const long written = d->lease.process->write(outgoing.data(), outgoing.size());
        if (written > 0)
            outgoing.erase(0, std::size_t(written));
    }
    d->inFlight.push_back(std::move(sent));
}

std::size_t ReaderPool::Series::inFlight() const
{
    return d->inFlight.size();
}

Answer ReaderPool::Series::next(const std::function<bool()> &stop)
{
    Answer answer;
    if (d->inFlight.empty()) {
        answer.outcome = Outcome::Failed;
        answer.why = "no request was sent";
        return answer;
    }
    const Private::Request request = std::move(d->inFlight.front());
    d->inFlight.pop_front();
    if (request.wire.empty())
        return request.refused;
    if (stop && stop()) {
        // The reader would answer this request next: it goes with it.
        d->lease.endProcess();
        d->outgoing.clear();
        answer.outcome = Outcome::Stopped;
        answer.why = "stopped";
        return answer;
    }
    if (!d->lease.process) {
        // The first request, or the one after a reader that failed: this
        // one and those behind it go to a fresh (or idle) reader.
        if (!d->pool.lease(&d->lease, stop, &answer))
            return answer;
        d->outgoing = request.wire;
        for (const Private::Request &behind : d->inFlight)
            d->outgoing += behind.wire;
    }
    double behindSeconds = 0;
    for (const Private::Request &behind : d->inFlight)
        behindSeconds += cpuDeadlineSeconds(d->lease.limits, behind.songBytes);
    Exchange result = exchange(*d->lease.process, d->outgoing, d->lease.limits, request.songBytes,
                               d->pool.d->ending, stop, {}, !d->inFlight.empty(), behindSeconds);
    if (result.reusable) {
        d->lastAnswerBytes = result.answer.message.payloadSize();
    } else {
        // Ended by exchange() where it failed; a reader that sent more than
        // its answer is ended here.
        d->lease.endProcess();
        d->outgoing.clear();
    }
    return std::move(result.answer);
}

} // namespace reader
