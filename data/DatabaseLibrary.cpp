// The library queries of Database: state changes, updates, searches and the
// readers that turn `library` rows into LibraryItem records.

#include "data/Database.h"

#include "core/QAESEncryption.h"
#include "core/StoragePath.h"
#include "data/CreationTimeText.h"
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

// The media filter of the title searches, by the type a caller searches for.
QString mediaFilter(int type)
{
    // The whole value is compared, not its bits, so a combination that is not listed here falls to
    // the default and the search gets no media filter at all.
    switch (type) {
    case FILE_MUSIC:
    case FILE_VIDEO:
    case FILE_SUBTITLES:
        // The text opens with AND and ends with a space because titleSearch splices it between the
        // LIKE test and ORDER BY.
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
    // The backslash has to be doubled first; done later, it would also double the ones put before
    // "%" and "_". A keyword of 50%_a\b comes out as %50\%\_a\\b%.
    keyword.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    keyword.replace(QLatin1String("%"), QLatin1String("\\%"));
    keyword.replace(QLatin1String("_"), QLatin1String("\\_"));
    // An empty keyword gives "%%", which matches every title that is not NULL.
    return QLatin1Char('%') + keyword + QLatin1Char('%');
}

// The title search over present rows of a media type, oldest first.
QString titleSearch(int type)
{
    // The single placeholder takes the result of containsPattern. The C++ literal '\\' reaches SQL
    // as one backslash, the same character containsPattern puts before the wildcards.
    return QLatin1String(kItemHead) + QStringLiteral(" AND title like ? ESCAPE '\\' ") + mediaFilter(type)
        + QStringLiteral(" ORDER BY createtm ");
}

// What a title keeps: word characters of any script (letters, marks,
// digits, "_"), white space and punctuation. Emoji and other symbols go.
QString cleanedTitle(QString title)
{
    // Built on the first call and deliberately never destroyed, so the pattern is compiled once
    // and stays usable while static objects are torn down at exit. The class is negated: it
    // matches what must go. Mathematical and currency signs are symbols too, so "C++ in 5 min"
    // becomes "C in 5 min".
    static const auto &unwanted = *new const QRegularExpression(
        QStringLiteral("[^\\p{L}\\p{M}\\p{N}_\\s\\p{P}]"),
        QRegularExpression::UseUnicodePropertiesOption);
    // The parameter is a copy, so editing it in place leaves the caller's title alone. White space
    // around a removed symbol stays, which can leave two spaces in a row.
    return title.remove(unwanted);
}

// Where the row mapper's columns stand in a statement's rows; -1 for a
// column the statement lacks.
struct LibraryColumns
{
    // Looks the names up once, so that a reader of many rows need not search by name for every
    // field. The names are those of the result, aliases included: "location" is found because the
    // statements select lt.path under that name.
    explicit LibraryColumns(const QSqlRecord &layout)
        : relativepath(layout.indexOf(QLatin1String("relativepath")))
        , location(layout.indexOf(QLatin1String("location")))
        , format(layout.indexOf(QLatin1String("format")))
        , sourceUrl(layout.indexOf(QLatin1String("sourceUrl")))
        , downloadUrl(layout.indexOf(QLatin1String("downloadUrl")))
        , title(layout.indexOf(QLatin1String("title")))
        , medialocation(layout.indexOf(QLatin1String("medialocation")))
        , filesize(layout.indexOf(QLatin1String("filesize")))
        , insertTime(layout.indexOf(QLatin1String("insert_time")))
        , state(layout.indexOf(QLatin1String("state")))
        , locationId(layout.indexOf(QLatin1String("locationId")))
        , duration(layout.indexOf(QLatin1String("duration")))
        , createtm(layout.indexOf(QLatin1String("createtm")))
        , snapshot(layout.indexOf(QLatin1String("snapshot")))
        , favicon(layout.indexOf(QLatin1String("favicon")))
        , quality(layout.indexOf(QLatin1String("quality")))
        , specQuality(layout.indexOf(QLatin1String("spec_quality")))
        , hasCc(layout.indexOf(QLatin1String("has_cc")))
        , showSnapshot(layout.indexOf(QLatin1String("show_snapshot")))
        , isBatch(layout.indexOf(QLatin1String("is_batch")))
        , meta(layout.indexOf(QLatin1String("meta")))
        , playlistHead(layout.indexOf(QLatin1String("playlist_head")))
    {
    }

    // Positions count from 0 and hold only for rows of the statement whose layout was given; with
    // another column order they would read the wrong fields.
    int relativepath, location, format, sourceUrl, downloadUrl, title, medialocation, filesize, insertTime,
        state, locationId, duration, createtm, snapshot, favicon, quality, specQuality, hasCc, showSnapshot,
        isBatch, meta, playlistHead;
};

// Fills the item from a row (a QSqlRecord or a query on its current row).
template <typename Row>
void fillLibraryItem(LibraryItem &item, const Row &row, const LibraryColumns &columns)
{
    // A missing column yields an invalid QVariant, which converts to an empty string or 0. That
    // lets the shorter statements, such as the one in libraryFilesGet, use the same mapper.
    const auto value = [&row](int column) { return column < 0 ? QVariant() : row.value(column); };
    const auto text = [&value](int column) { return value(column).toString(); };
    const auto number = [&value](int column) { return value(column).toInt(); };

    item.relativepath = text(columns.relativepath);
    QString folder = text(columns.location);
    // "/a/Music" and "x.mp3" give "/a/Music/x.mp3". An empty folder gets no slash, since that
    // would turn the relative path into one from the root.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    item.filePath = folder + item.relativepath;
    item.format = text(columns.format);
    item.sourceUrl = text(columns.sourceUrl);
    item.setDownloadUrl(text(columns.downloadUrl)); // as stored
    item.title = text(columns.title);
    item.medialocation = number(columns.medialocation);
    // Read as 64 bits, because a file of 2 GiB or more does not fit an int.
    item.offerFileSize(value(columns.filesize).toLongLong());
    // The item's fileId comes from insert_time, the key the updates here match on. The table has a
    // fileId column of its own, which serves only for table order.
    item.fileId = number(columns.insertTime);
    item.state = number(columns.state);
    item.locationId = number(columns.locationId);
    item.duration = text(columns.duration);
    item.createtm = createTimeText(value(columns.createtm));
    item.snapshot = text(columns.snapshot);
    item.favicon = text(columns.favicon);
    item.quality = number(columns.quality);
    item.spec_quality = number(columns.specQuality);
    item.has_cc = number(columns.hasCc);
    item.show_snapshot = number(columns.showSnapshot);
    item.is_batch = number(columns.isBatch);
    // playlist_head is not filled here; libraryItemsOf reads it for its own rows. The test for an
    // unfinished download comes after the row's fields have been copied, and replaces the path
    // built above.
    item.meta = text(columns.meta);
    // An unfinished download lies in the downloading folder, whatever save
    // folder it will be filed under.
    if (item.isDownloading())
        item.filePath = StoragePath::defaultStoragePath() + item.relativepath;
}

} // namespace

