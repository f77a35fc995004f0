// The download client's middle area with the scriptable fake library: it
// owns the download model, loads the library at start, flies the ball, and
// turns the answers to batch parse requests into failures or downloads.
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "downloads/DownloadingWd.h"
#include "mainwindow/MainMidWidget.h"
#include "mainwindow/MainWindow.h"
#include "tests/engine/FakeLibraryModel.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "widgets/BallWd.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QStackedWidget>

#include <memory>

namespace {

const QString kPage = QStringLiteral("https://page.example/watch?v=7");

} // namespace

class TestMainMidWidget : public QObject
{
    Q_OBJECT

private:
    FakeLibraryModel m_world;
    FakeQuarrioLibrary &fake = m_world.fake;
    std::unique_ptr<MainMidWidget> m_mid;
    DataManage *m_model = nullptr;
    TestHttpServer m_server;

    // A batch task whose link waits for the batch parser, as the batch
    // worker sends it: its parse call id is filed.
    LibraryItemPtr batchTaskAwaitingParse()
    {
        const LibraryItemPtr item = m_model->insertLibraryWithSnapshot(
            QString(), QString(), 720, 0, 0, QStringLiteral("batch item"), 0, QString(), QString(),
            kPage + QStringLiteral("\"quality*720\"type*video"), QStringLiteral("mp4"), QString(),
            FILE_DOWNLOADING_VIDEO, 1, QString(), true, QString());
        m_model->downloadItem(item);
        return item;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        m_world.startWrapper();
        m_server.route("POST", QStringLiteral("/backend"), HttpResponse::json("{}"));
        QVERIFY(m_server.listen(true));
        Endpoints::setAllOrigins(m_server.url());
        MainMidWidget::setStartDelays(0, 0);
        // The downloading list's one-time hint about the save folder is not
        // part of these tests.
        Config::Instance()->setTipChangeSavePath(true);
    }

    void init()
    {
        fake.clearCalls();
        m_server.clearRequests();
        m_mid = std::make_unique<MainMidWidget>();
        m_model = DataManage::Instance();
    }

    void cleanup()
    {
        fake.waitIdle();
        m_mid.reset();
        // A model made after the middle area's own has no parent.
        DataManage::DeleteInstance();
        m_model = nullptr;
    }

    void cleanupTestCase()
    {
        QVERIFY(m_world.stopWrapper());
        Endpoints::reset();
    }

    // --- the middle area and the model ------------------------------------------

    void ownsTheModelAndLoadsTheLibrary()
    {
        QCOMPARE(g_midWindow, m_mid.get());
        QCOMPARE(m_model->parent(), m_mid.get());
        // Later callers get the same model, still the middle area's child.
        QCOMPARE(DataManage::Instance(this), m_model);
        QCOMPARE(m_model->parent(), m_mid.get());

        // The library is read once after start.
        QSignalSpy library(m_model, &DataManage::sAllLibraryData);
        QVERIFY(library.wait(10000));

        // The model dies with the middle area.
        QPointer<DataManage> model(m_model);
        m_mid.reset();
        QVERIFY(model.isNull());
        QCOMPARE(g_midWindow, nullptr);
    }

    void teardownStopsTheThumbnailLoader()
    {
        Search *search = Search::Instance();
        search->downloadThumbnail(QString());
        QVERIFY(search->QThread::isRunning());
        m_mid.reset();
        QVERIFY(search->isFinished());
    }

    // The downloading list lives on the hidden page and follows the model.
    void downloadingListFollowsTheModel()
    {
        auto *list = m_mid->findChild<DownloadingWd *>(QStringLiteral("mid_downloadingwd"));
        QVERIFY(list);
        QCOMPARE(m_mid->downloadingWd(), list);
        QVERIFY(list->isHidden());
        QSignalSpy counted(list, &DownloadingWd::sDownloadingCountChanged);
        const LibraryItemPtr task = m_model->insertLibraryWithSnapshot(
            QString(), QString(), 720, 0, 0, QStringLiteral("pasted"), 0, QString(), QString(), kPage,
            QStringLiteral("mp4"), QString(), FILE_DOWNLOADING_VIDEO, 0, QString(), false, QString());
        emit m_model->sInsertLibraryItem(task);
        QCOMPARE(list->recordCount(), 1);
        QCOMPARE(counted.size(), 1);
        QCOMPARE(counted.first().at(0).toInt(), 1);
    }

    void liveInTheMainWindowsHiddenPage()
    {
        m_mid.reset();
        MainWindow window;
        auto *page = window.findChild<QWidget *>(QStringLiteral("downloader_page"));
        QVERIFY(page);
        auto *mid = page->findChild<MainMidWidget *>(QStringLiteral("mainMidWd"));
        QVERIFY(mid);
        QCOMPARE(window.midWidget(), mid);
        QCOMPARE(g_midWindow, mid);
        QCOMPARE(DataManage::Instance()->parent(), mid);
        auto *stack = window.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        QVERIFY(stack->currentWidget() != page);

        // The resize report carries the middle area's geometry in its page.
        QSignalSpy size(&window, &MainWindow::sMainWindowSizeChange);
        window.resize(1400, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!size.isEmpty());
        QCOMPARE(size.last().at(0).toRect(), mid->geometry());

        // The large-download tip reaches the window's slot without harm.
        emit DataManage::Instance()->sShowLargeDownloadTip(true);
    }

