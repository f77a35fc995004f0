#pragma once

// Small file chores of the core tests: pictures in memory, whole-file reads
// and writes, a cap on the size of the files written.

#include "tests/support/AudioFixture.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QString>

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// A 16 x 16 picture of one colour, encoded in the format ("PNG", "JPEG").
inline QByteArray encodedPicture(const char *format, QColor colour = Qt::blue)
{
    return AudioFixture::picture(format, QSize(16, 16), colour);
}

inline QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Caps the size of the files this process writes (its children may lift the
// cap) while it exists; a write past the cap fails instead of raising SIGXFSZ.
class FileSizeCap
{
public:
    explicit FileSizeCap(rlim_t bytes)
    {
        m_ok = getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = m_saved;
        capped.rlim_cur = bytes;
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~FileSizeCap()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool isActive() const { return m_ok; }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_ok = false;
};

// Runs `work` in a child process, so that a crash there fails only what it
// ran: the child's exit code (what `work` returned), or 128 and the signal
// that ended it; -1 when no child could be made.
inline int exitCodeInChild(const std::function<int()> &work)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        // The test's own crash handlers would report a crash of the child
        // as the test's.
        for (int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL})
            std::signal(signal, SIG_DFL);
        _exit(work());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
