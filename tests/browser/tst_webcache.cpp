// The web cache over the default profile's folders, filled with sparse
// files (sizes without the disk space): the 500 MiB limit, hidden files,
// totals past 2 GiB, what each clearing leaves, and the folders the web
// bridge gives the profile.
#include "browser/WebBridge.h"
#include "browser/WebCache.h"
#include "core/StoragePath.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineProfile>

#include <unistd.h>

namespace {

bool makeFile(const QString &path, qint64 size)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

// Every file and folder under `root`, relative, sorted.
QStringList tree(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(root).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

const qint64 kGiB = qint64(1) << 30;
// Time given to the engine's own clearing before the test process ends.
const int kEngineSettleMs = 500;

} // namespace

class TestWebCache : public QObject
{
    Q_OBJECT

private:
    QString cache() const { return WebCache::cachePath(); }
    QString storage() const { return WebCache::storagePath(); }

private slots:
    void init()
    {
        QDir(cache()).removeRecursively();
        QDir(storage()).removeRecursively();
    }

    void sizes_data()
    {
        QTest::addColumn<QStringList>("files"); // "c:" cache, "s:" storage, then the path
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("needsClearing");
        QTest::newRow("no folders") << QStringList() << QList<qint64>() << qint64(0) << false;
        QTest::newRow("exactly 500 MiB") << QStringList{"c:Cache/data_1", "s:Local Storage/leveldb/000003.log"}
                                         << QList<qint64>{300000000, 224288000} << qint64(524288000) << false;
        QTest::newRow("one byte more") << QStringList{"c:Cache/data_1", "s:Local Storage/leveldb/000003.log",
                                                      "s:Cookies"}
                                       << QList<qint64>{300000000, 224288000, 1} << qint64(524288001) << true;
        QTest::newRow("hidden files and folders") << QStringList{"c:.hidden", "s:.dir/.inner/file", "s:.x"}
                                                  << QList<qint64>{524288000, 1, 2} << qint64(524288003) << true;
        QTest::newRow("3 GiB") << QStringList{"c:Cache/data_1", "s:Service Worker/CacheStorage/a/b"}
                               << QList<qint64>{2 * kGiB, kGiB} << 3 * kGiB << true;
        QTest::newRow("past 4 GiB") << QStringList{"c:Cache/data_1", "s:IndexedDB/x"}
                                    << QList<qint64>{4 * kGiB, 5} << 4 * kGiB + 5 << true;
    }

    void sizes()
    {
        QFETCH(QStringList, files);
        QFETCH(QList<qint64>, sizes);
        QFETCH(qint64, total);
        QFETCH(bool, needsClearing);
        for (int i = 0; i < files.size(); ++i) {
            const QString folder = files.at(i).startsWith("c:") ? cache() : storage();
            QVERIFY(makeFile(folder + "/" + files.at(i).mid(2), sizes.at(i)));
        }
        QCOMPARE(WebCache::getCacheSize(), total);
        QCOMPARE(WebCache::needToClearWebCache(), needsClearing);
    }

    // A link back up the tree is not walked.
    void linkLoopCountsOnce()
    {
        QVERIFY(makeFile(storage() + "/a/file", 10));
        QVERIFY(QFile::link(storage(), storage() + "/a/up"));
        QCOMPARE(WebCache::getCacheSize(), qint64(10));
    }

    void clearingLeavesTheCookies_data()
    {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QStringList>("storageLeft");
        QTest::addColumn<QStringList>("cacheLeft");
        // Partial clearing removes the listed service-worker caches only;
        // hidden ones are not listed.
        QTest::newRow("partial") << false
                                 << QStringList{".hidden",
                                                ".hiddenDir",
                                                ".hiddenDir/f",
                                                "Cookies",
                                                "Cookies-journal",
                                                "Extension Cookies",
                                                "Local Storage",
                                                "Local Storage/leveldb",
                                                "Local Storage/leveldb/000003.log",
                                                "Service Worker",
                                                "Service Worker/CacheStorage",
                                                "Service Worker/CacheStorage/.hidden-cache",
                                                "Service Worker/CacheStorage/.hidden-cache/f",
                                                "Service Worker/CacheStorage/index.txt",
                                                "Service Worker/Database",
                                                "Service Worker/Database/f",
                                                "Visited Links",
                                                "cookies.bak"}
                                 << QStringList{"Cache", "Cache/data_0", "index"};
        // Full clearing keeps the plain files with "Cookies" in their names.
        QTest::newRow("full") << true << QStringList{"Cookies", "Cookies-journal", "Extension Cookies"}
                              << QStringList();
    }

