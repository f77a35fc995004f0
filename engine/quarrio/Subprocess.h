#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace quarrio {

// The library's one way to run another program (ffmpeg, the site engine):
// an argument list handed to the program itself, never to a shell; standard
// input from /dev/null; standard output captured up to a limit or handed on
// as it arrives; the tail of standard error kept for messages and the log.
// The program runs in a process group of its own, so that whatever it
// starts ends with it: on expiry of the time limit, on a kill request and
// when it ends on its own, the whole group is killed before it is reaped.
// Children get the library's environment without proxy variables (every
// transfer says its proxy itself) and none of its other open files.
class Subprocess
{
public:
    enum class Control { Continue, Interrupt, Kill };

    struct Options
    {
        std::string program;            // an absolute path
        std::vector<std::string> args;  // after the program's name
        // Bytes of standard output kept in the result (0: none kept). More
        // than that kills the program (outputTooLarge).
        size_t outputLimit = 0;
        size_t errorTail = 8192;        // the last bytes of standard error kept
        std::chrono::milliseconds timeLimit{0};  // 0: none
        // Standard output as it arrives (on the calling thread).
        std::function<void(const char *, size_t)> onOutput;
        // Asked about every 100 ms: Interrupt sends SIGINT once (the program
        // finishes its work and ends), Kill ends the group at once.
        std::function<Control()> control;
    };

    struct Result
    {
        bool started = false;
        int startError = 0;            // errno of a failed start
        bool exited = false;           // ended by itself, with exitCode
        int exitCode = -1;
        int signal = 0;                // the signal that ended it
        bool timedOut = false;         // killed at the time limit
        bool killed = false;           // killed on request
        bool interrupted = false;      // SIGINT was sent on request
        bool outputTooLarge = false;   // killed for its output
        std::string output;
        std::string errorTail;

        bool ok() const { return exited && exitCode == 0; }
    };

    // Runs the program to its end on the calling thread.
    static Result run(const Options &options);

    // Whether the file is a regular file we may execute.
    static bool isExecutable(const std::string &path);
};

} // namespace quarrio
