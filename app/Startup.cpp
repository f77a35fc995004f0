#include "app/Startup.h"

#include "account/User.h"
#include "browser/WebBridge.h"
#include "browser/WebFunctions.h"
#include "core/ReaderPool.h"
#include "core/Ad.h"
#include "core/AppInfo.h"
#include "core/Config.h"
#include "core/FirstPaint.h"
#include "core/GAnalytics.h"
#include "core/GlobalApplication.h"
#include "core/InitSkin.h"
#include "core/LinkHelpers.h"
#include "core/LinkTranslatorManage.h"
#include "core/NulTerminatedText.h"
#include "core/OutsidePicture.h"
#include "core/ProcessExit.h"
#include "core/QuitRequests.h"
#include "core/SingleInstance.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "data/Database.h"
#include "downloads/ReportAnIssue.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "lyrics/AudioFileParseWork.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/LRCUrlConfig.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ShutdownSequence.h"
#include "platform/SoundServerLink.h"
#include "workspace/CoverThumbnails.h"
#include "workspace/player/DecodeSession.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QFont>
#include <QFuture>
#include <QMessageBox>
#include <QPointer>
#include <QSharedPointer>
#include <QSystemTrayIcon>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <limits>

#include <unistd.h>

// Lifetimes of what start-up brings into being, in order of creation. Every
// one of them lives in the GUI thread.
//
//   GlobalApplication       songvaneMain's stack; destroyed last
//   jsInfo, colorInfo, urlInfo, SouceInfo   InitSkin(); never freed
//   SingleInstance          runStartup's stack: the data folder's lock and
//                           the socket later starts ask to show the window
//                           on; claimed before anything else touches the
//                           network or the data folder's files (a later
//                           start ends here, before the database is
//                           opened); released last in runStartup
//   QuitRequests            runStartup's stack: SIGTERM, SIGINT, SIGHUP and the
//                           session manager's requests, turned into the
//                           main window's orderly quit once it exists
//                           (one that comes before waits for it)
//   LRCUrlConfig            client configuration; never freed
//   FirstPaint              a window to be shown (not at log-in): from
//                           here on, what its first frame does not need
//                           waits for its first paint
//   font faces              the upright ones registered on a pool thread
//                           from here on, waited for before the main
//                           window; the italic ones after the first paint
//   storage folder          StoragePath::defaultStoragePath()
//   Quarrioutil             shared pointer held here; released after the window
//   CookiesManage           made by the wrapper's constructor; never freed
//     (connectCoreToDownloadLibrary: LinkHelpers and Ad reach the wrapper)
//   WebBridge -> Config -> Database (and its insert worker)   never freed;
//                           the web engine (the default web profile) starts
//                           with the first web page made or web view shown,
//                           not here
//     (connectCoreToWebBridge: Config's page settings, the language keys
//     and killApp's tear-down reach the bridge and the wrapper)
//   User                    account model; restores the cached account; never freed
//   HightSpeedManage        follows the account model; never freed
//   LinkTranslatorManage    interface language; never freed
//   GAnalytics              never freed
//   MainWindow              runStartup's stack; shown, it is handed to
//                           FirstPaint (the italic faces follow its first
//                           paint)
//     MainMidWidget         the middle area, in the window's hidden download
//                           client's page; dies with the window; its pages
//                           are made when needed, and its cookie store is
//                           followed from the engine's start on
//       DataManage          the download model (with its library-data thread
//                           and batch worker), the middle area's child; dies
//                           with it
//
// Every way out ends the event loop through the main window's shutdown (the
// close button and the tray's "Exit" after their questions; a signal, the
// session's end and a "close" message without them) or, for an update's
// install, through killApp alone; whichever it was, the player bar and the
// middle area are torn down while the window still stands
// (ShutdownSequence::finishAfterEventLoop), and the exit status is 0.
// Tear-down after the event loop, in this order: the main window (with it
// the middle area and the download model, which stops its threads, the
// thumbnail loader, the play queue's worker, and the lyrics workspace,
// which stops an import under way and joins its thread), the picture
// thread, the cover thumbnails' decoding, the web bridge's notification
// worker, any import left, the download library's tasks (ended whichever
// way the loop ended: a library thread may hold the wrapper), the lyrics
// store's dispatcher (the match waiting for the server given up) and
// writer pool, the wrapper of the download library, the idle reader
// processes, the drain
// of library rows still queued for the database and the checkpoint of its
// write-ahead log, the data folder's lock, the sound server's link (its
// thread never waits for the server, so a server held still holds nothing
// up), the application object (which joins Qt's shared pool).
// The other singletons are not freed; the process ends with them. No thread
// of ours runs on into the static destructors, and what one that outlived
// its bounded wait would touch (the imports' list, the picture pool, the
// readers' pool) is never destroyed.
//
// A process ended by exit() while the event loop runs (the X display went:
// Qt's X11 plug-in ends it so; a library) skips all of that and destroys the
// static objects under our threads. ProcessExit runs endWithoutEventLoop()
// first, on the thread that ends the process: as Qt's X11 plug-in says the
// display's connection broke, before its exit() destroys anything, or else
// from exit()'s own list. The threads are ended in the order the tear-down
// ends them (the writes under way go to their end), no window is touched
// (the display they would talk to may be gone) and no event loop turns; the
// readers end and the database is checkpointed. Its step is cleared once
// the tear-down has run.

