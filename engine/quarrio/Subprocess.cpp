/*
 * Runs a program without a shell and waits for it, on the calling thread. The child gets /dev/null
 * as input, two pipes for its output and errors, an environment without proxy variables and a
 * process group of its own. One loop drains both pipes and another waits for the exit; both keep
 * asking the time limit and the caller's control function whether to stop. The group is killed
 * before the child is reaped, so helpers left in it do not outlive the call. The result tells
 * apart a failed start, a normal exit, a signal and the stops made here.
 */
#include "engine/quarrio/Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if defined(__APPLE__)
#include <crt_externs.h>
#define QUARRIO_ENVIRON (*_NSGetEnviron())
#else
extern char **environ;
#define QUARRIO_ENVIRON environ
#endif

namespace quarrio {

namespace {

using Clock = std::chrono::steady_clock;

// Variables through which programs pick a proxy on their own.
bool isProxyVariable(const char *entry)
{
    static const char *const names[] = {"http_proxy", "https_proxy", "all_proxy", "ftp_proxy", "no_proxy",
                                        "socks_proxy"};
    const char *eq = std::strchr(entry, '=');
    if (!eq)
        return false;
    const size_t length = size_t(eq - entry);
    for (const char *name : names) {
        if (std::strlen(name) != length)
            continue;
        bool same = true;
        // ASCII letters of the entry are lowered by hand, so HTTP_PROXY and http_proxy both match;
        // the names in the list must therefore be in lower case.
        for (size_t i = 0; i < length && same; ++i) {
            char c = entry[i];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            same = c == name[i];
        }
        if (same)
            return true;
    }
    return false;
}

// Holds pointers into this process's own environment, not copies, and ends with the null that
// posix_spawn expects.
std::vector<char *> childEnvironment()
{
    std::vector<char *> env;
    for (char **e = QUARRIO_ENVIRON; e && *e; ++e) {
        if (!isProxyVariable(*e))
            env.push_back(*e);
    }
    env.push_back(nullptr);
    return env;
}

void keepTail(std::string &tail, const char *data, size_t n, size_t limit)
{
    tail.append(data, n);
    // Cuts only past twice the limit, so that not every small read moves the whole text. With a
    // limit of 2048 it may grow to 4096 and falls back to 2048 beyond that; run() makes the final
    // cut.
    if (tail.size() > limit * 2)
        tail.erase(0, tail.size() - limit);
}

} // namespace

bool Subprocess::isExecutable(const std::string &path)
{
    struct stat st {};
    // Directories can pass the X_OK test too, hence the check for a regular file.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)
        && ::access(path.c_str(), X_OK) == 0;
}

Subprocess::Result Subprocess::run(const Options &options)
{
    Result result;
    // posix_spawn does not search PATH, and a relative path would depend on the current directory,
    // so only absolute paths are accepted.
    if (options.program.empty() || options.program[0] != '/') {
        result.startError = ENOENT;
        return result;
    }

    std::vector<std::string> all;
    all.reserve(options.args.size() + 1);
    all.push_back(options.program);
    all.insert(all.end(), options.args.begin(), options.args.end());
    std::vector<char *> argv;
    // The pointers lead into the strings of `all`, which must stay unchanged until the spawn has
    // returned.
    for (std::string &a : all)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    std::vector<char *> env = childEnvironment();

    int out[2];
    int err[2];
    // Close-on-exec keeps the pipe ends out of programs started at the same time by other threads;
    // a write end held there would delay the end of output. The copies made by dup2 as 1 and 2
    // lose the flag and reach the child.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        result.startError = errno;
        return result;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        result.startError = errno;
        ::close(out[0]);
        ::close(out[1]);
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
#if defined(__GLIBC__) && defined(__GLIBC_PREREQ)
#if __GLIBC_PREREQ(2, 34)
    // Nothing else of ours (sockets, locks, open files) goes with it.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
#endif

    // A group of its own; default signal handling and no blocked signals,
    // whatever the calling thread has set up.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 means that the child's pid becomes its group id, which kill(-pid) relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec; without this, a host that ignores SIGINT would
    // make Interrupt useless.
    for (int s : {SIGINT, SIGTERM, SIGPIPE, SIGHUP, SIGCHLD, SIGQUIT})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, options.program.c_str(), &actions, &attributes, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    ::close(err[1]);
    // The parent's write ends are closed by now: with one still open, the reads below would never
    // see the end of output.
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        result.startError = spawned;
        return result;
    }
    result.started = true;

