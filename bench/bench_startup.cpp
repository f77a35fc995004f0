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
// Then the shown window to its first paint, beside the bare window to its
// first paint (the clock of the start-ups above stops when show() returns,
// before the web engine of the bare window has started and before any
// window is painted), and both left idle for 15 s: the number of processes
// of each process tree and its proportional set size (PSS), with the web
// pages the application made meanwhile. Run under Xvfb
// (QT_QPA_PLATFORM=xcb xvfb-run -a) for figures a desktop would see.
//
// Run without arguments; each measurement runs in a copy of this program
// started with the case's name.
#include "bench/BenchProcessTree.h"
#include "browser/WebBridge.h"
#include "core/Endpoints.h"
#include "core/GlobalApplication.h"
#include "core/Startup.h"
#include "core/SystemHelpers.h"
#include "mainwindow/MainWindow.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "workspace/player/QtPlayerBackend.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>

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
// Suffix of a case whose media players are made with their bars.
const char *const kEagerPlayer = "+player";

// The player bars' media players made with the bars, not on first use.
void makePlayersEagerly()
{
    PlayerBackend::setFactory([](QObject *parent) {
        auto *backend = new QtPlayerBackend(parent);
        backend->player();
        return backend;
    });
}

// The machine's load average now (the first three figures of
// /proc/loadavg).
QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    return file.readLine().split(' ').mid(0, 3).join(' ');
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

// One start-up in this process, timed from before the application object.
// Points the home and its folders at `home` (made the way the test
// environment makes its own), so that a later process finds what an earlier
// one stored there.
void useHome(const QString &home)
{
    const QByteArray path = QFile::encodeName(home);
    for (const char *folder : {".config", ".local/share", ".cache", "Downloads", "runtime"})
        QDir(home).mkpath(QLatin1String(folder));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    qputenv("XDG_CACHE_HOME", path + "/.cache");
    qputenv("XDG_RUNTIME_DIR", path + "/runtime");
    qputenv("XDG_DOWNLOAD_DIR", path + "/Downloads");
}

enum class UntilWhen { EventLoop, FirstPaint, Idle };

int measureStartup(int argc, char **argv, bool silentServer, bool startedAtLogin = true,
                   const QString &keptHome = QString(), UntilWhen until = UntilWhen::EventLoop)
{
    QElapsedTimer elapsed;
    elapsed.start();
    TestEnvironment environment;  // fresh home: a new database
    if (!keptHome.isEmpty())
        useHome(keptHome);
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
    window.setCentralWidget(new QWebEngineView(&window));
    window.resize(1260, 724);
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

// Runs the cases one after another, round by round, so that the load of the
// machine falls on each alike; prints each series and returns its median.
QList<qint64> printInterleaved(const QList<QPair<const char *, QString>> &cases, int runs)
{
    QList<QList<qint64>> figures;
    for (int c = 0; c < cases.size(); ++c)
        figures.append(QList<qint64>());
    for (int i = 0; i < runs; ++i) {
        for (int c = 0; c < cases.size(); ++c)
            figures[c] << runCase(cases.at(c).second);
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

    printSeries("start-up to event loop, configuration server silent:", QLatin1String(kSilent), 2);
    printSeries("registering the 21 start-up fonts:", QLatin1String(kFonts), 5);
    printSeries("main window with the lyrics workspace, built and shown:", QLatin1String(kWindow), 5);
    std::printf("load average at the end: %s\n", loadAverage().constData());
    return 0;
}
