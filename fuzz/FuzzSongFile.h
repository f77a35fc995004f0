#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

// The fuzzer's bytes as a song file in a folder of the process's own,
// written anew for each input, with Qt's messages silenced. Returns the
// file's path, or an empty one where it could not be written (the input is
// then skipped).
inline QString fuzzSongFile(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    static const bool quiet = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return true;
    }();
    if (!quiet || !folder.isValid())
        return QString();
    const QString song = folder.filePath(QStringLiteral("song"));
    QFile file(song);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        return QString();
    return song;
}