    void clearingLeavesTheCookies()
    {
        QFETCH(bool, full);
        QFETCH(QStringList, storageLeft);
        QFETCH(QStringList, cacheLeft);
        for (const char *file : {".hidden", ".hiddenDir/f", "Cookies", "Cookies-journal", "Extension Cookies",
                                 "Local Storage/leveldb/000003.log", "Service Worker/CacheStorage/abc/1/data",
                                 "Service Worker/CacheStorage/.hidden-cache/f",
                                 "Service Worker/CacheStorage/index.txt", "Service Worker/Database/f", "Visited Links",
                                 "cookies.bak"})
            QVERIFY(makeFile(storage() + "/" + file, 3));
        QVERIFY(makeFile(cache() + "/Cache/data_0", 5));
        QVERIFY(makeFile(cache() + "/index", 5));

        WebCache::clearCacheFolders(cache(), storage(), full);

        storageLeft.sort();
        QCOMPARE(tree(storage()), storageLeft);
        QCOMPARE(tree(cache()), cacheLeft);
        QCOMPARE(QFileInfo::exists(cache()), !full);
    }

    // Clearing goes nowhere near the working directory or a folder behind a
    // link.
    void clearingStaysInItsFolders()
    {
        QTemporaryDir work;
        QVERIFY(makeFile(work.filePath("keep/file"), 1));
        QVERIFY(makeFile(work.filePath("plain"), 1));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        WebCache::clearCacheFolders(QString(), QString(), true);
        WebCache::clearCacheFolders(cache(), QString(), true);
        WebCache::removeFilesInDirectory(QString());
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(tree(work.path()), (QStringList{"keep", "keep/file", "plain"}));

        QVERIFY(QDir().mkpath(storage() + "/Service Worker/CacheStorage"));
        QVERIFY(QFile::link(work.path(), storage() + "/outside"));
        QVERIFY(QFile::link(work.path(), storage() + "/Service Worker/CacheStorage/outside"));
        WebCache::clearCacheFolders(cache(), storage(), true);
        QCOMPARE(tree(work.path()), (QStringList{"keep", "keep/file", "plain"}));
    }

    // Files that cannot go stay, and so does the rest.
    void filesThatCannotBeDeleted()
    {
        if (geteuid() == 0)
            QSKIP("the super-user may delete anything");
        QVERIFY(makeFile(storage() + "/locked/file", 1));
        QVERIFY(makeFile(storage() + "/plain", 1));
        QVERIFY(makeFile(storage() + "/Cookies", 1));
        QFile::setPermissions(storage() + "/locked", QFile::ReadOwner | QFile::ExeOwner);
        WebCache::clearCacheFolders(cache(), storage(), true);
        QCOMPARE(tree(storage()), (QStringList{"Cookies", "locked", "locked/file"}));

        QFile::setPermissions(storage(), QFile::ReadOwner | QFile::ExeOwner);
        WebCache::removeFilesInDirectory(storage());
        QFile::setPermissions(storage(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(storage() + "/locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(tree(storage()), (QStringList{"Cookies", "locked", "locked/file"}));
        WebCache::removeFilesInDirectory(storage());
        QCOMPARE(tree(storage()), (QStringList{"locked", "locked/file"}));
        WebCache::removeFilesInDirectory(storage() + "/missing");
    }

    // The bridge gives the default profile the folder the web cache and the
    // cookie file name, at its first use; the engine clears the
    // service-worker caches there.
    void profileFolders()
    {
        WebBridge::initWebBridge(nullptr);
        QWebEngineProfile *profile = WebBridge::webProfile();
        QVERIFY(WebBridge::isWebProfileReady());
        QCOMPARE(profile, QWebEngineProfile::defaultProfile());
        QCOMPARE(profile->persistentStoragePath(), StoragePath::webEngineStoragePath());
        QCOMPARE(WebCache::storagePath(), profile->persistentStoragePath());
        QCOMPARE(StoragePath::cookiesPath(), profile->persistentStoragePath() + "/Cookies");
        QCOMPARE(WebCache::cachePath(), profile->cachePath());

        QVERIFY(makeFile(storage() + "/Service Worker/CacheStorage/abc/data", 1));
        QVERIFY(makeFile(storage() + "/Service Worker/Database/f", 1));
        QVERIFY(makeFile(storage() + "/Cookies", 1));
        WebCache::clearWebCache(false);
        QVERIFY(!QFileInfo::exists(storage() + "/Service Worker/CacheStorage/abc"));
        QVERIFY(QFileInfo::exists(storage() + "/Service Worker/Database/f"));
        QVERIFY(QFileInfo::exists(storage() + "/Cookies"));
        // The engine clears its HTTP cache in its own threads and, in this
        // version, says nothing when it is done; a process that ends while
        // that clearing runs may crash in the engine's tear-down. Nothing
        // here checks the clearing's result: the pause only keeps the
        // test's own exit clear of it.
        QTest::qWait(kEngineSettleMs);
    }
};

SONGVANE_TEST_MAIN(TestWebCache)
#include "tst_webcache.moc"
