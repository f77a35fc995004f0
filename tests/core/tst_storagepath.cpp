/*
 * Tests the path builders, the language file and the save-folder handling of StoragePath on real
 * folders. Qt Test runs the slots in the order they are declared, and that order counts:
 * startDatabase() lets the announcement made at start-up pass before the tests that count
 * announcements. StoragePath and Database are singletons, so the current location and the stored
 * rows carry over from one test to the next. sGlobalLocationChange is checked directly after a
 * call, while sUseLocation mostly arrives through the event loop and is waited for.
 */
#include "core/StoragePath.h"
#include "data/Database.h"
#include "data/LibraryItem.h"
#include "tests/support/TestEnvironment.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

using PathFunction = QString (*)();
// Lets addColumn() and QFETCH carry a function pointer in a table of test data.
Q_DECLARE_METATYPE(PathFunction)

namespace {

QString dataFolder()
{
    // Ends with a separator, so the expected paths can be made by appending to it.
    return QDir::homePath() + QStringLiteral("/.local/share/Songvane/");
}

void writeLanguageFile(const QByteArray &content)
{
    QFile file(StoragePath::languageFilePath());
    // A QVERIFY that fails in a helper returns from the helper only; the calling test is marked as
    // failed but goes on. Opening creates the file, not its folder.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray readLanguageFile()
{
    QFile file(StoragePath::languageFilePath());
    // The marker keeps a file that cannot be opened apart from an empty one, which is valid
    // content and stands for English.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestStoragePath : public QObject
{
    Q_OBJECT

public slots:
    // Kept out of the private slots, which are the ones Qt Test looks through for tests.
    // QDesktopServices calls it by its name.
    void handleUrl(const QUrl &url) { m_opened << url; }

private:
    QList<QUrl> m_opened;
    // Lives as long as the test object, so folders made in one test are still there for the next.
    // Its path is the base of the save folders used below.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Even with a delay of 0 an announcement waits for the event loop, which is why the tests
        // below use QTRY_COMPARE for it.
        StoragePath::Instance()->setAnnounceDelay(0);
    }

    void cleanup()
    {
        // Let announcements still pending reach nobody but this test.
        QTest::qWait(10);
    }

    // Runs first: nothing of the data folder exists yet.
    void pathBuilders_data()
    {
        QTest::addColumn<PathFunction>("function");
        QTest::addColumn<QString>("expected");
        // True means that the expected path itself is a folder after the call. Rows that name a
        // file have false, even where the folder around the file is made.
        QTest::addColumn<bool>("createsFolder");

        const QString d = dataFolder();
        const QString home = QDir::homePath();
        QTest::newRow("data folder") << &StoragePath::defaultAppDataPath << d << false;
        QTest::newRow("storage") << &StoragePath::defaultStoragePath << d + "storage/" << true;
        QTest::newRow("logs") << &StoragePath::logPath << d + "logs/" << true;
        QTest::newRow("database folder") << &StoragePath::defaultDBPath
                                         << d + ".10c5d0172/dd03a29b/257bd3/ef764b/" << true;
        QTest::newRow("database file") << &StoragePath::defaultDBPathName
                                       << d + ".10c5d0172/dd03a29b/257bd3/ef764b/.link.db" << false;
        QTest::newRow("downloading") << &StoragePath::defaultDownloadingPath
                                     << d + ".10c5d0172/5a869/58bb80/downloading/" << true;
        QTest::newRow("last played") << &StoragePath::defaultCurMusicInfoPath
                                     << d + "storage/curnMusic.data" << false;
        QTest::newRow("web storage") << &StoragePath::webEngineStoragePath << d + "QtWebEngine/Default"
                                     << false;
        QTest::newRow("cookies") << &StoragePath::cookiesPath << d + "QtWebEngine/Default/Cookies"
                                 << false;
        QTest::newRow("search history") << &StoragePath::searchHistoryPath
                                        << d + ".link/results/history.txt" << false;
        QTest::newRow("language file") << &StoragePath::languageFilePath << d + "storage/.lan"
                                       << false;
        QTest::newRow("default save folder") << &StoragePath::defaultDownloadedPath
                                             << home + "/Downloads/Songvane/" << false;
        QTest::newRow("older store") << &StoragePath::oldAppStoreInfoPath
                                     << home + "/.tonvero/package.json" << false;
    }

    void pathBuilders()
    {
        QFETCH(PathFunction, function);
        QFETCH(QString, expected);
        QFETCH(bool, createsFolder);
        // Each row starts without the data folder, so a folder found after the call was made by
        // that call. Removing a folder that does not exist counts as success, which the first row
        // relies on.
        QVERIFY(QDir(dataFolder()).removeRecursively());

        QCOMPARE(function(), expected);
        QCOMPARE(QFileInfo(expected).isDir(), createsFolder);
        // The database file's folder is made for it, the file is not.
        if (expected.endsWith(QLatin1String(".link.db")))
            QVERIFY(QFileInfo(QFileInfo(expected).path()).isDir());
    }

    void snapshotPath()
    {
        const QString link = QStringLiteral("https://img.example/a.jpg?x=1");
        const QString path = StoragePath::urlSnapshotPath(link);
        // The name depends on the link alone: the same link leads to the same file again, and one
        // more character leads to another.
        QCOMPARE(path, StoragePath::urlSnapshotPath(link));
        QVERIFY(path != StoragePath::urlSnapshotPath(link + QLatin1Char('2')));
        // The "storage/.." part is compared as text. A cleaned path would name the same folder but
        // fail here.
        QVERIFY(path.startsWith(dataFolder()
                                + QStringLiteral("storage/../.10c5d0172/5a869/58bb80/snapshot/")));
        QVERIFY(QRegularExpression(QStringLiteral("/[0-9a-f]{32}\\.png$")).match(path).hasMatch());
        QVERIFY(QFileInfo(QFileInfo(path).path()).isDir());
        // Only the folder is prepared; asking for the path does not create the picture.
        QVERIFY(!QFile::exists(path));
    }

    void readLanguage_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<QString>("stored");     // getLang()
        QTest::addColumn<QString>("read");       // lan("")

        QTest::newRow("no file") << QByteArray() << "" << "en";
        // QByteArray("") is empty but not null, so readLanguage() does write a file for this row.
        // An empty file reads as "", while a missing one makes lan("") answer "en".
        QTest::newRow("empty file is English") << QByteArray("") << "" << "";
        QTest::newRow("code") << QByteArray("de") << "de" << "de";
        QTest::newRow("old name") << QByteArray("German") << "de" << "de";
        QTest::newRow("old name Netherlands") << QByteArray("Netherlands") << "nl" << "nl";
        QTest::newRow("old name Chinese") << QByteArray("TC-Chinese") << "zh-tw" << "zh-tw";
        QTest::newRow("old name English") << QByteArray("English") << "" << "";
        QTest::newRow("names are case-sensitive") << QByteArray("german") << "german" << "german";
        // The line ending has to go before the name is looked up. "German\r" would match no old
        // name and would come back unchanged, as "german" does in the row above.
        QTest::newRow("old name with CRLF") << QByteArray("German\r\n") << "de" << "de";
        QTest::newRow("code with CRLF") << QByteArray("pt\r\n") << "pt" << "pt";
        QTest::newRow("only the first line") << QByteArray("fr\nsecond") << "fr" << "fr";
        // The length is given because the constructor would otherwise stop at the NUL byte: 2 for
        // "ja", 1 for the NUL and 4 for "junk" make 7.
        QTest::newRow("up to a NUL byte") << QByteArray("ja\0junk", 7) << "ja" << "ja";
        QTest::newRow("NUL first") << QByteArray("\0de", 3) << "" << "";
    }

    void readLanguage()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, stored);
        QFETCH(QString, read);
        // The row before left its file behind, and the row without a file needs it gone.
        QFile::remove(StoragePath::languageFilePath());
        if (!content.isNull())
            writeLanguageFile(content);
        // getLang() gives the stored code as it is, and lan() with an empty argument reads too.
        // The two differ only in the row without a file.
        QCOMPARE(StoragePath::getLang(), stored);
        QCOMPARE(StoragePath::lan(QString()), read);
    }

    void writeLanguage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("fileContent");
        QTest::addColumn<QString>("readBack");
        // English is written as no content at all, so reading it back gives "" and not "en".
        QTest::newRow("English is the empty file") << "en" << QByteArray("") << "";
        QTest::newRow("code") << "de" << QByteArray("de") << "de";
        QTest::newRow("longer code") << "zh-cn" << QByteArray("zh-cn") << "zh-cn";
    }

    void writeLanguage()
    {
        QFETCH(QString, code);
        QFETCH(QByteArray, fileContent);
        QFETCH(QString, readBack);
        // Longer than any code in the table, so a write that did not truncate would show: "de"
        // would leave "dertuguese and more" in the file.
        writeLanguageFile("Portuguese and more");
        QCOMPARE(StoragePath::lan(code), code);
        QCOMPARE(readLanguageFile(), fileContent);
        QCOMPARE(StoragePath::lan(QString()), readBack);
        QCOMPARE(StoragePath::getLang(), readBack);
    }

    void languageFileThatCannotBeUsed()
    {
        // A folder where the file should be: neither read nor written.
        QFile::remove(StoragePath::languageFilePath());
        // mkpath() makes a folder of the file's own name, and opening that as a file fails for
        // reading and for writing.
        QVERIFY(QDir().mkpath(StoragePath::languageFilePath()));
        QCOMPARE(StoragePath::getLang(), QString());
        QCOMPARE(StoragePath::lan(QString()), QStringLiteral("en"));
        // A write that fails is reported by an empty result; one that succeeds returns the code it
        // was given.
        QCOMPARE(StoragePath::lan(QStringLiteral("de")), QString());
        // Left in place, this folder would block every later use of the language file.
        QVERIFY(QDir(StoragePath::languageFilePath()).removeRecursively());
    }

    void startDatabase()
    {
        // Restores the save folder and announces it; let that pass first.
        QSignalSpy used(StoragePath::Instance(), &StoragePath::sUseLocation);
        // The spy is connected before this call, so the announcement set off by starting the
        // database cannot be missed.
        Database::Instance();
        QTRY_COMPARE(used.size(), 1);
        QCOMPARE(used.first().value(1).toString(), StoragePath::defaultDownloadedPath());
    }

    void useLocation_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("folder");
        const QString base = m_dir.path();
