// JSON requests of the wrapper that bypass the library, against a loopback
// server.
#include "engine/Quarrioutil.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QElapsedTimer>
#include <QTcpServer>

// Sends requests through PerformRemoteUrl to a loopback server and checks what comes back through
// sPerformRemoteUrl. init() gives each test function, and each data row, a new wrapper, a new
// server and an empty m_answers. A test registers its routes, sends, then waits in the event loop
// until the answer stands under the id the call returned. The fake function table is set before
// the wrapper is built and withdrawn after it is deleted.
class TestPerformRemoteUrl : public QObject
{
    Q_OBJECT

private:
    Quarrioutil *m_wrapper = nullptr;
    TestHttpServer *m_server = nullptr;
    // Request id to {code, text}. Looking up an id that got no answer yields an empty list, so an
    // answer under a wrong id fails the comparison.
    QMap<int, QVariantList> m_answers;

private slots:
    void init()
    {
        FakeQuarrioLibrary::instance().reset();
        Quarrioutil::setLibraryFunctions(&FakeQuarrioLibrary::instance().table());
        m_wrapper = new Quarrioutil;
        m_server = new TestHttpServer;
        QVERIFY(m_server->listen(true));
        m_answers.clear();
        connect(m_wrapper, &Quarrioutil::sPerformRemoteUrl, this, [this](int id, int code, QString text) {
            // QVERIFY leaves only this lambda, but the failure still counts against the running
            // test. A second answer for an id is therefore reported and not stored.
            QVERIFY(!m_answers.contains(id));
            m_answers.insert(id, {code, text});
        });
    }

    void cleanup()
    {
        delete m_wrapper;
        delete m_server;
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void eachAnswerCarriesItsOwnId_data()
    {
        QTest::addColumn<int>("firstDelayMs");
        QTest::addColumn<int>("secondDelayMs");
        QTest::newRow("in order") << 0 << 300;
        // The first reply is held back 300 ms, so the second arrives before it. Pairing answers
        // with requests by arrival would swap the two texts here.
        QTest::newRow("second finishes first") << 300 << 0;
    }

    void eachAnswerCarriesItsOwnId()
    {
        QFETCH(int, firstDelayMs);
        QFETCH(int, secondDelayMs);
        HttpResponse first = HttpResponse::json("{\"n\":1}");
        first.delayMs = firstDelayMs;
        HttpResponse second = HttpResponse::json("{\"n\":2}");
        second.delayMs = secondDelayMs;
        m_server->route("POST", "/one", first);
        m_server->route("GET", "/two", second);

        const int a = m_wrapper->PerformRemoteUrl(m_server->url() + "/one", "{\"user\":\"Caf\u00e9\"}", true);
        // False sends a GET, and the text passed along must not reach the server: the body is
        // checked to be empty below.
        const int b = m_wrapper->PerformRemoteUrl(m_server->url() + "/two", "ignored", false);
        QCOMPARE(b, a + 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_answers.size(), 2, 10000);
        QCOMPARE(m_answers.value(a), (QVariantList{200, "{\"n\":1}"}));
        QCOMPARE(m_answers.value(b), (QVariantList{200, "{\"n\":2}"}));

        const HttpRequest post = m_server->requests("/one").first();
        // The one character é must leave as the two UTF-8 bytes c3 a9.
        QCOMPARE(post.body, QByteArray("{\"user\":\"Caf\xc3\xa9\"}"));
        QCOMPARE(post.header("content-type"), QByteArray("application/json"));
        const HttpRequest get = m_server->requests("/two").first();
        QCOMPARE(get.method, QByteArray("GET"));
        QVERIFY(get.body.isEmpty());
        QCOMPARE(get.header("content-type"), QByteArray("application/json"));
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("names stay intact") << 200 << QByteArray("{\"name\":\"Caf\xc3\xa9\"}") << 200
                                           << QString::fromUtf8("{\"name\":\"Caf\xc3\xa9\"}");
        QTest::newRow("not found") << 404 << QByteArray("no such user") << 404 << "no such user";
        // The explicit length is needed because a plain C string would end at the NUL: 2 bytes of
        // "{}", the NUL and 4 of "tail" make 7.
        QTest::newRow("up to the first NUL") << 200 << QByteArray("{}\0tail", 7) << 200 << "{}";
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        QFETCH(QString, text);
        m_server->route("GET", "/user", HttpResponse::text(status, body, "application/json; charset=utf-8"));
        const int id = m_wrapper->PerformRemoteUrl(m_server->url() + "/user", QString(), false);
        QTRY_COMPARE_WITH_TIMEOUT(m_answers.size(), 1, 10000);
        QCOMPARE(m_answers.value(id), (QVariantList{code, text}));
    }

    void boundedRequest_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("never answers") << "silent" << 0 << "";
        // The status line came, the body did not finish: no success.
        QTest::newRow("cut off inside the body") << "slow body" << 0 << "";
        QTest::newRow("answers in time") << "quick" << 200 << "{\"ok\":1}";
    }

    // A request with a bound ends by then with one failed answer under its
    // id; an answer in time is the only answer.
    void boundedRequest()
    {
        QFETCH(QString, server);
        QFETCH(int, code);
        QFETCH(QString, text);
        HttpResponse response = HttpResponse::json("{\"ok\":1}");
        if (server == QLatin1String("silent"))
            response.neverAnswer = true;
        if (server == QLatin1String("slow body")) {
            // 4002 bytes at 1000 per second take about 4 seconds, far beyond the 300 ms bound, so
            // the request ends in the middle of the body.
            response = HttpResponse::json(QByteArray(4000, ' ') + "{}");
            response.bytesPerSecond = 1000;
        }
        m_server->route("POST", "/bounded", response);
        QElapsedTimer clock;
        clock.start();
        const int id = m_wrapper->PerformRemoteUrl(m_server->url() + "/bounded", "{}", true, 300);
        QTRY_COMPARE_WITH_TIMEOUT(m_answers.size(), 1, 10000);
        QCOMPARE(m_answers.value(id), (QVariantList{code, text}));
        // The clock started before the request, so a failure reported in under 300 ms came before
        // the bound had run out.
        if (code == 0)
            QVERIFY(clock.elapsed() >= 300);
        // Even when the answer came at once, 400 ms more passes the bound. A late failure under
        // the same id would trip the check in init(), one under another id the size below.
        QTest::qWait(400);
        QCOMPARE(m_answers.size(), 1);
    }

    void refusedConnectionGivesCodeZero()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // The port has to be read while the server still listens. Once closed, nobody accepts on
        // it and the connection is refused.
        const QString url = QString("http://127.0.0.1:%1/user").arg(closed.serverPort());
        closed.close();
        const int id = m_wrapper->PerformRemoteUrl(url, "{}", true);
        QTRY_COMPARE_WITH_TIMEOUT(m_answers.size(), 1, 10000);
        QCOMPARE(m_answers.value(id).first().toInt(), 0);
    }
};

SONGVANE_TEST_MAIN(TestPerformRemoteUrl)
#include "tst_performremoteurl.moc"
