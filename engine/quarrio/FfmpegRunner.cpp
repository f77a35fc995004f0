#include "engine/quarrio/FfmpegRunner.h"

#include "core/CompressedMovieSignature.h"
#include "core/MediaFormats.h"
#include "engine/quarrio/Files.h"
#include "engine/quarrio/Subprocess.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarrio {

namespace {

// Whether the local file at `path` holds a compressed movie box's signature
// anywhere, read once from start to end; a file that cannot be opened holds
// none (ffmpeg fails on it by itself). `stopped` is set, and the walk ends,
// once shouldAbort answers true.
bool holdsCompressedMovie(const std::string &path, const std::function<bool()> &shouldAbort, bool *stopped)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool found = false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        found = media_formats::CompressedMovieSignature::firstInFile(
                    info.st_size,
                    [fd, &shouldAbort, stopped](std::int64_t from, std::uint8_t *buffer, std::int64_t size) {
                        if (shouldAbort && shouldAbort()) {
                            *stopped = true;
                            return std::int64_t(0);
                        }
                        std::int64_t done = 0;
                        while (done < size) {
                            const ssize_t got = ::pread(fd, buffer + done, size_t(size - done), off_t(from + done));
                            if (got < 0 && errno == EINTR)
                                continue;
                            if (got <= 0)
                                break;
                            done += got;
                        }
                        return done;
                    })
                >= 0;
    }
    ::close(fd);
    return found;
}

} // namespace

std::string FfmpegRunner::executable()
{
    const std::string beside = Files::libraryDir() + "/ffmpeg";
    if (Subprocess::isExecutable(beside))
        return beside;
    // The usual system folders; the environment is not consulted, so the
    // program that runs never depends on how the application was started.
    for (const char *dir : {"/usr/local/bin", "/usr/bin", "/bin"}) {
        const std::string candidate = std::string(dir) + "/ffmpeg";
        if (Subprocess::isExecutable(candidate))
            return candidate;
    }
    return std::string();
}

std::vector<std::string> FfmpegRunner::inputArguments(const std::string &path, const std::string &demuxer)
{
    std::vector<std::string> args = {"-protocol_whitelist", media_formats::kLocalFileProtocols, "-format_whitelist",
                                     media_formats::kSingleFileDemuxers};
    if (!demuxer.empty())
        args.insert(args.end(), {"-f", demuxer});
    // "file:": a name that looks like another protocol is still this file.
    args.insert(args.end(), {"-i", "file:" + path});
    return args;
}

std::vector<std::string> FfmpegRunner::mp3Arguments(const std::string &input, const std::string &demuxer, int kbps,
                                                    const std::string &output)
{
    const int rate = kbps > 0 && kbps <= 320 ? kbps : 128;
    std::vector<std::string> args = inputArguments(input, demuxer);
    args.insert(args.end(), {"-vn", "-map", "0:a:0", "-c:a", "libmp3lame", "-b:a", std::to_string(rate) + "k",
                             "-f", "mp3", output});
    return args;
}

bool FfmpegRunner::run(const std::vector<std::string> &args, double durationSeconds,
                       const std::function<void(int)> &onProgress,
                       const std::function<bool()> &shouldAbort)
{
    const std::string program = executable();
    if (program.empty())
        return false;
    // The output, the last argument, is a scratch file of ours beside a
    // target: a symbolic link under its name is none of ours, and ffmpeg
    // would write through it to wherever it leads. The link goes first.
    struct stat output {};
    if (!args.empty() && ::lstat(args.back().c_str(), &output) == 0 && S_ISLNK(output.st_mode))
        ::unlink(args.back().c_str());

    // ffmpeg reads the whole of each input, and its MP4 reader inflates a
    // compressed movie box wherever it meets one, at the size the box
    // states: an input holding one anywhere is not handed to it.
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        const std::string &input = args[i + 1];
        if (args[i] != "-i" || input.rfind("file:", 0) != 0)
            continue;
        bool stopped = false;
        if (holdsCompressedMovie(input.substr(5), shouldAbort, &stopped) || stopped)
            return false;
    }

    Subprocess::Options options;
    options.program = program;
    options.args = {"-hide_banner", "-nostdin", "-y", "-loglevel", "error", "-nostats", "-progress", "pipe:1"};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.errorTail = 2048;

    std::string pending;
    int lastPercent = -1;
    options.onOutput = [&](const char *data, size_t n) {
        pending.append(data, n);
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
    };
    options.control = [&shouldAbort] {
        return shouldAbort && shouldAbort() ? Subprocess::Control::Kill : Subprocess::Control::Continue;
    };

    const Subprocess::Result result = Subprocess::run(options);
    const bool ok = result.ok();
    if (ok && onProgress && lastPercent < 100)
        onProgress(100);
    return ok;
}

} // namespace quarrio
