// The subtitle files written beside downloaded media (`downloaded_subtitles`).
#include "data/Database.h"

#include <QHash>
#include <QPair>
#include <QSqlRecord>

#include <algorithm>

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

QVector<QString> Database::getDownloadedSubtitles(const QVector<int> &fileIds)
{
    QVector<QString> paths;
    if (fileIds.isEmpty())
        return paths;
    // Row by row in the order given: each row's place in the list, then the
    // order its records were stored in.
    QHash<int, int> places;
    places.reserve(fileIds.size());
    for (int i = fileIds.size() - 1; i >= 0; --i)
        places.insert(fileIds.at(i), i);
    const QVector<QSqlRecord> rows = selectRows(
        getConnection(),
        QStringLiteral("SELECT fileId, path FROM downloaded_subtitles WHERE fileId IN (%1) ORDER BY rowid ASC")
            .arg(idList(fileIds)),
        {});
    QVector<QPair<int, QString>> found;
    found.reserve(rows.size());
    for (const QSqlRecord &row : rows)
        found.append({places.value(row.value(0).toInt()), row.value(1).toString()});
    std::stable_sort(found.begin(), found.end(),
                     [](const QPair<int, QString> &a, const QPair<int, QString> &b) { return a.first < b.first; });
    paths.reserve(found.size());
    for (const QPair<int, QString> &one : qAsConst(found))
        paths.append(one.second);
    return paths;
}

void Database::removeDownloadedSubtitles(const QVector<int> &fileIds)
{
    if (!fileIds.isEmpty())
        exec(QStringLiteral("DELETE FROM downloaded_subtitles WHERE fileId IN (%1)").arg(idList(fileIds)));
}
