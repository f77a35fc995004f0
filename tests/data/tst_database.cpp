/*
 * Starts Database on files in a temporary folder and checks what is in the file afterwards, mostly
 * through separate connections, so that what Database itself reports does not prove itself. A test
 * takes either a fresh path or a fixture built at a chosen schema version, runs one or more
 * starts, and reads rows, columns and settings back. Dropping the pointer that a start returns
 * closes the database, and many tests rely on that before they read, copy or move the file.
 * StoragePath is shared by the whole process and keeps what the last start gave it. After each
 * test no named SQL connection may be left.
 */
#include "core/StoragePath.h"
#include "data/Database.h"
#include "tests/data/DatabaseFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

using DatabaseFixtures::readColumn;

// A NULL becomes an empty text and is kept, so the list has as many entries as there were rows.
QStringList strings(const QVariantList &values)
{
    QStringList list;
    for (const QVariant &value : values)
        list << value.toString();
    return list;
}

// Sorted by name so that the result compares directly with kAllTables. SQLite's own tables, such
// as sqlite_sequence, are left out because they are not part of the schema under test.
QStringList tableNames(const QString &path)
{
    return strings(readColumn(path, QStringLiteral("SELECT name FROM sqlite_master WHERE type = "
                                                   "'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")));
}

// Sorted because SQLite puts a column added by ALTER TABLE at the end: a migrated file and a new
// one may hold the same columns in a different order, and both must compare equal to
// allLibraryColumns().
QStringList libraryColumns(const QString &path)
{
    QStringList columns = strings(
        readColumn(path, QStringLiteral("SELECT name FROM pragma_table_info('library')")));
    columns.sort();
    return columns;
}

// The stored value of a settings row; a null text when there is no row.
QString configOf(const QString &path, const QString &key)
{
    // The key is bound, not written into the statement, so any text can be looked up.
    const QVariantList values =
        readColumn(path, QStringLiteral("SELECT value FROM config WHERE param = ?"), {key});
    return values.isEmpty() ? QString() : values.first().toString();
}

