/*
 * Reads and writes the SQLite table that keeps song tags between runs. Inserts append a row
 * without looking for an earlier one of the same file, trimming deletes from the lowest id up, and
 * loading goes through the rows in id order so that the newest row of a path wins. Row ids thus
 * stand for age throughout.
 */
#include "lyrics/ID3Database.h"

#include "data/Database.h"
#include "lyrics/ID3Info.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {
// The statements below also spell this name out, so a rename has to reach them too.
const QString kTable = QStringLiteral("id3_files");

// The newline inside the track_number line ends the SQL comment; without it the rest of the
// statement would be commented out.
const char kCreateTable[] =
    "CREATE TABLE IF NOT EXISTS id3_files ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
    "title TEXT, "
    "duration TEXT, "
    "date TEXT, "
    "artist TEXT, "
    "album TEXT, "
    "file_path TEXT, "
    "cover_path TEXT, "
    "genre TEXT, "
    "track_number TEXT, -- track number and total, as '3/12'\n"
    "created_at TIMESTAMP DEFAULT (datetime('now', 'localtime')), "
    "updated_at TIMESTAMP DEFAULT (datetime('now', 'localtime')))";

// The database's main connection.
QSqlDatabase mainConnection()
{
    Database::Instance();
    // `false` keeps Qt from opening the connection here, so that isOpen() shows its real state.
    return QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
}
} // namespace

bool ID3Database::createID3Table()
{
    if (isTableExists(kTable))
        return true;
    // A closed database also reads as a missing table and gets here; IF NOT EXISTS makes the
    // statement harmless when the table is there.
    return Database::Instance()->exec(QLatin1String(kCreateTable));
}

bool ID3Database::isTableExists(const QString &name)
{
    const QSqlDatabase db = mainConnection();
    if (!db.isOpen()) {
        qWarning() << "Database is not open";
        return false;
    }
    return db.tables(QSql::Tables).contains(name, Qt::CaseSensitive);
}

int ID3Database::getID3RecordCount()
{
    QSqlQuery query(mainConnection());
    // -1 marks a failed query, as distinct from 0 for an empty table.
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(kTable)) || !query.next())
        return -1;
    return query.value(0).toInt();
}

bool ID3Database::insertID3Record(QString title, QString duration, QString date, QString artist,
                                  QString album, QString filePath, QString coverPath, QString genre,
                                  QString trackNumber)
{
    QSqlDatabase db = Database::Instance()->getConnection();
    // The path is the key under which getAllID3Records() files a row, so a record without one is
    // refused.
    if (!db.isOpen() || filePath.isEmpty())
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT INTO id3_files(title, duration, date, artist, album, file_path, cover_path, genre, "
        "track_number) VALUES (:title, :duration, :date, :artist, :album, :file_path, :cover_path, "
        ":genre, :track_number)"));
    query.bindValue(QStringLiteral(":title"), title);
    query.bindValue(QStringLiteral(":duration"), duration);
    query.bindValue(QStringLiteral(":date"), date);
    query.bindValue(QStringLiteral(":artist"), artist);
    query.bindValue(QStringLiteral(":album"), album);
    query.bindValue(QStringLiteral(":file_path"), filePath);
    query.bindValue(QStringLiteral(":cover_path"), coverPath);
    query.bindValue(QStringLiteral(":genre"), genre);
    query.bindValue(QStringLiteral(":track_number"), trackNumber);
    return query.exec();
}

// `n` must not be negative, since SQLite takes a negative LIMIT as no limit. With ids 41 to 100
// stored and `n` 15, rows 41 to 55 go.
bool ID3Database::removeFrontRecords(int n)
{
    const int count = getID3RecordCount();
    if (count < 0)
        return false;
    QSqlQuery query(mainConnection());
    return query.exec(
        QStringLiteral("DELETE FROM id3_files WHERE id IN (SELECT id FROM id3_files ORDER BY id ASC LIMIT %1)")
            .arg(qMin(n, count)));
}

bool ID3Database::removeAllID3Records()
{
    QSqlDatabase db = Database::Instance()->getConnection();
    if (!db.isValid() || !db.isOpen())
        return false;
    db.transaction();
    QSqlQuery query(db);
    const bool deleted = query.exec(QStringLiteral("DELETE FROM id3_files"));
    if (deleted) {
        // AUTOINCREMENT keeps its last id in sqlite_sequence; dropping that entry lets ids start
        // at 1 again. The result counts the first DELETE alone.
        query.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name='id3_files'"));
        db.commit();
    } else {
        db.rollback();
    }
    return deleted;
}

// The caller owns the records. An empty map can mean an empty table, a closed database or a failed
// query.
QMap<QString, ID3Info *> ID3Database::getAllID3Records()
{
    QMap<QString, ID3Info *> records;
    QSqlDatabase db = Database::Instance()->getConnection();
    if (!db.isOpen())
        return records;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The column order must match the value() indexes below.
    if (!query.exec(QStringLiteral("SELECT id, title, duration, date, artist, album, file_path, "
                                   "cover_path, genre, track_number FROM id3_files ORDER BY id ASC")))
        return records;
    while (query.next()) {
        auto *info = new ID3Info;
        info->title = query.value(1).toString();
        info->duration = query.value(2).toString();
        info->date = query.value(3).toString();
        info->artist = query.value(4).toString();
        info->album = query.value(5).toString();
        info->path = query.value(6).toString();
        info->localCover = query.value(7).toString();
        info->genre = query.value(8).toString();
        // "3/12" gives "3" and "12"; text without a slash goes whole into trackMin and leaves
        // trackMax as constructed.
        const QStringList track = query.value(9).toString().split(QLatin1Char('/'));
        info->trackMin = track.value(0);
        if (track.size() > 1)
            info->trackMax = track.at(1);
        // A later row of the same file replaces the earlier one.
        delete records.value(info->path);
        records.insert(info->path, info);
    }
    return records;
}
