// The music site's search that corrects a file's title and artist before the
// catalogue sources are asked: the request, the walk over the answer's
// shelves and hits, and the answers that leave the outputs untouched.
#include "lyrics/ID3SearchTask.h"
#include "tests/lyrics/metadata/MetadataTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QElapsedTimer>

namespace {
// Holds the path without its query string: the tests register routes and count requests under
// this, while the target that arrives also carries "?alt=json".
const QString kSearch = QStringLiteral("/ytmusic/youtubei/v1/search");

// The title is fixed because the tests vary just the artist, which the search weighs against a
// hit's artist. The text searched for is passed to the search separately.
ID3Info fileRecord(const QString &artist)
{
    ID3Info info;
    info.title = QStringLiteral("Song");
    info.artist = artist;
    return info;
}
} // namespace

// Every test here follows one path: route an answer for the search on a local server, build a task
// around a file record, call searchYouTubeMusicSync, which returns once the lookup has ended, then
// compare the two output strings.
class TestYouTubeMusicSearch : public QObject
{
    Q_OBJECT

private:
    // Built anew by init() for each test function and data row, so routes and request counts never
    // carry over; request() relies on that when it expects a count of exactly 1.
    std::unique_ptr<CatalogueServer> m_catalogue;
    // Dereferences m_catalogue, so it may be called just between init() and cleanup().
    TestHttpServer &server() { return *m_catalogue->server; }

private slots:
    void init()
    {
        m_catalogue = std::make_unique<CatalogueServer>();
        ID3SearchTask::setYouTubeMusicWaitMs(3000);
    }
    void cleanup()
    {
        m_catalogue.reset();
        // The wait is static and outlives the task, and late() shortens it to 300 ms. Qt Test runs
        // cleanup() even when a check has failed and returned early, so the short wait cannot
        // reach the next test.
        ID3SearchTask::setYouTubeMusicWaitMs(3000);
    }

    void request()
    {
        // An empty object is a complete answer without hits: the search ends at once and the
        // outputs stay empty, which the last two checks confirm.
        server().route("POST", kSearch, HttpResponse::json("{}"));
        ID3SearchTask task(fileRecord(QStringLiteral("Band")));
        QString title;
        QString artist;
        // The accented letter and the quotes make the query exercise both encodings: in the body
        // below, the letter must arrive as the UTF-8 bytes C3 A9 and each quote with a backslash
        // before it.
        task.searchYouTubeMusicSync(QStringLiteral("Caf\u00e9 \"Song\""), title, artist);

        // Must come before first(): a failed QCOMPARE leaves the function, so first() is not
        // called on an empty list.
        QCOMPARE(server().requestCount(kSearch), 1);
        const HttpRequest request = server().requests(kSearch).first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/ytmusic/youtubei/v1/search?alt=json"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("origin"), QByteArray("http://127.0.0.1"));
        // Compared byte for byte, so key order, the four-space indentation and the final newline
        // count too. The space after \xa9 ends that hex escape; a hex digit in its place would be
        // read as part of it.
        QCOMPARE(request.body, QByteArray("{\n"
                                          "    \"context\": {\n"
                                          "        \"client\": {\n"
                                          "            \"clientName\": \"WEB_REMIX\",\n"
                                          "            \"clientVersion\": \"1.20250619.01.00\",\n"
                                          "            \"hl\": \"zh-CN\"\n"
                                          "        }\n"
                                          "    },\n"
                                          "    \"params\": \"AdCOSLRGGCwWFS9YZvCKVVZNFIPC\",\n"
                                          "    \"query\": \"Caf\xc3\xa9 \\\"Song\\\"\"\n"
                                          "}\n"));
        QCOMPARE(title, QString());
        QCOMPARE(artist, QString());
    }

