// The lyrics server's requests as they reach a server, and what the
// application reads from its replies.
#include "core/Endpoints.h"
#include "lyrics/LyricsServer.h"
#include "lyrics/_SONG_INFO.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QVariant>

using namespace LyricsServer;

// Checks the LyricsServer functions in the order a request uses them: building the URL, what a
// server receives, then reading the envelope, the lyrics and the song rows. Most tests call the
// functions directly with text from a table; only wireForm() and replies() start a server of their
// own and point the endpoints at it.
class TestLyricsServer : public QObject
{
    Q_OBJECT

private slots:
    // The request URLs of the tables are built with these origins.
    void initTestCase() { Endpoints::setAllOrigins(QStringLiteral("http://127.0.0.1:1")); }
    // Brings the fixed origin back after wireForm() and replies(), which set it to servers that
    // are gone by then. It can't replace initTestCase(): Qt Test runs a _data() function before
    // the init() of its first row, and the tables already build URLs.
    void init() { Endpoints::setAllOrigins(QStringLiteral("http://127.0.0.1:1")); }

    void requestUrls_data()
    {
        // The URL is built while the table is filled, so the test function only takes it apart.
        // The query is kept as bytes because its exact encoding is what counts.
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("query");

        // 3 minutes 25 seconds are 205 seconds, or 205000 ms. The missing artist stays in the
        // query as an empty authorName and is not left out.
        QTest::newRow("match without artist")
            << songsMatchUrl("Hello", QString(), "00:03:25") << "/lyrics/songsMatch"
            << QByteArray("keyword=Hello&authorName=&duration=205000");
        // One hour and one second are 3601 seconds, so 3601000 ms.
        QTest::newRow("match with artist")
            << songsMatchUrl("Hello", "Adele", "01:00:01") << "/lyrics/songsMatch"
            << QByteArray("keyword=Hello&authorName=Adele&duration=3601000");
        QTest::newRow("empty duration") << songsMatchUrl("A", "B", "") << "/lyrics/songsMatch"
                                        << QByteArray("keyword=A&authorName=B&duration=0");
        // "3:25" lacks the hours, so it isn't read as a time and gives 0. The URL is built all the
        // same.
        QTest::newRow("invalid duration") << songsMatchUrl("A", "B", "3:25") << "/lyrics/songsMatch"
                                          << QByteArray("keyword=A&authorName=B&duration=0");
        // An unencoded "&" or "=" would split the keyword into further items and "#" would cut off
        // the rest of the query. The "ö" becomes its two UTF-8 bytes.
        QTest::newRow("delimiters and non-ASCII")
            << songsMatchUrl("Rock & Roll = Life #1", QString::fromUtf8("Björk"), "00:00:01")
            << "/lyrics/songsMatch"
            << QByteArray("keyword=Rock%20%26%20Roll%20%3D%20Life%20%231&authorName=Bj%C3%B6rk&duration=1000");
        // In a query "/" may stay as it is, while "=" is encoded.
        QTest::newRow("lyrics") << lyricsUrl("abc/123==") << "/lyrics/lyrics"
                                << QByteArray("keyword=abc/123%3D%3D");
        QTest::newRow("songs, text untrimmed") << songsUrl(" love ", 2) << "/lyrics/songs"
                                               << QByteArray("keyword=%20love%20&page=2");
    }

