/*
 * Drives GAnalytics and its worker against a local HTTP server. sendEvent queues a JSON document
 * with its time; a timer tick posts the head of the queue, which leaves it once the answer is a
 * success, and the rest follows without waiting for further ticks. init() builds a new server and
 * a new sender for each test and leaves sending off, so a test can fill or load the queue first
 * and then start it with enable(true). Time comes from m_now, which stands still until a test
 * moves it. Answers arrive through the event loop, so their effects are awaited with the QTRY
 * macros.
 */
#include "core/Endpoints.h"
#include "core/GAnalytics.h"
#include "core/GAnalyticsWorker.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

// Lets a response be a column of a test table and be read back with QFETCH.
Q_DECLARE_METATYPE(HttpResponse)

namespace {

const QString kCollect = QStringLiteral("/analytics/mp/collect");

// The document one event must produce. The client id serves as session id too, and the category is
// present even when empty. Comparing QJsonObjects ignores white space and the order of members, so
// the compact form needs a check of its own on the raw body.
QJsonObject expectedDocument(const QString &clientId, const QString &name, const QString &category)
{
    return QJsonObject{
        {QStringLiteral("client_id"), clientId},
        {QStringLiteral("events"),
         QJsonArray{QJsonObject{
             {QStringLiteral("name"), name},
             {QStringLiteral("params"),
              QJsonObject{{QStringLiteral("category"), category},
                          {QStringLiteral("engagement_time_msec"), 100},
                          {QStringLiteral("session_id"), clientId},
                          {QStringLiteral("operation_system"), QStringLiteral("Mac")}}}}}}};
}

QJsonObject bodyOf(const HttpRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// A missing step on the way gives an empty string rather than an error, so a damaged document
// shows up as a wrong name.
QString nameIn(const QJsonObject &document)
{
    return document.value(QStringLiteral("events")).toArray().at(0).toObject().value(QStringLiteral("name")).toString();
}

QString nameOf(const HttpRequest &request)
{
    return nameIn(bodyOf(request));
}

} // namespace

class TestGAnalytics : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<GAnalytics> m_analytics;
    // The worker's clock reads this at each call, so moving it ages the events already queued by
    // an exact amount.
    QDateTime m_now;

    // The worker is not reached through an accessor but found as a child object, and its timer by
    // object name; both must keep these ties for the tests to work.
    GAnalyticsWorker *worker() const { return m_analytics->findChild<GAnalyticsWorker *>(); }
    QTimer *timer() const { return worker()->findChild<QTimer *>(QStringLiteral("GAnalyticsSendTimer")); }
    // The stored queue holds two strings per event, the document and its time.
    int queued() const { return worker()->persistMessageQueue().size() / 2; }

    void answer(int status) { m_server->route("POST", kCollect, HttpResponse::text(status, QByteArray())); }

private slots:
    // The order matters: building GAnalytics already starts a cookie request, so the origins must
    // point to the test server before that. The clock can be set only afterwards, as the worker
    // comes with the object.
    void init()
    {
        m_server = std::make_unique<TestHttpServer>();
        QVERIFY(m_server->listen());
        Endpoints::setAllOrigins(m_server->url());
        answer(204);
        m_analytics = std::make_unique<GAnalytics>();
        m_now = QDateTime(QDate(2024, 3, 10), QTime(12, 0));
        worker()->setClock([this] { return m_now; });
        m_analytics->setClientID(QStringLiteral("{client}"));
        m_analytics->setMeasurementId(QStringLiteral("G-ABCDEFGHIJ"));
        m_analytics->setApiSecret(QStringLiteral("Tm5Bk2Yd3Ac4Ea2Mw5Av1Q"));
    }

    // The sender goes first, so that it is gone before the server it talks to.
    void cleanup()
    {
        m_analytics.reset();
        m_server.reset();
    }

