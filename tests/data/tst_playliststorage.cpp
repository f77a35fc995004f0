/*
 * Tests how Database stores the play queue, on a real SQLite file: inserting, looking up, listing,
 * removing and renaming. Before a test runs, init() opens a new database and fills in one save
 * folder and four library rows; cleanup() closes it again. The tests act through m_db and check
 * either what it returns or the raw table contents, which readColumn fetches by file path. Many of
 * the texts carry apostrophes and percent markers, so a value pasted into a statement instead of
 * bound to it would show up.
 */
#include "core/StoragePath.h"
#include "data/Database.h"
#include "data/LibraryItem.h"
#include "data/PlaylistItem.h"
#include "tests/data/DatabaseFixtures.h"
#include "tests/data/LibraryFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QSqlDriver>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>

using DatabaseFixtures::readColumn;

namespace {

// Library rows of the fixture, by their row id (insert_time).
enum Row {
    // The values have to stay consecutive: positionLookups() reaches all five files by adding 0 to
    // 4 to this one.
    Present = 1001,   // state 1 in the music folder
    Fresh = 1002,     // state 3 in the music folder
    Removed = 1003,   // state 2
    Homeless = 1004,  // its save folder has no location row
    Gone = 1005,      // no library row at all
};

// Texts that break a statement they are spliced into.
const QString kAwkwardTitle = QStringLiteral("Don't Stop %5 %1 ' ; --");
// An apostrophe ends a quoted SQL literal, and a marker such as %3 would be replaced if the text
// passed through chained QString::arg calls.
const QString kAwkwardPath = QStringLiteral("/tmp/O'Brien/%3/Song's.mp3");

// Keeps the order of the list, so comparing the result checks sequence as well as content.
QVector<int> ids(const QVector<PlaylistItemPtr> &items)
{
    QVector<int> result;
    for (const PlaylistItemPtr &item : items)
        result << item->id;
    return result;
}

QVector<int> fileIds(const QVector<PlaylistItemPtr> &items)
{
    QVector<int> result;
    for (const PlaylistItemPtr &item : items)
        result << item->fileId;
    return result;
}

// Builds an entry that has not been stored. Its id is left as constructed, which
// failedInsertStoresNothing() expects to be -1, and a successful list insert fills it in.
PlaylistItemPtr entry(int fileId, const QString &title, int categoryId = 1)
{
    PlaylistItemPtr item(new PlaylistItem);
    item->fileId = fileId;
    item->categoryId = categoryId;
    item->title = title;
    item->path = QStringLiteral("/music/") + title + QStringLiteral(".mp3");
    item->duration = QStringLiteral("03:15");
    return item;
}

} // namespace

class TestPlaylistStorage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Raised before each run of init(), so successive tests and data rows work in db1, db2 and so
    // on and never see each other's rows.
    int m_fileCounter = 0;
    QString m_path;
    QString m_musicFolder; // stored without its trailing slash
    std::unique_ptr<Database> m_db;

    // The table name is joined into the statement because SQL cannot bind an identifier; pass
    // fixed names only. An empty result reads as 0.
    int count(const QString &table)
    {
        return readColumn(m_path, QStringLiteral("SELECT count(*) FROM ") + table).value(0).toInt();
    }

    // The duration ends in the last digit of the row id, so 1001 gets 04:01 and 1002 gets 04:02,
    // values that later tests compare. A failed QVERIFY leaves only this helper; the caller runs
    // on, though the test is marked as failed.
    void addLibraryRow(int rowId, const QString &title, int state, int locationId)
    {
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO library(insert_time, title, duration, "
                                          "relativepath, state, locationId, medialocation) "
                                          "VALUES(?, ?, ?, ?, ?, ?, 1)"),
                           {rowId, title, QStringLiteral("04:0") + QString::number(rowId % 10),
                            QStringLiteral("music/") + title + QStringLiteral(".mp3"), state,
                            locationId}));
    }

