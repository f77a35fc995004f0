// A standard result row downloads a direct MP3 link end to end with our real
// download library, served by our HTTP server: the Download button parses
// the link, the parse panel's Download hands the checked audio line to the
// download model, and the song ends as a finished entry of the library in
// the save folder with the audio the server sent.
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchListItemQualityWd.h"
#include "search/items/SearchListItemWd.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/SearchPageFixture.h"
#include "tests/support/StandardRowKind.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

class TestSearchRowDownloadLibrary : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    Quarrioutil *m_library = nullptr;
    QTemporaryDir m_dir;
    QByteArray m_song;

    QString songLink() const { return m_server.url() + QStringLiteral("/media/harbour-song.mp3"); }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QVERIFY(m_dir.isValid());
        m_server.setFallback([](const HttpRequest &) { return HttpResponse::json("{}"); });
        QVERIFY(m_server.listen(true));
        Endpoints::setAllOrigins(m_server.url());
        const QString song = m_dir.filePath(QStringLiteral("source.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).tag(QStringLiteral("title"), QStringLiteral("Harbour")).writeTo(song));
        QFile file(song);
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_song = file.readAll();
        HttpResponse media = HttpResponse::text(200, m_song, "audio/mpeg");
        media.acceptRanges = true;
        m_server.route("GET", QStringLiteral("/media/harbour-song.mp3"), media);
        QVERIFY(QDir().mkpath(m_dir.filePath("data")));
        Quarrioutil::setLibraryFunctions(nullptr);
        m_library = new Quarrioutil;
        QVERIFY2(m_library->isLibraryLoaded(), "the download library is built beside the tests");
        HightSpeedManage::Instance();
        DataManage::Instance()->getDownloadedItems(false);
        StoragePath::Instance()->setAnnounceDelay(0);
        StoragePath::Instance()->useLocationAndGetId(m_dir.filePath("save"));
        set_free_space_check([](const QString &) { return true; });
        Config::Instance()->setTipChangeSavePath(true);
    }

    void cleanupTestCase()
    {
        set_free_space_check({});
        QVERIFY(Database::Instance()->flush(30000));
        Search::Instance()->stop();
        m_library->TerminationAll();
        delete m_library;
    }

    void qualityDownloadEndsInTheLibrary()
    {
        SearchPageFixture page(Search::SiteYouTube);
        SearchCache *tab = page.addTab(QStringLiteral("Videos"));
        page.cacheHits(tab, {QJsonObject{{"title", "Harbour song"}, {"url", songLink()}, {"bit", -1}}},
                       QStringLiteral("Videos"));
        page.fillWindow(tab, standardRowKind());
        auto *row = static_cast<SearchListItemWd *>(SearchPageFixture::rowAt(tab, 0));
        QTest::mouseClick(row->findChild<QPushButton *>(QStringLiteral("searchItemDownloadBtn")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!row->isDetailShowParsing(), 30000);
        QVERIFY2(row->isDetailShowParseSuccess(), qPrintable(row->itemData->parseResponse.left(300)));

        QSignalSpy archived(DataManage::Instance(), &DataManage::sArchivesLibraryItem);
        QTest::mouseClick(row->findChild<QPushButton *>(QStringLiteral("searchItemQualityDownloadBtn")),
                          Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!archived.isEmpty(), 60000);
        const LibraryItemPtr item = archived.first().first().value<LibraryItemPtr>();
        QVERIFY(item);
        QCOMPARE(item->sourceUrl, songLink());
        QVERIFY2(item->filePath.startsWith(StoragePath::Instance()->path(false)), qPrintable(item->filePath));
        QFile file(item->filePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Archiving writes the song's tags (and the encoder's note in the
        // first frame) anew; the audio frames after it are what the server
        // sent.
        const QByteArray saved = file.readAll();
        const auto audio = [](const QByteArray &bytes) {
            const QByteArray sync("\xFF\xF3", 2);
            return bytes.mid(bytes.indexOf(sync, bytes.indexOf(sync) + 2));
        };
        QVERIFY(audio(m_song).size() > 1000);
        QCOMPARE(audio(saved), audio(m_song));
        QVERIFY(Database::Instance()->flush(30000));
        const LibraryItemPtr stored = Database::Instance()->libraryGetByFileId(item->fileId);
        QVERIFY(stored);
        QCOMPARE(stored->filePath, item->filePath);
        QVERIFY(!(stored->medialocation & FILE_DOWNLOADING));
        QVERIFY(stored->medialocation & FILE_MUSIC);
        // The library holds it now (the downloaded cache read again from
        // the database): the row's tag says so.
        DataManage::Instance()->getDownloadedItems(false);
        page.announceLibraryChanged();
        QVERIFY(row->downloadedTag && !row->downloadedTag->isHidden());
    }
};

SONGVANE_TEST_MAIN(TestSearchRowDownloadLibrary)
#include "tst_searchrowdownloadlibrary.moc"