// Every row of every table, one text per row, in table and row order; read
// through a connection of the test's own.
QStringList dump(const QString &path)
{
    // The table list is read first and drives one SELECT for each table. If the file cannot be
    // opened the result is empty, so two failed dumps would compare equal; a caller that compares
    // dumps has to know that the first one held rows.
    const QStringList tables = strings(readColumn(
        path, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                             "'sqlite_%' ORDER BY name")));
    const QString name = QStringLiteral("test_dump");
    QStringList rows;
    {
        // The handle and its queries live in this inner block because Qt requires them to be gone
        // before removeDatabase() is called with their connection name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            for (const QString &table : tables) {
                QSqlQuery query(db);
                // A table name cannot be bound as a value, so it goes into the text; the names
                // come from sqlite_master. Ordering by rowid makes two dumps of the same rows come
                // out the same.
                query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
                while (query.next()) {
                    QStringList values;
                    // Each value carries its column name, so a settings row contains text like
                    // "param=dbversion", and a renamed or added column changes the dump as well as
                    // a changed value does. NULL and empty text look the same here.
                    const QSqlRecord record = query.record();
                    for (int i = 0; i < record.count(); ++i)
                        values << record.fieldName(i) + QLatin1Char('=') + record.value(i).toString();
                    rows << table + QLatin1Char(':') + values.join(QLatin1Char('|'));
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// Must stay in alphabetical order, because tableNames() sorts and the two lists are compared entry
// by entry. A table added to the schema has to be inserted here at its sorted place.
const QStringList kAllTables = {
    QStringLiteral("config"),   QStringLiteral("downloaded_subtitles"),
    QStringLiteral("library"),  QStringLiteral("location"),
    QStringLiteral("login_emails"), QStringLiteral("playlist"),
    QStringLiteral("playlistcategory"), QStringLiteral("written_lyric_files"),
};

// The library columns a complete file has, whether it was created new or raised from an old
// version. They are sorted with the same function as libraryColumns(), so their order in the list
// below does not matter.
QStringList allLibraryColumns()
{
    QStringList columns = {
        QStringLiteral("fileId"),        QStringLiteral("title"),
        QStringLiteral("filesize"),      QStringLiteral("downloadUrl"),
        QStringLiteral("sourceUrl"),     QStringLiteral("format"),
        QStringLiteral("duration"),      QStringLiteral("meta"),
        QStringLiteral("createtm"),      QStringLiteral("medialocation"),
        QStringLiteral("state"),         QStringLiteral("locationId"),
        QStringLiteral("relativepath"),  QStringLiteral("snapshot"),
        QStringLiteral("favicon"),       QStringLiteral("quality"),
        QStringLiteral("has_cc"),        QStringLiteral("show_snapshot"),
        QStringLiteral("is_batch"),      QStringLiteral("spec_quality"),
        QStringLiteral("playlist_head"), QStringLiteral("insert_time"),
    };
    columns.sort();
    return columns;
}

} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT

private:
    // Holds the databases and folders of the whole run and removes them when the test object goes.
    QTemporaryDir m_dir;
    // Ends in a slash, and is the folder the fixtures record as their save folder, so it can be
    // compared directly with StoragePath's current path.
    QString m_saveFolder;
    // Raised by each newPath() call, so no two tests or data rows share a file.
    int m_fileCounter = 0;

    // Only names a path: the first call gives "db1/.link.db" and creates nothing. Starting a
    // database there also tests that its folder gets made; a test that puts its own file there
    // first has to call mkpath itself.
    QString newPath()
    {
        return m_dir.filePath(QStringLiteral("db%1/.link.db").arg(++m_fileCounter));
    }

    // The timings are set before init(). The caller owns the result, and a bare "start(path);"
    // destroys it at the end of the statement, so that line is a full open and close. Tests that
    // go on using the database must keep the pointer.
    static std::unique_ptr<Database> start(const QString &path)
    {
        auto db = std::make_unique<Database>();
        db->setWorkerTimings(10, 0);
        db->init(path);
        return db;
    }

    // Builds a file as it stood at the given version; the extra statements come after the
    // fixture's own, so they can change the rows it made. A failure logs the reason and returns an
    // empty path, which callers check before starting a database on it.
    QString fixture(int version, const QStringList &extra = {})
    {
        const QString path = newPath();
        QString error;
        const bool built = DatabaseFixtures::build(
            path, DatabaseFixtures::fileAt(version, m_saveFolder) + extra, &error);
        if (!built)
            qWarning() << "fixture failed:" << error;
        return built ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_saveFolder = m_dir.filePath(QStringLiteral("Music")) + QLatin1Char('/');
        QVERIFY(QDir().mkpath(m_saveFolder));
        StoragePath::Instance()->setAnnounceDelay(0);
    }

    // Runs after each test function and each data row, so a connection left open is reported next
    // to the test that left it. The connections the helpers open for themselves count too.
    void cleanup()
    {
        // Every connection of a database goes away with it.
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    void newFileHasSchemaAndFirstRows()
    {
        const QString path = newPath();
        // The result is dropped at once, so the checks below read a file whose database has
        // already closed.
        start(path);

        QCOMPARE(tableNames(path), kAllTables);
        QCOMPARE(libraryColumns(path), allLibraryColumns());
        const QList<QPair<QString, QString>> rows = {
            {QStringLiteral("dbversion"), QStringLiteral("13")},
            {QStringLiteral("DownloadTipShowNum"), QStringLiteral("0")},
            {QStringLiteral("show_sites_download_tip"), QStringLiteral("1")},
            {QStringLiteral("member_remember_login"), QStringLiteral("1")},
            {QStringLiteral("pasteurl_noautoclipboard"), QStringLiteral("yes")},
            {QStringLiteral("CurLocationId"), QStringLiteral("1")},
            {QStringLiteral("cache/clear_web_cache_flag"), QStringLiteral("0")},
        };
        for (const auto &row : rows)
            QCOMPARE(configOf(path, row.first), row.second);
        // The loop above finds rows that are missing or wrong; this count finds extra ones, since
        // a new file must have exactly the seven settings listed.
        QCOMPARE(readColumn(path, QStringLiteral("SELECT count(*) FROM config")).value(0).toInt(),
                 rows.size());
        QCOMPARE(strings(readColumn(path, QStringLiteral("SELECT id || ':' || title FROM playlistcategory"))),
                 QStringList{QStringLiteral("1:default")});
        QCOMPARE(strings(readColumn(path, QStringLiteral("SELECT id || ':' || path FROM location"))),
                 QStringList{QStringLiteral("1:") + StoragePath::defaultDownloadedPath()});
        // Read after the database has gone, so init() must have handed the folder on to
        // StoragePath.
        QCOMPARE(StoragePath::Instance()->locationId(QString()), 1);
        QCOMPARE(StoragePath::Instance()->path(false), StoragePath::defaultDownloadedPath());
    }

    // A user who moved the database to another disk and linked it back
    // under its name, or who linked the whole data folder: every start
    // opens their file through the link, which stays, and SQLite keeps its
    // logs beside the file itself.
    void userLinkedDatabaseIsOpenedThroughTheLink_data()
    {
        QTest::addColumn<bool>("folderLinked");
        QTest::newRow("database file linked") << false;
        QTest::newRow("data folder linked") << true;
    }
    void userLinkedDatabaseIsOpenedThroughTheLink()
    {
        QFETCH(bool, folderLinked);
        // Starts at version 13, so the first opening still has a migration step to run.
        const QString built = fixture(13, {
            QStringLiteral("INSERT INTO config (param, value) VALUES ('member_account', 'someone@example.org')"),
            QStringLiteral("INSERT INTO library (title, filesize, format, relativepath) "
                           "VALUES ('Home, Sweet Home', 4321, 'mp3', 'home.mp3')"),
        });
        QVERIFY(!built.isEmpty());
        // This start raises the file to 14 before the dump is taken. Without it the first start
        // through the link would change rows, and the comparison with the baseline would fail for
        // a reason that has nothing to do with links.
        start(built);
        const QStringList rows = dump(built);
        QCOMPARE(configOf(built, QStringLiteral("member_account")), QStringLiteral("someone@example.org"));

        // Moved away, and linked back where the application looks for it.
        const QString disk = m_dir.filePath(QStringLiteral("otherdisk%1").arg(m_fileCounter));
        QVERIFY(QDir().mkpath(disk));
        // When the file itself is linked, this folder is left holding nothing but the link. Its
        // listing at the end therefore shows whether a log was made beside the link instead of
        // beside the real file.
        const QString folder = QFileInfo(built).path();
        const QString path = built;
        QString real;
        // In the folder case the whole directory moves and a link takes its name, so the file
        // inside keeps its name while its real location changes.
        if (folderLinked) {
            real = disk + QStringLiteral("/data/.link.db");
            QVERIFY(QDir().rename(folder, disk + QStringLiteral("/data")));
            QVERIFY(QFile::link(disk + QStringLiteral("/data"), folder));
        } else {
            real = disk + QStringLiteral("/moved.db");
            // The file moves alone. That loses nothing, because the start above has closed and its
            // log is already merged into the file.
            QVERIFY(QFile::rename(built, real));
            QVERIFY(QFile::link(real, built));
        }

        // The second pass shows that the first one left the link usable. Dumping through the link
        // and at the real place tells an opened link apart from a new file put in its stead: in
        // that case the rows at the two paths would differ.
        for (int restart = 0; restart < 2; ++restart) {
            start(path);
            QVERIFY(QFileInfo(folderLinked ? folder : path).isSymLink());
            QCOMPARE(dump(path), rows);
            QCOMPARE(dump(real), rows);
        }
        QCOMPARE(configOf(path, QStringLiteral("member_account")), QStringLiteral("someone@example.org"));
        QVERIFY(readColumn(path, QStringLiteral("SELECT title FROM library"))
                    .contains(QStringLiteral("Home, Sweet Home")));
        // Nothing of the database made beside the link.
        if (!folderLinked)
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                     QStringList{QStringLiteral(".link.db")});
    }

    // A new file is stamped 13 and not 14, so its second start runs the last step. That step
    // neither sets the clear flag to "1" nor changes the set of tables.
    void secondStartRaisesNewFileToFourteen()
    {
        const QString path = newPath();
        start(path);
        QCOMPARE(configOf(path, QStringLiteral("dbversion")), QStringLiteral("13"));
        start(path);
        QCOMPARE(configOf(path, QStringLiteral("dbversion")), QStringLiteral("14"));
        QCOMPARE(configOf(path, QStringLiteral("cache/clear_web_cache_flag")), QStringLiteral("0"));
        QCOMPARE(tableNames(path), kAllTables);
    }

    // A file the earlier versions made runs in the rollback journal: opening
    // it switches it to the write-ahead log with every row as it was, every
    // connection then runs synchronous=NORMAL, and the log is in the file
    // once the database has gone.
    void rollbackFileIsSwitchedToTheWriteAheadLog_data()
    {
        QTest::addColumn<bool>("madeByDatabase");
        QTest::newRow("made by the earlier code") << true;
        QTest::newRow("version-14 file with rows") << false;
    }

    void rollbackFileIsSwitchedToTheWriteAheadLog()
    {
        QFETCH(bool, madeByDatabase);
        QString path;
        if (madeByDatabase) {
            path = newPath();
            // The journal choice is static and applies to databases started later, not to one
            // instance. It has to be put back to the write-ahead log after the loop, or the start
            // under test and the tests after it would run in the rollback journal.
            Database::setJournal(Database::Journal::RollbackFullSync);
            for (int start_ = 0; start_ < 2; ++start_) { // the second start raises it to 14
                auto db = start(path);
                db->upsertConfig(QStringLiteral("settings_download_format"), QStringLiteral("Txt"));
                db->libraryWithSnapshotInsert(QStringLiteral("snap.png"), QString(), 320, 0, 0,
                                              QStringLiteral("Song %1").arg(start_), 1234, QStringLiteral("mp3"),
                                              QString(), 1, 1, QStringLiteral("music/song.mp3"),
                                              QStringLiteral("03:21"), QStringLiteral("https://media.example/s"),
                                              QStringLiteral("https://page.example/s"), 0, 3, QString());
                // The insert can return an id before its row is in the file. The flush must report
                // success, so that the row is part of the file that gets compared.
                QVERIFY(db->flush(10000));
                db->insertLoginEmail(QStringLiteral("me@example.org"), QStringLiteral("pwd"));
                QCOMPARE(db->journalMode(), QStringLiteral("delete"));
            }
            Database::setJournal(Database::Journal::WriteAheadLog);
        } else {
            // Repaired already, so that opening it changes no row.
            path = fixture(14, {DatabaseFixtures::musicRows(50),
                                QStringLiteral("UPDATE library SET locationId = 1 WHERE locationId = -1")});
            QVERIFY(!path.isEmpty());
        }
        // The rollback journal must really be in use here, otherwise the switch tested below would
        // have nothing to do.
        QCOMPARE(readColumn(path, QStringLiteral("PRAGMA journal_mode")), QVariantList{QStringLiteral("delete")});
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
        const QStringList before = dump(path);
        // Guards the comparison below, because dump() gives an empty list for a file it cannot
        // open. The file made by Database has at least eight settings, two songs, one category and
        // one location, which is twelve rows.
        QVERIFY(before.size() > 10);

        {
            // Kept open while the dump is read: with the write-ahead log, a second connection can
            // read the committed rows at the same time.
            auto db = start(path);
            QCOMPARE(db->journalMode(), QStringLiteral("wal"));
            QCOMPARE(dump(path), before);
            // Every pooled connection: the log, and commits that do not wait
            // for the disk (synchronous 1 is NORMAL).
            QVariantList seen;
            // A Qt SQL connection may be used only in the thread that made it, so a worker thread
            // makes the pool hand out a connection other than the main thread's. The synchronous
            // setting belongs to a connection and is not stored in the file, so it has to be asked
            // for on that connection and not through readColumn().
            std::unique_ptr<QThread> worker(QThread::create([&] {
                QSqlQuery query(db->getConnection());
                for (const char *pragma : {"PRAGMA journal_mode", "PRAGMA synchronous"}) {
                    if (query.exec(QLatin1String(pragma)) && query.next())
                        seen << query.value(0);
                }
            }));
            worker->start();
            // The worker fills a list that belongs to this function, so it must have finished
            // before the list is read.
            QVERIFY(worker->wait(30000));
            QCOMPARE(seen, (QVariantList{QStringLiteral("wal"), 1}));
            // Written after the switch, so it goes through the log; leaving this block destroys
            // the database, and the row must then be found in the main file.
            QVERIFY(db->upsertConfig(QStringLiteral("after_switch"), QStringLiteral("kept")));
        }
        // The log went into the file: the file alone holds the last write.
        const QString copy = path + QStringLiteral(".copy");
        // Only the main file is copied, without any "-wal" file. The mode read from the copy is
        // still "wal" because SQLite records that mode in the file itself.
        QVERIFY(QFile::copy(path, copy));
        QCOMPARE(configOf(copy, QStringLiteral("after_switch")), QStringLiteral("kept"));
        QCOMPARE(readColumn(copy, QStringLiteral("PRAGMA journal_mode")), QVariantList{QStringLiteral("wal")});
    }

    void fileWithoutTablesIsCreatedAsNew()
    {
        // What an interrupted first run or a crash before the first write
        // leaves behind.
        const QString path = newPath();
        // newPath() creates no folder, and the empty file needs one.
        QDir().mkpath(QFileInfo(path).path());
        QFile empty(path);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();

        // SQLite opens a file of zero bytes as a database without tables. The start must therefore
        // go by the missing tables, not by whether a file exists, or this file would stay without
        // a schema.
        start(path);
        QCOMPARE(tableNames(path), kAllTables);
        QCOMPARE(configOf(path, QStringLiteral("dbversion")), QStringLiteral("13"));
        QCOMPARE(configOf(path, QStringLiteral("CurLocationId")), QStringLiteral("1"));
    }

    void migrationLadder_data()
    {
        // The tables built and the version stored are separate columns so that they can disagree:
        // row "13" stores 13 over the tables of a version 14 fixture, and "negative" stores -3
        // over those of version 2.
        QTest::addColumn<int>("schema");
        QTest::addColumn<QString>("storedVersion"); // null: no "dbversion" row
        QTest::addColumn<QString>("finalVersion");
        QTest::addColumn<QString>("clearFlag");
        QTest::addColumn<QString>("rememberLogin");
        QTest::addColumn<QString>("noAutoClipboard");
        QTest::addColumn<bool>("complete"); // all tables and columns afterwards

        // Entering at the bottom runs every rung, including the one that sets
        // the clear flag to "1" and the one that names rows by their fileId.
        QTest::newRow("2") << 2 << "2" << "14" << "1" << "1" << "yes" << true;
        // A negative number is still a number, so it enters at the bottom and ends exactly like
        // "2".
        QTest::newRow("negative") << 2 << "-3" << "14" << "1" << "1" << "yes" << true;
        QTest::newRow("3") << 3 << "3" << "14" << "1" << "1" << "yes" << true;
        // From 9 upwards the steps that add the login and clipboard settings are already past, so
        // those two are expected to be absent; only entries at 3 or below get them.
        QTest::newRow("9") << 9 << "9" << "14" << "0" << QString() << QString() << true;
        QTest::newRow("10") << 10 << "10" << "14" << "0" << QString() << QString() << true;
        QTest::newRow("13") << 14 << "13" << "14" << "0" << QString() << QString() << true;
        // Current and newer files run nothing; only a newer one resets the flag.
        QTest::newRow("14") << 14 << "14" << "14" << "1" << QString() << QString() << true;
        QTest::newRow("15") << 14 << "15" << "15" << "0" << QString() << QString() << true;
        // An unreadable version adds nothing: only the flag is reset.
        QTest::newRow("missing") << 9 << QString() << QString() << "0" << QString() << QString()
                                 << false;
        QTest::newRow("not a number") << 9 << "nine" << "nine" << "0" << QString() << QString()
                                      << false;
    }

    void migrationLadder()
    {
        QFETCH(int, schema);
        QFETCH(QString, storedVersion);
        QFETCH(QString, finalVersion);
        QFETCH(QString, clearFlag);
        QFETCH(QString, rememberLogin);
        QFETCH(QString, noAutoClipboard);
        QFETCH(bool, complete);

        const QString setVersion =
            storedVersion.isNull()
            ? QStringLiteral("DELETE FROM config WHERE param = 'dbversion'")
            : QStringLiteral("UPDATE config SET value = '%1' WHERE param = 'dbversion'").arg(storedVersion);
        const QString path = fixture(schema, {setVersion});
        QVERIFY(!path.isEmpty());
        // Taken before the start, for the rows where the ladder must not run and the columns must
        // come out unchanged.
        const QStringList columnsBefore = libraryColumns(path);

        start(path);

        QCOMPARE(configOf(path, QStringLiteral("dbversion")), finalVersion);
        QCOMPARE(configOf(path, QStringLiteral("cache/clear_web_cache_flag")), clearFlag);
        QCOMPARE(configOf(path, QStringLiteral("member_remember_login")), rememberLogin);
        QCOMPARE(configOf(path, QStringLiteral("pasteurl_noautoclipboard")), noAutoClipboard);
        if (complete) {
            QCOMPARE(tableNames(path), kAllTables);
            QCOMPARE(libraryColumns(path), allLibraryColumns());
        } else {
            QCOMPARE(libraryColumns(path), columnsBefore);
        }
        // Only schemas up to 10 lack insert_time, so only there does the ladder fill it. The
        // comparison in SQL gives 1 for a match, and the fixture's two songs give two of them.
        if (schema <= 10 && complete) {
            // Rows written before ids existed are named by their fileId.
            QCOMPARE(strings(readColumn(path, QStringLiteral("SELECT insert_time = fileId FROM library"))),
                     (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
        }
        // Every start points rows of location -1 at the default folder.
        QCOMPARE(strings(readColumn(path, QStringLiteral("SELECT locationId FROM library ORDER BY fileId"))),
                 (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        // The save folder recorded in the file becomes current.
        QCOMPARE(StoragePath::Instance()->locationId(QString()), 1);
        QCOMPARE(StoragePath::Instance()->path(false), m_saveFolder);
    }

    // Every start files the rows of no save folder (location -1) under the
    // default folder, rows written so after an earlier start included; the
    // other rows keep their folder.
    void unfiledRowsAreFiledAtEveryStart()
    {
        const QString path = newPath();
        start(path);
        QStringList expected;
        // Each round adds two rows with the database closed and then starts it. Round 0 uses
        // insert times 100 and 101, round 1 uses 102 and 103, round 2 uses 104 and 105. The
        // expected list grows by "1", "2" each time, so rows of earlier rounds are checked again.
        for (int round = 0; round < 3; ++round) {
            // readColumn() serves here to run a statement that returns no rows. The "kept" rows
            // name location 2, which has no row in this new file's location table, and must still
            // keep that number.
            readColumn(path, QStringLiteral("INSERT INTO library(title, locationId, insert_time, state) VALUES "
                                            "('lost %1', -1, %2, 1), ('kept %1', 2, %3, 1)")
                                 .arg(round)
                                 .arg(100 + 2 * round)
                                 .arg(101 + 2 * round));
            start(path);
            expected << QStringLiteral("1") << QStringLiteral("2");
            QCOMPARE(strings(readColumn(path, QStringLiteral("SELECT locationId FROM library ORDER BY fileId"))),
                     expected);
        }
    }

    void failingStepKeepsVersionAndIsRetried()
    {
        // The rung that adds insert_time cannot fill it: the whole rung is
        // undone and its version not written, while the rungs before it stay.
        const QString path = fixture(
            9, {QStringLiteral("CREATE TRIGGER no_ids BEFORE UPDATE OF insert_time ON library "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END")});
        QVERIFY(!path.isEmpty());
        // The step to 10 adds playlist_head and is committed. The next step adds insert_time and
        // then fills it, which the trigger aborts. SQLite can roll back ALTER TABLE, so undoing
        // the step removes the new column too.
        start(path);
        QCOMPARE(configOf(path, QStringLiteral("dbversion")), QStringLiteral("10"));
        QVERIFY(libraryColumns(path).contains(QStringLiteral("playlist_head")));
        QVERIFY(!libraryColumns(path).contains(QStringLiteral("insert_time")));

        readColumn(path, QStringLiteral("DROP TRIGGER no_ids"));
        QVERIFY(!tableNames(path).isEmpty());
        // With the trigger gone, the ladder goes on from the stored 10. It can add insert_time
        // only because the failed attempt left no such column behind.
        start(path);
        QCOMPARE(configOf(path, QStringLiteral("dbversion")), QStringLiteral("14"));
        QCOMPARE(strings(readColumn(path, QStringLiteral("SELECT insert_time = fileId FROM library"))),
                 (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    }

    void columnAlreadyThereDoesNotStopLadder()
    {
        // A rung re-run after an interrupted start finds its column present.
        const QString path = fixture(9, {QStringLiteral("ALTER TABLE library ADD COLUMN playlist_head "
                                                        "TEXT DEFAULT '' NOT NULL")});
        QVERIFY(!path.isEmpty());
        // The stored version is still 9, so the step that adds playlist_head runs although the
        // column exists. This must count as done, unlike the refused update in the test above, or
        // the file would stay at 9 at every start.
        start(path);
        QCOMPARE(configOf(path, QStringLiteral("dbversion")), QStringLiteral("14"));
        QCOMPARE(libraryColumns(path), allLibraryColumns());
    }

    void configValuesRoundTrip_data()
    {
        // The values are ones that would be damaged if they were pasted into the statement:
        // quotes, the %1 markers that QString::arg() replaces, and text that closes the literal
        // and adds a statement of its own.
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QStringLiteral("1");
        QTest::newRow("empty") << QString();
        QTest::newRow("quotes") << QStringLiteral("it's ''quoted'' \"twice\"");
        QTest::newRow("place markers") << QStringLiteral("%2 before %1, %3%2%1");
        QTest::newRow("url-encoded json")
            << QStringLiteral("%7B%22a%22%3A%22b%27c%22%7D");
        QTest::newRow("non-ascii") << QStringLiteral("Grüße – 日本語 – 🎵");
        QTest::newRow("statement") << QStringLiteral("x'); DROP TABLE config; --");
        QTest::newRow("backslashes and newlines") << QStringLiteral("C:\\a\\b\n\tc");
        // 1,048,576 apostrophes, a character that would have to be doubled if the value were
        // written into the SQL text.
        QTest::newRow("one megabyte") << QString(1024 * 1024, QLatin1Char('\''));
    }

    void configValuesRoundTrip()
    {
        QFETCH(QString, value);
        const QString path = newPath();
        auto db = start(path);

        // Insert path.
        db->upsertConfig(QStringLiteral("fresh_key"), value);
        QCOMPARE(db->configValue(QStringLiteral("fresh_key")), value);
        // Must hold for the empty value as well: whether a key exists depends on its row, not on
        // its text.
        QVERIFY(db->hasConfig(QStringLiteral("fresh_key")));
        // Update path, over an existing row.
        db->upsertConfig(QStringLiteral("DownloadTipShowNum"), value);
        QCOMPARE(db->configValue(QStringLiteral("DownloadTipShowNum")), value);
        QCOMPARE(configOf(path, QStringLiteral("DownloadTipShowNum")), value);
        QCOMPARE(readColumn(path, QStringLiteral("SELECT count(*) FROM config WHERE param = 'DownloadTipShowNum'"))
                     .value(0).toInt(), 1);
        // Shows that the "statement" value was stored as text and did not drop the config table.
        QCOMPARE(tableNames(path), kAllTables);
    }

    void numbersAndMissingKeys()
    {
        auto db = start(newPath());
        QCOMPARE(db->configValue(QStringLiteral("no such key")), QString());
        QVERIFY(!db->hasConfig(QStringLiteral("no such key")));
        QCOMPARE(db->getDbVersion(), 13);
        QCOMPARE(db->getParseBtnDownloadTipNumber(), 0);
        db->setParseBtnDownloadTipNumber(4);
        QCOMPARE(db->getParseBtnDownloadTipNumber(), 4);
        QCOMPARE(db->getShowSitesDownloadTip(), 1);
        db->setShowSitesDownloadTip(0);
        QCOMPARE(db->getShowSitesDownloadTip(), 0);
        // A version that is not a number reads as 0, without an error for the caller.
        db->upsertConfig(QStringLiteral("dbversion"), QStringLiteral("x"));
        QCOMPARE(db->getDbVersion(), 0);
    }

    void saveFolders_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("apostrophes") << QStringLiteral("/home/u/Rock 'n' Roll/");
        QTest::newRow("place markers") << QStringLiteral("/home/u/%1 and %2/");
        QTest::newRow("non-ascii") << QStringLiteral("/home/ü/Müsik/日本/");
        QTest::newRow("sql") << QStringLiteral("/x/'); DELETE FROM location; --/");
    }

    void saveFolders()
    {
        QFETCH(QString, folder);
        const QString path = newPath();
        auto db = start(path);

        // -1 means that the folder is not recorded.
        QCOMPARE(db->locationGetId(folder), -1);
        const int id = db->insertLocation(folder);
        // Id 1 belongs to the default folder that the first start inserted.
        QVERIFY(id > 1);
        QCOMPARE(db->locationGetId(folder), id);
        QCOMPARE(db->getLocation(id), folder);
        // A known folder keeps its id and becomes the current one, without a second row: the table
        // then holds just the default folder and this one.
        QCOMPARE(db->useLocationAndGetId(folder), id);
        QCOMPARE(configOf(path, QStringLiteral("CurLocationId")), QString::number(id));
        QCOMPARE(readColumn(path, QStringLiteral("SELECT count(*) FROM location")).value(0).toInt(), 2);
        QCOMPARE(db->getLocation(id + 100), QString());
        // A folder not seen before is inserted by useLocationAndGetId.
        const int other = db->useLocationAndGetId(folder + QStringLiteral("sub/"));
        // The new folder gets the next id, and CurLocationId moves along with it: from 1 to the
        // first folder's id, then to that id plus one.
        QCOMPARE(other, id + 1);
        QCOMPARE(configOf(path, QStringLiteral("CurLocationId")), QString::number(other));
    }

    void lostCurrentLocationReusesRowOne_data()
    {
        QTest::addColumn<QString>("currentLocation"); // null: no row
        QTest::newRow("points at a removed row") << QStringLiteral("7");
        QTest::newRow("missing") << QString();
    }

    void lostCurrentLocationReusesRowOne()
    {
        QFETCH(QString, currentLocation);
        const QString change = currentLocation.isNull()
            ? QStringLiteral("DELETE FROM config WHERE param = 'CurLocationId'")
            : QStringLiteral("UPDATE config SET value = '%1' WHERE param = 'CurLocationId'").arg(currentLocation);
        const QString path = fixture(14, {change});
        QVERIFY(!path.isEmpty());
        // The fixture has its save folder in location row 1, but the setting names row 7 or is
        // absent. The start must write "1" back and leave that single row with its path, not add a
        // folder or replace the recorded one by the default.
        start(path);
        QCOMPARE(configOf(path, QStringLiteral("CurLocationId")), QStringLiteral("1"));
        QCOMPARE(strings(readColumn(path, QStringLiteral("SELECT path FROM location"))),
                 QStringList{m_saveFolder});
        QCOMPARE(StoragePath::Instance()->locationId(QString()), 1);
        QCOMPARE(StoragePath::Instance()->path(false), m_saveFolder);
    }

    void failingStatementIsLogged()
    {
        auto db = start(newPath());
        // An expected message has to be registered before the call that logs it, and the test
        // fails if it never comes. The text must match exactly, including the statement.
        QTest::ignoreMessage(QtDebugMsg, "Database::exec failed INSERT INTO nowhere VALUES(1)");
        QVERIFY(!db->exec(QStringLiteral("INSERT INTO nowhere VALUES(1)")));
        QTest::ignoreMessage(QtDebugMsg,
                             "Database::sqlInsertAndGetLastId SQL exec Error: INSERT INTO nowhere VALUES(2)");
        // A failed insert returns 0, while a failed folder lookup returns -1; callers have to test
        // for the right one.
        QCOMPARE(db->sqlInsertAndGetLastId(QStringLiteral("INSERT INTO nowhere VALUES(2)")), 0);
        // The same database must still run statements after the two failures.
        QVERIFY(db->exec(QStringLiteral("UPDATE config SET value = value")));
    }

    void transactionCoversTheCallingThreadsStatements()
    {
        // Begun on a worker thread, the transaction holds that thread's
        // statements: nothing is seen from outside before the commit.
        const QString path = newPath();
        auto db = start(path);
        QVariantList seenBeforeCommit;
        bool begun = false;
        bool committed = false;
        // The thread only records results, and the checks are made after wait(): a failing QVERIFY
        // just returns from the function it stands in, which here would be the lambda.
        std::unique_ptr<QThread> worker(QThread::create([&] {
            begun = db->transaction();
            db->upsertConfig(QStringLiteral("in_transaction"), QStringLiteral("1"));
            // Runs on a connection of its own between the write and the commit. The write-ahead
            // log lets it read without waiting for the open transaction, and it must find no row
            // yet.
            seenBeforeCommit = readColumn(
                path, QStringLiteral("SELECT value FROM config WHERE param = 'in_transaction'"));
            committed = db->commit();
        }));
        worker->start();
        QVERIFY(worker->wait(30000));
        QVERIFY(begun);
        QVERIFY(committed);
        QCOMPARE(seenBeforeCommit, QVariantList());
        QCOMPARE(configOf(path, QStringLiteral("in_transaction")), QStringLiteral("1"));
    }

    // The lyric files the tag writer wrote stay known from run to run: a
    // file of an earlier version gets their table at its next start, and
    // after the file is opened again each song has its records, the one
    // written last first, a file written again with what it got last.
    void writtenLyricFilesOutliveTheRun()
    {
        const QString path = fixture(14);
        const QString song = QStringLiteral("/music/l'été \"live\".flac");
        // The first hash begins with a zero byte, so it comes back whole only if it is stored as
        // binary data and not as text that ends at a zero.
        const QByteArray first = QByteArray::fromHex("00ff10");
        const QByteArray again = QByteArray::fromHex("ff0000ab");
        {
            auto db = start(path);
            QVERIFY(db->recordWrittenLyricFile(song, {QStringLiteral("/music/l'été \"live\".lrc"), 10, first}));
            QVERIFY(db->recordWrittenLyricFile(song, {QStringLiteral("/music/l'été \"live\".srt"), 20, first}));
            QVERIFY(db->recordWrittenLyricFile(QStringLiteral("/music/other.flac"),
                                               {QStringLiteral("/music/l'été \"live\".lrc"), 30, first}));
            // Same song and same file as the first call, so it replaces that record and makes it
            // the newest. The song then has the .lrc with size 11 followed by the .srt with size
            // 20, while the other song keeps its own record of the same .lrc with size 30.
            QVERIFY(db->recordWrittenLyricFile(song, {QStringLiteral("/music/l'été \"live\".lrc"), 11, again}));
        }
        // A second start on the closed file, so the records below come from disk and not from
        // memory.
        auto db = start(path);
        const QVector<WrittenLyricFile> files = db->writtenLyricFiles(song);
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.at(0).path, QStringLiteral("/music/l'été \"live\".lrc"));
        QCOMPARE(files.at(0).size, qint64(11));
        QCOMPARE(files.at(0).sha256, again);
        QCOMPARE(files.at(1).path, QStringLiteral("/music/l'été \"live\".srt"));
        QCOMPARE(files.at(1).size, qint64(20));
        QCOMPARE(files.at(1).sha256, first);
        QCOMPARE(db->writtenLyricFiles(QStringLiteral("/music/other.flac")).size(), 1);
        // Differs only in the case of one letter: paths are matched exactly, because they may name
        // different files.
        QVERIFY(db->writtenLyricFiles(QStringLiteral("/music/L'été \"live\".flac")).isEmpty());
        // Asked by the file: the songs it was written for, the last first.
        const auto writers = db->lyricFileWriters(QStringLiteral("/music/l'été \"live\".lrc"));
        // Ordered by when they were written, not by size: the song with size 11 comes before the
        // other with 30, as its record was renewed last.
        QCOMPARE(writers.size(), 2);
        QCOMPARE(writers.at(0).first, song);
        QCOMPARE(writers.at(0).second.size, qint64(11));
        QCOMPARE(writers.at(0).second.sha256, again);
        QCOMPARE(writers.at(1).first, QStringLiteral("/music/other.flac"));
        QCOMPARE(writers.at(1).second.size, qint64(30));
        QVERIFY(db->lyricFileWriters(QStringLiteral("/music/L'été \"live\".lrc")).isEmpty());
        QCOMPARE(tableNames(path), kAllTables);
    }

    void badFilesKeepTheApplicationRunning_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("random bytes") << QStringLiteral("random");
        QTest::newRow("folder blocked by a file") << QStringLiteral("blocked");
        QTest::newRow("database is a folder") << QStringLiteral("folder");
    }

    void badFilesKeepTheApplicationRunning()
    {
        QFETCH(QString, kind);
        QString path = newPath();
        QDir().mkpath(QFileInfo(path).path());
        // Three ways for opening to fail: a file that is not a database, a path whose parent
        // folder cannot be made, and a directory in the file's place.
        if (kind == QLatin1String("random")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray noise(64 * 1024, '\0');
            // The fixed seed gives the same 65,536 bytes in each run, so a failure can be
            // repeated.
            QRandomGenerator generator(7);
            for (char &byte : noise)
                byte = char(generator.bounded(256));
            file.write(noise);
        } else if (kind == QLatin1String("blocked")) {
            // An ordinary file named "data" stands where the path below needs a folder, so
            // creating that folder must fail.
            QFile blocker(QFileInfo(path).path() + QStringLiteral("/data"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            path = blocker.fileName() + QStringLiteral("/db/.link.db");
        } else {
            QVERIFY(QDir().mkpath(path));
        }

        // Registered before the start, since a failing statement may already be logged while the
        // database opens. It also demands at least one such message.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Database::exec failed")));
        auto db = start(path);
        QVERIFY(!db->exec(QStringLiteral("SELECT 1 FROM config")));
        // The write cannot succeed, and must neither crash nor be remembered as if it had: the
        // read that follows has to come back empty.
        db->upsertConfig(QStringLiteral("key"), QStringLiteral("value"));
        QCOMPARE(db->configValue(QStringLiteral("key")), QString());
        QCOMPARE(db->locationGetId(QStringLiteral("/x/")), -1);
        // The id is handed out although nothing can be stored, so a positive id does not mean that
        // the row is in the file; only flush() tells.
        const int id = db->libraryWithSnapshotInsert(
            QString(), QString(), 0, 0, 0, QStringLiteral("t"), 1, QStringLiteral("mp3"), QString(),
            1, 1, QStringLiteral("music/t.mp3"), QStringLiteral("00:01"),
            QStringLiteral("https://media.example/t"), QStringLiteral("https://page.example/t"), 0,
            3, QString());
        QVERIFY(id > 0);
        // The row cannot be written, and the flush says so rather than
        // reporting success; closing the database does not wait for it.
        QVERIFY(!db->flush(300));
        // A save folder is still current.
        QVERIFY(!StoragePath::Instance()->path(false).isEmpty());
    }
};

// The class is declared in a source file and uses Q_OBJECT, so its moc output has to be included
// here, after the class.
SONGVANE_TEST_MAIN(TestDatabase)
#include "tst_database.moc"
