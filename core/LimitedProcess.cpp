/*
 * Runs a program under resource limits that are fixed per object and set in the child process.
 */
#include "core/LimitedProcess.h"

#include <QFileInfo>

#include <sys/resource.h>

namespace {

void setLimit(int resource, quint64 value)
{
    struct rlimit limit {};
    // With the hard limit equal to the soft one, an unprivileged program cannot raise it again.
    limit.rlim_cur = rlim_t(value);
    limit.rlim_max = rlim_t(value);
    ::setrlimit(resource, &limit);
}

} // namespace

LimitedProcess::LimitedProcess(const Limits &limits, QObject *parent)
    : QProcess(parent)
    , m_limits(limits)
{
}

quint64 LimitedProcess::cpuSecondsForSong(quint64 bytes)
{
    // Rounds up to whole megabytes: 0 bytes give 2 s, 1 byte gives 3 s.
    return 2 + (bytes + (quint64(1) << 20) - 1) / (quint64(1) << 20);
}

quint64 LimitedProcess::inputBytes(const QStringList &arguments)
{
    quint64 total = 0;
    // Stopping one short ignores a final "-i" without a value.
    for (int i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) != QLatin1String("-i"))
            continue;
        const QFileInfo input(arguments.at(i + 1));
        if (input.isFile() && input.size() > 0)
            total += quint64(input.size());
    }
    return total;
}

void LimitedProcess::setupChildProcess()
{
    setLimit(RLIMIT_CORE, 0);
    if (m_limits.addressSpaceBytes > 0)
        setLimit(RLIMIT_AS, m_limits.addressSpaceBytes);
    if (m_limits.cpuSeconds > 0)
        setLimit(RLIMIT_CPU, m_limits.cpuSeconds);
    // Set even when 0, unlike the two limits above.
    setLimit(RLIMIT_FSIZE, m_limits.fileBytes);
}
