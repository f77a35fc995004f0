#pragma once

#include <QByteArray>
#include <QList>

#include <fcntl.h>
#include <unistd.h>

// How long the calling thread has waited for a CPU while ready to run, in
// nanoseconds, as the kernel counts it (the second field of its schedstat
// file): the time a busy machine, not the thread itself, kept it from
// running. 0 where the kernel does not say.
inline qint64 runQueueWaitNs()
{
    const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return 0;
    // "<on a CPU> <waiting for one> <turns>"
    const QList<QByteArray> fields = QByteArray(text, int(got)).simplified().split(' ');
    return fields.size() >= 2 ? fields.at(1).toLongLong() : 0;
}