// ---------------------------------------------------------------------------
// Changes

QString Database::idList(const QVector<int> &ids)
{
    // {3, 7, 12} becomes "3,7,12", and no ids become an empty string. The result holds only
    // digits, minus signs and commas, so it can be put into the SQL text without binding.
    QString list;
    // Ten digits and a comma make 11 characters, enough for any positive int; the string still
    // grows if negative ids need more.
    list.reserve(ids.size() * 11);
    for (int i = 0; i < ids.size(); ++i) {
        if (i > 0)
            list += QLatin1Char(',');
        list += QString::number(ids.at(i));
    }
    return list;
}

void Database::libraryChangeFileState(int id, FILE_STATE state)
{
    // A removed row stays removed: its file is gone, and a late "seen" mark
    // (a player making it current while it leaves the queue) would bring it
    // back without one.
    if (state == FILE_STATE_REMOVED) {
        libraryRemoveFile(id);
        return;
    }
    // The test for a removed row is part of the update itself, so no other change can slip in
    // between checking and writing. An id without a row changes nothing.
    exec(QStringLiteral("UPDATE library SET state = ? WHERE insert_time = ? AND state <> ?"),
         {int(state), id, int(FILE_STATE_REMOVED)});
}

// The row is marked, not deleted. State 2 takes it out of the statements that ask for state 1 or
// 3, while getFilePathsByFileIds, which does not test the state, can still give its path.
void Database::libraryRemoveFile(int id)
{
    exec(QStringLiteral("UPDATE library SET state=2 WHERE insert_time=?"), {id});
}

void Database::libraryRemoveDownloading()
{
    // The mask test holds when every bit of the flag is set, whatever other bits the value has, so
    // a download is caught along with its media kind. The one arg call fills both %1 marks.
    exec(QStringLiteral("UPDATE library SET state=2 WHERE (medialocation & %1) = %1")
             .arg(FILE_DOWNLOADING));
}

