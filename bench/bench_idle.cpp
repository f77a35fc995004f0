// Idle CPU: the process tree's CPU time from 10 s to 70 s after start, with
// the window shown and left alone, for
// - the baseline, a bare main window holding one web view that loads a page
//   of the application's own kind,
// - the application on its lyrics page with an empty download library, and
// - the application with 100,000 downloaded songs (their files present, in
//   200 folders),
// started side by side in each round, so that the machine's load falls on
// all alike. The development server answers for the vendor's servers on a
// free loopback port, in a process of its own outside the measured trees.
// The CPU time is that of every process of the tree: all its threads,
// those that ended between the samples included (the process's CPU clock,
// exact), and its children that ended and were reaped (its stat file, to a
// clock tick). Beside it the part of it spent by the threads still
// alive at the end (their scheduler run times), the context switches of
// those threads (how often the tree woke) and the threads that spent the
// most. The trees are sampled from this (parent) process, so that reading
// /proc costs the measured trees nothing, and the measured processes run as
// a user's would, without any account of their own. Each application also
// says when its library's load ended (the reader's records handed to the
// views): a load running into the window counts there.
//
// After the counted rounds, one more round, not counted, in which each
// process also keeps its own account (which costs it CPU time): the
// receivers of the GUI thread's timer, socket and queued-call events, and
// the GUI thread's CPU time in the events it handled, by receiver.
//
// After the rounds, the vanished-file check alone over the same songs: its
// first pass and the passes of a period in which nothing (or one file)
// changed.
//
// Run under Xvfb for figures a desktop would see:
//   QT_QPA_PLATFORM=xcb xvfb-run -a build/bin/bench_idle [counted rounds, 2 by default]
// Each measurement runs in a copy of this program started with the case's
// name.
#include "bench/BenchLoad.h"
#include "bench/BenchLibrary.h"
#include "bench/BenchProcessTree.h"
#include "core/Endpoints.h"
#include "core/GlobalApplication.h"
#include "app/Startup.h"
#include "data/VanishedFileCheck.h"
#include "engine/DataManage.h"
#include "mainwindow/MainWindow.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/ThreadCpuTime.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMainWindow>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebEngineView>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

const int kFromMs = 10000;
const int kToMs = 70000;
// A measured process prints its own account this long after the window.
const int kPrintAfterMs = 1000;
const int kLibraryRecords = 100000;
const int kLibraryFolders = 200;

QByteArray commOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    return file.readAll().trimmed();
}

qint64 switchesOf(const QString &statusPath)
{
    QFile file(statusPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qint64 total = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
            total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return total;
}

// The nanoseconds a task has run, as the scheduler counts them (the first
// field of its schedstat file): exact, where the tick counts of its stat
// file charge whole ticks to threads that a timer wakes on a tick.
qint64 runNs(const QString &taskFolder)
{
    QFile file(taskFolder + QStringLiteral("/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().split(' ').value(0).toLongLong();
}

// What the process tree has spent so far: the CPU time of its processes
// (their ended threads and reaped children included), the run time of every
// thread alive now, the context switches, and each thread's run time under
// "process/thread" names.
struct TreeSample
{
    qint64 ns = 0; // the processes' CPU time, ended threads and reaped children included
    int processes = 0;
    QHash<QString, qint64> threadNs; // by "pid/tid"
    QHash<QString, qint64> threadSwitches;
    QHash<QString, QString> threadNames;
};

TreeSample sampleTree(qint64 root)
{
    TreeSample sample;
    const QStringList pids = processTree(root);
    sample.processes = pids.size();
    for (const QString &pid : pids) {
        sample.ns += processCpuNs(pid);
        const QByteArray process = commOf(QStringLiteral("/proc/%1/comm").arg(pid));
        const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
        for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString task = tasks + QLatin1Char('/') + tid;
            const qint64 ns = runNs(task);
            const QString key = pid + QLatin1Char('/') + tid;
            sample.threadNs.insert(key, ns);
            sample.threadNames.insert(key, QString::fromUtf8(process + '/' + commOf(task + QStringLiteral("/comm"))));
            sample.threadSwitches.insert(key, switchesOf(task + QStringLiteral("/status")));
        }
    }
    return sample;
}

// The entries of a tally, largest first.
template <typename T>
QList<QPair<T, QString>> largestFirst(const QHash<QString, T> &tally)
{
    QList<QPair<T, QString>> ranked;
    for (auto it = tally.constBegin(); it != tally.constEnd(); ++it)
        ranked << qMakePair(it.value(), it.key());
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    return ranked;
}

// `object` and up to `depth` - 1 of its parents, each by class and name:
// "QTimer#name < Owner < OwnersParent".
QString objectChain(QObject *object, int depth)
{
    QStringList names;
    for (; object && names.size() < depth; object = object->parent()) {
        QString name = QLatin1String(object->metaObject()->className());
        if (!object->objectName().isEmpty())
            name += QLatin1Char('#') + object->objectName();
        names << name;
    }
    return names.join(QStringLiteral(" < "));
}

// Counts the timer and socket events the GUI thread handles, by receiver:
// what wakes the idle window.
class WakeCounter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer || event->type() == QEvent::SockAct
            || event->type() == QEvent::MetaCall)
            ++m_counts[describe(watched, event->type())];
        return false;
    }

    void print() const
    {
        const QList<QPair<int, QString>> ranked = largestFirst(m_counts);
        for (int i = 0; i < qMin(6, ranked.size()); ++i)
            std::printf("WAKE %d %s\n", ranked.at(i).first, qPrintable(ranked.at(i).second));
    }