    void ballFliesToTheDownloadingButton()
    {
        m_mid->resize(400, 300);
        m_mid->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_mid.get()));
        auto *ball = m_mid->findChild<BallWd *>();
        QVERIFY(ball);
        QVERIFY(ball->isHidden());

        const QPoint from = m_mid->mapToGlobal(QPoint(50, 60));
        emit m_model->sShowBallAnimation(from);
        QVERIFY(ball->isVisible());
        QCOMPARE(ball->geometryAnimation()->startValue().toRect(), QRect(QPoint(50, 60), QSize(20, 20)));
        auto *target = m_mid->findChild<QWidget *>(QStringLiteral("mid_downloadingbtn"));
        QCOMPARE(ball->geometryAnimation()->endValue().toRect().topLeft(), target->mapTo(m_mid.get(), QPoint(10, 10)));

        // A null point: from the cursor.
        QCursor::setPos(m_mid->mapToGlobal(QPoint(30, 40)));
        emit m_model->sShowBallAnimation(QPoint(0, 0));
        QCOMPARE(ball->geometryAnimation()->startValue().toRect().topLeft(), m_mid->mapFromGlobal(QCursor::pos()));
    }

    // --- batch parse answers ------------------------------------------------------

    void httpErrorFailsTheTask()
    {
        const LibraryItemPtr task = batchTaskAwaitingParse();
        QCOMPARE(fake.count("requestFromRemoteWwebServer"), 1);
        const int callId = task->parseCallbackId;
        QVERIFY(callId >= 2);

        fake.fireRemote(callId, 500, "Internal error");
        QTRY_COMPARE(task->progressState, int(PROGRESS_FAILED));
        QCOMPARE(task->httpCode, 500);
        // Its parse record is gone, and nothing was downloaded.
        QCOMPARE(m_model->getLibraryItemPtrByCallbackId(callId), LibraryItemPtr());
        QCOMPARE(task->parseCallbackId, -1);
        QCOMPARE(fake.count("downloadFile"), 0);
    }

    void failedParseIsReportedPerRowAndStillHandedOn_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("message");
        QTest::newRow("log-in needed") << "10003" << "r";
        QTest::newRow("log-in needed, second code") << "100032" << "r";
        QTest::newRow("other failure") << "3008" << "";
    }

    void failedParseIsReportedPerRowAndStillHandedOn()
    {
        QFETCH(QString, error);
        QFETCH(QString, message);

        const LibraryItemPtr task = batchTaskAwaitingParse();
        const int callId = task->parseCallbackId;
        QSignalSpy updated(m_model, &DataManage::sUpdateLibraryItem);
        const QJsonObject answer{
            {"ext", ""},
            {"param", QString::number(task->fileId)},
            {"downloadInfo",
             QJsonObject{{"code", QJsonObject{{"error", error}, {"redirect_url", "r"}, {"source_url", "s"}}}}}};
        fake.fireRemote(callId, 200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
        QTRY_COMPARE(task->progressState, int(PROGRESS_FAILED));
        QCOMPARE(task->httpCode, error.toInt());
        QCOMPARE(task->errorMessage, message);
        QVERIFY(!updated.isEmpty());
        QCOMPARE(m_model->getLibraryItemPtrByCallbackId(callId), LibraryItemPtr());

        // The answer still reached the download request: it was counted,
        // and, carrying no stream, started nothing.
        QVERIFY(m_server.waitForRequests(QStringLiteral("/backend"), 1));
        QVERIFY(m_server.requests(QStringLiteral("/backend")).at(0).body.contains("quality=0p"));
        QCOMPARE(fake.count("downloadFile"), 0);
    }

    void parsedAnswerStartsTheTask()
    {
        const LibraryItemPtr task = batchTaskAwaitingParse();
        const QJsonObject answer{
            {"ext", "mp4"},
            {"param", QString::number(task->fileId)},
            {"name", "Parsed"},
            {"downloadUrl", kPage},
            {"downloadInfo", QJsonObject{{"bit", 2}, {"video", QJsonObject{{"link", "V"}, {"quality", 720}}}}}};
        fake.fireRemote(task->parseCallbackId, 200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
        // The downloading list's row may fetch its pictures too; the media
        // download is the one of the stream link.
        const auto mediaDownloads = [this] {
            int n = 0;
            for (const FakeQuarrioCall &call : fake.calls("downloadFile"))
                n += call.text(0) == QByteArray("V") ? 1 : 0;
            return n;
        };
        QTRY_COMPARE(mediaDownloads(), 1);
        QCOMPARE(task->title, QStringLiteral("Parsed"));
        QCOMPARE(task->downloadUrl(), QStringLiteral("V"));
    }

    // A model deleted on its own leaves the middle area answering nothing.
    void answerAfterTheModelWentAway()
    {
        DataManage::DeleteInstance();
        m_mid->onRequestFromRemoteWwebServer(5, 200, QStringLiteral("{\"ext\":\"\",\"param\":\"1\"}"));
        m_mid->onRequestFromRemoteWwebServer(5, 500, QStringLiteral("1"));
        m_model = DataManage::Instance();
        QCOMPARE(m_server.requests(QStringLiteral("/backend")).size(), 0);
    }

    void answersThatAreNoObject_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("not JSON") << QByteArray("<html>");
        QTest::newRow("array") << QByteArray("[1,2]");
        QTest::newRow("empty") << QByteArray();
    }

    void answersThatAreNoObject()
    {
        QFETCH(QByteArray, text);
        const LibraryItemPtr task = batchTaskAwaitingParse();
        const int callId = task->parseCallbackId;
        fake.fireRemote(callId, 200, text);
        QTRY_COMPARE(m_model->getLibraryItemPtrByCallbackId(callId), LibraryItemPtr());
        QTest::qWait(50);
        QCOMPARE(task->progressState, int(PROGRESS_PARSING | PROGRESS_WAITING));
        QCOMPARE(m_server.requests(QStringLiteral("/backend")).size(), 0);
    }
};

SONGVANE_TEST_MAIN(TestMainMidWidget)
#include "tst_mainmidwidget.moc"
