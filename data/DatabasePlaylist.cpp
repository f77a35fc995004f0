// The play queue's statements on `playlist` and `playlistcategory`.
#include "data/Database.h"

#include "core/Formatting.h"
#include "data/ScopedTransaction.h"

#include <QDebug>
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

// The entry with title, duration and the file's place from its library row;
// the inner joins leave out entries whose row or save folder is gone.
const char *const kSelectEntries =
    "SELECT pl.id, lib.insert_time, lib.title, lib.duration, ld.path AS location, "
    "lib.relativepath, lib.medialocation, lib.sourceUrl FROM library lib INNER JOIN location ld ON lib.locationId = ld.id "
    "INNER JOIN playlist pl ON pl.fileId = lib.insert_time ";

PlaylistItemPtr entryFromRow(const QSqlRecord &row)
{
    PlaylistItemPtr item(new PlaylistItem);
    item->id = row.value(QStringLiteral("id")).toInt();
    item->fileId = row.value(QStringLiteral("insert_time")).toInt();
    item->title = row.value(QStringLiteral("title")).toString();
    item->duration = row.value(QStringLiteral("duration")).toString();
    // The player opens the path as a local file, so it is the full path:
    // the save folder joined with the path below it.
    item->path = LibraryItem::playablePath(format_dir_path(row.value(QStringLiteral("location")).toString())
                                               + row.value(QStringLiteral("relativepath")).toString(),
                                           row.value(QStringLiteral("medialocation")).toInt(),
                                           row.value(QStringLiteral("sourceUrl")).toString());
    return item;
}

// The first column of the first row as a number; `fallback` when there is
// no row, the value is NULL or the statement failed.
int firstInt(Database &db, const QString &sql, const QVariantList &values, int fallback)
{
    const QVector<QSqlRecord> rows = Database::selectRows(db.getConnection(), sql, values, 1);
    if (rows.isEmpty() || rows.first().value(0).isNull())
        return fallback;
    return rows.first().value(0).toInt();
}

QVector<PlaylistItemPtr> entries(Database &db, const QString &where, const QVariantList &values,
                                 int limit)
{
    QVector<PlaylistItemPtr> items;
    const QVector<QSqlRecord> rows = Database::selectRows(
        db.getConnection(), QLatin1String(kSelectEntries) + where, values, limit);
    items.reserve(rows.size());
    for (const QSqlRecord &row : rows)
        items << entryFromRow(row);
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
    return entries(*this,
                   QStringLiteral("WHERE lib.state != 2 AND pl.categoryId = ? ORDER BY pl.id ASC"),
                   {categoryId}, -1);
}

PlaylistItemPtr Database::getPlaylistItem(int id)
{
    const QVector<PlaylistItemPtr> items =
        entries(*this, QStringLiteral("WHERE pl.id = ?"), {id}, 1);
    return items.isEmpty() ? PlaylistItemPtr() : items.first();
}
