// The library queries of Database: state changes, updates, searches and the
// readers that turn `library` rows into LibraryItem records.

#include "data/Database.h"

#include "core/QAESEncryption.h"
#include "core/StoragePath.h"
#include "data/ScopedTransaction.h"

#include <QDateTime>
#include <QDebug>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace {

// Present rows of the library with their save folder. The column names are
// the names the row mapper reads; a row whose save folder has no `location`
// row is found by no reader.
const char *const kItemHead =
    "SELECT insert_time, title, filesize, downloadUrl, sourceUrl, format, medialocation, "
    "locationId, duration, createtm, relativepath, lt.path AS location, state, snapshot, "
    "favicon, quality, has_cc, show_snapshot, is_batch, spec_quality, meta ,playlist_head "
    "FROM library lib INNER JOIN location lt ON lib.locationId = lt.id "
    "WHERE (lib.state = 1 OR lib.state = 3)";

// "5,7" for the ids 5 and 7; empty for none. Numbers only, so the list may
// stand in the statement itself.
QString idList(const QVector<int> &ids)
{
    QStringList numbers;
    numbers.reserve(ids.size());
    for (int id : ids)
        numbers << QString::number(id);
    return numbers.join(QLatin1Char(','));
}

// The media filter of the title searches, by the type a caller searches for.
QString mediaFilter(int type)
{
    switch (type) {
    case FILE_MUSIC:
    case FILE_VIDEO:
    case FILE_SUBTITLES:
        return QStringLiteral("AND medialocation = %1 ").arg(type);
    case FILE_MUSIC | FILE_VIDEO | FILE_SUBTITLES:
        return QStringLiteral("AND medialocation in (%1, %2, %3) ")
            .arg(FILE_MUSIC)
            .arg(FILE_VIDEO)
            .arg(FILE_SUBTITLES);
    default:
        // Rows of every kind, downloading ones included.
        return QString();
    }
}

// A LIKE pattern matching titles that hold the keyword as typed: "%" and
// "_" in it are letters, not wildcards; the statements name the backslash as the
// escape character.
QString containsPattern(QString keyword)
{
    keyword.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    keyword.replace(QLatin1String("%"), QLatin1String("\\%"));
    keyword.replace(QLatin1String("_"), QLatin1String("\\_"));
    return QLatin1Char('%') + keyword + QLatin1Char('%');
}

// The title search over present rows of a media type, oldest first.
QString titleSearch(int type)
{
    return QLatin1String(kItemHead) + QStringLiteral(" AND title like ? ESCAPE '\\' ") + mediaFilter(type)
        + QStringLiteral(" ORDER BY createtm ");
}

// What a title keeps: word characters of any script (letters, marks,
// digits, "_"), white space and punctuation. Emoji and other symbols go.
QString cleanedTitle(QString title)
{
    static const QRegularExpression unwanted(
        QStringLiteral("[^\\p{L}\\p{M}\\p{N}_\\s\\p{P}]"),
        QRegularExpression::UseUnicodePropertiesOption);
    return title.remove(unwanted);
}

QString createTimeText(const QVariant &value)
{
    return value.toDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm"));
}

} // namespace

// ---------------------------------------------------------------------------
// Changes

void Database::libraryChangeFileState(int id, FILE_STATE state)
{
    exec(QStringLiteral("UPDATE library SET state = ? where insert_time = ?"), {int(state), id});
}

void Database::libraryRemoveFile(int id)
{
    exec(QStringLiteral("UPDATE library SET state=2 WHERE insert_time=?"), {id});
}

void Database::libraryRemoveDownloading()
{
    exec(QStringLiteral("UPDATE library SET state=2 WHERE (medialocation & %1) = %1")
             .arg(FILE_DOWNLOADING));
}

void Database::libraryRemoveDownloading(const QVector<int> &ids)
{
    if (ids.isEmpty())
        return;
    exec(QStringLiteral("UPDATE library SET state=2 WHERE (medialocation & %1) = %1 AND insert_time in (%2)")
             .arg(FILE_DOWNLOADING)
             .arg(idList(ids)));
}

void Database::libraryRemoveFiles(QVector<int> const &ids)
{
    const QString sql =
        QStringLiteral("UPDATE library SET state=2 WHERE insert_time in (%1);").arg(idList(ids));
    ScopedTransaction transaction(getConnection());
    exec(sql);
    transaction.commit();
}

void Database::libraryUpdateFileSize(int id, long long filesize)
{
    exec(QStringLiteral("UPDATE library SET filesize=? WHERE insert_time=?"),
         {qlonglong(filesize), id});
}

