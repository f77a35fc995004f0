#pragma once

// The machine's load average now: the first three figures of /proc/loadavg
// (1, 5 and 15 minutes), printed beside a benchmark's figures: a stall much
// longer than the work in it is a machine short of processors.

#include <QByteArray>
#include <QFile>
#include <QList>

inline QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    return file.readLine().split(' ').mid(0, 3).join(' ');
}
