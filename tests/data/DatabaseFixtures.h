#pragma once

// SQLite files as earlier versions of the application left them, built from
// SQL so that each fixture shows exactly which tables, columns and rows it
// holds. Shared by the database tests and benchmarks.

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace DatabaseFixtures {

// The library table's columns, in the order the versions added them.
inline QString libraryTable(int version)
{
    QString columns = QStringLiteral(
        "fileId INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,title TEXT,filesize INTEGER,"
        "downloadUrl TEXT,sourceUrl TEXT,format TEXT,duration TEXT,"
        "createtm TIMESTAMP default (datetime('now', 'localtime')),medialocation INTEGER,"
        "state INTEGER default 1 not null,locationId INTEGER default 1 not null,relativepath TEXT");
    if (version >= 3)
        columns += QStringLiteral(
            ",snapshot TEXT DEFAULT '' NOT NULL,favicon TEXT DEFAULT '' NOT NULL,"
            "quality INTEGER DEFAULT 0 NOT NULL,has_cc INTEGER DEFAULT 0 NOT NULL,"
            "show_snapshot INTEGER DEFAULT 0 NOT NULL,is_batch INTEGER DEFAULT 0 NOT NULL,"
            "spec_quality INTEGER DEFAULT 0 NOT NULL");
    if (version >= 7)
        columns += QStringLiteral(",meta TEXT DEFAULT '' NOT NULL");
    if (version >= 10)
        columns += QStringLiteral(",playlist_head TEXT DEFAULT '' NOT NULL");
    if (version >= 11)
        columns += QStringLiteral(",insert_time INTEGER DEFAULT 0 NOT NULL");
    return QStringLiteral("CREATE TABLE library (%1)").arg(columns);
}

// The schema of a file at `version`, without rows.
inline QStringList schemaAt(int version)
{
    QStringList sql = {
        libraryTable(version),
        QStringLiteral("CREATE TABLE playlistcategory (id INTEGER PRIMARY KEY AUTOINCREMENT NOT "
                       "NULL,title TEXT)"),
        QStringLiteral("CREATE TABLE playlist (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,"
                       "fileId INTEGER,categoryId INTEGER default 1 not null,path TEXT,url TEXT,"
                       "duration TEXT,title TEXT)"),
        QStringLiteral("CREATE TABLE location ( id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
                       "path TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE config ( id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
                       "param TEXT NOT NULL, value TEXT NOT NULL)"),
    };
    if (version >= 5)
        sql << QStringLiteral("CREATE TABLE login_emails ( id INTEGER PRIMARY KEY AUTOINCREMENT "
                              "NOT NULL, email TEXT NOT NULL, pwd TEXT NOT NULL,createtm "
                              "TIMESTAMP default (datetime('now', 'localtime')))");
    if (version >= 8)
        sql << QStringLiteral("CREATE TABLE downloaded_subtitles (fileId INTEGER, path TEXT)");
    return sql;
}

inline QString configRow(const QString &param, const QString &value)
{
    return QStringLiteral("INSERT INTO config(param, value) VALUES('%1', '%2')").arg(param, value);
}

// A file at `version` with a current save folder (location row 1 at
// `saveFolder`), the clear-cache flag at "1" and two library rows: one
// pointing at location -1, one at 2.
inline QStringList fileAt(int version, const QString &saveFolder)
{
    QStringList sql = schemaAt(version);
    sql << configRow(QStringLiteral("dbversion"), QString::number(version))
        << configRow(QStringLiteral("CurLocationId"), QStringLiteral("1"))
        << configRow(QStringLiteral("cache/clear_web_cache_flag"), QStringLiteral("1"))
        << QStringLiteral("INSERT INTO location(id, path) VALUES(1, '%1')").arg(saveFolder)
        << QStringLiteral("INSERT INTO playlistcategory(id, title) VALUES(1, 'default')")
        << QStringLiteral("INSERT INTO library(title, locationId) VALUES('first', -1)")
        << QStringLiteral("INSERT INTO library(title, locationId) VALUES('second', 2)");
    return sql;
}

// `rows` finished music rows in the save folder of location 1, as a user
// with a long download history has them: row ids 1700000001 and up, titles
// "Song 1" and up, each file under "music/".
inline QString musicRows(int rows)
{
    return QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
               "INSERT INTO library(title, duration, downloadUrl, sourceUrl, relativepath, "
               "medialocation, state, insert_time) SELECT 'Song ' || i, '03:' || (10 + i % 50), "
               "'c29tZSBlbmNpcGhlcmVkIGxpbms=', 'https://page.example/' || i, "
               "'music/Song ' || i || '.mp3', 1, 1, 1700000000 + i FROM n")
        .arg(rows);
}

// Writes a new SQLite file from statements; false (with the failing
// statement in `error`) when one of them fails.
inline bool build(const QString &path, const QStringList &statements, QString *error = nullptr)
{
    // A write-ahead log left by a database once at this path belongs to
    // that file, not to the new one.
    for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"),
                                path + QStringLiteral("-journal")})
        QFile::remove(file);
    QDir().mkpath(QFileInfo(path).path());
    const QString name = QStringLiteral("fixture_builder");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery query(db);
        for (const QString &statement : statements) {
            if (!ok)
                break;
            ok = query.exec(statement);
            if (!ok && error)
                *error = statement + QStringLiteral(": ") + query.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Runs one statement on a file with a connection of its own, so the tests
// see what reached the disk rather than what the object under test
// believes; returns the first column of every row.
inline QVariantList readColumn(const QString &path, const QString &sql,
                               const QVariantList &values = {})
{
    const QString name = QStringLiteral("test_reader");
    QVariantList result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(sql);
            for (const QVariant &value : values)
                query.addBindValue(value);
            if (query.exec()) {
                while (query.next())
                    result << query.value(0);
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace DatabaseFixtures
