// The batch worker with the scriptable fake library, a real database and the
// middle area: batch requests become tasks that are counted, announced and
// sent to the batch parser a pause apart, and a stop or a quit drops only
// what the batch made.
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/GAnalytics.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "mainwindow/MainMidWidget.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/ModelSignalRelay.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <atomic>
#include <memory>

namespace {

// Shared by the requests and the expected source texts, so both sides of a comparison change
// together.
const QString kPage = QStringLiteral("https://page.example/watch?v=");

// The id ends up in both title and link: "a" gives "Item a" and a link ending in "v=a". Tests
// recognise a task by that title.
QJsonObject checkedItem(const QString &type, const QString &quality, const QString &id)
{
    return QJsonObject{{"checkedTitle", "Item " + id},
                       {"checkedUrl", kPage + id},
                       {"checkedType", type},
                       {"checkedQuality", quality}};
}

// The pause key is left out altogether unless asked for, so a normal request carries only its
// items.
QJsonObject batch(const QJsonArray &items, bool paused = false)
{
    QJsonObject request{{"url", items}};
    if (paused)
        request.insert(QStringLiteral("allPause"), QStringLiteral("yes"));
    return request;
}


} // namespace

// Each test hands requests to the model with batchDownload(), and the model's worker thread makes
// the tasks, sends their count, then announces them one by one and asks the fake library to parse
// them. The handlers set on the fake run inside that parse request, on the worker, which lets a
// test queue more work or raise a stop at an exact point of the batch. Signals are watched through
// m_relay, while stored rows are read from the real database after a flush. init() has to see the
// library load finish before a test starts, and cleanup() takes the relay and the middle area down
// before the model.
class TestBatchWorker : public QObject
{
    Q_OBJECT

private:
    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
    std::unique_ptr<Quarrioutil> m_wrapper;
    std::unique_ptr<MainMidWidget> m_mid;
    DataManage *m_model = nullptr;
    std::unique_ptr<ModelSignalRelay> m_relay;
    TestHttpServer m_server;

    // Runs one request to its end; returns the announced tasks.
    QList<LibraryItemPtr> run(const QJsonObject &request, QSignalSpy *count = nullptr)
    {
        // Both spies exist before the request is queued, so a fast worker cannot signal unseen.
        QSignalSpy inserted(m_relay.get(), &ModelSignalRelay::inserted);
        QSignalSpy counted(m_relay.get(), &ModelSignalRelay::count);
        m_model->batchDownload(request, false);
        // A batch stopped while its items are read sends no count and would end here after ten
        // seconds with an empty list. Tests of such a stop call batchDownload() themselves.
        if (!counted.wait(10000))
            return {};
        // The announcements follow the count, so the list is complete only when the batch has
        // ended.
        waitForBatchEnd();
        if (count)
            *count << counted.takeFirst();
        QList<LibraryItemPtr> tasks;
        for (const QList<QVariant> &args : qAsConst(inserted))
            tasks << args.at(0).value<LibraryItemPtr>();
        return tasks;
    }

    // Waits until the worker has made every queued request or stopped, then
    // takes in the signals it sent before: they are queued to this thread
    // and may not have arrived when the batch shows ended.
    bool waitForBatchEnd()
    {
        QElapsedTimer waited;
        waited.start();
        // qWait() keeps the event loop turning while polling, and the time limit turns a stuck
        // worker into a false result instead of a hang.
        while (m_model->isBatchDownload() && waited.elapsed() < 10000)
            QTest::qWait(5);
        QCoreApplication::processEvents();
        return !m_model->isBatchDownload();
    }

