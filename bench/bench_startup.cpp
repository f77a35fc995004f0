// Start-up to the event loop, in a fresh process with a new database each
// time: once with the configuration server refusing the connection (shown,
// and started at log-in with only the tray icon) and once with it silent
// (the fetch then waits out its 3000 ms limit). Beside them, as the
// baseline, a bare main window holding one web view, started the same way
// in the same run: the least any window with a web view costs. Also the
// registration of the 21 start-up fonts on its own, and the main window's
// construction (with the real lyrics workspace) and first show within a
// start-up.
//
// Beside the start-ups, the same start-ups with the player bars' media
// players made with the bars, as the application made them before they were
// made on first use: the figure that change saves, measured in the same run.
// And the window shown in a home an earlier start set up, as every start but
// the first finds it (the database exists; making its tables is a first
// start's work).
//
// Then the shown window to a frame on the screen, beside the bare window
// to a frame on the screen showing a page of the same kind (a title bar, a
// menu, three cards with a title and a line each) that its web view loads
// from a loopback server, both timed from the process's start (the clock
// of the start-ups above starts in main and stops when show() returns,
// before the web engine of the bare window has started and before any
// window is painted), and both left idle for 15 s: the number of processes
// of each process tree and its proportional set size (PSS), with the web
// pages the application made meanwhile. Run under Xvfb
// (QT_QPA_PLATFORM=xcb xvfb-run -a) for figures a desktop would see.
//
// Then the window shown to a frame on the screen in a home whose download
// library holds 100,000 songs (their files present, each row with its link
// stored enciphered), beside the same start in a home with an empty
// library, each from the process's start, with the process tree's CPU time
// in its first 10 s (sampled from outside; ended threads and reaped
// children included) and the time the library's load ended.
// `bench_startup library-run [ROUNDS]` runs this part alone.
//
// Last, on an X display, the keys a user types into the Lyrics Search box,
// sent from outside through the X server (one every 80-160 ms, letters
// and back-spaces): through the first 30 s after the window's first frame
// and again for 10 s once it has settled, 60 s after it. For each key the
// time from its leaving the sender to the paint of the box that shows it,
// and the keys that never reached the box; also the GUI thread's stalls
// over 100 ms in that run.
//
// Run without arguments; each measurement runs in a copy of this program
// started with the case's name.
#include "bench/BenchLoad.h"
#include "bench/BenchLibrary.h"
#include "bench/BenchProcessTree.h"
#include "bench/BenchXKeys.h"
#include "browser/WebBridge.h"
#include "core/Endpoints.h"
#include "core/GlobalApplication.h"
#include "app/Startup.h"
#include "core/SystemHelpers.h"
#include "engine/DataManage.h"
#include "mainwindow/MainWindow.h"
#include "tests/support/RunQueueWait.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "workspace/LRCMainWindow.h"
#include "workspace/player/PcmOutput.h"
#include "workspace/player/ReaderPlayerBackend.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <time.h>

