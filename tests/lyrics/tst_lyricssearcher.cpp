// The lyrics search client against a server of ours: paging, the lyrics of
// a first page's songs, failures and the network probe, lyrics fetches, the
// title suggestion and searches overtaken by newer ones.
#include "core/Endpoints.h"
#include "lyrics/LyricsRecorder.h"
#include "lyrics/LyricsSearcher.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

// Lets an HttpResponse be a column of a test table: addColumn and QFETCH look the type up in Qt's
// meta-type system. The macro must stand outside the namespaces and before the first table that
// uses the type.
Q_DECLARE_METATYPE(HttpResponse)

namespace {

// The same paths install the routes and pick out the recorded requests, so they must match the
// paths the client really asks for. With a wrong one a test would count requests under a path that
// nobody calls.
const QString kSongs = QStringLiteral("/lyrics/songs");
const QString kLyrics = QStringLiteral("/lyrics/lyrics");
const QString kSuggestion = QStringLiteral("/musicbrainz/ws/2/recording/");
// The text the client puts in place of plain lyrics when a fetch brings none. It must equal the
// client's own wording exactly, as the tests compare whole strings.
const QString kMarker = QStringLiteral("No Lyrics Available");

// One row as the server sends it. The id is text, the artists are an array that the client joins
// to "A, B", and the duration is in milliseconds, so 205000 is read as 205 seconds. song_info is
// the value the client later sends as the keyword of the lyrics request, which is why tests name
// songs by it.
QJsonObject songRow(const QString &songInfo, int id = 1)
{
    return QJsonObject{{"id", QString::number(id)},
                       {"title", songInfo},
                       {"album", "Album"},
                       {"format duration", "03:25"},
                       {"full_title", "Title " + songInfo},
                       {"artist", QJsonArray{"A", "B"}},
                       {"duration", 205000},
                       {"song_info", songInfo}};
}

// A "/songs" page of rows named prefix1, prefix2, ...
QByteArray songsBody(const QString &prefix, int count, int code = 200)
{
    // Numbering starts at 1 while the client's list starts at 0: with the prefix "p1s", "p1s3" is
    // the song at index 2. The id follows the same number.
    QJsonArray rows;
    for (int i = 1; i <= count; ++i)
        rows.append(songRow(prefix + QString::number(i), i));
    return QJsonDocument(QJsonObject{{"code", code}, {"msg", "ok"}, {"data", rows}}).toJson(QJsonDocument::Compact);
}

// Takes any JSON value as the data, so that tests can also send a wrong kind, such as an array
// where the lyrics object belongs. The code here is the one inside the body; the HTTP status is
// set apart from it, on the response.
QByteArray envelope(int code, const QJsonValue &data)
{
    return QJsonDocument(QJsonObject{{"code", code}, {"msg", "m"}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// Two empty texts give a successful reply without lyrics, which is a different case from an
// envelope with an error code.
QByteArray lyricsBody(const QString &plain, const QString &synced)
{
    return envelope(200, QJsonObject{{"plainLyrics", plain}, {"syncedLyrics", synced}});
}

// Keeps the order of the requests, so comparing the list checks both which keywords were asked for
// and in what sequence. The values are fully decoded, and so compare with the text given to the
// client and not with its percent-encoded form.
QStringList keywordsOf(const QList<HttpRequest> &requests)
{
    QStringList keywords;
    for (const HttpRequest &request : requests)
        keywords << request.query.queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded);
    return keywords;
}

// Ends the request with a network error instead of a reply, so the client has no body to read.
HttpResponse dropped()
{
    HttpResponse response;
    response.dropConnection = true;
    return response;
}

// Leaves the request open, so that only the client's own time limit can end it. Tests that use it
// shorten that limit, or they would sit through the usual 10000 ms.
HttpResponse silent()
{
    HttpResponse response;
    response.neverAnswer = true;
    return response;
}

// Works on its own copy of the response, so one answer can be used both delayed and undelayed.
HttpResponse delayed(HttpResponse response, int ms)
{
    response.delayMs = ms;
    return response;
}

} // namespace

// Each test builds its own LyricsSearcher, points it at the shared server through routes, and
// reads the outcome from signal spies, the searcher's public state and the requests the server
// recorded. What the tests share is the server, the endpoint origins and the probe's answer;
// init() resets these before each test and each table row, so a test has to install its own
// "/songs" and "/lyrics" routes.
class TestLyricsSearcher : public QObject
{
    Q_OBJECT

private:
    // Listens from initTestCase() on and outlives the searchers, which are locals of the tests. A
    // connection made to it for one test must therefore end with that test's searcher.
    TestHttpServer m_server;

    // "/lyrics" answers: lyrics of the song named by the keyword, else
    // "no lyrics".
    void routeLyrics(const QMap<QString, HttpResponse> &answers)
    {
        // The map is captured by value because the handler runs long after this call has returned.
        // A song missing from the map gets code 200 with two empty texts, so a test needs to list
        // only the songs that matter to it.
        m_server.route("GET", kLyrics, [answers](const HttpRequest &request) {
            const QString key = request.query.queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded);
            return answers.value(key, HttpResponse::json(lyricsBody(QString(), QString())));
        });
    }

    // "/songs" answers by keyword and page.
    void routeSongs(std::function<HttpResponse(const QString &, int)> answer)
    {
        // The answer is worked out anew for each request, so a test can change its behaviour
        // between two searches. A page that is missing or not a number arrives as 0.
        m_server.route("GET", kSongs, [answer](const HttpRequest &request) {
            return answer(request.query.queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded),
                          request.query.queryItemValue(QStringLiteral("page")).toInt());
        });
    }