    // The insert worker rests after its next row until a flush: rows queued
    // from then on stay queued.
    void holdRowWrites()
    {
        Database *db = Database::Instance();
        // The second value is the rest between writes: 60 * 60 * 1000 ms is an hour, far longer
        // than a test runs.
        db->setWorkerTimings(500, 60 * 60 * 1000);
        // The worker takes its long rest only after writing a row, so this one is queued just to
        // be written.
        const LibraryItemPtr primer = m_model->insertLibraryWithSnapshot(
            QString(), QString(), 128, 0, 0, QStringLiteral("primer"), 0, QString(), QString(),
            QStringLiteral("https://primer.example/"), QStringLiteral("mp3"), QString(),
            FILE_DOWNLOADING_MUSIC, 0, QString(), false, QString());
        // Once the primer can be read back the worker has done its write, and rows queued after
        // this are held.
        QTRY_VERIFY(db->libraryGetByFileId(primer->fileId));
    }

    void releaseRowWrites()
    {
        // The short rest is put back before the flush, so that the worker does not settle into
        // another hour.
        Database::Instance()->setWorkerTimings(500, 50);
        QVERIFY(Database::Instance()->flush(30000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        StoragePath::Instance()->setAnnounceDelay(0);
        fake.reset();
        // The fake's functions have to be in place before the wrapper is built, as the wrapper is
        // meant to work on them. cleanupTestCase() goes the opposite way.
        Quarrioutil::setLibraryFunctions(&fake.table());
        m_wrapper = std::make_unique<Quarrioutil>();
        HightSpeedManage::Instance();
        m_server.route("POST", QStringLiteral("/backend"), HttpResponse::json("{}"));
        m_server.route("POST", QStringLiteral("/batchDownloadRecord"), HttpResponse::json("{}"));
        // The server listens before its url() is handed to the endpoints, so the posts of a batch
        // have somewhere to arrive.
        QVERIFY(m_server.listen(true));
        Endpoints::setAllOrigins(m_server.url());
        Endpoints::setOrigin(Endpoints::Statistics, m_server.url());
        MainMidWidget::setStartDelays(0, 0);
        // A short pause keeps the tests quick. The spacing test raises it, and cleanup() sets it
        // back.
        DataManage::setBatchPauseMs(2);
        // The downloading list's one-time hint about the save folder is not
        // part of these tests.
        Config::Instance()->setTipChangeSavePath(true);
    }

    void init()
    {
        // Callbacks still under way from the last test end before the record of calls is emptied.
        fake.waitIdle();
        fake.clearCalls();
        // An old handler may hold references to locals of the test that set it, so it must go
        // before the fake is called again.
        fake.setHandler("requestFromRemoteWwebServer", nullptr);
        m_server.clearRequests();
        m_mid = std::make_unique<MainMidWidget>();
        m_model = DataManage::Instance();
        // The library load at start hands the unfinished tasks to the
        // downloading list, which stops them; as in the application, it is
        // over before a batch starts.
        QSignalSpy loaded(m_model, &DataManage::sAllLibraryData);
        QVERIFY(loaded.wait(10000));
        QCoreApplication::processEvents();
        // Made only after the load, so the spies that tests put on the relay see batch signals and
        // none from start-up.
        m_relay = std::make_unique<ModelSignalRelay>(m_model);
    }

    void cleanup()
    {
        fake.waitIdle();
        // The relay was built on the model and so goes first, while the model still exists.
        m_relay.reset();
        m_mid.reset();
        DataManage::DeleteInstance();
        m_model = nullptr;
        DataManage::setBatchPauseMs(2);
    }

    void cleanupTestCase()
    {
        QVERIFY(Database::Instance()->flush(30000));
        fake.reset();
        // The wrapper goes while the fake's table is still set, and only then is the table taken
        // away.
        m_wrapper.reset();
        Quarrioutil::setLibraryFunctions(nullptr);
        Endpoints::reset();
    }

    void qualityWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("music");
        QTest::addColumn<int>("video");
        QTest::newRow("high") << "high" << 320 << 1080;
        QTest::newRow("any case") << "HiGh" << 320 << 1080;
        QTest::newRow("medium") << "Medium" << 192 << 720;
        QTest::newRow("low") << "low" << 128 << 360;
        // Words that are not known, and the empty text, give the same numbers as "high".
        QTest::newRow("unknown") << "best" << 320 << 1080;
        QTest::newRow("empty") << "" << 320 << 1080;
    }

    void qualityWords()
    {
        QFETCH(QString, word);
        QFETCH(int, music);
        QFETCH(int, video);
        QCOMPARE(DataManage::transQualityStrToNum(word), music);
        QCOMPARE(DataManage::transVideoQualityStrToNum(word), video);
    }

    // The quality number and the statistics text of one item, with its file
    // kind; unknown types are videos.
    void itemQuality_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("statistics");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("kind");
        // The number is read out of the text, but the statistics add the unit to the text as it
        // came: "128k" becomes "128kk".
        QTest::newRow("music kbps") << "music" << "128k" << 128 << "128kk" << "mp3" << int(FILE_DOWNLOADING_MUSIC);
        QTest::newRow("video lines") << "video" << "720p" << 720 << "720pp" << "mp4" << int(FILE_DOWNLOADING_VIDEO);
        QTest::newRow("music word") << "music" << "high" << 320 << "highk" << "mp3" << int(FILE_DOWNLOADING_MUSIC);
        QTest::newRow("music medium") << "music" << "medium" << 192 << "mediumk" << "mp3" << int(FILE_DOWNLOADING_MUSIC);
        QTest::newRow("video low") << "video" << "low" << 360 << "lowp" << "mp4" << int(FILE_DOWNLOADING_VIDEO);
        QTest::newRow("image") << "image" << "1080" << 1080 << "1080" << "jpg" << int(FILE_DOWNLOADING_PHOTO);
        // Pictures have no table of quality words, so "high" is read as a number and gives 0.
        QTest::newRow("image word keeps 0") << "image" << "high" << 0 << "high" << "jpg" << int(FILE_DOWNLOADING_PHOTO);
        // For music and video, text that is neither number nor word falls back to the highest
        // quality, here 320.
        QTest::newRow("music nonsense") << "music" << "abc" << 320 << "abck" << "mp3" << int(FILE_DOWNLOADING_MUSIC);
        QTest::newRow("unknown type") << "gif" << "abc" << 1080 << "abcp" << "mp4" << int(FILE_DOWNLOADING_VIDEO);
    }

