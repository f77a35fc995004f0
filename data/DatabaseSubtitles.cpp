// The subtitle files written beside downloaded media (`downloaded_subtitles`).
#include "data/Database.h"

#include <QSqlRecord>

void Database::insertDownloadedSubtitles(int fileId, const QString &path)
{
    sqlInsertAndGetLastId(QStringLiteral("INSERT INTO downloaded_subtitles (fileId, path) "
                                         "VALUES (?, ?)"),
                          {fileId, path});
}

QVector<QString> Database::getDownloadedSubtitles(int fileId)
{
    QVector<QString> paths;
    const QVector<QSqlRecord> rows =
        selectRows(getConnection(),
                   QStringLiteral("SELECT path FROM downloaded_subtitles WHERE fileId = ? "
                                  "ORDER BY rowid ASC"),
                   {fileId});
    for (const QSqlRecord &row : rows)
        paths << row.value(QStringLiteral("path")).toString();
    return paths;
}

void Database::updateDownloadedSubtitles(int fileId, const QString &path)
{
    exec(QStringLiteral("UPDATE downloaded_subtitles SET path = ? WHERE fileId = ?"),
         {path, fileId});
}

void Database::updateDownloadedSubtitles(int fileId, const QString &oldPath,
                                         const QString &newPath)
{
    exec(QStringLiteral("UPDATE downloaded_subtitles SET path = ? WHERE fileId = ? AND path = ?"),
         {newPath, fileId, oldPath});
}

void Database::removeDownloadedSubtitles(int fileId)
{
    exec(QStringLiteral("DELETE FROM downloaded_subtitles WHERE fileId = ?"), {fileId});
}
