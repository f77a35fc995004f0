// A standard result row parses a direct MP3 link with our real download
// library, served by our HTTP server: the Download button's answer fills the
// audio column, and a search of the same link answers the single-clip form
// the search page builds one row from.
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "engine/DataManage.h"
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

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

// Qt Test runs the private slots in the order of their declaration, initTestCase first and
// cleanupTestCase last, so both tests find the server, its route and the library object that
// initTestCase set up.
class TestSearchRowParseLibrary : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    // Null until initTestCase creates it, so the delete in cleanupTestCase does nothing when the
    // set-up failed earlier.
    Quarrioutil *m_library = nullptr;
    QObject m_modelOwner;
    QTemporaryDir m_media;

    // The path has to match the route registered in initTestCase. Both tests also compare the
    // library's answers with this exact string, so a link rewritten on the way would fail them.
    QString songLink() const { return m_server.url() + QStringLiteral("/media/sample-song.mp3"); }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QVERIFY(m_server.listen(true));
        // Comes after listen(), so the endpoints are given the address of a server that already
        // runs.
        Endpoints::setAllOrigins(m_server.url());
        const QString song = m_media.filePath(QStringLiteral("song.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).tag(QStringLiteral("title"), QStringLiteral("Sample")).writeTo(song));
        QFile file(song);
        QVERIFY(file.open(QIODevice::ReadOnly));
        HttpResponse media = HttpResponse::text(200, file.readAll(), "audio/mpeg");
        media.acceptRanges = true;
        m_server.route("GET", QStringLiteral("/media/sample-song.mp3"), media);
        Quarrioutil::setLibraryFunctions(nullptr);
        m_library = new Quarrioutil;
        // A failure here ends initTestCase, and Qt Test then skips the test functions instead of
        // letting them run into their 30-second waits.
        QVERIFY2(m_library->isLibraryLoaded(), "the download library is built beside the tests");
        DataManage::Instance(&m_modelOwner)->getDownloadedItems(false);
    }

    void cleanupTestCase()
    {
        Search::Instance()->stop();
        delete m_library;
    }

    void downloadOnADirectLinkListsItsAudio()
    {
        SearchPageFixture page(Search::SiteYouTube);
        SearchCache *tab = page.addTab(QStringLiteral("Videos"));
        // The hit starts with bit -1. The parse has to turn that into 1 on the row, which is
        // compared further down.
        page.cacheHits(tab, {QJsonObject{{"title", "sample song"}, {"url", songLink()}, {"bit", -1}}},
                       QStringLiteral("Videos"));
        page.fillWindow(tab, standardRowKind());
        auto *row = static_cast<SearchListItemWd *>(SearchPageFixture::rowAt(tab, 0));
        QTest::mouseClick(row->findChild<QPushButton *>(QStringLiteral("searchItemDownloadBtn")), Qt::LeftButton);
        // Read straight after the click, before the event loop runs again, so the row has to enter
        // the parsing state within the click itself.
        QVERIFY(row->isDetailShowParsing());
        QTRY_VERIFY_WITH_TIMEOUT(!row->isDetailShowParsing(), 30000);
        QVERIFY2(row->isDetailShowParseSuccess(), qPrintable(row->itemData->parseResponse.left(300)));
        const QJsonObject answer = QJsonDocument::fromJson(row->itemData->parseResponse.toUtf8()).object();
        QCOMPARE(answer["code"].toObject()["error"].toString(), QStringLiteral("0000"));
        QCOMPARE(row->bit, 1);
        // One audio in the answer has to give one line: type 1, with the link unchanged and its
        // button already checked.
        const QList<SearchListItemQualityWd *> lines =
            row->findChild<QWidget *>(QStringLiteral("qualityWd"))->findChildren<SearchListItemQualityWd *>();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first()->type, 1);
        QCOMPARE(lines.first()->getUrl(), songLink());
        QVERIFY(lines.first()->getButton()->isChecked());
    }

    void searchOfTheLinkAnswersOneClip()
    {
        // The spy exists before the request, so even a prompt answer is caught. Its arguments 0, 3
        // and 4 are the request's id, the status and the JSON text.
        QSignalSpy answers(m_library, &Quarrioutil::sSearchResult);
        const int id = m_library->Search(songLink(), Search::SiteYouTube, true);
        QTRY_VERIFY_WITH_TIMEOUT(!answers.isEmpty(), 30000);
        QCOMPARE(answers.first().at(0).toInt(), id);
        QCOMPARE(answers.first().at(3).toInt(), 200);
        const QJsonObject answer = QJsonDocument::fromJson(answers.first().at(4).toString().toUtf8()).object();
        QCOMPARE(answer["code"].toObject()["error"].toString(), QStringLiteral("0000"));
        const QJsonObject data = answer["data"].toObject();
        // toArray() on a missing key also gives an empty array, so the size check alone could not
        // tell an empty list from an absent one.
        QVERIFY(data.contains(QStringLiteral("items")));
        QCOMPARE(data["items"].toArray().size(), 0);
        QCOMPARE(data["audios"].toArray().size(), 1);
        QCOMPARE(data["audios"].toArray().first().toObject()["url"].toString(), songLink());
    }
};

SONGVANE_TEST_MAIN(TestSearchRowParseLibrary)
#include "tst_searchrowparselibrary.moc"