    // A hit passes when its title is like the query (> 70) and its artist
    // like the record's (> 50); until one passes, the first hit examined
    // stands.
    void choice_data()
    {
        QTest::addColumn<QString>("recordArtist");
        // Shorthand expanded by musicSearchAnswer: ";" parts shelves, "," parts hits and "|" parts
        // a hit's title from its artist.
        QTest::addColumn<QString>("shelves");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");

        QTest::newRow("no artist: the first hit") << "" << "Song|Band,Song|Other" << "Song" << "Band";
        QTest::newRow("none passes: the first hit") << "Band" << "Zzzz|Qqqq,Xxxx|Yyyy" << "Zzzz" << "Qqqq";
        // Zzzz|Qqqq is held as the fallback, then Song|Band passes on both title and artist and
        // replaces both outputs.
        QTest::newRow("a later passing hit") << "Band" << "Zzzz|Qqqq,Song|Band" << "Song" << "Band";
        QTest::newRow("the first passing hit ends its shelf")
            << "Band" << "Zzzz|Qqqq,Song|Band,Song (Live)|Band" << "Song" << "Band";
        QTest::newRow("a passing hit in a later shelf") << "Band" << "Zzzz|Qqqq;#;Xxxx|Yyyy,Song|The Band"
                                                        << "Song" << "The Band";
        // The counter stays 0 after a first hit that passes, so the next
        // shelf's first hit takes its place.
        QTest::newRow("a first hit that passes is replaced by the next shelf's first")
            << "Band" << "Song|Band;Zzzz|Qqqq,Xxxx|Yyyy" << "Zzzz" << "Qqqq";
        // Neither "Lone" nor "!" counts as examined, so Zzzz|Qqqq, third in the list, is the first
        // hit and stands although it does not pass.
        QTest::newRow("one-column hits are skipped and are not first")
            << "Band" << "Lone,!,Zzzz|Qqqq" << "Zzzz" << "Qqqq";
        QTest::newRow("a column without runs reads as empty") << "" << "Song|~" << "Song" << "";
        // The title equals the query, so the artist alone decides: "band" and "BAND" have no
        // character in common, the score stays at 50 or below, and the first hit stands.
        QTest::newRow("case is not folded") << "band" << "Zzzz|Qqqq,Song|BAND" << "Zzzz" << "Qqqq";
    }

    void choice()
    {
        QFETCH(QString, recordArtist);
        QFETCH(QString, shelves);
        QFETCH(QString, title);
        QFETCH(QString, artist);
        server().route("POST", kSearch, HttpResponse::json(musicSearchAnswer(shelves)));
        ID3SearchTask task(fileRecord(recordArtist));
        QString foundTitle;
        QString foundArtist;
        task.searchYouTubeMusicSync(QStringLiteral("Song"), foundTitle, foundArtist);
        QCOMPARE(foundTitle, title);
        QCOMPARE(foundArtist, artist);
    }

