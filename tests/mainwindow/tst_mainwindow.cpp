// The main window with the real lyrics workspace and the scriptable fake
// download library: construction, the connection table, the clipboard watch
// and the token log-in timer, the modal mask, pop-up placement, resize and
// the start-up single shots.
#include "account/User.h"
#include "browser/WebBridge.h"
#include "browser/WebCache.h"
#include "core/AppInfo.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "engine/DataManage.h"
#include "engine/Playlist.h"
#include "engine/Quarrioutil.h"
#include "mainwindow/MainMidWidget.h"
#include "mainwindow/MainTitleWd.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/Pages.h"
#include "search/page/SearchMusicHistoryList.h"
#include "settings/SettingDialog.h"
#include "settings/Upgrade.h"
#include "tests/engine/FakeLibraryModel.h"
#include "tests/support/AccountRecord.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "widgets/AutoCloseFloatTip.h"
#include "widgets/FocusLineEdit.h"
#include "widgets/ModalAnswer.h"
#include "widgets/StdLoading.h"
#include "workspace/LRCMainWindow.h"
#include "workspace/player/PlayerBackend.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/PlaylistWd.h"
#include "workspace/player/VolumeWd.h"

#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>

#include <climits>
#include <functional>
#include <memory>

namespace {

// Tests seed or read this flag to see both writes: "1" while a window is being built, and the
// answer for the next start when it is destroyed.
const QString kClearWebCacheKey = QStringLiteral("cache/clear_web_cache_flag");

// Asks isVisibleTo() rather than isVisible(), so the answer also holds for a window that was never
// shown. A window without a mask layer counts as not masked.
bool masked(MainWindow &window)
{
    return window.maskLayer() && window.maskLayer()->isVisibleTo(&window);
}

QString searchBoxText(MainWindow &window)
{
    return window.titleWidget()->searchEditWd()->text();
}

// A sparse file of that size: the web cache counts sizes, not blocks.
void makeSparseFile(const QString &folder, qint64 size)
{
    // A failing QVERIFY returns from this helper only. The calling test is marked as failed but
    // carries on with its next line.
    QVERIFY(QDir().mkpath(folder));
    QFile file(QDir(folder).filePath(QStringLiteral("blob")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
}

} // namespace

// The tests share process-wide singletons (User, AppInfo, Config, DataManage, Pages), so init()
// and cleanup() put the shared state back around each test. Most tests get their window from
// window(), which lets them set the clock, the retry interval and the signed-in user before the
// constructor reads them.
class TestMainWindow : public QObject
{
    Q_OBJECT

    FakeLibraryModel m_world;
    TestHttpServer m_server;
    // Stays null until a test first calls window(), and cleanup() destroys it, so no window
    // outlives its test.
    std::unique_ptr<MainWindow> m_window;
    // The time in seconds that the window sees through the clock installed in initTestCase().
    // Tests move it by hand, so intervals of a day or of decades need no waiting.
    qint64 m_now = 0;

    // A window on the lyrics page, after its first token log-in.
    MainWindow &window()
    {
        if (!m_window) {
            m_window = std::make_unique<MainWindow>();
            // Read after construction and before any event is processed, so the pending start-up
            // log-in is not in it yet and the wait below sees exactly one more.
            const int tries = User::Instance()->tryLoginCount();
            // QTRY_COMPARE contains a plain return for the failing case, which does not fit a
            // function returning a reference. The lambda gives it a void function to leave.
            [&] { QTRY_COMPARE(User::Instance()->tryLoginCount(), tries + 1); }();
        }
        return *m_window;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        m_world.startWrapper();
        // The account back end is answered locally with an empty JSON object.
        m_server.route("POST", QStringLiteral("/backend"), HttpResponse::json("{}"));
        QVERIFY(m_server.listen(true));
        // Must follow listen(), since the server's own address becomes the origin of all
        // endpoints. It has to happen before a window is built and sends its first log-in.
        Endpoints::setAllOrigins(m_server.url());
        MainMidWidget::setStartDelays(0, 0);
        WebBridge::initWebBridge(nullptr);
        User::Waits waits;
        waits.announceState = 0;
        User::setWaits(waits);
        // The clock is static and the lambda holds this object, so cleanupTestCase() has to take
        // it out again. Reading m_now at each call lets a test change the time after the window is
        // built.
        MainWindow::setClock([this] { return m_now; });
    }

    void init()
    {
        // Each test starts at the same second with a retry interval of a day and nobody signed in.
        // A test that needs a due log-in or a user sets that up before calling window().
        m_now = 1700000000;
        AppInfo::Instance()->setUserTokenLoginRetrySecond(86400);
        User::Instance()->updateUserInfo(0, QString());
    }

    void cleanup()
    {
        // The answerer goes first: the connection tests install one that refers to a local list,
        // which no longer exists once the test has returned.
        ModalAnswer::setAnswerer({});
        // The window is connected to DataManage, so it is destroyed before that singleton. The
        // wait for the fake library comes in between, so its outstanding work ends while
        // DataManage still exists.
        m_window.reset();
        m_world.fake.waitIdle();
        DataManage::DeleteInstance();
    }

    void cleanupTestCase()
    {
        // Drops the lambda that refers to this object before the object goes away.
        MainWindow::setClock({});
        QVERIFY(m_world.stopWrapper());
        Endpoints::reset();
    }

    // --- construction -----------------------------------------------------------

    void buildsTheFormOnTheLyricsPage()
    {
        // Seeded with the opposite value, so that the "1" read further down can only come from the
        // constructor.
        Config::Instance()->setConfigKeyValue(kClearWebCacheKey, QStringLiteral("0"));
        const int tries = User::Instance()->tryLoginCount();
        // Built directly, because window() would wait for the first log-in and this test has to
        // see that the constructor itself does not perform it.
        auto built = std::make_unique<MainWindow>();
        MainWindow &w = *built;
        // The first token log-in comes from a 10 ms single shot.
        QCOMPARE(User::Instance()->tryLoginCount(), tries);
        // Runs the event loop until the single shot has fired.
        QTRY_COMPARE(User::Instance()->tryLoginCount(), tries + 1);

        QCOMPARE(g_mainWindow, &w);
        QCOMPARE(w.windowTitle(), QStringLiteral("Songvane"));
        QVERIFY(!(w.windowFlags() & Qt::FramelessWindowHint));
        QVERIFY(!w.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(Config::Instance()->getConfigValue(kClearWebCacheKey), QStringLiteral("1"));
        QVERIFY(Config::Instance()->getInstallTime() > 0);
        QCOMPARE(Upgrade::Instance()->m_dialogParent.data(), &w);

        auto *frame = w.findChild<QFrame *>(QStringLiteral("MainWindow"));
        QVERIFY(frame);
        QVERIFY(frame->minimumWidth() >= 1260 && frame->minimumHeight() >= 724);
        QCOMPARE(w.findChild<QWidget *>(QStringLiteral("mainTitleWd"))->maximumHeight(), 48);
        QCOMPARE(w.findChild<MainTitleWd *>(QStringLiteral("titlewd")), w.titleWidget());
        QCOMPARE(w.findChild<MainMidWidget *>(QStringLiteral("mainMidWd")), w.midWidget());
        QCOMPARE(w.findChild<PlayerWidget *>(QStringLiteral("playerwd")), w.playerWidget());
        // The window is not shown yet, so plain isVisible() would be false for every child.
        // isVisibleTo() tells whether the player bar would appear once the window does.
        QVERIFY(!w.findChild<QWidget *>(QStringLiteral("mainPlayerWd"))->isVisibleTo(&w));

        auto *stack = w.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        QVERIFY(stack);
        // With three pages, and the download and ID3 pages fixed at indexes 0 and 1, the lyrics
        // page that is current has index 2.
        QCOMPARE(stack->count(), 3);
        QCOMPARE(stack->widget(0)->objectName(), QStringLiteral("downloader_page"));
        QCOMPARE(stack->widget(1)->objectName(), QStringLiteral("id3_page"));
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("lrc_page"));
        QCOMPARE(w.lrcMainWindow()->parentWidget(), stack->currentWidget());

        QVERIFY(w.playlistWd()->isHidden());
        QVERIFY(w.volumeWd()->isHidden());
        QVERIFY(w.historyList()->isHidden());
        QCOMPARE(w.historyList()->focusPolicy(), Qt::NoFocus);
        QVERIFY(w.exitPage()->isHidden());
        QCOMPARE(w.exitPage()->parentWidget(), &w);

        w.show();
        // Sizes and positions are compared only after the window is exposed, when the layout has
        // been applied.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.width() >= 1260 && w.height() >= 724);
        // It cannot be shrunk below its content frame's minimum.
        w.resize(800, 600);
        QVERIFY(w.width() >= 1260 && w.height() >= 724);
        QCOMPARE(w.getRect().size(), frame->size());
        // The end point is a fixed offset from the window's top left corner in screen coordinates:
        // a window at (100, 50) gives (177, 514).
        QCOMPARE(w.redBallAnimationEndPoint(), w.geometry().topLeft() + QPoint(77, 464));
    }

    // On destruction the window stores whether the web cache wants clearing.
    void storesTheWebCacheAnswerOnDestruction_data()
    {
        // The limit itself does not count as too much. 500 MiB is 524288000 bytes and stores "0";
        // 524288001 bytes store "1".
        QTest::addColumn<qint64>("cacheBytes");
        QTest::addColumn<QString>("flag");
        QTest::newRow("empty cache") << qint64(0) << "0";
        QTest::newRow("exactly 500 MiB") << WebCache::kClearThresholdBytes << "0";
        QTest::newRow("one byte more") << WebCache::kClearThresholdBytes + 1 << "1";
    }

    void storesTheWebCacheAnswerOnDestruction()
    {
        QFETCH(qint64, cacheBytes);
        QFETCH(QString, flag);
        const QString cachePath = WebCache::cachePath();
        // Files left by earlier windows would add to the size, so each row starts from an empty
        // folder.
        QDir(cachePath).removeRecursively();

        window();
        // The constructor stores "1" and only the destructor replaces it with the real answer. A
        // process that ends without destroying the window therefore leaves the flag set.
        QCOMPARE(Config::Instance()->getConfigValue(kClearWebCacheKey), QStringLiteral("1"));
        // The window's pages have started the web engine, whose own files
        // count as well: the cache makes up the rest.
        if (cacheBytes > 0)
            makeSparseFile(cachePath, cacheBytes - WebCache::getCacheSize());
        // The destructor measures the cache, so the file has to be in place by now and nothing may
        // be added between sizing it and this line.
        m_window.reset();
        QCOMPARE(Config::Instance()->getConfigValue(kClearWebCacheKey), flag);
        QCOMPARE(WebCache::needToClearWebCache(), flag == QLatin1String("1"));
        // Without this the large file would still count when windows of later tests are destroyed.
        QDir(cachePath).removeRecursively();
    }

    // --- the connection table -----------------------------------------------------

    // Each sender's signal, seen in its receiver's effect.
    void connectionsReachTheirReceivers_data()
    {
        // The number picks a case in the switch of the test. Rows missing from this list are
        // checked by remainingRowsAreConnected() instead.
        QTest::addColumn<int>("row");
        for (int row : {1, 8, 9, 10, 15, 17, 18, 19, 21, 24, 25, 26, 27, 28, 31, 38})
            QTest::newRow(qPrintable(QStringLiteral("row %1").arg(row))) << row;
    }

    void connectionsReachTheirReceivers()
    {
        QFETCH(int, row);
        MainWindow &w = window();
        MainTitleWd *title = w.titleWidget();
        MainMidWidget *mid = w.midWidget();
        QStringList modals;
        // Every modal dialog opened by a receiver is noted by class name and rejected at once, so
        // the emit that opened it returns and the list can be compared on the next line.
        ModalAnswer::setAnswerer([&modals](QDialog *dialog) {
            modals << QString::fromLatin1(dialog->metaObject()->className());
            dialog->reject();
        });
        // A search has arrived when the middle area is in search mode 1 and shows page 2. Several
        // senders lead to this same state.
        auto searched = [mid] { return mid->m_searchMode == 1 && mid->currentPageId() == 2; };

        switch (row) {
        case 1:
            // The effect is checked right after the emit, without running the event loop, so the
            // receiver has to act within the emit itself.
            emit Playlist::Instance()->sShowPlayer(true);
            QVERIFY(w.isPlayerShown());
            QVERIFY(!w.findChild<QWidget *>(QStringLiteral("mainPlayerWd"))->isHidden());
            emit Playlist::Instance()->sShowPlayer(false);
            QVERIFY(!w.isPlayerShown());
            break;
        case 8:
            emit title->sShowSettingPage();
            QCOMPARE(modals, QStringList{QStringLiteral("SettingDialog")});
            break;
        case 9:
            emit DataManage::Instance()->sShowSettingPage();
            QCOMPARE(modals, QStringList{QStringLiteral("SettingDialog")});
            break;
        case 10:
            // openSettingDialog() only emits a signal. The dialog is opened by the receiver, just
            // as for the two senders above.
            Pages::Instance()->openSettingDialog();
            QCOMPARE(modals, QStringList{QStringLiteral("SettingDialog")});
            break;
        case 15:
            emit title->searchKeyword(QStringLiteral("a title"));
            QVERIFY(searched());
            break;
        case 17:
            // The same signal name as in the title bar's case, but sent by the middle area, which
            // here receives its own search.
            emit mid->updateSearchKeyWord(QStringLiteral("from the middle"));
            QCOMPARE(searchBoxText(w), QStringLiteral("from the middle"));
            break;
        case 18:
            emit mid->searchKeyword(QStringLiteral("a title"));
            QVERIFY(searched());
            break;
        case 19:
            // A lyrics search of the workspace.
            emit w.lrcMainWindow()->sSearchKeyword(QStringLiteral("a lyrics search"));
            QVERIFY(searched());
            break;
        case 21:
            emit w.historyList()->sSearchText(QStringLiteral("from the history"));
            QCOMPARE(searchBoxText(w), QStringLiteral("from the history"));
            break;
        case 24:
            emit w.playerWidget()->playlistShow();
            QVERIFY(w.playlistWd()->isVisibleTo(&w));
            break;
        case 25:
            // Shown by hand first, since a list that was hidden all along would make the check
            // below pass without any connection.
            w.playlistWd()->show();
            emit w.playerWidget()->playlistHide();
            QVERIFY(!w.playlistWd()->isVisibleTo(&w));
            break;
        case 26:
            emit w.playerWidget()->sVoiceCtrlClicked();
            // isVisible() is true although the main window was never shown, which is possible only
            // because the volume pop-up is a window of its own.
            QVERIFY(w.volumeWd()->isVisible());
            // As a separate window it would otherwise stay on the screen for the rest of the test.
            w.volumeWd()->hide();
            break;
        case 27:
            emit w.volumeWd()->changeCurrentVolume(37);
            QCOMPARE(w.playerWidget()->backend()->volume(), 37);
            break;
        case 28:
            emit w.playerWidget()->notifyHistoryVolume(42);
            QCOMPARE(w.volumeWd()->slider()->value(), 42);
            break;
        case 31:
            // Also relayed by the middle area into the title bar's box.
            Pages::Instance()->searchPlaylistUrl(QStringLiteral("https://example.org/list"));
            QVERIFY(searched());
            QCOMPARE(searchBoxText(w), QStringLiteral("https://example.org/list"));
            break;
        case 38: {
            // The token log-in timer: a due token log-in resets the time of
            // the last try.
            AppInfo::Instance()->setUserTokenLoginRetrySecond(10);
            // 11 seconds exceed the interval of 10, so the log-in is due and the last try moves
            // from 1700000000 to 1700000011.
            m_now += 11;
            // The timer was armed at construction for the day-long interval, and the new setting
            // alone does not shorten that wait. Restarting it with 0 makes it fire on the next
            // pass of the event loop.
            w.tokenLoginTimer().start(0);
            QTRY_COMPARE(w.lastLoginTime(), m_now);
            break;
        }
        default:
            // Catches a row number added to the data without a case of its own, which would
            // otherwise pass untested.
            QFAIL("no such row");
        }
    }

    // Rows whose receivers act later (dialogs, menus, suggestions): each is
    // connected exactly as the table says.
    void remainingRowsAreConnected()
    {
        MainWindow &w = window();
        MainTitleWd *title = w.titleWidget();
        MainMidWidget *mid = w.midWidget();
        Pages *pages = Pages::Instance();
        User *user = User::Instance();
        // disconnect() answers whether the connection existed.
        QVERIFY(QObject::disconnect(&w, &MainWindow::sOpenForgetPwdDialog, &w, &MainWindow::onOpenForgetPwdDialog));
        // Both ends have to match: a signal wired to a different slot answers false here, just
        // like one that is not wired at all.
        QVERIFY(QObject::disconnect(&w, &MainWindow::sOpenLoginDialog, &w, &MainWindow::onOpenLoginDialog));
        QVERIFY(QObject::disconnect(&w, &MainWindow::sOpenSignupDialog, &w, &MainWindow::onOpenSignupDialog));
        QVERIFY(QObject::disconnect(title, &MainTitleWd::prePageClicked, mid, &MainMidWidget::onSwitchPrePage));
        QVERIFY(QObject::disconnect(title, &MainTitleWd::backPageCkciked, mid, &MainMidWidget::onSwitchNextPage));
        QVERIFY(QObject::disconnect(title, &MainTitleWd::sLoginBtnClicked, &w, &MainWindow::onLoginBtnClicked));
        QVERIFY(QObject::disconnect(title, &MainTitleWd::sChangePwd, &w, &MainWindow::onOpenChangePwdDialog));
        QVERIFY(QObject::disconnect(title, &MainTitleWd::sKillSearchText, mid, &MainMidWidget::onKillSearchText));
        QVERIFY(QObject::disconnect(mid, &MainMidWidget::hasPreQueue, title, &MainTitleWd::onPreBtnEnable));
        QVERIFY(QObject::disconnect(mid, &MainMidWidget::hasBackQueue, title, &MainTitleWd::onBackBtnEnable));
        QVERIFY(QObject::disconnect(title, &MainTitleWd::showAssociate, &w, &MainWindow::onShowAssociate));
        QVERIFY(QObject::disconnect(w.historyList(), &SearchMusicHistoryList::sSearchText, &w,
                                    &MainWindow::onHistorySearchText));
        QVERIFY(QObject::disconnect(Quarrioutil::Instance(), &Quarrioutil::sAssociate, &w, &MainWindow::onAssociate));
        QVERIFY(QObject::disconnect(Quarrioutil::Instance(), &Quarrioutil::sAssociateHistory, &w,
                                    &MainWindow::onAssociateHistory));
        QVERIFY(QObject::disconnect(WebBridge::Instance(), &WebBridge::webJsNotify, &w, &MainWindow::onWebJsNotify));
        QVERIFY(QObject::disconnect(pages, &Pages::sOpenFullWebviewUrl, &w, &MainWindow::onOpenFullWebviewUrl));
        QVERIFY(QObject::disconnect(pages, &Pages::sOpenAboutDialog, &w, &MainWindow::onOpenAboutDialog));
        QVERIFY(QObject::disconnect(Upgrade::Instance(), &Upgrade::sNeedUpgrade, &w, &MainWindow::onNeedUpgrade));
        QVERIFY(QObject::disconnect(user, &User::sUserResetPwd, &w, &MainWindow::onUserResetPwd));
        QVERIFY(QObject::disconnect(user, &User::sUserChangePwd, &w, &MainWindow::onUserChangePwd));
        // The same slot as for the title bar's log-in button, reached here from the User
        // singleton.
        QVERIFY(QObject::disconnect(user, &User::sShowLoginWindow, &w, &MainWindow::onLoginBtnClicked));
        QVERIFY(QObject::disconnect(DataManage::Instance(), &DataManage::sShowLargeDownloadTip, &w,
                                    &MainWindow::onShowLargeDownloadTipWd));
        // This window has lost its connections and is of no further use. The next call of window()
        // builds one with the full table.
        m_window.reset();
    }

    // Shown on the lyrics page and left alone, the window animates nothing:
    // the spinners of hidden pages and panels (started or not) and the
    // player bars' state timers stay idle.
    void idleWindowAnimatesNothing()
    {
        MainWindow &w = window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QList<StdLoading *> spinners = w.findChildren<StdLoading *>();
        // An empty list would let the loop below pass without checking anything.
        QVERIFY(!spinners.isEmpty());
        for (StdLoading *spinner : spinners) {
            // Collects the object names from the top-level parent down to the spinner, joined by
            // slashes, so that a failure tells which one was running.
            QString path = spinner->objectName();
            for (QObject *up = spinner->parent(); up; up = up->parent())
                path = up->objectName() + QLatin1Char('/') + path;
            QVERIFY2(!spinner->isAnimating(), qPrintable(path));
        }
        const QList<PlayerWidget *> bars = w.findChildren<PlayerWidget *>();
        QVERIFY(!bars.isEmpty());
        for (PlayerWidget *bar : bars) {
            // The timer is looked up by its object name among the bar's children. If it were
            // renamed, the check after this would fail rather than skip the bar.
            auto *timer = bar->findChild<QTimer *>(QString::fromLatin1(PlayerWidget::kStateTimerName));
            QVERIFY(timer);
            QVERIFY2(!timer->isActive(), qPrintable(bar->objectName()));
        }
    }

    // --- the clipboard watch and the token log-in --------------------------------

    void tickRepeatsTheTokenLogIn_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<int>("retry");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<qint64>("elapsed");
        // "attempt" says whether User counts another log-in, "reset" whether the window takes the
        // current time as its last try. The two differ only for a signed-out user.
        QTest::addColumn<bool>("attempt");
        QTest::addColumn<bool>("reset");

        const qint64 today = 1700000000;
        // The interval must be exceeded, not just reached: 86400 seconds after the last try
        // nothing happens, 86401 seconds after it the log-in is repeated.
        QTest::newRow("a day, not yet") << today << 86400 << true << qint64(86400) << false << false;
        QTest::newRow("a day and a second") << today << 86400 << true << qint64(86401) << true << true;
        // Intervals below 10 seconds are raised to 10. With a setting of 5, an elapsed time of 10
        // is not yet past the limit and 11 is.
        QTest::newRow("5 counts as 10, at 10") << today << 5 << true << qint64(10) << false << false;
        QTest::newRow("5 counts as 10, at 11") << today << 5 << true << qint64(11) << true << true;
        QTest::newRow("0 counts as 10") << today << 0 << true << qint64(11) << true << true;
        QTest::newRow("negative counts as 10") << today << -7 << true << qint64(10) << false << false;
        QTest::newRow("INT_MAX, at it") << today << INT_MAX << true << qint64(INT_MAX) << false << false;
        // One second past INT_MAX is 2147483648, which no longer fits an int, so the elapsed time
        // has to be computed and compared in 64 bits.
        QTest::newRow("INT_MAX, past it") << today << INT_MAX << true << qint64(INT_MAX) + 1 << true << true;
        // 2147484647, a start time beyond the range of a signed 32-bit second count. The same
        // rules must hold there.
        const qint64 after2038 = qint64(INT_MAX) + 1000;
        QTest::newRow("after 2038") << after2038 << 86400 << true << qint64(0) << false << false;
        QTest::newRow("after 2038, due") << after2038 << 86400 << true << qint64(86401) << true << true;
        // Without a user no log-in is tried, yet the time still moves on, so the next pass waits a
        // full interval again.
        QTest::newRow("signed out: reset only") << today << 10 << false << qint64(11) << false << true;
    }

    void tickRepeatsTheTokenLogIn()
    {
        QFETCH(qint64, start);
        QFETCH(int, retry);
        QFETCH(bool, signedIn);
        QFETCH(qint64, elapsed);
        QFETCH(bool, attempt);
        QFETCH(bool, reset);
        // The constructor takes this as the time of the last try, so the clock, the interval and
        // the user are all set before window() is called.
        m_now = start;
        const qint64 built = m_now;
        AppInfo::Instance()->setUserTokenLoginRetrySecond(retry);
        if (signedIn)
            signInWithRecord(QStringLiteral("someone"));
        else
            User::Instance()->updateUserInfo(0, QString());
        MainWindow &w = window();
        QCOMPARE(w.lastLoginTime(), built);

        // Taken after window() has waited for the start-up log-in, so that only an attempt made by
        // the tick is counted.
        const int tries = User::Instance()->tryLoginCount();
        m_now = built + elapsed;
        // Called directly, so the result depends on the set clock alone and not on a running
        // timer.
        w.on500Timeout();
        QCOMPARE(User::Instance()->tryLoginCount(), tries + (attempt ? 1 : 0));
        // In the row of a day and a second the last try becomes 1700086401. In a row that is not
        // due it stays at the construction time.
        QCOMPARE(w.lastLoginTime(), reset ? m_now : built);
    }

    // Every tick runs the title bar's clipboard watch: a link copied after
    // the window was built is put to the download library at the next tick.
    void tickRunsTheClipboardWatch()
    {
        MainWindow &w = window();
        QGuiApplication::clipboard()->setText(QStringLiteral("https://watch.example/v/%1").arg(m_now));
        const int asked = m_world.fake.count("isUrlInSupportedSites");
        w.on500Timeout();
        // Polled, since the question need not have reached the library by the time the tick
        // returns. The count has to end at exactly one more.
        QTRY_COMPARE(m_world.fake.count("isUrlInSupportedSites"), asked + 1);
        // Otherwise the link would still be on the clipboard when the next test builds its window.
        QGuiApplication::clipboard()->clear();
    }

    // A change of the clipboard runs the watch by itself: no tick is needed
    // for a copied link to be looked at.
    void clipboardChangeRunsTheWatch()
    {
        window();
        const int asked = m_world.fake.count("isUrlInSupportedSites");
        // A different link from the one in the tick test, so it cannot be taken for one already
        // seen.
        QGuiApplication::clipboard()->setText(QStringLiteral("https://watch.example/copied/%1").arg(m_now));
        QTRY_COMPARE(m_world.fake.count("isUrlInSupportedSites"), asked + 1);
        QGuiApplication::clipboard()->clear();
    }

    // The token log-in timer is a single shot set for the first second past
    // the interval, an hour ahead at most; a pass re-arms it.
    void tokenLogInTimerWaitsForTheNextLogIn_data()
    {
        QTest::addColumn<int>("retry");
        // -1 means that the wait set by the constructor is checked, without a further pass.
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<int>("waitMs");

        // The wait is the interval less the elapsed time plus one second, because the interval
        // must be exceeded: 10 - 0 + 1 = 11 seconds.
        QTest::newRow("10 s, at construction") << 10 << qint64(-1) << 11000;
        // 10 - 4 + 1 = 7 seconds.
        QTest::newRow("10 s, 4 s in") << 10 << qint64(4) << 7000;
        // After 11 seconds the log-in is due, the last try becomes now, and the wait starts over
        // at 11 seconds instead of reaching zero.
        QTest::newRow("10 s, due: counted anew") << 10 << qint64(11) << 11000;
        // 86401 seconds would be needed, so the cap of 3600 seconds applies and later passes wait
        // for the rest.
        QTest::newRow("a day: an hour at most") << 86400 << qint64(-1) << 3600000;
        // 86400 - 86340 + 1 = 61 seconds, which is below the cap.
        QTest::newRow("a day, its last minute") << 86400 << qint64(86340) << 61000;
        // With the clock 5000 seconds before the last try, 10 + 5000 + 1 = 5011 seconds remain,
        // and the cap limits this to an hour as well.
        QTest::newRow("clock set back") << 10 << qint64(-5000) << 3600000;
    }

    void tokenLogInTimerWaitsForTheNextLogIn()
    {
        QFETCH(int, retry);
        QFETCH(qint64, elapsed);
        QFETCH(int, waitMs);
        AppInfo::Instance()->setUserTokenLoginRetrySecond(retry);
        MainWindow &w = window();
        const qint64 built = m_now;
        // Compared with exactly -1, because other negative values are real input: the row with the
        // clock set back uses -5000.
        if (elapsed != -1) {
            m_now = built + elapsed;
            w.checkTokenLogin();
        }
        const QTimer &timer = w.tokenLoginTimer();
        QVERIFY(timer.isActive());
        QVERIFY(timer.isSingleShot());
        // interval() is the wait the timer was set with, not what is left of it, so the time the
        // test itself takes does not matter.
        QCOMPARE(timer.interval(), waitMs);
    }

    // --- the mask -----------------------------------------------------------------

    void maskFollowsModalWindows_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<bool>("dims");

        QTest::newRow("modal dialog") << "dialog" << true;
        // The dialog opts out through a dynamic property, which is set below before it is shown.
        QTest::newRow("dialog asking not to dim") << "no mask" << false;
        // An ordinary modal dialog is shown here too, but the mere existence of a QFileDialog,
        // even a hidden one, keeps the mask away.
        QTest::newRow("hidden file dialog exists") << "hidden file dialog" << false;
        QTest::newRow("modal file dialog") << "file dialog" << false;
        // Window modality blocks only the dialog's parent window and that window's ancestors. The
        // main window is neither, so it is not blocked.
        QTest::newRow("window-modal over another window") << "window modal" << false;
    }

