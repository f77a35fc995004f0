// The tag cache table and the remembered add-files folder, on the
// application's real SQLite file.
#include "core/Config.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "lyrics/ID3Config.h"
#include "lyrics/ID3Database.h"
#include "lyrics/ID3Info.h"
#include "tests/data/DatabaseFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// DatabaseFixtures gets the file's path and reads the stored rows itself, so those checks do not
// lean on the ID3Database functions being tested.
QString dbPath()
{
    return StoragePath::defaultDBPathName();
}

// Fills in fixed values for everything the tests do not vary. The result is handed back unchecked,
// because emptyPathNotStored expects a refusal.
bool insert(const QString &path, const QString &title = QStringLiteral("T"),
            const QString &track = QString())
{
    return ID3Database::insertID3Record(title, "00:03:25", "2001", "Artist", "Album", path, "/c/cover.jpg",
                                        "Pop", track);
}

// One transaction around all rows spares SQLite a commit to disk for each, which counts with 995
// of them. On a freshly emptied table, row number i belongs to "/m/i.mp3".
void insertMany(int count)
{
    QVERIFY(Database::Instance()->transaction());
    for (int i = 1; i <= count; ++i)
        QVERIFY(insert(QStringLiteral("/m/%1.mp3").arg(i)));
    QVERIFY(Database::Instance()->commit());
}

// Sorted by row number, so the first value is the oldest row and the last the newest.
QVariantList ids()
{
    return DatabaseFixtures::readColumn(dbPath(), "SELECT id FROM id3_files ORDER BY id");
}
} // namespace

