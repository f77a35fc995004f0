#include "core/ClientConfigCipher.h"
#include "core/Endpoints.h"
#include "lyrics/LRCUrlConfig.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString kPath = QStringLiteral("/api/cliconf/songvane");

// {"argProductName":"Fixture","argPlatformNameMac":"macos"} enciphered by an
// independent AES implementation with the client-configuration key and IV.
const char kFixtureData[] =
    "1K3MicoOp5mRH4ppd3b3xzaO3wwknhjC+edFbyQ8HDOyTEhKAWLAE1R/gcfjBnoPolJhJIQiBALlF29xBVXj2A==";

QByteArray reply(const QString &data)
{
    return QJsonDocument(QJsonObject{{"code", QJsonObject{{"error", "00000"}}}, {"data", data}})
        .toJson(QJsonDocument::Compact);
}

const QString kRefused = QStringLiteral("http://127.0.0.1:1");
} // namespace

class TestLRCUrlConfig : public QObject
{
    Q_OBJECT

private slots:
    void init() { Endpoints::setAllOrigins(kRefused); }

    void answered()
    {
        TestHttpServer server;
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        server.route("POST", kPath, HttpResponse::json(reply(kFixtureData)));

        LRCUrlConfig config;
        QCOMPARE(config.argProductName(), QString());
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
        QVERIFY(config.getUrlConfig());
        QVERIFY(elapsed.elapsed() >= 250);
        QVERIFY(elapsed.elapsed() < 2500);
        QVERIFY(config.isRetryPending());
        QCOMPARE(config.argProductName(), QString());

        QVERIFY(server.waitForRequests(kPath, 2, 5000));
    }

    // With no server at all the attempt fails at once; the retry runs after
    // the delay and picks up a server that has come up meanwhile.
    void refusedThenRetried()
    {
        LRCUrlConfig config;
        config.setTimeoutMs(5000);
        config.setRetryDelayMs(400);
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!config.getUrlConfig());
        QVERIFY(elapsed.elapsed() < 2500);
        QVERIFY(config.isRetryPending());
        elapsed.restart();

        TestHttpServer server;
        QVERIFY(server.listen(true));
        server.route("POST", kPath, HttpResponse::json(reply(kFixtureData)));
        Endpoints::setAllOrigins(server.url());
        QTRY_COMPARE_WITH_TIMEOUT(config.argProductName(), QStringLiteral("Fixture"), 5000);
        QVERIFY(elapsed.elapsed() >= 350);  // a coarse timer may fire up to 5 % early
        QCOMPARE(server.requestCount(kPath), 1);
        QVERIFY(!config.isRetryPending());
    }

    void serverErrorIsRetried()
    {
        TestHttpServer server;
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        server.route("POST", kPath, HttpResponse::json("{}", 502));
        LRCUrlConfig config;
        config.setRetryDelayMs(50);
        QVERIFY(!config.getUrlConfig());
        QVERIFY(server.waitForRequests(kPath, 3, 5000));
        server.route("POST", kPath, HttpResponse::json(reply(kFixtureData)));
        QTRY_COMPARE_WITH_TIMEOUT(config.argPlatformName(), QStringLiteral("macos"), 5000);
        QTRY_VERIFY(!config.isRetryPending());
    }

    void parseConfig_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("retry");

        const auto data = [](const char *json) {
            return QString::fromUtf8(reply(ClientConfigCipher::encipher(QString::fromUtf8(json))));
        };
        QTest::newRow("configuration") << data(R"({"argProductName": "P", "argPlatformNameMac": "m"})") << "P" << false;
        QTest::newRow("wrong types") << data(R"({"argProductName": 3, "argPlatformNameMac": ["m"]})") << "" << false;
        // A reply that carried data ends the attempts, even when it is unusable.
        QTest::newRow("deciphers to an array") << data("[1]") << "" << false;
        QTest::newRow("deciphers to garbage") << QString::fromUtf8(reply("AAAA")) << "" << false;
        QTest::newRow("empty data") << QString::fromUtf8(reply("")) << "old" << true;
        QTest::newRow("no data") << R"({"code": {"error": "00000"}})" << "old" << true;
        QTest::newRow("not json") << "<html></html>" << "old" << true;
        QTest::newRow("partial answer") << "{\"code\": {\"error\": \"00000\"}, \"da" << "old" << true;
    }

    void parseConfig()
    {
        QFETCH(QString, text);
        QFETCH(QString, product);
        QFETCH(bool, retry);

        LRCUrlConfig config;
        config.parseConfig(QString::fromUtf8(reply(ClientConfigCipher::encipher(R"({"argProductName": "old"})"))));
        QCOMPARE(config.argProductName(), QStringLiteral("old"));

        config.parseConfig(text);
        QCOMPARE(config.argProductName(), product);
        QCOMPARE(config.isRetryPending(), retry);
    }

    // The cipher helper and an independent implementation agree.
    void cipherRoundTrip()
    {
        QCOMPARE(ClientConfigCipher::decipher(kFixtureData),
                 QStringLiteral(R"({"argProductName":"Fixture","argPlatformNameMac":"macos"})"));
        const QString text = QStringLiteral("{\"name\": \"Sångvane \u266b\"}");
        QCOMPARE(ClientConfigCipher::decipher(ClientConfigCipher::encipher(text)), text);
        QCOMPARE(ClientConfigCipher::decipher(QString()), QString());
    }

    // What the development server answers is a configuration the
    // application reads.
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
        QVERIFY(!config.isRetryPending());
    }

    void singleton()
    {
        QVERIFY(LRCUrlConfig::Instance());
        QCOMPARE(LRCUrlConfig::Instance(), LRCUrlConfig::Instance());
    }
};

SONGVANE_TEST_MAIN(TestLRCUrlConfig)
#include "tst_lrcurlconfig.moc"
