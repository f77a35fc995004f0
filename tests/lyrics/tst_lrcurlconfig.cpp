/*
 * Tests how the client configuration is fetched, deciphered, read into fields and asked for again,
 * with local HTTP servers and with answers passed straight to parseConfig(). An answer is a JSON
 * object whose "data" string is base64 ciphertext of a second JSON object, and the getters return
 * what that inner object held. Two outcomes run through the tests: an answer without data leaves
 * the fields alone and arranges a retry, while data, even unusable data, sets or clears the fields
 * and ends the attempts. The origins in Endpoints are shared by the whole process, so init()
 * resets them and a test that uses a server points them at it before the request goes out.
 */
#include "core/ClientConfigCipher.h"
#include "core/Endpoints.h"
#include "lyrics/LRCUrlConfig.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Routes and request counts are keyed by this path, so it has to be the one getUrlConfig() posts
// to.
const QString kPath = QStringLiteral("/api/cliconf/songvane");

// {"argProductName":"Fixture","argPlatformNameMac":"macos"} enciphered by an
// independent AES implementation with the client-configuration key and IV.
const char kFixtureData[] =
    "1K3MicoOp5mRH4ppd3b3xzaO3wwknhjC+edFbyQ8HDOyTEhKAWLAE1R/gcfjBnoPolJhJIQiBALlF29xBVXj2A==";

// Builds the outer answer around a ciphertext that is already base64. An empty string gives the
// "no data" answer that leads to a retry.
QByteArray reply(const QString &data)
{
    return QJsonDocument(QJsonObject{{"code", QJsonObject{{"error", "00000"}}}, {"data", data}})
        .toJson(QJsonDocument::Compact);
}

// A loopback port where no listener is expected, so a connection is refused at once and does not
// run into the time limit.
const QString kRefused = QStringLiteral("http://127.0.0.1:1");

// Returns the whole answer, not just the ciphertext, ready for parseConfig() or, as UTF-8, for a
// server route. The explicit size keeps NUL bytes inside the JSON.
QString enciphered(const QByteArray &json)
{
    return QString::fromUtf8(reply(ClientConfigCipher::encipher(QString::fromUtf8(json.constData(), json.size()))));
}

// Ciphertext of `plain` (a whole number of blocks) without any padding block
// added, so a test decides every byte the receiver deciphers. The chaining
// mode lets the last block of a longer ciphertext simply be dropped.
QByteArray unpaddedCipher(const QByteArray &plain)
{
    // With any other length the chop below would remove text: 20 bytes are padded to 32, and
    // dropping 16 would lose the last 4.
    Q_ASSERT(plain.size() % 16 == 0);
    // The bytes pass through a QString, so they have to be valid UTF-8. The padding values used in
    // badInput_data() are all below 0x80 and survive; a lone higher byte would be replaced and
    // change the length.
    QByteArray cipher = QByteArray::fromBase64(
        ClientConfigCipher::encipher(QString::fromUtf8(plain.constData(), plain.size())).toLatin1());
    // Input of whole blocks gets a full block of padding: 16 bytes become 32, and removing the
    // last 16 leaves just the block that holds the plaintext.
    cipher.chop(16);
    return cipher;
}

QStringList repeated(int count, const QString &value)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << value;
    return list;
}

// A literal with the NUL bytes it holds.
template <int N>
QByteArray bytes(const char (&text)[N])
{
    // N counts the literal's closing NUL, which is left out. Without the explicit length the array
    // would end at the first NUL inside the text.
    return QByteArray(text, N - 1);
}

// Takes raw cipher bytes, so a test can cut them at a chosen byte and still send well-formed
// base64.
QByteArray dataReply(const QByteArray &cipher)
{
    return reply(QString::fromLatin1(cipher.toBase64()));
}

