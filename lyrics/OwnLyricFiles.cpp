#include "lyrics/OwnLyricFiles.h"

#include "data/Database.h"
#include "lyrics/LyricFileNames.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

QString OwnLyricFiles::fileForWrite(const QString &songPath, const QString &wanted, const QString &recorded)
{
    QStringList own;
    QString stillRecorded = recorded;
    const QVector<WrittenLyricFile> written = Database::Instance()->writtenLyricFiles(songPath);
    for (const WrittenLyricFile &file : written) {
        // Only a file of the wanted name, or numbered after it, may be
        // chosen: the others are not read.
        if (!isLyricFileNameOf(file.path, wanted))
            continue;
        if (stillAsWritten(file))
            own << file.path;
        else if (file.path == recorded)
            stillRecorded.clear();
    }
    if (!stillRecorded.isEmpty() && anotherSongs(songPath, stillRecorded))
        stillRecorded.clear();
    return lyricFileForWrite(wanted, stillRecorded, own);
}

bool OwnLyricFiles::anotherSongs(const QString &songPath, const QString &lyricPath)
{
    if (lyricPath.isEmpty())
        return false;
    bool another = false;
    bool anotherAsWritten = false;
    bool ours = false;
    const QVector<QPair<QString, WrittenLyricFile>> writers = Database::Instance()->lyricFileWriters(lyricPath);
    for (const auto &writer : writers) {
        if (writer.first == songPath) {
            if (stillAsWritten(writer.second))
                return false;
            ours = true;
            continue;
        }
        // A song moved or removed since claims no file.
        if (!QFileInfo::exists(writer.first))
            continue;
        another = true;
        if (stillAsWritten(writer.second))
            anotherAsWritten = true;
    }
    return anotherAsWritten || (another && !ours);
}

bool OwnLyricFiles::remember(const QString &songPath, const QString &lyricPath, const QByteArray &content)
{
    const WrittenLyricFile file{lyricPath, content.size(),
                                QCryptographicHash::hash(content, QCryptographicHash::Sha256)};
    if (Database::Instance()->recordWrittenLyricFile(songPath, file))
        return true;
    qDebug() << "[id3] cannot record the lyric file written:" << lyricPath;
    return false;
}

bool OwnLyricFiles::stillAsWritten(const WrittenLyricFile &file)
{
    const QFileInfo info(file.path);
    // A link in its place is never ours: a write replaces links.
    if (info.isSymLink())
        return false;
    if (!info.exists())
        return true;
    if (!info.isFile() || info.size() != file.size)
        return false;
    QFile content(file.path);
    if (!content.open(QIODevice::ReadOnly))
        return false;
    // Read up to one byte past the recorded size: a file that grew since it
    // was looked at is not the one written.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 read = 0;
    QByteArray chunk;
    while (read <= file.size) {
        chunk = content.read(qMin<qint64>(64 * 1024, file.size + 1 - read));
        if (chunk.isEmpty())
            break;
        read += chunk.size();
        hash.addData(chunk);
    }
    return content.error() == QFileDevice::NoError && read == file.size && hash.result() == file.sha256;
}
