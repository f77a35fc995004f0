#include "core/ReaderProcess.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace reader {

namespace {

std::string errnoText(int error)
{
    return std::system_category().message(error);
}

// A descriptor above standard input, output and error, so that the child's
// dup2 onto 0, 1 and 2 never lands on one it still needs.
int aboveStandardStreams(int fd)
{
    if (fd < 0 || fd > 2)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

bool makePipe(int fds[2])
{
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    fds[0] = aboveStandardStreams(fds[0]);
    fds[1] = aboveStandardStreams(fds[1]);
    return fds[0] >= 0 && fds[1] >= 0;
}

void closeIfOpen(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGKILL: return "SIGKILL";
    case SIGTERM: return "SIGTERM";
    case SIGPIPE: return "SIGPIPE";
    case SIGXCPU: return "SIGXCPU";
    case SIGXFSZ: return "SIGXFSZ";
    default: return "a signal";
    }
}

std::string describeStatus(int status)
{
    if (WIFEXITED(status))
        return "it exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string(signalName(WTERMSIG(status))) + " (" + std::to_string(WTERMSIG(status)) + ") ended it";
    return "it ended";
}

// Reads a small file of /proc whole (a few hundred bytes).
bool readProcFile(const char *path, char *buffer, std::size_t size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t filled = 0;
    while (filled + 1 < size) {
        const ssize_t got = ::read(fd, buffer + filled, size - 1 - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += std::size_t(got);
    }
    ::close(fd);
    buffer[filled] = '\0';
    return filled > 0;
}

// Steps of the child between fork and exec that can fail, reported through
// the exec pipe.
enum ChildStep : int { StepStreams = 1, StepLimits = 2, StepExec = 3 };

// What the child needs between fork and exec, all made before the fork.
struct ChildSetup
{
    char *const *argv;
    char *const *environment;
    int input;       // becomes standard input
    int output;      // becomes standard output
    int devNull;     // becomes standard error
    int reportFd;    // where a failed step is told; closes at the exec
    int lastFd;
    const struct sigaction *byDefault;
    const sigset_t *noSignals;
    bool limitAddressSpace;
    const rlimit *addressSpace;
    const rlimit *noCore;
    const rlimit *fileSize;
};

void closeRange(int first, int last, int lastFd)
{
    if (first > last)
        return;
#if defined(SYS_close_range)
    if (::syscall(SYS_close_range, unsigned(first), last == lastFd ? ~0u : unsigned(last), 0u) == 0)
        return;
#endif
    for (int fd = first; fd <= last; ++fd)
        ::close(fd);
}

// The child, from the fork to the exec: async-signal-safe calls only.
[[noreturn]] void runChild(const ChildSetup &setup)
{
    int step = StepStreams;
    // Every signal is blocked from before the fork, so no handler of the
    // application runs here. Every signal gets its default action (a
    // handler would go with the exec, but what the application ignores,
    // such as SIGPIPE where Qt ignores it, would not); then none is blocked.
    for (int s = 1; s < NSIG; ++s) {
        if (s != SIGKILL && s != SIGSTOP)
            ::sigaction(s, setup.byDefault, nullptr);
    }
    ::sigprocmask(SIG_SETMASK, setup.noSignals, nullptr);
    if (::dup2(setup.input, 0) >= 0 && ::dup2(setup.output, 1) >= 0 && ::dup2(setup.devNull, 2) >= 0) {
        // No other descriptor of the application goes with it.
        closeRange(3, setup.reportFd - 1, setup.lastFd);
        closeRange(setup.reportFd + 1, setup.lastFd, setup.lastFd);
        step = StepLimits;
        if ((!setup.limitAddressSpace || ::setrlimit(RLIMIT_AS, setup.addressSpace) == 0)
            && ::setrlimit(RLIMIT_CORE, setup.noCore) == 0 && ::setrlimit(RLIMIT_FSIZE, setup.fileSize) == 0) {
            step = StepExec;
            ::execve(setup.argv[0], setup.argv, setup.environment);
        }
    }
    const int report[2] = {step, errno};
    const ssize_t ignored = ::write(setup.reportFd, report, sizeof report);
    (void)ignored;
    ::_exit(127);
}

} // namespace

std::unique_ptr<ReaderProcess> ReaderProcess::start(const std::string &executable, const Limits &limits,
                                                    std::string *why)
{
    if (executable.empty() || executable[0] != '/') {
        *why = "no reader executable was found";
        return nullptr;
    }
    if (::access(executable.c_str(), X_OK) != 0) {
        *why = "the reader " + executable + " cannot be run: " + errnoText(errno);
        return nullptr;
    }

    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    int execReport[2] = {-1, -1};
    int devNull = aboveStandardStreams(::open("/dev/null", O_RDWR | O_CLOEXEC));
    const auto closeAll = [&] {
        for (int *fd : {&toChild[0], &toChild[1], &fromChild[0], &fromChild[1], &execReport[0], &execReport[1],
                        &devNull})
            closeIfOpen(*fd);
    };
    if (devNull < 0 || !makePipe(toChild) || !makePipe(fromChild) || !makePipe(execReport)) {
        *why = "no pipes for a reader: " + errnoText(errno);
        closeAll();
        return nullptr;
    }

    // Everything the child needs is made here: between fork and exec it
    // calls only async-signal-safe functions (the application has many
    // threads, any of which may hold the allocator's lock at the fork).
    std::string path = executable;
    char *const argv[] = {&path[0], nullptr};
    char *const environment[] = {nullptr};
    const rlimit addressSpace = {rlim_t(limits.addressSpaceBytes), rlim_t(limits.addressSpaceBytes)};
    const rlimit noCore = {0, 0};
    const rlimit fileSize = {rlim_t(limits.fileBytes), rlim_t(limits.fileBytes)};
    rlimit files {};
    int lastFd = 65535;
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY && files.rlim_cur < rlim_t(INT_MAX))
        lastFd = int(files.rlim_cur) - 1;
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    const int reportFd = execReport[1];