private slots:
    void initTestCase()
    {
        // Qt Test runs none of the test functions if this first step fails.
        QVERIFY(m_dir.isValid());
        StoragePath::Instance()->setAnnounceDelay(0);
    }

    // Qt Test calls this before each test function and again for each data row, so changes made by
    // one row do not reach the next.
    void init()
    {
        m_path = m_dir.filePath(QStringLiteral("db%1/.link.db").arg(++m_fileCounter));
        m_db = LibraryFixtures::openDatabase(m_path);
        // The apostrophe puts the save folder's own path through the same quoting check as the
        // titles.
        m_musicFolder = m_dir.filePath(QStringLiteral("Mu'sic"));
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO location(id, path) VALUES(2, ?)"),
                           {m_musicFolder}));
        addLibraryRow(Present, QStringLiteral("Present"), 1, 2);
        addLibraryRow(Fresh, QStringLiteral("Fresh's"), 3, 2);
        addLibraryRow(Removed, QStringLiteral("Removed"), 2, 2);
        addLibraryRow(Homeless, QStringLiteral("Homeless"), 1, 99);
    }

    void cleanup()
    {
        // The database has to go first, as its connection would still be registered otherwise.
        // After that, a name left in the list points to a connection this test did not release.
        m_db.reset();
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    void singleInsertIsFoundAgainAndStoredExactly()
    {
        // Path, title and duration differ on purpose from those in the library row, so the checks
        // below can tell which of the two a reader used.
        const int id = m_db->playlistInsert(Present, 1, kAwkwardPath, kAwkwardTitle,
                                            QStringLiteral("1'02"));
        QVERIFY(id > 0);
        // What keeps a second add of the same file from queuing it twice.
        QCOMPARE(m_db->playlistGetIdByFileIdAndCategoryId(Present, 1), id);
        // The lookup matches file and category together, so the same file in another category does
        // not count as queued.
        QCOMPARE(m_db->playlistGetIdByFileIdAndCategoryId(Present, 2), -1);
        QCOMPARE(m_db->playlistGetFileIdById(id), int(Present));

        // Reads the table directly, since getPlaylistItem() answers with the library's texts and
        // would hide a damaged copy in the playlist row.
        const QVariantList stored = readColumn(
            m_path, QStringLiteral("SELECT path || '|' || title || '|' || duration FROM playlist"));
        QCOMPARE(stored, QVariantList{kAwkwardPath + QLatin1Char('|') + kAwkwardTitle
                                      + QStringLiteral("|1'02")});

        // Read back, title, duration and path come from the library row; the
        // path is the whole file path, so the player can open it.
        const PlaylistItemPtr item = m_db->getPlaylistItem(id);
        QVERIFY(item);
        QCOMPARE(item->id, id);
        QCOMPARE(item->fileId, int(Present));
        QCOMPARE(item->categoryId, 1);
        QCOMPARE(item->title, QStringLiteral("Present"));
        QCOMPARE(item->duration, QStringLiteral("04:01"));
        // The location row holds no trailing slash, so the reader has to put one between the
        // folder and the relative path.
        QCOMPARE(item->path, m_musicFolder + QStringLiteral("/music/Present.mp3"));
        QVERIFY(item->valid);
    }

    // Fixes what a miss looks like: -1 for an id or index, an empty list, or a null pointer.
    // Callers can therefore tell a miss from index 0, which is a valid position.
    void lookupsOnEmptyTable()
    {
        QCOMPARE(m_db->playlistGetIdByFileIdAndCategoryId(Present, 1), -1);
        QCOMPARE(m_db->playlistGetFileIdById(1), -1);
        QCOMPARE(m_db->playlistGetIdByIndexAndCategoryId(0, 1), -1);
        QCOMPARE(m_db->playlistGetIndexByCategoryAndId(1, 1), -1);
        QVERIFY(m_db->playlistGetIdsByFileId(Present).isEmpty());
        QVERIFY(m_db->playlistGetByCategoryId(1).isEmpty());
        QVERIFY(!m_db->getPlaylistItem(1));
    }

    void categoryReaderLeavesOutUnplayableEntries()
    {
        // The texts are left empty so that any title or path found below must come from the
        // library row.
        const int removed = m_db->playlistInsert(Removed, 1, QString(), QString(), QString());
        const int present = m_db->playlistInsert(Present, 1, QString(), QString(), QString());
        const int gone = m_db->playlistInsert(Gone, 1, QString(), QString(), QString());
        const int homeless = m_db->playlistInsert(Homeless, 1, QString(), QString(), QString());
        const int fresh = m_db->playlistInsert(Fresh, 1, QString(), QString(), QString());
        m_db->playlistInsert(Present, 2, QString(), QString(), QString());

        const QVector<PlaylistItemPtr> items = m_db->playlistGetByCategoryId(1);
        // In a new table the five entries of category 1 get ids 1 to 5, and only 2 and 5 remain:
        // the others have state 2, no library row, or no location row. The sixth entry belongs to
        // category 2.
        QCOMPARE(ids(items), (QVector<int>{present, fresh}));
        QCOMPARE(items.at(1)->title, QStringLiteral("Fresh's"));
        QCOMPARE(items.at(1)->path, m_musicFolder + QStringLiteral("/music/Fresh's.mp3"));

        // Asked for by id, a removed file's entry is still found; an entry
        // without its row or save folder is not.
        QVERIFY(m_db->getPlaylistItem(removed));
        QCOMPARE(m_db->getPlaylistItem(removed)->fileId, int(Removed));
        QVERIFY(!m_db->getPlaylistItem(gone));
        QVERIFY(!m_db->getPlaylistItem(homeless));
    }

    void positionLookups_data()
    {
        QTest::addColumn<int>("categoryId");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("idAtIndex"); // -1: no entry there
        // Entries 1..5 alternate between categories 1 and 2: 1, 3, 5 are in 1.
        QTest::newRow("first") << 1 << 0 << 1;
        // The index counts from 0 within the category, so index 1 of category 1 is the second of
        // 1, 3, 5.
        QTest::newRow("middle") << 1 << 1 << 3;
        QTest::newRow("last") << 1 << 2 << 5;
        QTest::newRow("past the end") << 1 << 3 << -1;
        // SQLite treats a negative OFFSET as 0, so a query relying on that alone would return
        // entry 1 here.
        QTest::newRow("negative") << 1 << -1 << -1;
        QTest::newRow("other category") << 2 << 1 << 4;
        QTest::newRow("empty category") << 3 << 0 << -1;
    }

    void positionLookups()
    {
        QFETCH(int, categoryId);
        QFETCH(int, index);
        QFETCH(int, idAtIndex);
        // The category alternates with i % 2 + 1, and the files run from 1001 to 1005. Entries 3
        // and 5 therefore point to the removed and the missing file: positions count stored
        // entries, including those that playlistGetByCategoryId() leaves out.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(m_db->playlistInsert(Present + i, i % 2 + 1, QString(), QString(), QString()),
                     i + 1);

        QCOMPARE(m_db->playlistGetIdByIndexAndCategoryId(index, categoryId), idAtIndex);
        // The reverse lookup has to lead back to the same index; it is skipped where there is no
        // entry to ask for.
        if (idAtIndex > 0)
            QCOMPARE(m_db->playlistGetIndexByCategoryAndId(categoryId, idAtIndex), index);
    }

    void indexOfEntryInAnotherCategoryIsMinusOne()
    {
        m_db->playlistInsert(Present, 1, QString(), QString(), QString());
        const int other = m_db->playlistInsert(Fresh, 2, QString(), QString(), QString());
        // One entry of category 1 has a smaller id, so counting smaller ids without checking
        // membership would answer 1 instead of -1.
        QCOMPARE(m_db->playlistGetIndexByCategoryAndId(1, other), -1);
        QCOMPARE(m_db->playlistGetIndexByCategoryAndId(2, other), 0);
    }

    void explicitIdsFollowHighestStoredId_data()
    {
        QTest::addColumn<int>("highestBefore"); // 0: empty table
        QTest::newRow("empty table") << 0;
        QTest::newRow("largest id 41") << 41;
    }

    void explicitIdsFollowHighestStoredId()
    {
        QFETCH(int, highestBefore);
        if (highestBefore > 0)
            QVERIFY(m_db->exec(QStringLiteral("INSERT INTO playlist(id, fileId) VALUES(?, ?)"),
                               {highestBefore, Gone}));
        QVector<PlaylistItemPtr> items = {entry(Present, kAwkwardTitle), entry(Removed, "b"),
                                          entry(Fresh, "c", 2)};
        // The entries are shared pointers, and the insert writes the new ids into them, so the
        // caller can use its own list without reading it back.
        QVERIFY(m_db->playlistInsertItems(items));

        // With 41 as the highest id the entries get 42, 43 and 44; in an empty table they get 1, 2
        // and 3.
        const int base = highestBefore;
        QCOMPARE(ids(items), (QVector<int>{base + 1, base + 2, base + 3}));
        QCOMPARE(readColumn(m_path, QStringLiteral("SELECT title FROM playlist WHERE id = ?"),
                            {base + 1}),
                 QVariantList{kAwkwardTitle});
        // This form of the insert takes the category from each entry, so one list may span several
        // categories.
        QCOMPARE(readColumn(m_path, QStringLiteral("SELECT categoryId FROM playlist WHERE id = ?"),
                            {base + 3}),
                 QVariantList{2});
        // An empty list touches nothing.
        QVERIFY(m_db->playlistInsertItems({}));
        QCOMPARE(count(QStringLiteral("playlist")), highestBefore > 0 ? 4 : 3);
    }

    void thousandsOfEntriesReadBackInOrder()
    {
        // Older SQLite builds take at most 999 bound values per statement;
        // the connection the inserts run on is held to that.
        const QVariant handle = m_db->getConnection().driver()->handle();
        // The driver hands out its handle as a variant, and the type has to be confirmed before
        // the cast below, which would otherwise misread the memory.
        QCOMPARE(handle.typeName(), "sqlite3*");
        // The variant stores the pointer itself, so constData() is the address of a pointer and
        // needs one more dereference.
        sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
        QVERIFY(connection);
        sqlite3_limit(connection, SQLITE_LIMIT_VARIABLE_NUMBER, 999);

        // Even one bound value per entry would exceed 999, so the list cannot go in as a single
        // statement with bound values.
        const int n = 2500;
        // Creates library rows 5001 to 7500 inside SQLite, all playable and in the known save
        // folder, so the category reader leaves none of them out.
        QVERIFY(m_db->exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO library(insert_time, title, relativepath, state, locationId) "
            "SELECT 5000 + i, 'Song ' || i, 'music/' || i || '.mp3', 1, 2 FROM n"), {n}));
        QVector<PlaylistItemPtr> items;
        QVector<int> expectedFiles;
        // Newest first, as the music view lists them.
        for (int i = n; i >= 1; --i) {
            // Files run from 7500 down to 5001 while the ids rise, so a reader that sorted by file
            // would fail the order check.
            items << entry(5000 + i, QStringLiteral("Song %1").arg(i));
            expectedFiles << 5000 + i;
        }
        QVERIFY(m_db->playlistInsertItems(items));

        const QVector<PlaylistItemPtr> read = m_db->playlistGetByCategoryId(1);
        // A row lost or swapped where one statement ends and the next begins would show in this
        // comparison.
        QCOMPARE(fileIds(read), expectedFiles);
        QCOMPARE(ids(read), ids(items));
        QCOMPARE(read.last()->path, m_musicFolder + QStringLiteral("/music/1.mp3"));
    }

    void libraryItemsQueueInListOrder()
    {
        // What "Play All" passes: the library's own records, in its order.
        const int third = 1006;
        addLibraryRow(third, QStringLiteral("Third"), 1, 2);
        // Two records come from the library and the third is filled in by hand, so that it can
        // carry texts its library row does not have.
        QVector<LibraryItemPtr> items = {m_db->libraryGetByFileId(Fresh),
                                         m_db->libraryGetByFileId(Present),
                                         LibraryItemPtr(new LibraryItem)};
        QVERIFY(items.at(0) && items.at(1));
        // Texts that break a statement they are spliced into.
        items[2]->fileId = third;
        items[2]->title = kAwkwardTitle;
        items[2]->filePath = kAwkwardPath;
        items[2]->duration = QStringLiteral("1'02");
        // Library records are stored under the one category given here, unlike entries, which
        // bring their own.
        QVERIFY(m_db->playlistInsertItems(items, 1));

        const QVector<PlaylistItemPtr> read = m_db->playlistGetByCategoryId(1);
        // Fresh has a higher row id than Present but comes first, so the order is that of the
        // list.
        QCOMPARE(fileIds(read), (QVector<int>{Fresh, Present, third}));
        QCOMPARE(read.at(0)->path, items.at(0)->filePath);
        QCOMPARE(read.at(1)->path, m_musicFolder + QStringLiteral("/music/Present.mp3"));
        QCOMPARE(readColumn(m_path, QStringLiteral("SELECT path || '|' || title || '|' || duration "
                                                   "FROM playlist WHERE fileId = ?"),
                            {third}),
                 QVariantList{kAwkwardPath + QLatin1Char('|') + kAwkwardTitle
                              + QStringLiteral("|1'02")});
        QVERIFY(m_db->playlistInsertItems(QVector<LibraryItemPtr>(), 1));
        QCOMPARE(count(QStringLiteral("playlist")), 3);
    }

    void entryMadeFromLibraryItem()
    {
        const LibraryItemPtr item = m_db->libraryGetByFileId(Fresh);
        QVERIFY(item);
        const PlaylistItemPtr entry = item->playListItemPtr();
        // The entry has no row in the playlist table yet, and -1 says so.
        QCOMPARE(entry->id, -1);
        QCOMPARE(entry->fileId, int(Fresh));
        QCOMPARE(entry->categoryId, 1);
        QCOMPARE(entry->path, m_musicFolder + QStringLiteral("/music/Fresh's.mp3"));
        QCOMPARE(entry->title, QStringLiteral("Fresh's"));
        QCOMPARE(entry->duration, QStringLiteral("04:02"));
        QVERIFY(entry->valid);
    }

    void failedInsertStoresNothing_data()
    {
        QTest::addColumn<bool>("libraryItems"); // else play-queue entries with their own ids
        QTest::newRow("library items") << true;
        QTest::newRow("entries") << false;
    }

    void failedInsertStoresNothing()
    {
        QFETCH(bool, libraryItems);
        // With one row already stored, a count of 1 after the failure means nothing was added and
        // nothing earlier was lost.
        m_db->playlistInsert(Present, 1, QString(), QString(), QString());
        // Refuses one entry far into the list, after earlier statements of
        // the same insert have already run.
        QVERIFY(m_db->exec(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON playlist WHEN NEW.title = 'refused' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        QVector<PlaylistItemPtr> entries;
        QVector<LibraryItemPtr> items;
        // Both lists get the same titles, with the refused one at index 500, so the data row only
        // decides which overload is called.
        for (int i = 0; i < 600; ++i) {
            const QString title = i == 500 ? QStringLiteral("refused") : QString::number(i);
            entries << entry(Fresh, title);
            items << LibraryItemPtr(new LibraryItem);
            items.last()->fileId = Fresh;
            items.last()->title = title;
        }

        // Has to be announced before the call; Qt Test also fails the test if the message never
        // comes. Both overloads log the same text.
        QTest::ignoreMessage(QtWarningMsg,
                             "[Database::playlistInsertItems] storing 600 entries failed; none was "
                             "stored");
        QVERIFY(!(libraryItems ? m_db->playlistInsertItems(items, 1)
                               : m_db->playlistInsertItems(entries)));
        // ABORT undoes only the statement that hit the trigger, so the earlier ones disappear only
        // if a surrounding transaction is rolled back.
        QCOMPARE(count(QStringLiteral("playlist")), 1);
        // Ids must not be left in entries that were not stored, or a caller could take them for
        // queued ones.
        QCOMPARE(entries.first()->id, -1);
        QCOMPARE(entries.last()->id, -1);

        // The connection is usable afterwards: no transaction was left open.
        QVERIFY(m_db->playlistInsertItems({entry(Fresh, "after")}));
        QCOMPARE(count(QStringLiteral("playlist")), 2);
    }

    void insertWaitsForAnotherWriter()
    {
        // Another connection (another thread of the application, the insert
        // worker) holds the write lock while the entries are stored. The
        // insert reads the highest id and then writes; it has to wait for
        // the other writer and then carry on, not give up at once.
        QSemaphore locked;
        std::unique_ptr<QThread> writer(QThread::create([this, &locked] {
            const QString name = QStringLiteral("other_writer");
            {
                // A Qt SQL connection may be used only in the thread that created it, so it is
                // opened here. The inner block ends the query and the connection object before
                // removeDatabase(), which needs both gone.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(m_path);
                db.open();
                QSqlQuery query(db);
                // IMMEDIATE takes the write lock at the start instead of at the first write.
                query.exec(QStringLiteral("BEGIN IMMEDIATE"));
                query.exec(QStringLiteral("INSERT INTO playlist(id, fileId) VALUES(41, 1005)"));
                // Signals only once the lock is held and the row written, so the insert under test
                // is sure to meet a busy database.
                locked.release();
                // Well below the connections' busy time-out.
                QThread::msleep(1000);
                query.exec(QStringLiteral("COMMIT"));
                query.finish();
                db.close();
            }
            // cleanup() expects no connection name to remain, this one included.
            QSqlDatabase::removeDatabase(name);
        }));
        writer->start();
        QVERIFY(locked.tryAcquire(1, 30000));

        QVector<PlaylistItemPtr> items = {entry(Present, "a"), entry(Fresh, "b")};
        const bool stored = m_db->playlistInsertItems(items);
        // The thread is joined before the result is checked, because a failing QVERIFY returns at
        // once while the thread may still be using the semaphore and m_path.
        QVERIFY(writer->wait(30000));
        QVERIFY(stored);
        // The ids follow the other writer's row.
        QCOMPARE(ids(items), (QVector<int>{42, 43}));
        QCOMPARE(readColumn(m_path, QStringLiteral("SELECT id FROM playlist ORDER BY id")),
                 (QVariantList{41, 42, 43}));
    }

    void removals()
    {
        const int a = m_db->playlistInsert(Present, 1, QString(), QString(), QString());
        const int b = m_db->playlistInsert(Fresh, 1, QString(), QString(), QString());
        const int c = m_db->playlistInsert(Present, 2, QString(), QString(), QString());
        const int d = m_db->playlistInsert(Fresh, 2, QString(), QString(), QString());
        const int e = m_db->playlistInsert(Removed, 3, QString(), QString(), QString());
        // The search by file covers all categories and lists the ids in ascending order.
        QCOMPARE(m_db->playlistGetIdsByFileId(Present), (QVector<int>{a, c}));

        m_db->playlistRemoveById(b);
        QCOMPARE(m_db->playlistGetFileIdById(b), -1);
        m_db->playlistRemoveByFileId(Present);
        QVERIFY(m_db->playlistGetIdsByFileId(Present).isEmpty());
        // By now category 1 is already empty, b having gone by id and a with its file, so this
        // step shows that d and e in other categories are left alone.
        m_db->playlistCleanAll(); // category 1 only
        QCOMPARE(readColumn(m_path, QStringLiteral("SELECT id FROM playlist ORDER BY id")),
                 (QVariantList{d, e}));
        m_db->playlistRemoveByCategoryId(2);
        QCOMPARE(readColumn(m_path, QStringLiteral("SELECT id FROM playlist")), QVariantList{e});
    }

    void playedEntryMarksItsLibraryRowSeen()
    {
        const int fresh = m_db->playlistInsert(Fresh, 1, QString(), QString(), QString());
        m_db->playlistInsert(Removed, 1, QString(), QString(), QString());
        // Takes the entry's own id, not the file id, and goes through the entry to the library
        // row. State 3 becomes 1, while the other queued file keeps its 2.
        m_db->playlistFileStatePlayed(fresh);
        QCOMPARE(readColumn(m_path, QStringLiteral("SELECT state FROM library WHERE insert_time "
                                                   "IN (?, ?) ORDER BY insert_time"),
                            {Fresh, Removed}),
                 (QVariantList{1, 2}));
        // SQLite can hold text in a column, and a text 1 might pass for the number, so the storage
        // type is checked as well.
        QCOMPARE(readColumn(m_path, QStringLiteral("SELECT typeof(state) FROM library WHERE "
                                                   "insert_time = ?"),
                            {Fresh}),
                 QVariantList{QStringLiteral("integer")});
    }

    void categoryRenameMatchesExactTitle()
    {
        const QString title = QStringLiteral("Ro'ad %2 trip");
        const int id = m_db->insertPlaylistcategory(title);
        // The category is found by its title, not its id, so the old title has to arrive exactly
        // as stored.
        m_db->renamePlaylistcategory(title, QStringLiteral("Bob's %1"));
        // The default category was there beforehand, and its unchanged title shows that only the
        // matching row was renamed.
        QCOMPARE(readColumn(m_path, QStringLiteral("SELECT title FROM playlistcategory ORDER BY id")),
                 (QVariantList{QStringLiteral("default"), QStringLiteral("Bob's %1")}));
        QVERIFY(id > 1);
    }
};

SONGVANE_TEST_MAIN(TestPlaylistStorage)
#include "tst_playliststorage.moc"
