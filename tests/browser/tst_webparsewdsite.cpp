// The site browser's parse panel with our real download library: a clip page
// of the sample site (read in place of the real site) parsed into the panel,
// a quality chosen there and downloaded by the download model into the
// library, where ffprobe reads the file.
#include "browser/WebParseWd.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "search/items/SearchListItemQualityWd.h"
#include "tests/engine/QuarrioTestLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/SampleSiteRoutes.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

// Runs one clip of the sample site through the parse panel, the download model and the real
// download library, then probes the saved file. initTestCase() points all origins at a local
// server before it makes the engine, and cleanupTestCase() undoes this in turn: model, database,
// engine, origins. The test case relies on that set-up: the panel parses the page, the chosen
// row's button carries the quality, and the model reports the item first as inserted, later as
// archived. The last check is that no child process of the test outlives the engine.
class TestWebParseWdSite : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TestHttpServer m_server;
    Quarrioutil *m_wrapper = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QuarrioFunctions::defaultLibraryPath()), "the download library is not built");
        QVERIFY(InitSkin());
        StoragePath::Instance()->setAnnounceDelay(0);
        installSampleSiteRoutes(m_server);
        m_server.setFallback([](const HttpRequest &) { return HttpResponse::json("{}"); });
        QVERIFY(m_server.listen(true));
        Endpoints::setAllOrigins(m_server.url());
        QVERIFY(QDir().mkpath(m_dir.filePath("data")));
        m_wrapper = new Quarrioutil;
        QVERIFY(m_wrapper->isLibraryLoaded());
        m_wrapper->CheckUpdateYoutbueDl(m_dir.filePath("data") + "\"/nowhere/python3.zip");
        HightSpeedManage::Instance();
        // The stub reports enough space for every path, so the outcome does not depend on the disk
        // the test runs on. cleanupTestCase() clears it again.
        set_free_space_check([](const QString &) { return true; });
    }

    void cleanupTestCase()
    {
        set_free_space_check({});
        DataManage::DeleteInstance();
        QVERIFY(Database::Instance()->flush(30000));
        m_wrapper->TerminationAll();
        delete m_wrapper;
        Endpoints::reset();
        QCOMPARE(childProcesses(), QList<int>());
    }

    // A silent clip with its sound apart: the video row carries the sound's
    // link, and the download merges both into one file.
    void clipParsedAndDownloadedFromThePanel()
    {
        QTemporaryDir save;
        StoragePath::Instance()->useLocationAndGetId(save.path());
        const QString page = QStringLiteral("https://www.youtube.com/watch?v=harbour-lights");
        QWidget host;
        auto *panel = new WebParseWd(&host);
        panel->setUrl(page);
        // Waiting for either flag ends the wait as soon as a parse fails, instead of after the
        // full 60 seconds; the next line then tells the two outcomes apart.
        QTRY_VERIFY_WITH_TIMEOUT(panel->parsed || panel->failed, 60000);
        QVERIFY(panel->parsed);
        QCOMPARE(panel->title, QStringLiteral("Harbour Lights"));
        QCOMPARE(panel->findChild<QLabel *>("searchItemTitle")->text(), QStringLiteral("Harbour Lights"));

        SearchListItemQualityWd *chosen = nullptr;
        // Takes the first row with type 2 and a non-empty sound link. The cast holds only while
        // each button in the group is a direct child of its row widget.
        for (QAbstractButton *button : panel->qualityGroup->buttons()) {
            auto *row = static_cast<SearchListItemQualityWd *>(button->parentWidget());
            if (row->type == 2 && !row->getOrginAudioUrl().isEmpty()) {
                chosen = row;
                break;
            }
        }
        QVERIFY2(chosen, "no video row with its sound apart");
        chosen->getButton()->setChecked(true);

        DataManage *model = DataManage::Instance();
        QSignalSpy inserted(model, &DataManage::sInsertLibraryItem);
        QSignalSpy archived(model, &DataManage::sArchivesLibraryItem);
        QSignalSpy hidden(panel, &WebParseWd::sHideWd);
        // The slot takes no argument, so the quality must be checked before this call. Hiding the
        // panel and inserting the item are compared without running the event loop, so both
        // signals must be emitted inside the call.
        panel->onSearchItemQualityDownloadBtnClicked();
        QCOMPARE(hidden.count(), 1);
        QCOMPARE(inserted.count(), 1);
        const LibraryItemPtr item = inserted.first().first().value<LibraryItemPtr>();
        QVERIFY(item);
        QCOMPARE(item->sourceUrl, page);
        // The archive signal comes once the download is over. The item taken from the insert
        // signal is then read again, so title and path must have been filled in on that same
        // shared object.
        QTRY_COMPARE_WITH_TIMEOUT(archived.count(), 1, 60000);
        QCOMPARE(item->title, QStringLiteral("Harbour Lights"));
        QVERIFY2(item->filePath.startsWith(save.path() + "/"), qPrintable(item->filePath));
        QCOMPARE(streamKinds(probeMedia(item->filePath)), QStringList({"audio", "video"}));
    }
};

SONGVANE_TEST_MAIN(TestWebParseWdSite)
#include "tst_webparsewdsite.moc"