private:
    static QString describe(QObject *object, QEvent::Type type)
    {
        const QString kind = type == QEvent::Timer ? QStringLiteral("timer ")
                             : type == QEvent::SockAct ? QStringLiteral("socket ")
                                                       : QStringLiteral("queued call ");
        return kind + objectChain(object, 3);
    }

    QHash<QString, int> m_counts;
};

// The application object of a measured process: between the samples it
// charges the GUI thread's CPU time of each outermost event it handles to
// the event's kind and receiver, so the figures say what the GUI thread
// spent its time on (the rest is the event loop's own waiting and polling).
class TimedApplication : public GlobalApplication
{
public:
    using GlobalApplication::GlobalApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!m_measuring || m_depth > 0)
            return GlobalApplication::notify(receiver, event);
        ++m_depth;
        const QString what = describe(receiver, event);
        const double before = threadCpuMs();
        const bool handled = GlobalApplication::notify(receiver, event);
        m_spentMs[what] += threadCpuMs() - before;
        --m_depth;
        return handled;
    }

    void setMeasuring(bool measuring) { m_measuring = measuring; }

    void print() const
    {
        const QList<QPair<double, QString>> ranked = largestFirst(m_spentMs);
        double total = 0;
        for (const auto &entry : ranked)
            total += entry.first;
        std::printf("EVENTS_MS %.1f\n", total);
        for (int i = 0; i < qMin(8, ranked.size()); ++i)
            std::printf("SPENT %.1f %s\n", ranked.at(i).first, qPrintable(ranked.at(i).second));
    }

private:
    static QString describe(QObject *receiver, QEvent *event)
    {
        return QString::number(int(event->type())) + QLatin1Char(' ') + objectChain(receiver, 2);
    }

    bool m_measuring = false;
    int m_depth = 0;
    QHash<QString, double> m_spentMs;
};

// Ends the event loop a little after 70 s from `clock`'s start. With
// `account`, the process also keeps its own account of the window from 10 s
// to 70 s (what woke the GUI thread, what its events cost) and prints it at
// its end. The CPU time itself is sampled from outside, by the parent, so
// that the sampling costs the measured tree nothing.
void measureLater(const QElapsedTimer &clock, bool account)
{
    auto *wakes = account ? new WakeCounter : nullptr;
    if (wakes) {
        QTimer::singleShot(qMax<qint64>(0, kFromMs - clock.elapsed()), qApp, [wakes] {
            qApp->installEventFilter(wakes);
            static_cast<TimedApplication *>(qApp)->setMeasuring(true);
        });
    }
    QTimer::singleShot(qMax<qint64>(0, kToMs + kPrintAfterMs - clock.elapsed()), qApp, [wakes] {
        if (wakes) {
            static_cast<TimedApplication *>(qApp)->setMeasuring(false);
            static_cast<TimedApplication *>(qApp)->print();
            qApp->removeEventFilter(wakes);
            wakes->print();
            delete wakes;
        }
        std::fflush(stdout);
        QCoreApplication::quit();
    });
}

