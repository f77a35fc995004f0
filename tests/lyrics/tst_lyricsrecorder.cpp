// Usage logs of the lyrics side, the public-address lookup they carry and
// the network probe.
#include "core/AppInfo.h"
#include "core/ClientConfigCipher.h"
#include "core/Endpoints.h"
#include "core/SystemHelpers.h"
#include "lyrics/LRCUrlConfig.h"
#include "lyrics/LyricsRecorder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <memory>

Q_DECLARE_METATYPE(HttpResponse)

namespace {
const QString kSearchLog = QStringLiteral("/api/win/songvane/searchLog");
const QString kImportLog = QStringLiteral("/api/win/songvane/importLog");
const QString kPublicIp = QStringLiteral("/publicip");
const QByteArray kAddress("203.0.113.7");

QJsonObject bodyOf(const HttpRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// "created_at": the current UTC time to the second, as 2024-05-01T12:30:00Z.
void verifyCreatedAt(const QJsonObject &log)
{
    const QString created = log.value("created_at").toString();
    QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$").match(created).hasMatch(),
             qPrintable(created));
    const QDateTime when = QDateTime::fromString(created, Qt::ISODate);
    QVERIFY(qAbs(when.secsTo(QDateTime::currentDateTimeUtc())) < 60);
}
} // namespace

