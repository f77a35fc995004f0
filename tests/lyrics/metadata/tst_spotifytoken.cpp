// The process-wide catalogue access token: the request, the renewal timing,
// the retries shared by the whole run, and the development server's answer.
#include "core/Endpoints.h"
#include "lyrics/metadata/SpotifySearchImpl.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace {
const QString kPath = QStringLiteral("/spotifyaccounts/api/token");

// renewal() has a local variable of the same name and must therefore call this as ::token.
HttpResponse token(const QByteArray &json)
{
    return HttpResponse::json(json);
}
} // namespace

// The token, the client pair, the retry count and the timers belong to the class SpotifySearchImpl
// and not to an object, so each test would inherit what the one before left. init() therefore
// resets them, and a test that needs answers starts its own server and redirects the origins
// before it calls getToken().
class TestSpotifyToken : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Until a test sets its own server, requests go to a local port where no answer is
        // expected. offline() relies on this.
        Endpoints::setAllOrigins(QStringLiteral("http://127.0.0.1:1"));
        SpotifySearchImpl::resetForTest();
        // Set after the reset, so that the reset cannot undo it. The short delay lets all three
        // retries pass within a test.
        SpotifySearchImpl::setRetryDelayMs(30);
    }
    void cleanup() { SpotifySearchImpl::resetForTest(); }

    void builtInCredentials()
    {
        // Checks only the form: exactly 32 lowercase hexadecimal digits, with nothing before or
        // after.
        const QRegularExpression hex32("^[0-9a-f]{32}$");
        QVERIFY(hex32.match(SpotifySearchImpl::builtInClientId()).hasMatch());
        QVERIFY(hex32.match(SpotifySearchImpl::builtInClientSecret()).hasMatch());
    }

    void request()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        Endpoints::setAllOrigins(server.url());
        server.route("POST", kPath, token(R"({"access_token":"tok-1","expires_in":3600})"));

        SpotifySearchImpl::getToken("id", "secret");
        // The pair is stored by the call itself, before any answer; the token arrives later and
        // has to be polled for.
        QCOMPARE(SpotifySearchImpl::m_clientId, QStringLiteral("id"));
        QCOMPARE(SpotifySearchImpl::m_clientSecret, QStringLiteral("secret"));
        QTRY_COMPARE(SpotifySearchImpl::m_token, QStringLiteral("tok-1"));

        const HttpRequest request = server.requests(kPath).first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("Authorization"), "Basic " + QByteArray("id:secret").toBase64());
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(request.body, QByteArray("grant_type=client_credentials"));
    }

    void renewal_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // The renewal comes ten seconds before the token expires: 3600 s gives (3600 - 10) * 1000
        // = 3590000 ms, and 11 s gives 1000 ms. At 10 s or less nothing is left to wait for, and
        // -1 means that no renewal is planned. A lifetime sent as text is not taken as a number
        // and also gives -1. For a year the sum is 31535990000 ms, more than an int can hold, so
        // the largest int is used.
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("token");
        QTest::newRow("3600 s") << QByteArray(R"({"access_token":"t","expires_in":3600})") << 3590000 << "t";
        QTest::newRow("11 s") << QByteArray(R"({"access_token":"t","expires_in":11})") << 1000 << "t";
        QTest::newRow("10 s") << QByteArray(R"({"access_token":"t","expires_in":10})") << -1 << "t";
        QTest::newRow("0 s") << QByteArray(R"({"access_token":"t","expires_in":0})") << -1 << "t";
        QTest::newRow("missing") << QByteArray(R"({"access_token":"t"})") << -1 << "t";
        QTest::newRow("as text") << QByteArray(R"({"access_token":"t","expires_in":"3600"})") << -1 << "t";
        // Longer than a timer can wait: renewed as late as a timer allows.
        QTest::newRow("a year") << QByteArray(R"({"access_token":"t","expires_in":31536000})")
                                << std::numeric_limits<int>::max() << "t";
        // The lifetime counts even when the token is missing, so a renewal is still planned while
        // the token becomes empty.
        QTest::newRow("no token") << QByteArray(R"({"expires_in":3600})") << 3590000 << "";
        QTest::newRow("not json") << QByteArray("<html>") << -1 << "";
    }

    void renewal()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, interval);
        QFETCH(QString, token);
        TestHttpServer server;
        QVERIFY(server.listen());
        Endpoints::setAllOrigins(server.url());
        server.route("POST", kPath, ::token(answer));

        // A known old value lets the rows that expect an empty token prove that the answer has
        // overwritten it.
        SpotifySearchImpl::m_token = "old";
        SpotifySearchImpl::getToken("id", "secret");
        QVERIFY(server.waitForRequests(kPath));
        // The interval means something only after the answer has been handled, so the token is
        // awaited first.
        QTRY_COMPARE(SpotifySearchImpl::m_token, token);
        QCOMPARE(SpotifySearchImpl::renewalIntervalMs(), interval);
        // An answer with status 200 is not retried, even if it is not JSON.
        QVERIFY(!SpotifySearchImpl::isRetryPending());
    }

    // A renewal asks with the built-in pair, whatever the first request used.
    void renewalUsesBuiltInPair()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        Endpoints::setAllOrigins(server.url());
        server.route("POST", kPath, token(R"({"access_token":"t","expires_in":3600})"));
        // Without this cap the second request would come only after 3590 seconds.
        SpotifySearchImpl::setRenewalDelayCapMs(50);

        SpotifySearchImpl::getToken("configured-id", "configured-secret");
        QVERIFY(server.waitForRequests(kPath, 2, 5000));
        const QByteArray builtIn =
            (SpotifySearchImpl::builtInClientId() + ":" + SpotifySearchImpl::builtInClientSecret()).toUtf8().toBase64();
        // Further renewals may follow every 50 ms, so the first two requests are picked by
        // position and the total is not checked.
        const QList<HttpRequest> requests = server.requests(kPath);
        QCOMPARE(requests.at(0).header("Authorization"), "Basic " + QByteArray("configured-id:configured-secret").toBase64());
        QCOMPARE(requests.at(1).header("Authorization"), "Basic " + builtIn);
        QTRY_COMPARE(SpotifySearchImpl::m_clientId, SpotifySearchImpl::builtInClientId());
        QCOMPARE(SpotifySearchImpl::m_clientSecret, SpotifySearchImpl::builtInClientSecret());
    }

    // Three retries in the whole run, after successes too; a failed request
    // keeps the old token.
    void retriesSharedByTheRun()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        Endpoints::setAllOrigins(server.url());
        // The first request and a retry fail; the second retry gets the
        // token, however late a busy machine runs this thread.
        const auto asked = std::make_shared<QAtomicInt>(0);
        // The counter is captured by value as a shared pointer and so lives as long as the route.
        // Calls 0 and 1 get the error, call 2 the token.
        server.route("POST", kPath, [asked](const HttpRequest &) {
            if (asked->fetchAndAddOrdered(1) < 2)
                return HttpResponse::json(R"({"error":"server_error"})", 503);
            // A lifetime of 5 seconds is too short for a renewal to be planned, so none can
            // disturb the request counts below.
            return token(R"({"access_token":"t1","expires_in":5})");
        });

        SpotifySearchImpl::getToken("id", "secret");
        QTRY_COMPARE_WITH_TIMEOUT(SpotifySearchImpl::m_token, QStringLiteral("t1"), 60000);
        const int used = SpotifySearchImpl::m_retryCnt;
        QCOMPARE(used, 2);
        QCOMPARE(server.requestCount(kPath), used + 1);

        // What is left of the three is all a later failure gets.
        server.route("POST", kPath, HttpResponse::json(R"({"error":"invalid_client"})", 401));
        SpotifySearchImpl::getToken("id", "secret");
        // The first call made one request and used two retries; the second adds its own request
        // and the one retry left. That makes 3 + 2 = 5.
        QTRY_COMPARE(server.requestCount(kPath), 1 + 3 + 1);
        // Ten times the retry delay, enough for a surplus retry to show.
        QTest::qWait(300);
        QCOMPARE(server.requestCount(kPath), 1 + 3 + 1);
        QCOMPARE(SpotifySearchImpl::m_retryCnt, 3);
        QVERIFY(!SpotifySearchImpl::isRetryPending());
        QCOMPARE(SpotifySearchImpl::m_token, QStringLiteral("t1"));
    }

    void offline()
    {
        // Installing a null handler is a way to learn the current one, which is put back later.
        QtMessageHandler previous = qInstallMessageHandler(nullptr);
        // Static because the handler is a plain function pointer, so its lambda can capture
        // nothing.
        static QStringList lines;
        lines.clear();
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) { lines << text; });
        SpotifySearchImpl::getToken("id", "secret");
        QTRY_COMPARE(SpotifySearchImpl::m_retryCnt, 3);
        // One line for the first request and one for each of the three retries.
        QTRY_COMPARE(lines.filter("spotify token error:").size(), 4);
        QTest::qWait(200);
        // Restored before the last checks, since a failed QCOMPARE leaves the function at once.
        qInstallMessageHandler(previous);
        QCOMPARE(lines.filter("spotify token error:").size(), 4);
        QVERIFY(lines.first().startsWith("[id3]"));
        QCOMPARE(SpotifySearchImpl::m_token, QString());
    }

    void developmentServerAnswer()
    {
        TestHttpServer server;
        installDevServerRoutes(server);
        QVERIFY(server.listen());
        Endpoints::setAllOrigins(server.url());
        SpotifySearchImpl::getToken(SpotifySearchImpl::builtInClientId(), SpotifySearchImpl::builtInClientSecret());
        QTRY_VERIFY(!SpotifySearchImpl::m_token.isEmpty());
        // Shows that the development server grants a lifetime of 3600 seconds, so the normal
        // renewal applies to it too.
        QCOMPARE(SpotifySearchImpl::renewalIntervalMs(), 3590000);
    }
};

SONGVANE_TEST_MAIN(TestSpotifyToken)
#include "tst_spotifytoken.moc"