    // Runs one search and waits for its answer.
    static bool search(LyricsSearcher &searcher, QSignalSpy &results, const QString &keyword, bool append)
    {
        // The count is taken before the search because wait() only notices signals emitted after
        // it starts. An answer given within searchLyrics() itself would otherwise be missed and
        // the wait would run its full ten seconds. The result is false when no answer comes in
        // that time.
        const int before = results.count();
        searcher.searchLyrics(keyword, append);
        return results.count() > before || results.wait(10000);
    }

private slots:
    void initTestCase()
    {
        // The server is started once for the whole run; init() then only clears its routes and its
        // recorded requests.
        QVERIFY(m_server.listen(true));
        // A failed search asks the probe; tests decide its answer.
        setNetworkProbeAnswer(true);
    }

    void init()
    {
        // Both are cleared because tests count requests from zero and rely on first() being their
        // own. A route left from the test before could answer in place of the one a test meant to
        // leave out.
        m_server.clearRoutes();
        m_server.clearRequests();
        Endpoints::setAllOrigins(m_server.url());
        setNetworkProbeAnswer(true);
        // The suggestion is asked beside most searches; nothing found unless a
        // test says otherwise.
        m_server.route("GET", kSuggestion, HttpResponse::json(R"({"recordings":[]})"));
    }

    // A first page: five lyrics requests (songs 1 to 5, one after another),
    // none for songs 6 and 7; the next page asks for none.
    void firstPageLyrics()
    {
        // The page number goes into the song names, so a song shows which page it came from: page
        // 2 starts with "p2s1".
        routeSongs([](const QString &, int page) {
            return HttpResponse::json(songsBody(QStringLiteral("p%1s").arg(page), 7));
        });
        // Five different outcomes for the five songs asked about: both texts, synced only, nothing
        // (song 3 has no entry and gets the empty default), an error code, and a body that is no
        // JSON. The last two also show that a failed fetch doesn't stop the ones after it.
        routeLyrics({{"p1s1", HttpResponse::json(lyricsBody("plain 1", "[00:01.00]synced 1"))},
                     {"p1s2", HttpResponse::json(lyricsBody("", "[00:01.00]synced 2"))},
                     {"p1s4", HttpResponse::json(envelope(500, QJsonObject()))},
                     {"p1s5", HttpResponse::text(200, "not json")}});

        LyricsSearcher searcher;
        QSignalSpy results(&searcher, &LyricsSearcher::sSearchResult);
        QVERIFY(search(searcher, results, QStringLiteral(" love "), false));
        QCOMPARE(results.count(), 1);
        QCOMPARE(results.first().first().toBool(), true);
        // By the time the result is reported the search is over and the page is counted, so a
        // receiver may ask for the next page at once.
        QVERIFY(!searcher.isSearching);
        QCOMPARE(searcher.page, 1);

        const HttpRequest songsRequest = m_server.requests(kSongs).first();
        // The spaces around the keyword are sent as typed, encoded as %20, and pages are counted
        // from 1.
        QCOMPARE(songsRequest.target, QByteArray("/lyrics/songs?keyword=%20love%20&page=1"));
        // The list ends at the fifth song although the page has seven. Its order also shows that
        // the lyrics are fetched in the order of the rows.
        QCOMPARE(keywordsOf(m_server.requests(kLyrics)), (QStringList{"p1s1", "p1s2", "p1s3", "p1s4", "p1s5"}));

        // The pointer is to the searcher's live result and not to a snapshot: the checks after the
        // next page read the appended songs through it.
        _SEARCH_RESULT *result = searcher.getSearchResult();
        QVERIFY(result->hasData);
        QVERIFY(!result->noMore);
        QCOMPARE(result->songs.size(), 7);
        // replyText holds the whole body of the songs reply, envelope included, and the lyrics
        // replies that came later did not replace it.
        QCOMPARE(searcher.replyText, QString::fromUtf8(songsBody("p1s", 7)));
        const _SONG_INFO &first = result->songs.at(0);
        QCOMPARE(first.id, 1);
        QCOMPARE(first.artists, QStringLiteral("A, B"));
        QCOMPARE(first.fullTitle, QStringLiteral("Title p1s1"));
        QCOMPARE(first.album, QStringLiteral("Album"));
        QCOMPARE(first.durationSec, 205);
        QCOMPARE(first.plainLyrics, QStringLiteral("plain 1"));
        QCOMPARE(first.syncedLyrics, QStringLiteral("[00:01.00]synced 1"));
        // Song 2 has synced lyrics, so its plain text stays empty and gets no marker. A direct
        // fetchLyrics() differs here: it reports the marker whenever the plain text is missing.
        QCOMPARE(result->songs.at(1).plainLyrics, QString());
        QCOMPARE(result->songs.at(1).syncedLyrics, QStringLiteral("[00:01.00]synced 2"));
        // Indices 2 to 4 are songs 3 to 5: no lyrics, code 500 and not JSON. All three end up
        // alike, so the marker says that lyrics were asked for and none came, not why.
        for (int i : {2, 3, 4}) {
            QCOMPARE(result->songs.at(i).plainLyrics, kMarker);
            QCOMPARE(result->songs.at(i).syncedLyrics, QString());
        }
        // Songs 6 and 7 were not asked about, so both texts are empty. This keeps "not fetched
        // yet" apart from "fetched, nothing there", which carries the marker.
        for (int i : {5, 6}) {
            QCOMPARE(result->songs.at(i).plainLyrics, QString());
            QCOMPARE(result->songs.at(i).syncedLyrics, QString());
        }

        // Forgets the first page's requests, so that first() and the lyrics count below speak of
        // the second page alone. The spy is not cleared, hence last() for its result.
        m_server.clearRequests();
        QVERIFY(search(searcher, results, QStringLiteral(" love "), true));
        QCOMPARE(results.last().first().toBool(), true);
        QCOMPARE(searcher.page, 2);
        QVERIFY(result->isAppending);
        QCOMPARE(m_server.requests(kSongs).first().query.queryItemValue("page"), QStringLiteral("2"));
        QCOMPARE(m_server.requestCount(kLyrics), 0);
        // 7 songs of page 1 and 7 of page 2. The new ones go to the end, so index 7 is the first
        // song of page 2.
        QCOMPARE(result->songs.size(), 14);
        QCOMPARE(result->songs.at(7).songInfo, QStringLiteral("p2s1"));
        QCOMPARE(result->songs.at(7).plainLyrics, QString());
    }