    const Clock::time_point deadline = Clock::now() + options.timeLimit;
    const bool limited = options.timeLimit.count() > 0;
    bool outOpen = true;
    bool errOpen = true;
    bool ending = false;  // the group was killed: only reaping is left
    const auto killGroup = [pid] { ::kill(-pid, SIGKILL); };

    // Stops for the reasons the caller and the limits give.
    const auto checkStops = [&]() {
        if (ending)
            return;
        // Tested before the control function, so once the time is up the result says timed out,
        // whatever the caller would answer.
        if (limited && Clock::now() >= deadline) {
            result.timedOut = true;
            ending = true;
            killGroup();
            return;
        }
        if (!options.control)
            return;
        switch (options.control()) {
        case Control::Continue:
            break;
        case Control::Interrupt:
            // Sent once and to the program alone, not its group, so that it can finish its work.
            // The loops go on, with the time limit still in force.
            if (!result.interrupted) {
                result.interrupted = true;
                ::kill(pid, SIGINT);
            }
            break;
        case Control::Kill:
            result.killed = true;
            ending = true;
            killGroup();
            break;
        }
    };

    char buffer[65536];
    while (outOpen || errOpen) {
        checkStops();
        pollfd fds[2];
        int count = 0;
        if (outOpen)
            fds[count++] = pollfd{out[0], POLLIN, 0};
        if (errOpen)
            fds[count++] = pollfd{err[0], POLLIN, 0};
        // The 100 ms limit brings checkStops() round even when the program prints nothing.
        const int ready = ::poll(fds, nfds_t(count), 100);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        for (int i = 0; i < count; ++i) {
            // A hang-up is read as well: data may still be in the pipe, and only a read of 0 marks
            // its end.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (fds[i].fd == out[0]) {
                if (n <= 0) {
                    outOpen = false;
                    continue;
                }
                if (options.onOutput && !ending)
                    options.onOutput(buffer, size_t(n));
                // Output is collected only with a limit above 0. The chunk that would pass it is
                // dropped whole: with a limit of 100 and 90 bytes held, 20 more leave 90 and end
                // the program.
                if (options.outputLimit > 0 && !ending) {
                    if (result.output.size() + size_t(n) > options.outputLimit) {
                        result.outputTooLarge = true;
                        ending = true;
                        killGroup();
                    } else {
                        result.output.append(buffer, size_t(n));
                    }
                }
            } else {
                if (n <= 0) {
                    errOpen = false;
                    continue;
                }
                keepTail(result.errorTail, buffer, size_t(n), options.errorTail);
            }
        }
    }
    ::close(out[0]);
    ::close(err[0]);

    // The program closed its output; wait for its end, still watching the
    // limits (a program may close its output and go on).
    for (;;) {
        siginfo_t info {};
        info.si_pid = 0;
        // WNOWAIT leaves the child unreaped, so its pid cannot be reused before the last
        // killGroup(). With WNOHANG a call that finds nothing also returns 0, so the zeroed si_pid
        // tells the two apart.
        const int waited = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (waited == 0 && info.si_pid == pid)
            break;
        if (waited < 0 && errno != EINTR)
            break;
        checkStops();
        ::poll(nullptr, 0, 20);
    }
    // The group's leader is a zombie until it is reaped, so its group id
    // still names only what it started.
    killGroup();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        // A program stopped by a limit or a Kill does not count as exited, even if it managed to
        // return a code. One that was interrupted and then returned does.
        result.exited = !result.timedOut && !result.killed && !result.outputTooLarge;
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    if (result.errorTail.size() > options.errorTail)
        result.errorTail.erase(0, result.errorTail.size() - options.errorTail);
    return result;
}

} // namespace quarrio
