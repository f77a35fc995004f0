/*
 * Runs the lyric search against a local HTTP server and checks what it reports, which requests it
 * sends and which analytics events follow. Before a test, init() starts a fresh server and points
 * the endpoints at it; the test then sets a route for the candidate search and one for the lyrics,
 * and pushes a record through match() or through the store's queue. The configuration, the record
 * store and the analytics queue are singletons that outlive a test, so init() and cleanup() have
 * to bring them back to a known state. Table-driven tests take their rows from the slot of the
 * same name ending in _data.
 */
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/GAnalytics.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3SearchTask.h"
#include "lyrics/LyricTextFormats.h"
#include "tests/lyrics/MatchReports.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <memory>

namespace {
// Routes and request counts are both looked up by these paths, so they have to match what the
// client asks for exactly.
const QString kSongsMatch = QStringLiteral("/lyrics/songsMatch");
const QString kLyrics = QStringLiteral("/lyrics/lyrics");
const QString kCollect = QStringLiteral("/analytics/mp/collect");
const QString kNoResult = QStringLiteral("lyrics_auto_match_no_result");
// Long enough for a megabyte's answer to arrive whole on a loaded machine;
// a silent server still ends within it.
const int kTimeoutMs = 2000;

// Keeps the order of the keys, which the tests rely on: candidates are expected to be asked in the
// order listed. Each song_info value comes back as the keyword of a lyrics request.
QJsonArray candidateList(const QStringList &keys)
{
    QJsonArray array;
    for (const QString &key : keys)
        array.append(QJsonObject{{QStringLiteral("song_info"), key}});
    return array;
}

// Both fields are always written; a form that is missing is sent as an empty text, so two empty
// strings describe a candidate without lyrics.
QJsonObject lyrics(const QString &plain, const QString &synced)
{
    return QJsonObject{{QStringLiteral("plainLyrics"), plain}, {QStringLiteral("syncedLyrics"), synced}};
}

// Serves both routes: in a candidate search the keyword is the song's title, in a lyrics request
// it is the candidate's key. Decoding fully turns escapes such as %26 back into characters, so
// handlers can compare plain text.
QString keywordOf(const HttpRequest &request)
{
    return request.query.queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded);
}

// Only the client's own time limit ends a request answered with this, so each use costs a test
// about kTimeoutMs.
HttpResponse silent()
{
    HttpResponse response;
    response.neverAnswer = true;
    return response;
}
} // namespace

// Qt Test calls initTestCase() once, then init() and cleanup() around every test function and, for
// table-driven ones, around every row. Each row therefore counts its requests from zero.
class TestID3SearchTask : public QObject
{
    Q_OBJECT

private:
    // Replaced by init() and released by cleanup(); handlers must not count on it between tests.
    std::unique_ptr<TestHttpServer> m_server;

    // Runs one task outside the queue and waits for its report.
    MatchReports::Report match(const ID3Info &info)
    {
        // The collector and the signal spy are both set up before searchLRC(), so nothing emitted
        // during that call can be missed.
        MatchReports reports;
        auto *task = new ID3SearchTask(info);
        QSignalSpy next(task, &ID3SearchTask::sNextTask);
        task->searchLRC();
        // Waiting this way keeps the event loop running, which the network replies need. The
        // minute is far above what a few requests of at most two seconds each can take. On a
        // timeout the caller gets a default report, which its comparisons then judge.
        if (!QTest::qWaitFor([&] { return reports.count.load() > 0; }, 60000))
            return {};
        // Exactly one report, then the queue's signal, then the task is gone.
        QTest::qWait(200);
        // A surplus report or signal arriving during the pause above moves a count away from one,
        // and the report is withheld from the caller.
        if (reports.count.load() != 1 || next.count() != 1)
            return {};
        return reports.reports.first();
    }

private slots:
    void initTestCase()
    {
        // The limit is static, so this one call covers every task made later, including those the
        // queue creates itself.
        ID3SearchTask::setRequestTimeoutMs(kTimeoutMs);
        GAnalytics::instance()->setClientID(QStringLiteral("{test}"));
        // A short interval lets events reach the collector while a test is still waiting for them.
        GAnalytics::instance()->setSendInterval(10);
        GAnalytics::instance()->enable(true);
    }

