// The import of an older application's store: real media made with ffmpeg,
// probed by our download library, moved into the save folder, given rows and
// announced; the settings files and folders that import nothing.
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/OldStoreDataImportRun.h"
#include "engine/Quarrioutil.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <memory>

namespace {

// Makes the parent folders as needed and replaces a file already there. True only when the whole
// content was accepted.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray store(const QJsonObject &folders)
{
    return QJsonDocument(folders).toJson();
}

// One announced item, as the GUI thread received it.
struct Announcement
{
    // Kept as a shared pointer, so the item can still be examined after the model that announced
    // it is deleted.
    LibraryItemPtr item;
    // Whether the receiving code ran in the GUI thread, as opposed to where the item object itself
    // lives, which itemInGuiThread tells.
    bool receivedInGuiThread = false;
    bool itemInGuiThread = false;
};

} // namespace

// Each test gets fresh folders of media from init() and a new model, writes the older store's
// settings file, runs the import and compares announcements, files and database rows. The database
// and the library wrapper are shared by all tests, so rows of earlier tests stay and a test can
// only compare counts with those it took itself.
class TestOldStoreDataImport : public QObject
{
    Q_OBJECT

private:
    QObject m_owner;
    std::unique_ptr<Quarrioutil> m_wrapper;
    // Replaced in each init(), which also deletes the previous test's folder and all left in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    DataManage *m_model = nullptr;
    QString m_music;  // the older store's folders
    QString m_videos;
    QString m_save;   // the current save folder, with "/"
    int m_location = 0;
    QList<Announcement> m_announced;
    // Filled in the emitting thread without a lock, so it may be read only once the import is
    // over, as it is after runImport().
    QSet<QThread *> m_emittingThreads;

    void writeStore(const QByteArray &content)
    {
        QVERIFY(writeFile(StoragePath::oldAppStoreInfoPath(), content));
    }

    QJsonObject bothFolders() const
    {
        return {{QStringLiteral("musicFolderPath"), m_music},
                {QStringLiteral("videoFolderPath"), m_videos}};
    }

    void makeModel()
    {
        m_model = DataManage::Instance(&m_owner);
        // With this object as context, an announcement from a pool thread is queued and the lambda
        // runs in the GUI thread, where m_announced is filled and read.
        connect(m_model, &DataManage::sArchivesLibraryItem, this, [this](LibraryItemPtr item) {
            m_announced.append({item, QThread::currentThread() == qApp->thread(),
                                item->thread() == qApp->thread()});
        });
        // The direct connection runs in whichever thread emits, which is the only way to learn
        // that thread; the queued one above would always name the GUI thread.
        connect(m_model, &DataManage::sArchivesLibraryItem, this,
                [this](LibraryItemPtr) { m_emittingThreads.insert(QThread::currentThread()); },
                Qt::DirectConnection);
    }

    // Runs the import on the model's pool and waits until it is done: the
    // model waits for its import when it is deleted.
    void runImport()
    {
        m_model->importOldStoreDataRun();
        // Announcements already queued belong to the receiver, so they outlive the model. They are
        // delivered by processEvents() below, which therefore has to come after this wait.
        DataManage::DeleteInstance();
        QCoreApplication::processEvents();
        // The test and cleanup() go on with a new model, since m_model pointed to the deleted one.
        makeModel();
    }

