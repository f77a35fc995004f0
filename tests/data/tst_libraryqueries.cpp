/*
 * Exercises the library queries of Database: reading rows into items, searching, updating,
 * removing and counting. Each test opens a new database file through newDatabase(), inserts rows
 * with insertRow() and musicRow(), calls the query and compares ids, item fields or stored columns
 * with literal values. Columns that a test does not override take the values of musicRow(), which
 * many expectations rely on. The database is a local of the test, so it is destroyed before
 * cleanup() checks that no SQL connection is left registered.
 */
#include "core/QAESEncryption.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "tests/data/LibraryFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QSqlDatabase>
#include <QTemporaryDir>

#include <memory>

using LibraryFixtures::insertRow;
using LibraryFixtures::musicRow;
using LibraryFixtures::storedValue;

namespace {

// Maps a null item to -1, so a lookup that finds nothing shows up as a failed id comparison
// instead of a null dereference.
int idOf(const LibraryItemPtr &item)
{
    return item ? item->fileId : -1;
}

// Keeps the order of the items, so comparing the result checks the order of the query as well as
// its rows. The items must not be null, since they are dereferenced unchecked.
QVector<int> idsOf(const QVector<LibraryItemPtr> &items)
{
    QVector<int> ids;
    for (const LibraryItemPtr &item : items)
        ids << item->fileId;
    return ids;
}

} // namespace

// Qt Test runs the private slots as tests, apart from the reserved names initTestCase and cleanup.
// A slot whose name ends in _data fills the table for the test of the same name, which then runs
// once per table row.
class TestLibraryQueries : public QObject
{
    Q_OBJECT

private:
    // Deletes the folder and the databases in it when the test object is destroyed.
    QTemporaryDir m_dir;
    // Is not reset between tests, so repeated runs of one data-driven test also get different
    // paths.
    int m_fileCounter = 0;

    // Hands ownership to the caller. The counter is raised before use, so the first call gives
    // db1/.link.db and the next db2/.link.db; no test sees rows of another.
    std::unique_ptr<Database> newDatabase()
    {
        return LibraryFixtures::openDatabase(
            m_dir.filePath(QStringLiteral("db%1/.link.db").arg(++m_fileCounter)));
    }

private slots:
    void initTestCase()
    {
        // A failure here stops the run before the tests, which would have no folder for their
        // databases.
        QVERIFY(m_dir.isValid());
        StoragePath::Instance()->setAnnounceDelay(0);
    }