namespace {

const char *const kRefused = "refused";
const char *const kRefusedShown = "shown";
// The window shown in a home an earlier start set up (its database and
// settings exist), as every start but the first meets it; the home follows
// the case's name.
const char *const kShownAgain = "again";
const char *const kBare = "bare";
const char *const kSilent = "silent";
const char *const kFonts = "fonts";
const char *const kWindow = "window";
// The window shown, to its first paint; the bare window the same way.
const char *const kPainted = "painted";
const char *const kBarePainted = "bare-painted";
// The window shown and left idle; the bare window the same way.
const char *const kIdle = "idle";
const char *const kBareIdle = "bare-idle";
const int kIdleMs = 15000;
// The window shown, to a frame on the screen, timed from the process's
// start; the bare window the same way, showing its page.
const char *const kFrame = "frame";
const char *const kBareFrame = "bare-frame";
// The window shown, the Lyrics Search box focused, the keys timed.
const char *const kKeys = "keys";
// Only the key run, or only the frames (a parent's run of its own).
const char *const kKeysRun = "keys-run";
const char *const kFramesRun = "frames-run";
// The window shown in a kept home (the home follows the case's name), to a
// frame on the screen, then left alone until kLibraryStayMs after start; a
// home made for it (its library's size follows); and the runs of those
// alone.
const char *const kLibraryFrame = "library-frame";
const char *const kPrepareHome = "prepare";
const char *const kLibraryRun = "library-run";
const int kLibraryRecords = 100000;
const int kLibraryFolders = 200;
// The process tree's CPU time is read this long after the process started.
const int kCpuWindowMs = 10000;
const int kLibraryStayMs = 10500;
// The key run: the first phase from the first frame, the settled one from
// kSettledFromMs after it; the window ends kKeysEndMs after its frame.
const int kFirstPhaseMs = 30000;
const int kSettledFromMs = 60000;
const int kSettledPhaseMs = 10000;
const int kKeysEndMs = 73000;
// A stall: the GUI thread not back in its event loop for this long.
const int kStallMs = 100;
// Suffix of a case whose media players are made with their bars.
const char *const kEagerPlayer = "+player";

// The player bars' media players made with the bars, not on first use.
void makePlayersEagerly()
{
    PlayerBackend::setFactory([](QObject *parent) {
        // What the first play asks of the audio system, asked now.
        PcmOutput::preferredRate();
        return new ReaderPlayerBackend(parent);
    });
}

void report(qint64 ms)
{
    std::printf("RESULT %lld\n", static_cast<long long>(ms));
    std::fflush(stdout);
}

// Reports the time of the first paint of a widget of `window` (the window
// itself, or a child covering it), then ends the event loop.
class FirstPaintClock : public QObject
{
public:
    FirstPaintClock(QWidget *window, const QElapsedTimer &clock)
        : m_window(window)
        , m_clock(clock)
    {
        qApp->installEventFilter(this);
    }
    ~FirstPaintClock() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            m_done = true;
            report(m_clock.elapsed());
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    QWidget *m_window;
    const QElapsedTimer &m_clock;
    bool m_done = false;
};

// After the idle time: the process tree's size and PSS, and the web pages
// the application made; then ends the event loop.
void reportIdleTreeLater()
{
    QTimer::singleShot(kIdleMs, qApp, [] {
        const int processes = processTree().size();
        const qint64 pss = treeKb("smaps_rollup", "Pss:");
        std::printf("PROCESSES %d\nPSS %lld\n", processes, static_cast<long long>(pss));
        QStringList pages;
        if (WebBridge *bridge = WebBridge::Instance()) {
            for (int id : bridge->pageIds())
                pages << QStringLiteral("0x%1").arg(id, 0, 16);
        }
        std::printf("PAGES %s\n", pages.isEmpty() ? "none" : qPrintable(pages.join(QLatin1Char(','))));
        report(0);
        QCoreApplication::quit();
    });
}

// Prints "FRAME" and the monotonic clock once the first paint of a widget
// of `window` has been handed to the display (in the event loop's turn
// after the paint), then ends the event loop unless told not to.
class FrameClock : public QObject
{
public:
    explicit FrameClock(QWidget *window, bool quitAtFrame = true)
        : m_window(window)
        , m_quitAtFrame(quitAtFrame)
    {
        qApp->installEventFilter(this);
    }
    ~FrameClock() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            m_done = true;
            QTimer::singleShot(0, qApp, [quit = m_quitAtFrame] {
                std::printf("FRAME %lld\n", static_cast<long long>(benchMonotonicUs()));
                std::fflush(stdout);
                if (quit)
                    QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    QWidget *m_window;
    bool m_quitAtFrame;
    bool m_done = false;
};

// The page of the bare window: what the lyrics window's first frame holds,
// in HTML; once loaded, it says so after its second animation frame, when
// its first frame has been drawn.
const char kBarePage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Lyrics</title><style>
body { margin: 0; font-family: sans-serif; background: #f5f6f8; }
header { height: 48px; background: #1c8dfc; color: #fff; display: flex; align-items: center; padding: 0 16px; }
nav { position: absolute; top: 48px; bottom: 0; width: 200px; background: #fff; }
nav div { padding: 14px 20px; color: #333; }
main { margin-left: 220px; padding: 40px; display: flex; gap: 24px; }
.card { width: 260px; height: 300px; background: #fff; border-radius: 12px; padding: 24px; box-sizing: border-box; }
.card h2 { font-size: 20px; } .card p { color: #797979; font-size: 14px; }
.card button { margin-top: 40px; padding: 10px 24px; border-radius: 20px; border: 0; background: #1c8dfc; color: #fff; }
</style></head><body>
<header>Lyrics</header>
<nav><div>Home</div><div>Lyrics Search</div><div>Auto Match</div><div>Editor</div><div>Settings</div></nav>
<main>
<div class="card"><h2>Lyrics Search</h2><p>Easily find lyrics by searching for the song title or artist.</p><button>Search</button></div>
<div class="card"><h2>Auto Match</h2><p>Add songs and find their lyrics at once.</p><button>Add</button></div>
<div class="card"><h2>Lyrics Editor</h2><p>Write lyrics and time them to the song.</p><button>Edit</button></div>
</main>
<script>
window.addEventListener('load', function () {
    requestAnimationFrame(function () { requestAnimationFrame(function () { console.log('bench-frame'); }); });
});
</script>
</body></html>)";

// The bare window's page: reports the page's first drawn frame as the
// window's frame on the screen.
class BareFramePage : public QWebEnginePage
{
public:
    explicit BareFramePage(QObject *parent)
        : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent)
    {
    }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                  const QString &) override
    {
        if (m_done || message != QLatin1String("bench-frame"))
            return;
        m_done = true;
        QTimer::singleShot(0, qApp, [] {
            std::printf("FRAME %lld\n", static_cast<long long>(benchMonotonicUs()));
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }

private:
    bool m_done = false;
};

// In the key run's window: the key presses that reach the Lyrics Search
// box, with the time each arrived and the time of the box's next paint,
// and the GUI thread's stalls. Prints "READY", the window's X id and the
// clock once the window's first frame is on the screen; at the end, a
// "KEY" line per key (Qt key, arrival, paint) and a "STALL" line per stall
// (start, length in ms).
class KeyRecorder : public QObject
{
public:
    KeyRecorder(QWidget *window, QWidget *box)
        : m_window(window)
        , m_box(box)
    {
        qApp->installEventFilter(this);
        m_tick.setInterval(10);
        m_tick.setTimerType(Qt::PreciseTimer);
        connect(&m_tick, &QTimer::timeout, this, [this] {
            const qint64 now = benchMonotonicUs();
            const qint64 cpu = threadCpuUs();
            const qint64 queued = threadQueuedUs();
            if (m_lastTick > 0 && now - m_lastTick > kStallMs * 1000)
                m_stalls.append({m_lastTick, (now - m_lastTick) / 1000, (cpu - m_lastCpu) / 1000,
                                 (queued - m_lastQueued) / 1000});
            m_lastTick = now;
            m_lastCpu = cpu;
            m_lastQueued = queued;
        });
    }
    ~KeyRecorder() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress && watched == m_box) {
            m_keys.append({static_cast<QKeyEvent *>(event)->key(), benchMonotonicUs(), -1});
        } else if (type == QEvent::Paint && watched == m_box) {
            const qint64 now = benchMonotonicUs();
            for (int i = m_keys.size() - 1; i >= 0 && m_keys.at(i).painted < 0; --i)
                m_keys[i].painted = now;
        } else if (!m_ready && type == QEvent::Paint && watched->isWidgetType()
                   && static_cast<QWidget *>(watched)->window() == m_window) {
            m_ready = true;
            QTimer::singleShot(0, this, [this] { start(); });
        }
        return false;
    }

private:
    struct Key
    {
        int key;
        qint64 arrived;
        qint64 painted;
    };
    // A late tick: when the one before it came, how late this one is, the
    // CPU time the GUI thread spent in between (near the length: our own
    // work) and the time it waited, ready to run, for a CPU (near the
    // length: the machine's load); what is left it spent blocked.
    struct Stall
    {
        qint64 start;
        qint64 ms;
        qint64 cpuMs;
        qint64 queuedMs;
    };

    // The time this thread has waited for a CPU while ready to run.
    static qint64 threadQueuedUs() { return runQueueWaitNs() / 1000; }

    static qint64 threadCpuUs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    }

    void start()
    {
        const qint64 frame = benchMonotonicUs();
        m_window->activateWindow();
        std::printf("READY %llu %lld\n", static_cast<unsigned long long>(m_window->winId()),
                    static_cast<long long>(frame));
        std::fflush(stdout);
        m_lastTick = frame;
        m_lastCpu = threadCpuUs();
        m_lastQueued = threadQueuedUs();
        m_tick.start();
        QTimer::singleShot(kKeysEndMs, this, [this] { finish(); });
    }

    void finish()
    {
        for (const Key &key : qAsConst(m_keys))
            std::printf("KEY %d %lld %lld\n", key.key, static_cast<long long>(key.arrived),
                        static_cast<long long>(key.painted));
        for (const Stall &stall : qAsConst(m_stalls))
            std::printf("STALL %lld %lld %lld %lld\n", static_cast<long long>(stall.start),
                        static_cast<long long>(stall.ms), static_cast<long long>(stall.cpuMs),
                        static_cast<long long>(stall.queuedMs));
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    QWidget *m_window;
    QWidget *m_box;
    bool m_ready = false;
    QVector<Key> m_keys;
    QVector<Stall> m_stalls;
    QTimer m_tick;
    qint64 m_lastTick = 0;
    qint64 m_lastCpu = 0;
    qint64 m_lastQueued = 0;
};

enum class UntilWhen { EventLoop, FirstPaint, Idle, Frame, FrameThenStay, Keys };

int measureStartup(int argc, char **argv, bool silentServer, bool startedAtLogin = true,
                   const QString &keptHome = QString(), UntilWhen until = UntilWhen::EventLoop)
{
    QElapsedTimer elapsed;
    elapsed.start();
    TestEnvironment environment;  // fresh home: a new database
    if (!keptHome.isEmpty())
        TestEnvironment::useHome(keptHome);
    prepareDisplayScaling();
    GlobalApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Songvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Songvane"));

    TestHttpServer server;
    if (silentServer) {
        HttpResponse silent;
        silent.neverAnswer = true;
        server.route("POST", QStringLiteral("/api/cliconf/songvane"), silent);
        if (!server.listen(true))
            return 1;
        Endpoints::setAllOrigins(server.url());
    }
    // Otherwise every origin points at a closed loopback port.

    StartupOptions options;
    options.arguments = QStringList{QCoreApplication::applicationFilePath()};
    if (startedAtLogin)
        options.arguments << QStringLiteral("-m");
    options.runEventLoop = [&](MainWindow &window) {
        if (until == UntilWhen::EventLoop) {
            report(elapsed.elapsed());
            return 0;
        }
        // The window was shown before the loop; its first paint comes in it.
        if (until == UntilWhen::Idle) {
            reportIdleTreeLater();
            return QApplication::exec();
        }
        if (until == UntilWhen::Frame) {
            FrameClock clock(&window);
            return QApplication::exec();
        }
        if (until == UntilWhen::FrameThenStay) {
            // The library's load at start ends when the reader's records
            // have reached the GUI thread and been handed to the views.
            QObject::connect(DataManage::Instance(), &DataManage::sAllLibraryData, qApp, [&elapsed] {
                std::printf("LIBRARY_LOADED %lld\n", static_cast<long long>(elapsed.elapsed()));
                std::fflush(stdout);
            });
            QTimer::singleShot(qMax<qint64>(0, kLibraryStayMs - elapsed.elapsed()), qApp, &QCoreApplication::quit);
            FrameClock clock(&window, false);
            return QApplication::exec();
        }
        if (until == UntilWhen::Keys) {
            // The user's way there: the Lyrics Search page, its box
            // focused.
            auto *lyrics = window.findChild<LRCMainWindow *>();
            auto *box = window.findChild<QLineEdit *>(QStringLiteral("searchEdit"));
            if (!lyrics || !box)
                return 3;
            lyrics->onSearchBtnClicked(false);
            box->setFocus();
            KeyRecorder recorder(&window, box);
            return QApplication::exec();
        }
        FirstPaintClock clock(&window, elapsed);
        return QApplication::exec();
    };
    return runStartup(options);
}

// The baseline: the same process start (fresh home, display scaling, the
// application object), then a bare main window holding one web view, shown.
int measureBareWindow(int argc, char **argv, UntilWhen until = UntilWhen::EventLoop)
{
    QElapsedTimer elapsed;
    elapsed.start();
    TestEnvironment environment;
    prepareDisplayScaling();
    GlobalApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Songvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Songvane"));
    QMainWindow window;
    auto *view = new QWebEngineView(&window);
    window.setCentralWidget(view);
    window.resize(1260, 724);
    if (until == UntilWhen::Frame) {
        TestHttpServer server;
        HttpResponse page;
        page.headers << qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8"));
        page.body = kBarePage;
        server.route("GET", QStringLiteral("/"), page);
        if (!server.listen(true))
            return 1;
        view->setPage(new BareFramePage(view));
        view->load(QUrl(server.url() + QStringLiteral("/")));
        window.show();
        return QApplication::exec();
    }
    if (until == UntilWhen::EventLoop) {
        window.show();
        report(elapsed.elapsed());
        return 0;
    }
    if (until == UntilWhen::Idle) {
        reportIdleTreeLater();
        window.show();
        return QApplication::exec();
    }
    FirstPaintClock clock(&window, elapsed);
    window.show();
    return QApplication::exec();
}

// Notes the time of the first event that reaches the main window: its
// constructor's first child.
class WindowBirthClock : public QObject
{
public:
    explicit WindowBirthClock(const QElapsedTimer &clock)
        : m_clock(clock)
    {
        qApp->installEventFilter(this);
    }
    ~WindowBirthClock() override { qApp->removeEventFilter(this); }

    qint64 bornAt = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *) override
    {
        if (bornAt < 0 && watched->inherits("MainWindow"))
            bornAt = m_clock.elapsed();
        return false;
    }

private:
    const QElapsedTimer &m_clock;
};

// The main window, from its constructor's start until the event loop would
// run (construction and first show), within a real start-up.
int measureWindow(int argc, char **argv)
{
    TestEnvironment environment;
    prepareDisplayScaling();
    GlobalApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Songvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Songvane"));
    QElapsedTimer elapsed;
    elapsed.start();
    WindowBirthClock birth(elapsed);
    StartupOptions options;
    options.arguments = QStringList{QCoreApplication::applicationFilePath()};
    options.runEventLoop = [&](MainWindow &) {
        report(birth.bornAt < 0 ? -1 : elapsed.elapsed() - birth.bornAt);
        return 0;
    };
    return runStartup(options);
}

int measureFonts(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    QElapsedTimer elapsed;
    elapsed.start();
    int loaded = 0;
    const QStringList files = startupFontFiles();
    for (const QString &name : files)
        loaded += loadFontFamilyFromFiles(QStringLiteral(":/font/%1").arg(name)).isEmpty() ? 0 : 1;
    report(elapsed.elapsed());
    return loaded == files.size() ? 0 : 1;
}

// Runs this program with `name` and returns the lines it prints; none when
// it failed. `name` may carry arguments after a space.
QList<QByteArray> runCaseLines(const QString &name)
{
    QProcess copy;
    copy.setProcessChannelMode(QProcess::SeparateChannels);
    copy.setStandardErrorFile(QProcess::nullDevice());
    copy.start(QCoreApplication::applicationFilePath(), name.split(QLatin1Char(' ')));
    if (!copy.waitForFinished(60000) || copy.exitCode() != 0)
        return {};
    return copy.readAllStandardOutput().split('\n');
}

// The value of the line starting with `key` and a blank; `fallback` when
// there is none.
QByteArray valueOf(const QList<QByteArray> &lines, const QByteArray &key, const QByteArray &fallback = "-1")
{
    for (const QByteArray &line : lines) {
        if (line.startsWith(key + ' '))
            return line.mid(key.size() + 1);
    }
    return fallback;
}

// Runs this program with `name` and returns the figure it reports, or -1.
qint64 runCase(const QString &name)
{
    const QList<QByteArray> lines = runCaseLines(name);
    for (const QByteArray &line : lines) {
        if (line.startsWith("RESULT "))
            return line.mid(7).toLongLong();
    }
    return -1;
}

qint64 printSeries(const char *title, const QString &name, int runs)
{
    QList<qint64> figures;
    for (int i = 0; i < runs; ++i)
        figures << runCase(name);
    QList<qint64> sorted = figures;
    std::sort(sorted.begin(), sorted.end());
    QString line;
    for (qint64 ms : figures)
        line += QStringLiteral(" %1").arg(ms);
    std::printf("%-58s median %5lld ms  (runs:%s)\n", title, static_cast<long long>(sorted.at(sorted.size() / 2)),
                qPrintable(line));
    std::fflush(stdout);
    return sorted.at(sorted.size() / 2);
}

// Runs this program with `name` and returns the time from just before the
// process started to the "FRAME" it reports, in ms; -1 when none.
qint64 runFrameCase(const QString &name)
{
    QProcess copy;
    copy.setProcessChannelMode(QProcess::SeparateChannels);
    copy.setStandardErrorFile(QProcess::nullDevice());
    const qint64 started = benchMonotonicUs();
    copy.start(QCoreApplication::applicationFilePath(), name.split(QLatin1Char(' ')));
    if (!copy.waitForFinished(60000) || copy.exitCode() != 0)
        return -1;
    const qint64 frame = valueOf(copy.readAllStandardOutput().split('\n'), "FRAME").toLongLong();
    return frame > started ? (frame - started) / 1000 : -1;
}

// Runs the cases one after another, round by round, so that the load of the
// machine falls on each alike; prints each series and returns its median.
QList<qint64> printInterleaved(const QList<QPair<const char *, QString>> &cases, int runs,
                               qint64 (*run)(const QString &) = runCase)
{
    QList<QList<qint64>> figures;
    for (int c = 0; c < cases.size(); ++c)
        figures.append(QList<qint64>());
    for (int i = 0; i < runs; ++i) {
        for (int c = 0; c < cases.size(); ++c)
            figures[c] << run(cases.at(c).second);
    }
    QList<qint64> medians;
    for (int c = 0; c < cases.size(); ++c) {
        QList<qint64> sorted = figures.at(c);
        std::sort(sorted.begin(), sorted.end());
        QString line;
        for (qint64 ms : figures.at(c))
            line += QStringLiteral(" %1").arg(ms);
        std::printf("%-58s median %5lld ms  (runs:%s)\n", cases.at(c).first,
                    static_cast<long long>(sorted.at(sorted.size() / 2)), qPrintable(line));
        medians << sorted.at(sorted.size() / 2);
    }
    std::fflush(stdout);
    return medians;
}

// The bare window and the application to a frame on the screen, from the
// process's start.
void printFrames()
{
    const QList<qint64> frames = printInterleaved(
        {{"baseline: bare window, its page on the screen, from exec:", QLatin1String(kBareFrame)},
         {"start-up, window shown, a frame on the screen, from exec:", QLatin1String(kFrame)}},
        7, runFrameCase);
    if (frames.value(0) > 0)
        std::printf("to a frame on the screen against the baseline: %.2fx (target at most 1.2x)\n",
                    double(frames.value(1)) / frames.value(0));
    std::fflush(stdout);
}

void sleepUntil(qint64 us)
{
    for (qint64 now = benchMonotonicUs(); now < us; now = benchMonotonicUs()) {
        const qint64 left = us - now;
        QThread::usleep(static_cast<unsigned long>(left > 2000 ? left - 1000 : 100));
    }
}

// A home for the library cases: its download library filled with
// `records` songs (0: an empty library), as a start made earlier left it.
int prepareHome(int argc, char **argv, const QString &home, int records)
{
    TestEnvironment environment;
    TestEnvironment::useHome(home);
    GlobalApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Songvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Songvane"));
    return fillBenchLibrary(home, records, kLibraryFolders) ? 0 : 1;
}

struct LibraryStart
{
    qint64 frameMs = -1; // from just before the process started to its frame on the screen
    qint64 cpuMs = -1;   // the process tree's CPU time in its first kCpuWindowMs
    qint64 loadedMs = -1; // from the process's main to the end of its library's load
};

// Runs a library case: its frame as runFrameCase times it, and its process
// tree's CPU time kCpuWindowMs after the start, read from here.
LibraryStart runLibraryCase(const QString &name)
{
    LibraryStart figures;
    QProcess copy;
    copy.setProcessChannelMode(QProcess::SeparateChannels);
    copy.setStandardErrorFile(QProcess::nullDevice());
    const qint64 started = benchMonotonicUs();
    copy.start(QCoreApplication::applicationFilePath(), name.split(QLatin1Char(' ')));
    if (!copy.waitForStarted(10000))
        return figures;
    sleepUntil(started + qint64(kCpuWindowMs) * 1000);
    if (copy.state() == QProcess::Running)
        figures.cpuMs = treeCpuNs(copy.processId()) / 1000000;
    if (!copy.waitForFinished(60000) || copy.exitCode() != 0)
        return LibraryStart();
    const QList<QByteArray> lines = copy.readAllStandardOutput().split('\n');
    const qint64 frame = valueOf(lines, "FRAME").toLongLong();
    figures.frameMs = frame > started ? (frame - started) / 1000 : -1;
    figures.loadedMs = valueOf(lines, "LIBRARY_LOADED").toLongLong();
    return figures;
}

qint64 medianOf(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

QString runsText(const QList<qint64> &values)
{
    QString text;
    for (qint64 value : values)
        text += QStringLiteral(" %1").arg(value);
    return text;
}

// The shown window to a frame on the screen and the CPU time of its first
// 10 s, with an empty download library and with 100,000 songs, side by
// side round by round.
void printLibraryStarts(int rounds)
{
    QTemporaryDir emptyHome(QDir::tempPath() + QStringLiteral("/songvane-bench-XXXXXX"));
    QTemporaryDir libraryHome(QDir::tempPath() + QStringLiteral("/songvane-bench-XXXXXX"));
    for (const auto &home : {qMakePair(emptyHome.path(), 0), qMakePair(libraryHome.path(), kLibraryRecords)}) {
        QProcess prepare;
        prepare.setStandardErrorFile(QProcess::nullDevice());
        prepare.start(QCoreApplication::applicationFilePath(),
                      {QLatin1String(kPrepareHome), home.first, QString::number(home.second)});
        if (!prepare.waitForFinished(600000) || prepare.exitCode() != 0) {
            std::printf("the window with a download library: preparing a home failed; skipped\n");
            return;
        }
    }
    const QString cases[2] = {QLatin1String(kLibraryFrame) + QLatin1Char(' ') + emptyHome.path(),
                              QLatin1String(kLibraryFrame) + QLatin1Char(' ') + libraryHome.path()};
    const char *const titles[2] = {"window shown, empty download library:", "window shown, 100,000 downloaded songs:"};
    QList<qint64> frames[2];
    QList<qint64> cpu[2];
    QList<qint64> loaded[2];
    std::printf("the window with a download library, a frame on the screen from the process's start and the tree's "
                "CPU time in its first %d s (load %s):\n",
                kCpuWindowMs / 1000, loadAverage().constData());
    for (int round = 0; round < rounds; ++round) {
        for (int c = 0; c < 2; ++c) {
            const LibraryStart figures = runLibraryCase(cases[c]);
            frames[c] << figures.frameMs;
            cpu[c] << figures.cpuMs;
            loaded[c] << figures.loadedMs;
        }
    }
    for (int c = 0; c < 2; ++c) {
        std::printf("  %-42s frame median %5lld ms (runs:%s); CPU in the first %d s median %5lld ms (runs:%s); "
                    "library loaded at (ms):%s\n",
                    titles[c], medianOf(frames[c]), qPrintable(runsText(frames[c])), kCpuWindowMs / 1000,
                    medianOf(cpu[c]), qPrintable(runsText(cpu[c])), qPrintable(runsText(loaded[c])));
    }
    if (medianOf(frames[0]) > 0 && medianOf(cpu[0]) > 0)
        std::printf("  100,000 songs against an empty library: frame %.2fx (target at most 1.15x), CPU in the first "
                    "%d s %.2fx (target at most 1.5x)\n",
                    double(medianOf(frames[1])) / medianOf(frames[0]), kCpuWindowMs / 1000,
                    double(medianOf(cpu[1])) / medianOf(cpu[0]));
    std::printf("  load average after the library runs: %s\n", loadAverage().constData());
    std::fflush(stdout);
}

qint64 percentile(QVector<qint64> sorted, double share)
{
    if (sorted.isEmpty())
        return -1;
    std::sort(sorted.begin(), sorted.end());
    const int at = qBound(0, int(std::ceil(share * sorted.size())) - 1, int(sorted.size()) - 1);
    return sorted.at(at);
}

struct KeyPhase
{
    int sent = 0;
    int lost = 0;
    // Microseconds from the key's leaving the sender to its arrival in the
    // box and to the box's paint after it.
    QVector<qint64> arrival;
    QVector<qint64> toPaint;
};

void printPhase(const char *title, const KeyPhase &phase)
{
    std::printf("  %-36s %3d keys, lost %d; to the box's paint: p50 %5.1f ms, p95 %5.1f ms, worst %6.1f ms "
                "(arrival: p95 %5.1f ms, worst %6.1f ms)\n",
                title, phase.sent, phase.lost, percentile(phase.toPaint, 0.5) / 1000.0,
                percentile(phase.toPaint, 0.95) / 1000.0, percentile(phase.toPaint, 1.0) / 1000.0,
                percentile(phase.arrival, 0.95) / 1000.0, percentile(phase.arrival, 1.0) / 1000.0);
}

// Keys typed into the Lyrics Search box from outside the process, through
// the X server: the first 30 s after the first frame against the same keys
// once the window has settled.
void printKeyLatency(int rounds)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "xcb") {
        std::printf("keys into the Lyrics Search box: the windows are not on the X display here (platform %s; run "
                    "under QT_QPA_PLATFORM=xcb xvfb-run -a); skipped\n",
                    platform.constData());
        return;
    }
    BenchXKeys keys;
    if (!keys.isOpen()) {
        std::printf("keys into the Lyrics Search box: no X display with the test extension here (run under "
                    "QT_QPA_PLATFORM=xcb xvfb-run -a, with libxtst-dev installed); skipped\n");
        return;
    }
    struct Pattern
    {
        const char *name;
        int qtKey;
    };
    // A word typed and taken back, over and over: the box never fills up.
    const Pattern pattern[] = {{"l", Qt::Key_L},          {"y", Qt::Key_Y},          {"r", Qt::Key_R},
                               {"i", Qt::Key_I},          {"c", Qt::Key_C},          {"s", Qt::Key_S},
                               {"BackSpace", Qt::Key_Backspace}, {"BackSpace", Qt::Key_Backspace},
                               {"BackSpace", Qt::Key_Backspace}, {"BackSpace", Qt::Key_Backspace},
                               {"BackSpace", Qt::Key_Backspace}, {"BackSpace", Qt::Key_Backspace}};
    const int patternSize = int(sizeof(pattern) / sizeof(pattern[0]));
    KeyPhase all[2];
    std::printf("keys into the Lyrics Search box, sent through the X server one every 80-160 ms (load %s):\n",
                loadAverage().constData());
    for (int round = 0; round < rounds; ++round) {
        QProcess copy;
        copy.setProcessChannelMode(QProcess::SeparateChannels);
        copy.setStandardErrorFile(QProcess::nullDevice());
        copy.start(QCoreApplication::applicationFilePath(), QStringList{QLatin1String(kKeys)});
        QByteArray out;
        qint64 frame = -1;
        unsigned long window = 0;
        QElapsedTimer waiting;
        waiting.start();
        while (frame < 0 && waiting.elapsed() < 90000 && copy.state() != QProcess::NotRunning) {
            copy.waitForReadyRead(200);
            out += copy.readAllStandardOutput();
            for (const QByteArray &line : out.split('\n')) {
                const QList<QByteArray> words = line.split(' ');
                if (words.size() == 3 && words.at(0) == "READY") {
                    window = words.at(1).toULong();
                    frame = words.at(2).toLongLong();
                }
            }
        }
        if (frame < 0 || window == 0) {
            std::printf("  round %d: the window did not come up on the X display\n", round + 1);
            copy.kill();
            copy.waitForFinished();
            continue;
        }
        keys.focus(window);
        struct Sent
        {
            int qtKey;
            qint64 at;
            int phase;
        };
        QVector<Sent> sent;
        quint32 seed = 12345u + quint32(round);
        int next = 0;
        auto type = [&](qint64 from, qint64 until, int phase) {
            for (qint64 at = from; at < until;) {
                sleepUntil(at);
                const Pattern &key = pattern[next++ % patternSize];
                sent.append({key.qtKey, keys.click(key.name), phase});
                seed = seed * 1103515245u + 12345u;
                at += (80 + qint64((seed >> 16) % 81)) * 1000;
            }
        };
        type(frame + 300000, frame + qint64(kFirstPhaseMs) * 1000, 0);
        next = 0;
        type(frame + qint64(kSettledFromMs) * 1000, frame + qint64(kSettledFromMs + kSettledPhaseMs) * 1000, 1);
        copy.waitForFinished(60000);
        out += copy.readAllStandardOutput();

        struct Arrived
        {
            int qtKey;
            qint64 arrived;
            qint64 painted;
        };
        QVector<Arrived> arrived;
        struct Stall
        {
            qint64 start;
            qint64 ms;
            qint64 cpuMs;
            qint64 queuedMs;
        };
        QVector<Stall> stalls;
        for (const QByteArray &line : out.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 4 && words.at(0) == "KEY")
                arrived.append({words.at(1).toInt(), words.at(2).toLongLong(), words.at(3).toLongLong()});
            else if (words.size() == 5 && words.at(0) == "STALL")
                stalls.append({words.at(1).toLongLong(), words.at(2).toLongLong(), words.at(3).toLongLong(),
                               words.at(4).toLongLong()});
        }
        // In order: a key that did not arrive where the next one did is lost.
        KeyPhase phases[2];
        int j = 0;
        for (const Sent &key : qAsConst(sent)) {
            KeyPhase &phase = phases[key.phase];
            ++phase.sent;
            if (key.at < 0 || j >= arrived.size() || arrived.at(j).qtKey != key.qtKey) {
                ++phase.lost;
                continue;
            }
            phase.arrival.append(arrived.at(j).arrived - key.at);
            if (arrived.at(j).painted > 0)
                phase.toPaint.append(arrived.at(j).painted - key.at);
            ++j;
        }
        std::printf(" round %d (%d keys reached the box of %d sent):\n", round + 1, int(arrived.size()),
                    int(sent.size()));
        printPhase("first 30 s from the first frame:", phases[0]);
        printPhase("settled, 60-70 s after it:", phases[1]);
        QString stallText;
        for (const Stall &stall : qAsConst(stalls))
            stallText += QStringLiteral(" %1 s: %2 ms (%3 CPU, %4 waiting for a CPU);")
                             .arg((stall.start - frame) / 1e6, 0, 'f', 2)
                             .arg(stall.ms)
                             .arg(stall.cpuMs)
                             .arg(stall.queuedMs);
        std::printf("  GUI thread away from its event loop over %d ms, from the first frame (time: length in ms, "
                    "of it the thread's CPU time and its wait for a CPU):%s\n",
                    kStallMs, stallText.isEmpty() ? " none" : qPrintable(stallText));
        for (int p = 0; p < 2; ++p) {
            all[p].sent += phases[p].sent;
            all[p].lost += phases[p].lost;
            all[p].arrival += phases[p].arrival;
            all[p].toPaint += phases[p].toPaint;
        }
        std::fflush(stdout);
    }
    std::printf(" all rounds:\n");
    printPhase("first 30 s from the first frame:", all[0]);
    printPhase("settled, 60-70 s after it:", all[1]);
    const qint64 settled = percentile(all[1].toPaint, 0.95);
    if (settled > 0)
        std::printf("  p95 of the first 30 s against settled: %.2fx (target at most 1.5x); worst key %.1f ms "
                    "(target at most 100 ms); keys lost %d (target 0)\n",
                    double(percentile(all[0].toPaint, 0.95)) / settled, percentile(all[0].toPaint, 1.0) / 1000.0,
                    all[0].lost + all[1].lost);
    std::printf("load average after the key run: %s\n", loadAverage().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1) {
        QByteArray mode = argv[1];
        if (mode.endsWith(kEagerPlayer)) {
            mode.chop(int(qstrlen(kEagerPlayer)));
            makePlayersEagerly();
        }
        if (mode == kRefused)
            return measureStartup(argc, argv, false);
        if (mode == kRefusedShown)
            return measureStartup(argc, argv, false, false);
        if (mode == kShownAgain && argc > 2)
            return measureStartup(argc, argv, false, false, QFile::decodeName(argv[2]));
        if (mode == kBare)
            return measureBareWindow(argc, argv);
        if (mode == kBarePainted)
            return measureBareWindow(argc, argv, UntilWhen::FirstPaint);
        if (mode == kBareIdle)
            return measureBareWindow(argc, argv, UntilWhen::Idle);
        if (mode == kPainted)
            return measureStartup(argc, argv, false, false, QString(), UntilWhen::FirstPaint);
        if (mode == kIdle)
            return measureStartup(argc, argv, false, false, QString(), UntilWhen::Idle);
        if (mode == kFrame)
            return measureStartup(argc, argv, false, false, QString(), UntilWhen::Frame);
        if (mode == kBareFrame)
            return measureBareWindow(argc, argv, UntilWhen::Frame);
        if (mode == kKeys)
            return measureStartup(argc, argv, false, false, QString(), UntilWhen::Keys);
        if (mode == kLibraryFrame && argc > 2)
            return measureStartup(argc, argv, false, false, QFile::decodeName(argv[2]), UntilWhen::FrameThenStay);
        if (mode == kPrepareHome && argc > 3)
            return prepareHome(argc, argv, QFile::decodeName(argv[2]), atoi(argv[3]));
        if (mode == kKeysRun || mode == kFramesRun || mode == kLibraryRun) {
            QCoreApplication app(argc, argv);
            std::printf("load average (1, 5, 15 min) at start: %s; %d hardware threads\n",
                        loadAverage().constData(), QThread::idealThreadCount());
            if (mode == kKeysRun)
                printKeyLatency(argc > 2 ? qMax(1, atoi(argv[2])) : 1);
            else if (mode == kLibraryRun)
                printLibraryStarts(argc > 2 ? qMax(1, atoi(argv[2])) : 7);
            else
                printFrames();
            return 0;
        }
        if (mode == kSilent)
            return measureStartup(argc, argv, true);
        if (mode == kFonts)
            return measureFonts(argc, argv);
        if (mode == kWindow)
            return measureWindow(argc, argv);
        return 2;
    }

    QCoreApplication app(argc, argv);
    std::printf("bench_startup (each figure from a fresh process and a new database)\n");
    std::printf("load average (1, 5, 15 min) at start: %s; %d hardware threads\n", loadAverage().constData(),
                QThread::idealThreadCount());
    // The home of the "again" case: a first start (not measured) makes its
    // database and settings.
    QTemporaryDir keptHome(QDir::tempPath() + QStringLiteral("/songvane-bench-XXXXXX"));
    const QString again = QLatin1String(kShownAgain) + QLatin1Char(' ') + keptHome.path();
    if (runCase(again) < 0)
        std::printf("the first start in the kept home failed\n");
    const QList<qint64> medians = printInterleaved(
        {{"baseline: bare main window with one web view, shown:", QLatin1String(kBare)},
         {"start-up to event loop, configuration server refusing:", QLatin1String(kRefused)},
         {"the same, window shown (not started at log-in):", QLatin1String(kRefusedShown)},
         {"started at log-in, media players made with the bars:", QLatin1String(kRefused) + kEagerPlayer},
         {"shown, media players made with the bars:", QLatin1String(kRefusedShown) + kEagerPlayer},
         {"shown, database and settings of an earlier start:", again}},
        7);
    if (medians.value(0) > 0) {
        std::printf("start-up to event loop against the baseline: %.2fx started at log-in, %.2fx shown (target at "
                    "most 1.3x)\n",
                    double(medians.value(1)) / medians.value(0), double(medians.value(2)) / medians.value(0));
        std::printf("  with the media players made with the bars: %.2fx started at log-in, %.2fx shown\n",
                    double(medians.value(3)) / medians.value(0), double(medians.value(4)) / medians.value(0));
        std::printf("  shown with the database of an earlier start: %.2fx\n",
                    double(medians.value(5)) / medians.value(0));
    }

    // To a frame on the screen, from the process's start, both sides alike.
    printFrames();
    // To the first paint of the shown window, both sides alike.
    const QList<qint64> painted = printInterleaved(
        {{"baseline: bare window with one web view, to its first paint:", QLatin1String(kBarePainted)},
         {"start-up, window shown, to its first paint:", QLatin1String(kPainted)}},
        7);
    if (painted.value(0) > 0)
        std::printf("to the first paint against the baseline: %.2fx (target at most 1.2x)\n",
                    double(painted.value(1)) / painted.value(0));
    // Idle for 15 s after start: the process trees.
    qint64 pss[2] = {0, 0};
    int processes[2] = {0, 0};
    const char *const idleCases[2] = {kBareIdle, kIdle};
    const char *const idleTitles[2] = {"baseline: bare window with one web view, idle 15 s:",
                                       "start-up, window shown (lyrics page), idle 15 s:"};
    for (int round = 0; round < 2; ++round) {
        for (int c = 0; c < 2; ++c) {
            const QList<QByteArray> lines = runCaseLines(QLatin1String(idleCases[c]));
            const int count = valueOf(lines, "PROCESSES").toInt();
            const qint64 kb = valueOf(lines, "PSS").toLongLong();
            std::printf("%-58s %2d processes, PSS %6lld kB, web pages made: %s\n", idleTitles[c], count,
                        static_cast<long long>(kb), valueOf(lines, "PAGES", "-").constData());
            processes[c] = qMax(processes[c], count);
            pss[c] = qMax(pss[c], kb);
        }
    }
    if (pss[0] > 0)
        std::printf("idle, the larger of two runs against the baseline: %d against %d processes (target: no more), "
                    "PSS %.2fx (target at most 1.2x)\n",
                    processes[1], processes[0], double(pss[1]) / pss[0]);
    std::fflush(stdout);

    printLibraryStarts(7);
    printSeries("start-up to event loop, configuration server silent:", QLatin1String(kSilent), 2);
    printSeries("registering the 21 start-up fonts:", QLatin1String(kFonts), 5);
    printSeries("main window with the lyrics workspace, built and shown:", QLatin1String(kWindow), 5);
    printKeyLatency(2);
    std::printf("load average at the end: %s\n", loadAverage().constData());
    return 0;
}
