#include "core/QReplyTimeout.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QAbstractEventDispatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

class TestQReplyTimeout : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    QNetworkAccessManager m_manager;

    QNetworkReply *get(const QString &path)
    {
        return m_manager.get(QNetworkRequest(QUrl(m_server.url() + path)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        m_server.route("GET", QStringLiteral("/fast"), HttpResponse::text(200, "done"));
        HttpResponse silent;
        silent.neverAnswer = true;
        m_server.route("GET", QStringLiteral("/silent"), silent);
    }

    void replyFinishingFirstIsLeftAlone()
    {
        QNetworkReply *reply = get(QStringLiteral("/fast"));
        auto *watch = new QReplyTimeout(reply, 1500);
        QSignalSpy timeoutSpy(watch, &QReplyTimeout::timeout);
        QSignalSpy finishedSpy(reply, &QNetworkReply::finished);
        // A timer of the same length started later expires after the watch's.
        QTimer marker;
        marker.setSingleShot(true);
        marker.setTimerType(Qt::PreciseTimer);
        QSignalSpy markerSpy(&marker, &QTimer::timeout);
        marker.start(1500);

        QVERIFY(finishedSpy.wait(10000));
        QVERIFY(markerSpy.wait(10000));
        QCoreApplication::processEvents();

        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("done"));
        QCOMPARE(timeoutSpy.count(), 0);
        delete reply;
    }

    void replyRunningAtTheLimitIsAbortedOnce()
    {
        QPointer<QNetworkReply> reply = get(QStringLiteral("/silent"));
        QPointer<QReplyTimeout> watch = new QReplyTimeout(reply, 50);
        QStringList events;
        connect(reply, &QNetworkReply::finished, this, [&] {
            events << QStringLiteral("finished:%1").arg(int(reply->error()));
        });
        connect(watch, &QReplyTimeout::timeout, this, [&] { events << QStringLiteral("timeout"); });

        QTRY_VERIFY_WITH_TIMEOUT(events.contains(QStringLiteral("timeout")), 10000);
        // The reply's own abort report reaches its receivers first.
        QCOMPARE(events, QStringList({QStringLiteral("finished:%1")
                                          .arg(int(QNetworkReply::OperationCanceledError)),
                                      QStringLiteral("timeout")}));
        // The reply was scheduled for deletion and takes the watch with it.
        QTRY_VERIFY(reply.isNull());
        QVERIFY(watch.isNull());
        QTest::qWait(100);
        QCOMPARE(events.count(QStringLiteral("timeout")), 1);
    }

    // Watches of replies that are gone leave no timer behind in the thread.
    void finishedRepliesLeaveNoTimers()
    {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        const int before = dispatcher->children().size();
        for (int i = 0; i < 20; ++i) {
            QNetworkReply *reply = get(QStringLiteral("/fast"));
            new QReplyTimeout(reply, 60000);
            QSignalSpy finished(reply, &QNetworkReply::finished);
            QVERIFY(finished.wait(10000));
            delete reply;
        }
        QCoreApplication::processEvents();
        QCOMPARE(dispatcher->children().size(), before);
    }

    void replyDeletedBeforeTheLimitTakesTheWatchAlong()
    {
        QNetworkReply *reply = get(QStringLiteral("/silent"));
        QPointer<QReplyTimeout> watch = new QReplyTimeout(reply, 30);
        int timeouts = 0;
        connect(watch, &QReplyTimeout::timeout, this, [&] { ++timeouts; });
        delete reply;
        QVERIFY(watch.isNull());
        QTest::qWait(100);
        QCOMPARE(timeouts, 0);
    }

    // A receiver that deletes the reply as soon as it finishes must not make
    // the watch touch freed memory.
    // A receiver of the aborted reply's finished() may tear down the watch
    // (here: delete it outright) before abort() returns to the watch.
    void receiverDeletingTheWatchDuringAbort()
    {
        QNetworkReply *reply = get(QStringLiteral("/silent"));
        QPointer<QReplyTimeout> watch = new QReplyTimeout(reply, 30);
        QPointer<QNetworkReply> guard(reply);
        bool finished = false;
        connect(reply, &QNetworkReply::finished, this, [&] {
            finished = true;
            delete watch.data();
        });
        QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
        QVERIFY(watch.isNull());
        // The reply is still scheduled for deletion.
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 10000);
    }

    void nullReplyArmsNothing()
    {
        QReplyTimeout watch(nullptr, 10);
        QSignalSpy spy(&watch, &QReplyTimeout::timeout);
        QTest::qWait(50);
        QCOMPARE(spy.count(), 0);
        QVERIFY(!watch.parent());
    }
};

SONGVANE_TEST_MAIN(TestQReplyTimeout)
#include "tst_qreplytimeout.moc"