// What a tree spent between two samples: the CPU time of its processes
// (threads and child processes that ended between the samples included:
// processCpuNs counts them; a process that left the tree meanwhile without
// being reaped in it would be missed), the part of it spent by threads alive
// at the last sample (exact run times; those begun after the first sample
// count from their start), the context switches of every thread alive at
// the last sample, the processes, and the threads that spent the most,
// summed by name, as lines take() reads.
QByteArray treeFigures(const TreeSample &first, const TreeSample &last)
{
    const qint64 ns = last.ns - first.ns;
    qint64 liveNs = 0;
    for (auto it = last.threadNs.constBegin(); it != last.threadNs.constEnd(); ++it)
        liveNs += it.value() - first.threadNs.value(it.key(), 0);
    qint64 switches = 0;
    for (auto it = last.threadSwitches.constBegin(); it != last.threadSwitches.constEnd(); ++it)
        switches += it.value() - first.threadSwitches.value(it.key(), 0);
    QByteArray text = QStringLiteral("CPU_MS %1\nLIVE_MS %2\nSWITCHES %3\nPROCESSES %4\n")
                          .arg(ns / 1e6, 0, 'f', 0)
                          .arg(liveNs / 1e6, 0, 'f', 0)
                          .arg(switches)
                          .arg(last.processes)
                          .toUtf8();
    QHash<QString, qint64> byName;
    for (auto it = last.threadNs.constBegin(); it != last.threadNs.constEnd(); ++it)
        byName[last.threadNames.value(it.key())] += it.value() - first.threadNs.value(it.key(), 0);
    const QList<QPair<qint64, QString>> ranked = largestFirst(byName);
    for (int i = 0; i < qMin(5, ranked.size()); ++i) {
        if (ranked.at(i).first > 0)
            text += QStringLiteral("THREAD %1 %2\n").arg(ranked.at(i).first / 1e6, 0, 'f', 0).arg(ranked.at(i).second).toUtf8();
    }
    return text;
}

void nameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Songvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Songvane"));
}

// A home whose database holds `records` finished songs, their files under
// the save folder in kLibraryFolders folders.
int prepareHome(int argc, char **argv, const QString &home, int records)
{
    TestEnvironment environment;
    TestEnvironment::useHome(home);
    QApplication app(argc, argv);
    nameApplication();
    if (!fillBenchLibrary(home, records, kLibraryFolders))
        return 1;
    std::printf("PREPARED %d\n", records);
    return 0;
}

int measureApplication(int argc, char **argv, const QString &home, const QString &server, bool account)
{
    QElapsedTimer clock;
    clock.start();
    TestEnvironment environment;
    TestEnvironment::useHome(home);
    prepareDisplayScaling();
    TimedApplication app(argc, argv);
    nameApplication();
    Endpoints::setAllOrigins(server);
    StartupOptions options;
    options.arguments = QStringList{QCoreApplication::applicationFilePath()};
    options.runEventLoop = [&](MainWindow &) {
        // The library's load at start ends when the reader's records have
        // reached the GUI thread and been handed to the views.
        QObject::connect(DataManage::Instance(), &DataManage::sAllLibraryData, qApp, [&clock] {
            std::printf("LIBRARY_LOADED %lld\n", static_cast<long long>(clock.elapsed()));
            std::fflush(stdout);
        });
        measureLater(clock, account);
        return QApplication::exec();
    };
    return runStartup(options);
}