    void cleanup()
    {
        // Runs after each test and each data row. A connection name still listed means that
        // something outlived the test's Database or that its destructor did not remove the
        // connection.
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    // Gives neighbouring columns different values where it can (quality 320 and spec_quality 128,
    // show_snapshot 0 and is_batch 1), so that a mapper reading the wrong column is noticed.
    // Format, source link, duration, media location and state are not overridden and come from
    // musicRow().
    void rowMapper()
    {
        auto db = newDatabase();
        const int location = db->insertLocation(QStringLiteral("/music/Saved"));
        // The size of 6000000000 lies above the unsigned 32-bit limit of 4294967295, so a
        // conversion to a 32-bit integer on the way in or out would change it.
        QVERIFY(insertRow(*db, musicRow(501, QStringLiteral("Mapped"),
                                        {{QStringLiteral("locationId"), location},
                                         {QStringLiteral("filesize"), 6000000000LL},
                                         {QStringLiteral("createtm"), QStringLiteral("2024-02-29 07:05:59")},
                                         {QStringLiteral("relativepath"), QStringLiteral("music/Mapped.mp3")},
                                         {QStringLiteral("snapshot"), QStringLiteral("snap.png")},
                                         {QStringLiteral("favicon"), QStringLiteral("icon.ico")},
                                         {QStringLiteral("quality"), 320},
                                         {QStringLiteral("spec_quality"), 128},
                                         {QStringLiteral("has_cc"), 7},
                                         {QStringLiteral("show_snapshot"), 0},
                                         {QStringLiteral("is_batch"), 1},
                                         {QStringLiteral("meta"), QStringLiteral("{\"a\":1}")},
                                         {QStringLiteral("playlist_head"), QStringLiteral("list")},
                                         {QStringLiteral("downloadUrl"), QStringLiteral("c3RvcmVk")}})));

        const LibraryItemPtr item = db->libraryGetByFileId(501);
        QVERIFY(item);
        QCOMPARE(item->fileId, 501);
        QCOMPARE(item->title, QStringLiteral("Mapped"));
        QCOMPARE(item->filesize, 6000000000LL);
        QCOMPARE(item->getDownloadedTotalSize(), 6000000000LL);
        QCOMPARE(item->format, QStringLiteral("mp3"));
        QCOMPARE(item->sourceUrl, QStringLiteral("https://page.example/Mapped"));
        QCOMPARE(item->downloadUrl(), QStringLiteral("c3RvcmVk")); // as stored
        QCOMPARE(item->medialocation, int(FILE_MUSIC));
        QCOMPARE(item->locationId, location);
        QCOMPARE(item->state, int(FILE_STATE_NEW));
        QVERIFY(item->isNewFile());
        QCOMPARE(item->duration, QStringLiteral("03:21"));
        // The mapper changes dashes to slashes and cuts the seconds without rounding: 07:05:59
        // becomes 07:05, not 07:06.
        QCOMPARE(item->createtm, QStringLiteral("2024/02/29 07:05"));
        QCOMPARE(item->relativepath, QStringLiteral("music/Mapped.mp3"));
        // Is put together on reading: the folder of the row's locationId, a slash, then
        // relativepath.
        QCOMPARE(item->filePath, QStringLiteral("/music/Saved/music/Mapped.mp3"));
        QCOMPARE(item->snapshot, QStringLiteral("snap.png"));
        QCOMPARE(item->favicon, QStringLiteral("icon.ico"));
        QCOMPARE(item->quality, 320);
        QCOMPARE(item->spec_quality, 128);
        QCOMPARE(item->has_cc, 7);
        QCOMPARE(item->show_snapshot, 0);
        QCOMPARE(item->is_batch, 1);
        QCOMPARE(item->meta, QStringLiteral("{\"a\":1}"));
        QCOMPARE(item->playlist_head, QString()); // selected, not read
        QCOMPARE(item->progressState, 0);
    }

    void filePathOfARow_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("medialocation");
        // The default folder is known only at run time, so the table holds a placeholder that the
        // test replaces before comparing.
        QTest::addColumn<QString>("filePath"); // "<storage>" is the default storage folder

        QTest::newRow("folder without slash") << QStringLiteral("/srv/Media") << int(FILE_MUSIC)
                                              << QStringLiteral("/srv/Media/Song.mp3");
        // The joining slash is added only when the folder lacks one, so both spellings give the
        // same path.
        QTest::newRow("folder with slash") << QStringLiteral("/srv/Media/") << int(FILE_MUSIC)
                                           << QStringLiteral("/srv/Media/Song.mp3");
        // An unfinished download ignores its location and lies in the default storage folder. No
        // slash follows the placeholder, so the default path has to bring its own.
        QTest::newRow("still downloading")
            << QStringLiteral("/srv/Media/") << int(FILE_DOWNLOADING_MUSIC)
            << QStringLiteral("<storage>Song.mp3");
        // The kind is combined with the FILE_M3U8 flag, so recognising a download by comparing the
        // whole value with FILE_DOWNLOADING_VIDEO would miss this row.
        QTest::newRow("still downloading HLS video")
            << QStringLiteral("/srv/Media") << (FILE_DOWNLOADING_VIDEO | FILE_M3U8)
            << QStringLiteral("<storage>Song.mp3");
    }

    void filePathOfARow()
    {
        QFETCH(QString, location);
        QFETCH(int, medialocation);
        QFETCH(QString, filePath);

        auto db = newDatabase();
        const int locationId = db->insertLocation(location);
        QVERIFY(insertRow(*db, musicRow(7, QStringLiteral("Song"),
                                        {{QStringLiteral("locationId"), locationId},
                                         {QStringLiteral("medialocation"), medialocation}})));
        const LibraryItemPtr item = db->libraryGetByFileId(7);
        QVERIFY(item);
        filePath.replace(QStringLiteral("<storage>"), StoragePath::defaultStoragePath());
        QCOMPARE(item->filePath, filePath);
    }

