#include "engine/quarrio/FfmpegRunner.h"

#include "engine/quarrio/Files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

bool isExecutable(const std::string &path)
{
    return !path.empty() && ::access(path.c_str(), X_OK) == 0 && Files::size(path) >= 0;
}

} // namespace

std::string FfmpegRunner::executable()
{
    const std::string beside = Files::libraryDir() + "/ffmpeg";
    if (isExecutable(beside))
        return beside;
    // The usual system folders; the environment is not consulted, so the
    // program that runs never depends on how the application was started.
    for (const char *dir : {"/usr/local/bin", "/usr/bin", "/bin"}) {
        const std::string candidate = std::string(dir) + "/ffmpeg";
        if (isExecutable(candidate))
            return candidate;
    }
    return std::string();
}

std::vector<std::string> FfmpegRunner::mp3Arguments(const std::string &input, int kbps, const std::string &output)
{
    const int rate = kbps > 0 && kbps <= 320 ? kbps : 128;
    return {"-i", input, "-vn", "-map", "0:a:0", "-c:a", "libmp3lame", "-b:a", std::to_string(rate) + "k",
            "-f", "mp3", output};
}

bool FfmpegRunner::run(const std::vector<std::string> &args, double durationSeconds,
                       const std::function<void(int)> &onProgress,
                       const std::function<bool()> &shouldAbort)
{
    const std::string program = executable();
    if (program.empty())
        return false;

    std::vector<std::string> all = {program, "-hide_banner", "-nostdin", "-y", "-loglevel", "error",
                                    "-nostats", "-progress", "pipe:1"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return false;
    // Our end must not leak into other children; ffmpeg gets its copy as stdout.
    ::fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(pipeFds[1], F_SETFD, FD_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), QUARRIO_ENVIRON);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return false;
    }

    std::string pending;
    bool aborted = false;
    int lastPercent = -1;
    for (;;) {
        if (shouldAbort && shouldAbort()) {
            ::kill(pid, SIGKILL);
            aborted = true;
            break;
        }
        pollfd p {pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;  // ffmpeg closed its output: it is ending
        pending.append(buffer, size_t(n));
        size_t newline;
        while ((newline = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            // "out_time_us" is the output position in microseconds.
            if (line.rfind("out_time_us=", 0) == 0 && durationSeconds > 0 && onProgress) {
                const double seconds = std::strtod(line.c_str() + 12, nullptr) / 1e6;
                int percent = int(seconds * 100.0 / durationSeconds);
                percent = percent < 0 ? 0 : (percent > 99 ? 99 : percent);
                if (percent != lastPercent) {
                    lastPercent = percent;
                    onProgress(percent);
                }
            }
        }
    }
    ::close(pipeFds[0]);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const bool ok = !aborted && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ok && onProgress && lastPercent < 100)
        onProgress(100);
    return ok;
}

} // namespace quarrio