int measureBareWindow(int argc, char **argv, const QString &server, bool account)
{
    QElapsedTimer clock;
    clock.start();
    TestEnvironment environment;
    prepareDisplayScaling();
    TimedApplication app(argc, argv);
    nameApplication();
    QMainWindow window;
    auto *view = new QWebEngineView(&window);
    window.setCentralWidget(view);
    window.resize(1260, 724);
    view->load(QUrl(server + QStringLiteral("/script/download2/")));
    measureLater(clock, account);
    window.show();
    return QApplication::exec();
}


// The vanished-file check alone over the songs of a prepared home: its
// first pass (every file looked at) and the passes after it (nothing
// changed), then one after a file of one folder went, in CPU time of the
// checking thread.
int measureCheck(int argc, char **argv, const QString &home, int records)
{
    QCoreApplication app(argc, argv);
    const QString save = home + QStringLiteral("/Downloads/Songvane/");
    QList<LibraryItemPtr> items;
    for (int i = 0; i < records; ++i) {
        LibraryItemPtr item(new LibraryItem);
        item->fileId = i + 1;
        item->medialocation = FILE_MUSIC;
        item->filePath = save + QStringLiteral("music/list %1/song %2.mp3").arg(i % kLibraryFolders).arg(i);
        items << item;
    }
    // As an hour after the downloads: the folders' times are settled.
    VanishedFileCheck::setClock([] { return QDateTime::currentMSecsSinceEpoch() + 3600 * 1000; });
    VanishedFileCheck check;
    std::atomic_bool stop{false};
    QList<double> passes;
    for (int pass = 0; pass < 4; ++pass) {
        if (pass == 3)
            QFile::remove(items.at(7)->filePath);
        const double before = threadCpuMs();
        const QVector<int> gone = check.goneFiles(items, stop);
        passes << threadCpuMs() - before;
        std::printf("CHECK %d %.1f %d %d\n", pass, passes.last(), check.filesLookedAt(), int(gone.size()));
    }
    return 0;
}

struct Figures
{
    QList<double> cpuMs;
    QList<double> liveMs;   // of cpuMs, by the threads alive at the end
    QList<double> loadedMs; // when the library's load ended, every round
    QList<qint64> switches;
    QStringList threads; // of the last counted run
    QStringList wakes;   // of the account round
    QStringList spent;   // of the account round
    int processes = 0;
};

double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// A run's lines; those of the CPU time only from a counted run.
void take(Figures &figures, const QByteArray &output, bool counted)
{
    if (counted)
        figures.threads.clear();
    for (const QByteArray &line : output.split('\n')) {
        const bool figure = line.startsWith("CPU_MS ") || line.startsWith("LIVE_MS ")
                            || line.startsWith("SWITCHES ") || line.startsWith("PROCESSES ")
                            || line.startsWith("THREAD ");
        if (figure && !counted)
            continue;
        if (line.startsWith("CPU_MS "))
            figures.cpuMs << line.mid(7).toDouble();
        else if (line.startsWith("LIVE_MS "))
            figures.liveMs << line.mid(8).toDouble();
        else if (line.startsWith("LIBRARY_LOADED "))
            figures.loadedMs << line.mid(15).toDouble();
        else if (line.startsWith("SWITCHES "))
            figures.switches << line.mid(9).toLongLong();
        else if (line.startsWith("PROCESSES "))
            figures.processes = line.mid(10).toInt();
        else if (line.startsWith("THREAD "))
            figures.threads << QString::fromUtf8(line.mid(7));
        else if (line.startsWith("WAKE "))
            figures.wakes << QString::fromUtf8(line.mid(5));
        else if (line.startsWith("SPENT ") || line.startsWith("EVENTS_MS "))
            figures.spent << QString::fromUtf8(line);
    }
}

