#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// Points the home and its folders at `home` (made the way the test
// environment makes its own), so that a later process of a benchmark finds
// what an earlier one stored there.
inline void useBenchHome(const QString &home)
{
    const QByteArray path = QFile::encodeName(home);
    for (const char *folder : {".config", ".local/share", ".cache", "Downloads", "runtime"})
        QDir(home).mkpath(QLatin1String(folder));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    qputenv("XDG_CACHE_HOME", path + "/.cache");
    qputenv("XDG_RUNTIME_DIR", path + "/runtime");
    qputenv("XDG_DOWNLOAD_DIR", path + "/Downloads");
}