    void itemQuality()
    {
        QFETCH(QString, type);
        QFETCH(QString, quality);
        QFETCH(int, number);
        QFETCH(QString, statistics);
        QFETCH(QString, format);
        QFETCH(int, kind);

        QJsonObject item = checkedItem(type, quality, QStringLiteral("q"));
        // The language is given but empty, and the source text below must still say "none".
        item.insert(QStringLiteral("subtitleLanguage"), QString());
        // Paused, so that the task is only made and announced, and no parse request is sent for
        // it.
        const QList<LibraryItemPtr> tasks = run(batch({item}, true));
        QCOMPARE(tasks.size(), 1);
        const LibraryItemPtr task = tasks.at(0);
        QCOMPARE(task->quality, number);
        QCOMPARE(task->spec_quality, number);
        QCOMPARE(task->format, format);
        QCOMPARE(task->medialocation, kind);
        // The source text carries the quality as it was asked for, not the number: for "video low"
        // it is the link, then "quality*low", "type*video", "subtitleLan*none" and an empty
        // "param*". The task's id follows "param*" only in the parse request.
        QCOMPARE(task->sourceUrl, kPage + "q\"quality*" + quality + "\"type*" + type
                                      + "\"subtitleLan*none\"param*");

        // The statistics post comes in separately from the signals that end the batch, so it is
        // waited for.
        QVERIFY(m_server.waitForRequests(QStringLiteral("/batchDownloadRecord")));
        const QJsonObject body =
            QJsonDocument::fromJson(m_server.requests(QStringLiteral("/batchDownloadRecord")).at(0).body).object();
        QCOMPARE(body.value("records").toArray().at(0).toObject().value("quality").toString(), statistics);
    }