int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return -1;
    return probe.serverPort();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1) {
        const QByteArray mode = argv[1];
        if (mode == "prepare" && argc > 3)
            return prepareHome(argc, argv, QFile::decodeName(argv[2]), QByteArray(argv[3]).toInt());
        if (mode == "app" && argc > 3)
            return measureApplication(argc, argv, QFile::decodeName(argv[2]), QString::fromUtf8(argv[3]),
                                      argc > 4 && QByteArray(argv[4]) == "account");
        if (mode == "check" && argc > 3)
            return measureCheck(argc, argv, QFile::decodeName(argv[2]), QByteArray(argv[3]).toInt());
        if (mode == "bare" && argc > 2)
            return measureBareWindow(argc, argv, QString::fromUtf8(argv[2]),
                                     argc > 3 && QByteArray(argv[3]) == "account");
        // Otherwise the number of rounds.
    }

    QCoreApplication app(argc, argv);
    const int rounds = qMax(1, app.arguments().value(1, QStringLiteral("2")).toInt());
    std::printf("bench_idle: process tree CPU from %d s to %d s after start, window shown and left alone\n",
                kFromMs / 1000, kToMs / 1000);
    std::printf("load average (1, 5, 15 min) at start: %s; %d hardware threads; platform %s\n",
                loadAverage().constData(), QThread::idealThreadCount(),
                qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("(default)")).toUtf8().constData());
    std::fflush(stdout);

    const int port = freePort();
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.setStandardOutputFile(QProcess::nullDevice());
    server.start(QStringLiteral(SONGVANE_DEVSERVER_BINARY), {QStringLiteral("--port"), QString::number(port)});
    if (port < 0 || !server.waitForStarted(10000)) {
        std::printf("the development server did not start\n");
        return 1;
    }
    QThread::msleep(500);
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(port);

    QTemporaryDir emptyHome(QDir::tempPath() + QStringLiteral("/songvane-idle-XXXXXX"));
    QTemporaryDir libraryHome(QDir::tempPath() + QStringLiteral("/songvane-idle-XXXXXX"));
    QElapsedTimer preparing;
    preparing.start();
    for (const auto &home : {qMakePair(emptyHome.path(), 0), qMakePair(libraryHome.path(), kLibraryRecords)}) {
        QProcess prepare;
        prepare.setStandardErrorFile(QProcess::nullDevice());
        prepare.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("prepare"), home.first, QString::number(home.second)});
        if (!prepare.waitForFinished(600000) || prepare.exitCode() != 0) {
            std::printf("preparing a home failed\n");
            return 1;
        }
    }
    std::printf("homes prepared (an empty library and %d songs in %d folders) in %.1f s\n", kLibraryRecords,
                kLibraryFolders, preparing.elapsed() / 1000.0);
    std::fflush(stdout);

    struct Case
    {
        const char *title;
        QStringList arguments;
        Figures figures;
    };
    QList<Case> cases{
        {"baseline: bare main window, one web view loading a page", {QStringLiteral("bare"), origin}, {}},
        {"application, lyrics page, empty library", {QStringLiteral("app"), emptyHome.path(), origin}, {}},
        {"application, lyrics page, 100,000 downloaded songs",
         {QStringLiteral("app"), libraryHome.path(), origin},
         {}}};
    // The counted rounds, then the account round.
    for (int round = 0; round <= rounds; ++round) {
        const bool counted = round < rounds;
        // Each tree is sampled from here at 10 s and 70 s after its start.
        QList<QProcess *> running;
        QVector<QElapsedTimer> since(cases.size());
        QVector<TreeSample> firsts(cases.size());
        QVector<QByteArray> figures(cases.size());
        for (int i = 0; i < cases.size(); ++i) {
            auto *copy = new QProcess;
            copy->setStandardErrorFile(QProcess::nullDevice());
            copy->start(QCoreApplication::applicationFilePath(),
                        cases.at(i).arguments + (counted ? QStringList() : QStringList{QStringLiteral("account")}));
            since[i].start();
            running << copy;
        }
        QVector<int> stage(cases.size(), 0);
        while (stage.count(2) < cases.size()) {
            for (int i = 0; i < cases.size(); ++i) {
                const qint64 pid = running.at(i)->processId();
                if (stage[i] == 0 && since[i].elapsed() >= kFromMs) {
                    firsts[i] = sampleTree(pid);
                    stage[i] = 1;
                } else if (stage[i] == 1 && since[i].elapsed() >= kToMs) {
                    figures[i] = treeFigures(firsts[i], sampleTree(pid));
                    stage[i] = 2;
                }
            }
            QThread::msleep(5);
        }
        for (int i = 0; i < running.size(); ++i) {
            running.at(i)->waitForFinished(60000);
            take(cases[i].figures, figures.at(i) + running.at(i)->readAllStandardOutput(), counted);
            delete running.at(i);
        }
        if (counted)
            std::printf("round %d of %d done; load average: %s\n", round + 1, rounds, loadAverage().constData());
        else
            std::printf("account round done; load average: %s\n", loadAverage().constData());
        std::fflush(stdout);
    }
    server.kill();
    server.waitForFinished(5000);

    // The periodic check on its own, after the rounds (it deletes a file).
    {
        QProcess check;
        check.setStandardErrorFile(QProcess::nullDevice());
        check.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("check"), libraryHome.path(), QString::number(kLibraryRecords)});
        check.waitForFinished(600000);
        for (const QByteArray &line : check.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() < 5 || f.at(0) != "CHECK")
                continue;
            const int pass = f.at(1).toInt();
            const char *what = pass == 0   ? "first pass (every file)"
                               : pass == 3 ? "after one file of one folder went"
                                           : "nothing changed";
            std::printf("vanished-file check over %d songs, %-34s CPU %7.1f ms, %6d files looked at, %d gone\n",
                        kLibraryRecords, what, f.at(2).toDouble(), f.at(3).toInt(), f.at(4).toInt());
        }
    }

    for (const Case &c : cases) {
        QString runs;
        for (double ms : c.figures.cpuMs)
            runs += QStringLiteral(" %1").arg(ms, 0, 'f', 0);
        QString switches;
        for (qint64 n : c.figures.switches)
            switches += QStringLiteral(" %1").arg(n);
        std::printf("%-55s CPU median %6.0f ms (runs:%s); context switches:%s; %d processes\n", c.title,
                    median(c.figures.cpuMs), qPrintable(runs), qPrintable(switches), c.figures.processes);
        QString ended;
        for (int i = 0; i < qMin(c.figures.cpuMs.size(), c.figures.liveMs.size()); ++i)
            ended += QStringLiteral(" %1").arg(c.figures.cpuMs.at(i) - c.figures.liveMs.at(i), 0, 'f', 0);
        std::printf("    of it, threads and processes that ended between the samples (ms, by run):%s\n",
                    qPrintable(ended));
        if (!c.figures.loadedMs.isEmpty()) {
            QString loaded;
            int late = 0;
            for (double ms : c.figures.loadedMs) {
                loaded += QStringLiteral(" %1").arg(ms / 1000.0, 0, 'f', 2);
                late += ms >= kFromMs ? 1 : 0;
            }
            std::printf("    the library's load ended %.2f s after start (median; every round, the account round "
                        "last:%s s); %d of %d rounds ended it inside the window from %d s\n",
                        median(c.figures.loadedMs) / 1000.0, qPrintable(loaded), late,
                        int(c.figures.loadedMs.size()), kFromMs / 1000);
        }
        for (const QString &thread : c.figures.threads)
            std::printf("    last counted run, thread ms and name: %s\n", qPrintable(thread));
        for (const QString &wake : c.figures.wakes)
            std::printf("    account round, GUI thread events and receiver: %s\n", qPrintable(wake));
        for (const QString &spent : c.figures.spent)
            std::printf("    account round, GUI thread CPU ms in events (event type, receiver): %s\n",
                        qPrintable(spent));
    }
    const double bare = median(cases.at(0).figures.cpuMs);
    const double empty = median(cases.at(1).figures.cpuMs);
    const double library = median(cases.at(2).figures.cpuMs);
    if (bare > 0 && empty > 0)
        std::printf("application (empty library) against the bare window: %.2fx (target at most 1.0x)\n", empty / bare);
    if (empty > 0 && library > 0)
        std::printf("100,000 songs against an empty library: %.2fx (target at most 1.2x)\n", library / empty);
    std::printf("load average at the end: %s\n", loadAverage().constData());
    return 0;
}
