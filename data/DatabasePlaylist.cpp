// The play queue's statements on `playlist` and `playlistcategory`.
#include "data/Database.h"

#include "core/Formatting.h"
#include "data/ScopedTransaction.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Long lists are written as several multi-row INSERTs. SQLite builds
// before 3.32 refuse statements with more than 999 bound values, and well
// below that the cost of binding grows with the square of a statement's
// value count (the driver looks each one up by name), so a statement carries
// a few dozen values: thousands of rows go in fastest that way.
const int kMaxBoundValues = 60;

const char *const kInsertEntry =
    "INSERT INTO playlist(fileId, categoryId, path, title, duration) VALUES(?, ?, ?, ?, ?)";
const char *const kInsertItemsHead =
    "INSERT INTO playlist(fileId, categoryId, path, title, duration) VALUES ";
const int kInsertItemsColumns = 5;
const char *const kInsertEntriesHead =
    "INSERT INTO playlist(id, fileId, categoryId, path, title, duration) VALUES ";
const int kInsertEntriesColumns = 6;

// The entry with title, duration and the file's full path from its library
// row: the save folder as format_dir_path() gives it (backslashes made
// slashes, a slash added where it has none, nothing for no folder), then the
// path below it. The source link only where playablePath() may take it (a
// song still downloading, kind bits 0x11). The inner joins leave out entries whose row or
// save folder is gone.
const char *const kSelectEntries =
    "SELECT pl.id, lib.insert_time, lib.title, lib.duration, "
    "(CASE WHEN IFNULL(ld.path, '') = '' THEN '' "
    "WHEN substr(replace(ld.path, '\\', '/'), -1) = '/' THEN replace(ld.path, '\\', '/') "
    "ELSE replace(ld.path, '\\', '/') || '/' END) || IFNULL(lib.relativepath, ''), "
    "lib.medialocation, "
    "CASE WHEN lib.medialocation & 17 = 17 THEN lib.sourceUrl END "
    "FROM library lib INNER JOIN location ld ON lib.locationId = ld.id "
    "INNER JOIN playlist pl ON pl.fileId = lib.insert_time ";

// The columns of kSelectEntries, by position.
enum EntryColumn { EntryId, EntryFileId, EntryTitle, EntryDuration, EntryPath, EntryMediaLocation,
                   EntrySourceUrl };

// The finished songs of the library, as the library's item reader finds
// them (present rows of kind music alone, with their save folder), and the
// full path that reader gives each: the save folder, a '/' added where it
// has none, then the path below it.
const char *const kLibrarySongs =
    "FROM library lib INNER JOIN location lt ON lib.locationId = lt.id "
    "WHERE (lib.state = 1 OR lib.state = 3) AND lib.medialocation = 1 ";
const char *const kLibrarySongPath =
    "(CASE WHEN lt.path = '' OR substr(lt.path, -1) = '/' THEN IFNULL(lt.path, '') "
    "ELSE lt.path || '/' END) || IFNULL(lib.relativepath, '')";

// The first column of the first row as a number; `fallback` when there is
// no row, the value is NULL or the statement failed.
int firstInt(Database &db, const QString &sql, const QVariantList &values, int fallback)
{
    const QVector<QSqlRecord> rows = Database::selectRows(db.getConnection(), sql, values, 1);
    if (rows.isEmpty() || rows.first().value(0).isNull())
        return fallback;
    return rows.first().value(0).toInt();
}

// The entries of kSelectEntries + `where`, read in place from the query
// (a queue may hold tens of thousands).
QVector<PlaylistItemPtr> entries(Database &db, const QString &where, const QVariantList &values,
                                 int limit)
{
    QVector<PlaylistItemPtr> items;
    const QString sql = QLatin1String(kSelectEntries) + where;
    QSqlQuery query(db.getConnection());
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        qWarning() << "[Database::playlistGetByCategoryId]" << query.lastError().text();
        return items;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        qWarning() << "[Database::playlistGetByCategoryId]" << query.lastError().text();
        return items;
    }
    while ((limit < 0 || items.size() < limit) && query.next()) {
        PlaylistItemPtr item = PlaylistItemPtr::create();
        item->id = query.value(EntryId).toInt();
        item->fileId = query.value(EntryFileId).toInt();
        item->title = query.value(EntryTitle).toString();
        item->duration = query.value(EntryDuration).toString();
        // The player opens the path as a local file, so it is the full path.
        item->path = LibraryItem::playablePath(query.value(EntryPath).toString(),
                                               query.value(EntryMediaLocation).toInt(),
                                               query.value(EntrySourceUrl).toString());
        items.append(item);
    }
    // Ends the read at once, so writers on other connections need not wait.
    query.finish();
    return items;
}