void Database::libraryRemoveDownloading(const QVector<int> &ids)
{
    // No ids means nothing to remove, unlike the overload without a list, which marks every
    // downloading row.
    if (ids.isEmpty())
        return;
    // Ids whose row is no longer downloading are left as they are. The first arg fills both %1
    // marks, the second puts the id list in %2.
    exec(QStringLiteral("UPDATE library SET state=2 WHERE (medialocation & %1) = %1 AND insert_time in (%2)")
             .arg(FILE_DOWNLOADING)
             .arg(idList(ids)));
}

void Database::libraryRemoveFiles(QVector<int> const &ids)
{
    // There is no test of medialocation here: finished files and downloads are marked alike. An
    // empty list gives "in ()", which SQLite accepts and which matches no row.
    const QString sql =
        QStringLiteral("UPDATE library SET state=2 WHERE insert_time in (%1);").arg(idList(ids));
    // The statement text is ready before the transaction opens, and commit has to follow the
    // update for the marks to last.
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

// Since the title searches sort by createtm, an item filed now moves behind those filed earlier.
// The time is computed in SQL and takes no placeholder: the five values match the five question
// marks by position, with the id last.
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
    // The link is enciphered with the same key that libraryGetByDownloadUrl uses to look it up.
    // That lookup compares whole texts, so the same link must always encipher to the same text,
    // and a change of key or method would make stored rows unfindable by link.
    exec(QStringLiteral("UPDATE library SET duration=?, medialocation=?, downloadUrl=? "
                        "where insert_time = ?"),
         {duration, medialocation, aes_encoder(downloadUrl, kLinkKey), id});
}

void Database::libraryUpdateDuration(int id, QString const &duration)
{
    exec(QStringLiteral("UPDATE library SET duration=? WHERE insert_time=?"), {duration, id});
}

void Database::libraryUpdate(int id, QString const &duration, QString const &downloadUrl,
                             QString const &title, long long filesize, QString const &snapshot,
                             QString const &favicon, int quality, int has_cc, int show_snapshot,
                             int medialocation, QString const &meta)
{
    // The statement and its values are built side by side and matched by position, so each added
    // placeholder needs its value added at the same point: 12 values with a site icon, 11 without.
    QString sql = QStringLiteral(
        "UPDATE library SET duration=?, downloadUrl=?, title=?, filesize=?, snapshot=?");
    // The title is cleaned before it is stored, so the searches see the cleaned form. A title made
    // only of symbols is stored empty.
    QVariantList values = {duration, aes_encoder(downloadUrl, kLinkKey), cleanedTitle(title),
                           qlonglong(filesize), snapshot};
    // An update without a site icon keeps the one the row has.
    if (!favicon.isEmpty()) {
        sql += QStringLiteral(", favicon=?");
        values << favicon;
    }
    sql += QStringLiteral(", quality=?, has_cc=?, medialocation=?, show_snapshot=?, meta=? "
                          "where insert_time = ?");
    // The order follows the SQL, not the parameter list: medialocation stands before show_snapshot
    // here.
    values << quality << has_cc << medialocation << show_snapshot << meta << id;
    exec(sql, values);
}

// ---------------------------------------------------------------------------
// Readers

QString Database::libraryItemHead()
{
    // The text stops inside the WHERE clause, so callers go on with " AND ...", leading space
    // included. The parentheses around its two states make such a condition apply to both.
    return QLatin1String(kItemHead);
}

// For statements without placeholders; the overload with values takes the lock and does the
// reading.
LibraryItemPtr Database::libraryItemGet(QString sql)
{
    return libraryItemGet(sql, {});
}

LibraryItemPtr Database::libraryItemGet(QString const &sql, QVariantList const &values)
{
    // Held until the function returns, so the reading and the mapping both happen under the lock.
    QMutexLocker locker(&m_libraryReadMutex);
    const QVector<QSqlRecord> rows = selectRows(getConnection(), sql, values, 1);
    // A null pointer is the answer when no row comes back, so callers must test the result before
    // using it.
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
    // The same mutex as in libraryItemGet, so single reads and list reads take turns.
    QMutexLocker locker(&m_libraryReadMutex);
    return selectLibraryItems(getConnection(), sql, values);
}

// A removed row gives a null pointer even though it is still in the table, because the shared head
// asks for state 1 or 3.
LibraryItemPtr Database::libraryGetByFileId(int id)
{
    return libraryItemGet(libraryItemHead() + QStringLiteral(" AND insert_time = ?"), {id});
}