    // Two things hide a row from the readers: state 2 (removed) and a locationId without a stored
    // location, here 99. States 1 (seen) and 3 (new) stay visible. Id 5 is never inserted and
    // stands for an unknown id.
    void rowsNoReaderFinds()
    {
        auto db = newDatabase();
        QVERIFY(insertRow(*db, musicRow(1, QStringLiteral("seen"), {{QStringLiteral("state"), 1}})));
        QVERIFY(insertRow(*db, musicRow(2, QStringLiteral("removed"), {{QStringLiteral("state"), 2}})));
        QVERIFY(insertRow(*db, musicRow(3, QStringLiteral("new"))));
        QVERIFY(insertRow(*db, musicRow(4, QStringLiteral("no folder"),
                                        {{QStringLiteral("locationId"), 99}})));

        QVERIFY(db->libraryGetByFileId(1));
        QVERIFY(!db->libraryGetByFileId(2));
        QVERIFY(db->libraryGetByFileId(3)->isNewFile());
        QVERIFY(!db->libraryGetByFileId(4));
        QVERIFY(!db->libraryGetByFileId(5));
        // The head already filters out rows 2 and 4, and it ends so that further SQL can be
        // appended. Descending order gives 3 before 1.
        QCOMPARE(idsOf(db->librarysGet(Database::libraryItemHead()
                                       + QStringLiteral(" ORDER BY fileId DESC"))),
                 QVector<int>({3, 1}));
        // An empty keyword matches all titles and type 8 sets no limit on the kind, so this lists
        // the visible rows.
        QCOMPARE(db->librarySearchIdsByType(QString(), 8), QVector<int>({1, 3}));
    }

    // Rows an older version or a broken write left behind: nothing may
    // crash, and the row is still delivered.
    void nullColumns()
    {
        auto db = newDatabase();
        QVariantMap nulls;
        // An invalid QVariant is stored as NULL. These entries replace the values that musicRow()
        // would supply for the same columns.
        for (const char *column : {"title", "filesize", "downloadUrl", "sourceUrl", "format",
                                   "medialocation", "duration", "createtm", "relativepath"})
            nulls.insert(QLatin1String(column), QVariant());
        QVERIFY(insertRow(*db, musicRow(12, QString(), nulls)));

        const LibraryItemPtr item = db->libraryGetByFileId(12);
        QVERIFY(item);
        // QString treats a null and an empty string as equal, so this accepts either one from the
        // mapper.
        QCOMPARE(item->title, QString());
        QCOMPARE(item->filesize, qint64(0));
        QCOMPARE(item->createtm, QString());
        QCOMPARE(item->medialocation, 0);
        // The row keeps the default location, id 1. With relativepath NULL the path shrinks to
        // that folder with its closing slash, and a NULL medialocation read as 0 does not count as
        // downloading.
        QString folder = db->getLocation(1);
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        QCOMPARE(item->filePath, folder);
    }

    // A finished download is filed with its relative path. An apostrophe in
    // the name must not break the statement: the row would stay marked as
    // downloading and the clean-up at the next start would remove it.
    void finishedDownloadIsFiled_data()
    {
        QTest::addColumn<QString>("relativepath");
        QTest::addColumn<QString>("duration");
        QTest::newRow("plain") << QStringLiteral("Song.mp3") << QStringLiteral("03:21");
        QTest::newRow("apostrophe") << QStringLiteral("Don't Stop.mp3") << QStringLiteral("03:21");
        // Puts quotes into both texts: an apostrophe in the path, an apostrophe and a double quote
        // in the duration.
        QTest::newRow("apostrophe in folder and duration")
            << QStringLiteral("video/Rock 'n' Roll/It's.mp4") << QStringLiteral("1'02\"");
        // Pasted between quotes, this path would end the literal and set state to 2, hiding the
        // row. The duration holds %1 and %2, which a statement built by chained QString::arg()
        // calls would fill in as placeholders.
        QTest::newRow("statement text") << QStringLiteral("a', state=2, relativepath='b.mp3")
                                        << QStringLiteral("%1 %2");
    }