    // Nothing usable leaves the outputs as the caller passed them.
    void nothingUsable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The expected title also settles the expected artist; see the last check of
        // nothingUsable().
        QTest::addColumn<QString>("title"); // "keep": untouched

        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "keep";
        QTest::newRow("JSON array") << 200 << QByteArray("[1]") << "keep";
        QTest::newRow("no contents") << 200 << QByteArray(R"({"responseContext":{}})") << "keep";
        QTest::newRow("contents an array") << 200 << QByteArray(R"({"contents":[]})") << "keep";
        QTest::newRow("no tabs") << 200 << QByteArray(R"({"contents":{"tabbedSearchResultsRenderer":{"tabs":[]}}})") << "keep";
        QTest::newRow("first tab not an object")
            << 200 << QByteArray(R"({"contents":{"tabbedSearchResultsRenderer":{"tabs":[1]}}})") << "keep";
        QTest::newRow("no shelves") << 200 << musicSearchAnswer(QStringLiteral("#")) << "keep";
        QTest::newRow("only one-column hits") << 200 << musicSearchAnswer(QStringLiteral("A,B")) << "keep";
        QTest::newRow("HTTP 500 with an HTML page") << 500 << QByteArray("<h1>error</h1>") << "keep";
        // An error page that is an answer is read like one.
        QTest::newRow("HTTP 500 with an answer") << 500 << musicSearchAnswer(QStringLiteral("Song|Band")) << "Song";
        // The first 20 bytes break off inside the JSON, so what stands before the zero byte does
        // not parse.
        QTest::newRow("body cut at a zero byte") << 200 << musicSearchAnswer(QStringLiteral("Song|Band")).left(20) + '\0' << "keep";
        // The part before the zero byte is a whole answer; with "junk" included it would not be
        // valid JSON.
        QTest::newRow("text after a zero byte ignored") << 200 << musicSearchAnswer(QStringLiteral("Song|Band")) + '\0' + "junk"
                                                        << "Song";
    }

    void nothingUsable()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, title);
        server().route("POST", kSearch, HttpResponse::json(body, status));
        ID3SearchTask task(fileRecord(QStringLiteral("Band")));
        // A non-empty start value tells outputs left alone from outputs cleared to empty.
        QString foundTitle = QStringLiteral("keep");
        QString foundArtist = QStringLiteral("keep");
        task.searchYouTubeMusicSync(QStringLiteral("Song"), foundTitle, foundArtist);
        QCOMPARE(foundTitle, title);
        // Title and artist change together: either both still read "keep", or the artist is that
        // of the single hit, Song|Band.
        QCOMPARE(foundArtist, title == QLatin1String("keep") ? QStringLiteral("keep") : QStringLiteral("Band"));
    }

    // An answer after the wait, or none at all, yields nothing.
    void late_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("answers too late") << "late";
        QTest::newRow("never answers") << "never";
        QTest::newRow("connection dropped") << "drop";
    }

    void late()
    {
        QFETCH(QString, kind);
        // Starts from an answer that would yield Song and Band in time, so empty outputs show that
        // the answer was not used, not that it held nothing.
        HttpResponse response = HttpResponse::json(musicSearchAnswer(QStringLiteral("Song|Band")));
        if (kind == QLatin1String("late"))
            response.delayMs = 60000;
        else if (kind == QLatin1String("never"))
            response = neverAnswers();
        else
            response.dropConnection = true;
        server().route("POST", kSearch, response);
        // Overrides the 3000 ms from init() and has to be set before the search starts.
        ID3SearchTask::setYouTubeMusicWaitMs(300);

        ID3SearchTask task(fileRecord(QStringLiteral("Band")));
        QString foundTitle;
        QString foundArtist;
        QElapsedTimer clock;
        clock.start();
        task.searchYouTubeMusicSync(QStringLiteral("Song"), foundTitle, foundArtist);
        // Ended by the shortened wait: well before its usual one (3 s), and
        // before a late answer a minute away, however busy the machine.
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(foundTitle, QString());
        QCOMPARE(foundArtist, QString());
        // The cancelled request leaves nothing behind.
        QTRY_COMPARE(server().openConnections(), 0);
    }

    // Other work of the thread goes on while the lookup waits.
    void eventsRunWhileWaiting()
    {
        HttpResponse response = HttpResponse::json(musicSearchAnswer(QStringLiteral("Song|Band")));
        // The order 50 < 300 < 3000 ms matters: the timer falls due before the answer, and the
        // answer comes well within the wait.
        response.delayMs = 300;
        server().route("POST", kSearch, response);
        bool ran = false;
        // Fires only if this thread's event loop runs before the check on ran, which the search
        // has to see to while it waits.
        QTimer::singleShot(50, this, [&ran] { ran = true; });
        ID3SearchTask task(fileRecord(QStringLiteral("Band")));
        QString foundTitle;
        QString foundArtist;
        task.searchYouTubeMusicSync(QStringLiteral("Song"), foundTitle, foundArtist);
        QVERIFY(ran);
        // Running other events meanwhile must not cost the search its answer.
        QCOMPARE(foundTitle, QStringLiteral("Song"));
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code is included
// below, after the definition it needs.
SONGVANE_TEST_MAIN(TestYouTubeMusicSearch)
#include "tst_youtubemusicsearch.moc"