// Writes `values` (whole rows of `columns` values each, in order) as
// multi-row INSERTs below the bound-value limit. The caller holds the
// transaction that makes them all or nothing.
bool insertRows(Database &db, const QString &head, int columns, const QVariantList &values)
{
    const int rowCount = values.size() / columns;
    const int rowsPerStatement = kMaxBoundValues / columns;
    QString group = QStringLiteral("(?");
    group += QStringLiteral(", ?").repeated(columns - 1);
    group += QLatin1Char(')');

    QString fullStatement;
    for (int first = 0; first < rowCount; first += rowsPerStatement) {
        const int rows = qMin(rowsPerStatement, rowCount - first);
        QString partial;
        QString &sql = rows == rowsPerStatement ? fullStatement : partial;
        if (sql.isEmpty()) {
            sql.reserve(head.size() + rows * (group.size() + 1));
            sql = head;
            for (int r = 0; r < rows; ++r) {
                if (r > 0)
                    sql += QLatin1Char(',');
                sql += group;
            }
        }
        if (!db.exec(sql, values.mid(first * columns, rows * columns)))
            return false;
    }
    return true;
}

// Inserts the rows `values()` gives (it runs inside the transaction) in one
// transaction on the calling thread's connection: every row is stored, or
// none and the failure is logged.
template <typename Values>
bool insertEntries(Database &db, const char *head, int columns, int count, Values values)
{
    ScopedTransaction transaction(db.getConnection());
    if (transaction.isActive() && insertRows(db, QLatin1String(head), columns, values())
        && transaction.commit())
        return true;
    qWarning() << "[Database::playlistInsertItems] storing" << count
               << "entries failed; none was stored";
    return false;
}

} // namespace

void Database::renamePlaylistcategory(const QString &oldTitle, const QString &newTitle)
{
    exec(QStringLiteral("UPDATE playlistcategory SET title = ? WHERE title = ?"),
         {newTitle, oldTitle});
}

void Database::playlistFileStatePlayed(int id)
{
    exec(QStringLiteral("UPDATE library SET state = 1 WHERE insert_time IN "
                        "(SELECT fileId FROM playlist WHERE id = ?)"),
         {id});
}

int Database::playlistInsert(int fileId, int categoryId, const QString &path,
                             const QString &title, const QString &duration)
{
    return sqlInsertAndGetLastId(QLatin1String(kInsertEntry),
                                 {fileId, categoryId, path, title, duration});
}

bool Database::playlistInsertItems(const QVector<LibraryItemPtr> &items, int categoryId)
{
    if (items.isEmpty())
        return true;
    return insertEntries(*this, kInsertItemsHead, kInsertItemsColumns, items.size(), [&] {
        QVariantList values;
        values.reserve(items.size() * kInsertItemsColumns);
        for (const LibraryItemPtr &item : items) {
            if (item)
                values << item->fileId << categoryId << item->filePath << item->title
                       << item->duration;
        }
        return values;
    });
}

bool Database::playlistInsertItems(const QVector<PlaylistItemPtr> &items)
{
    if (items.isEmpty())
        return true;
    int base = 0;
    const bool stored =
        insertEntries(*this, kInsertEntriesHead, kInsertEntriesColumns, items.size(), [&] {
            // Read inside the transaction, so no other writer takes these
            // ids between the read and the insert.
            base = firstInt(*this, QStringLiteral("SELECT MAX(id) AS id FROM playlist"), {}, 0);
            QVariantList values;
            values.reserve(items.size() * kInsertEntriesColumns);
            int next = base;
            for (const PlaylistItemPtr &item : items) {
                if (item)
                    values << ++next << item->fileId << item->categoryId << item->path
                           << item->title << item->duration;
            }
            return values;
        });
    if (!stored)
        return false;
    for (const PlaylistItemPtr &item : items) {
        if (item)
            item->id = ++base;
    }
    return true;
}

