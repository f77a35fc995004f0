#pragma once

#include <QByteArray>
#include <QFile>

// The growth of the process's peak resident memory over a piece of work,
// from Linux's own account (/proc/self/status): start() brings the peak
// ("VmHWM") down to what the process holds now (writing "5" to
// /proc/self/clear_refs), growthBytes() says how far it rose since. The
// whole process counts, every thread of it: measure work that is far
// above the noise of the rest (a picture of hundreds of megabytes, against
// a bound of tens).
class PeakMemory
{
public:
    // Whether this system lets a process reset and read its peak.
    static bool canMeasure()
    {
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        return reset.open(QIODevice::WriteOnly) && reset.write("5") == 1 && statusKb("VmHWM:") > 0;
    }

    void start()
    {
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        m_startKb = statusKb("VmRSS:");
    }

    qint64 growthBytes() const { return (statusKb("VmHWM:") - m_startKb) * 1024; }

private:
    // A "<key> <n> kB" line of /proc/self/status, in kB; -1 when absent.
    static qint64 statusKb(const QByteArray &key)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith(key))
                return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    }

    qint64 m_startKb = 0;
};