// Every getter's value, texts and integers in the order of the getters.
QStringList everyGetter(const LRCUrlConfig &c)
{
    // The expected lists depend on this order: eight addresses that are prefixed with the API
    // base, ten plain texts, then three integers, 21 entries in all. A getter added here has to be
    // added to those lists too.
    return {c.checkEmail(), c.login(), c.getUserInfo(), c.forgetPasswordEmail(), c.setPassword(),
            c.changeEmail(), c.resetPassword(), c.registerUser(), c.exeDownloadPath(),
            c.webDownloadPath(), c.productPage(), c.helpUrl(), c.upgradeJsonUrl(), c.supportEmail(),
            c.argProductName(), c.argPlatformName(), c.pageServer(), c.about(),
            QString::number(c.argSite()), QString::number(c.argPlatform()), QString::number(c.argProduct())};
}

// The Win and Mac variants of a key hold different values, so reading the wrong platform's key
// shows up: argPlatform has to be 2, not 1. The eight API entries are paths only, and unknownKey
// has to be passed over.
const char kFullConfiguration[] =
    R"({"checkEmail": "/a/checkEmail", "login": "/api/login", "getUserInfo": "/a/info",)"
    R"("forgetPasswordEmail": "/a/forget", "setPassword": "/a/set", "changeEmail": "/a/change",)"
    R"("resetPassword": "/a/reset", "registerUser": "/a/register",)"
    R"("downloadFileUrlWin": "w1", "downloadFileUrlMac": "https://dl.example.org/s.dmg",)"
    R"("downloadPageWin": "w2", "downloadPageMac": "https://site.example.org/dl/",)"
    R"("productPage": "https://site.example.org/p/", "helpUrl": "https://site.example.org/guide/",)"
    R"("argSite": 3, "upgradeJsonWin": "w3", "upgradeJsonMac": "https://up.example.org/m.json",)"
    R"("supportEmail": "help@songvane.example.org", "argProductName": "Songvane",)"
    R"("argPlatformNameWin": "win", "argPlatformNameMac": "mac", "argPlatformWin": 1,)"
    R"("argPlatformMac": 2, "argProduct": 4, "pageServer": "https://site.example.org/lf",)"
    R"("about": "/about/", "unknownKey": "ignored"})";
} // namespace