    const ChildSetup setup = {argv,       environment, toChild[0], fromChild[1],
                              devNull,    reportFd,    lastFd,     &byDefault,
                              &noSignals, limits.addressSpaceBytes > 0, &addressSpace, &noCore,
                              &fileSize};
    sigset_t allSignals;
    sigfillset(&allSignals);
    sigset_t previousMask;
    ::pthread_sigmask(SIG_SETMASK, &allSignals, &previousMask);
    const pid_t pid = ::fork();
    if (pid == 0)
        runChild(setup);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    closeIfOpen(toChild[0]);
    closeIfOpen(fromChild[1]);
    closeIfOpen(execReport[1]);
    closeIfOpen(devNull);
    if (pid < 0) {
        *why = "no reader could be started: " + errnoText(forkError);
        closeAll();
        return nullptr;
    }

    // The report's pipe closes at a successful exec; before it, the child
    // says which step failed.
    int report[2] = {0, 0};
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(execReport[0], reinterpret_cast<char *>(report) + got, sizeof report - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
        if (got == sizeof report)
            break;
    }
    closeIfOpen(execReport[0]);

    std::unique_ptr<ReaderProcess> process(new ReaderProcess);
    process->m_pid = pid;
    process->m_executable = executable;
    process->m_input = toChild[1];
    process->m_output = fromChild[0];
    if (got == sizeof report) {
        static const char *const steps[] = {"", "its standard streams", "its limits", "its start"};
        const int step = report[0] >= 1 && report[0] <= 3 ? report[0] : 3;
        *why = "the reader " + executable + " could not be started (" + steps[step] + "): " + errnoText(report[1]);
        process->kill();
        return nullptr;
    }
    ::fcntl(process->m_input, F_SETFL, ::fcntl(process->m_input, F_GETFL) | O_NONBLOCK);
    ::fcntl(process->m_output, F_SETFL, ::fcntl(process->m_output, F_GETFL) | O_NONBLOCK);
    return process;
}

ReaderProcess::~ReaderProcess()
{
    kill();
}

void ReaderProcess::closePipes()
{
    closeIfOpen(m_input);
    closeIfOpen(m_output);
}

