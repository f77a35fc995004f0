// The subtitle files written beside downloaded media (`downloaded_subtitles`).
#include "data/Database.h"

#include "data/DatabaseRows.h"

void Database::insertDownloadedSubtitles(int fileId, const QString &path)
{
    sqlInsertAndGetLastId(QStringLiteral("INSERT INTO downloaded_subtitles (fileId, path) "
                                         "VALUES (?, ?)"),
                          {fileId, path});
}

QVector<QString> Database::getDownloadedSubtitles(int fileId)
{
    QVector<QString> paths;
    forEachRow(*this,
               QStringLiteral("SELECT path FROM downloaded_subtitles WHERE fileId = ? "
                              "ORDER BY rowid ASC"),
               {fileId},
               [&paths](const QSqlQuery &row) { paths << row.value(QStringLiteral("path")).toString(); });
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