#ifdef Q_OS_WIN
        QTest::newRow("backslashes, no separator") << base + "\\music\\rock" << base + "/music/rock/";
        QTest::newRow("trailing backslash") << base + "/pop\\" << base + "/pop/";
#else
        // A "\" is part of the folder's name here.
        QTest::newRow("backslash in a name") << base + "/AC\\DC" << base + "/AC\\DC/";
        // The backslash does not count as a separator, so one is still added: "/pop\" becomes
        // "/pop\/".
        QTest::newRow("trailing backslash") << base + "/pop\\" << base + "/pop\\/";
#endif
        QTest::newRow("trailing slash") << base + "/jazz/" << base + "/jazz/";
        // An apostrophe would end a string in SQL put together as text, and "%1" would be replaced
        // by a later QString::arg(). The folder has to come back unchanged.
        QTest::newRow("apostrophe and markers") << base + "/Rock 'n' Roll %1" << base + "/Rock 'n' Roll %1/";
    }

    void useLocation()
    {
        QFETCH(QString, given);
        QFETCH(QString, folder);
        StoragePath *storage = StoragePath::Instance();
        QSignalSpy used(storage, &StoragePath::sUseLocation);
        QSignalSpy changed(storage, &StoragePath::sGlobalLocationChange);

        const int id = storage->useLocationAndGetId(given);
        QVERIFY(id > 0);
        // This signal comes during the call, so a plain compare is enough. sUseLocation comes
        // later and is waited for.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().value(0).toString(), folder);
        QTRY_COMPARE(used.size(), 1);
        QCOMPARE(used.first().value(0).toInt(), id);
        QCOMPARE(used.first().value(1).toString(), folder);

        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(storage->path(false), folder);
        // locationDir() leaves out the final separator, while path() and locationMusicDir() keep
        // it.
        QCOMPARE(storage->locationDir(), folder.chopped(1));
        QCOMPARE(storage->locationMusicDir(), folder);
        // An empty path asks for the id of the current location, not for a row with an empty path.
        QCOMPARE(storage->locationId(QString()), id);
        QCOMPARE(storage->locationId(folder), id);
        QCOMPARE(storage->getLocation(id), folder);
        // The configuration holds the current id as text, and it has to agree with the id just
        // returned.
        QCOMPARE(Database::Instance()->configValue(QStringLiteral("CurLocationId")), QString::number(id));
        // The same folder again keeps its row, and is announced again.
        QCOMPARE(storage->useLocationAndGetId(folder), id);
        QTRY_COMPARE(used.size(), 2);
    }

    // A folder whose name holds a backslash (legal outside Windows) is used
    // as it is: no other folder is created and the save folder is that one.
    void backslashInAFolderName()
    {
#ifdef Q_OS_WIN
        QSKIP("a backslash separates folders on Windows");
#endif
        StoragePath *storage = StoragePath::Instance();
        const QString folder = m_dir.path() + QStringLiteral("/a\\b");
        QVERIFY(QDir().mkpath(folder));
        storage->useLocationAndGetId(folder);
        QCOMPARE(storage->locationDirV2(), folder);
        QCOMPARE(storage->locationDir(), folder);
        // Taking the backslash for a separator would have made a folder "a" with "b" inside it.
        QVERIFY(!QFileInfo::exists(m_dir.path() + QStringLiteral("/a")));
        QCOMPARE(storage->getLocation(storage->locationId(QString())), folder + QLatin1Char('/'));
    }

    void unknownLocations()
    {
        StoragePath *storage = StoragePath::Instance();
        const QString current = m_dir.path() + QStringLiteral("/current/");
        storage->useLocationAndGetId(current);
        // An unknown path gives -1, whereas an unknown id gives the current folder and no empty
        // string.
        QCOMPARE(storage->locationId(QStringLiteral("/never/seen/")), -1);
        QCOMPARE(storage->getLocation(424242), current);
        // Saving only stores a row. The last check of this test shows that the current location
        // stays what it was.
        const int saved = storage->saveNewLocationAndGetId(QStringLiteral("/saved/only"));
        QVERIFY(saved > 0);
        // A stored row without its separator gets one.
        QCOMPARE(storage->getLocation(saved), QStringLiteral("/saved/only/"));
        QCOMPARE(storage->locationId(QString()), storage->locationId(current));
    }

    void announcementsCarryTheLocationCurrentWhenTheyFire()
    {
        StoragePath *storage = StoragePath::Instance();
        // Long enough for both calls below to be over before the first announcement is due.
        storage->setAnnounceDelay(100);
        QSignalSpy used(storage, &StoragePath::sUseLocation);
        const QString first = m_dir.path() + QStringLiteral("/first/");
        const QString second = m_dir.path() + QStringLiteral("/second/");
        storage->setIdAndPath(5, first);
        storage->setIdAndPath(6, second);
        QVERIFY(used.isEmpty());
        // Two calls give two announcements; they are not merged. Both read the location when they
        // fire, so both carry 6 and the second folder, and 5 is never announced.
        QTRY_COMPARE(used.size(), 2);
        for (const QList<QVariant> &announcement : qAsConst(used)) {
            QCOMPARE(announcement.value(0).toInt(), 6);
            QCOMPARE(announcement.value(1).toString(), second);
        }
        // The first folder was created although no announcement ever named it.
        QVERIFY(QFileInfo(first).isDir());
        // The delay belongs to the singleton and would otherwise slow down the tests that follow.
        storage->setAnnounceDelay(0);
    }

    void lostSaveFolderFallsBack_data()
    {
        QTest::addColumn<bool>("v2");
        QTest::newRow("path: storage folder") << false;
        QTest::newRow("pathV2: default save folder") << true;
    }

    void lostSaveFolderFallsBack()
    {
        QFETCH(bool, v2);
        StoragePath *storage = StoragePath::Instance();
        // A folder that existed and is now a file (a removed disk, a lost
        // permission): it can neither be found nor created again.
        const QString lost = m_dir.path() + QStringLiteral("/lost%1/").arg(v2);
        // The row's flag is part of the name, lost0 or lost1, so each row has a folder of its own.
        storage->useLocationAndGetId(lost);
        QVERIFY(QDir(lost).removeRecursively());
        // Without the final separator the name is that of a file. While it exists, a folder of
        // that name cannot be made.
        QFile blocker(lost.chopped(1));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QSignalSpy used(storage, &StoragePath::sUseLocation);
        const QString expected =
            v2 ? StoragePath::defaultDownloadedPath() : StoragePath::defaultStoragePath();
        // The two functions differ in where they fall back to: path() to the storage folder,
        // pathV2() to the default save folder.
        QCOMPARE(v2 ? storage->pathV2(false) : storage->path(false), expected);
        // The fallback is announced within the call. The announcement for the lost folder is still
        // waiting for the event loop, which nothing has run since, so exactly one has arrived.
        QCOMPARE(used.size(), 1);
        const int id = used.first().value(0).toInt();
        QCOMPARE(used.first().value(1).toString(), expected);
        // Falling back is a real change of location: the new folder has a database row, and the
        // current id and the configuration both point to it.
        QCOMPARE(id, Database::Instance()->locationGetId(expected));
        QCOMPARE(storage->locationId(QString()), id);
        QCOMPARE(Database::Instance()->configValue(QStringLiteral("CurLocationId")), QString::number(id));
        QVERIFY(blocker.remove());
    }

    void openFileFolderOpensTheSaveFolder()
    {
        const QString folder = m_dir.path() + QStringLiteral("/C# open/");
        StoragePath::Instance()->useLocationAndGetId(folder);
        m_opened.clear();
        // Catches file links, so the test sees the URL and no file manager opens.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "handleUrl");
        StoragePath::openFileFolder(FILE_DOWNLOADING);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(m_opened.size(), 1);
        // The "#" in the folder's name would begin a fragment if the URL were parsed from plain
        // text, and toLocalFile() would then lose the rest of the name.
        QCOMPARE(m_opened.first().toLocalFile(), folder);
    }
};

SONGVANE_TEST_MAIN(TestStoragePath)
#include "tst_storagepath.moc"
