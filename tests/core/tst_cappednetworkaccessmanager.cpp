// Every reply the application reads whole stops at a cap: a body past it,
// announced or not, ends as a failed transfer with nothing to read, and the
// server gets only a bounded part of it out.
#include "core/CappedNetworkAccessManager.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>

class TestCappedNetworkAccessManager : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;

private slots:
    void initTestCase() { QVERIFY(m_server.listen(true)); }

    void init()
    {
        m_server.clearRoutes();
        m_server.clearBytesSent();
    }

    void bodyAgainstTheCap_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<qint64>("requestCap"); // 0: the manager's
        QTest::addColumn<bool>("passes");
        const qint64 cap = 64 * 1024;
        QTest::newRow("below") << cap - 1 << true << qint64(0) << true;
        QTest::newRow("exactly the cap") << cap << true << qint64(0) << true;
        QTest::newRow("exactly the cap, no length") << cap << false << qint64(0) << true;
        QTest::newRow("one byte over") << cap + 1 << true << qint64(0) << false;
        QTest::newRow("one byte over, no length") << cap + 1 << false << qint64(0) << false;
        QTest::newRow("far over, no length") << 64 * cap << false << qint64(0) << false;
        QTest::newRow("over, the request's cap is larger") << 2 * cap << true << 4 * cap << true;
        QTest::newRow("under, the request's cap is smaller") << cap / 2 << false << cap / 4 << false;
    }

    void bodyAgainstTheCap()
    {
        QFETCH(qint64, size);
        QFETCH(bool, announced);
        QFETCH(qint64, requestCap);
        QFETCH(bool, passes);
        HttpResponse answer = HttpResponse::text(200, "x");
        answer.padding = size - 1;
        answer.omitContentLength = !announced;
        m_server.route("GET", "/body", answer);

        CappedNetworkAccessManager manager(nullptr, 64 * 1024);
        QNetworkRequest request(QUrl(m_server.url() + QStringLiteral("/body")));
        if (requestCap > 0)
            CappedNetworkAccessManager::setReplyCap(request, requestCap);
        QNetworkReply *reply = manager.get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(20000));
        if (passes) {
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            QCOMPARE(reply->readAll().size(), int(size));
            QVERIFY(!CappedNetworkAccessManager::wasTooLarge(reply));
        } else {
            QVERIFY(reply->error() != QNetworkReply::NoError);
            QVERIFY(CappedNetworkAccessManager::wasTooLarge(reply));
            QCOMPARE(reply->readAll(), QByteArray());
        }
        delete reply;
    }

    // 64 MiB trickled as the client takes it: the transfer ends at the
    // default cap; the server got far less than the whole body out.
    void endlessAnswerStopsAtTheDefaultCap()
    {
        const qint64 whole = 64 * 1024 * 1024;
        HttpResponse answer = HttpResponse::json("{}");
        answer.padding = whole;
        answer.omitContentLength = true;
        m_server.route("GET", "/big", answer);
        CappedNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(m_server.url() + QStringLiteral("/big"))));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(60000));
        QVERIFY(CappedNetworkAccessManager::wasTooLarge(reply));
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        delete reply;
        QTRY_COMPARE_WITH_TIMEOUT(m_server.paddedBodiesInFlight(), 0, 20000);
        QVERIFY2(m_server.bytesSent() < whole / 4, qPrintable(QString::number(m_server.bytesSent())));
    }
};

SONGVANE_TEST_MAIN(TestCappedNetworkAccessManager)
#include "tst_cappednetworkaccessmanager.moc"