// All tests share one database file and one table. initTestCase first checks the state without the
// table and then creates it; init empties it before each test, so a test can count on no rows and
// on numbering from 1.
class TestID3Database : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Database::Instance();
        // These checks only work before createID3Table. A missing table is counted as -1, which
        // keeps it apart from an empty one with 0, and removing rows from it reports failure.
        QVERIFY(!ID3Database::isTableExists("id3_files"));
        QCOMPARE(ID3Database::getID3RecordCount(), -1);
        QVERIFY(!ID3Database::removeFrontRecords(3));
        QVERIFY(ID3Database::createID3Table());
    }

    // Emptying also restarts the row numbers, on which the ids expected in trimOldestFirst and
    // removeAll rest.
    void init() { QVERIFY(ID3Database::removeAllID3Records()); }

    void schema()
    {
        QVERIFY(ID3Database::isTableExists("id3_files"));
        // The name is compared with its case, although SQLite itself would accept either spelling
        // in a query. The next check rules out a match on part of a name.
        QVERIFY(!ID3Database::isTableExists("ID3_FILES"));
        QVERIFY(!ID3Database::isTableExists("id3"));
        // cid is the column's position in the table, so the list below fixes the order of the
        // columns as well as their names.
        const QVariantList columns = DatabaseFixtures::readColumn(
            dbPath(), "SELECT name FROM pragma_table_info('id3_files') ORDER BY cid");
        QStringList names;
        for (const QVariant &c : columns)
            names << c.toString();
        QCOMPARE(names, QStringList({"id", "title", "duration", "date", "artist", "album", "file_path",
                                     "cover_path", "genre", "track_number", "created_at", "updated_at"}));
        // sqlite_master keeps the text of the CREATE TABLE statement, so this looks into the
        // statement itself.
        const QString sql = DatabaseFixtures::readColumn(
            dbPath(), "SELECT sql FROM sqlite_master WHERE name = 'id3_files'").value(0).toString();
        QVERIFY(sql.contains("'3/12'"));

        // A closed main connection lists no table.
        QSqlDatabase main = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
        main.close();
        // Must be announced before the call that logs it; the test also fails if the warning never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, "Database is not open");
        QVERIFY(!ID3Database::isTableExists("id3_files"));
        QVERIFY(main.open());
        QVERIFY(ID3Database::isTableExists("id3_files"));
    }

    // A second start finds the table and keeps its rows.
    void secondStart()
    {
        QVERIFY(insert("/m/a.mp3"));
        QVERIFY(ID3Database::createID3Table());
        QCOMPARE(ID3Database::getID3RecordCount(), 1);
        QCOMPARE(DatabaseFixtures::readColumn(dbPath(), "SELECT count(*) FROM sqlite_master WHERE name = 'id3_files'")
                     .value(0).toInt(), 1);
    }

    // The title holds both kinds of quote, a semicolon and SQL words, the path an apostrophe. They
    // come back unchanged only if values are kept apart from the statement's own text.
    void roundTrip()
    {
        QVERIFY(ID3Database::insertID3Record("It's \"quoted\"; DROP TABLE id3_files", "00:03:25", "2001-05",
                                             QString::fromUtf8("Björk"), "Album", "/m/O'Brien.flac",
                                             "/c/cover.jpg", "Pop", "3/12"));
        // The map is keyed by file path, and its records belong to the caller, hence the
        // qDeleteAll once they have been compared.
        const QMap<QString, ID3Info *> records = ID3Database::getAllID3Records();
        QCOMPARE(records.size(), 1);
        const ID3Info *info = records.value("/m/O'Brien.flac");
        QVERIFY(info);
        QCOMPARE(info->title, QStringLiteral("It's \"quoted\"; DROP TABLE id3_files"));
        QCOMPARE(info->duration, QStringLiteral("00:03:25"));
        QCOMPARE(info->date, QStringLiteral("2001-05"));
        QCOMPARE(info->artist, QString::fromUtf8("Björk"));
        QCOMPARE(info->album, QStringLiteral("Album"));
        QCOMPARE(info->path, QStringLiteral("/m/O'Brien.flac"));
        QCOMPARE(info->localCover, QStringLiteral("/c/cover.jpg"));
        QCOMPARE(info->genre, QStringLiteral("Pop"));
        QCOMPARE(info->id, -1);  // the row number is not a record id
        QCOMPARE(info->state, StateMissing);
        qDeleteAll(records);
        // insertID3Record is given no time, yet the row must carry one.
        const QVariantList created = DatabaseFixtures::readColumn(dbPath(), "SELECT created_at FROM id3_files");
        QVERIFY(!created.value(0).toString().isEmpty());
    }

    // The stored text is split at the slashes: the first part is trackMin, the second trackMax,
    // and a part that is absent gives an empty string. "/12" therefore has only a maximum, and the
    // final 1 of "3/12/1" is dropped.
    void trackNumbers_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("trackMin");
        QTest::addColumn<QString>("trackMax");
        QTest::newRow("3/12") << "3/12" << "3" << "12";
        QTest::newRow("3") << "3" << "3" << "";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("/12") << "/12" << "" << "12";
        QTest::newRow("3/12/1") << "3/12/1" << "3" << "12";
    }

    void trackNumbers()
    {
        QFETCH(QString, stored);
        QFETCH(QString, trackMin);
        QFETCH(QString, trackMax);
        QVERIFY(insert("/m/t.mp3", "T", stored));
        const QMap<QString, ID3Info *> records = ID3Database::getAllID3Records();
        QCOMPARE(records.value("/m/t.mp3")->trackMin, trackMin);
        QCOMPARE(records.value("/m/t.mp3")->trackMax, trackMax);
        qDeleteAll(records);
    }

    // Three inserts over two paths give two entries, and "/m/a.mp3" carries the title inserted
    // last.
    void laterRowWins()
    {
        QVERIFY(insert("/m/a.mp3", "first"));
        QVERIFY(insert("/m/b.mp3", "other"));
        QVERIFY(insert("/m/a.mp3", "second"));
        const QMap<QString, ID3Info *> records = ID3Database::getAllID3Records();
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.value("/m/a.mp3")->title, QStringLiteral("second"));
        qDeleteAll(records);
    }

    // Both a null and an empty string are refused. The count of 0, not -1, shows that the table is
    // still there.
    void emptyPathNotStored()
    {
        QVERIFY(!insert(QString()));
        QVERIFY(!insert(""));
        QCOMPARE(ID3Database::getID3RecordCount(), 0);
    }

    // With 995 rows stored and 10 to save, the 5 oldest go first, so the
    // table holds 1000 rows afterwards.
    void trimOldestFirst()
    {
        insertMany(995);
        const int toSave = 10;
        // 995 + 10 - 1000 = 5 rows too many.
        const int excess = ID3Database::getID3RecordCount() + toSave - 1000;
        QCOMPARE(excess, 5);
        QVERIFY(ID3Database::removeFrontRecords(excess));
        // The rows were numbered 1 to 995. With 1 to 5 gone, 6 is the oldest and 990 are left.
        QCOMPARE(ids().value(0).toInt(), 6);
        QCOMPARE(ID3Database::getID3RecordCount(), 990);
        for (int i = 0; i < toSave; ++i)
            QVERIFY(insert(QStringLiteral("/new/%1.mp3").arg(i)));
        QCOMPARE(ID3Database::getID3RecordCount(), 1000);
        QCOMPARE(ids().value(0).toInt(), 6);
        // The ten new rows take the numbers 996 to 1005, and 6 to 1005 makes exactly 1000 rows.
        QCOMPARE(ids().last().toInt(), 1005);

        // More than there are removes them all.
        QVERIFY(ID3Database::removeFrontRecords(5000));
        QCOMPARE(ID3Database::getID3RecordCount(), 0);
    }

    // Emptying the table starts the row numbers again from 1.
    void removeAll()
    {
        insertMany(3);
        QVERIFY(ID3Database::removeAllID3Records());
        QCOMPARE(ID3Database::getID3RecordCount(), 0);
        QVERIFY(insert("/m/a.mp3"));
        // A counter that was not reset would have numbered this row 4, after the three before it.
        QCOMPARE(ids(), QVariantList({1}));
    }

    // Each step builds on the one before: no music folder, then an existing one, then a remembered
    // folder that is missing, and last one that exists. The folder returned and the value stored
    // are checked separately because they may differ.
    void lastAddFileDir()
    {
        // A fresh home has no music folder: the choosers start at home, and
        // the stored default stays the music folder.
        const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        QVERIFY(!music.isEmpty());
        QVERIFY(!QFileInfo::exists(music));
        // Nothing is stored yet. The first call to lastAddFileDir saves the music folder as the
        // default, although it returns the home folder, so this check has to come before it.
        QCOMPARE(Config::Instance()->getConfigValue("lastFileDir"), QString());
        QCOMPARE(ID3Config::instance()->lastAddFileDir(), QDir::homePath());
        QCOMPARE(DatabaseFixtures::readColumn(dbPath(), "SELECT value FROM config WHERE param = 'lastFileDir'"),
                 QVariantList({music}));

        // The stored value stays as it was; creating the folder is enough to change the answer, so
        // existence is checked on each call.
        QVERIFY(QDir().mkpath(music));
        QCOMPARE(ID3Config::instance()->lastAddFileDir(), music);

        // A folder used last time that is gone gives the music folder; the
        // stored value is kept for when it comes back.
        ID3Config::instance()->setLastAddFileDir("/home/user/Songs 'n' more");
        // The remembered folder does not exist, so the answer falls back while the setting keeps
        // it. The apostrophes in the name must survive being stored too.
        QCOMPARE(ID3Config::instance()->lastAddFileDir(), music);
        QCOMPARE(Config::Instance()->getConfigValue("lastFileDir"), QStringLiteral("/home/user/Songs 'n' more"));

        // The same kind of name, this time for a folder that exists, so it is returned as it was
        // set.
        const QString songs = QDir::homePath() + QStringLiteral("/Songs 'n' more");
        QVERIFY(QDir().mkpath(songs));
        ID3Config::instance()->setLastAddFileDir(songs);
        QCOMPARE(ID3Config::instance()->lastAddFileDir(), songs);
        QCOMPARE(ID3Config::instance(), ID3Config::instance());
    }
};

SONGVANE_TEST_MAIN(TestID3Database)
#include "tst_id3database.moc"
