#pragma once

// Library rows for the query, reader and benchmark code: a database at a
// fresh path with rows written exactly as a test states them (every column
// named, NULL where a test asks for it). Shared by the data tests and the
// library benchmark.

#include "data/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace LibraryFixtures {

// A new, initialised database at `path`; the worker polls briefly and does
// not pause between rows.
inline std::unique_ptr<Database> openDatabase(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    auto db = std::make_unique<Database>();
    db->setWorkerTimings(20, 0);
    db->init(path);
    return db;
}

// A finished music row in save folder 1, state new; `changes` overrides or
// adds columns (an invalid QVariant stores NULL).
inline QVariantMap musicRow(int rowId, const QString &title, const QVariantMap &changes = {})
{
    QVariantMap row{
        {QStringLiteral("insert_time"), rowId},
        {QStringLiteral("title"), title},
        {QStringLiteral("filesize"), 4096},
        {QStringLiteral("downloadUrl"), QStringLiteral("https://media.example/") + title},
        {QStringLiteral("sourceUrl"), QStringLiteral("https://page.example/") + title},
        {QStringLiteral("format"), QStringLiteral("mp3")},
        {QStringLiteral("medialocation"), 1},
        {QStringLiteral("locationId"), 1},
        {QStringLiteral("duration"), QStringLiteral("03:21")},
        {QStringLiteral("createtm"), QStringLiteral("2023-11-14 22:13:20")},
        {QStringLiteral("relativepath"), title + QStringLiteral(".mp3")},
        {QStringLiteral("state"), 3},
    };
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// Writes one row with bound values; false when the statement fails.
inline bool insertRow(Database &db, const QVariantMap &row)
{
    QStringList markers;
    for (int i = 0; i < row.size(); ++i)
        markers << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO library(%1) VALUES(%2)")
                            .arg(row.keys().join(QLatin1Char(',')), markers.join(QLatin1Char(',')));
    QSqlQuery query(db.getConnection());
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : row)
        query.addBindValue(value);
    return query.exec();
}

// `count` present music rows with row ids first+1 .. first+count, all with
// the same stored link, written in one statement.
inline bool insertManyRows(Database &db, int count, int first, const QString &storedLink)
{
    return db.exec(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO library(insert_time, title, filesize, downloadUrl, sourceUrl, format, "
            "medialocation, locationId, duration, relativepath, state, meta, playlist_head) "
            "SELECT ? + i, 'Song ' || i, 3000000 + i, ?, 'https://page.example/' || i, 'mp3', 1, "
            "1, '03:21', 'Song ' || i || '.mp3', 3, '{}', '' FROM n"),
        {count, first, storedLink});
}

// Column `column` of the row with that row id, read on the test's own
// connection; invalid when there is no such row.
inline QVariant storedValue(Database &db, int rowId, const QString &column)
{
    QSqlQuery query(db.getConnection());
    query.prepare(QStringLiteral("SELECT %1 FROM library WHERE insert_time = ?").arg(column));
    query.addBindValue(rowId);
    if (!query.exec() || !query.next())
        return QVariant();
    return query.value(0);
}

} // namespace LibraryFixtures