    void requestUrls()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, path);
        QFETCH(QByteArray, query);
        QCOMPARE(url.toString(QUrl::RemoveQuery), QStringLiteral("http://127.0.0.1:1") + path);
        // The fully encoded form is compared because a decoded one would hide a missing %26 or
        // %3D.
        QCOMPARE(url.query(QUrl::FullyEncoded).toUtf8(), query);
    }

    // What the server receives: path and query items in their order, no body.
    void wireForm()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        // Answers whatever path is asked for, so a wrong path shows up in the comparison below and
        // not as a failed request.
        server.setFallback([](const HttpRequest &) { return HttpResponse::json("{}"); });
        Endpoints::setAllOrigins(server.url());

        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(songsMatchUrl("Hello", QString(), "00:03:25")));
        // Connecting after get() is early enough: the reply finishes from the event loop, which
        // first runs in wait().
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        delete reply;

        const QList<HttpRequest> requests = server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("GET"));
        QCOMPARE(requests.first().target, QByteArray("/lyrics/songsMatch?keyword=Hello&authorName=&duration=205000"));
        QCOMPARE(requests.first().query.queryItemValue("authorName"), QString());
        // An item that is missing also reads as an empty value, so the check above alone would
        // pass without authorName. This one proves that the item was sent.
        QVERIFY(requests.first().query.hasQueryItem("authorName"));
        QVERIFY(requests.first().body.isEmpty());
    }

    void durations_data()
    {
        // Only a full hours:minutes:seconds text counts; what can't be read gives 0 instead of an
        // error.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("ms");
        QTest::newRow("3:25") << "00:03:25" << 205000;
        QTest::newRow("hours") << "02:00:00" << 7200000;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("null") << QString() << 0;
        // Not guessed to be minutes and seconds, although the server's own rows write durations in
        // this form.
        QTest::newRow("minutes only") << "03:25" << 0;
        // 61 minutes are not carried over into the hours; the whole text is refused.
        QTest::newRow("out of range") << "00:61:00" << 0;
        QTest::newRow("words") << "three minutes" << 0;
    }

    void durations()
    {
        QFETCH(QString, text);
        QFETCH(int, ms);
        QCOMPARE(durationMs(text), ms);
    }

    void envelope_data()
    {
        // A body is good when it is a JSON object whose code is the number 200. The rows below
        // each break one part of that.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::newRow("200") << QByteArray(R"({"code":200,"msg":"ok","data":[]})") << true;
        // JSON has a single number type, so 200.0 is the same value as 200.
        QTest::newRow("200.0") << QByteArray(R"({"code":200.0,"data":[]})") << true;
        QTest::newRow("string 200") << QByteArray(R"({"code":"200","data":[]})") << false;
        // Must not be cut down to 200, as a plain conversion to int would do.
        QTest::newRow("200.5") << QByteArray(R"({"code":200.5})") << false;
        QTest::newRow("500") << QByteArray(R"({"code":500,"msg":"error"})") << false;
        QTest::newRow("no code") << QByteArray(R"({"data":[]})") << false;
        QTest::newRow("array") << QByteArray(R"([{"code":200}])") << false;
        QTest::newRow("not json") << QByteArray("<html>200</html>") << false;
        // The code can be seen in the text, but the document doesn't parse as a whole, so nothing
        // is taken from it.
        QTest::newRow("cut off") << QByteArray(R"({"code":200,"data":[)") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void envelope()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QJsonObject object;
        QCOMPARE(readEnvelope(body, &object), ok);
        // The object is looked at only after success; both good rows carry "data", which shows
        // that it was filled in.
        if (ok)
            QVERIFY(object.contains("data"));
    }

    // A network error (an HTTP error status included) fails whatever the body says.
    void replies_data()
    {
        // The body is the same good envelope for each status, so only the status can make the
        // difference.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::newRow("200") << 200 << true;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("503") << 503 << false;
    }

    void replies()
    {
        QFETCH(int, status);
        QFETCH(bool, ok);
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("GET", "/lyrics/lyrics",
                     HttpResponse::json(R"({"code":200,"data":{"plainLyrics":"la"}})", status));
        Endpoints::setAllOrigins(server.url());
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(lyricsUrl("k")));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QJsonObject envelope;
        // Called once the reply has finished, since the whole body is needed. The reply still
        // belongs to the caller afterwards, which deletes it.
        QCOMPARE(readReply(reply, &envelope), ok);
        delete reply;
        QString plain;
        if (ok) {
            // A null pointer is accepted for a text that the caller doesn't want.
            readLyrics(envelope.value("data"), &plain, nullptr);
            QCOMPARE(plain, QStringLiteral("la"));
        }
    }

    void candidatesAndLyrics()
    {
        // One good candidate and three without a usable key: the key is missing, the entry is no
        // object, or the key is a number. A number is not turned into text, so 7 gives an empty
        // key.
        const QJsonArray candidates = QJsonDocument::fromJson(
            R"([{"song_info":"k1","title":"x"}, {"title":"no key"}, "k3", {"song_info":7}])").array();
        QCOMPARE(candidateKey(candidates.at(0)), QStringLiteral("k1"));
        QCOMPARE(candidateKey(candidates.at(1)), QString());
        QCOMPARE(candidateKey(candidates.at(2)), QString());
        QCOMPARE(candidateKey(candidates.at(3)), QString());

        // Filled beforehand to show that a missing field clears its text. This differs from a
        // failed fetchSynchronousLyrics(), which leaves the old texts alone.
        QString plain = "old", synced = "old";
        readLyrics(QJsonDocument::fromJson(R"({"syncedLyrics":"[00:01.00]la"})").object(), &plain, &synced);
        QCOMPARE(plain, QString());
        QCOMPARE(synced, QStringLiteral("[00:01.00]la"));
        // Data of the wrong kind clears both texts, so nothing of the song before remains.
        readLyrics(QJsonValue(QJsonArray{1}), &plain, &synced);
        QVERIFY(plain.isEmpty() && synced.isEmpty());
    }

    void songRows_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("artists");
        QTest::addColumn<int>("durationSec");

        // The second raw string needs the delimiter x because its text contains )" after "Live",
        // which would end a plain one. 205999 ms give 205: the rest is dropped, not rounded.
        QTest::newRow("full row")
            << QByteArray(R"({"id":"42","title":"T","album":"Al","format duration":"03:25",)"
                          R"x("full_title":"T (Live)","artist":["A","B"],"duration":205999,"song_info":"k"})x")
            << 42 << "A, B" << 205;
        // The id is expected as text, as the server sends it. The number 42 is not accepted and
        // gives 0, just like the half-numeric text in the next row.
        QTest::newRow("id as number") << QByteArray(R"({"id":42})") << 0 << "" << 0;
        QTest::newRow("id not numeric") << QByteArray(R"({"id":"4x2"})") << 0 << "" << 0;
        QTest::newRow("below a second") << QByteArray(R"({"duration":999})") << 0 << "" << 0;
        // Gives 0 and not 2: a duration that is no whole number is refused before it is divided.
        // The huge value two rows below doesn't fit an int and ends the same way.
        QTest::newRow("fractional") << QByteArray(R"({"duration":2000.5})") << 0 << "" << 0;
        QTest::newRow("duration as text") << QByteArray(R"({"duration":"205000"})") << 0 << "" << 0;
        QTest::newRow("huge") << QByteArray(R"({"duration":1e300})") << 0 << "" << 0;
        QTest::newRow("one artist") << QByteArray(R"({"artist":["Solo"]})") << 0 << "Solo" << 0;
        // A single name has to come as an array with one entry; a bare text is ignored.
        QTest::newRow("artist not an array") << QByteArray(R"({"artist":"A"})") << 0 << "" << 0;
    }

    void songRows()
    {
        QFETCH(QByteArray, row);
        QFETCH(int, id);
        QFETCH(QString, artists);
        QFETCH(int, durationSec);
        const _SONG_INFO song = songFromRow(QJsonDocument::fromJson(row).object());
        QCOMPARE(song.id, id);
        QCOMPARE(song.artists, artists);
        QCOMPARE(song.durationSec, durationSec);
        // Holds for the rows without song_info too: the key is then empty but not null.
        QVERIFY(!song.songInfo.isNull());
        // A songs row has no lyrics; they come from a separate request later.
        QVERIFY(song.plainLyrics.isEmpty() && song.syncedLyrics.isEmpty());
    }

    void songRowTexts()
    {
        const _SONG_INFO song = songFromRow(QJsonDocument::fromJson(
            R"x({"id":"1","title":"T","album":"Al","full_title":"T (Live)","song_info":"key=1"})x").object());
        QCOMPARE(song.fullTitle, QStringLiteral("T (Live)"));
        QCOMPARE(song.album, QStringLiteral("Al"));
        QCOMPARE(song.songInfo, QStringLiteral("key=1"));
        // A default-made song follows the same rule as one read from a row, so code may rely on it
        // for both.
        QVERIFY(!_SONG_INFO().songInfo.isNull());
    }

    void metaType()
    {
        // Called twice because registering again must do no harm.
        registerSongInfoMetaType();
        registerSongInfoMetaType();
        // The name "SONGINFO" must lead to the same type id as the struct itself, or a lookup by
        // that name would find another type or none.
        QCOMPARE(QMetaType::type("SONGINFO"), qMetaTypeId<_SONG_INFO>());
        _SONG_INFO song;
        song.id = 7;
        song.fullTitle = "Title";
        // The song has to survive the way into a QVariant and back, which is how signal arguments
        // are stored by a spy or passed on by a queued connection.
        const QVariant variant = QVariant::fromValue(song);
        QCOMPARE(variant.value<_SONG_INFO>().id, 7);
        QCOMPARE(variant.value<_SONG_INFO>().fullTitle, QStringLiteral("Title"));
    }
};

SONGVANE_TEST_MAIN(TestLyricsServer)
#include "tst_lyricsserver.moc"