    void finishedDownloadIsFiled()
    {
        QFETCH(QString, relativepath);
        QFETCH(QString, duration);

        auto db = newDatabase();
        // Starts as a download with a creation time in 2001, so the checks below can tell that the
        // update changed both the kind and the time.
        QVERIFY(insertRow(*db, musicRow(40, QStringLiteral("Song"),
                                        {{QStringLiteral("medialocation"), int(FILE_DOWNLOADING_MUSIC)},
                                         {QStringLiteral("createtm"), QStringLiteral("2001-01-01 00:00:00")}})));

        db->libraryUpdateFileSizeTypeAndRelativePath(40, 7000000000LL, FILE_MUSIC, relativepath,
                                                     duration);
        // Has to follow the update: it removes rows still marked as downloading, so row 40
        // survives only if the update really reached it.
        db->libraryRemoveDownloading();

        const LibraryItemPtr item = db->libraryGetByFileId(40);
        QVERIFY(item);
        QCOMPARE(item->medialocation, int(FILE_MUSIC));
        QCOMPARE(item->relativepath, relativepath);
        QCOMPARE(item->duration, duration);
        QCOMPARE(item->filesize, 7000000000LL);
        // Comparing text works because the format is year first with zero-padded fields, so
        // alphabetical order is also time order. The right side is the inserted time as the mapper
        // would show it.
        QVERIFY(item->createtm > QStringLiteral("2001/01/01 00:00"));
    }