    void maskFollowsModalWindows()
    {
        QFETCH(QString, blocker);
        QFETCH(bool, dims);
        MainWindow &w = window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!masked(w));

        // Declared before the dialog that may become its child. Locals are destroyed in reverse
        // order, so the dialog goes first and is not deleted a second time by its parent.
        QWidget other;
        std::unique_ptr<QFileDialog> hiddenFileDialog;
        if (blocker == QLatin1String("hidden file dialog"))
            hiddenFileDialog = std::make_unique<QFileDialog>();
        std::unique_ptr<QDialog> modal;
        if (blocker == QLatin1String("file dialog")) {
            modal = std::make_unique<QFileDialog>();
        } else if (blocker == QLatin1String("window modal")) {
            other.show();
            modal = std::make_unique<QDialog>(&other);
        } else {
            modal = std::make_unique<QDialog>();
        }
        if (blocker == QLatin1String("no mask"))
            modal->setProperty("m_bNoUseMaskLayer", true);
        // Modality has to be set while the dialog is hidden; Qt does not apply a change to a
        // visible window until it is hidden and shown again.
        modal->setWindowModality(blocker == QLatin1String("window modal") ? Qt::WindowModal : Qt::ApplicationModal);
        modal->show();
        // Lets the window receive the block and update the mask before the result is read.
        QCoreApplication::processEvents();
        QCOMPARE(masked(w), dims);

