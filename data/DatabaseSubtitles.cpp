// The subtitle files written beside downloaded media (`downloaded_subtitles`).
#include "data/Database.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QSqlRecord>

#include <algorithm>

void Database::insertDownloadedSubtitles(int fileId, const QString &path)
{
    sqlInsertAndGetLastId(QStringLiteral("INSERT INTO downloaded_subtitles (fileId, path) "
                                         "VALUES (?, ?)"),
                          {fileId, path});
}

// Paths come back in the order their records were stored. An empty list can also mean that the
// read failed.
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

// Every record of the file id gets this one path: with two subtitles recorded, both rows then name
// the same file. The overload taking the old path changes a single one.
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

// Deletes records only, not the files on disk, so a caller that needs the paths must read them
// first.
void Database::removeDownloadedSubtitles(int fileId)
{
    exec(QStringLiteral("DELETE FROM downloaded_subtitles WHERE fileId = ?"), {fileId});
}

// With `locationIds` given, its entry at an index belongs to the path at that index. It is cleared
// before the early return, so no ids or no records leave it empty too.
QVector<QString> Database::getDownloadedSubtitles(const QVector<int> &fileIds, QVector<int> *locationIds)
{
    QVector<QString> paths;
    if (locationIds)
        locationIds->clear();
    if (fileIds.isEmpty())
        return paths;
    // Row by row in the order given: each row's place in the list, then the
    // order its records were stored in.
    QHash<int, int> places;
    places.reserve(fileIds.size());
    // Walks backwards because insert() overwrites: for ids 7, 9, 7 the last write for 7 is place
    // 0, so a repeated id keeps its first place.
    for (int i = fileIds.size() - 1; i >= 0; --i)
        places.insert(fileIds.at(i), i);
    // The row's save folder through the index of row ids, whatever the
    // row's state: the row is on its way out.
    const QVector<QSqlRecord> rows = selectRows(
        getConnection(),
        QStringLiteral("SELECT fileId, path, (SELECT locationId FROM library WHERE insert_time = s.fileId LIMIT 1) "
                       "FROM downloaded_subtitles s WHERE fileId IN (%1) ORDER BY rowid ASC")
            .arg(idList(fileIds)),
        {});
    struct Found
    {
        int place;
        QString path;
        int locationId;
    };
    QVector<Found> found;
    found.reserve(rows.size());
    // A file id without a library row gives NULL here, which becomes location 0.
    for (const QSqlRecord &row : rows)
        found.append({places.value(row.value(0).toInt()), row.value(1).toString(), row.value(2).toInt()});
    // The sort must be stable to keep the stored order within a place: for ids 9, 4 and records
    // 4:a, 9:b, 4:c the result is b, a, c.
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.place < b.place; });
    paths.reserve(found.size());
    if (locationIds)
        locationIds->reserve(found.size());
    for (const Found &one : qAsConst(found)) {
        paths.append(one.path);
        if (locationIds)
            locationIds->append(one.locationId);
    }
    return paths;
}

// Returns those of `paths` that a record outside `fileIds` still names. Records whose library row
// has state 2 don't count, but those with no library row do.
QSet<QString> Database::downloadedSubtitlesNamedElsewhere(const QVector<QString> &paths, const QVector<int> &fileIds)
{
    QSet<QString> named;
    // Bound a share at a time, within the statement's limit of values.
    constexpr int kPathsAtOnce = 500;
    const QString excluded = fileIds.isEmpty() ? QString() : QStringLiteral(" AND fileId NOT IN (%1)").arg(idList(fileIds));
    // 1200 paths go out as 500, 500 and 200. The excluded ids are written into the text and use up
    // no bound values.
    for (int from = 0; from < paths.size(); from += kPathsAtOnce) {
        const QVector<QString> share = paths.mid(from, kPathsAtOnce);
        QStringList marks;
        QVariantList values;
        for (const QString &path : share) {
            marks << QStringLiteral("?");
            values << path;
        }
        const QVector<QSqlRecord> rows = selectRows(
            getConnection(),
            QStringLiteral("SELECT DISTINCT path FROM downloaded_subtitles s WHERE path IN (%1)%2 AND NOT EXISTS "
                           "(SELECT 1 FROM library WHERE insert_time = s.fileId AND state = 2)")
                .arg(marks.join(QLatin1Char(',')), excluded),
            values);
        for (const QSqlRecord &row : rows)
            named.insert(row.value(0).toString());
    }
    return named;
}

// Without ids no statement is sent.
void Database::removeDownloadedSubtitles(const QVector<int> &fileIds)
{
    if (!fileIds.isEmpty())
        exec(QStringLiteral("DELETE FROM downloaded_subtitles WHERE fileId IN (%1)").arg(idList(fileIds)));
}