long ReaderProcess::write(const char *data, std::size_t size)
{
    if (m_input < 0) {
        errno = EPIPE;
        return -1;
    }
    // A write to a pipe whose reader has gone raises SIGPIPE in the writing
    // thread, which would end the application whatever it had set up. It is
    // blocked for the write, and one the write raised is taken back before
    // the thread's mask is restored.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ssize_t written;
    do {
        written = ::write(m_input, data, size);
    } while (written < 0 && errno == EINTR);
    const int error = errno;
    if (written < 0 && error == EPIPE && !pendingBefore) {
        const timespec none = {0, 0};
        while (::sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (written < 0) {
        if (error == EAGAIN || error == EWOULDBLOCK)
            return 0;
        errno = error;
        return -1;
    }
    return long(written);
}

double ReaderProcess::cpuSeconds() const
{
    if (m_pid <= 0 || m_reaped)
        return -1;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(m_pid));
    char text[1024];
    if (!readProcFile(path, text, sizeof text))
        return -1;
    // "pid (name) state ppid ...": the name may hold spaces and brackets,
    // so the fields are counted from the last ')'. utime and stime are the
    // 14th and 15th fields, the 12th and 13th after the name.
    const char *at = std::strrchr(text, ')');
    if (!at)
        return -1;
    ++at;
    unsigned long long ticks[2] = {0, 0};
    for (int field = 1; field <= 13; ++field) {
        while (*at == ' ')
            ++at;
        if (!*at)
            return -1;
        if (field >= 12) {
            char *end = nullptr;
            ticks[field - 12] = std::strtoull(at, &end, 10);
            at = end;
        } else {
            while (*at && *at != ' ')
                ++at;
        }
    }
    static const long perSecond = ::sysconf(_SC_CLK_TCK);
    return double(ticks[0] + ticks[1]) / double(perSecond > 0 ? perSecond : 100);
}

std::uint64_t ReaderProcess::residentBytes() const
{
    if (m_pid <= 0 || m_reaped)
        return 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", int(m_pid));
    char text[256];
    if (!readProcFile(path, text, sizeof text))
        return 0;
    unsigned long long size = 0;
    unsigned long long resident = 0;
    if (std::sscanf(text, "%llu %llu", &size, &resident) != 2)
        return 0;
    static const long pageSize = ::sysconf(_SC_PAGESIZE);
    return std::uint64_t(resident) * std::uint64_t(pageSize > 0 ? pageSize : 4096);
}

void ReaderProcess::setCpuBackstop(double seconds)
{
    if (m_pid <= 0 || m_reaped)
        return;
    rlimit cpu {};
    if (::prlimit(m_pid, RLIMIT_CPU, nullptr, &cpu) != 0)
        return;
    const rlim_t wanted = rlim_t(std::ceil(seconds > 0 ? seconds : 1));
    cpu.rlim_cur = cpu.rlim_max == RLIM_INFINITY || wanted < cpu.rlim_max ? wanted : cpu.rlim_max;
    ::prlimit(m_pid, RLIMIT_CPU, &cpu, nullptr);
}

bool ReaderProcess::idleAndSound()
{
    if (m_pid <= 0 || m_reaped || m_input < 0 || m_output < 0 || m_incoming.broken() || m_incoming.midMessage()
        || m_incoming.ready() > 0)
        return false;
    pollfd out = {m_output, POLLIN, 0};
    if (::poll(&out, 1, 0) != 0)
        return false;  // it wrote unasked, closed its output, or poll failed
    siginfo_t info {};
    info.si_pid = 0;
    const int waited = ::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
    return waited == 0 && info.si_pid == 0;
}

std::string ReaderProcess::kill()
{
    closePipes();
    if (m_pid <= 0 || m_reaped)
        return std::string();
    std::string ended;
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(m_pid, &status, WNOHANG);
    } while (waited < 0 && errno == EINTR);
    if (waited == m_pid) {
        ended = describeStatus(status);
    } else if (waited == 0) {
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    m_reaped = true;
    return ended;
}

std::string ReaderProcess::reap(int milliseconds)
{
    if (m_pid <= 0 || m_reaped)
        return std::string();
    for (int waited = 0; waited < milliseconds; waited += 5) {
        siginfo_t info {};
        info.si_pid = 0;
        if (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == m_pid)
            break;
        ::poll(nullptr, 0, 5);
    }
    return kill();
}

} // namespace reader
