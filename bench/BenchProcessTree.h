#pragma once

// The process tree of a benchmark (itself and every process it started, the
// web engine's among them) and what /proc says of each process's memory.

#include "tests/support/ProcStat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMultiMap>
#include <QString>
#include <QStringList>

#include <time.h>
#include <unistd.h>

// The process ids of a process and of all its descendants, that one
// first (this process by default).
inline QStringList processTree(qint64 root = QCoreApplication::applicationPid())
{
    QMultiMap<QString, QString> children;
    const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : all) {
        bool numeric = false;
        const qint64 id = pid.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QList<QByteArray> fields = procStatFields(id);
        if (fields.size() > 1)
            children.insert(QString::fromLatin1(fields.at(1)), pid);
    }
    QStringList tree{QString::number(root)};
    for (int i = 0; i < tree.size(); ++i)
        tree += children.values(tree.at(i));
    return tree;
}

// The kilobytes of the line starting with `key` ("VmRSS:", "Pss:") in a
// file of the process's /proc folder ("status", "smaps_rollup"); 0 when
// unknown.
inline qint64 procKb(const QString &pid, const char *file, const char *key)
{
    QFile text(QStringLiteral("/proc/%1/%2").arg(pid, QLatin1String(file)));
    if (!text.open(QIODevice::ReadOnly))
        return 0;
    const int length = int(qstrlen(key));
    for (const QByteArray &line : text.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(length).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// The sum over this process tree of procKb.
inline qint64 treeKb(const char *file, const char *key)
{
    qint64 total = 0;
    for (const QString &pid : processTree())
        total += procKb(pid, file, key);
    return total;
}

// The CPU time a process has spent, in nanoseconds: that of all its
// threads, those that have ended included, read exactly from the process's
// CPU clock, and that of its children that ended and were reaped (cutime
// and cstime of its stat file, in clock ticks). Where the clock cannot be
// read, the stat file's utime and stime stand in for it (the kernel scales
// the ticks it sampled to the exact run time, so they are exact to a tick).
// 0 for a process that is gone.
inline qint64 processCpuNs(const QString &pid)
{
    const QList<QByteArray> fields = procStatFields(pid.toLongLong());
    if (fields.size() < 15)
        return 0;
    static const qint64 nsPerTick = 1000000000 / sysconf(_SC_CLK_TCK);
    const qint64 childrenNs = (fields.at(13).toLongLong() + fields.at(14).toLongLong()) * nsPerTick;
    clockid_t clock;
    timespec spent{};
    if (clock_getcpuclockid(pid_t(pid.toLongLong()), &clock) == 0 && clock_gettime(clock, &spent) == 0)
        return qint64(spent.tv_sec) * 1000000000 + spent.tv_nsec + childrenNs;
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * nsPerTick + childrenNs;
}

// The sum of processCpuNs over a process tree: every process in it, and
// every one that ended and was reaped by one in it. (A process that left
// the tree without being reaped in it, its parent gone, is not counted.)
inline qint64 treeCpuNs(qint64 root)
{
    qint64 total = 0;
    for (const QString &pid : processTree(root))
        total += processCpuNs(pid);
    return total;
}
