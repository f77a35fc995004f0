#include "browser/WebBridge.h"
#include "browser/WebFunctions.h"
#include "core/Ad.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/GAnalytics.h"
#include "core/LinkHelpers.h"
#include "core/LinkTranslatorManage.h"
#include "app/Startup.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "downloads/ReportAnIssue.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"
#include "mainwindow/MainMidWidget.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ShutdownSequence.h"
#include "tests/core/BrandFolder.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"
#include "widgets/ModalAnswer.h"

#include <QPushButton>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <csignal>

namespace {
const QString kConfigPath = QStringLiteral("/api/cliconf/songvane");
const QString kClearWebCacheKey = QStringLiteral("cache/clear_web_cache_flag");
const QString kClientIdKey = QStringLiteral("ga_client_id");

// Closes the first message box that comes up and remembers what it said.
class MessageBoxCloser : public QObject
{
public:
    MessageBoxCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            m_timer.stop();
            seen = true;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            defaultIsOk = box->defaultButton() == box->button(QMessageBox::Ok);
            box->button(QMessageBox::Ok)->click();
        });
        m_timer.start(20);
    }

    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool defaultIsOk = false;

private:
    QTimer m_timer;
};

// Reads the clear-cache flag the moment the main window is being built: the
// first event an application-wide filter sees for a MainWindow comes from
// its constructor.
class WindowBirthProbe : public QObject
{
public:
    WindowBirthProbe() { qApp->installEventFilter(this); }
    ~WindowBirthProbe() override { qApp->removeEventFilter(this); }

    bool seen = false;
    QString flagAtBirth;
    // The faces of the two start-up families the font database has then.
    QStringList poppinsAtBirth;
    QStringList openSansAtBirth;

protected:
    bool eventFilter(QObject *watched, QEvent *) override
    {
        if (!seen && watched->inherits("MainWindow")) {
            seen = true;
            flagAtBirth = Config::Instance()->getConfigValue(kClearWebCacheKey);
            poppinsAtBirth = QFontDatabase().styles(QStringLiteral("Poppins"));
            openSansAtBirth = QFontDatabase().styles(QStringLiteral("Open Sans"));
        }
        return false;
    }
};

// Calls `atPaint` once, at the first paint event of the widget.
class FirstPaintProbe : public QObject
{
public:
    FirstPaintProbe(QWidget *widget, std::function<void()> atPaint)
        : m_atPaint(std::move(atPaint))
    {
        widget->installEventFilter(this);
    }

    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (!painted && event->type() == QEvent::Paint) {
            painted = true;
            m_atPaint();
        }
        return false;
    }

private:
    std::function<void()> m_atPaint;
};

const QFile::Permissions kGroupOrOther = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
    | QFile::WriteOther | QFile::ExeOther;

// What a start-up run left behind when it reached its event loop.
struct LoopState
{
    bool reached = false;
    qint64 msToLoop = -1;
    bool windowVisible = false;
    bool windowMinimized = false;
    bool autoOpen = false;
    bool trayShown = false;
    bool maskFollowsBlocks = false;
    bool wrapperAlive = false;
    QString clearWebCacheFlag;  // as the window's constructor found it
    QStringList poppinsAtBirth;
    QStringList openSansAtBirth;
    QString windowFontFamily;  // the family the window's text is laid out in
};

// Runs the real start-up sequence with `arguments`; `inLoop` runs where the
// event loop would.
LoopState runToLoop(const QStringList &arguments, const std::function<void(MainWindow &)> &inLoop = {})
{
    LoopState state;
    WindowBirthProbe probe;
    StartupOptions options;
    options.arguments = arguments;
    QElapsedTimer elapsed;
    elapsed.start();
    options.runEventLoop = [&](MainWindow &window) {
        state.reached = true;
        state.msToLoop = elapsed.elapsed();
        state.windowVisible = window.isVisible();
        state.windowMinimized = window.isMinimized();
        state.autoOpen = window.isAutoOpenApp();
        state.trayShown = window.trayIcon() && window.trayIcon()->isVisible();
        state.wrapperAlive = Quarrioutil::Instance() != nullptr;
        state.clearWebCacheFlag = probe.seen ? probe.flagAtBirth : QStringLiteral("<no window>");
        state.poppinsAtBirth = probe.poppinsAtBirth;
        state.openSansAtBirth = probe.openSansAtBirth;
        state.windowFontFamily = QFontInfo(window.font()).family();
        // The window watches its own modal blocks, and only those.
        auto masked = [&window] { return window.maskLayer() && window.maskLayer()->isVisibleTo(&window); };
        QWidget other;
        QEvent blocked(QEvent::WindowBlocked);
        QEvent unblocked(QEvent::WindowUnblocked);
        QCoreApplication::sendEvent(&other, &blocked);
        const bool dimmedByOther = masked();
        QCoreApplication::sendEvent(&window, &blocked);
        const bool dimmed = masked();
        QCoreApplication::sendEvent(&window, &unblocked);
        state.maskFollowsBlocks = !dimmedByOther && dimmed && !masked();
        if (inLoop)
            inLoop(window);
        return 7;
    };
    const int exitCode = runStartup(options);
    if (exitCode != 7)
        state.reached = false;
    return state;
}