class TestLRCUrlConfig : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and every data row. Without it a test could
    // inherit the address of a server that has already been destroyed.
    void init() { Endpoints::setAllOrigins(kRefused); }

    void answered()
    {
        TestHttpServer server;
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        server.route("POST", kPath, HttpResponse::json(reply(kFixtureData)));

        LRCUrlConfig config;
        QCOMPARE(config.argProductName(), QString());
        // The call waits for the answer and parses it before returning, so the getters can be read
        // on the next line.
        QVERIFY(config.getUrlConfig());
        QCOMPARE(config.argProductName(), QStringLiteral("Fixture"));
        QCOMPARE(config.argPlatformName(), QStringLiteral("macos"));
        QVERIFY(!config.isRetryPending());

        const QList<HttpRequest> requests = server.requests(kPath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("POST"));
        QCOMPARE(requests.first().header("Content-Type"), QByteArray("application/json"));
        QVERIFY(requests.first().body.isEmpty());
    }

    // A server that never answers holds the caller for the time limit only;
    // the attempt brought no configuration, so another one follows.
    void silentServer()
    {
        TestHttpServer server;
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        HttpResponse silent;
        silent.neverAnswer = true;
        server.route("POST", kPath, silent);

        LRCUrlConfig config;
        config.setTimeoutMs(300);
        config.setRetryDelayMs(100);
        QElapsedTimer elapsed;
        elapsed.start();
        // True although no configuration came: the wait running out does not count as a failed
        // transfer, unlike the refused connection in refusedThenRetried(). Callers cannot take the
        // result as a sign that the fields are filled.
        QVERIFY(config.getUrlConfig());
        // 50 ms less than the limit leaves room for a timer that fires early; the upper bound only
        // has to show that the wait ends.
        QVERIFY(elapsed.elapsed() >= 250);
        QVERIFY(elapsed.elapsed() < 2500);
        QVERIFY(config.isRetryPending());
        QCOMPARE(config.argProductName(), QString());

        // Nothing in the test asks again, so the second request has to come from the retry timer.
        QVERIFY(server.waitForRequests(kPath, 2, 5000));
    }

    // With no server at all the attempt fails at once; the retry runs after
    // the delay and picks up a server that has come up meanwhile.
    void refusedThenRetried()
    {
        LRCUrlConfig config;
        // Far longer than the 2500 ms allowed below, so returning in time proves that the refusal
        // itself ended the attempt, not the time limit.
        config.setTimeoutMs(5000);
        config.setRetryDelayMs(400);
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!config.getUrlConfig());
        QVERIFY(elapsed.elapsed() < 2500);
        QVERIFY(config.isRetryPending());
        // Counts from the return of the failed attempt, so that the retry delay is measured
        // without the attempt.
        elapsed.restart();

        TestHttpServer server;
        QVERIFY(server.listen(true));
        server.route("POST", kPath, HttpResponse::json(reply(kFixtureData)));
        // The origin changes after the first attempt, so the retry succeeds only if it looks up
        // the address again when it is sent. This has to happen within the 400 ms delay.
        Endpoints::setAllOrigins(server.url());
        QTRY_COMPARE_WITH_TIMEOUT(config.argProductName(), QStringLiteral("Fixture"), 5000);
        // 5 % of 400 ms is 20, which gives 380; the remaining slack covers the clock being
        // restarted after the retry was arranged.
        QVERIFY(elapsed.elapsed() >= 350);  // a coarse timer may fire up to 5 % early
        QCOMPARE(server.requestCount(kPath), 1);
        QVERIFY(!config.isRetryPending());
    }

    void serverErrorIsRetried()
    {
        TestHttpServer server;
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        // The body is valid JSON, so it is the status 502 that makes this a failed transfer.
        server.route("POST", kPath, HttpResponse::json("{}", 502));
        LRCUrlConfig config;
        config.setRetryDelayMs(50);
        QVERIFY(!config.getUrlConfig());
        // Three requests show that a failed retry arranges the next one, not just that the first
        // failure does.
        QVERIFY(server.waitForRequests(kPath, 3, 5000));
        server.route("POST", kPath, HttpResponse::json(reply(kFixtureData)));
        QTRY_COMPARE_WITH_TIMEOUT(config.argPlatformName(), QStringLiteral("macos"), 5000);
        QTRY_VERIFY(!config.isRetryPending());
    }

    void startValues()
    {
        LRCUrlConfig config;
        QStringList expected = repeated(18, QString());
        // argSite starts at -1 while the other two integers start at 0. A parsed configuration
        // without argSite gives 0, so -1 tells that none has been read yet.
        expected << "-1" << "0" << "0";
        QCOMPARE(everyGetter(config), expected);

        // The test seam brings a configured object back to them.
        config.parseConfig(enciphered(kFullConfiguration));
        // The reset has to undo more than the fields: a configured object arranges no retry, so
        // the pending retry checked below shows that it counts as unconfigured again.
        config.resetForTest();
        QCOMPARE(everyGetter(config), expected);
        config.parseConfig(QString::fromUtf8(reply("")));
        QVERIFY(config.isRetryPending());
    }

    void configuration_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("getters");
        const QString api = kRefused + "/api";
        // A missing API path leaves the bare base, not an empty string, once a configuration has
        // been read.
        const QStringList bareUrls = repeated(8, api);

        QTest::newRow("every key")
            << QByteArray(kFullConfiguration)
            << QStringList{api + "/a/checkEmail", api + "/api/login", api + "/a/info", api + "/a/forget",
                           api + "/a/set", api + "/a/change", api + "/a/reset", api + "/a/register",
                           "https://dl.example.org/s.dmg", "https://site.example.org/dl/",
                           "https://site.example.org/p/", "https://site.example.org/guide/",
                           "https://up.example.org/m.json", "help@songvane.example.org", "Songvane", "mac",
                           "https://site.example.org/lf", "/about/", "3", "2", "4"};
        QTest::newRow("no login, no argSite")
            << QByteArray(R"({"supportEmail": "s@x.example.org", "argProduct": 1})")
            << bareUrls + QStringList{"", "", "", "", "", "s@x.example.org", "", "", "", "", "0", "0", "1"};
        // The expectations are those of a macOS build: keys for Windows count as absent, so the
        // texts stay empty and argPlatform is 0 although argPlatformWin is 1.
        QTest::newRow("Windows keys only")
            << QByteArray(R"({"downloadFileUrlWin": "a", "downloadPageWin": "b", "upgradeJsonWin": "c",)"
                          R"("argPlatformNameWin": "win", "argPlatformWin": 1})")
            << bareUrls + QStringList{"", "", "", "", "", "", "", "", "", "", "0", "0", "0"};
        // Values are not converted between JSON types: the string "3" does not become 3, true does
        // not become 1, and 2.5 gives 0 instead of being cut to 2.
        QTest::newRow("wrong types")
            << QByteArray(R"({"login": 5, "argSite": "3", "argProduct": 2.5, "argPlatformMac": true,)"
                          R"("supportEmail": ["s"], "about": {"a": 1}})")
            << bareUrls + QStringList{"", "", "", "", "", "", "", "", "", "", "0", "0", "0"};
    }

    void configuration()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, getters);
        LRCUrlConfig config;
        config.parseConfig(enciphered(json));
        QCOMPARE(everyGetter(config), getters);
        QVERIFY(!config.isRetryPending());
    }

    // An answer without data changes nothing and asks again; data that
    // deciphers to no configuration clears every field and ends the attempts.
    void attempts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("retry");
        QTest::newRow("empty data") << QString::fromUtf8(reply("")) << true;
        QTest::newRow("not json") << "<html>502</html>" << true;
        QTest::newRow("garbage data") << QString::fromUtf8(reply("Z2FyYmFnZSBnYXJiYWdlIGdhcmJhZ2U=")) << false;
    }

    void attempts()
    {
        QFETCH(QString, text);
        QFETCH(bool, retry);
        LRCUrlConfig config;
        config.parseConfig(enciphered(kFullConfiguration));
        // Taken before the second answer, so the comparison below covers all the getters and not
        // just a sample.
        const QStringList configured = everyGetter(config);

        // A configured object arranges nothing more, so look at a second one
        // for the retry and at the first for the fields.
        config.parseConfig(text);
        QVERIFY(!config.isRetryPending());
        LRCUrlConfig fresh;
        fresh.parseConfig(text);
        QCOMPARE(fresh.isRetryPending(), retry);
        if (retry) {
            QCOMPARE(everyGetter(config), configured);
        } else {
            // Unusable data wipes even a good configuration. The result is not the start state:
            // the API addresses fall back to the bare base and argSite is 0, not -1.
            QStringList cleared = repeated(8, kRefused + "/api");
            cleared << repeated(10, QString()) << "0" << "0" << "0";
            QCOMPARE(everyGetter(config), cleared);
            QCOMPARE(everyGetter(fresh), cleared);
        }
    }

    // Attempts run until one answer carries data; after that the server sees
    // nothing more, whatever else arrives.
    void noAttemptAfterConfiguration()
    {
        TestHttpServer server;
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        server.route("POST", kPath, HttpResponse::json(reply("")));
        LRCUrlConfig config;
        config.setRetryDelayMs(30);
        QVERIFY(config.getUrlConfig());
        // Empty data counts as a completed transfer, so getUrlConfig() returned true above, yet
        // the requests go on every 30 ms.
        QVERIFY(server.waitForRequests(kPath, 3, 5000));
        server.route("POST", kPath, HttpResponse::json(enciphered(kFullConfiguration).toUtf8()));
        QTRY_COMPARE_WITH_TIMEOUT(config.argSite(), 3, 5000);
        // Read only after the configuration has been applied, so attempts still needed to get it
        // are not mistaken for later ones.
        const int count = server.requestCount(kPath);

        // Neither an empty answer nor a failed reply brings another attempt.
        config.parseConfig(QString::fromUtf8(reply("")));
        QNetworkAccessManager manager;
        QNetworkReply *failed = manager.post(QNetworkRequest(QUrl(kRefused + "/api/x")), QByteArray());
        // The refusal is reported from the event loop, so a spy created after post() still catches
        // the signal.
        QSignalSpy finished(failed, &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        // onReply() takes charge of the reply it is given. The guarded pointer turns null once the
        // reply is deleted, which may happen only when the event loop runs again, hence the QTRY
        // below.
        QPointer<QNetworkReply> released(failed);
        config.onReply(failed);
        QVERIFY(!config.isRetryPending());
        // More than six retry delays of 30 ms, long enough for a wrongly arranged attempt to reach
        // the server and change the count.
        QTest::qWait(200);
        QCOMPARE(server.requestCount(kPath), count);
        QTRY_VERIFY(released.isNull());
        QCOMPARE(config.argSite(), 3);
    }

    void onReply()
    {
        TestHttpServer server;
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        server.route("POST", "/api/good", HttpResponse::json(enciphered(kFullConfiguration).toUtf8()));
        // The regular path keeps answering without data, so the configuration checked below can
        // only come from /api/good.
        server.route("POST", kPath, HttpResponse::json(reply("")));
        LRCUrlConfig config;
        config.setRetryDelayMs(30);
        QNetworkAccessManager manager;

        QNetworkReply *failed = manager.post(QNetworkRequest(QUrl(kRefused + "/api/x")), QByteArray());
        QVERIFY(QSignalSpy(failed, &QNetworkReply::finished).wait(5000));
        // The object was never configured, so here the same failed reply does arrange a retry, in
        // contrast to noAttemptAfterConfiguration().
        config.onReply(failed);
        QVERIFY(config.isRetryPending());
        QVERIFY(server.waitForRequests(kPath, 1, 5000));  // the retry is a normal attempt

        // Comes from a path the object never asked for: onReply() judges the reply it is given,
        // whatever request it belongs to.
        QNetworkReply *good = manager.post(QNetworkRequest(QUrl(server.url() + "/api/good")), QByteArray());
        QVERIFY(QSignalSpy(good, &QNetworkReply::finished).wait(5000));
        QPointer<QNetworkReply> released(good);
        config.onReply(good);
        QCOMPARE(config.supportEmail(), QStringLiteral("help@songvane.example.org"));
        // Retries kept running while the test waited for this reply, so the configuration also has
        // to leave no earlier one pending.
        QVERIFY(!config.isRetryPending());
        QTRY_VERIFY(released.isNull());
    }

    // Bodies a broken or hostile server may send. Each ends in one of the
    // ordinary outcomes: no data (ask again), data that gives no usable
    // configuration (fields cleared, no more attempts), or a configuration.
    void badInput_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");

        // 13 characters of JSON and 3 spaces, exactly one block as unpaddedCipher() requires.
        const QByteArray config16 = R"({"argSite":3}   )";  // 16 bytes
        QTest::newRow("not json") << QByteArray("\x01\x02<html>\xff\xfe") << "retry";
        QTest::newRow("json array") << QByteArray(R"([{"data":"abc"}])") << "retry";
        // Under "data" a number or an object counts as no data and is asked for again. A string
        // that turns out to be useless, as in "not base64", ends the attempts.
        QTest::newRow("data a number") << QByteArray(R"({"data":12345})") << "retry";
        QTest::newRow("data an object") << QByteArray(R"({"data":{"argSite":3}})") << "retry";
        // The object after the NUL is not searched for data; the answer as a whole is not valid
        // JSON.
        QTest::newRow("NUL before data") << bytes("{\"code\":1}\0{\"data\":\"abc\"}") << "retry";
        QTest::newRow("deciphers to an array") << enciphered("[3]").toUtf8() << "unusable";
        QTest::newRow("not base64") << reply("!!!***") << "unusable";
        QTest::newRow("ciphertext of 5 bytes") << dataReply(unpaddedCipher(config16).left(5)) << "unusable";
        // 37 bytes are two whole blocks and 5 bytes of a third.
        QTest::newRow("ciphertext cut inside a block")
            << dataReply(QByteArray::fromBase64(ClientConfigCipher::encipher(kFullConfiguration).toLatin1()).left(37))
            << "unusable";
        // 26 characters of JSON and six bytes of value 20 fill two blocks. No padding length can
        // exceed the block size of 16, and the JSON itself is complete, so the outcome rests on
        // the padding bytes alone.
        QTest::newRow("padding byte above 16")
            << dataReply(unpaddedCipher(QByteArray(R"({"argSite":3,"about":"/x"})") + QByteArray(6, '\x14')))
            << "unusable";
        // 15 characters and one byte of value 127 make a single block. Taken as a padding length,
        // 127 would reach back beyond the start of the 16 bytes.
        QTest::newRow("padding byte beyond the text")
            << dataReply(unpaddedCipher(QByteArray(R"({"argSite":3}  )") + '\x7f')) << "unusable";
        // PKCS#7 padding is not checked: the text ends at its first NUL.
        QTest::newRow("padding byte 0")
            << dataReply(unpaddedCipher(QByteArray(R"({"argSite":3})") + QByteArray(3, '\0'))) << "usable";
        // What remains before the NUL is an unfinished object, so argSite, which stands after it,
        // is not read.
        QTest::newRow("NUL inside the plaintext")
            << enciphered(bytes("{\"about\":\"a\0b\",\"argSite\":3}")).toUtf8() << "unusable";
        // Line breaks in base64 are skipped by the decoder.
        QString wrapped = ClientConfigCipher::encipher(R"({"argSite":3})");
        // The later position goes first so that the earlier insertion does not shift it. The 13
        // characters encipher to 16 bytes, 24 in base64, so both breaks fall inside the text.
        wrapped.insert(20, "\r\n").insert(10, "\n");
        QTest::newRow("base64 with line breaks") << reply(wrapped) << "usable";
        // Valid base64 for 2359296 bytes, a whole number of blocks, so a large answer goes all the
        // way through deciphering before it proves to be no JSON.
        QTest::newRow("3 MB of data") << reply(QString(3 * 1024 * 1024, 'A')) << "unusable";
        QTest::newRow("3 MB not json") << QByteArray(3 * 1024 * 1024, '{') << "retry";
        // Past the cap of an answer: a failed transfer, repeated later.
        QTest::newRow("10 MB of data") << reply(QString(10 * 1024 * 1024, 'A')) << "too large";
        // The same content as the 3 MB row with another outcome: here the size alone makes the
        // transfer fail, before the text matters.
        QTest::newRow("10 MB not json") << QByteArray(10 * 1024 * 1024, '{') << "too large";
    }

    void badInput()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);

        TestHttpServer server;
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        server.route("POST", kPath, HttpResponse::json(body));
        LRCUrlConfig config;
        // Large bodies need time to transfer, and no row is meant to end by the time limit.
        config.setTimeoutMs(60000);
        // A minute keeps a pending retry from running while the row is checked, so the fields show
        // the result of one answer.
        config.setRetryDelayMs(60000);
        QCOMPARE(config.getUrlConfig(), outcome != "too large");

        if (outcome == "retry" || outcome == "too large") {
            QVERIFY(config.isRetryPending());
            // The start value is still there, which shows that the fields were never touched. In
            // the unusable case below it is 0, because they were cleared.
            QCOMPARE(config.argSite(), -1);
            QCOMPARE(config.login(), QString());
        } else if (outcome == "unusable") {
            QVERIFY(!config.isRetryPending());
            QCOMPARE(config.argSite(), 0);
            // The base address, not an empty string, marks the login address as cleared.
            QCOMPARE(config.login(), server.url() + "/api");
            QCOMPARE(config.about(), QString());
        } else {
            QVERIFY(!config.isRetryPending());
            QCOMPARE(config.argSite(), 3);
        }
    }

    void parseConfig_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("retry");

        const auto data = [](const char *json) { return enciphered(json); };
        QTest::newRow("configuration") << data(R"({"argProductName": "P", "argPlatformNameMac": "m"})") << "P" << false;
        // The old product name has to go even though the new value cannot be used; a wrong type
        // does not keep the previous text.
        QTest::newRow("wrong types") << data(R"({"argProductName": 3, "argPlatformNameMac": ["m"]})") << "" << false;
        // A reply that carried data ends the attempts, even when it is unusable.
        QTest::newRow("deciphers to an array") << data("[1]") << "" << false;
        // Four base64 characters give three bytes, less than one block, and still count as data
        // received.
        QTest::newRow("deciphers to garbage") << QString::fromUtf8(reply("AAAA")) << "" << false;
        QTest::newRow("empty data") << QString::fromUtf8(reply("")) << "old" << true;
        QTest::newRow("no data") << R"({"code": {"error": "00000"}})" << "old" << true;
        QTest::newRow("not json") << "<html></html>" << "old" << true;
        // Cut off in the middle of a key, so the whole answer is rejected and the previous fields
        // stay.
        QTest::newRow("partial answer") << "{\"code\": {\"error\": \"00000\"}, \"da" << "old" << true;
    }

    void parseConfig()
    {
        QFETCH(QString, text);
        QFETCH(QString, product);
        QFETCH(bool, retry);

        LRCUrlConfig config;
        // Starting from "old" lets one column tell three outcomes apart: a new name was read, an
        // empty one means cleared, and "old" means left alone.
        config.parseConfig(QString::fromUtf8(reply(ClientConfigCipher::encipher(R"({"argProductName": "old"})"))));
        QCOMPARE(config.argProductName(), QStringLiteral("old"));

        config.parseConfig(text);
        QCOMPARE(config.argProductName(), product);
        // A configured object makes no further attempt; a fresh one does
        // when the answer carried no data.
        QVERIFY(!config.isRetryPending());
        LRCUrlConfig fresh;
        fresh.parseConfig(text);
        QCOMPARE(fresh.isRetryPending(), retry);
    }

    // The cipher helper and an independent implementation agree.
    void cipherRoundTrip()
    {
        // Checked against ciphertext made elsewhere, because a round trip alone would also pass if
        // both directions shared the same mistake.
        QCOMPARE(ClientConfigCipher::decipher(kFixtureData),
                 QStringLiteral(R"({"argProductName":"Fixture","argPlatformNameMac":"macos"})"));
        // Characters outside ASCII take more than one byte in UTF-8, so a mix-up of character
        // count and byte count would damage the text.
        const QString text = QStringLiteral("{\"name\": \"Sångvane \u266b\"}");
        QCOMPARE(ClientConfigCipher::decipher(ClientConfigCipher::encipher(text)), text);
        QCOMPARE(ClientConfigCipher::decipher(QString()), QString());
    }

    // What the development server answers is a configuration the
    // application reads, with a value for every getter.
    void developmentServerAnswer()
    {
        TestHttpServer server;
        installDevServerRoutes(server);
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        LRCUrlConfig config;
        QVERIFY(config.getUrlConfig());
        QCOMPARE(config.argProductName(), QStringLiteral("Songvane"));
        QCOMPARE(config.argPlatformName(), QStringLiteral("mac"));
        // The path in the configuration is appended to the API base, so the address begins with
        // the server's own origin.
        QCOMPARE(config.login(), server.url() + "/api/win/songvane/login");
        QCOMPARE(config.pageServer(), server.url() + "/site/lyric-finder");
        QVERIFY(config.supportEmail().endsWith(".example.org"));
        QVERIFY(config.argSite() > 0 && config.argPlatform() > 0 && config.argProduct() > 0);
        for (const QString &value : everyGetter(config)) {
            QVERIFY2(!value.isEmpty(), qPrintable(everyGetter(config).join(" | ")));
            // A missing API path would pass the check for empty text, because it leaves the bare
            // base; this line catches it.
            QVERIFY(value != server.url() + "/api");
        }
        QVERIFY(!config.isRetryPending());
    }

    void singleton()
    {
        // The other tests create their own objects, so a configuration read in one does not carry
        // over through the shared instance.
        QVERIFY(LRCUrlConfig::Instance());
        QCOMPARE(LRCUrlConfig::Instance(), LRCUrlConfig::Instance());
    }
};

SONGVANE_TEST_MAIN(TestLRCUrlConfig)
#include "tst_lrcurlconfig.moc"