    void init()
    {
        m_server = std::make_unique<TestHttpServer>();
        // The server has to be listening before its address is handed to Endpoints. If it is not,
        // QVERIFY leaves init() here.
        QVERIFY(m_server->listen(true));
        Endpoints::setAllOrigins(m_server->url());
        // Answering the collector's requests is what lets the event queue drain; cleanup() waits
        // for that.
        m_server->route("POST", kCollect, HttpResponse::text(204, QByteArray()));
        // Some tests switch the format in the shared configuration, so it is put back here,
        // whatever ran before.
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("Lrc"));
    }

    void cleanup()
    {
        // The queue test leaves its records in the shared store; without this they would still be
        // there for the next search.
        ID3DataManage::instance()->clearAll();
        // An event stays queued until the collector has answered it; one
        // whose answer the server's end cuts off would be sent again to the
        // next test's server and counted there.
        QTRY_VERIFY_WITH_TIMEOUT(::analyticsEvents().isEmpty(), 60000);
        // Skipped when the wait above fails, since the macro returns. The next init() then
        // replaces the old server by assignment.
        m_server.reset();
    }

    void songsMatchOutcomes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("lyricsRequests");
        QTest::addColumn<bool>("event");

        QTest::newRow("found") << "found" << int(ResultFound) << 1 << false;
        // The one row that expects an analytics event: the service answered properly and had
        // nothing to offer. Failures of transport, status or format give ResultFailed and no
        // event.
        QTest::newRow("empty list") << "empty" << int(ResultNoMatch) << 0 << true;
        QTest::newRow("connection dropped") << "drop" << int(ResultFailed) << 0 << false;
        QTest::newRow("HTTP 404") << "404" << int(ResultFailed) << 0 << false;
        QTest::newRow("HTTP 503") << "503" << int(ResultFailed) << 0 << false;
        QTest::newRow("not JSON") << "html" << int(ResultFailed) << 0 << false;
        QTest::newRow("JSON array") << "array" << int(ResultFailed) << 0 << false;
        QTest::newRow("cut off mid-JSON") << "cut" << int(ResultFailed) << 0 << false;
        QTest::newRow("code 500 in HTTP 200") << "code500" << int(ResultFailed) << 0 << false;
        QTest::newRow("code as text") << "codeText" << int(ResultFailed) << 0 << false;
        // Only an empty array means "nothing found"; anything else is unusable.
        QTest::newRow("data an object") << "dataObject" << int(ResultFailed) << 0 << false;
        QTest::newRow("data a number") << "dataNumber" << int(ResultFailed) << 0 << false;
        // Each element yields an empty key, tried like any other.
        QTest::newRow("candidates not objects") << "notObjects" << int(ResultFailed) << 3 << false;
        QTest::newRow("never answers") << "silent" << int(ResultFailed) << 0 << false;
        // At 4 bytes a second, the 18 bytes of {"song_info":"k1"} alone need 4.5 seconds, well
        // past the limit of 2. The time limit thus has to cover the whole answer, not just the
        // wait for its first byte.
        QTest::newRow("trickles") << "trickle" << int(ResultFailed) << 0 << false;
    }

    void songsMatchOutcomes()
    {
        QFETCH(QString, kind);
        QFETCH(int, result);
        QFETCH(int, lyricsRequests);
        QFETCH(bool, event);

        const QByteArray found = envelope(candidateList({QStringLiteral("k1")}));
        // Starts from a good answer and spoils one thing per kind. "drop" and "trickle" change
        // only the delivery, while "404" and "503" keep the usable body, so that only the status
        // can make them fail. "found" passes through unchanged.
        HttpResponse response = HttpResponse::json(found);
        if (kind == QLatin1String("empty"))
            response = HttpResponse::json(envelope(QJsonArray()));
        else if (kind == QLatin1String("drop"))
            response.dropConnection = true;
        else if (kind == QLatin1String("404"))
            response = HttpResponse::json(found, 404);
        else if (kind == QLatin1String("503"))
            response = HttpResponse::json(found, 503);
        else if (kind == QLatin1String("html"))
            response = HttpResponse::text(200, "<html>busy</html>", "text/html");
        else if (kind == QLatin1String("array"))
            response = HttpResponse::json("[{\"code\":200}]");
        else if (kind == QLatin1String("cut"))
            response = HttpResponse::json(found.left(found.size() / 2));
        else if (kind == QLatin1String("code500"))
            response = HttpResponse::json(envelope(candidateList({QStringLiteral("k1")}), 500));
        else if (kind == QLatin1String("codeText"))
            response = HttpResponse::json(R"({"code":"200","msg":"","data":[{"song_info":"k1"}]})");
        else if (kind == QLatin1String("dataObject"))
            response = HttpResponse::json(envelope(QJsonObject{{QStringLiteral("song_info"), QStringLiteral("k1")}}));
        else if (kind == QLatin1String("dataNumber"))
            response = HttpResponse::json(envelope(7));
        else if (kind == QLatin1String("notObjects"))
            response = HttpResponse::json(envelope(QJsonArray{1, QStringLiteral("k1"), QJsonValue()}));
        else if (kind == QLatin1String("silent"))
            response = silent();
        else if (kind == QLatin1String("trickle"))
            response.bytesPerSecond = 4;
        m_server->route("GET", kSongsMatch, response);
        // Only the key k1 has lyrics. In the "notObjects" row one element is the bare text k1;
        // were it taken for a key, the match would succeed, whereas the empty keys expected there
        // get empty lyrics three times.
        m_server->route("GET", kLyrics, [](const HttpRequest &request) {
            const bool known = keywordOf(request) == QLatin1String("k1");
            return HttpResponse::json(envelope(lyrics(known ? QStringLiteral("p") : QString(), QString())));
        });

        std::unique_ptr<ID3Info> info(newRecord(7, 1, QStringLiteral("Hello")));
        const MatchReports::Report report = match(*info);
        QCOMPARE(report.info.id, 7);
        QCOMPARE(report.info.result, result);
        // No match and failure share StateFailed and a return value of -1; only info.result tells
        // them apart.
        QCOMPARE(report.info.state, result == ResultFound ? StateMatched : StateFailed);
        QCOMPARE(report.ret, result == ResultFound ? 0 : -1);
        // The network layer sends a request once more when the connection
        // closes before any answer.
        if (kind == QLatin1String("drop"))
            QVERIFY(m_server->requestCount(kSongsMatch) <= 2);
        else
            QCOMPARE(m_server->requestCount(kSongsMatch), 1);
        QCOMPARE(m_server->requestCount(kLyrics), lyricsRequests);
        if (kind == QLatin1String("notObjects")) {
            for (const HttpRequest &request : m_server->requests(kLyrics))
                QCOMPARE(keywordOf(request), QString());
        }
        // The event may reach the server after the report, so a row that expects one polls for it.
        // A row that expects none compares at once, match() having already paused after the
        // report.
        if (event)
            QTRY_COMPARE(analyticsEvents(*m_server, kNoResult), 1);
        else
            QCOMPARE(analyticsEvents(*m_server, kNoResult), 0);
    }

    // At most three candidates are asked, all of them on a retry.
    void candidates_data()
    {
        QTest::addColumn<bool>("retry");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("asked");
        // Only c4 has lyrics. A first attempt stops after c3 and fails; a retry goes on to c4 and
        // succeeds.
        QTest::newRow("first three") << false << int(ResultFailed) << QStringList{"c1", "c2", "c3"};
        QTest::newRow("retry") << true << int(ResultFound) << QStringList{"c1", "c2", "c3", "c4"};
    }

    void candidates()
    {
        QFETCH(bool, retry);
        QFETCH(int, result);
        QFETCH(QStringList, asked);

        m_server->route("GET", kSongsMatch,
                        HttpResponse::json(envelope(candidateList({"c1", "c2", "c3", "c4"}))));
        m_server->route("GET", kLyrics, [](const HttpRequest &request) {
            const bool last = keywordOf(request) == QLatin1String("c4");
            return HttpResponse::json(envelope(lyrics(last ? QStringLiteral("fourth") : QString(), QString())));
        });
        std::unique_ptr<ID3Info> info(newRecord(1, 1, QStringLiteral("Song")));
        // Has to be set before match(), which builds the task from the record and starts it
        // straight away.
        info->retryFlag = retry;
        const MatchReports::Report report = match(*info);
        QCOMPARE(report.info.result, result);
        QCOMPARE(report.info.state, retry ? StateMatched : StateFailed);
        QCOMPARE(report.info.plainLyrics, retry ? QStringLiteral("fourth") : QString());
        QStringList keys;
        for (const HttpRequest &request : m_server->requests(kLyrics))
            keys << keywordOf(request);
        // Comparing the lists checks the order of the requests as well as their number.
        QCOMPARE(keys, asked);
    }

    // A candidate that fails in any way gives way to the next one.
    void failingCandidates()
    {
        // Three candidates are as many as a first attempt may ask, so the good one comes last and
        // is still reached.
        m_server->route("GET", kSongsMatch, HttpResponse::json(envelope(candidateList({"500", "silent", "big"}))));
        // 1 << 20 is 1 048 576 characters, which must arrive whole within the time limit.
        const QString big = QString(1 << 20, QLatin1Char('x'));
        m_server->route("GET", kLyrics, [big](const HttpRequest &request) {
            const QString key = keywordOf(request);
            // The body holds usable lyrics, so ignoring the HTTP status would end the match here
            // with "never" in place of the big text.
            if (key == QLatin1String("500"))
                return HttpResponse::json(envelope(lyrics(QStringLiteral("never"), QString())), 500);
            if (key == QLatin1String("silent"))
                return silent();
            return HttpResponse::json(envelope(lyrics(big, QString())));
        });
        std::unique_ptr<ID3Info> info(newRecord(1, 1, QStringLiteral("Song")));
        const MatchReports::Report report = match(*info);
        QCOMPARE(report.info.result, int(ResultFound));
        QCOMPARE(report.info.plainLyrics, big);
        QCOMPARE(m_server->requestCount(kLyrics), 3);
    }

    void badLyricsReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("plainLyrics");
        // Sent with HTTP status 200 and real lyrics inside; only the code within the JSON marks it
        // as a failure.
        QTest::newRow("code 500") << envelope(lyrics(QStringLiteral("p"), QStringLiteral("s")), 500);
        QTest::newRow("data an array") << envelope(QJsonArray{QStringLiteral("p")});
        QTest::newRow("no lyrics") << envelope(QJsonObject());
        QTest::newRow("lyrics not texts") << envelope(QJsonObject{{QStringLiteral("plainLyrics"), 5}});
    }

    // With a single candidate there is nothing to fall back on, so a refused reply decides the
    // match. The result is ResultFailed and not ResultNoMatch, because the search did offer a
    // candidate. The count of one shows that the same candidate is not asked again.
    void badLyricsReplies()
    {
        QFETCH(QByteArray, body);
        m_server->route("GET", kSongsMatch, HttpResponse::json(envelope(candidateList({"c1"}))));
        m_server->route("GET", kLyrics, HttpResponse::json(body));
        std::unique_ptr<ID3Info> info(newRecord(1, 1, QStringLiteral("Song")));
        const MatchReports::Report report = match(*info);
        QCOMPARE(report.info.result, int(ResultFailed));
        QCOMPARE(report.info.state, StateFailed);
        QCOMPARE(m_server->requestCount(kLyrics), 1);
    }

    void foundLyrics_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("synced");
        QTest::addColumn<QString>("lyricsPath");
        QTest::addColumn<QString>("expectedPlain");
        QTest::addColumn<QString>("expectedSynced");
        QTest::addColumn<QString>("expectedSrt");
        QTest::addColumn<QString>("expectedPath");

        const QString synced = QStringLiteral("[00:01.00]one\n[00:02.50]two");
        // The expected cues come from the application's own converter, so the rows check that the
        // task stores the converted text, not how the conversion works.
        const QString srt = convertSyncedLrcToSrt(synced);
        // The lyrics found replace the record's in every form: none of an
        // earlier match or lyric file is left to be written in their place.
        QTest::newRow("Lrc, synchronised only") << "Lrc" << "" << synced << "/m/x.lrc"
                                                << "" << synced << "" << "/m/x.lrc";
        // Formats other than SubRip keep both texts as they came and leave the SubRip field empty.
        QTest::newRow("Txt, both") << "Txt" << "words" << synced << "/m/x.txt"
                                   << "words" << synced << "" << "/m/x.txt";
        // The format's name is spelt SRT, srt and Srt across the rows, and all of them have to
        // select SubRip. Once cues can be made, they are the only text kept: the next row drops
        // its plain words too.
        QTest::newRow("SRT, synchronised only") << "SRT" << "" << synced << "/m/x.srt"
                                                << "" << "" << srt << "/m/x.srt";
        QTest::newRow("srt, both") << "srt" << "words" << synced << "/m/x.srt"
                                   << "" << "" << srt << "/m/x.srt";
        // The record's lyric file is the one its earlier write made: never
        // turned by name into one the application may not have written. The
        // SubRip cues of an earlier match go, or they would be written again.
        QTest::newRow("srt, plain only") << "srt" << "words" << "" << "/m/x.SRT"
                                         << "words" << "" << "" << "/m/x.SRT";
        QTest::newRow("srt, plain only, other path") << "Srt" << "words" << "" << "/m/x.srt.txt"
                                                     << "words" << "" << "" << "/m/x.srt.txt";
    }

    void foundLyrics()
    {
        QFETCH(QString, format);
        QFETCH(QString, plain);
        QFETCH(QString, synced);
        QFETCH(QString, lyricsPath);

        // Overrides the format set by init(), and must come before match() so that the task sees
        // it.
        Config::Instance()->setSettingDownloadFormat(format);
        m_server->route("GET", kSongsMatch, HttpResponse::json(envelope(candidateList({"c1"}))));
        m_server->route("GET", kLyrics, HttpResponse::json(envelope(lyrics(plain, synced))));
        std::unique_ptr<ID3Info> info(newRecord(1, 1, QStringLiteral("Song")));
        info->lyricsPath = lyricsPath;
        // Stale values in all three fields make a field that the match fails to overwrite or clear
        // show up in the comparisons below.
        info->plainLyrics = QStringLiteral("old plain");
        info->syncedLyrics = QStringLiteral("old synced");
        info->srtLyrics = QStringLiteral("old srt");
        const MatchReports::Report report = match(*info);
        QCOMPARE(report.info.result, int(ResultFound));
        QCOMPARE(report.info.state, StateMatched);
        QCOMPARE(report.ret, 0);
        // QTEST compares with the named column of the current row, which is why the expected
        // columns are not fetched above.
        QTEST(report.info.plainLyrics, "expectedPlain");
        QTEST(report.info.syncedLyrics, "expectedSynced");
        QTEST(report.info.srtLyrics, "expectedSrt");
        QTEST(report.info.lyricsPath, "expectedPath");
    }

    // Synchronised lyrics whose SubRip text would pass its bound are lyrics
    // the SRT format cannot use: the next candidate is asked, and without
    // one the match finds nothing.
    void srtTooLargeIsNotFound_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("lyricsRequests");
        QTest::newRow("the next candidate's lyrics") << QStringList{"huge", "good"} << int(ResultFound) << 2;
        // Lyrics were offered but could not be used, so this counts as ResultFailed and not as
        // ResultNoMatch.
        QTest::newRow("no other candidate") << QStringList{"huge"} << int(ResultFailed) << 1;
    }

    void srtTooLargeIsNotFound()
    {
        QFETCH(QStringList, keys);
        QFETCH(int, result);

        QString hundredStamps;
        // Seconds are padded to two digits and wrap at 60 to stay valid: i = 7 gives [00:07.00]
        // and i = 65 gives [00:05.00]. Repeated stamps do no harm, as only the number of cues
        // matters.
        for (int i = 0; i < 100; ++i)
            hundredStamps += QStringLiteral("[00:%1.00]").arg(i % 60, 2, 10, QLatin1Char('0'));
        // A hundred cues of 50 000 characters each.
        const QString huge = hundredStamps + QString(50000, QLatin1Char('x'));
        const QString good = QStringLiteral("[00:01.00]one");
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("Srt"));
        m_server->route("GET", kSongsMatch, HttpResponse::json(envelope(candidateList(keys))));
        m_server->route("GET", kLyrics, [huge, good](const HttpRequest &request) {
            const QString synced = keywordOf(request) == QLatin1String("huge") ? huge : good;
            return HttpResponse::json(envelope(lyrics(QString(), synced)));
        });
        std::unique_ptr<ID3Info> info(newRecord(1, 1, QStringLiteral("Song")));
        const MatchReports::Report report = match(*info);
        QCOMPARE(report.info.result, result);
        // After a failure the field must be empty, with no partly converted text left in it.
        QCOMPARE(report.info.srtLyrics, result == int(ResultFound) ? convertSyncedLrcToSrt(good) : QString());
        QTEST(m_server->requestCount(kLyrics), "lyricsRequests");
    }

    // Requests that never answer are abandoned after the limit, and the
    // queue goes on with the next file.
    void timeLimitsInTheQueue()
    {
        // The title picks the fate of each record: the first stalls in the search, the second on
        // its first candidate, and the third meets no delay.
        m_server->route("GET", kSongsMatch, [](const HttpRequest &request) {
            const QString title = keywordOf(request);
            if (title == QLatin1String("Silent match"))
                return silent();
            if (title == QLatin1String("Silent lyrics"))
                return HttpResponse::json(envelope(candidateList({"silent", "good"})));
            return HttpResponse::json(envelope(candidateList({"good"})));
        });
        m_server->route("GET", kLyrics, [](const HttpRequest &request) {
            if (keywordOf(request) == QLatin1String("silent"))
                return silent();
            return HttpResponse::json(envelope(lyrics(QStringLiteral("words"), QString())));
        });
        // Has to exist before the queue starts, or the first report could be missed.
        MatchReports reports;
        ID3DataManage *store = ID3DataManage::instance();
        store->insertID3Item(newRecord(1, 1, QStringLiteral("Silent match")));
        store->insertID3Item(newRecord(2, 2, QStringLiteral("Silent lyrics")));
        store->insertID3Item(newRecord(3, 3, QStringLiteral("Plain")));
        store->searchAllSongID3();
        // Two requests run into the limit of 2 seconds, about 4 seconds in all, so 10 leaves room
        // for the rest.
        QTRY_COMPARE_WITH_TIMEOUT(reports.count.load(), 3, 10000);
        // The reports must come in the order of insertion, so a stalled record holds its place and
        // is not overtaken.
        QCOMPARE(reports.ids(), (QList<int>{1, 2, 3}));
        QCOMPARE(reports.reports.at(0).info.result, int(ResultFailed));
        QCOMPARE(reports.reports.at(0).info.state, StateFailed);
        QCOMPARE(reports.reports.at(1).info.result, int(ResultFound));
        QCOMPARE(reports.reports.at(2).info.result, int(ResultFound));
        // The first record never gets as far as lyrics, the second asks for "silent" and then
        // "good", and the third asks once: 0 + 2 + 1.
        QCOMPARE(m_server->requestCount(kLyrics), 3);
    }

    // The request as the server sees it.
    void songsMatchRequest()
    {
        // An empty list ends the match after the search, so this is the only request the task has
        // to make.
        m_server->route("GET", kSongsMatch, HttpResponse::json(envelope(QJsonArray())));
        // The title holds characters with a meaning in a query: a bare & would start a new item,
        // and a bare + may be read as a space. Both must arrive as typed.
        std::unique_ptr<ID3Info> info(newRecord(1, 1, QStringLiteral("Rock & Roll + Blues")));
        // An unknown artist must still be sent, as authorName with an empty value, not left out.
        info->artist.clear();
        // Sent in milliseconds: 3 × 60 + 25 = 205 seconds, hence 205000 below.
        info->duration = QStringLiteral("00:03:25");
        match(*info);
        const QList<HttpRequest> requests = m_server->requests(kSongsMatch);
        QCOMPARE(requests.size(), 1);
        const QUrlQuery query = requests.first().query;
        // Comparing the whole list fixes the order of the items and rules out extra ones.
        QCOMPARE(query.queryItems(QUrl::FullyDecoded),
                 (QList<QPair<QString, QString>>{{"keyword", "Rock & Roll + Blues"},
                                                 {"authorName", ""},
                                                 {"duration", "205000"}}));
        QVERIFY(requests.first().body.isEmpty());
        QVERIFY(requests.first().header("cookie").isEmpty());
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc file included after this is
// needed to supply its meta-object code.
SONGVANE_TEST_MAIN(TestID3SearchTask)
#include "tst_id3searchtask.moc"
