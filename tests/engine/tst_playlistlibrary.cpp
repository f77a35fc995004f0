// A list link read page by page by the playlist loader through our download
// library, which reads the list once from the sample site (a real site's
// link, served by the test server) and answers it page by page: every page
// becomes one batch of the download model.
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/PlaylistAutoLoad.h"
#include "engine/PlaylistLoadMananger.h"
#include "engine/Quarrioutil.h"
#include "tests/support/ModelSignalRelay.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/SampleSiteRoutes.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

// Loads one list of 500 entries through the real download library, with the test server standing
// in for the site, and follows it into the download model. PlaylistLoadMananger starts a loader
// for the link, the model takes the pages as batches, and ModelSignalRelay passes on batch sizes
// and inserted items for the spies to record. The set-up order matters, since the server's address
// is known only once it listens.
class TestPlaylistLibrary : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TestHttpServer m_server;
    // Held by pointer so that cleanupTestCase() can destroy it at a set point, after the model is
    // gone and TerminationAll() has run.
    std::unique_ptr<Quarrioutil> m_wrapper;
    DataManage *m_model = nullptr;
    std::unique_ptr<ModelSignalRelay> m_relay;
    PlaylistLoadMananger *m_queue = PlaylistLoadMananger::instance();

private slots:
    void initTestCase()
    {
        // Nothing here works without the built library, and a failure in initTestCase() keeps the
        // test itself from running.
        QVERIFY2(QFile::exists(QuarrioFunctions::defaultLibraryPath()), "the download library is not built");
        StoragePath::Instance()->setAnnounceDelay(0);
        installSampleSiteRoutes(m_server);
        m_server.route("POST", QStringLiteral("/statistics/batchDownloadRecord"), HttpResponse::json("{}"));
        QVERIFY(m_server.listen(true));
        Endpoints::setAllOrigins(m_server.url());
        QVERIFY(QDir().mkpath(m_dir.filePath("data")));
        m_wrapper = std::make_unique<Quarrioutil>();
        QVERIFY(m_wrapper->isLibraryLoaded());
        // One argument carries two paths with a double quote between them: the data folder and a
        // Python archive that does not exist.
        m_wrapper->CheckUpdateYoutbueDl(m_dir.filePath("data") + "\"/nowhere/python3.zip");
        HightSpeedManage::Instance();
        DataManage::setBatchPauseMs(0);
        PlaylistAutoLoad::setPlaceholderDelayMs(10);
        m_model = DataManage::Instance();
        m_relay = std::make_unique<ModelSignalRelay>(m_model);
        Config::Instance()->setPasteUrlFormat(QStringLiteral("MP4"));
        Config::Instance()->setPasteUrlQuality(QStringLiteral("720"));
        Config::Instance()->setSkipDownloaded(false);
    }

    void cleanupTestCase()
    {
        // The queue is emptied first so that no new batch begins. Only when the running batch has
        // ended and the database has written its rows is the model deleted.
        m_queue->clearAll();
        QTRY_VERIFY(!m_model->isBatchDownload());
        QVERIFY(Database::Instance()->flush(30000));
        // The relay was built on the model, so it goes before the model does.
        m_relay.reset();
        DataManage::DeleteInstance();
        m_wrapper->TerminationAll();
        m_wrapper.reset();
        Endpoints::reset();
    }

    void fiveHundredEntriesInBatches()
    {
        const QString link = QStringLiteral("https://www.youtube.com/playlist?list=PLfive-hundred");
        // Both spies are attached before the link is queued, so the first batch cannot slip past
        // them.
        QSignalSpy batches(m_relay.get(), &ModelSignalRelay::count);
        QSignalSpy inserted(m_relay.get(), &ModelSignalRelay::inserted);
        m_queue->insertPlaylist(link, false, QPoint(), LibraryItemPtr(), 0, QStringLiteral("mp4"));
        // Paused, so that the tasks wait instead of being parsed one by one.
        m_queue->setAllPause(true);
        PlaylistAutoLoad *loader = m_queue->findChild<PlaylistAutoLoad *>();
        QVERIFY(loader);
        QSignalSpy finished(loader, &PlaylistAutoLoad::sLoadPageFinish);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 120000);
        // 500 entries in pages of 50 make 10 batches.
        QTRY_COMPARE_WITH_TIMEOUT(batches.count(), 10, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->isBatchDownload(), 60000);
        // The last batch's rows may reach the model after its count: wait
        // for the rows themselves.
        const auto entries = [&inserted] {
            return std::count_if(inserted.cbegin(), inserted.cend(), [](const QList<QVariant> &args) {
                // The list itself also gets an item, its head. It is not one of the 500 and is
                // skipped here and in the loop below.
                return args.at(0).value<LibraryItemPtr>()->medialocation != FILE_PLAYLIST_HEAD;
            });
        };
        // count_if returns a wider integer type, and the comparison macro wants the same type on
        // both sides.
        QTRY_COMPARE_WITH_TIMEOUT(int(entries()), 500, 60000);

        QList<int> counts;
        for (const QList<QVariant> &args : batches)
            counts << args.at(0).toInt();
        QCOMPARE(counts, QVector<int>(10, 50).toList());
        QStringList titles;
        LibraryItemPtr first;
        for (const QList<QVariant> &args : inserted) {
            const LibraryItemPtr item = args.at(0).value<LibraryItemPtr>();
            if (item->medialocation == FILE_PLAYLIST_HEAD)
                continue;
            if (!first)
                first = item;
            titles << item->title;
        }
        QCOMPARE(titles.size(), 500);
        // Titles are gathered in the order of insertion, so entry 1 at the front and entry 500 at
        // the end show that the batches came in page order.
        QCOMPARE(titles.first(), QStringLiteral("Sample clip 1"));
        QCOMPARE(titles.last(), QStringLiteral("Sample clip 500"));
        // The item's link carries its options behind it, set off by double quotes. The 720p
        // matches the quality set in initTestCase().
        QVERIFY2(first->sourceUrl.startsWith("https://www.youtube.com/watch?v=sample-1\"quality*720p\"type*video"),
                 qPrintable(first->sourceUrl));
        QCOMPARE(first->duration, QStringLiteral("00:04"));
        // The list was read once, whatever the number of pages.
        QCOMPARE(m_server.requestCount("/sites/www.youtube.com/playlist"), 1);
        // No page of a single clip was fetched: title and duration came from the list alone, and
        // the paused tasks did not start parsing.
        QCOMPARE(m_server.requestCount("/sites/www.youtube.com/watch"), 0);
    }
};

SONGVANE_TEST_MAIN(TestPlaylistLibrary)
#include "tst_playlistlibrary.moc"
