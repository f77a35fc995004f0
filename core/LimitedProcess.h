#pragma once

#include <QProcess>
#include <QStringList>

// A QProcess for the programs that read a user's songs (ffmpeg, fpcalc):
// what a song's bytes can make them spend is bounded by limits set in the
// child before the program starts, so that a song stating gigabytes ends
// the program, not the machine's memory or the user's disk.
class LimitedProcess : public QProcess
{
public:
    struct Limits
    {
        quint64 addressSpaceBytes = quint64(1) << 30; // RLIMIT_AS
        quint64 cpuSeconds = 0;                       // RLIMIT_CPU; 0: none
        quint64 fileBytes = 0;                        // RLIMIT_FSIZE: what it may write
    };

    explicit LimitedProcess(const Limits &limits, QObject *parent = nullptr);

    // The CPU time a program may take to read a song of `bytes` bytes: 2 s
    // and 1 s a megabyte, as a reader process gets.
    static quint64 cpuSecondsForSong(quint64 bytes);

    // The sum of the sizes of the files named after every "-i" in an ffmpeg
    // argument list (0 for those that are no file).
    static quint64 inputBytes(const QStringList &arguments);

protected:
    // In the child, before the program starts; only async-signal-safe calls.
    void setupChildProcess() override;

private:
    Limits m_limits;
};
