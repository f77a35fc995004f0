#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quarrio {

// Runs the ffmpeg executable for conversions and merges.
class FfmpegRunner
{
public:
    // The executable beside the library, else one in the usual system
    // folders; empty when there is none.
    static std::string executable();

    // The options and "-i" of one input: a local file read as the given
    // format (a demuxer name, see MediaInfo::demuxer()), with nothing else
    // opened and only the single-file formats of core/MediaFormats.h allowed.
    static std::vector<std::string> inputArguments(const std::string &path, const std::string &demuxer);

    // The arguments that turn the sound of input (read as demuxer) into an
    // MP3 file at kbps (128 when kbps is not a usable bit rate).
    static std::vector<std::string> mp3Arguments(const std::string &input, const std::string &demuxer, int kbps,
                                                 const std::string &output);

    // Runs ffmpeg with the given arguments (the input and output options and
    // files; overwrite, quiet and progress options are added). When the
    // length of the input is known, onProgress receives 0..100 as the output
    // grows. shouldAbort is asked about every 100 ms; a true answer kills
    // the process. True when ffmpeg finished with exit code 0. The last
    // argument is the output file; a symbolic link at its name is removed
    // first, so nothing is written through one.
    static bool run(const std::vector<std::string> &args, double durationSeconds,
                    const std::function<void(int)> &onProgress,
                    const std::function<bool()> &shouldAbort);
};

} // namespace quarrio
