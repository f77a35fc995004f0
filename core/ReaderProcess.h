#pragma once

#include "core/MessageReader.h"
#include "core/ReaderPool.h"

#include <cstdint>
#include <memory>
#include <string>

#include <sys/types.h>

// One running reader (core/ReaderPool.h): the child process, the pipes to
// its standard input and from its standard output, and what it has sent
// so far. Started with fork and exec, its limits set in the child before
// the exec; ended with SIGKILL and reaped by its owner, never left behind.
// Plain C++ (POSIX). Owned by one thread at a time.
namespace reader {

class ReaderProcess
{
public:
    // Starts `executable` (an absolute path) under `limits`: standard input
    // and output are pipes to this process, standard error is /dev/null,
    // no other descriptor of this process goes with it, its environment is
    // empty and its signal mask clear. Null, with *why, when it cannot be
    // started.
    static std::unique_ptr<ReaderProcess> start(const std::string &executable, const Limits &limits,
                                                std::string *why);

    // Ends the process (SIGKILL) and reaps it, where that was not done.
    ~ReaderProcess();
    ReaderProcess(const ReaderProcess &) = delete;
    ReaderProcess &operator=(const ReaderProcess &) = delete;

    pid_t pid() const { return m_pid; }
    const std::string &executable() const { return m_executable; }

    // The write end of its standard input and the read end of its standard
    // output, both non-blocking; -1 once closed.
    int input() const { return m_input; }
    int output() const { return m_output; }
    // What came from its standard output, read back into messages.
    MessageReader &incoming() { return m_incoming; }

    // Writes what the pipe takes now, never raising SIGPIPE in this
    // process: the bytes written (0 when the pipe is full), -1 with errno
    // (EPIPE: the reader is gone).
    long write(const char *data, std::size_t size);

    // CPU time (user and system) it has used, in seconds; negative when it
    // cannot be read (the process has ended).
    double cpuSeconds() const;
    // Its resident memory in bytes; 0 when it cannot be read.
    std::uint64_t residentBytes() const;
    // Sets the soft CPU limit (RLIMIT_CPU) to `seconds` of CPU time in all:
    // the kernel ends a reader that has gone on alone, its application gone.
    void setCpuBackstop(double seconds);

    // Whether it is still running (it has not ended, nor closed or written
    // to its output unasked).
    bool idleAndSound();

    // Ends it at once (SIGKILL) and reaps it. Returns how it had ended
    // where it ended by itself first ("it exited with status 1", "signal
    // 11 ended it"), or empty.
    std::string kill();
    // Waits up to `milliseconds` for it to end by itself, then kill().
    std::string reap(int milliseconds);

private:
    ReaderProcess() = default;
    void closePipes();

    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_input = -1;
    int m_output = -1;
    std::string m_executable;
    MessageReader m_incoming;
};

} // namespace reader