void Database::libraryUpdateLocationId(int id, int locationId)
{
    exec(QStringLiteral("UPDATE library SET locationId=? WHERE insert_time=?"), {locationId, id});
}

void Database::libraryUpdateFileSizeTypeAndRelativePath(int id, long long filesize,
                                                        int medialocation,
                                                        QString const &relativepath,
                                                        QString const &duration)
{
    // The creation time becomes the moment the download was filed.
    exec(QStringLiteral("UPDATE library SET filesize=?, medialocation=?, relativepath=?, "
                        "createtm=datetime('now', 'localtime'), duration=? WHERE insert_time=?"),
         {qlonglong(filesize), medialocation, relativepath, duration, id});
}

void Database::libraryUpdateDurationAndDownloadUrl(int id, QString const &duration,
                                                   QString const &downloadUrl, int medialocation)
{
    exec(QStringLiteral("UPDATE library SET duration=?, medialocation=?, downloadUrl=? "
                        "where insert_time = ?"),
         {duration, medialocation, aes_encoder(downloadUrl, kLinkKey), id});
}

void Database::libraryUpdate(int id, QString const &duration, QString const &downloadUrl,
                             QString const &title, long long filesize, QString const &snapshot,
                             QString const &favicon, int quality, int has_cc, int show_snapshot,
                             int medialocation, QString const &meta)
{
    QString sql = QStringLiteral(
        "UPDATE library SET duration=?, downloadUrl=?, title=?, filesize=?, snapshot=?");
    QVariantList values = {duration, aes_encoder(downloadUrl, kLinkKey), cleanedTitle(title),
                           qlonglong(filesize), snapshot};
    // An update without a site icon keeps the one the row has.
    if (!favicon.isEmpty()) {
        sql += QStringLiteral(", favicon=?");
        values << favicon;
    }
    sql += QStringLiteral(", quality=?, has_cc=?, medialocation=?, show_snapshot=?, meta=? "
                          "where insert_time = ?");
    values << quality << has_cc << medialocation << show_snapshot << meta << id;
    exec(sql, values);
}

// ---------------------------------------------------------------------------
// Readers

QString Database::libraryItemHead()
{
    return QLatin1String(kItemHead);
}

LibraryItemPtr Database::libraryItemGet(QString sql)
{
    return libraryItemGet(sql, {});
}

LibraryItemPtr Database::libraryItemGet(QString const &sql, QVariantList const &values)
{
    QMutexLocker locker(&m_libraryReadMutex);
    const QVector<QSqlRecord> rows = selectRows(getConnection(), sql, values, 1);
    if (rows.isEmpty())
        return LibraryItemPtr();
    return recordToLibraryItemPtr(LibraryItemPtr(new LibraryItem), rows.first());
}

QVector<LibraryItemPtr> Database::librarysGet(QString sql)
{
    return librarysGet(sql, {});
}

QVector<LibraryItemPtr> Database::librarysGet(QString const &sql, QVariantList const &values)
{
    QMutexLocker locker(&m_libraryReadMutex);
    const QVector<QSqlRecord> rows = selectRows(getConnection(), sql, values);
    QVector<LibraryItemPtr> items;
    items.reserve(rows.size());
    for (const QSqlRecord &row : rows)
        items.append(recordToLibraryItemPtr(LibraryItemPtr(new LibraryItem), row));
    return items;
}

LibraryItemPtr Database::libraryGetByFileId(int id)
{
    return libraryItemGet(libraryItemHead() + QStringLiteral(" AND insert_time = ?"), {id});
}

LibraryItemPtr Database::libraryGetBySourceUrl(QString const &url)
{
    return libraryItemGet(libraryItemHead() + QStringLiteral(" AND sourceUrl=?"), {url});
}

LibraryItemPtr Database::libraryGetByDownloadUrl(QString const &url)
{
    // Rows written by this version hold the link enciphered; rows of older
    // versions may hold it as it is.
    return libraryItemGet(libraryItemHead()
                              + QStringLiteral(" AND (downloadUrl = ? OR downloadUrl = ?)"),
                          {aes_encoder(url, kLinkKey), url});
}

LibraryItemPtr Database::libraryVideoFileIdGetSubtitles(int videoId)
{
    return libraryItemGet(
        libraryItemHead()
            + QStringLiteral(" AND lib.has_cc=? AND lib.medialocation=%1 AND lib.format='vtt'")
                  .arg(FILE_SUBTITLES),
        {videoId});
}