namespace {

const char *const kStartedOnBoot = "-m";
// How long an exit() outside the event loop waits for each piece of work
// it ends (an import, a thread of the download model).
const int kExitWaitMs = 5000;
const char *const kClearWebCacheKey = "cache/clear_web_cache_flag";
// Rows still queued for the database are written within this time at exit.
const int kDatabaseDrainMs = 3000;

const char *const kFontFiles[] = {
    "OpenSans-Semibold.ttf",      "OpenSans-Light.ttf",        "OpenSans-Regular.ttf",
    "Poppins-Black.ttf",          "Poppins-BlackItalic.ttf",   "Poppins-Bold.ttf",
    "Poppins-BoldItalic.ttf",     "Poppins-ExtraBold.ttf",     "Poppins-ExtraBoldItalic.ttf",
    "Poppins-ExtraLight.ttf",     "Poppins-ExtraLightItalic.ttf", "Poppins-Italic.ttf",
    "Poppins-Light.ttf",          "Poppins-LightItalic.ttf",   "Poppins-Medium.ttf",
    "Poppins-MediumItalic.ttf",   "Poppins-Regular.ttf",       "Poppins-SemiBold.ttf",
    "Poppins-SemiBoldItalic.ttf", "Poppins-Thin.ttf",          "Poppins-ThinItalic.ttf",
};

// Shown untranslated: the translations may be what is missing.
void showSkinErrorBox()
{
    QMessageBox::critical(nullptr, QStringLiteral("Error"),
                          QStringLiteral("Something lost, please reinstall software."),
                          QMessageBox::Ok, QMessageBox::Ok);
}

// A missing style sheet is not an error: the application runs unstyled.
void applyBrandStyleSheet()
{
    const QString fileName = QStringLiteral("corvantis_%1.qss").arg(brandKey());
    QFile file(QStringLiteral(":/qss/%1").arg(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return;
    qApp->setStyleSheet(utf8UpToNul(file.readAll()));
}

void registerFont(const QString &name)
{
    const QString family = loadFontFamilyFromFiles(QStringLiteral(":/font/%1").arg(name));
    qDebug() << "strFont:" << family;
}

// The upright faces on a pool thread while start-up goes on (every
// function of the font database is thread-safe); the returned future ends
// once they are registered, and start-up waits for it before it makes the
// main window, the first widget that lays text out. The italic ones, which
// no widget of the first frame uses, in the event loop's first turn after
// the shown window's first paint.
QFuture<void> registerFonts()
{
    QStringList upright;
    QStringList italic;
    for (const QString &name : startupFontFiles())
        (name.contains(QLatin1String("Italic")) ? italic : upright) << name;
    FirstPaint::whenPainted(qApp, [italic] {
        QTimer::singleShot(0, qApp, [italic] {
            for (const QString &name : italic)
                registerFont(name);
        });
    });
    return QtConcurrent::run([upright] {
        for (const QString &name : upright)
            registerFont(name);
    });
}

// Poppins first; the second family serves the characters Poppins lacks.
QFont brandApplicationFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Poppins"), QStringLiteral("PingFangSC-Regular")});
    font.setPixelSize(12);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The download library's start argument: the data folder and the script
// archive in the bundle's resources, separated by a double quote.
QString downloadLibraryStartArgument()
{
    return StoragePath::defaultAppDataPath() + QLatin1Char('"') + QCoreApplication::applicationDirPath()
        + QStringLiteral("/../Resources/python3.zip");
}

// The analytics client id of this installation: made on the first run and
// kept in the configuration for every later one.
QString analyticsClientId()
{
    QString id = Config::Instance()->getGAClientId();
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString();
        Config::Instance()->setGAClientId(id);
    }
    return id;
}

// Events go out every 3000 ms under this installation's client id, with the
// brand's measurement id and secret.
void setUpAnalytics()
{
    GAnalytics *analytics = GAnalytics::instance();
    analytics->setClientID(analyticsClientId());
    analytics->setMeasurementId(AppInfo::Instance()->gaMeasurementIdMac());
    analytics->setApiSecret(AppInfo::Instance()->gaApiSecretMac());
    analytics->enable(true);
    analytics->setSendInterval(3000);
    analytics->setLogLevel(GAnalytics::Debug);
}

// Qt's network status watch re-reads every network interface every 10 s
// on a thread of its own for as long as any network access manager lives,
// and wakes the GUI thread with what it found. Nothing here asks for the
// network's status (a request that cannot connect fails on its own), so
// the watch looks once at start and then sleeps. Set before the first
// access manager exists.
void quietNetworkStatusWatch()
{
    qputenv("QT_BEARER_POLL_TIMEOUT", QByteArray::number(std::numeric_limits<int>::max()));
}

} // namespace

void connectCoreToDownloadLibrary()
{
    set_link_library_questions({
        [](const QString &url) {
            Quarrioutil *wrapper = Quarrioutil::Instance();
            return wrapper && wrapper->IsSearchlistUrl(url);
        },
        [](const QString &url) {
            Quarrioutil *wrapper = Quarrioutil::Instance();
            return wrapper && wrapper->IsSearchMixedUlr(url);
        },
    });

    Ad::Hooks hooks;
    hooks.connectDownloadReports = [](Ad *service) {
        Quarrioutil *engine = Quarrioutil::Instance();
        if (!engine)
            return false;
        QObject::connect(engine, &Quarrioutil::sDownloadDone, service, &Ad::onDownloadDone,
                         Qt::QueuedConnection);
        QObject::connect(engine, &Quarrioutil::sDownloadBegin, service, &Ad::onDownloadBegin,
                         Qt::QueuedConnection);
        QObject::connect(engine, &Quarrioutil::sDownloadOperateState, service, &Ad::onSDownloadOperateState,
                         Qt::QueuedConnection);
        return true;
    };
    hooks.downloadFile = [](const QString &url, const QString &path) -> std::optional<int> {
        Quarrioutil *engine = Quarrioutil::Instance();
        if (!engine)
            return std::nullopt;
        return engine->DownloadFile(url, path, QString(), false, 0, 0);
    };
    hooks.productName = [] { return LRCUrlConfig::Instance()->argProductName(); };
    hooks.platformName = [] { return LRCUrlConfig::Instance()->argPlatformName(); };
    Ad::setHooks(hooks);
}

Config::KillAppSteps applicationKillAppSteps()
{
    Config::KillAppSteps steps = Config::defaultKillAppSteps();
    steps.deleteWebPages = [] {
        if (WebBridge *bridge = WebBridge::Instance())
            bridge->deleteLaters();
    };
    steps.terminateLibrary = [] {
        if (Quarrioutil *library = Quarrioutil::Instance())
            library->TerminationAll();
    };
    return steps;
}

void connectCoreToWebBridge()
{
    Config *config = Config::Instance();
    static QMetaObject::Connection quality;
    static QMetaObject::Connection subtitles;
    QObject::disconnect(quality);
    QObject::disconnect(subtitles);
    // Direct: the page's copy changes in the setter's thread, before the
    // store's change signal, as a call from the setter would.
    quality = QObject::connect(config, &Config::sSettingDownloadQualityStored, config,
                               &WebFunctions::setDownloadDefaultQuality, Qt::DirectConnection);
    subtitles = QObject::connect(config, &Config::sSettingSubtitleLanguageStored, config,
                                 &WebFunctions::setDownloadSubtitlesLanguage, Qt::DirectConnection);

    GlobalApplication::setWebPagesLanguageFollower([](const QString &code) {
        if (WebBridge *bridge = WebBridge::Instance())
            bridge->changeLanguage(code);
    });

    config->setKillAppSteps(applicationKillAppSteps());
}

void endWithoutEventLoop(Quarrioutil *library)
{
    // The sound server's link first, so that nothing pulls from the songs'
    // sessions, whose requests end next with their readers.
    SoundServerLink::end();
    DecodeSession::endAll();
    if (!AudioFileParseWork::endAll(kExitWaitMs))
        qWarning() << "[Startup] an import did not stop in time";
    if (!OutsidePicture::endWork(kExitWaitMs))
        qWarning() << "[Startup] a picture's decoding did not end in time";
    const QCoreApplication *application = QCoreApplication::instance();
    const bool guiThread = application && QThread::currentThread() == application->thread();
    if (guiThread) {
        // What the tear-down ends with the window and after it, in its
        // order; the window itself is left standing.
        DataManage::stopThreads(kExitWaitMs);
        CoverThumbnails::endDecoding();
        Search::stopIfMade();
        if (library)
            endBackgroundWork(*library);
        else
            ID3DataManage::stopThreads();
    }
    // Every reader, also one that a thread not ended above still uses (a
    // reader made ready for the next song on the pool's threads): exit()
    // waits for no thread, and a reader left running would outlive the
    // process until it saw its input close.
    if (!reader::ReaderPool::endShared(kExitWaitMs))
        qWarning() << "[Startup] a reader did not end in time";
    if (guiThread) {
        Database::Instance()->flush(kDatabaseDrainMs);
        Database::Instance()->checkpoint();
        // Short pieces of work on Qt's shared pool (an import's log, a
        // look for vanished files, a fingerprint): exit() would wait for
        // them among the static objects' ends, after what they use.
        if (!QThreadPool::globalInstance()->waitForDone(kExitWaitMs))
            qWarning() << "[Startup] work on the shared pool did not end in time";
    }
}

void endBackgroundWork(Quarrioutil &library)
{
    // Pictures still queued are not decoded for a window that is gone; the
    // one under way ends, and with it the picture thread.
    if (!OutsidePicture::endWork(kExitWaitMs))
        qWarning() << "[Startup] a picture's decoding did not end in time";
    CoverThumbnails::endDecoding();
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->terminationAll();
    // The window's end stopped its imports; none is left to the exit.
    if (!AudioFileParseWork::endAll(kExitWaitMs))
        qWarning() << "[Startup] an import did not stop in time";
    library.TerminationAll();
    ID3DataManage::stopThreads();
}

QStringList startupFontFiles()
{
    QStringList files;
    for (const char *name : kFontFiles)
        files << QLatin1String(name);
    return files;
}

bool isStartedOnBoot(const QStringList &arguments)
{
    return arguments.contains(QLatin1String(kStartedOnBoot));
}

void prepareDisplayScaling()
{
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1.5");
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // The web engine shares its OpenGL contexts with the widgets; the
    // attribute must be set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

int runStartup(const StartupOptions &options)
{
    quietNetworkStatusWatch();
    const QStringList arguments = options.arguments.isEmpty() ? QCoreApplication::arguments()
                                                              : options.arguments;

    // Nothing may touch the network or the disk before the brand is known.
    const bool skinLoaded = options.brandFolder.isEmpty() ? InitSkin() : InitSkin(options.brandFolder);
    if (!skinLoaded) {
        showSkinErrorBox();
        return -1;
    }

    // One running copy per data folder: two would share one database and
    // hand out the same row ids. A later start asks the running copy to show
    // its window and ends here, before the network or the database.
    SingleInstance instance(StoragePath::defaultAppDataPath());
    if (!instance.claim()) {
        qDebug() << "[Startup] already running: the running copy shows its window";
        return 0;
    }
    // The data folder holds the account and the cookies: the user's alone.
    StoragePath::makeAppDataPrivate();

    // From here on a SIGTERM or SIGINT ends the application through its
    // shutdown, with the database's last rows written; one that comes
    // before the window is there waits for it.
    QPointer<MainWindow> quitTarget;
    QString quitAsked;
    QuitRequests quitRequests;
    QObject::connect(&quitRequests, &QuitRequests::quitRequested, &quitRequests, [&](const QString &why) {
        qDebug().noquote() << "[Startup] asked to end by" << why;
        quitAsked = why;
        if (quitTarget)
            quitTarget->quitApplication();
    });
    quitRequests.setSessionEndHandler([&](bool mayAsk) {
        const bool agreed = !quitTarget || quitTarget->agreeToSessionEnd(mayAsk);
        // What is queued for the database is kept whatever comes next.
        if (agreed && quitTarget)
            Database::Instance()->flush(kDatabaseDrainMs);
        return agreed;
    });

    // Blocks for at most its time limit; on failure it retries on its own
    // once the event loop runs.
    LRCUrlConfig::Instance()->getUrlConfig();

    applyBrandStyleSheet();
    const bool startedOnBoot = isStartedOnBoot(arguments);
    // A window to be shown: what its first frame does not need waits for
    // that frame from here on.
    if (!startedOnBoot)
        FirstPaint::expect();
    QFuture<void> uprightFonts = registerFonts();
    const QFont applicationFont = brandApplicationFont();
    QApplication::setFont(applicationFont);

    const QString libraryStart = downloadLibraryStartArgument();
    StoragePath::defaultStoragePath();
    QSharedPointer<Quarrioutil> quarrio(new Quarrioutil(nullptr));
    quarrio->CheckUpdateYoutbueDl(libraryStart);
    connectCoreToDownloadLibrary();

    // Registering the configuration store on the web channel creates it,
    // and with it the database; settings can be read from here on.
    WebBridge::initWebBridge(nullptr);
    connectCoreToWebBridge();
    // The account model restores the cached account from the configuration
    // and answers the wrapper's requests.
    User::Instance();
    // Made here, in the GUI thread, so that its slot runs there; it follows
    // the account model.
    HightSpeedManage::Instance(nullptr);
    // From here on (the database is there) an exit() outside the event
    // loop ends the work first; cleared at the end of the tear-down below.
    ProcessExit::setStep([library = quarrio.data()] { endWithoutEventLoop(library); });

    const QString language = StoragePath::lan(QString());
    LinkTranslatorManage::Instance()->changeLanguage(language);
    WebBridge::Instance()->changeLanguage(language);

    ReportAnIssue::getCityInfos();

    setUpAnalytics();

    if (startedOnBoot)
        Config::Instance()->setConfigKeyValue(QLatin1String(kClearWebCacheKey), QStringLiteral("0"));

    // Every path from the fonts' start comes here: no pool thread is left
    // registering fonts once the window lays its text out.
    uprightFonts.waitForFinished();

    int exitCode = 0;
    {
        MainWindow window;
        if (startedOnBoot) {
            window.setAutoOpenApp(true);
            // Only the tray icon shows; without a tray to show it the window
            // starts minimised, so that the application stays reachable.
            if (QSystemTrayIcon::isSystemTrayAvailable())
                window.hide();
            else
                window.showMinimized();
        } else {
            window.show();
            FirstPaint::watch(&window);
        }
        // Requests of later starts to show the window, also those that came
        // during start-up, reach it from here on.
        instance.startDelivering();
        quitTarget = &window;
        if (!quitAsked.isEmpty())
            window.quitApplication();
        // Told once the loop turns: from here on the application has come
        // up (what watches it from outside waits for this line).
        QTimer::singleShot(0, &window, [] { qInfo() << "[Startup] the event loop runs"; });
        exitCode = options.runEventLoop ? options.runEventLoop(window) : QApplication::exec();
        quitTarget = nullptr;
        // However the loop ended, the player stops and the middle area ends
        // its work before the window goes.
        window.shutdownSequence()->finishAfterEventLoop();
    }
    endBackgroundWork(*quarrio);
    ProcessExit::setStep([] { endWithoutEventLoop(nullptr); });
    quarrio.reset();
    // The readers the application kept idle end with it.
    reader::ReaderPool::shutdownShared();
    // Library rows still queued are written before the process ends, and
    // the write-ahead log goes into the file.
    Database::Instance()->flush(kDatabaseDrainMs);
    Database::Instance()->checkpoint();
    ProcessExit::setStep({});
    return exitCode;
}

int songvaneMain(int &argc, char **argv)
{
    prepareDisplayScaling();
    GlobalApplication app(argc, argv);
    // The data folders are named after the application.
    QCoreApplication::setOrganizationName(QStringLiteral("Songvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Songvane"));
    return endSoundBeforeExit(runStartup());
}

int endSoundBeforeExit(int exitCode)
{
    // The window is gone and everything written: the link's thread ends
    // before the static objects do, waiting for no sound server.
    SoundServerLink::end();
    return exitCode;
}