    QStringList announcedPaths() const
    {
        QStringList paths;
        for (const Announcement &a : m_announced)
            paths << a.item->relativepath;
        // Sorted, so the tests do not depend on the order in which the files were imported.
        paths.sort();
        return paths;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QuarrioFunctions::defaultLibraryPath()), "the download library is not built");
        StoragePath::Instance()->setAnnounceDelay(0);
        m_wrapper = std::make_unique<Quarrioutil>();
        QVERIFY(m_wrapper->isLibraryLoaded());
        // Made here in the GUI thread, because Instance() gives null to another thread that asks
        // before the object exists.
        HightSpeedManage::Instance();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_music = m_dir->filePath(QStringLiteral("Old Music"));
        m_videos = m_dir->filePath(QStringLiteral("Old Videos"));
        // The closing "/" matters: the tests put relative paths straight behind it, as in m_save +
        // "music".
        m_save = m_dir->filePath(QStringLiteral("Songvane")) + QLatin1Char('/');
        m_location = StoragePath::Instance()->useLocationAndGetId(m_save);
        QVERIFY(m_location > 0);
        QVERIFY(QDir().mkpath(m_music + "/sub folder") && QDir().mkpath(m_videos));

        QVERIFY(AudioFixture(AudioFixture::M4a).writeTo(m_music + "/song.m4a"));
        // Shares its base name with a.wav below, so the two want the same name in the save folder.
        // The lengths of 2 and 3 seconds tell the songs apart after the move.
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(2).writeTo(m_music + "/a.mp3"));
        // Any media the probe reads counts, whatever the name says.
        QVERIFY(AudioFixture(AudioFixture::Flac).seconds(3).writeTo(m_music + "/a.wav"));
        QVERIFY(AudioFixture::writeEmptyFile(m_music + "/notes.txt"));
        // A media name with no media in it: the probe must turn it down by its content.
        QVERIFY(writeFile(m_music + "/readme.mp3", "not audio at all"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(m_music + "/sub folder/inner.mp3"));
        // Lies outside the older store's folders and is reached only through the link, so a moved
        // or followed link would show.
        QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(m_dir->filePath("elsewhere.mp3")));
        QVERIFY(QFile::link(m_dir->filePath("elsewhere.mp3"), m_music + "/link.mp3"));
        QVERIFY(AudioFixture(AudioFixture::M4a).videoStream().writeTo(m_videos + "/clip.m4v"));

        // The settings file is not in the temporary folder, so one written by the test before
        // would still be there and spoil the case without a file.
        QFile::remove(StoragePath::oldAppStoreInfoPath());
        m_announced.clear();
        m_emittingThreads.clear();
        makeModel();
    }

    void cleanup()
    {
        // Also waits for an import still running, before the next init() removes the folders it
        // works on.
        DataManage::DeleteInstance();
        m_model = nullptr;
    }

    void cleanupTestCase()
    {
        QVERIFY(Database::Instance()->flush(30000));
        m_wrapper.reset();
    }

    void taskRunsOnceAndDeletesItself()
    {
        // Without the older store's file there is nothing to import.
        QThreadPool pool;
        auto *task = new OldStoreDataImportRun(nullptr);
        QVERIFY(task->autoDelete());
        // The spy is set before the start, since the pool may delete the task at any moment
        // afterwards.
        QSignalSpy deleted(task, &QObject::destroyed);
        pool.start(task);
        QVERIFY(pool.waitForDone(10000));
        // The spy records directly in the thread that destroys the task, so no events need
        // processing before the count is read.
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(m_emittingThreads.size(), 0);
    }

    void storesThatImportNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        // A null array means that no settings file is written; the row below is empty but not
        // null, so it writes a file of 0 bytes. The isNull() check in the test keeps the two
        // apart.
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("not json") << QByteArray("{\"musicFolderPath\": ");
        // Valid JSON, but its top level is not an object, so it has no folder keys to look up.
        QTest::newRow("an array") << QByteArray("[\"musicFolderPath\"]");
        QTest::newRow("folders missing") << store({{"musicFolderPath", "/nowhere/at/all"},
                                                   {"videoFolderPath", ""}});
        QTest::newRow("folders not texts") << store({{"musicFolderPath", 5}, {"videoFolderPath", true}});
        // The length is given because QByteArray would otherwise stop at the leading NUL and the
        // row would repeat the empty file.
        QTest::newRow("json after a NUL") << QByteArray("\0{\"musicFolderPath\": \"x\"}", 26);
    }

    void storesThatImportNothing()
    {
        QFETCH(QByteArray, content);
        if (!content.isNull())
            writeStore(content);
        m_model->importOldStoreData();
        QCoreApplication::processEvents();
        QCOMPARE(m_announced.size(), 0);
        QVERIFY(QFile::exists(m_music + "/song.m4a"));
        // The target folder must not even be created when there is nothing to put into it.
        QVERIFY(!QFileInfo::exists(m_save + "music"));
    }

    void musicFolderAlone()
    {
        // No "videoFolderPath"; text after a NUL is not read.
        writeStore(store({{QStringLiteral("musicFolderPath"), m_music}}) + QByteArray("\0junk", 5));

        runImport();

        // song.m4a becomes song.mp3, while a.mp3 and a.wav both ask for a.mp3, so the later one
        // gets "(1)". In the sorted list "a(1).mp3" comes first, as "(" sorts before ".".
        QCOMPARE(announcedPaths(),
                 (QStringList{"music/a(1).mp3", "music/a.mp3", "music/song.mp3"}));
        QSet<int> ids;
        for (const Announcement &a : m_announced) {
            const LibraryItemPtr &item = a.item;
            QVERIFY(a.receivedInGuiThread);
            QVERIFY(a.itemInGuiThread);
            QCOMPARE(item->filePath, m_save + item->relativepath);
            QVERIFY(QFile::exists(item->filePath));
            // All music is recorded as mp3, also the songs that came as M4A and FLAC.
            QCOMPARE(item->format, QStringLiteral("mp3"));
            QCOMPARE(item->medialocation, int(FILE_MUSIC));
            QCOMPARE(item->locationId, m_location);
            // The row is named by the item's id, so later removals and plays
            // find it.
            const LibraryItemPtr row = Database::Instance()->libraryGetByFileId(item->fileId);
            QVERIFY(row);
            ids.insert(item->fileId);
            QCOMPARE(row->state, int(FILE_STATE_NEW));
            QCOMPARE(row->relativepath, item->relativepath);
            QCOMPARE(row->title, item->title);
            QCOMPARE(row->duration, item->duration);
            QCOMPARE(row->filesize, item->filesize);
            QCOMPARE(row->format, QStringLiteral("mp3"));
            QCOMPARE(row->medialocation, int(FILE_MUSIC));
        }
        // Three different ids for three items: a repeated id would make the set smaller.
        QCOMPARE(ids.size(), 3);
        // Announced from the import pool, never from the GUI thread.
        QCOMPARE(m_emittingThreads.size(), 1);
        QVERIFY(!m_emittingThreads.contains(qApp->thread()));

        // A set, because which song was announced first is not fixed. The three lengths show that
        // each of the three sources arrived, and none twice.
        const QSet<QString> durations{m_announced.value(0).item->duration,
                                      m_announced.value(1).item->duration,
                                      m_announced.value(2).item->duration};
        QCOMPARE(durations, (QSet<QString>{"00:01", "00:02", "00:03"}));
        for (const char *moved : {"song.m4a", "a.mp3", "a.wav"})
            QVERIFY2(!QFile::exists(m_music + "/" + QLatin1String(moved)), moved);
        // What is no media, a link and a sub-folder's file stay.
        for (const char *kept : {"notes.txt", "readme.mp3", "link.mp3", "sub folder/inner.mp3"})
            QVERIFY2(QFileInfo::exists(m_music + "/" + QLatin1String(kept)), kept);
        QVERIFY(QFile::exists(m_dir->filePath("elsewhere.mp3")));
        QVERIFY(QFile::exists(m_videos + "/clip.m4v"));
        // Without the video key the video folder is left alone and no target for it is made.
        QVERIFY(!QFileInfo::exists(m_save + "video"));
    }

    void secondRunImportsWhatIsLeft()
    {
        writeStore(store({{QStringLiteral("musicFolderPath"), m_music}}));
        runImport();
        QCOMPARE(m_announced.size(), 3);
        m_announced.clear();

        QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(m_music + "/late.mp3"));
        writeStore(store(bothFolders()));
        runImport();

        // The three songs of the first run have left the old folder, so only the late song and the
        // clip remain to be found. The clip changes from .m4v to .mp4.
        QCOMPARE(announcedPaths(), (QStringList{"music/late.mp3", "video/clip.mp4"}));
        for (const Announcement &a : m_announced) {
            if (a.item->medialocation == FILE_VIDEO)
                QCOMPARE(a.item->format, QStringLiteral("mp4"));
            QVERIFY(Database::Instance()->libraryGetByFileId(a.item->fileId));
        }
        QVERIFY(QFile::exists(m_save + "video/clip.mp4"));
        QVERIFY(!QFile::exists(m_videos + "/clip.m4v"));
    }

    void failedMoveWritesNoRow()
    {
        // Counted beforehand, as the rows imported by earlier tests are still in the database.
        const int rowsBefore = Database::Instance()
                                   ->librarysGet(Database::libraryItemHead())
                                   .size();
        writeStore(store(bothFolders()));
        // Stands in for the move of each file and reports a failure without touching anything. It
        // is set on the current model, so it must come before runImport(), which deletes that
        // model.
        m_model->setArchiveMover([](const QString &, const QString &, QString *error) {
            *error = QStringLiteral("refused");
            return false;
        });

        runImport();

        QCOMPARE(m_announced.size(), 0);
        // A row for a file that was never moved would name a path where nothing lies, so a failed
        // move must leave neither row nor announcement.
        QCOMPARE(Database::Instance()->librarysGet(Database::libraryItemHead()).size(), rowsBefore);
        for (const char *kept : {"song.m4a", "a.mp3", "a.wav"})
            QVERIFY2(QFile::exists(m_music + "/" + QLatin1String(kept)), kept);
        QVERIFY(QFile::exists(m_videos + "/clip.m4v"));
    }
};

SONGVANE_TEST_MAIN(TestOldStoreDataImport)
#include "tst_oldstoredataimport.moc"
