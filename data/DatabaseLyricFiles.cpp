// The lyric files the tag writer wrote beside songs (`written_lyric_files`).
#include "data/Database.h"

#include <QSqlRecord>

namespace {
// A song has a lyric file per format, and a few numbered ones at most; the
// newest records are the ones a write may choose from.
constexpr int kRecordsPerSong = 64;
} // namespace

bool Database::recordWrittenLyricFile(const QString &songPath, const WrittenLyricFile &file)
{
    // A replaced row takes a new rowid: rowid order is the order of writes.
    return exec(QStringLiteral("INSERT OR REPLACE INTO written_lyric_files (song_path, lyric_path, size, sha256) "
                               "VALUES (?, ?, ?, ?)"),
                {songPath, file.path, file.size, file.sha256});
}

QVector<WrittenLyricFile> Database::writtenLyricFiles(const QString &songPath)
{
    QVector<WrittenLyricFile> files;
    const QVector<QSqlRecord> rows = selectRows(
        getConnection(),
        QStringLiteral("SELECT lyric_path, size, sha256 FROM written_lyric_files WHERE song_path = ? "
                       "ORDER BY rowid DESC LIMIT %1")
            .arg(kRecordsPerSong),
        {songPath});
    files.reserve(rows.size());
    for (const QSqlRecord &row : rows)
        files.append({row.value(0).toString(), row.value(1).toLongLong(), row.value(2).toByteArray()});
    return files;
}

QVector<QPair<QString, WrittenLyricFile>> Database::lyricFileWriters(const QString &lyricPath)
{
    QVector<QPair<QString, WrittenLyricFile>> writers;
    const QVector<QSqlRecord> rows = selectRows(
        getConnection(),
        QStringLiteral("SELECT song_path, size, sha256 FROM written_lyric_files WHERE lyric_path = ? "
                       "ORDER BY rowid DESC LIMIT %1")
            .arg(kRecordsPerSong),
        {lyricPath});
    writers.reserve(rows.size());
    for (const QSqlRecord &row : rows)
        writers.append({row.value(0).toString(),
                        WrittenLyricFile{lyricPath, row.value(1).toLongLong(), row.value(2).toByteArray()}});
    return writers;
}