    // Walks one database through the ways of removing a row. The steps build on each other, so
    // each expected list holds what the earlier steps left.
    void removals()
    {
        auto db = newDatabase();
        for (int id = 1; id <= 8; ++id)
            QVERIFY(insertRow(*db, musicRow(id, QStringLiteral("Song %1").arg(id))));
        QVERIFY(insertRow(*db, musicRow(9, QStringLiteral("Unfinished"),
                                        {{QStringLiteral("medialocation"), int(FILE_DOWNLOADING_VIDEO)}})));
        // Type 8 includes unfinished downloads, which is why row 9 is listed until
        // libraryRemoveDownloading() runs.
        const auto presentIds = [&db] {
            return db->librarySearchIdsByType(QString(), 8);
        };

        // An empty list must leave the library as it is.
        db->libraryRemoveFiles({});
        QCOMPARE(presentIds(), QVector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9}));
        db->libraryRemoveFiles({5, 7});
        QCOMPARE(presentIds(), QVector<int>({1, 2, 3, 4, 6, 8, 9}));
        db->libraryRemoveFile(2);
        db->libraryRemoveDownloading();
        // Row 2 went by its id and row 9 because it was still downloading; finished rows are
        // untouched.
        QCOMPARE(presentIds(), QVector<int>({1, 3, 4, 6, 8}));
        db->libraryChangeFileState(3, FILE_STATE_SEEN);
        QCOMPARE(db->libraryGetByFileId(3)->state, int(FILE_STATE_SEEN));
        db->libraryChangeFileState(4, FILE_STATE_REMOVED);
        QCOMPARE(presentIds(), QVector<int>({1, 3, 6, 8}));
        // A removed row stays removed: its file is gone.
        for (FILE_STATE state : {FILE_STATE_SEEN, FILE_STATE_NEW})
            db->libraryChangeFileState(5, state);
        QCOMPARE(presentIds(), QVector<int>({1, 3, 6, 8}));
        // Removal never deletes.
        QCOMPARE(storedValue(*db, 5, QStringLiteral("state")).toInt(), 2);
        // storedValue() is used because the readers hide removed rows. The row still exists, with
        // state 2.
        QCOMPARE(storedValue(*db, 9, QStringLiteral("state")).toInt(), 2);
    }

    // Only the location id changes, not the stored relative path. The file path follows because it
    // is built on reading: /srv/Other, a slash and Song.mp3.
    void sizeAndFolderUpdates()
    {
        auto db = newDatabase();
        QVERIFY(insertRow(*db, musicRow(3, QStringLiteral("Song"))));
        const int other = db->insertLocation(QStringLiteral("/srv/Other"));
        db->libraryUpdateFileSize(3, 9000000000LL);
        db->libraryUpdateLocationId(3, other);
        const LibraryItemPtr item = db->libraryGetByFileId(3);
        QCOMPARE(item->filesize, 9000000000LL);
        QCOMPARE(item->locationId, other);
        QCOMPARE(item->filePath, QStringLiteral("/srv/Other/Song.mp3"));
    }

    // Needs two title columns because libraryUpdate() filters the title before storing it.
    void updateOfManyColumns_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("storedTitle");

        QTest::newRow("plain") << QStringLiteral("Song") << QStringLiteral("Song");
        QTest::newRow("apostrophe") << QStringLiteral("Don't Stop") << QStringLiteral("Don't Stop");
        // Only the emoji is dropped; the spaces on both sides stay, which leaves two in a row.
        QTest::newRow("emoji") << QStringLiteral("Party \U0001F389 Time")
                               << QStringLiteral("Party  Time");
        // The combining accent U+0301 after the plain a has to survive as well, and so does the
        // underscore.
        QTest::newRow("letters, marks and digits of any script")
            << QStringLiteral("Café naïve 日本 ١٢ a\u0301_x") << QStringLiteral("Café naïve 日本 ١٢ a\u0301_x");
        // The symbols +, $, = and © go, while brackets, dash, quotes and & count as punctuation
        // and stay. Spaces are neither merged nor trimmed: "B + $5 = ©" becomes "B", two spaces,
        // "5", two spaces.
        QTest::newRow("punctuation stays, symbols go")
            << QStringLiteral("(Live) – \"A\" & B + $5 = ©") << QStringLiteral("(Live) – \"A\" & B  5  ");
    }

    void updateOfManyColumns()
    {
        QFETCH(QString, title);
        QFETCH(QString, storedTitle);

        auto db = newDatabase();
        QVERIFY(insertRow(*db, musicRow(8, QStringLiteral("Old"),
                                        {{QStringLiteral("favicon"), QStringLiteral("old.ico")}})));
        const QString link = QStringLiteral("https://media.example/it's?a=1&b='2'");
        // Arguments are matched by position. After the icon come quality 720, has_cc 1 and
        // show_snapshot 0, then the kind and the meta text. Apostrophes sit in each text except,
        // in some data rows, the title.
        db->libraryUpdate(8, QStringLiteral("1'02"), link, title, 5000000000LL,
                          QStringLiteral("snap's.png"), QStringLiteral("fav'.ico"), 720, 1, 0,
                          FILE_VIDEO, QStringLiteral("{\"t\":\"it's\"}"));

        const LibraryItemPtr item = db->libraryGetByFileId(8);
        QVERIFY(item);
        QCOMPARE(item->title, storedTitle);
        QCOMPARE(item->duration, QStringLiteral("1'02"));
        // downloadUrl() returns the enciphered text as stored, and a caller has to decode it with
        // the same key. Comparing with a second encoding works because the same link and key give
        // the same text.
        QCOMPARE(item->downloadUrl(), aes_encoder(link, Database::kLinkKey));
        QCOMPARE(aes_decoder(item->downloadUrl(), Database::kLinkKey), link);
        QCOMPARE(item->filesize, 5000000000LL);
        QCOMPARE(item->snapshot, QStringLiteral("snap's.png"));
        QCOMPARE(item->favicon, QStringLiteral("fav'.ico"));
        QCOMPARE(item->quality, 720);
        QCOMPARE(item->has_cc, 1);
        QCOMPARE(item->show_snapshot, 0);
        QCOMPARE(item->medialocation, int(FILE_VIDEO));
        QCOMPARE(item->meta, QStringLiteral("{\"t\":\"it's\"}"));
    }

    // An empty icon means "leave the stored one", unlike the snapshot and meta texts, which are
    // overwritten with empty ones. The new title proves that the update itself went through.
    void updateWithoutSiteIconKeepsIt()
    {
        auto db = newDatabase();
        QVERIFY(insertRow(*db, musicRow(8, QStringLiteral("Old"),
                                        {{QStringLiteral("favicon"), QStringLiteral("old.ico")}})));
        db->libraryUpdate(8, QString(), QString(), QStringLiteral("New"), 1, QString(), QString(),
                          0, 0, 1, FILE_MUSIC, QString());
        const LibraryItemPtr item = db->libraryGetByFileId(8);
        QVERIFY(item);
        QCOMPARE(item->title, QStringLiteral("New"));
        QCOMPARE(item->favicon, QStringLiteral("old.ico"));
        // The NOT NULL text columns take the empty texts.
        QCOMPARE(item->snapshot, QString());
        QCOMPARE(item->meta, QString());
    }

    // Reads the columns with storedValue() instead of the mapper, so the checks see exactly what
    // the update wrote, including the combined kind and flag.
    void durationAndLinkUpdate()
    {
        auto db = newDatabase();
        QVERIFY(insertRow(*db, musicRow(8, QStringLiteral("Song"))));
        const QString link = QStringLiteral("https://media.example/o'clock.m3u8");
        db->libraryUpdateDurationAndDownloadUrl(8, QStringLiteral("4'33"), link,
                                                FILE_VIDEO | FILE_M3U8);
        QCOMPARE(storedValue(*db, 8, QStringLiteral("duration")).toString(), QStringLiteral("4'33"));
        QCOMPARE(storedValue(*db, 8, QStringLiteral("medialocation")).toInt(), FILE_VIDEO | FILE_M3U8);
        QCOMPARE(storedValue(*db, 8, QStringLiteral("downloadUrl")).toString(),
                 aes_encoder(link, Database::kLinkKey));
    }

    // Types 0 and 8 both mean every kind, downloads and images included. Types 1, 2 and 4 select
    // finished music, video and subtitles. "Don't" misses row 2, whose title has no apostrophe,
    // and row 6 is never found because it is removed.
    void titleSearch_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVector<int>>("ids");
        // Expected from the search that takes no type: finished music and video only, so it stays
        // the same whichever type the data row asks for.
        QTest::addColumn<QVector<int>>("finishedMusicAndVideo");

        // Rows, oldest first: 1 music "Don't Stop", 2 video "dont stop live",
        // 3 subtitles "Don't Stop", 4 downloading music "Don't Stop (2)",
        // 5 image "Don't Stop cover", 6 removed music "Don't Stop".
        QTest::newRow("quote, every kind") << QStringLiteral("Don't") << 8
                                           << QVector<int>{1, 3, 4, 5} << QVector<int>{1};
        // Upper-case STOP finds "Stop" as well as "stop", so letter case does not matter.
        QTest::newRow("any case, every kind") << QStringLiteral("STOP") << 0
                                              << QVector<int>{1, 2, 3, 4, 5} << QVector<int>{1, 2};
        QTest::newRow("music") << QStringLiteral("stop") << 1 << QVector<int>{1} << QVector<int>{1, 2};
        QTest::newRow("video") << QStringLiteral("stop") << 2 << QVector<int>{2} << QVector<int>{1, 2};
        QTest::newRow("subtitles") << QStringLiteral("stop") << 4 << QVector<int>{3} << QVector<int>{1, 2};
        // The type is a sum of bits: 7 is 1 + 2 + 4. Row 4 is still downloading and row 5 is an
        // image, so neither belongs to it.
        QTest::newRow("finished music, video and subtitles")
            << QStringLiteral("stop") << 7 << QVector<int>{1, 2, 3} << QVector<int>{1, 2};
        // Pasted into the statement, this keyword would make the condition true for all rows;
        // taken as a title part, it matches none.
        QTest::newRow("statement text") << QStringLiteral("' OR 1=1 --") << 8 << QVector<int>{}
                                        << QVector<int>{};
        QTest::newRow("nothing") << QStringLiteral("Waltz") << 8 << QVector<int>{} << QVector<int>{};
    }

    void titleSearch()
    {
        QFETCH(QString, keyword);
        QFETCH(int, type);
        QFETCH(QVector<int>, ids);
        QFETCH(QVector<int>, finishedMusicAndVideo);

        auto db = newDatabase();
        // State 3 is a new file. The seconds are 10 + id * 5, from 15 for row 1 to 40 for row 6:
        // always two digits, so the times sort as text in the order of the ids.
        const auto row = [&db](int id, const QString &title, int kind, int state = 3) {
            return insertRow(*db, musicRow(id, title,
                                           {{QStringLiteral("medialocation"), kind},
                                            {QStringLiteral("state"), state},
                                            {QStringLiteral("createtm"),
                                             QStringLiteral("2024-01-01 10:00:%1").arg(10 + id * 5)}}));
        };
        // Stored newest first, so the search's own order shows.
        QVERIFY(row(6, QStringLiteral("Don't Stop"), FILE_MUSIC, 2));
        QVERIFY(row(5, QStringLiteral("Don't Stop cover"), FILE_PHOTO));
        QVERIFY(row(4, QStringLiteral("Don't Stop (2)"), FILE_DOWNLOADING_MUSIC));
        QVERIFY(row(3, QStringLiteral("Don't Stop"), FILE_SUBTITLES));
        QVERIFY(row(2, QStringLiteral("dont stop live"), FILE_VIDEO));
        QVERIFY(row(1, QStringLiteral("Don't Stop"), FILE_MUSIC));

        QCOMPARE(db->librarySearchIdsByType(keyword, type), ids);
        // The id search and the item search must agree on both the rows and their order.
        QCOMPARE(idsOf(db->librarySearchItemsByTitleAndType(keyword, type)), ids);
        QCOMPARE(db->librarySearchFileIdsByTitleAndType(keyword), finishedMusicAndVideo);
    }

    void titleSearchTakesWildcardsLiterally_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QVector<int>>("ids");

        // Rows: 1 "Track a_b", 2 "Track axb", 3 "100% Pure", 4 "100 Pure",
        // 5 "back\slash", 6 "backslash".
        QTest::newRow("underscore") << QStringLiteral("a_b") << QVector<int>{1};
        // As a LIKE wildcard the % would also let row 4, "100 Pure", match.
        QTest::newRow("percent") << QStringLiteral("100%") << QVector<int>{3};
        // The keyword is k, one backslash, s. The escape character has to be escaped itself, or
        // the search would not find the backslash in row 5.
        QTest::newRow("escape character") << QStringLiteral("k\\s") << QVector<int>{5};
        QTest::newRow("plain text still matches") << QStringLiteral("100") << QVector<int>{3, 4};
    }

    void titleSearchTakesWildcardsLiterally()
    {
        QFETCH(QString, keyword);
        QFETCH(QVector<int>, ids);

        auto db = newDatabase();
        const QStringList titles = {QStringLiteral("Track a_b"), QStringLiteral("Track axb"),
                                    QStringLiteral("100% Pure"),  QStringLiteral("100 Pure"),
                                    QStringLiteral("back\\slash"), QStringLiteral("backslash")};
        for (int i = 0; i < titles.size(); ++i) {
            // Ids follow the list, starting at 1, and the creation times rise with them, so the
            // expected ids are in ascending order.
            QVERIFY(insertRow(*db, musicRow(i + 1, titles.at(i),
                                            {{QStringLiteral("createtm"),
                                              QStringLiteral("2024-01-01 10:00:%1").arg(10 + i)}})));
        }

        QCOMPARE(db->librarySearchIdsByType(keyword, 8), ids);
        // The rows are finished music by default, so type 1, type 8 and the search without a type
        // must give the same ids.
        QCOMPARE(idsOf(db->librarySearchItemsByTitleAndType(keyword, 1)), ids);
        QCOMPARE(db->librarySearchFileIdsByTitleAndType(keyword), ids);
    }

    // The caller passes the plain link in both cases: the lookup finds it whether the column holds
    // the enciphered or the plain text.
    void linkLookups()
    {
        auto db = newDatabase();
        const QString link = QStringLiteral("https://media.example/it's.mp3");
        QVERIFY(insertRow(*db, musicRow(1, QStringLiteral("Enciphered"),
                                        {{QStringLiteral("downloadUrl"), aes_encoder(link, Database::kLinkKey)},
                                         {QStringLiteral("sourceUrl"), QStringLiteral("https://page.example/o'k")}})));
        QVERIFY(insertRow(*db, musicRow(2, QStringLiteral("Plain"),
                                        {{QStringLiteral("downloadUrl"), QStringLiteral("https://old.example/a.mp3")}})));

        QCOMPARE(idOf(db->libraryGetByDownloadUrl(link)), 1);
        QCOMPARE(idOf(db->libraryGetByDownloadUrl(QStringLiteral("https://old.example/a.mp3"))), 2);
        QVERIFY(!db->libraryGetByDownloadUrl(QStringLiteral("https://media.example/other.mp3")));
        QCOMPARE(idOf(db->libraryGetBySourceUrl(QStringLiteral("https://page.example/o'k"))), 1);
        // This is the stored link cut off at its apostrophe. It must not match, because the
        // comparison covers the whole link.
        QVERIFY(!db->libraryGetBySourceUrl(QStringLiteral("https://page.example/o")));
    }

    // In a subtitle row has_cc holds the fileId of the video it belongs to. Rows 11 and 12 both
    // point at video 10, and the vtt one is expected. Asking for 11 gives nothing, since no row
    // points at it.
    void subtitlesOfAVideo()
    {
        auto db = newDatabase();
        QVERIFY(insertRow(*db, musicRow(10, QStringLiteral("Film"),
                                        {{QStringLiteral("medialocation"), int(FILE_VIDEO)}})));
        QVERIFY(insertRow(*db, musicRow(11, QStringLiteral("Film srt"),
                                        {{QStringLiteral("medialocation"), int(FILE_SUBTITLES)},
                                         {QStringLiteral("has_cc"), 10},
                                         {QStringLiteral("format"), QStringLiteral("srt")}})));
        QVERIFY(insertRow(*db, musicRow(12, QStringLiteral("Film vtt"),
                                        {{QStringLiteral("medialocation"), int(FILE_SUBTITLES)},
                                         {QStringLiteral("has_cc"), 10},
                                         {QStringLiteral("format"), QStringLiteral("vtt")}})));
        QCOMPARE(idOf(db->libraryVideoFileIdGetSubtitles(10)), 12);
        QVERIFY(!db->libraryVideoFileIdGetSubtitles(11));
    }

    void relativePathsOfRows()
    {
        auto db = newDatabase();
        QVERIFY(insertRow(*db, musicRow(30, QStringLiteral("c"))));
        QVERIFY(insertRow(*db, musicRow(10, QStringLiteral("a"), {{QStringLiteral("state"), 2}})));
        QVERIFY(insertRow(*db, musicRow(20, QStringLiteral("b"), {{QStringLiteral("locationId"), 99}})));
        QVERIFY(insertRow(*db, musicRow(40, QStringLiteral("d"))));

        // The paths come in the order the rows were inserted (30, 10, 40), not in the order asked
        // for, so a caller cannot pair them with its ids by position. Row 10 is included although
        // removed; row 20 is missing because its location is unknown.
        QCOMPARE(db->getFilePathsByFileIds({40, 10, 20, 30}),
                 QVector<QString>({QStringLiteral("c.mp3"), QStringLiteral("a.mp3"),
                                   QStringLiteral("d.mp3")}));
        QCOMPARE(db->getFilePathsByFileIds({}), QVector<QString>());
    }

    void countsAndLastIndex()
    {
        auto db = newDatabase();
        // -1 tells an empty library from one with rows.
        QCOMPARE(db->getLibraryLastIndex(), -1);
        QVERIFY(insertRow(*db, musicRow(1, QStringLiteral("a"))));
        QVERIFY(insertRow(*db, musicRow(2, QStringLiteral("b"))));
        QCOMPARE(db->getLibraryLastIndex(), 2);
        QCOMPARE(db->librarysCount(QStringLiteral("SELECT count(*) AS count FROM library")), 2);
        // Two titles make two groups with a count of 1 each. The result is the count column of the
        // first row, not the number of rows.
        QCOMPARE(db->librarysCount(QStringLiteral(
                     "SELECT count(*) AS count FROM library GROUP BY title ORDER BY title")),
                 1);
        // A valid statement without a result row counts as 0.
        QCOMPARE(db->librarysCount(QStringLiteral("SELECT 1 AS count FROM library WHERE 0")), 0);
        // Has to be set before the call that logs. Qt Test compares the text exactly and fails the
        // test if the message does not appear.
        QTest::ignoreMessage(QtDebugMsg, "Database::librarysCount exec Sql Error SELEKT");
        QCOMPARE(db->librarysCount(QStringLiteral("SELEKT")), 0);
    }

    void failedStatementsGiveNoRows()
    {
        auto db = newDatabase();
        QVERIFY(insertRow(*db, musicRow(1, QStringLiteral("a"))));
        QVERIFY(!db->libraryItemGet(QStringLiteral("SELECT * FROM nowhere")));
        QVERIFY(db->librarysGet(QStringLiteral("SELECT * FROM nowhere")).isEmpty());
        // Unlike the two statements above, this one is valid but matches nothing. Appending AND
        // works because the head ends inside its WHERE condition.
        QVERIFY(db->librarysGet(Database::libraryItemHead() + QStringLiteral(" AND 0")).isEmpty());
    }
};

// The moc file included after this is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object, through which Qt Test finds the slots, would be undefined.
SONGVANE_TEST_MAIN(TestLibraryQueries)
#include "tst_libraryqueries.moc"