    void pausedRequestIsAnnouncedWithoutParse()
    {
        QSignalSpy count(m_relay.get(), &ModelSignalRelay::count);
        const QList<LibraryItemPtr> tasks =
            run(batch({checkedItem("video", "720p", "a"), checkedItem("music", "128k", "b")}, true), &count);
        QCOMPARE(count.at(0).at(0).toInt(), 2);
        QCOMPARE(tasks.size(), 2);
        for (const LibraryItemPtr &task : tasks) {
            QCOMPARE(task->progressState, int(PROGRESS_PAUSED));
            // Kept out of the list's own count: the batch count feeds it.
            QVERIFY(!task->countOnInsert);
        }
        // Paused tasks are counted and announced like others, but the parser never hears of them.
        QCOMPARE(fake.count("requestFromRemoteWwebServer"), 0);
    }

    // Parse requests at least the worker's pause apart, the first one after
    // the count; the count reaches the GUI thread before the first
    // announcement; each request names its task, whose answer through the
    // middle area starts the download.
    void parseRequestsAreSpacedAndAnswered()
    {
        // Long enough to be told apart from ordinary scheduling delays when the times are
        // compared.
        DataManage::setBatchPauseMs(100);
        QElapsedTimer clock;
        clock.start();
        // Written on the worker thread and read on the test's thread, hence atomic.
        std::atomic<qint64> countedAt{-1};
        QList<qint64> requestedAt;
        QMutex mutex;
        // The direct connection runs on the worker as it emits, so the time is that of the signal
        // itself, not of its later arrival at the GUI thread.
        connect(m_model, &DataManage::sBatchNewItemCount, m_model,
                [&](int) { countedAt = clock.nsecsElapsed(); }, Qt::DirectConnection);
        fake.setHandler("requestFromRemoteWwebServer", [&](const FakeQuarrioCall &call) {
            // The list is filled from the worker, so the handler takes the lock before adding to
            // it.
            QMutexLocker locker(&mutex);
            requestedAt << clock.nsecsElapsed();
            return call.id;
        });
        QStringList order;
        // With the test object as receiver these two are queued to the GUI thread, so the list
        // shows the order in which that thread sees the signals.
        connect(m_model, &DataManage::sBatchNewItemCount, this, [&](int) { order << "count"; });
        connect(m_model, &DataManage::sInsertLibraryItem, this, [&](LibraryItemPtr) { order << "insert"; });

        const QList<LibraryItemPtr> tasks = run(batch({checkedItem("video", "720p", "a"), checkedItem("video", "720p", "b")}));
        QCOMPARE(tasks.size(), 2);
        QCOMPARE(order, (QStringList{"count", "insert", "insert"}));
        QCOMPARE(requestedAt.size(), 2);
        const qint64 ms = 1000 * 1000;
        // The clock counts nanoseconds, so 99 * ms is 99,000,000. The 1 ms below the set pause is
        // slack for timer rounding.
        QVERIFY2(requestedAt.at(0) - countedAt >= 99 * ms, qPrintable(QString::number((requestedAt.at(0) - countedAt) / ms)));
        QVERIFY2(requestedAt.at(1) - requestedAt.at(0) >= 99 * ms,
                 qPrintable(QString::number((requestedAt.at(1) - requestedAt.at(0)) / ms)));

        const QList<FakeQuarrioCall> calls = fake.calls("requestFromRemoteWwebServer");
        for (int i = 0; i < 2; ++i) {
            const LibraryItemPtr task = tasks.at(i);
            QCOMPARE(task->progressState, int(PROGRESS_PARSING | PROGRESS_WAITING));
            // The id completes the text: a task with id 7 is asked for with "param*7" at the end.
            QCOMPARE(QString::fromUtf8(calls.at(i).text(0)), task->sourceUrl + QString::number(task->fileId));
            QCOMPARE(task->parseCallbackId, calls.at(i).id);
            QCOMPARE(m_model->getLibraryItemPtrByCallbackId(calls.at(i).id), task);
        }

        // The second task is answered while the first is still open, so the answer must be matched
        // by its id and not by its place in the queue.
        const LibraryItemPtr task = tasks.at(1);
        const QJsonObject answer{
            {"ext", "mp4"},
            {"param", QString::number(task->fileId)},
            {"name", "Parsed"},
            {"downloadUrl", kPage + "b"},
            {"downloadInfo", QJsonObject{{"bit", 2}, {"video", QJsonObject{{"link", "https://cdn.example/v.mp4"}, {"quality", 720}}}}}};
        fake.fireRemote(task->parseCallbackId, 200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
        // The downloading list's row may fetch its pictures too; the media
        // download is the one of the stream link.
        const auto mediaDownloads = [this] {
            int n = 0;
            for (const FakeQuarrioCall &call : fake.calls("downloadFile"))
                n += call.text(0) == QByteArray("https://cdn.example/v.mp4") ? 1 : 0;
            return n;
        };
        // The answer goes through the event loop before the download starts, so the count is
        // polled.
        QTRY_COMPARE(mediaDownloads(), 1);
        QCOMPARE(task->title, QStringLiteral("Parsed"));
    }

    void parsedItemsStartAtOnce_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("parseRequests");
        QTest::newRow("picture: no parse") << "image" << 0;
        QTest::newRow("video: parsed beside the download") << "video" << 1;
    }