// Entry i of tableOrder is the library.fileId of item i in the result. The pointer is used without
// a test, so it must not be null.
QVector<LibraryItemPtr> Database::libraryFilesGet(const QVector<int> &ids, QVector<qint64> *tableOrder)
{
    // Emptied before any early return, so both lists are empty together when there is nothing to
    // find.
    tableOrder->clear();
    if (ids.isEmpty())
        return {};
    // The table's fileId goes under the alias table_order, as the item's own fileId is taken from
    // insert_time. Rows come in table order, not in the order of ids, and an id given twice yields
    // one row. Fields not selected here, such as title, end up empty or 0.
    const QString sql =
        QStringLiteral("SELECT lib.fileId AS table_order, insert_time, medialocation, locationId, relativepath, "
                       "lt.path AS location, state FROM library lib INNER JOIN location lt ON lib.locationId = lt.id "
                       "WHERE (lib.state = 1 OR lib.state = 3) AND insert_time IN (%1) ORDER BY lib.fileId ASC")
            .arg(idList(ids));
    QMutexLocker locker(&m_libraryReadMutex);
    const QVector<QSqlRecord> rows = selectRows(getConnection(), sql, {});
    QVector<LibraryItemPtr> items;
    if (rows.isEmpty())
        return items;
    items.reserve(rows.size());
    tableOrder->reserve(rows.size());
    // One layout serves all the rows, since they come from one statement; the return above makes
    // sure there is a first row to take it from.
    const LibraryColumns columns(rows.first());
    const int order = rows.first().indexOf(QLatin1String("table_order"));
    for (const QSqlRecord &row : rows) {
        LibraryItemPtr item = LibraryItemPtr::create();
        fillLibraryItem(*item, row, columns);
        items.append(item);
        tableOrder->append(row.value(order).toLongLong());
    }
    return items;
}

// The result follows no set order and can be shorter than the list of names, so items must be
// matched by relativepath, not by position.
QVector<LibraryItemPtr> Database::libraryFilesNamed(const QStringList &relativePaths)
{
    QVector<LibraryItemPtr> items;
    // Bound a share at a time, within the statement's limit of values.
    constexpr int kNamesAtOnce = 500;
    // Taken once for all the groups, so other readers that use this mutex wait until the last
    // group is done.
    QMutexLocker locker(&m_libraryReadMutex);
    // 1200 names run as groups of 500, 500 and 200, as mid stops at the end of the list. An empty
    // list never enters the loop. A name standing in two groups is found in both.
    for (int from = 0; from < relativePaths.size(); from += kNamesAtOnce) {
        const QStringList names = relativePaths.mid(from, kNamesAtOnce);
        // One question mark per name, joined below to "?,?,?". Binding the names keeps quotes and
        // other special characters in them out of the SQL text.
        QStringList marks;
        QVariantList values;
        for (const QString &name : names) {
            marks << QStringLiteral("?");
            values << name;
        }
        const QString sql =
            QStringLiteral("SELECT insert_time, medialocation, locationId, relativepath, lt.path AS location, state "
                           "FROM library lib INNER JOIN location lt ON lib.locationId = lt.id "
                           "WHERE (lib.state = 1 OR lib.state = 3) AND relativepath IN (%1)")
                .arg(marks.join(QLatin1Char(',')));
        const QVector<QSqlRecord> rows = selectRows(getConnection(), sql, values);
        if (rows.isEmpty())
            continue;
        const LibraryColumns columns(rows.first());
        for (const QSqlRecord &row : rows) {
            LibraryItemPtr item = LibraryItemPtr::create();
            fillLibraryItem(*item, row, columns);
            items.append(item);
        }
    }
    return items;
}

LibraryItemPtr Database::libraryGetBySourceUrl(QString const &url)
{
    return libraryItemGet(libraryItemHead() + QStringLiteral(" AND sourceUrl=?"), {url});
}

// The parentheses around the OR matter: AND binds tighter, so without them a removed row holding
// the plain link would match as well.
LibraryItemPtr Database::libraryGetByDownloadUrl(QString const &url)
{
    // Rows written by this version hold the link enciphered; rows of older
    // versions may hold it as it is.
    return libraryItemGet(libraryItemHead()
                              + QStringLiteral(" AND (downloadUrl = ? OR downloadUrl = ?)"),
                          {aes_encoder(url, kLinkKey), url});
}