bool isBracedUuid(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));
    return pattern.match(text).hasMatch();
}
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: nothing of the run may have touched the disk yet.
    void missingBrandStopsBeforeAnything_data()
    {
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<QByteArray>("color");
        QTest::addColumn<QByteArray>("url");

        const QByteArray object = "{}";
        QTest::newRow("info missing") << QByteArray() << object << object;
        QTest::newRow("info not an object") << QByteArray("[1, 2]") << object << object;
        QTest::newRow("colour not json") << object << QByteArray("{\"appTheme\": ") << object;
        QTest::newRow("url missing") << object << object << QByteArray();
    }

    void missingBrandStopsBeforeAnything()
    {
        QFETCH(QByteArray, info);
        QFETCH(QByteArray, color);
        QFETCH(QByteArray, url);

        TestHttpServer server;
        installDevServerRoutes(server);
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());

        BrandFolder brand;
        if (!info.isNull())
            QVERIFY(brand.write(QStringLiteral("info"), info));
        if (!color.isNull())
            QVERIFY(brand.write(QStringLiteral("color"), color));
        if (!url.isNull())
            QVERIFY(brand.write(QStringLiteral("url"), url));
        QVERIFY(brand.write(QStringLiteral("source"), "[]"));

        MessageBoxCloser closer;
        StartupOptions options;
        options.brandFolder = brand.path();
        bool loopReached = false;
        options.runEventLoop = [&](MainWindow &) {
            loopReached = true;
            return 0;
        };
        QCOMPARE(runStartup(options), -1);

        QVERIFY(closer.seen);
        QCOMPARE(closer.title, QStringLiteral("Error"));
        QCOMPARE(closer.text, QStringLiteral("Something lost, please reinstall software."));
        QCOMPARE(closer.icon, QMessageBox::Critical);
        QCOMPARE(closer.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(closer.defaultIsOk);
        QVERIFY(!loopReached);
        QVERIFY(server.requests().isEmpty());
        QVERIFY(!QFileInfo::exists(StoragePath::defaultAppDataPath()));
    }

    // The first start-up of this process: the pages of the middle area,
    // whose page is never shown, are not made before the shown window's
    // first paint, nor after it, nor are the italic fonts registered before
    // it, nor is the web engine started, then or later (by the bridge or by
    // following the cookie store: no shown page needs it). Right after the
    // paint the italic fonts are registered. No web page is made, then or
    // when the products page is due 5 s later: none of them is shown, and
    // the pages whose views would wait for their first use (the search
    // pages' player and external views, the boards, the home page's sites
    // block) are not made. Whatever starts the engine later gives the default profile
    // its storage folder first.
    void firstPaintComesBeforeWhatItDoesNotNeed()
    {
        Endpoints::setAllOrigins(QStringLiteral("http://127.0.0.1:1"));
        // The library is read later than any paint can come: a library read
        // before the paint makes the download views for it (as a slow
        // machine sees).
        MainMidWidget::setStartDelays(3600 * 1000, 1000);
        QVERIFY(!WebBridge::isWebProfileReady());
        bool pagesBeforeLoop = true;
        bool pagesInLoop = true;
        bool engineBeforeLoop = true;
        bool engineInLoop = true;
        bool pagesAtPaint = true;
        bool engineAtPaint = true;
        QStringList stylesAtPaint;
        QString storage;
        QList<int> bridgePages{-1};
        int webPages = -1;
        QList<int> waiting;
        QStringList uprightBeforeLoop;
        QStringList stylesInLoop;
        const LoopState state = runToLoop({QStringLiteral("/app/Songvane")}, [&](MainWindow &window) {
            pagesBeforeLoop = window.midWidget()->hasPages() || window.midWidget()->hasDownloadViews();
            engineBeforeLoop = WebBridge::isWebProfileReady();
            uprightBeforeLoop = QFontDatabase().styles(QStringLiteral("Poppins"));
            FirstPaintProbe probe(&window, [&] {
                pagesAtPaint = window.midWidget()->hasPages() || window.midWidget()->hasDownloadViews();
                engineAtPaint = WebBridge::isWebProfileReady();
                stylesAtPaint = QFontDatabase().styles(QStringLiteral("Poppins"));
            });
            QElapsedTimer wait;
            wait.start();
            while ((!probe.painted || !QFontDatabase().styles(QStringLiteral("Poppins")).contains(QStringLiteral("Italic")))
                   && wait.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            // What the paint let go has run; some turns more.
            QElapsedTimer turns;
            turns.start();
            while (turns.elapsed() < 300)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            pagesInLoop = window.midWidget()->hasPages() || window.midWidget()->hasDownloadViews();
            stylesInLoop = QFontDatabase().styles(QStringLiteral("Poppins"));
            // The products page, due now.
            if (QTimer *timer = window.findChild<QTimer *>(QStringLiteral("midProductsPageTimer")))
                timer->start(0);
            while (window.findChild<QTimer *>(QStringLiteral("midProductsPageTimer")) && wait.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QCoreApplication::processEvents();
            engineInLoop = WebBridge::isWebProfileReady();
            pagesInLoop = pagesInLoop || window.midWidget()->hasPages();
            WebBridge *bridge = WebBridge::Instance();
            bridgePages = bridge->pageIds();
            webPages = bridge->findChildren<QWebEnginePage *>().size();
            for (QWidget *widget : QApplication::topLevelWidgets())
                webPages += widget->findChildren<QWebEnginePage *>().size();
            for (int pageId : {int(WebBridge::kPlayerPageId), int(WebBridge::kExternalPageId),
                               int(WebBridge::kProductPageId), int(WebBridge::kSitesBlockPageId)}) {
                if (bridge->isWaitingForFirstUse(pageId))
                    waiting << pageId;
            }
            storage = WebBridge::webProfile()->persistentStoragePath();
        });
        MainMidWidget::setStartDelays(500, 1000);
        QVERIFY(state.reached);
        QVERIFY(!pagesBeforeLoop);
        QVERIFY(!pagesAtPaint);
        QVERIFY(!pagesInLoop);
        QVERIFY(!engineBeforeLoop);
        QVERIFY(!engineAtPaint);
        QVERIFY(!engineInLoop);
        QVERIFY2(!stylesAtPaint.contains(QStringLiteral("Italic")), qPrintable(stylesAtPaint.join(',')));
        QCOMPARE(storage, StoragePath::webEngineStoragePath());
        QCOMPARE(bridgePages, QList<int>());
        QCOMPARE(webPages, 0);
        QCOMPARE(waiting, QList<int>());
        // The upright faces are there for the first frame; the italic ones
        // (no widget of it uses them) come after it.
        QVERIFY2(uprightBeforeLoop.contains(QStringLiteral("Regular")), qPrintable(uprightBeforeLoop.join(',')));
        QVERIFY2(uprightBeforeLoop.contains(QStringLiteral("SemiBold")), qPrintable(uprightBeforeLoop.join(',')));
        QVERIFY2(!uprightBeforeLoop.contains(QStringLiteral("Italic")), qPrintable(uprightBeforeLoop.join(',')));
        QVERIFY2(stylesInLoop.contains(QStringLiteral("Italic")), qPrintable(stylesInLoop.join(',')));
        QVERIFY2(stylesInLoop.contains(QStringLiteral("Bold Italic")), qPrintable(stylesInLoop.join(',')));
        // The upright faces are registered on a pool thread; start-up waits
        // for all of them before it makes the window, whose text is laid out
        // in the brand's family.
        QCOMPARE(state.poppinsAtBirth.size(), 9);
        QVERIFY2(!state.poppinsAtBirth.join(',').contains(QStringLiteral("Italic")),
                 qPrintable(state.poppinsAtBirth.join(',')));
        QCOMPARE(state.openSansAtBirth.size(), 3);
        QCOMPARE(state.windowFontFamily, QStringLiteral("Poppins"));
    }

    void isStartedOnBoot_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("onBoot");

        QTest::newRow("only -m") << QStringList{"-m"} << true;
        QTest::newRow("after the program") << QStringList{"/app/Songvane", "-m"} << true;
        QTest::newRow("after other arguments") << QStringList{"/app/Songvane", "-x", "file", "-m"} << true;
        QTest::newRow("none") << QStringList{"/app/Songvane"} << false;
        QTest::newRow("empty list") << QStringList{} << false;
        QTest::newRow("upper case") << QStringList{"/app/Songvane", "-M"} << false;
        QTest::newRow("two hyphens") << QStringList{"/app/Songvane", "--m"} << false;
        QTest::newRow("more letters") << QStringList{"/app/Songvane", "-min"} << false;
        QTest::newRow("trailing blank") << QStringList{"/app/Songvane", "-m "} << false;
        QTest::newRow("inside another") << QStringList{"/app/Songvane", "x-m"} << false;
    }

    void isStartedOnBoot()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, onBoot);
        QCOMPARE(::isStartedOnBoot(arguments), onBoot);
    }

    // A start at log-in leaves only the tray icon (the window minimised
    // where no tray shows it); any other start shows the window. Both reach the loop with every service up.
    void windowByArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("atLogin");

        QTest::newRow("-m") << QStringList{"/app/Songvane", "-m"} << true;
        QTest::newRow("-m after others") << QStringList{"/app/Songvane", "-v", "-m"} << true;
        QTest::newRow("plain") << QStringList{"/app/Songvane"} << false;
        QTest::newRow("look-alike") << QStringList{"/app/Songvane", "-M"} << false;
    }

    void windowByArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, atLogin);

        TestHttpServer server;
        installDevServerRoutes(server);
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        Config::Instance()->setConfigKeyValue(kClearWebCacheKey, QStringLiteral("1"));

        const LoopState state = runToLoop(arguments);
        QVERIFY(state.reached);
        const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
        QCOMPARE(state.windowVisible, !atLogin || !tray);
        QCOMPARE(state.windowMinimized, atLogin && !tray);
        QCOMPARE(state.autoOpen, atLogin);
        QCOMPARE(state.clearWebCacheFlag, atLogin ? QStringLiteral("0") : QStringLiteral("1"));
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QVERIFY(state.trayShown);
        QVERIFY(state.maskFollowsBlocks);
        QVERIFY(state.wrapperAlive);
        // The wrapper lives exactly as long as the run.
        QCOMPARE(Quarrioutil::Instance(), nullptr);
        QCOMPARE(server.requestCount(kConfigPath), 1);
        QCOMPARE(LRCUrlConfig::Instance()->argProductName(), QStringLiteral("Songvane"));
    }

    // Style sheet, fonts, application font, database, interface language and
    // analytics are in place before the window is made; the city look-up
    // finishes in the background.
    void servicesReadyBeforeTheWindow()
    {
        TestHttpServer server;
        installDevServerRoutes(server);
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        QCOMPARE(StoragePath::lan(QStringLiteral("de")), QStringLiteral("de"));
        GAnalytics::instance()->enable(false);
        GAnalytics::instance()->setSendInterval(1);
        GAnalytics::instance()->setLogLevel(GAnalytics::Error);

        QStringList families;
        QFont applicationFont;
        QString styleSheet;
        QString language;
        QString pagesLanguage;
        const LoopState state = runToLoop({QStringLiteral("/app/Songvane")}, [&](MainWindow &) {
            families = QFontDatabase().families();
            applicationFont = QApplication::font();
            styleSheet = qApp->styleSheet();
            language = LinkTranslatorManage::Instance()->currentLanguage();
            pagesLanguage = WebBridge::Instance()->lan();
        });
        QVERIFY(state.reached);
        QVERIFY(families.contains(QStringLiteral("Poppins")));
        QVERIFY(families.contains(QStringLiteral("Open Sans")));
        QCOMPARE(applicationFont.families(), (QStringList{"Poppins", "PingFangSC-Regular"}));
        QCOMPARE(applicationFont.pixelSize(), 12);
        QCOMPARE(applicationFont.hintingPreference(), QFont::PreferNoHinting);
        QVERIFY(!styleSheet.isEmpty());
        QVERIFY(QFileInfo::exists(StoragePath::defaultStoragePath()));
        QVERIFY(QFileInfo::exists(StoragePath::defaultDBPathName()));
        QVERIFY(Database::Instance()->getDbVersion() >= 13);
        // The data folder and the database are the user's alone.
        QCOMPARE(QFileInfo(StoragePath::defaultAppDataPath()).permissions() & kGroupOrOther, QFile::Permissions());
        QCOMPARE(QFileInfo(StoragePath::defaultDBPathName()).permissions() & kGroupOrOther, QFile::Permissions());
        QCOMPARE(QFileInfo(StoragePath::languageFilePath()).permissions() & kGroupOrOther, QFile::Permissions());
        QCOMPARE(startupFontFiles().size(), 21);
        QCOMPARE(language, QStringLiteral("de"));
        QCOMPARE(pagesLanguage, QStringLiteral("de"));
        QVERIFY(GAnalytics::instance()->isEnabled());
        QCOMPARE(GAnalytics::instance()->sendInterval(), 3000);
        QCOMPARE(GAnalytics::instance()->logLevel(), GAnalytics::Debug);
        QTRY_COMPARE(ReportAnIssue::m_city, QStringLiteral("Springfield"));
        QCOMPARE(StoragePath::lan(QStringLiteral("en")), QStringLiteral("en"));
    }

    void analyticsClientId_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("first run") << QString();
        QTest::newRow("kept from before") << QStringLiteral("{0b6e7c02-4a6f-4f87-9d3c-1d2c3b4a5f60}");
        QTest::newRow("any stored text") << QStringLiteral("legacy-client");
    }

    void analyticsClientId()
    {
        QFETCH(QString, stored);

        TestHttpServer server;
        installDevServerRoutes(server);
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        Config::Instance()->setGAClientId(stored);

        QVERIFY(runToLoop({QStringLiteral("/app/Songvane")}).reached);
        const QString id = Config::Instance()->getConfigValue(kClientIdKey);
        if (stored.isEmpty())
            QVERIFY2(isBracedUuid(id), qPrintable(id));
        else
            QCOMPARE(id, stored);

        // The next start uses the same id.
        QVERIFY(runToLoop({QStringLiteral("/app/Songvane")}).reached);
        QCOMPARE(Config::Instance()->getGAClientId(), id);
    }

    // The loop may end without the application's own quit (the last window
    // closed, the session ends): the download library still ends its tasks
    // while its wrapper exists, since a library thread may hold the wrapper.
    void libraryEndsItsTasksBeforeTheWrapperGoes()
    {
        static int terminations = 0;
        static bool wrapperAlive = false;
        FakeQuarrioLibrary::instance().reset();
        QuarrioFunctions table = FakeQuarrioLibrary::instance().table();
        table.terminationAll = [] {
            ++terminations;
            wrapperAlive = Quarrioutil::Instance() != nullptr;
        };
        Quarrioutil::setLibraryFunctions(&table);
        const LoopState state = runToLoop({QStringLiteral("/app/Songvane")});
        Quarrioutil::setLibraryFunctions(nullptr);
        QVERIFY(state.reached);
        QCOMPARE(terminations, 1);
        QVERIFY(wrapperAlive);
        QVERIFY(!Quarrioutil::Instance());
    }

    // The base layer reaches what start-up makes above it through what
    // start-up wires: LinkHelpers' list questions and the advertisement
    // service's product arguments, the search page's copy of the download
    // quality, and killApp's steps for the web pages and the library.
    void baseLayerReachesTheLayersAboveThroughStartUp()
    {
        TestHttpServer server;
        installDevServerRoutes(server);
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        static int terminations = 0;
        terminations = 0;
        FakeQuarrioLibrary::instance().reset();
        QuarrioFunctions table = FakeQuarrioLibrary::instance().table();
        table.isSearchlistUrl = [](const char *url) { return QByteArray(url).contains("/playlist?") ? 1 : 0; };
        table.terminationAll = [] { ++terminations; };
        Quarrioutil::setLibraryFunctions(&table);

        bool listLinks = false;
        bool singleLinks = true;
        QString adArguments;
        QStringList scripts;
        bool adDeleted = false;
        QList<int> pagesAfterKill{-1};
        int terminationsByKill = -1;
        int loopCode = -1;
        const LoopState state = runToLoop({QStringLiteral("/app/Songvane")}, [&](MainWindow &) {
            listLinks = is_playlist_url(QStringLiteral("https://v.example/playlist?list=A"));
            singleLinks = is_playlist_url(QStringLiteral("https://v.example/watch?v=1"));
            adArguments = Ad::adUrlData();

            QSignalSpy pageScripts(WebBridge::Instance(), &WebBridge::toRunJs);
            WebFunctions::setSearchPageReady(true);
            Config::Instance()->setSettingDownloadQuality(720);
            WebFunctions::setSearchPageReady(false);
            for (const QList<QVariant> &script : qAsConst(pageScripts))
                scripts << QStringLiteral("%1: %2").arg(script.value(0).toInt()).arg(script.value(1).toString());

            QPointer<Ad> ad = Ad::Instance();
            WebBridge::Instance()->registerPage(12345, new QObject);
            // Run inside a loop, as the application runs it: the loop ends.
            QTimer::singleShot(0, [&] {
                Config::Instance()->killApp();
                adDeleted = ad.isNull();
                pagesAfterKill = WebBridge::Instance()->pageIds();
                terminationsByKill = terminations;
            });
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
            guard.start(10000);
            loopCode = QCoreApplication::exec();
        });
        Quarrioutil::setLibraryFunctions(nullptr);

        QVERIFY(state.reached);
        QVERIFY(listLinks);
        QVERIFY(!singleLinks);
        QCOMPARE(adArguments, QStringLiteral("product=Songvane&platform=mac"));
        QCOMPARE(scripts, QStringList{QStringLiteral("2: window.downloadDefaultQuality(\"720\");")});
        QVERIFY(adDeleted);
        QCOMPARE(pagesAfterKill, QList<int>());
        QCOMPARE(terminationsByKill, 1);
        QCOMPARE(loopCode, 0);
        // And once more after the loop, while the wrapper exists.
        QCOMPARE(terminations, 2);
    }

    // A configuration server that never answers holds start-up for the
    // time limit only; the configuration arrives later from a retry.
    void silentConfigurationServer()
    {
        TestHttpServer server;
        installDevServerRoutes(server);
        HttpResponse silent;
        silent.neverAnswer = true;
        server.route("POST", kConfigPath, silent);
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        LRCUrlConfig::Instance()->resetForTest();  // configured by an earlier start
        LRCUrlConfig::Instance()->setTimeoutMs(600);
        LRCUrlConfig::Instance()->setRetryDelayMs(100);

        bool retryPending = false;
        bool retried = false;
        const LoopState state = runToLoop({QStringLiteral("/app/Songvane")}, [&](MainWindow &) {
            retryPending = LRCUrlConfig::Instance()->isRetryPending();
            installDevServerRoutes(server);  // the next attempt is answered
            retried = server.waitForRequests(kConfigPath, 2, 5000);
        });
        LRCUrlConfig::Instance()->setTimeoutMs(3000);
        LRCUrlConfig::Instance()->setRetryDelayMs(2000);

        QVERIFY(state.reached);
        QVERIFY2(state.msToLoop >= 550, qPrintable(QString::number(state.msToLoop)));
        QVERIFY(retryPending);
        QVERIFY(retried);
        QVERIFY(!LRCUrlConfig::Instance()->isRetryPending());
    }

    // With nothing listening the fetch fails at once and start-up goes on;
    // the retry later reaches a server that has come up meanwhile.
    void refusedConfigurationServer()
    {
        Endpoints::setAllOrigins(QStringLiteral("http://127.0.0.1:1"));
        // A limit far above what the whole start-up takes even on a loaded
        // machine, so that waiting for it cannot pass for a slow start.
        LRCUrlConfig::Instance()->resetForTest();  // configured by an earlier start
        LRCUrlConfig::Instance()->setTimeoutMs(30000);
        LRCUrlConfig::Instance()->setRetryDelayMs(300);

        TestHttpServer server;
        installDevServerRoutes(server);
        QVERIFY(server.listen(true));
        bool retryPending = false;
        bool retried = false;
        const LoopState state = runToLoop({QStringLiteral("/app/Songvane")}, [&](MainWindow &) {
            retryPending = LRCUrlConfig::Instance()->isRetryPending();
            Endpoints::setAllOrigins(server.url());
            retried = server.waitForRequests(kConfigPath, 1, 5000);
        });
        LRCUrlConfig::Instance()->setTimeoutMs(3000);
        LRCUrlConfig::Instance()->setRetryDelayMs(2000);

        QVERIFY(state.reached);
        QVERIFY2(state.msToLoop < 15000, qPrintable(QString::number(state.msToLoop)));
        QVERIFY(retryPending);
        QVERIFY(retried);
    }

    void waysOutEndInOrder_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QStringList>("steps");

        const QStringList whole{"tearDownPlayer", "tearDownMiddleArea", "killApp"};
        QTest::newRow("SIGTERM") << "SIGTERM" << whole;
        QTest::newRow("SIGINT") << "SIGINT" << whole;
        // The session manager's last message comes as a Quit event.
        QTest::newRow("session's end") << "quit event" << whole;
        // An update's install ends the loop through killApp alone: the player
        // and the middle area end after the loop, before the window goes.
        QTest::newRow("update's install") << "killApp" << QStringList{"tearDownPlayer", "tearDownMiddleArea"};
    }

    // Every way out leaves the event loop with status 0 through the
    // window's tear-down, without a question, while the window stands, and
    // the rows queued last are in the database afterwards.
    void waysOutEndInOrder()
    {
        QFETCH(QString, way);
        QFETCH(QStringList, steps);
        TestHttpServer server;
        installDevServerRoutes(server);
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        FakeQuarrioLibrary::instance().reset();
        QuarrioFunctions table = FakeQuarrioLibrary::instance().table();
        Quarrioutil::setLibraryFunctions(&table);

        QStringList ran;
        QStringList asked;
        ModalAnswer::setAnswerer([&](QDialog *dialog) {
            asked << QString::fromLatin1(dialog->metaObject()->className());
            dialog->reject();
        });
        int loopCode = -1;
        int rowId = 0;
        const QString setting = QStringLiteral("quit test %1").arg(way);
        const LoopState state = runToLoop({QStringLiteral("/app/Songvane")}, [&](MainWindow &window) {
            ShutdownSequence *sequence = window.shutdownSequence();
            ShutdownSequence::Steps wrapped = sequence->steps();
            const auto wrap = [&](const char *name, std::function<void()> step) {
                return [&ran, &window, name, step] {
                    // The window is whole while its parts end.
                    ran << QString::fromLatin1(name) + (window.playerWidget() && window.midWidget() ? "" : "@gone");
                    if (step)
                        step();
                };
            };
            wrapped.tearDownPlayer = wrap("tearDownPlayer", wrapped.tearDownPlayer);
            wrapped.tearDownMiddleArea = wrap("tearDownMiddleArea", wrapped.tearDownMiddleArea);
            wrapped.killApp = wrap("killApp", wrapped.killApp);
            sequence->setSteps(wrapped);

            Config::Instance()->setConfigKeyValue(QStringLiteral("quit_test"), setting);
            rowId = Database::Instance()->libraryWithSnapshotInsert(
                QString(), QString(), 0, 0, 0, setting, 1, QStringLiteral("mp3"), QString(), 1,
                StoragePath::Instance()->locationId(QString()), QStringLiteral("music/quit.mp3"),
                QStringLiteral("00:01"), QString(), QString(), 0, 1, QString());
            QTimer::singleShot(0, [&] {
                if (way == QLatin1String("SIGTERM"))
                    ::raise(SIGTERM);
                else if (way == QLatin1String("SIGINT"))
                    ::raise(SIGINT);
                else if (way == QLatin1String("quit event")) {
                    QEvent quit(QEvent::Quit);
                    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
                } else {
                    Config::Instance()->killApp();
                }
            });
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
            guard.start(60000);
            loopCode = QCoreApplication::exec();
        });
        ModalAnswer::setAnswerer({});
        Quarrioutil::setLibraryFunctions(nullptr);

        QVERIFY(state.reached);
        QCOMPARE(loopCode, 0);
        QCOMPARE(ran, steps);
        QCOMPARE(asked, QStringList());
        QCOMPARE(Config::Instance()->getConfigValue(QStringLiteral("quit_test")), setting);
        QVERIFY(rowId > 0);
        const LibraryItemPtr stored = Database::Instance()->libraryGetByFileId(rowId);
        QVERIFY(stored);
        QCOMPARE(stored->title, setting);
    }
};

SONGVANE_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