class TestLyricsRecorder : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    HttpResponse m_ipAnswer = HttpResponse::text(200, kAddress);
    // While set, the server holds the address back (on its own thread).
    std::atomic<bool> m_holdIpAnswer{false};

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen(true));
        m_server.route("GET", kPublicIp, [this](const HttpRequest &) {
            QElapsedTimer held;
            held.start();
            while (m_holdIpAnswer && held.elapsed() < 60000)
                QThread::msleep(5);
            return m_ipAnswer;
        });
        m_server.route("POST", kSearchLog, HttpResponse::json("{}"));
        m_server.route("POST", kImportLog, HttpResponse::json("{}"));
        Endpoints::setAllOrigins(m_server.url());

        const QByteArray configuration = R"({"argProductName":"Songvane"})";
        LRCUrlConfig::Instance()->parseConfig(QString::fromUtf8(QJsonDocument(QJsonObject{
            {"code", QJsonObject{{"error", "00000"}}},
            {"data", ClientConfigCipher::encipher(QString::fromUtf8(configuration))}}).toJson()));
        QCOMPARE(LRCUrlConfig::Instance()->argProductName(), QStringLiteral("Songvane"));
    }

    void init()
    {
        Endpoints::setAllOrigins(m_server.url());
        m_ipAnswer = HttpResponse::text(200, kAddress);
        m_holdIpAnswer = false;
        m_server.clearRequests();
        // Generous: a loaded machine may take seconds for a loopback answer.
        setPublicIpTimeoutMs(60000);
    }

    // The echo's answer up to its first NUL byte, trimmed; anything that is
    // not an address, an error or no answer in time gives an empty text.
    void publicIp_data()
    {
        QTest::addColumn<HttpResponse>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("address") << HttpResponse::text(200, "  203.0.113.7\r\n") << "203.0.113.7";
        QTest::newRow("IPv6") << HttpResponse::text(200, "2001:db8::1") << "2001:db8::1";
        QTest::newRow("NUL ends it") << HttpResponse::text(200, QByteArray("198.51.100.2\0junk", 17)) << "198.51.100.2";
        QTest::newRow("server error") << HttpResponse::text(500, kAddress) << "";
        QTest::newRow("not an address") << HttpResponse::text(200, "<html>hello</html>") << "";
        QTest::newRow("one megabyte") << HttpResponse::text(200, QByteArray(1 << 20, '7')) << "";
        QTest::newRow("connection dropped") << [] {
            HttpResponse r;
            r.dropConnection = true;
            return r;
        }() << "";
    }

    void publicIp()
    {
        QFETCH(HttpResponse, answer);
        QFETCH(QString, expected);
        m_ipAnswer = answer;
        QCOMPARE(getPublicIP(), expected);
        // (The network stack sends a GET again once when the connection was
        // dropped without an answer.)
        const QList<HttpRequest> requests = m_server.requests(kPublicIp);
        QVERIFY(!requests.isEmpty());
        QCOMPARE(requests.first().query.toString(), QStringLiteral("format=text"));
    }

    void publicIpGivesUp()
    {
        m_ipAnswer.neverAnswer = true;
        setPublicIpTimeoutMs(200);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(getPublicIP(), QString());
        QVERIFY(clock.elapsed() >= 180);   // a coarse timer may fire up to 5 % early
        QVERIFY(clock.elapsed() < 30000);   // well before the usual limit
    }

    // The recorder asks for the public address once per run, whatever it
    // logs, even when it is asked for again while it waits for the address.
    void publicIpOncePerRun()
    {
        // The server answers only once the second call was made, which
        // happens while the first one waits for the address.
        m_holdIpAnswer = true;
        LyricsRecorder *duringWait = nullptr;
        const QMetaObject::Connection asked =
            connect(&m_server, &TestHttpServer::requestReceived, this, [this, &duringWait]() {
                duringWait = LyricsRecorder::Instance();
                m_holdIpAnswer = false;
            });
        LyricsRecorder *recorder = LyricsRecorder::Instance();
        disconnect(asked);
        m_holdIpAnswer = false;
        QCOMPARE(duringWait, recorder);
        QCOMPARE(LyricsRecorder::Instance(), recorder);
        QCOMPARE(LyricsRecorder::publicIp(), QString::fromLatin1(kAddress));
        recorder->searchLogLyrics(0, QString(), QStringLiteral("a"));
        recorder->importLogFiles({});
        QVERIFY(m_server.waitForRequests(kSearchLog));
        QVERIFY(m_server.waitForRequests(kImportLog));
        QCOMPARE(m_server.requestCount(kPublicIp), 1);
    }

    void searchLog()
    {
        const QString reply = QStringLiteral("{\"code\":200,\"data\":[{\"full_title\":\"Ça\"}]}");
        LyricsRecorder::Instance()->searchLogLyrics(42, reply, QStringLiteral("amazing grace"));
        QVERIFY(m_server.waitForRequests(kSearchLog));

        const HttpRequest request = m_server.requests(kSearchLog).first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QVERIFY2(request.body.contains("\n    \"id\": 42"), request.body.constData());   // indented

        const QJsonObject log = bodyOf(request);
        QCOMPARE(log.keys(), (QStringList{"application", "content", "created_at", "id", "ip", "product", "system",
                                          "url"}));
        QCOMPARE(log.value("id").toInt(), 42);
        QCOMPARE(log.value("product").toString(), QStringLiteral("Songvane"));
        QCOMPARE(log.value("ip").toString(), QString::fromLatin1(kAddress));
        QCOMPARE(log.value("url").toString(), QStringLiteral("amazing grace"));
        QCOMPARE(log.value("content").toString(), reply);
        QCOMPARE(log.value("system").toString(), os_version());
        QCOMPARE(log.value("application").toString(), AppInfo::Instance()->appVersion());
        verifyCreatedAt(log);
    }

    void importLog()
    {
        QList<QMap<QString, QVariant>> files;
        for (int i = 1; i <= 3; ++i)
            files.append({{"id", i},
                          {"file_name", QStringLiteral("/music/Song %1.mp3").arg(i)},
                          {"file_format", "mp3"},
                          {"file_size", qint64(i) * 1000000}});
        LyricsRecorder::Instance()->importLogFiles(files);
        QVERIFY(m_server.waitForRequests(kImportLog));

        const HttpRequest request = m_server.requests(kImportLog).first();
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QVERIFY(!request.body.contains('\n'));   // compact
        const QJsonObject log = bodyOf(request);
        QCOMPARE(log.keys(), (QStringList{"application", "created_at", "files", "os_version", "product"}));
        QCOMPARE(log.value("product").toString(), QStringLiteral("Songvane"));
        QCOMPARE(log.value("os_version").toString(), os_version());
        verifyCreatedAt(log);
        const QJsonArray sent = log.value("files").toArray();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(2).toObject(), (QJsonObject{{"id", 3},
                                                     {"file_name", "/music/Song 3.mp3"},
                                                     {"file_format", "mp3"},
                                                     {"file_size", 3000000}}));
    }

    // A server that takes the logs and never answers: each request ends at
    // its time limit and lets go of its connection.
    void silentServerEndsTheLogs()
    {
        TestHttpServer silent;
        HttpResponse never;
        never.neverAnswer = true;
        silent.route("POST", kSearchLog, never);
        silent.route("POST", kImportLog, never);
        QVERIFY(silent.listen(true));
        LyricsRecorder *recorder = LyricsRecorder::Instance();
        Endpoints::setAllOrigins(silent.url());
        // Long enough for a loaded machine to get both requests to the
        // server before their limit ends them.
        setLogTimeoutMs(2000);
        const auto restore = qScopeGuard([] { setLogTimeoutMs(10000); });
        recorder->searchLogLyrics(1, QStringLiteral("{}"), QStringLiteral("grace"));
        recorder->importLogFiles({{{"id", 1}}});
        QVERIFY(silent.waitForRequests(kSearchLog));
        QVERIFY(silent.waitForRequests(kImportLog));
        QTRY_COMPARE_WITH_TIMEOUT(silent.openConnections(), 0, 60000);
    }

    // A log still on its way when the next one is sent arrives all the same:
    // sending a log ends no other.
    void aLogOnItsWayArrives()
    {
        LyricsRecorder *recorder = LyricsRecorder::Instance();
        setLogTimeoutMs(120000);
        const auto restore = qScopeGuard([this] {
            m_holdIpAnswer = false;
            QLoggingCategory::setFilterRules(QString());
            setLogTimeoutMs(10000);
        });
        // The server's thread is held in an answer: a search log larger than
        // the sockets' buffers can be taken whole only once it is let go,
        // after the next log was sent. (Logs sent in one turn of the event
        // loop all set out in the next: the search log is sent first.)
        m_holdIpAnswer = true;
        QNetworkAccessManager other;
        const std::unique_ptr<QNetworkReply> held(other.get(QNetworkRequest(QUrl(m_server.url() + kPublicIp))));
        QVERIFY(m_server.waitForRequests(kPublicIp));
        const QString bigReply(12 * 1024 * 1024, QLatin1Char('x'));
        // The recorder prints each log's payload.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        recorder->searchLogLyrics(7, bigReply, QStringLiteral("big"));
        QCoreApplication::processEvents();
        recorder->importLogFiles({});
        m_holdIpAnswer = false;
        QVERIFY(m_server.waitForRequests(kImportLog, 1, 60000));
        QVERIFY(m_server.waitForRequests(kSearchLog, 1, 60000));
        QCOMPARE(bodyOf(m_server.requests(kSearchLog).first()).value("content").toString().size(), bigReply.size());
    }

    // A base that is not a link sends nothing.
    void invalidBase_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::newRow("no scheme") << QStringLiteral("127.0.0.1:1/api");
        QTest::newRow("scheme only") << QStringLiteral("http://");
        QTest::newRow("blank inside") << QStringLiteral("http://127.0.0.1:1/a b");
    }

    void invalidBase()
    {
        QFETCH(QString, origin);
        LyricsRecorder *recorder = LyricsRecorder::Instance();
        Endpoints::setOrigin(Endpoints::Api, origin);
        recorder->searchLogLyrics(1, QString(), QStringLiteral("x"));
        recorder->importLogFiles({});
        // A log sent to the right server afterwards is the only one to arrive.
        Endpoints::setAllOrigins(m_server.url());
        recorder->importLogFiles({});
        QVERIFY(m_server.waitForRequests(kImportLog));
        QTest::qWait(50);
        QCOMPARE(m_server.requests().size(), 1);
    }

    // The development server answers the public address and accepts the logs.
    void devServer()
    {
        TestHttpServer devServer;
        QVERIFY(devServer.listen(true));
        installDevServerRoutes(devServer);
        Endpoints::setAllOrigins(devServer.url());
        QCOMPARE(getPublicIP(), QStringLiteral("127.0.0.1"));

        QNetworkAccessManager manager;
        for (const QString &path : {kSearchLog, kImportLog}) {
            QNetworkRequest request(QUrl(devServer.url() + path));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
            std::unique_ptr<QNetworkReply> reply(manager.post(request, QByteArray("{}")));
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            QVERIFY(finished.wait(5000));
            QCOMPARE(reply->error(), QNetworkReply::NoError);
        }
    }

    void networkProbe()
    {
        setNetworkProbeAnswer(false);
        QVERIFY(!isNetworkAvailable());
        setNetworkProbeAnswer(true);
        QVERIFY(isNetworkAvailable());
        setNetworkProbeAnswer(std::nullopt);
        if (QStandardPaths::findExecutable(QStringLiteral("ping")).isEmpty())
            QSKIP("no ping command here");
        // The build's probe host is the loopback address.
        QVERIFY(isNetworkAvailable());
    }
};

SONGVANE_TEST_MAIN(TestLyricsRecorder)
#include "tst_lyricsrecorder.moc"