    void parsedItemsStartAtOnce()
    {
        QFETCH(QString, type);
        QFETCH(int, parseRequests);
        QJsonObject item = checkedItem(type, "720p", "i");
        // This flag and the link make up an item that needs no parse before its download.
        item.insert(QStringLiteral("isInstagram"), true);
        item.insert(QStringLiteral("downloadUrl"), QStringLiteral("https://cdn.example/p.jpg"));
        QSignalSpy count(m_relay.get(), &ModelSignalRelay::count);
        const QList<LibraryItemPtr> tasks = run(batch({item}), &count);
        // The count covers only tasks still to be announced by the batch, and this one starts by
        // itself, so it is 0.
        QCOMPARE(count.at(0).at(0).toInt(), 0);
        QCOMPARE(fake.count("requestFromRemoteWwebServer"), parseRequests);
        QCOMPARE(fake.count("downloadFile"), 1);
        QCOMPARE(fake.calls("downloadFile").at(0).text(0), QByteArray("https://cdn.example/p.jpg"));
        // Announced by its start.
        QVERIFY(!tasks.isEmpty());
        QCOMPARE(tasks.last()->downloadUrl(), QStringLiteral("https://cdn.example/p.jpg"));
    }

    void emptyBatchIsCountedWithoutStatistics()
    {
        // The event list is not emptied between tests, so only its growth is compared.
        const int before = analyticsEvents().size();
        QSignalSpy count(m_relay.get(), &ModelSignalRelay::count);
        QVERIFY(run(batch({}), &count).isEmpty());
        QCOMPARE(count.at(0).at(0).toInt(), 0);
        QTRY_COMPARE(analyticsEvents().size(), before + 1);
        QCOMPARE(analyticsEvents().last(), QStringLiteral("dl_downloads"));
        // Nothing signals that a post was not sent, so the test gives a late one some time to show
        // up.
        QTest::qWait(200);
        QVERIFY(m_server.requests(QStringLiteral("/batchDownloadRecord")).isEmpty());
    }