    // A lyrics request past its limit leaves the song with the marker and
    // the parse goes on with the next song.
    void firstPageLyricsTimeOut()
    {
        // Two songs are enough: the first runs into the limit, and the second shows that the parse
        // went on after it.
        routeSongs([](const QString &, int) { return HttpResponse::json(songsBody("s", 2)); });
        routeLyrics({{"s1", silent()}, {"s2", HttpResponse::json(lyricsBody("two", ""))}});

        LyricsSearcher searcher;
        QSignalSpy results(&searcher, &LyricsSearcher::sSearchResult);
        QElapsedTimer clock;
        clock.start();
        // The "/songs" request and the suggestion keep the usual limit they
        // were sent with; the parse, which starts only once this thread
        // reads the reply, fetches the lyrics under the short one. So only
        // the silent song's fetch ends at a limit, however slow the machine:
        // a "/songs" request cut short would leave no songs to look at.
        searcher.searchLyrics(QStringLiteral("x"), false);
        searcher.setLyricsTimeoutMs(1000);
        QVERIFY(results.wait(20000));
        // Far below the usual limit (10000 ms) the silent song would wait.
        QVERIFY2(clock.elapsed() < 9000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(results.count(), 1);
        QCOMPARE(results.first().first().toBool(), true);
        const QVector<_SONG_INFO> songs = searcher.getSearchResult()->songs;
        QCOMPARE(songs.size(), 2);
        QCOMPARE(songs.at(0).plainLyrics, kMarker);
        QCOMPARE(songs.at(0).syncedLyrics, QString());
        QCOMPARE(songs.at(1).plainLyrics, QStringLiteral("two"));
    }

    // What the blocking fetch reports and leaves in its out-parameters.
    void synchronousFetch_data()
    {
        // The columns hold what is expected after the call. "old plain" and "old synced" are the
        // values the test puts in beforehand, so a row that expects them says that a failed fetch
        // leaves both out-parameters untouched.
        QTest::addColumn<HttpResponse>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("synced");
        QTest::newRow("both") << HttpResponse::json(lyricsBody("p", "s")) << true << "p"
                              << "s";
        // Code 200 counts as success even without lyrics, and success overwrites: the old texts
        // become empty. Callers can thus tell "no lyrics" from "failed" only by the return value
        // together with the texts.
        QTest::newRow("none, code 200") << HttpResponse::json(envelope(200, QJsonObject())) << true << ""
                                        << "";
        // The body does carry plain lyrics, but the code decides and they are not taken over.
        QTest::newRow("code 404") << HttpResponse::json(envelope(404, QJsonObject{{"plainLyrics", "x"}})) << false
                                  << "old plain"
                                  << "old synced";
        // The code has to be a JSON number; the text "200" is refused.
        QTest::newRow("code as text") << HttpResponse::json(R"({"code":"200","data":{"plainLyrics":"x"}})") << false
                                      << "old plain"
                                      << "old synced";
        QTest::newRow("not JSON") << HttpResponse::text(200, "<html>") << false << "old plain"
                                  << "old synced";
        // The envelope itself says 200 here and holds both texts, yet the HTTP status 500 is
        // enough to make the fetch fail.
        QTest::newRow("HTTP error") << HttpResponse::json(lyricsBody("p", "s"), 500) << false << "old plain"
                                    << "old synced";
        QTest::newRow("past the limit") << silent() << false << "old plain"
                                        << "old synced";
    }

    void synchronousFetch()
    {
        QFETCH(HttpResponse, answer);
        QFETCH(bool, ok);
        QFETCH(QString, plain);
        QFETCH(QString, synced);
        m_server.route("GET", kLyrics, answer);
        QString gotPlain = QStringLiteral("old plain");
        QString gotSynced = QStringLiteral("old synced");
        // Only the silent server's fetch is to end at a limit: the others
        // get the usual one, which a busy machine surely beats.
        const int limitMs = answer.neverAnswer ? 300 : 10000;
        // The key holds "/", "=" and "+", which have a meaning of their own in URLs. It must reach
        // the server unchanged, because it names the song to look up.
        QCOMPARE(fetchSynchronousLyrics(QStringLiteral("key/1=+"), gotPlain, gotSynced, limitMs), ok);
        QCOMPARE(gotPlain, plain);
        QCOMPARE(gotSynced, synced);
        QCOMPARE(keywordsOf(m_server.requests(kLyrics)).first(), QStringLiteral("key/1=+"));
    }

    // Failed first pages leave the songs alone and answer with the probe's
    // verdict; an empty page is "nothing found" without probing.
    void failedPages_data()
    {
        // The probe column is what the network probe will say, and accessible is what the result
        // signal must carry. The last three columns describe the searcher after the second,
        // failing search: whether the first search's songs are still there, whether paging has
        // ended, and whether replyText is still the first reply.
        QTest::addColumn<HttpResponse>("answer");
        QTest::addColumn<bool>("probe");
        QTest::addColumn<bool>("accessible");
        QTest::addColumn<bool>("songsKept");
        QTest::addColumn<bool>("noMore");
        QTest::addColumn<bool>("replyKept");

        // The error envelope holds a row on purpose: songsKept then also shows that rows under an
        // error code are not added. The two rows below differ only in the probe, and the signal
        // follows it.
        const HttpResponse code500 = HttpResponse::json(envelope(500, QJsonArray{songRow("z")}));
        QTest::newRow("code 500, online") << code500 << true << true << true << false << false;
        QTest::newRow("code 500, offline") << code500 << false << false << true << false << false;
        QTest::newRow("not JSON") << HttpResponse::text(200, "oops") << true << true << true << false << false;
        QTest::newRow("array body") << HttpResponse::json("[1,2]") << false << false << true << false << false;
        // replyText is replaced only when the request itself succeeded, even if the body is
        // useless, as in "not JSON" above. With an HTTP error, a dropped connection or a time-out
        // it keeps the earlier reply, although this 502 has a readable body.
        QTest::newRow("HTTP error") << HttpResponse::json(songsBody("z", 1), 502) << false << false << true << false
                                    << true;
        QTest::newRow("dropped") << dropped() << true << true << true << false << true;
        QTest::newRow("past the time limit") << silent() << true << true << true << false << true;
        // A valid but empty first page is the one row that clears the songs and sets noMore. The
        // signal is false while the probe would say true, which shows that the probe's answer is
        // not used.
        QTest::newRow("empty data") << HttpResponse::json(envelope(200, QJsonArray())) << true << false << false
                                    << true << false;
    }

    void failedPages()
    {
        QFETCH(HttpResponse, answer);
        QFETCH(bool, probe);
        QFETCH(bool, accessible);
        QFETCH(bool, songsKept);
        QFETCH(bool, noMore);
        QFETCH(bool, replyKept);

        // Captured by reference, so that the one route serves a good page of six songs to the
        // first search and the row's answer to the second. There must be songs and a reply in
        // place before one can see whether a failure keeps them.
        bool failing = false;
        routeSongs([&failing, answer](const QString &, int) {
            return failing ? answer : HttpResponse::json(songsBody("ok", 6));
        });
        LyricsSearcher searcher;
        QSignalSpy results(&searcher, &LyricsSearcher::sSearchResult);
        QVERIFY(search(searcher, results, QStringLiteral("first"), false));
        const QString firstReply = searcher.replyText;

        failing = true;
        setNetworkProbeAnswer(probe);
        // Shortened only now, so the first search ran under the usual limit and can't fail on a
        // slow machine.
        if (answer.neverAnswer)
            searcher.setLyricsTimeoutMs(300);
        QVERIFY(search(searcher, results, QStringLiteral("second"), false));
        QCOMPARE(results.count(), 2);
        QCOMPARE(results.last().first().toBool(), accessible);
        _SEARCH_RESULT *result = searcher.getSearchResult();
        // 6 are the songs "ok1" to "ok6" of the first search. A failed page neither adds to them
        // nor removes them; the empty page leaves 0.
        QCOMPARE(result->songs.size(), songsKept ? 6 : 0);
        QCOMPARE(result->noMore, noMore);
        // False in all rows, even where the old songs are still listed: hasData speaks of the
        // latest search, not of the list. Code that wants to know whether there are songs has to
        // look at the list.
        QVERIFY(!result->hasData);
        QVERIFY(!searcher.isSearching);
        if (replyKept)
            QCOMPARE(searcher.replyText, firstReply);
        else
            QVERIFY(searcher.replyText != firstReply);
    }

    // The next page with nothing in it: no more pages, earlier songs kept,
    // and "false" without asking the probe (which would say true).
    void nextPageEmpty()
    {
        // Page 1 has three songs and page 2 is a valid envelope without rows, which is how the
        // client learns that it has reached the end.
        routeSongs([](const QString &, int page) {
            return HttpResponse::json(page == 1 ? songsBody("s", 3) : envelope(200, QJsonArray()));
        });
        LyricsSearcher searcher;
        QSignalSpy results(&searcher, &LyricsSearcher::sSearchResult);
        QVERIFY(search(searcher, results, QStringLiteral("k"), false));
        setNetworkProbeAnswer(true);
        QVERIFY(search(searcher, results, QStringLiteral("k"), true));
        QCOMPARE(results.last().first().toBool(), false);
        QVERIFY(searcher.getSearchResult()->noMore);
        // Compare with failedPages(), where an empty first page clears the list. An empty page
        // that was to be appended leaves the three songs in place.
        QCOMPARE(searcher.getSearchResult()->songs.size(), 3);

        // A new search starts afresh.
        searcher.searchLyrics(QStringLiteral("k"), false);
        // Checked before control returns to the event loop, so noMore is reset by searchLyrics()
        // itself and not by the reply. Otherwise the old end-of-list would still hold while the
        // new search is under way.
        QVERIFY(!searcher.getSearchResult()->noMore);
        QVERIFY(results.wait(5000));
    }

    // Big and odd input ends in an answer, not a crash.
    void badInput()
    {
        // One route serves both searches by the length of the keyword: "many" gets 10000 rows, and
        // the keyword of 10240 characters gets a single one.
        routeSongs([](const QString &keyword, int) {
            return HttpResponse::json(songsBody("big", keyword.size() > 1000 ? 1 : 10000));
        });
        LyricsSearcher searcher;
        // Ten thousand songs take a slow build (the sanitizers) on a busy
        // machine longer than the default bound to make and read.
        searcher.setLyricsTimeoutMs(120000);
        QSignalSpy results(&searcher, &LyricsSearcher::sSearchResult);
        // Called directly and not through search(), whose wait of ten seconds would be too short
        // here.
        searcher.searchLyrics(QStringLiteral("many"), false);
        QVERIFY(results.wait(120000));
        QCOMPARE(searcher.getSearchResult()->songs.size(), 10000);
        // The number of lyrics requests does not grow with the page: 10000 songs still lead to
        // five.
        QCOMPARE(m_server.requestCount(kLyrics), 5);

        const QString huge(10 * 1024, QChar('w'));
        QVERIFY(search(searcher, results, huge, false));
        // One answer for each of the two searches, counted over the whole test.
        QCOMPARE(results.count(), 2);
    }

    // The catalogue web service is asked for a title beside every search
    // without "-".
    void suggestionRequest_data()
    {
        // A "-" at any place in the keyword suppresses the request, with or without spaces around
        // it, as "a-ha" shows.
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("asked");
        QTest::newRow("plain") << "amazing grace" << true;
        QTest::newRow("with dash") << "amazing - grace" << false;
        QTest::newRow("dash only inside a word") << "a-ha" << false;
    }

    void suggestionRequest()
    {
        QFETCH(QString, keyword);
        QFETCH(bool, asked);
        // An empty page keeps the search short: there are no songs, so no lyrics are fetched.
        routeSongs([](const QString &, int) { return HttpResponse::json(envelope(200, QJsonArray())); });
        LyricsSearcher searcher;
        QSignalSpy results(&searcher, &LyricsSearcher::sSearchResult);
        QVERIFY(search(searcher, results, keyword, false));
        // The suggestion goes out independently of the search, so the search's answer doesn't
        // prove that the request has arrived, and it has to be waited for. That no request comes
        // can't be waited for in this way; a short pause gives a stray one time to show up.
        if (asked)
            QVERIFY(m_server.waitForRequests(kSuggestion));
        else
            QTest::qWait(50);
        const QList<HttpRequest> requests = m_server.requests(kSuggestion);
        QCOMPARE(requests.size(), asked ? 1 : 0);
        if (!asked)
            return;
        const QUrlQuery query = requests.first().query;
        // Compares the complete list in its order, so an added, missing or moved query item fails
        // the test. The keyword goes out as typed, and one recording is enough because only the
        // first title is used.
        QCOMPARE(query.queryItems(QUrl::FullyDecoded),
                 (QList<QPair<QString, QString>>{{"query", keyword}, {"fmt", "json"}, {"limit", "1"}}));
        // The service sees exactly this User-Agent, so a change to the client's header has to be
        // made here as well.
        QCOMPARE(requests.first().header("user-agent"), QByteArray("PostmanRuntime/7.44.0"));
    }

    void suggestionReply_data()
    {
        // The column lists the texts of all suggestion signals: an empty list means no signal,
        // while a list with one empty text means one signal without a title. A receiver has to
        // cope with both.
        QTest::addColumn<HttpResponse>("answer");
        QTest::addColumn<QStringList>("emitted");
        // Only the first recording counts; "x" is not reported.
        QTest::newRow("title") << HttpResponse::json(R"({"recordings":[{"title":"Amazing Grace"},{"title":"x"}]})")
                               << QStringList{"Amazing Grace"};
        // A readable reply without recordings stays silent, whether the array is empty or missing.
        // The failures further down do send a signal, with an empty text.
        QTest::newRow("no recordings") << HttpResponse::json(R"({"recordings":[]})") << QStringList();
        QTest::newRow("recordings missing") << HttpResponse::json(R"({"count":0})") << QStringList();
        // A recording is there but has no title, so the signal is sent with an empty text.
        QTest::newRow("empty title") << HttpResponse::json(R"({"recordings":[{"id":"1"}]})") << QStringList{""};
        QTest::newRow("not JSON") << HttpResponse::text(200, "<html>") << QStringList{""};
        QTest::newRow("network error") << dropped() << QStringList{""};
        QTest::newRow("HTTP error") << HttpResponse::json(R"({"recordings":[{"title":"x"}]})", 503)
                                    << QStringList{""};
    }

    void suggestionReply()
    {
        QFETCH(HttpResponse, answer);
        QFETCH(QStringList, emitted);
        // Removes the route for the suggestion that init() installed, so that the row's answer is
        // the only one for that path.
        m_server.clearRoutes();
        m_server.route("GET", kSuggestion, answer);
        // The search itself waits until the suggestion has surely been handled.
        routeSongs([](const QString &, int) { return delayed(HttpResponse::json(envelope(200, QJsonArray())), 300); });
        LyricsSearcher searcher;
        QSignalSpy results(&searcher, &LyricsSearcher::sSearchResult);
        QSignalSpy suggestions(&searcher, &LyricsSearcher::sSuggestionLyc);
        QVERIFY(search(searcher, results, QStringLiteral("amazin grace"), false));
        QStringList got;
        for (const QList<QVariant> &signal : suggestions)
            got << signal.first().toString();
        // Comparing the lists checks the number of signals and their texts in one go.
        QCOMPARE(got, emitted);
    }

    // A catalogue service that never answers the suggestion: the request
    // ends at its time limit, with the empty suggestion of any failure.
    void silentSuggestionEndsAtTheTimeLimit()
    {
        // Takes away the ready answer from init(); with it the suggestion would be answered and no
        // limit reached.
        m_server.clearRoutes();
        m_server.route("GET", kSuggestion, silent());
        routeSongs([](const QString &, int) { return HttpResponse::json(envelope(200, QJsonArray())); });
        LyricsSearcher searcher;
        // Must be set before the search, since a request keeps the limit it was sent with. The
        // songs request runs under the same 200 ms, but its route answers without delay.
        searcher.setLyricsTimeoutMs(200);
        QSignalSpy results(&searcher, &LyricsSearcher::sSearchResult);
        QSignalSpy suggestions(&searcher, &LyricsSearcher::sSuggestionLyc);
        QVERIFY(search(searcher, results, QStringLiteral("amazin grace"), false));
        // The search has been answered while the suggestion is still open, so the signal is waited
        // for here; it doesn't hold up the result.
        QTRY_COMPARE(suggestions.count(), 1);
        QCOMPARE(suggestions.first().first().toString(), QString());
    }

    // Asynchronous lyrics fetch: exactly one answer, the marker standing in
    // for missing plain lyrics.
    void fetchLyrics_data()
    {
        // The columns stand in the order of the signal's arguments: synced first, then plain.
        QTest::addColumn<HttpResponse>("answer");
        QTest::addColumn<QString>("synced");
        QTest::addColumn<QString>("plain");
        QTest::newRow("both") << HttpResponse::json(lyricsBody("p", "[00:01.00]s")) << "[00:01.00]s"
                              << "p";
        // The marker appears even though there are synced lyrics. In a first page the same answer
        // leaves the plain text empty, so the two paths must not be merged without care.
        QTest::newRow("synced only") << HttpResponse::json(lyricsBody("", "[00:01.00]s")) << "[00:01.00]s" << kMarker;
        QTest::newRow("neither") << HttpResponse::json(lyricsBody("", "")) << "" << kMarker;
        // The text under an error code is ignored, and the receiver gets the same pair as for
        // "neither". All failures below look like this, so the signal alone doesn't tell a failure
        // from a song without lyrics.
        QTest::newRow("code 500") << HttpResponse::json(envelope(500, QJsonObject{{"plainLyrics", "p"}})) << ""
                                  << kMarker;
        QTest::newRow("data not an object") << HttpResponse::json(envelope(200, QJsonArray{"p"})) << "" << kMarker;
        QTest::newRow("not JSON") << HttpResponse::text(200, "x") << "" << kMarker;
        QTest::newRow("network error") << dropped() << "" << kMarker;
        QTest::newRow("silent server") << silent() << "" << kMarker;
    }

    void fetchLyrics()
    {
        QFETCH(HttpResponse, answer);
        QFETCH(QString, synced);
        QFETCH(QString, plain);
        m_server.route("GET", kLyrics, answer);
        LyricsSearcher searcher;
        // Only the silent row is meant to reach its limit; the other rows keep the usual one, so
        // that a slow machine can't turn them into time-outs.
        if (answer.neverAnswer)
            searcher.setLyricsTimeoutMs(300);
        QSignalSpy lyrics(&searcher, &LyricsSearcher::sSyncedLyrics);
        searcher.fetchLyrics(QStringLiteral("sv101+amazing-grace"));
        QVERIFY(lyrics.wait(20000));
        // Gives a second signal time to appear. For the silent row this outlasts the 300 ms limit
        // once more, so a request that reported both its time-out and its end would be caught by
        // the count.
        QTest::qWait(400);
        QCOMPARE(lyrics.count(), 1);
        QCOMPARE(lyrics.first().at(0).toString(), synced);
        QCOMPARE(lyrics.first().at(1).toString(), plain);
    }

    // "a" answers late, "b" was searched meanwhile: only "b" is reported.
    void supersededReplyDropped()
    {
        // The 400 ms make sure that the reply to "a" comes after the one to "b", the order in
        // which an old reply could overwrite a newer result.
        routeSongs([](const QString &keyword, int) {
            if (keyword == QLatin1String("a"))
                return delayed(HttpResponse::json(songsBody("a", 3)), 400);
            return HttpResponse::json(songsBody("b", 2));
        });
        LyricsSearcher searcher;
        QSignalSpy results(&searcher, &LyricsSearcher::sSearchResult);
        searcher.searchLyrics(QStringLiteral("a"), false);
        // Follows without a return to the event loop, so the first search can't have been answered
        // yet.
        searcher.searchLyrics(QStringLiteral("b"), false);
        QVERIFY(results.wait(5000));
        // Both requests must have reached the server, or the pause below would not cover the late
        // reply.
        QVERIFY(m_server.waitForRequests(kSongs, 2));
        QTest::qWait(700);   // "a"'s reply has arrived by now

        QCOMPARE(results.count(), 1);
        QCOMPARE(results.first().first().toBool(), true);
        QStringList keys;
        for (const _SONG_INFO &song : searcher.getSearchResult()->songs)
            keys << song.songInfo;
        QCOMPARE(keys, (QStringList{"b1", "b2"}));
        // A late reply must not be parsed at all: its first song would show up here as a lyrics
        // request.
        QVERIFY(!keywordsOf(m_server.requests(kLyrics)).contains("a1"));
        // The raw reply belongs to the newer search too; the late one did not replace it.
        QCOMPARE(searcher.replyText, QString::fromUtf8(songsBody("b", 2)));
    }

    // "b" is searched while "a"'s first page still waits for its lyrics:
    // "a" adds nothing and asks for no further lyrics.
    void supersededWhileParsing()
    {
        // The keyword is the prefix of the song names, so songs and lyrics requests show which
        // search they belong to.
        routeSongs([](const QString &keyword, int) { return HttpResponse::json(songsBody(keyword, 3)); });
        // Holds the first lyrics fetch of "a" open long enough for the second search to start in
        // the middle of the parse.
        routeLyrics({{"a1", delayed(HttpResponse::json(lyricsBody("late", "")), 300)}});
        LyricsSearcher searcher;
        QSignalSpy results(&searcher, &LyricsSearcher::sSearchResult);
        // Runs inside the parse's wait for "a1".
        m_server.connect(&m_server, &TestHttpServer::requestReceived, &searcher, [&searcher](const HttpRequest &r) {
            if (r.query.queryItemValue("keyword") == QLatin1String("a1"))
                searcher.searchLyrics(QStringLiteral("b"), false);
        }, Qt::QueuedConnection);
        searcher.searchLyrics(QStringLiteral("a"), false);
        QVERIFY(results.wait(5000));
        // Longer than the 300 ms of "a1", so its lyrics have arrived and the interrupted parse had
        // its chance to go on.
        QTest::qWait(400);

        QCOMPARE(results.count(), 1);
        QStringList keys;
        for (const _SONG_INFO &song : searcher.getSearchResult()->songs)
            keys << song.songInfo;
        QCOMPARE(keys, (QStringList{"b1", "b2", "b3"}));
        // "a1" was already under way when "b" was searched. "a2" and "a3" are missing, so the old
        // parse stopped at its first chance, while "b" fetched the lyrics of all its three songs.
        QCOMPARE(keywordsOf(m_server.requests(kLyrics)), (QStringList{"a1", "b1", "b2", "b3"}));
    }

    // The owner frees the client while a first page waits for lyrics.
    void clientFreedWhileParsing()
    {
        routeSongs([](const QString &keyword, int) { return HttpResponse::json(songsBody(keyword, 3)); });
        routeLyrics({{"a1", delayed(HttpResponse::json(lyricsBody("late", "")), 200)}});
        // On the heap and without a parent, because the handler below deletes it. The QPointer
        // turns null at that moment, which is how the test sees that it happened.
        QPointer<LyricsSearcher> searcher = new LyricsSearcher;
        // The delete comes from inside the searcher's own wait, with its parse still on the call
        // stack. After such a wait the client must not touch its members until it has made sure
        // that it still exists.
        m_server.connect(&m_server, &TestHttpServer::requestReceived, searcher, [&searcher](const HttpRequest &r) {
            if (r.query.queryItemValue("keyword") == QLatin1String("a1"))
                delete searcher.data();
        }, Qt::QueuedConnection);
        searcher->searchLyrics(QStringLiteral("a"), false);
        QTRY_VERIFY(!searcher);
        // Outlasts the 200 ms of the lyrics answer, so that a parse which carried on after the
        // delete would get its reply and ask for "a2".
        QTest::qWait(300);
        QCOMPARE(keywordsOf(m_server.requests(kLyrics)), QStringList{"a1"});
    }

    // The keyword cache lives in the current folder and is good for the day
    // it was written.
    void keywordCache()
    {
        // The cache file has no folder of its own, so the test moves to a temporary one; a
        // leftover file elsewhere would spoil the first check.
        QTemporaryDir folder;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(folder.path());
        LyricsSearcher searcher;
        // Set directly, without a search, because the file name is made from it: "grace" gives
        // "grace_cache.json".
        searcher.keyword = QStringLiteral("grace");
        QVERIFY(!searcher.isCacheValid());
        const QByteArray records = R"([{"trackName":"Amazing Grace","artistName":"John Newton","albumName":"Hymns",)"
                                   R"("duration":205,"plainLyrics":"p","syncedLyrics":"s"}])";
        searcher.saveCacheData(records);
        QFile file(folder.path() + QStringLiteral("/grace_cache.json"));
        // Stays open beyond the comparison because setFileTime() works only on an open file.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.readAll(), records);
        QVERIFY(searcher.isCacheValid());
        searcher.loadCacheData();

        // Two days back is another date at whatever hour the test runs. The content is unchanged,
        // so the file's time alone makes the cache invalid.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
        file.close();
        QVERIFY(!searcher.isCacheValid());
        // Goes back before the temporary folder is removed at the end of the scope, and so that
        // later tests start from the usual folder.
        QDir::setCurrent(previous);
    }

    // End to end against the development server's catalogue.
    void catalogue()
    {
        // Drops the empty suggestion from init(), so that the development server's own routes
        // answer all paths.
        m_server.clearRoutes();
        installDevServerRoutes(m_server);
        LyricsSearcher searcher;
        QSignalSpy results(&searcher, &LyricsSearcher::sSearchResult);
        QSignalSpy suggestions(&searcher, &LyricsSearcher::sSuggestionLyc);
        QVERIFY(search(searcher, results, QStringLiteral("Grace"), false));
        QCOMPARE(results.first().first().toBool(), true);
        // value(0) gives a default song if the list is empty, so the checks below fail with a
        // message instead of reading past the end.
        const _SONG_INFO song = searcher.getSearchResult()->songs.value(0);
        QCOMPARE(song.fullTitle, QStringLiteral("Amazing Grace (Hymn)"));
        QVERIFY(song.plainLyrics.startsWith(QStringLiteral("Amazing grace!")));
        QVERIFY(song.syncedLyrics.startsWith(QStringLiteral("[00:05.00]")));

        // The suggestion can arrive before or after the search result. The spy is looked at first
        // because wait() would not count a signal that is already there.
        if (suggestions.isEmpty())
            QVERIFY(suggestions.wait(5000));
        QCOMPARE(suggestions.first().first().toString(), QStringLiteral("Amazing Grace"));

        // A misspelt keyword finds nothing, but its suggestion is the title.
        suggestions.clear();
        QVERIFY(search(searcher, results, QStringLiteral("amazin grace"), false));
        QCOMPARE(results.last().first().toBool(), false);
        // Finding nothing also ends the paging, just as the empty page does in failedPages().
        QVERIFY(searcher.getSearchResult()->noMore);
        if (suggestions.isEmpty())
            QVERIFY(suggestions.wait(5000));
        QCOMPARE(suggestions.first().first().toString(), QStringLiteral("Amazing Grace"));

        QSignalSpy lyrics(&searcher, &LyricsSearcher::sSyncedLyrics);
        searcher.fetchLyrics(QStringLiteral("sv104+twinkle-twinkle"));
        QVERIFY(lyrics.wait(5000));
        // This song has plain lyrics only; the missing synced text is reported as empty, as the
        // marker is used for plain lyrics alone.
        QCOMPARE(lyrics.first().at(0).toString(), QString());
        QVERIFY(lyrics.first().at(1).toString().startsWith(QStringLiteral("Twinkle, twinkle")));
    }
};

// The moc file has to be included below because the Q_OBJECT class is defined in this source file
// and not in a header.
SONGVANE_TEST_MAIN(TestLyricsSearcher)
#include "tst_lyricssearcher.moc"