QVector<int> Database::selectRowIds(QString const &sql, QVariantList const &values)
{
    QVector<int> ids;
    const QVector<QSqlRecord> rows = selectRows(getConnection(), sql, values);
    ids.reserve(rows.size());
    for (const QSqlRecord &row : rows)
        ids.append(row.value(QStringLiteral("insert_time")).toInt());
    return ids;
}

QVector<int> Database::librarySearchIdsByType(QString const &keyword, int type)
{
    return selectRowIds(titleSearch(type), {containsPattern(keyword)});
}

QVector<LibraryItemPtr> Database::librarySearchItemsByTitleAndType(QString const &keyword,
                                                                   int type)
{
    return librarysGet(titleSearch(type), {containsPattern(keyword)});
}

QVector<int> Database::librarySearchFileIdsByTitleAndType(QString const &keyword)
{
    const QString sql =
        QStringLiteral("SELECT insert_time  FROM library lib INNER JOIN location lt ON "
                       "lib.locationId = lt.id WHERE (lib.state = 1 OR lib.state = 3) AND title "
                       "like ? ESCAPE '\\' AND medialocation in (%1, %2)  ORDER BY createtm ")
            .arg(FILE_MUSIC)
            .arg(FILE_VIDEO);
    return selectRowIds(sql, {containsPattern(keyword)});
}

QVector<QString> Database::getFilePathsByFileIds(QVector<int> const &ids)
{
    // The relative paths alone, in table order; the join keeps rows without
    // a save folder out.
    const QString sql = QStringLiteral("select lib.relativepath as path from library lib inner "
                                       "join location ld on lib.locationId = ld.id where "
                                       "lib.insert_time in (%1) order by lib.fileId;")
                            .arg(idList(ids));
    QVector<QString> paths;
    const QVector<QSqlRecord> rows = selectRows(getConnection(), sql, {});
    paths.reserve(rows.size());
    for (const QSqlRecord &row : rows)
        paths.append(row.value(QStringLiteral("path")).toString());
    return paths;
}

int Database::librarysCount(QString sql)
{
    QSqlQuery query(getConnection());
    if (!query.prepare(sql) || !query.exec()) {
        qDebug().noquote() << "Database::librarysCount exec Sql Error" << sql;
        return 0;
    }
    int count = 0;
    while (query.next())
        count = query.value(QStringLiteral("count")).toInt();
    return count;
}

int Database::getLibraryLastIndex()
{
    const QString sql = QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'library'");
    QSqlQuery query(getConnection());
    if (!query.prepare(sql) || !query.exec()) {
        qDebug().noquote() << "Database::getLibraryLastIndex SQL exec Error:" << sql;
        qDebug().noquote() << query.lastError().text();
        return -1;
    }
    return query.next() ? query.value(QStringLiteral("seq")).toInt() : -1;
}

// ---------------------------------------------------------------------------
// Row mapper

LibraryItemPtr Database::queryToLibraryItemPtr(LibraryItemPtr item, QSqlQuery const &query)
{
    return recordToLibraryItemPtr(item, query.record());
}

LibraryItemPtr Database::recordToLibraryItemPtr(LibraryItemPtr item, QSqlRecord const &row)
{
    const auto text = [&row](const char *column) {
        return row.value(QLatin1String(column)).toString();
    };
    const auto number = [&row](const char *column) {
        return row.value(QLatin1String(column)).toInt();
    };

    item->relativepath = text("relativepath");
    QString folder = text("location");
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    item->filePath = folder + item->relativepath;
    item->format = text("format");
    item->sourceUrl = text("sourceUrl");
    item->downloadUrl = text("downloadUrl");
    item->title = text("title");
    item->medialocation = number("medialocation");
    item->offerFileSize(row.value(QLatin1String("filesize")).toLongLong());
    item->fileId = number("insert_time");
    item->state = number("state");
    item->locationId = number("locationId");
    item->duration = text("duration");
    item->createtm = createTimeText(row.value(QLatin1String("createtm")));
    item->snapshot = text("snapshot");
    item->favicon = text("favicon");
    item->quality = number("quality");
    item->spec_quality = number("spec_quality");
    item->has_cc = number("has_cc");
    item->show_snapshot = number("show_snapshot");
    item->is_batch = number("is_batch");
    item->meta = text("meta");
    // An unfinished download lies in the downloading folder, whatever save
    // folder it will be filed under.
    if (item->isDownloading())
        item->filePath = StoragePath::defaultStoragePath() + item->relativepath;
    return item;
}