// For a subtitle row, has_cc is compared with the id of its video instead of being read as a yes
// or no. Only 'vtt' rows count, and a null pointer means there is none.
LibraryItemPtr Database::libraryVideoFileIdGetSubtitles(int videoId)
{
    return libraryItemGet(
        libraryItemHead()
            + QStringLiteral(" AND lib.has_cc=? AND lib.medialocation=%1 AND lib.format='vtt'")
                  .arg(FILE_SUBTITLES),
        {videoId});
}

// The statement must return a column named insert_time; without it, each row would add a 0.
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
    // Uses the same statement and pattern as librarySearchItemsByTitleAndType, so both apply the
    // same filter and sort for the same arguments.
    return selectRowIds(titleSearch(type), {containsPattern(keyword)});
}

QVector<LibraryItemPtr> Database::librarySearchItemsByTitleAndType(QString const &keyword,
                                                                   int type)
{
    return librarysGet(titleSearch(type), {containsPattern(keyword)});
}

QVector<int> Database::librarySearchFileIdsByTitleAndType(QString const &keyword)
{
    // Media files only, without subtitles: a pair that mediaFilter has no case for, hence a
    // statement of its own. It selects just the id instead of all the columns of the shared head.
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
    // Rows that are missing or lack a save folder leave no gap, so the result can be shorter than
    // ids and must not be paired with it by position.
    QVector<QString> paths;
    const QVector<QSqlRecord> rows = selectRows(getConnection(), sql, {});
    paths.reserve(rows.size());
    for (const QSqlRecord &row : rows)
        paths.append(row.value(QStringLiteral("path")).toString());
    return paths;
}

// The statement has to name its result "count", as in "SELECT COUNT(*) AS count ...", because the
// value is read by that name. A failed statement gives 0, just like a true count of zero; only the
// log tells them apart.
int Database::librarysCount(QString sql)
{
    QSqlQuery query(getConnection());
    if (!query.prepare(sql) || !query.exec()) {
        qDebug().noquote() << "Database::librarysCount exec Sql Error" << sql;
        return 0;
    }
    int count = 0;
    // With several rows the last one wins, so the statement should return a single row.
    while (query.next())
        count = query.value(QStringLiteral("count")).toInt();
    return count;
}

int Database::getLibraryLastIndex()
{
    // SQLite keeps here the largest AUTOINCREMENT key a table has had, and deleting rows does not
    // lower it. The entry for a table appears with its first insert.
    const QString sql = QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'library'");
    QSqlQuery query(getConnection());
    if (!query.prepare(sql) || !query.exec()) {
        qDebug().noquote() << "Database::getLibraryLastIndex SQL exec Error:" << sql;
        qDebug().noquote() << query.lastError().text();
        return -1;
    }
    // A library that has never had a row gives -1, the same as a failed statement, but without a
    // log entry.
    return query.next() ? query.value(QStringLiteral("seq")).toInt() : -1;
}

// ---------------------------------------------------------------------------
// Row mapper

LibraryItemPtr Database::queryToLibraryItemPtr(LibraryItemPtr item, QSqlQuery const &query)
{
    // The query must stand on a row, as record() carries the values of the current one.
    return recordToLibraryItemPtr(item, query.record());
}

LibraryItemPtr Database::recordToLibraryItemPtr(LibraryItemPtr item, QSqlRecord const &row)
{
    // Works out the layout anew on each call, which suits a single row; the list readers do it
    // once and pass it to fillLibraryItem themselves. The item must not be null, and the same
    // pointer is handed back.
    fillLibraryItem(*item, row, LibraryColumns(row));
    return item;
}

QVector<LibraryItemPtr> Database::libraryItemsOf(QSqlQuery &query, RowRules rules)
{
    QVector<LibraryItemPtr> items;
    // Taken before the first next(): the column names are known once the query has run, and the
    // positions need no row. Afterwards values are read straight from the query, without building
    // a record for each row.
    const LibraryColumns columns(query.record());
    const bool reader = rules == RowRules::Reader;
    while (query.next()) {
        // The record and its count in one allocation.
        LibraryItemPtr item = LibraryItemPtr::create();
        fillLibraryItem(*item, query, columns);
        if (reader) {
            // Row by row, so that the column's text (twice the link's
            // length) is let go before the next row's is read: a long
            // library would otherwise hold every one of them at once.
            item->setStoredDownloadUrl(item->downloadUrl());
            // Items read under the Reader rules therefore carry no meta, while those from
            // libraryItemGet keep it.
            item->meta.clear();
            if (columns.playlistHead >= 0)
                item->playlist_head = query.value(columns.playlistHead).toString();
        }
        items.append(item);
    }
    return items;
}