    // The number of arguments picks the sendEvent overload. A value is joined to the name with an
    // underscore, so "set_language" and "English" give "set_language_English"; an empty value adds
    // no underscore.
    void eventDocuments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::newRow("name only") << QStringList{"paste_url_button"} << "paste_url_button" << "";
        QTest::newRow("with value") << QStringList{"User", "set_language", "language_id", "English"}
                                    << "set_language_English" << "User";
        QTest::newRow("category and name") << QStringList{"User", "search_filter"} << "search_filter" << "User";
        QTest::newRow("empty value") << QStringList{"Conversion", "banner_click", "id", ""} << "banner_click"
                                     << "Conversion";
    }
    void eventDocuments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, name);
        QFETCH(QString, category);
        if (arguments.size() == 1)
            m_analytics->sendEvent(arguments[0]);
        else if (arguments.size() == 2)
            m_analytics->sendEvent(arguments[0], arguments[1]);
        else
            m_analytics->sendEvent(arguments[0], arguments[1], arguments[2], arguments[3]);
        // The client id of the call is kept, whatever happens later.
        m_analytics->setClientID(QStringLiteral("{later}"));
        QCOMPARE(m_server->requestCount(kCollect), 0);   // nothing goes out before a tick

        // Set before enabling, so that the first tick already comes after 10 ms instead of the
        // default 30 seconds.
        m_analytics->setSendInterval(10);
        m_analytics->enable(true);
        QVERIFY(m_server->waitForRequests(kCollect, 1));
        const HttpRequest request = m_server->requests(kCollect).first();
        QCOMPARE(bodyOf(request), expectedDocument(QStringLiteral("{client}"), name, category));
        // The third argument only labels the value and is not sent.
        QVERIFY(!request.body.contains("language_id"));
        // Looks at the raw bytes, because parsing the body would hide line breaks.
        QVERIFY(!request.body.contains('\n'));   // compact
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.query.queryItemValue(QStringLiteral("measurement_id")), QStringLiteral("G-ABCDEFGHIJ"));
        QCOMPARE(request.query.queryItemValue(QStringLiteral("api_secret")), QStringLiteral("Tm5Bk2Yd3Ac4Ea2Mw5Av1Q"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(request.header("content-length"), QByteArray::number(request.body.size()));
        QCOMPARE(request.header("user-agent"),
                 QStringLiteral("%1/%2").arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion()).toUtf8());
        // This is the last event queued, so the connection is not kept; the backlog test below
        // shows the other case.
        QCOMPARE(request.header("connection"), QByteArray("close"));
    }

    // A measurement id holding "%2" must not receive the API secret.
    void idsAreInsertedAsTheyAre()
    {
        // With two chained arg() calls the id would go in first and bring a second "%2" into the
        // text, and the next call would fill both places with the secret.
        m_analytics->setMeasurementId(QStringLiteral("G-%2"));
        m_analytics->setApiSecret(QString());
        m_analytics->sendEvent(QStringLiteral("x"));
        m_analytics->setSendInterval(10);
        m_analytics->enable(true);
        QVERIFY(m_server->waitForRequests(kCollect, 1));
        const QUrlQuery query = m_server->requests(kCollect).first().query;
        // The default decoding leaves a percent sign as "%25", so the comparison needs the full
        // one.
        QCOMPARE(query.queryItemValue(QStringLiteral("measurement_id"), QUrl::FullyDecoded), QStringLiteral("G-%2"));
        // An absent item and an empty one both read as an empty string; only this check tells them
        // apart.
        QVERIFY(query.hasQueryItem(QStringLiteral("api_secret")));
        QCOMPARE(query.queryItemValue(QStringLiteral("api_secret")), QString());
    }

    void backlogDrainsBackToBack()
    {
        for (const char *name : {"a", "b", "c"})
            m_analytics->sendEvent(QString::fromLatin1(name));
        // A tick far away: the first post is started by hand, the others
        // must follow it without the timer.
        m_analytics->setSendInterval(60000);
        // Enabled before the post by hand, with a tick a minute away, so that the second and third
        // request can come only from the answer to the one before.
        m_analytics->enable(true);
        worker()->postMessage();
        QVERIFY(m_server->waitForRequests(kCollect, 3));
        // A request reaches the server before its answer reaches the worker, so the last event may
        // still be queued for a moment.
        QTRY_COMPARE(queued(), 0);

        const QList<HttpRequest> requests = m_server->requests(kCollect);
        QCOMPARE(requests.size(), 3);
        QStringList names;
        QList<QByteArray> connections;
        for (const HttpRequest &r : requests) {
            names << nameOf(r);
            connections << r.header("connection");
        }
        QCOMPARE(names, (QStringList{"a", "b", "c"}));
        // The connection is kept as long as another event waits: "a" and "b" have a successor, "c"
        // has none.
        QCOMPARE(connections, (QList<QByteArray>{"keep-alive", "keep-alive", "close"}));
        // Drained: the timer rests until the next event.
        QTRY_VERIFY(!timer()->isActive());
        // Resting stops the timer but leaves its interval as it was set.
        QCOMPARE(timer()->interval(), 60000);
    }

    // An empty queue wakes nobody: the timer rests after a tick that found
    // nothing, and the next event queued (from any thread) starts it again,
    // unless sending was switched off meanwhile.
    void timerRestsWhileTheQueueIsEmpty()
    {
        m_analytics->setSendInterval(10);
        m_analytics->enable(true);
        QTRY_VERIFY(!timer()->isActive());
        // Five intervals long, enough for a timer that starts itself again to be noticed.
        QTest::qWait(50);
        QVERIFY(!timer()->isActive());
        QCOMPARE(m_server->requestCount(kCollect), 0);

        // The timer is also stopped while a post is out: the queue empties
        // when its answer has come, and the timer rests from then on.
        m_analytics->sendEvent(QStringLiteral("from_the_gui_thread"));
        QVERIFY(m_server->waitForRequests(kCollect, 1));
        QTRY_COMPARE(queued(), 0);
        QVERIFY(!timer()->isActive());

        // The timer belongs to the thread of the worker object, so an event from elsewhere has to
        // wake it across threads.
        QThread *thread = QThread::create([this] { m_analytics->sendEvent(QStringLiteral("from_a_thread")); });
        thread->start();
        // The GUI thread is blocked here and runs no event loop. sendEvent must therefore return
        // without its help, or the five seconds run out.
        QVERIFY(thread->wait(5000));
        delete thread;
        QVERIFY(m_server->waitForRequests(kCollect, 2));
        QCOMPARE(nameOf(m_server->requests(kCollect).at(1)), QStringLiteral("from_a_thread"));
        QTRY_COMPARE(queued(), 0);
        QVERIFY(!timer()->isActive());

        // Switching off stops the sending, not the queueing: the event is kept and goes out after
        // the next enable(true), though no further event wakes the timer.
        m_analytics->enable(false);
        m_analytics->sendEvent(QStringLiteral("while_off"));
        QTest::qWait(50);
        QVERIFY(!timer()->isActive());
        QCOMPARE(m_server->requestCount(kCollect), 2);
        m_analytics->enable(true);
        QVERIFY(m_server->waitForRequests(kCollect, 3));
        QCOMPARE(nameOf(m_server->requests(kCollect).at(2)), QStringLiteral("while_off"));
    }

    // Three ways for a post to fail: an error status, no answer, and an answer that starts but
    // does not end in time. The last two need the shorter time limit.
    void failedPostIsRetriedAtTheNextTick_data()
    {
        QTest::addColumn<HttpResponse>("firstAnswer");
        QTest::addColumn<bool>("timesOut");
        QTest::newRow("server error") << HttpResponse::text(500, QByteArray()) << false;
        HttpResponse silent;
        silent.neverAnswer = true;
        QTest::newRow("collector never answers") << silent << true;
        // A 200 whose body comes a byte every 100 ms: cut off at the limit,
        // it is no success.
        QTest::newRow("collector trickles") << HttpResponse::trickle() << true;
    }
    void failedPostIsRetriedAtTheNextTick()
    {
        QFETCH(HttpResponse, firstAnswer);
        QFETCH(bool, timesOut);
        std::atomic<int> calls{0};
        // The first post gets the answer of the row, each later one a 204, so exactly one retry is
        // expected.
        m_server->route("POST", kCollect, [&calls, firstAnswer](const HttpRequest &) {
            return ++calls == 1 ? firstAnswer : HttpResponse::text(204, QByteArray());
        });
        // Every post of the case has this limit: short enough for a quick
        // test, long enough for the answers that do come on a loaded machine.
        if (timesOut)
            worker()->setPostTimeout(1000);
        m_analytics->sendEvent(QStringLiteral("first"));
        m_analytics->sendEvent(QStringLiteral("second"));
        m_analytics->setSendInterval(10);
        m_analytics->enable(true);
        // Three requests for two events: "first" twice and "second" once. A failed event stays at
        // the head, so it is not overtaken.
        QVERIFY(m_server->waitForRequests(kCollect, 3));
        QTRY_COMPARE(queued(), 0);
        const QList<HttpRequest> requests = m_server->requests(kCollect);
        QCOMPARE(nameOf(requests[0]), QStringLiteral("first"));
        QCOMPARE(nameOf(requests[1]), QStringLiteral("first"));
        QCOMPARE(nameOf(requests[2]), QStringLiteral("second"));
    }

    // The age limit is inclusive: an event exactly kMaxEventAgeMs old is still sent, one a
    // millisecond older is dropped. Dropping it must not use up a request or hold back the event
    // behind it.
    void staleEventsAreDroppedAtTheHead()
    {
        m_analytics->sendEvent(QStringLiteral("stale"));
        m_now = m_now.addMSecs(1);
        m_analytics->sendEvent(QStringLiteral("just_in_time"));
        m_now = m_now.addMSecs(GAnalyticsWorker::kMaxEventAgeMs);   // 14400001 and 14400000 ms old
        m_analytics->setSendInterval(10);
        m_analytics->enable(true);
        QVERIFY(m_server->waitForRequests(kCollect, 1));
        QTRY_COMPARE(queued(), 0);
        QCOMPARE(m_server->requestCount(kCollect), 1);
        QCOMPARE(nameOf(m_server->requests(kCollect).first()), QStringLiteral("just_in_time"));
    }

    void enableSwitchesTheTimerOnce()
    {
        QVERIFY(!m_analytics->isEnabled());
        QCOMPARE(m_analytics->sendInterval(), 30000);
        QVERIFY(!timer()->isActive());
        // Long enough that no tick falls into the test; a tick on the empty queue would stop the
        // timer and spoil the checks.
        m_analytics->setSendInterval(3000);
        m_analytics->enable(true);
        QVERIFY(timer()->isActive());
        // A second enable(true) that restarted the timer would put the remaining time back to
        // about 3000 ms. After the 30 ms wait it must be lower than before instead.
        const int before = timer()->remainingTime();
        QTest::qWait(30);
        m_analytics->enable(true);   // not restarted
        QVERIFY(timer()->remainingTime() < before);
        m_analytics->enable(false);
        QVERIFY(!timer()->isActive());
        QVERIFY(!m_analytics->isEnabled());
    }

    // Events from a worker thread and from the GUI thread all arrive, each
    // thread's in the order of its calls.
    void eventsFromOtherThreads()
    {
        QThread *thread = QThread::create([this] {
            for (int i = 0; i < 200; ++i)
                m_analytics->sendEvent(QStringLiteral("worker_%1").arg(i));
        });
        thread->start();
        // Runs while the thread sends as well, so the two series mix in an order that cannot be
        // foretold. Sending is off, so nothing leaves the queue meanwhile.
        for (int i = 0; i < 200; ++i)
            m_analytics->sendEvent(QStringLiteral("gui_%1").arg(i));
        QVERIFY(thread->wait(10000));
        delete thread;

        const QList<QString> stored = worker()->persistMessageQueue();
        // Two threads with 200 events each, and two strings per event.
        QCOMPARE(stored.size(), 800);
        // One counter per series: each must be complete and in order by itself, wherever the other
        // one's events fall between.
        int nextWorker = 0;
        int nextGui = 0;
        // Steps over the times, which stand at the odd places.
        for (int i = 0; i < stored.size(); i += 2) {
            const QString name = nameIn(QJsonDocument::fromJson(stored[i].toUtf8()).object());
            if (name.startsWith(QLatin1String("worker_")))
                QCOMPARE(name, QStringLiteral("worker_%1").arg(nextWorker++));
            else
                QCOMPARE(name, QStringLiteral("gui_%1").arg(nextGui++));
        }
    }

    void queueRoundTrip()
    {
        m_analytics->sendEvent(QStringLiteral("User"), QStringLiteral("one"));
        // Not a whole second, so that the milliseconds have to survive the round trip: 12:00:00
        // and 1234 ms are stored as "12:00::01:234".
        m_now = m_now.addMSecs(1234);
        m_analytics->sendEvent(QStringLiteral("two"));
        const QList<QString> stored = worker()->persistMessageQueue();
        QCOMPARE(stored.size(), 4);
        QCOMPARE(stored[1], QStringLiteral("2024,03,10-12:00::00:000"));
        QCOMPARE(stored[3], QStringLiteral("2024,03,10-12:00::01:234"));
        // The queue keeps the indented text, while a post sends the same document compact.
        QVERIFY(stored[0].contains(QLatin1Char('\n')));   // indented form

        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << *m_analytics;
        }
        // The stream holds a plain string list.
        {
            QDataStream in(bytes);
            QStringList list;
            in >> list;
            QCOMPARE(list, QStringList(stored));
        }
        GAnalytics restored;
        QDataStream in(bytes);
        in >> restored;
        QCOMPARE(in.status(), QDataStream::Ok);
        // Equal strings mean that documents, times and their order all came back.
        QCOMPARE(restored.findChild<GAnalyticsWorker *>()->persistMessageQueue(), stored);
    }

    // What is left of a damaged queue depends on where the damage is. A bad document or time costs
    // only itself and the event stays; a document without its time is dropped; a stream that
    // cannot be read to its end gives no events.
    void damagedQueue_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("events");
        QTest::addColumn<QString>("firstName");   // empty: an empty document
        QTest::addColumn<QString>("logged");      // the debug line expected, if any

        // Writes the same plain string list that a saved queue consists of, so that a row can
        // damage its contents or its bytes.
        auto listBytes = [](const QStringList &list) {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << list;
            return bytes;
        };
        // The times used with it are an hour before m_now, well within the age limit, so the
        // events are not dropped as stale before they are sent.
        const QString doc = QString::fromUtf8(QJsonDocument(expectedDocument("c", "kept", "")).toJson());
        QTest::newRow("not json") << listBytes({"{broken", "2024,03,10-11:00::00:000"}) << 1 << QString()
                                  << "===> please check the string {broken";
        QTest::newRow("bad time") << listBytes({doc, "yesterday"}) << 1 << "kept" << QString();
        QTest::newRow("odd length") << listBytes({doc, "2024,03,10-11:00::00:000", doc}) << 1 << "kept"
                                    << QString();
        // The cut falls into the last string only, yet the intact first event is given up too: a
        // list is taken over as a whole or not at all.
        QByteArray cut = listBytes({doc, "2024,03,10-11:00::00:000", doc, "2024,03,10-11:00::00:000"});
        cut.chop(7);
        QTest::newRow("cut short") << cut << 0 << QString() << QString();
        // The length is given because the bytes contain zeros, and a QByteArray made from a bare
        // literal would end at the first.
        QTest::newRow("huge count") << QByteArray("\x7f\xff\xff\xff\x00\x00\x00\x02\x00\x41", 10) << 0 << QString()
                                    << QString();
        QTest::newRow("odd byte length") << QByteArray("\x00\x00\x00\x01\x00\x00\x00\x03\x00\x41\x00", 11) << 0
                                         << QString() << QString();
        QTest::newRow("empty") << QByteArray() << 0 << QString() << QString();
    }
    void damagedQueue()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, events);
        QFETCH(QString, firstName);
        QFETCH(QString, logged);
        // Has to be announced before the queue is read, as the message comes during the reading.
        // Qt Test fails the row if it does not come.
        if (!logged.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, qPrintable(logged));
        QDataStream in(bytes);
        in >> *m_analytics;
        QCOMPARE(queued(), events);
        if (events == 0)
            return;
        // Whatever was read still goes out, and its time is usable.
        m_analytics->setSendInterval(10);
        m_analytics->enable(true);
        QVERIFY(m_server->waitForRequests(kCollect, 1));
        const HttpRequest request = m_server->requests(kCollect).first();
        // The text that was no JSON is posted as an empty object.
        if (firstName.isEmpty())
            QCOMPARE(bodyOf(request), QJsonObject());
        else
            QCOMPARE(nameOf(request), firstName);
    }

    // The start-up cookie request goes to a server that knows no such page.
    void failedCookieRequestIsLogged()
    {
        // The request was started by init(). The pattern wants something other than a blank or a
        // quote after the colon, so the error text must not be empty and must be logged without
        // quotes.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^\\[GAnalyticsWorker get cookie error\\]: [^ \"]")));
        // Its temporary manager goes once the reply has been handled.
        QTRY_VERIFY(worker()->findChildren<QNetworkAccessManager *>().isEmpty());
    }

    // A collector that never answers the start-up cookie request: the
    // request ends at its time limit, and its manager goes.
    void silentCookieRequestEnds()
    {
        // The object from init() was built with the usual time limit, so it is replaced by one
        // built under the conditions of this test.
        m_analytics.reset();
        m_server->setFallback([](const HttpRequest &) {
            HttpResponse silent;
            silent.neverAnswer = true;
            return silent;
        });
        // The limit is static and shared by all workers. It is set before the new object is built,
        // since that starts the request, and put back right after, so that later tests get the
        // default again.
        GAnalyticsWorker::setCookieTimeout(200);
        m_analytics = std::make_unique<GAnalytics>();
        GAnalyticsWorker::setCookieTimeout(GAnalyticsWorker::kDefaultPostTimeoutMs);
        QTRY_COMPARE(m_server->requests().size(), 1);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\[GAnalyticsWorker get cookie error\\]")));
        QTRY_VERIFY(worker()->findChildren<QNetworkAccessManager *>().isEmpty());
        // Ending the request must also close its connection, not just remove the manager on this
        // side.
        QTRY_COMPARE(m_server->openConnections(), 0);
    }

    // An event whose post is lost together with its manager must not be lost itself: it stays
    // queued until a success, and the sender must not go on waiting for the answer that will not
    // come.
    void replacingTheManagerDuringAPost()
    {
        // Keeps the first post in flight until the manager is replaced.
        m_server->route("POST", kCollect, [](const HttpRequest &) {
            HttpResponse response;
            response.neverAnswer = true;
            return response;
        });
        auto *own = new QNetworkAccessManager(m_analytics.get());
        m_analytics->setNetworkAccessManager(own);
        QCOMPARE(m_analytics->networkAccessManager(), own);
        m_analytics->sendEvent(QStringLiteral("x"));
        m_analytics->setSendInterval(10);
        m_analytics->enable(true);
        QVERIFY(m_server->waitForRequests(kCollect, 1));
        // The manager with the post in flight goes away: sending must go on.
        answer(204);
        // The route already answers 204 by now, so the repeated post can succeed at once.
        m_analytics->setNetworkAccessManager(nullptr);
        // One request went unanswered and at least one more must follow; how many is left open.
        // The queue can empty only through the repeated post.
        QTRY_VERIFY(m_server->requestCount(kCollect) >= 2);   // runs the deferred deletion
        QTRY_COMPARE(queued(), 0);
    }
};

SONGVANE_TEST_MAIN(TestGAnalytics)
#include "tst_ganalytics.moc"