PlaylistItemPtr Database::playlistQueueLibraryMusic(int categoryId)
{
    ScopedTransaction transaction(getConnection());
    if (!transaction.isActive()) {
        qWarning() << "[Database::playlistQueueLibraryMusic] no transaction; the queue stays";
        return PlaylistItemPtr();
    }
    // Newest row first; texts are stored as a bound text would be (never
    // NULL).
    const QString order = QStringLiteral("ORDER BY lib.fileId DESC");
    const QVector<QSqlRecord> first = selectRows(
        getConnection(),
        QStringLiteral("SELECT lib.insert_time, IFNULL(lib.title, ''), %1 ")
                .arg(QLatin1String(kLibrarySongPath))
            + QLatin1String(kLibrarySongs) + order,
        {}, 1);
    if (first.isEmpty())
        return PlaylistItemPtr();
    const bool stored =
        exec(QStringLiteral("DELETE FROM playlist WHERE categoryId = ?"), {categoryId})
        && exec(QStringLiteral("INSERT INTO playlist(fileId, categoryId, path, title, duration) "
                               "SELECT lib.insert_time, ?, %1, IFNULL(lib.title, ''), "
                               "IFNULL(lib.duration, '') ")
                        .arg(QLatin1String(kLibrarySongPath))
                    + QLatin1String(kLibrarySongs) + order,
                {categoryId});
    const int firstEntry =
        stored ? firstInt(*this, QStringLiteral("SELECT MIN(id) FROM playlist WHERE categoryId = ?"),
                          {categoryId}, -1)
               : -1;
    if (firstEntry < 0 || !transaction.commit()) {
        qWarning() << "[Database::playlistQueueLibraryMusic] replacing category" << categoryId
                   << "failed; the queue stays";
        return PlaylistItemPtr();
    }
    PlaylistItemPtr item(new PlaylistItem);
    item->id = firstEntry;
    item->fileId = first.first().value(0).toInt();
    item->categoryId = categoryId;
    item->title = first.first().value(1).toString();
    item->path = first.first().value(2).toString();
    return item;
}

void Database::playlistCleanAll()
{
    playlistRemoveByCategoryId(1);
}

QVector<int> Database::playlistGetIdsByFileId(int fileId)
{
    QVector<int> ids;
    const QVector<QSqlRecord> rows = selectRows(
        getConnection(), QStringLiteral("SELECT id FROM playlist WHERE fileId = ? ORDER BY id ASC"),
        {fileId});
    for (const QSqlRecord &row : rows)
        ids << row.value(0).toInt();
    return ids;
}

int Database::playlistGetIdByFileIdAndCategoryId(int fileId, int categoryId)
{
    return firstInt(*this,
                    QStringLiteral("SELECT id FROM playlist WHERE fileId = ? AND categoryId = ? "
                                   "ORDER BY id ASC LIMIT 1"),
                    {fileId, categoryId}, -1);
}

int Database::playlistGetIdByIndexAndCategoryId(int index, int categoryId)
{
    if (index < 0)
        return -1;
    return firstInt(*this,
                    QStringLiteral("SELECT id FROM playlist WHERE categoryId = ? "
                                   "ORDER BY id ASC LIMIT 1 OFFSET ?"),
                    {categoryId, index}, -1);
}

int Database::playlistGetFileIdById(int id)
{
    return firstInt(*this, QStringLiteral("SELECT fileId FROM playlist WHERE id = ?"), {id}, -1);
}

int Database::playlistGetIndexByCategoryAndId(int categoryId, int id)
{
    // Entries before it in id order; -1 when the category has no such entry.
    return firstInt(*this,
                    QStringLiteral("SELECT (SELECT COUNT(*) FROM playlist WHERE categoryId = ? "
                                   "AND id < ?) FROM playlist WHERE categoryId = ? AND id = ?"),
                    {categoryId, id, categoryId, id}, -1);
}

void Database::playlistRemoveByFileId(int fileId)
{
    exec(QStringLiteral("DELETE FROM playlist WHERE fileId = ?"), {fileId});
}

void Database::playlistRemoveByFileIds(const QVector<int> &fileIds)
{
    if (!fileIds.isEmpty())
        exec(QStringLiteral("DELETE FROM playlist WHERE fileId IN (%1)").arg(idList(fileIds)));
}

void Database::playlistRemoveByCategoryId(int categoryId)
{
    exec(QStringLiteral("DELETE FROM playlist WHERE categoryId = ?"), {categoryId});
}

void Database::playlistRemoveById(int id)
{
    exec(QStringLiteral("DELETE FROM playlist WHERE id = ?"), {id});
}

QVector<PlaylistItemPtr> Database::playlistGetByCategoryId(int categoryId)
{
    return playlistGetByCategoryId(categoryId, 0, -1);
}

QVector<PlaylistItemPtr> Database::playlistGetByCategoryId(int categoryId, int afterId, int limit)
{
    return entries(*this,
                   QStringLiteral("WHERE lib.state != 2 AND pl.categoryId = ? AND pl.id > ? ORDER BY pl.id ASC"),
                   {categoryId, afterId}, limit);
}

PlaylistItemPtr Database::getPlaylistItem(int id)
{
    const QVector<PlaylistItemPtr> items =
        entries(*this, QStringLiteral("WHERE pl.id = ?"), {id}, 1);
    return items.isEmpty() ? PlaylistItemPtr() : items.first();
}
