#include "core/StoragePath.h"
#include "data/Database.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

// The application-data folder cannot be created (a file stands where it
// belongs, which stops root as well as a user): start-up goes on, reads
// give empty answers, writes fail with their log lines, nothing crashes.
class TestUnwritableDataFolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString dataFolder = StoragePath::defaultAppDataPath();
        QVERIFY(QDir().mkpath(QFileInfo(dataFolder.chopped(1)).path()));
        QFile blocker(dataFolder.chopped(1));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        StoragePath::Instance()->setAnnounceDelay(0);
    }

    void foldersAreNotThere()
    {
        QVERIFY(!QFileInfo(StoragePath::defaultStoragePath()).isDir());
        QVERIFY(!QFileInfo(StoragePath::defaultDBPath()).isDir());
        QVERIFY(StoragePath::urlSnapshotPath(QStringLiteral("https://x.example/a.png"))
                    .endsWith(QLatin1String(".png")));
    }

    void languageFallsBackToEnglish()
    {
        QCOMPARE(StoragePath::lan(QStringLiteral("de")), QString());
        QCOMPARE(StoragePath::lan(QString()), QStringLiteral("en"));
        QCOMPARE(StoragePath::getLang(), QString());
    }

    void databaseKeepsAnswering()
    {
        QTest::ignoreMessage(QtDebugMsg, "Error: connection with database failed");
        Database *db = Database::Instance();
        QVERIFY(db);
        QCOMPARE(db->configValue(QStringLiteral("dbversion")), QString());
        QCOMPARE(db->getDbVersion(), 0);
        db->upsertConfig(QStringLiteral("key"), QStringLiteral("value"));
        QVERIFY(!db->hasConfig(QStringLiteral("key")));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Database::exec failed")));
        QVERIFY(!db->exec(QStringLiteral("UPDATE config SET value = value")));
        const int id = db->libraryWithSnapshotInsert(
            QString(), QString(), 0, 0, 0, QStringLiteral("t"), 1, QStringLiteral("mp3"),
            QString(), 1, 1, QStringLiteral("music/t.mp3"), QStringLiteral("00:01"),
            QStringLiteral("https://media.example/t"), QStringLiteral("https://page.example/t"), 0,
            3, QString());
        QVERIFY(id > 0);
        // Nothing could be written, and the flush says so.
        QVERIFY(!db->flush(300));
    }

    void saveFolderIsStillUsable()
    {
        // The default save folder lies outside the data folder.
        StoragePath *storage = StoragePath::Instance();
        QCOMPARE(storage->path(false), StoragePath::defaultDownloadedPath());
        QVERIFY(QFileInfo(storage->locationDir()).isDir());
    }
};

SONGVANE_TEST_MAIN(TestUnwritableDataFolder)
#include "tst_unwritabledatafolder.moc"