        modal->hide();
        QCoreApplication::processEvents();
        QVERIFY(!masked(w));
    }

    // The window consumes both events, and only its own blocks dim it.
    void blockEventsAreConsumed()
    {
        MainWindow &w = window();
        QWidget other;
        QEvent blocked(QEvent::WindowBlocked);
        QEvent unblocked(QEvent::WindowUnblocked);
        // A block sent to an unrelated window must leave the mask alone, which shows that the
        // window reacts to its own events and not to those of the whole application.
        QCoreApplication::sendEvent(&other, &blocked);
        QVERIFY(!masked(w));
        // sendEvent() returns what the receiver's event handling answered, so true means the event
        // was consumed.
        QVERIFY(QCoreApplication::sendEvent(&w, &blocked));
        QVERIFY(masked(w));
        QVERIFY(QCoreApplication::sendEvent(&w, &unblocked));
        QVERIFY(!masked(w));
    }

    // A modal window that goes away at once leaves nothing behind.
    void modalClosedAtOnce()
    {
        MainWindow &w = window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // On the heap, so that it can be deleted right after show(), before the event loop has
        // run. Blocking and unblocking then both lie behind the window when events are processed.
        auto *modal = new QDialog;
        modal->setWindowModality(Qt::ApplicationModal);
        modal->show();
        delete modal;
        QCoreApplication::processEvents();
        QVERIFY(!masked(w));
    }

    // --- placement and resize -----------------------------------------------------

    void playlistPlacement_data()
    {
        QTest::addColumn<QSize>("windowSize");
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<QPoint>("expected");
        // The pop-up is 320 by 400, so x = 1920 - 320 = 1600 and y = 1000 - 400 - 60 = 540.
        QTest::newRow("as wide as the screen") << QSize(1920, 1000) << 1920 << QPoint(1600, 540);
        // A window narrower than the screen moves the pop-up in by 20 more on both axes: 1400 -
        // 320 - 20 = 1060 and 800 - 400 - 60 - 20 = 320.
        QTest::newRow("narrower") << QSize(1400, 800) << 1920 << QPoint(1060, 320);
    }

    void playlistPlacement()
    {
        QFETCH(QSize, windowSize);
        QFETCH(int, screenWidth);
        QFETCH(QPoint, expected);
        QCOMPARE(MainWindow::playlistPosition(windowSize, QSize(320, 400), screenWidth), expected);
    }

    void volumePlacement_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QPoint>("expected");
        // The window's right edge at 1099, its bottom edge at 899.
        QTest::newRow("maximised") << true << QPoint(1099 - 149, 899 - 282);
        // A window that is not maximised moves the pop-up 18 further in on both axes, to (932,
        // 599) instead of (950, 617).
        QTest::newRow("normal") << false << QPoint(1099 - 149 - 18, 899 - 282 - 18);
    }

    void volumePlacement()
    {
        QFETCH(bool, maximized);
        QFETCH(QPoint, expected);
        // QRect::right() is x + width - 1, so a rectangle at 100 that is 1000 wide ends at 1099
        // and not at 1100.
        QCOMPARE(MainWindow::volumePosition(QRect(100, 100, 1000, 800), maximized), expected);
    }

    void resizeMovesThePopupReportsTheMiddleAreaAndClosesTips()
    {
        MainWindow &w = window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The list has to be open before the resize, since its move along with the window is
        // checked below.
        emit w.playerWidget()->playlistShow();
        AutoCloseFloatTip::showBatchDownloadToolTip(w.geometry().center());
        // A guarded pointer, because closing may also delete the tip. The last check accepts
        // either outcome.
        QPointer<AutoCloseFloatTip> tip = AutoCloseFloatTip::msgBoxBatchDownloadTooltip;

        // Attached after the window is exposed, so the size changes of the first show are not
        // recorded.
        QSignalSpy sizes(&w, &MainWindow::sMainWindowSizeChange);
        w.resize(1400, 800);
        QTRY_VERIFY(!sizes.isEmpty());
        // A resize may report more than once while the layout settles. Only the last report has to
        // match the final geometry.
        QCOMPARE(sizes.last().at(0).toRect(), w.midWidget()->geometry());
        // The hidden download client's page keeps the window's size; with
        // the player bar hidden the middle area fills it.
        QCOMPARE(w.midWidget()->size(), w.lrcMainWindow()->parentWidget()->size());
        const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
        // Compared with the static placement function and the real screen width, so the test holds
        // on a screen of any size.
        QCOMPARE(w.playlistWd()->pos(), MainWindow::playlistPosition(w.size(), w.playlistWd()->size(), screenWidth));
        QVERIFY(tip.isNull() || !tip->isVisible());
    }

    // --- single shots -------------------------------------------------------------

    // Windows destroyed before their start-up shots fire: nothing runs on
    // them later.
    void shotsDieWithTheWindow()
    {
        // Short delays, all of which would run out within the wait below if the shots outlived
        // their windows.
        MainWindow::setStartupShotDelays(30, 20, 10);
        const int tries = User::Instance()->tryLoginCount();
        // Each pass destroys its window at the end of the loop body, before any event is
        // processed. window() cannot be used, as it would wait for the log-in.
        for (int i = 0; i < 3; ++i)
            MainWindow built;
        // 100 ms is well past the longest delay of 30 ms.
        QTest::qWait(100);
        QCOMPARE(User::Instance()->tryLoginCount(), tries);
        // The delays are static and apply to windows built by later tests, so long values are set
        // again for the first two.
        MainWindow::setStartupShotDelays(30000, 5000, 10);
    }

    // --- the hub --------------------------------------------------------------------

    // Every operation emits its signal with its arguments, whatever the
    // text (empty or 1 MB).
    void pagesEmitTheirSignals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("link") << QStringLiteral("https://example.org/a b");
        QTest::newRow("empty") << QString();
        // 1 << 20 is 1048576 characters.
        QTest::newRow("1 MB") << QString(1 << 20, QLatin1Char('x'));
    }

    void pagesEmitTheirSignals()
    {
        QFETCH(QString, text);
        // No window exists during this test, so the main window's slots do not answer these
        // signals with dialogs or page changes.
        Pages *pages = Pages::Instance();
        QSignalSpy first(pages, &Pages::sBrowseFirstPage);
        QSignalSpy frame(pages, &Pages::sOpenFrameUrl);
        QSignalSpy full(pages, &Pages::sOpenFullWebviewUrl);
        QSignalSpy home(pages, &Pages::sGotoHome);
        QSignalSpy downloaded(pages, &Pages::sGotoDownloaded);
        QSignalSpy help(pages, &Pages::sGotoHelp);
        QSignalSpy about(pages, &Pages::sOpenAboutDialog);
        QSignalSpy settings(pages, &Pages::sShowSettingPage);
        QSignalSpy playlist(pages, &Pages::sSearchPlaylistUrl);
        QSignalSpy browse(pages, &Pages::sBrowseUrl);

        pages->browseFirstPage();
        pages->openFrameUrl(text);
        pages->openFullWebviewUrl(text);
        pages->gotoHome();
        pages->gotoDownloaded();
        pages->gotoHelp();
        pages->openAboutDialog();
        pages->openSettingDialog();
        pages->searchPlaylistUrl(text);
        // Called with both values of the flag, so that a signal carrying a fixed value would be
        // noticed.
        pages->browseUrl(text, true);
        pages->browseUrl(text, false);

        // openSettingDialog() is the one whose signal has an unlike name, sShowSettingPage.
        for (QSignalSpy *spy : {&first, &home, &downloaded, &help, &about, &settings})
            QCOMPARE(spy->count(), 1);
        for (QSignalSpy *spy : {&frame, &full, &playlist}) {
            QCOMPARE(spy->count(), 1);
            QCOMPARE(spy->at(0).at(0).toString(), text);
        }
        // Calls are recorded in order: the first entry carries true and the second false.
        QCOMPARE(browse.count(), 2);
        QCOMPARE(browse.at(0).at(0).toString(), text);
        QCOMPARE(browse.at(0).at(1).toBool(), true);
        QCOMPARE(browse.at(1).at(1).toBool(), false);
    }

    void autoOpen()
    {
        MainWindow &w = window();
        QVERIFY(!w.isAutoOpenApp());
        w.setAutoOpenApp(true);
        QVERIFY(w.isAutoOpenApp());
    }

    void trayPicture()
    {
        // A static function, so the picture is available without a window.
        const QIcon icon = MainWindow::trayIconPicture();
        QVERIFY(!icon.isNull());
        const QImage image = icon.pixmap(64, 64).toImage();
        QVERIFY(!image.isNull());
        // The picture is opaque near the middle of its top edge and transparent in the corner, so
        // it is a shape on a clear background and not a filled square.
        QCOMPARE(image.pixelColor(32, 4).alpha(), 255);
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    }
};

// Supplies the program's main function. The .moc file is included after it because the Q_OBJECT
// class is defined in this source file and not in a header.
SONGVANE_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
