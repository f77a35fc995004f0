/*
 * Checks the server origins the program talks to and the scripted HTTP server that stands in for
 * them. The origins are shared static state, so a test that changes them ends with a reset, and
 * the test of the defaults begins with one. The server tests each start their own server and
 * register routes before the matching request goes out. Requests come from a real
 * QNetworkAccessManager, and a QSignalSpy on each reply runs the event loop until it finishes. The
 * last test looks at the environment the tests run in.
 */
#include "core/Endpoints.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>

class TestEndpoints : public QObject
{
    Q_OBJECT

private:
    // The caller gets a reply it has to release itself with deleteLater() once its body and
    // headers have been read.
    static QNetworkReply *get(QNetworkAccessManager &manager, const QString &url)
    {
        // The braces matter: with round brackets this would declare a function instead of a
        // request.
        QNetworkRequest request{QUrl(url)};
        return manager.get(request);
    }

private slots:
    void defaultsAreLoopback()
    {
        Endpoints::reset();
        // ServerCount is the bound, so the loop runs over the values from 0 up to the one before
        // it.
        for (int i = 0; i < Endpoints::ServerCount; ++i) {
            const QUrl url(Endpoints::origin(Endpoints::Server(i)));
            QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
            QVERIFY(!url.toString().endsWith(QLatin1Char('/')));
        }
        QCOMPARE(Endpoints::pingHost(), QStringLiteral("127.0.0.1"));
    }

    void overrideAndReset()
    {
        // The one base is spread over the servers with a path for each: the closing slash is
        // dropped first, so Lyrics gets "/lyrics" and not "//lyrics".
        Endpoints::setAllOrigins(QStringLiteral("http://127.0.0.1:5000/"));
        QCOMPARE(Endpoints::origin(Endpoints::Lyrics), QStringLiteral("http://127.0.0.1:5000/lyrics"));
        // A single origin is taken whole, without a server path added, and both closing slashes
        // go.
        Endpoints::setOrigin(Endpoints::Api, QStringLiteral("http://127.0.0.1:6000//"));
        QCOMPARE(Endpoints::origin(Endpoints::Api), QStringLiteral("http://127.0.0.1:6000"));
        // ServerCount names no server; it must give an empty string, not an entry past the end.
        QCOMPARE(Endpoints::origin(Endpoints::ServerCount), QString());
        Endpoints::reset();
        QCOMPARE(Endpoints::origin(Endpoints::Api),
                 QStringLiteral("http://127.0.0.1:%1/api").arg(Endpoints::devServerPort()));
    }

    // The test server is the base of most tests: check its scripted answers.
    void serverAnswersScriptedRoutes()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("GET", QStringLiteral("/a"), HttpResponse::json(R"({"x":1})"));
        server.route("POST", QStringLiteral("/echo"), [](const HttpRequest &request) {
            return HttpResponse::text(201, request.body + request.query.queryItemValue(QStringLiteral("q")).toUtf8());
        });

        QNetworkAccessManager manager;
        QNetworkReply *reply = get(manager, server.url() + QStringLiteral("/a"));
        // The spy may come after the request, because the reply finishes from the event loop,
        // which first runs inside wait().
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(reply->readAll(), QByteArray(R"({"x":1})"));
        reply->deleteLater();

        // %C3%A9 is é in UTF-8. The route decodes it and appends it to the body, so "body-" comes
        // back as "body-é".
        QNetworkRequest post{QUrl(server.url() + QStringLiteral("/echo?q=%C3%A9"))};
        post.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
        reply = manager.post(post, QByteArray("body-"));
        QSignalSpy posted(reply, &QNetworkReply::finished);
        QVERIFY(posted.wait(5000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        QCOMPARE(QString::fromUtf8(reply->readAll()), QStringLiteral("body-\u00e9"));
        reply->deleteLater();

        const QList<HttpRequest> log = server.requests(QStringLiteral("/echo"));
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().method, QByteArray("POST"));
        QCOMPARE(log.first().header("Content-Type"), QByteArray("text/plain"));
        QCOMPARE(log.first().body, QByteArray("body-"));

        reply = get(manager, server.url() + QStringLiteral("/missing"));
        QSignalSpy missing(reply, &QNetworkReply::finished);
        QVERIFY(missing.wait(5000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        reply->deleteLater();
    }

    void serverFailureModes()
    {
        TestHttpServer server;
        QVERIFY(server.listen(true));
        HttpResponse silent;
        silent.neverAnswer = true;
        server.route("GET", QStringLiteral("/silent"), silent);
        HttpResponse drop;
        drop.dropConnection = true;
        server.route("GET", QStringLiteral("/drop"), drop);
        HttpResponse ranged = HttpResponse::text(200, "0123456789");
        ranged.acceptRanges = true;
        server.route("GET", QStringLiteral("/file"), ranged);

        QNetworkAccessManager manager;
        QNetworkReply *reply = get(manager, server.url() + QStringLiteral("/drop"));
        QSignalSpy dropped(reply, &QNetworkReply::finished);
        QVERIFY(dropped.wait(5000));
        QVERIFY(reply->error() != QNetworkReply::NoError);
        reply->deleteLater();

        reply = get(manager, server.url() + QStringLiteral("/silent"));
        QSignalSpy silentSpy(reply, &QNetworkReply::finished);
        // Here the timeout is the pass: no answer may come within 300 ms.
        QVERIFY(!silentSpy.wait(300));
        // Shows that the request did arrive, so the silence is the server's and not a failed
        // connection.
        QVERIFY(server.waitForRequests(QStringLiteral("/silent")));
        reply->abort();
        reply->deleteLater();

        QNetworkRequest request{QUrl(server.url() + QStringLiteral("/file"))};
        request.setRawHeader("Range", "bytes=4-");
        reply = manager.get(request);
        QSignalSpy rangedSpy(reply, &QNetworkReply::finished);
        QVERIFY(rangedSpy.wait(5000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 206);
        QCOMPARE(reply->readAll(), QByteArray("456789"));
        // From byte 4 to the end of ten bytes is 4 to 9, six bytes: "456789".
        QCOMPARE(reply->rawHeader("Content-Range"), QByteArray("bytes 4-9/10"));
        reply->deleteLater();
    }

    void freshHome()
    {
        QVERIFY(QDir::homePath().contains(QStringLiteral("songvane-test-")));
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
    }
};

SONGVANE_TEST_MAIN(TestEndpoints)
#include "tst_endpoints.moc"
