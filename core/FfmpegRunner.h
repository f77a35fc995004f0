#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs the ffmpeg executable (tool_path("ffmpeg")) the way every tag writer
// of the application does: with an argument list, never through a shell, so
// every value reaches ffmpeg verbatim as one argument; standard output is
// drained and the tail of standard error kept for the log; a run that
// overstays the time limit (30000 ms) is killed. Blocks the calling thread in
// a local event loop; safe on any thread that may run one (the GUI thread, a
// pool thread).

struct FfmpegRun
{
    bool started = false;   // the process could be started
    bool timedOut = false;  // killed at the time limit
    QProcess::ProcessError error = QProcess::UnknownError;
    QString errorString;
    QProcess::ExitStatus exitStatus = QProcess::NormalExit;
    int exitCode = 0;
    QString errorOutput;    // the last part of what it wrote to standard error

    // Started, finished within the limit, exited normally with code 0.
    bool succeeded() const
    {
        return started && !timedOut && error == QProcess::UnknownError
            && exitStatus == QProcess::NormalExit && exitCode == 0;
    }
};

FfmpegRun run_ffmpeg(const QStringList &arguments);

// The time limit of one run, in milliseconds (30000); a test seam.
int ffmpeg_time_limit();
void set_ffmpeg_time_limit(int ms);

// The cover file ffmpeg gets: `picture` itself when `namedAs` (the name the
// picture is known by; `picture` when empty) has the suffix "jpg" in any
// letter case, otherwise a JPEG copy (quality 100) at `picture` + ".jpg".
// The picture is decoded through OutsidePicture either way. Empty, with a
// log line, when it is no picture (it does not decode, or is refused:
// *isPicture false) or the copy cannot be written. Safe on any thread; a
// caller in the GUI thread runs it elsewhere (it decodes a site's picture).
QString jpeg_cover(const QString &picture, const QString &namedAs = QString(), bool *isPicture = nullptr);
