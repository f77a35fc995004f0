/*
 * Builds a small SQLite cookie database through a connection that lives only for one call. write()
 * removes the old file, makes its folder and opens the connection; fill() then creates the tables
 * and inserts the rows in one transaction. Any step that fails ends the work with false.
 */
#include "tests/support/CookieFileFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace CookieFileFixture {

namespace {

// Neighbouring literals without a comma join into one statement, so the array holds three; a comma
// inside the last would cut its SQL apart.
const char *const kSchema[] = {
    "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR)",
    "INSERT INTO meta(key, value) VALUES('version', '12'), ('last_compatible_version', '12')",
    "CREATE TABLE cookies(creation_utc INTEGER NOT NULL, host_key TEXT NOT NULL, name TEXT NOT NULL,"
    " value TEXT NOT NULL, path TEXT NOT NULL, expires_utc INTEGER NOT NULL, is_secure INTEGER NOT NULL,"
    " is_httponly INTEGER NOT NULL, last_access_utc INTEGER NOT NULL, has_expires INTEGER NOT NULL DEFAULT 1,"
    " is_persistent INTEGER NOT NULL DEFAULT 1, priority INTEGER NOT NULL DEFAULT 1,"
    " encrypted_value BLOB DEFAULT '', samesite INTEGER NOT NULL DEFAULT -1,"
    " source_scheme INTEGER NOT NULL DEFAULT 0, source_port INTEGER NOT NULL DEFAULT -1,"
    " is_same_party INTEGER NOT NULL DEFAULT 0, UNIQUE (host_key, name, path))",
};

bool fill(QSqlDatabase &db, const QList<Row> &rows)
{
    QSqlQuery query(db);
    for (const char *statement : kSchema) {
        if (!query.exec(QLatin1String(statement)))
            return false;
    }
    if (!db.transaction())
        return false;
    if (!query.prepare(QStringLiteral("INSERT INTO cookies(creation_utc, host_key, name, value, path, expires_utc,"
                                      " is_secure, is_httponly, last_access_utc) VALUES(?, ?, ?, ?, ?, ?, 0, 0, ?)")))
        return false;
    // Raised before each row, so creation times are distinct and follow the order of the rows: the
    // first gets 13300000000000001.
    qint64 stamp = 13300000000000000;
    for (const Row &row : rows) {
        query.addBindValue(++stamp);
        query.addBindValue(row.host);
        query.addBindValue(row.name);
        query.addBindValue(row.value);
        query.addBindValue(row.path);
        query.addBindValue(stamp + 86400000000LL);
        query.addBindValue(stamp);
        // Two rows with the same host, name and path break the table's UNIQUE rule and end up
        // here.
        if (!query.exec())
            return false;
    }
    return db.commit();
}

} // namespace

bool write(const QString &path, const QList<Row> &rows)
{
    // The CREATE statements have no IF NOT EXISTS, so tables left from an earlier file would make
    // fill() fail.
    QFile::remove(path);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    // Qt replaces a connection when its name is added again, so each call uses a name of its own.
    const QString name = QStringLiteral("cookie-fixture-") + QUuid::createUuid().toString(QUuid::Id128);
    bool written = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        written = db.open() && fill(db, rows);
        db.close();
    }
    // Qt wants no handle left when a connection is removed, which is why `db` lives in the inner
    // block.
    QSqlDatabase::removeDatabase(name);
    return written;
}

} // namespace CookieFileFixture