    void requestsThatHoldNoItems_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::newRow("url is text") << QJsonObject{{"url", "https://page.example/"}};
        QTest::newRow("url is an object") << QJsonObject{{"url", checkedItem("video", "720p", "o")}};
        // Entries of the array that are not objects are passed over: a number, a text, a null and
        // a nested array make no task.
        QTest::newRow("items are no objects") << QJsonObject{{"url", QJsonArray{1, "text", QJsonValue(), QJsonArray{}}}};
        QTest::newRow("no url") << QJsonObject{{"allPause", "yes"}};
    }

    void requestsThatHoldNoItems()
    {
        QFETCH(QJsonObject, request);
        QSignalSpy count(m_relay.get(), &ModelSignalRelay::count);
        QVERIFY(run(request, &count).isEmpty());
        // The count is sent even when nothing was made, and run() depends on that to return early.
        QCOMPARE(count.at(0).at(0).toInt(), 0);
        QCOMPARE(fake.count("requestFromRemoteWwebServer"), 0);
        QCOMPARE(m_model->getPrepareItemSize(), 0);
    }

    // A stop while the items are read: the later requests stay queued, and
    // only this batch's unannounced tasks lose their queued rows; a pasted
    // link's row queued meanwhile is written.
    void stopWhileCreating()
    {
        // Has to come before the pasted link, whose row must still be queued when the stop
        // arrives.
        holdRowWrites();
        const LibraryItemPtr pasted = m_model->insertLibraryWithSnapshot(
            QString(), QString(), 128, 0, 0, QStringLiteral("pasted"), 0, QString(), QString(),
            QStringLiteral("https://pasted.example/"), QStringLiteral("mp3"), QString(),
            FILE_DOWNLOADING_MUSIC, 0, QString(), false, QString());

        // The third item, parsed already, asks for its parse on the worker:
        // there the stop comes, with the next request.
        fake.setHandler("requestFromRemoteWwebServer", [this](const FakeQuarrioCall &call) {
            // Queued before the stop is raised, so "later" is already waiting when the worker
            // gives up its current request.
            m_model->batchDownload(batch({checkedItem("music", "128k", "later")}, true), false);
            m_model->setBatchDownloadState(true);
            return call.id;
        });
        QJsonObject direct = checkedItem("video", "720p", "direct");
        direct.insert(QStringLiteral("isInstagram"), true);
        direct.insert(QStringLiteral("downloadUrl"), QStringLiteral("https://cdn.example/d.mp4"));

        QSignalSpy count(m_relay.get(), &ModelSignalRelay::count);
        QSignalSpy inserted(m_relay.get(), &ModelSignalRelay::inserted);
        // Not sent through run(), which would wait for a count that this batch never sends.
        m_model->batchDownload(batch({checkedItem("video", "720p", "n1"), checkedItem("video", "720p", "n2"), direct,
                                      checkedItem("video", "720p", "n4")}),
                               false);
        QVERIFY(waitForBatchEnd());
        QTRY_VERIFY(!m_model->isBatchStopRequested());
        // The stop came before the count, so neither a count nor the plain tasks reached the list.
        QCOMPARE(count.count(), 0);
        QCOMPARE(m_model->getBatchinfoQueueSize(), 1);
        QCOMPARE(m_model->getPrepareItemSize(), 0);

        // Row ids are handed out in order: n1, n2, direct.
        const int first = pasted->fileId + 1;
        QVERIFY(!m_model->getLibraryItemPtr(first, true));
        QVERIFY(!m_model->getLibraryItemPtr(first + 1, true));
        // Its download had started before the stop, so the task and its row stay.
        const LibraryItemPtr started = m_model->getLibraryItemPtr(first + 2, true);
        QVERIFY(started);
        QCOMPARE(started->downloadUrl(), QStringLiteral("https://cdn.example/d.mp4"));
        QVERIFY(!m_model->getLibraryItemPtr(first + 3, true));

        // Only now do the held rows get written, which is what makes a missing row below proof
        // that it was dropped and not just late.
        releaseRowWrites();
        Database *db = Database::Instance();
        QVERIFY(db->libraryGetByFileId(pasted->fileId));
        QVERIFY(db->libraryGetByFileId(first + 2));
        QVERIFY(!db->libraryGetByFileId(first));
        QVERIFY(!db->libraryGetByFileId(first + 1));

        // The next batch request makes the one left queued first, then its
        // own; the batch runs until both are made.
        fake.setHandler("requestFromRemoteWwebServer", nullptr);
        m_model->batchDownload(batch({checkedItem("music", "128k", "next")}, true), false);
        QVERIFY(waitForBatchEnd());
        // The spy has watched since before the stop, and the stopped batch added nothing, so both
        // counts come from "later" and "next".
        QCOMPARE(count.count(), 2);
        QCOMPARE(m_model->getBatchinfoQueueSize(), 0);
        QStringList titles;
        for (const QList<QVariant> &args : qAsConst(inserted))
            titles << args.at(0).value<LibraryItemPtr>()->title;
        // "Item direct" stands first because its own start announced it during the stopped batch.
        QCOMPARE(titles, (QStringList{"Item direct", "Item later", "Item next"}));
        // Ids are given out in order, so the smaller one shows that "later" was made before
        // "next".
        QVERIFY(inserted.at(1).at(0).value<LibraryItemPtr>()->fileId
                < inserted.at(2).at(0).value<LibraryItemPtr>()->fileId);
    }

    // A request queued while another is made comes next under the same
    // running batch: the batch shows running until every queued request is
    // made, and a stop raised while the queued one is made stops it.
    void queuedRequestRunsInTheSameBatch_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::addColumn<int>("parses");
        QTest::addColumn<QStringList>("titles");
        // Four parse requests: one for the first request and three for the queued one.
        QTest::newRow("both made") << false << 4
                                   << QStringList{"Item first", "Item q1", "Item q2", "Item q3"};
        // The stop is raised in the parse request of q1, which is announced by then, so q2 and q3
        // are the ones that fall away.
        QTest::newRow("stopped while the queued one is made")
            << true << 2 << QStringList{"Item first", "Item q1"};
    }

    void queuedRequestRunsInTheSameBatch()
    {
        QFETCH(bool, stop);
        QFETCH(int, parses);
        QFETCH(QStringList, titles);

        // Parse requests are sent by the worker as it announces each task.
        struct Asked
        {
            std::atomic_int all{0};
            std::atomic_int whileIdle{0};
        };
        // The handler holds its own share of the counters, so they live as long as the fake keeps
        // the handler, even past the end of this function.
        const auto asked = std::make_shared<Asked>();
        DataManage *model = m_model;
        fake.setHandler("requestFromRemoteWwebServer", [asked, model, stop](const FakeQuarrioCall &call) {
            const int n = ++asked->all;
            // Counts a parse request made while the model says no batch is running, which would be
            // a gap between the two requests.
            if (!model->isBatchDownload())
                ++asked->whileIdle;
            if (n == 1) {
                // Queued from inside the first request's own parse call, so the worker is surely
                // still busy with it.
                model->batchDownload(batch({checkedItem("video", "720p", "q1"), checkedItem("video", "720p", "q2"),
                                            checkedItem("video", "720p", "q3")}),
                                     false);
            } else if (n == 2 && stop) {
                model->setBatchDownloadState(true);
            }
            return call.id;
        });
        QSignalSpy inserted(m_relay.get(), &ModelSignalRelay::inserted);
        m_model->batchDownload(batch({checkedItem("video", "720p", "first")}), false);
        QVERIFY(waitForBatchEnd());

        QCOMPARE(asked->whileIdle.load(), 0);
        QCOMPARE(asked->all.load(), parses);
        QStringList announced;
        for (const QList<QVariant> &args : qAsConst(inserted))
            announced << args.at(0).value<LibraryItemPtr>()->title;
        QCOMPARE(announced, titles);
        // The queued request was taken off the queue before the stop, so nothing is left over in
        // either case.
        QCOMPARE(m_model->getBatchinfoQueueSize(), 0);
        QVERIFY(!m_model->isBatchStopRequested());
    }

    // A stop while the tasks are announced: this batch's rows are taken off
    // the library; other unfinished downloads keep theirs.
    void stopWhileAnnouncing()
    {
        const LibraryItemPtr other = m_model->insertLibraryWithSnapshot(
            QString(), QString(), 128, 0, 0, QStringLiteral("other"), 0, QString(), QString(),
            QStringLiteral("https://other.example/"), QStringLiteral("mp3"), QString(),
            FILE_DOWNLOADING_MUSIC, 0, QString(), false, QString());
        // The other download's row is already stored before the batch begins, so its survival is
        // tested in the database and not in the queue.
        QVERIFY(Database::Instance()->flush(30000));

        // The first parse request belongs to d1, so the stop falls after the count and the first
        // announcement.
        fake.setHandler("requestFromRemoteWwebServer", [this](const FakeQuarrioCall &call) {
            m_model->setBatchDownloadState(true);
            return call.id;
        });
        QSignalSpy count(m_relay.get(), &ModelSignalRelay::count);
        QSignalSpy inserted(m_relay.get(), &ModelSignalRelay::inserted);
        m_model->batchDownload(batch({checkedItem("video", "720p", "d1"), checkedItem("video", "720p", "d2"),
                                      checkedItem("video", "720p", "d3")}),
                               false);
        QVERIFY(waitForBatchEnd());
        QCOMPARE(count.count(), 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(fake.count("requestFromRemoteWwebServer"), 1);
        QVERIFY(!m_model->isBatchStopRequested());
        // The stop must not leave the pause switch on, or it would carry over to later work.
        QVERIFY(!m_model->m_allPause);

        QVERIFY(Database::Instance()->flush(30000));
        Database *db = Database::Instance();
        // The three ids after the other download are d1, d2 and d3. Even d1, though announced,
        // loses its row.
        for (int id = other->fileId + 1; id <= other->fileId + 3; ++id)
            QVERIFY2(!db->libraryGetByFileId(id), qPrintable(QString::number(id)));
        // The two never announced left the running tasks too.
        QVERIFY(!m_model->getLibraryItemPtr(other->fileId + 2, true));
        QVERIFY(!m_model->getLibraryItemPtr(other->fileId + 3, true));
        const LibraryItemPtr kept = db->libraryGetByFileId(other->fileId);
        QVERIFY(kept);
        QCOMPARE(kept->medialocation, int(FILE_DOWNLOADING_MUSIC));
    }

    // The model goes at quit while its worker waits for a delete-all.
    void quitWhileWaitingForDeleteAll()
    {
        // Set by hand with no delete-all running, so nothing will clear it and the worker has to
        // keep waiting.
        m_model->m_cleanAllPending = true;
        QSignalSpy count(m_relay.get(), &ModelSignalRelay::count);
        QSignalSpy inserted(m_relay.get(), &ModelSignalRelay::inserted);
        m_model->batchDownload(batch({checkedItem("video", "720p", "w")}), false);
        // The count is sent before the worker starts to wait, so it marks the moment from which
        // announcements are held back.
        QVERIFY(count.wait(10000));
        // Many times the 2 ms pause, so a worker that did not wait would have announced its task
        // by now.
        QTest::qWait(100);
        QCOMPARE(inserted.count(), 0);

        QElapsedTimer clock;
        clock.start();
        // Taking down the middle area has to end the wait as well. A worker that only watched the
        // pending flag would block here for good.
        m_mid.reset();
        QVERIFY(clock.elapsed() < 5000);
        // The waiting task is given up on the way out, not sent to the parser at the last moment.
        QCOMPARE(fake.count("requestFromRemoteWwebServer"), 0);
    }
};

SONGVANE_TEST_MAIN(TestBatchWorker)
#include "tst_batchworker.moc"
