// The file table after an import, shown in a window of its own as the
// workspace shows it (the application's style sheet applied):
//
// - Building the rows: the process's CPU time from addAllItemWidget until
//   every row is built and the window has painted them, at 1,000 and 4,000
//   rows. The build must grow with the rows, not with their square.
// - Wheel steps: on an X display, wheel steps sent from outside the process
//   through the X server (its test extension) onto the table while its rows
//   are built and once they are all there, at 500, 2,000 and 5,000 rows;
//   each timed from its leaving the sender until the window has painted the
//   scrolled table and handed the frame to the display.
// - Covers: the table scrolled from top to bottom twice after its first
//   paint, counting the cover files read. Every record has a cover file of
//   its own, so the first scroll reads each cover once (off the GUI thread),
//   as its row is first painted; the second must read none.
//
// The builds and the wheel steps run in copies of this program started with
// the case. With `--baseline PATH`, every such case runs in turn in PATH as
// well, another build of this benchmark (the code before a change), and both
// are printed side by side. The words "build", "wheel" and "covers" run only
// the parts named.
//
//     QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/bench_filetable [ROUNDS] [--baseline PATH] [build] [wheel] [covers]
//
// Under the offscreen platform (the bench target) the wheel steps are
// skipped.
#include "bench/BenchLoad.h"
#include "bench/BenchXKeys.h"
#include "bench/BenchXPointer.h"
#include "core/InitSkin.h"
#include "lyrics/ID3DataManage.h"
#include "tests/support/TestEnvironment.h"
#include "tests/workspace/FileTableRecords.h"
#include "workspace/CoverThumbnails.h"
#include "workspace/TableTitleDelegate.h"
#include "workspace/TableWidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QProcess>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

const int kTemplates = 20;
const int kDefaultRounds = 3;
const QSize kWindowSize(1000, 640);
const int kCpuRows[] = {1000, 4000};
const int kWheelRows[] = {500, 2000, 5000};
// Wheel steps once every row is built, and the gap between two steps.
const int kStepsAfter = 40;
const int kStepGapMinMs = 80;
const int kStepGapMaxMs = 160;
// While rows are built, steps come closer together: a short build gets a
// few of them too.
const int kBuildStepGapMinMs = 40;
const int kBuildStepGapMaxMs = 90;
// Steps down, then as many up, over and over: the table never reaches its
// end, where a step would change nothing.
const int kStepsOneWay = 6;

const char *const kBuildCase = "build-cpu";
const char *const kWheelCase = "wheel";

qint64 processCpuUs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

qint64 threadCpuUs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void sleepUntil(qint64 us)
{
    for (qint64 now = benchMonotonicUs(); now < us; now = benchMonotonicUs()) {
        const qint64 left = us - now;
        QThread::usleep(static_cast<unsigned long>(left > 2000 ? left - 1000 : 100));
    }
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const int at = qBound(0, int(std::ceil(share * values.size())) - 1, int(values.size()) - 1);
    return values[size_t(at)];
}

double median(const std::vector<double> &values)
{
    return percentile(values, 0.5);
}

// The records of the fixture's files, one per row: `count` copies of the
// imported songs, each with a cover file of its own, stored in the match
// store. False when the import failed.
bool storeRecords(const QString &dir, int count, QList<ID3Info *> *templates)
{
    QStringList paths;
    for (int i = 1; i <= kTemplates; ++i)
        paths << QDir(dir).filePath(QStringLiteral("song%1.mp3").arg(i));
    *templates = FileTableRecords::import(paths);
    if (templates->size() != kTemplates)
        return false;
    for (int i = 0; i < count; ++i) {
        ID3Info *record = FileTableRecords::copyOf(*templates->at(i % kTemplates), i, i + 1);
        record->localCover = QDir(dir).filePath(QStringLiteral("covers/%1.jpg").arg(i));
        ID3DataManage::instance()->insertID3Item(record);
    }
    return true;
}

// The application's look: its style sheet and the faces the cells draw in.
void applyApplicationLook()
{
    for (const char *font : {"Poppins-Regular.ttf", "OpenSans-Regular.ttf"})
        QFontDatabase::addApplicationFont(QStringLiteral(":/font/%1").arg(QLatin1String(font)));
    QString sheet;
    if (readBrandText(QStringLiteral(":/qss/corvantis_%1.qss").arg(brandKey()), &sheet))
        qApp->setStyleSheet(sheet);
}

// The application of a case's process: it notes the wheel steps reaching
// the table's window, the end of every frame in which the table's viewport
// was painted (the whole handling of the event that painted it, the frame's
// hand-over to the display included) and the end of the build.
class CaseApplication : public QApplication
{
public:
    using QApplication::QApplication;

    struct Step
    {
        qint64 arrived;
        qint64 frame;
    };

    void watch(TableWidget *table)
    {
        m_table = table;
        m_viewport = table->findChild<QTableWidget *>()->viewport();
    }

    void startBuild()
    {
        m_building = true;
        m_builtAt = -1;
        m_table->addAllItemWidget();
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Wheel && m_table && receiver->isWidgetType() && event->spontaneous()
            && static_cast<QWidget *>(receiver)->window() == m_table)
            m_steps.push_back({benchMonotonicUs(), -1});
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        if (type == QEvent::Paint && receiver == m_viewport)
            m_viewportPainted = true;
        if (m_depth == 0) {
            if (m_viewportPainted) {
                m_viewportPainted = false;
                ++m_frames;
                const qint64 now = benchMonotonicUs();
                for (auto it = m_steps.rbegin(); it != m_steps.rend() && it->frame < 0; ++it)
                    it->frame = now;
            }
            if (m_building && !m_table->isBuildingRows()) {
                m_building = false;
                m_builtAt = benchMonotonicUs();
                m_framesAtBuilt = m_frames;
            }
        }
        return result;
    }

    int frames() const { return m_frames; }
    bool building() const { return m_building; }
    qint64 builtAt() const { return m_builtAt; }
    // Whether a frame has come since the build ended.
    bool paintedSinceBuilt() const { return !m_building && m_frames > m_framesAtBuilt; }
    const std::vector<Step> &steps() const { return m_steps; }

private:
    TableWidget *m_table = nullptr;
    QWidget *m_viewport = nullptr;
    std::vector<Step> m_steps;
    int m_depth = 0;
    bool m_viewportPainted = false;
    int m_frames = 0;
    bool m_building = false;
    qint64 m_builtAt = -1;
    int m_framesAtBuilt = 0;
};

// Waits (with the event loop running) until the condition holds or the time
// is up.
template <typename Condition> bool waitFor(Condition condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// A case's process: the table shown with no rows, its rows built from
// `count` stored records. "build-cpu": prints "RESULT" with the process's
// and the GUI thread's CPU time and the wall time (ms) from addAllItemWidget
// until the rows are built and painted. "wheel": prints "READY" and the
// viewport's centre on the screen, builds when "build" comes on standard
// input (printing "BUILT" and the clock when done), and on "quit" prints a
// "STEP" line per wheel step (arrival, frame; monotonic microseconds).
int runCase(int argc, char *argv[])
{
    TestEnvironment environment;
    CaseApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const int count = argc > 2 ? atoi(argv[2]) : 0;
    const QString dir = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (!InitSkin())
        return 1;
    applyApplicationLook();
    QList<ID3Info *> templates;
    if (count <= 0 || !storeRecords(dir, count, &templates))
        return 1;

    TableWidget table;
    table.resize(kWindowSize);
    table.move(40, 40);
    app.watch(&table);
    table.show();
    if (!waitFor([&] { return app.frames() > 0; }, 30000))
        return 1;
    waitFor([] { return false; }, 200); // the first frame's aftermath

    if (mode == QLatin1String(kBuildCase)) {
        const qint64 cpu = processCpuUs();
        const qint64 thread = threadCpuUs();
        const qint64 wall = benchMonotonicUs();
        app.startBuild();
        if (!waitFor([&] { return app.paintedSinceBuilt(); }, 600000))
            return 1;
        std::printf("RESULT %.1f %.1f %.1f %d\n", (processCpuUs() - cpu) / 1000.0, (threadCpuUs() - thread) / 1000.0,
                    (benchMonotonicUs() - wall) / 1000.0, table.tableCount());
        std::fflush(stdout);
        ID3DataManage::instance()->clearAll();
        qDeleteAll(templates);
        return 0;
    }

    QWidget *viewport = table.findChild<QTableWidget *>()->viewport();
    const QPoint centre = viewport->mapToGlobal(viewport->rect().center());
    std::printf("READY %d %d\n", centre.x(), centre.y());
    std::fflush(stdout);
    bool quit = false;
    QByteArray input;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            quit = true;
            return;
        }
        input.append(buffer, int(got));
        while (input.contains('\n')) {
            const QByteArray line = input.left(input.indexOf('\n'));
            input.remove(0, line.size() + 1);
            if (line == "build")
                app.startBuild();
            else if (line == "quit")
                quit = true;
        }
    });
    bool reported = false;
    while (!quit) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        if (!reported && app.builtAt() > 0) {
            reported = true;
            std::printf("BUILT %lld %d\n", static_cast<long long>(app.builtAt()), table.tableCount());
            std::fflush(stdout);
        }
    }
    for (const CaseApplication::Step &step : app.steps())
        std::printf("STEP %lld %lld\n", static_cast<long long>(step.arrived), static_cast<long long>(step.frame));
    std::fflush(stdout);
    ID3DataManage::instance()->clearAll();
    qDeleteAll(templates);
    return 0;
}

// The program that runs the cases: this one, or the baseline's.
struct Build
{
    const char *name;
    QString program;
};

QStringList outputLines(QProcess &process)
{
    return QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// One build case; the process's CPU ms (negative when the case failed), the
// GUI thread's and the wall time.
struct BuildFigures
{
    double cpu = -1;
    double thread = -1;
    double wall = -1;
};

BuildFigures runBuildCase(const Build &build, int rows, const QString &dir)
{
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(build.program, {QLatin1String(kBuildCase), QString::number(rows), dir});
    BuildFigures figures;
    if (!process.waitForFinished(900000))
        process.kill();
    for (const QString &line : outputLines(process)) {
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.size() == 5 && words[0] == QLatin1String("RESULT")) {
            figures.cpu = words[1].toDouble();
            figures.thread = words[2].toDouble();
            figures.wall = words[3].toDouble();
        }
    }
    return figures;
}

// The wheel steps of the cases of one build and one size: to the frame,
// in ms, while the rows were built and after.
struct WheelFigures
{
    std::vector<double> during;
    std::vector<double> after;
    int sent = 0;
    int lost = 0;
    int unchanged = 0;
    std::vector<double> buildSeconds;
};

bool runWheelCase(const Build &build, int rows, const QString &dir, BenchXPointer &pointer, quint32 seed,
                  WheelFigures *figures)
{
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(build.program, {QLatin1String(kWheelCase), QString::number(rows), dir});
    QStringList lines;
    QPoint centre;
    QElapsedTimer waiting;
    waiting.start();
    while (centre.isNull() && waiting.elapsed() < 90000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(200);
        for (const QString &line : outputLines(process)) {
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.size() == 3 && words[0] == QLatin1String("READY"))
                centre = QPoint(words[1].toInt(), words[2].toInt());
        }
    }
    if (centre.isNull()) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    pointer.moveTo(centre.x(), centre.y());
    sleepUntil(benchMonotonicUs() + 300000);

    struct Sent
    {
        qint64 at;
        bool during;
    };
    std::vector<Sent> sent;
    int next = 0;
    auto step = [&](bool during) {
        const bool down = (next++ / kStepsOneWay) % 2 == 0;
        sent.push_back({pointer.wheel(down), during});
    };
    auto gap = [&seed](int minMs, int maxMs) {
        seed = seed * 1103515245u + 12345u;
        return qint64(minMs + int((seed >> 16) % quint32(maxMs - minMs + 1))) * 1000;
    };

    const qint64 buildStart = benchMonotonicUs();
    process.write("build\n");
    process.waitForBytesWritten(1000);
    qint64 builtAt = -1;
    for (qint64 at = buildStart + gap(kBuildStepGapMinMs, kBuildStepGapMaxMs);
         builtAt < 0 && benchMonotonicUs() - buildStart < 600000000LL;
         at += gap(kBuildStepGapMinMs, kBuildStepGapMaxMs)) {
        sleepUntil(at);
        process.waitForReadyRead(0);
        for (const QString &line : outputLines(process)) {
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.size() == 3 && words[0] == QLatin1String("BUILT"))
                builtAt = words[1].toLongLong();
        }
        if (builtAt < 0)
            step(true);
    }
    if (builtAt < 0) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    figures->buildSeconds.push_back((builtAt - buildStart) / 1e6);
    // Steps after the build begin where the table stands, going down.
    next = 0;
    qint64 at = benchMonotonicUs() + 700000;
    for (int i = 0; i < kStepsAfter; ++i, at += gap(kStepGapMinMs, kStepGapMaxMs)) {
        sleepUntil(at);
        step(false);
    }
    sleepUntil(benchMonotonicUs() + 500000);
    process.write("quit\n");
    process.waitForBytesWritten(1000);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    std::vector<CaseApplication::Step> arrived;
    for (const QString &line : outputLines(process)) {
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.size() == 3 && words[0] == QLatin1String("STEP"))
            arrived.push_back({words[1].toLongLong(), words[2].toLongLong()});
    }
    // In order: a step that did not arrive leaves the later ones to the
    // steps sent after it.
    size_t j = 0;
    for (const Sent &one : sent) {
        ++figures->sent;
        while (j < arrived.size() && arrived[j].arrived < one.at)
            ++j;
        if (one.at < 0 || j >= arrived.size()) {
            ++figures->lost;
            continue;
        }
        const CaseApplication::Step &step = arrived[j++];
        if (step.frame < 0) {
            ++figures->unchanged;
            continue;
        }
        (one.during ? figures->during : figures->after).push_back((step.frame - one.at) / 1000.0);
    }
    return true;
}

void printWheel(const char *title, const std::vector<double> &ms)
{
    if (ms.empty()) {
        std::printf("      %-13s no steps\n", title);
        return;
    }
    std::printf("      %-13s %4d steps: p50 %6.1f ms, p95 %6.1f ms, worst %7.1f ms\n", title, int(ms.size()),
                median(ms), percentile(ms, 0.95), percentile(ms, 1.0));
}

void wheelSteps(const QVector<Build> &builds, const QString &dir, int rounds)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::printf("wheel steps: the table is not on an X display here (platform %s; run under QT_QPA_PLATFORM=xcb "
                    "xvfb-run -a); skipped\n",
                    qPrintable(QGuiApplication::platformName()));
        return;
    }
    BenchXPointer pointer;
    if (!pointer.isOpen()) {
        std::printf("wheel steps: no X display with the test extension here (run under QT_QPA_PLATFORM=xcb "
                    "xvfb-run -a, with libxtst-dev installed); skipped\n");
        return;
    }
    std::printf("wheel steps sent through the X server onto the shown table, to the frame that shows them "
                "(%d rounds, load %s):\n",
                rounds, loadAverage().constData());
    const int sizes = int(sizeof kWheelRows / sizeof kWheelRows[0]);
    std::vector<std::vector<WheelFigures>> figures(size_t(builds.size()), std::vector<WheelFigures>(size_t(sizes)));
    for (int round = 0; round < rounds; ++round) {
        for (int s = 0; s < sizes; ++s) {
            for (int b = 0; b < builds.size(); ++b) {
                if (!runWheelCase(builds[b], kWheelRows[s], dir, pointer, 777u + quint32(round),
                                  &figures[size_t(b)][size_t(s)]))
                    std::printf("  %s, %d rows, round %d: the case did not run to its end\n", builds[b].name,
                                kWheelRows[s], round + 1);
            }
        }
    }
    for (int b = 0; b < builds.size(); ++b) {
        std::printf("  %s:\n", builds[b].name);
        for (int s = 0; s < sizes; ++s) {
            const WheelFigures &f = figures[size_t(b)][size_t(s)];
            std::printf("    %d rows (built in %.2f s, median; %d steps sent, %d lost, %d changed nothing):\n",
                        kWheelRows[s], median(f.buildSeconds), f.sent, f.lost, f.unchanged);
            printWheel("during build", f.during);
            printWheel("after build", f.after);
        }
        const WheelFigures &small = figures[size_t(b)].front();
        const WheelFigures &large = figures[size_t(b)].back();
        std::printf("    %d rows against %d, p50 (target at most 1.5x): during the build %.2fx (%.2fx the smaller "
                    "table's steps after its build), after it %.2fx\n",
                    kWheelRows[sizes - 1], kWheelRows[0], median(large.during) / median(small.during),
                    median(large.during) / median(small.after), median(large.after) / median(small.after));
    }
}

void buildCpu(const QVector<Build> &builds, const QString &dir, int rounds)
{
    std::printf("building the rows of the shown table, to their paint (%d rounds, median; load %s):\n", rounds,
                loadAverage().constData());
    const int sizes = int(sizeof kCpuRows / sizeof kCpuRows[0]);
    std::vector<std::vector<std::vector<BuildFigures>>> runs(
        size_t(builds.size()), std::vector<std::vector<BuildFigures>>(size_t(sizes)));
    for (int round = 0; round < rounds; ++round) {
        for (int s = 0; s < sizes; ++s) {
            for (int b = 0; b < builds.size(); ++b)
                runs[size_t(b)][size_t(s)].push_back(runBuildCase(builds[b], kCpuRows[s], dir));
        }
    }
    for (int b = 0; b < builds.size(); ++b) {
        std::printf("  %s:\n", builds[b].name);
        std::vector<double> cpuMedians;
        for (int s = 0; s < sizes; ++s) {
            std::vector<double> cpu, thread, wall;
            for (const BuildFigures &f : runs[size_t(b)][size_t(s)]) {
                if (f.cpu < 0)
                    continue;
                cpu.push_back(f.cpu);
                thread.push_back(f.thread);
                wall.push_back(f.wall);
            }
            cpuMedians.push_back(median(cpu));
            std::printf("    %4d rows: CPU %8.1f ms (GUI thread %8.1f ms), wall %8.1f ms (%d of %d rounds ran)\n",
                        kCpuRows[s], median(cpu), median(thread), median(wall), int(cpu.size()), rounds);
        }
        std::printf("    %d rows against %d: %.2fx the CPU for %.0fx the rows (target at most 4.5x)\n",
                    kCpuRows[sizes - 1], kCpuRows[0], cpuMedians.back() / cpuMedians.front(),
                    double(kCpuRows[sizes - 1]) / kCpuRows[0]);
    }
}

// Lets the event loop run until the covers asked for are decoded.
void waitForCovers()
{
    while (CoverThumbnails::instance()->isBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

struct ScrollFigures
{
    double seconds = 0;
    int steps = 0;
    int coverReads = 0;
};

ScrollFigures scrollThrough(TableWidget &table)
{
    QTableWidget *view = table.findChild<QTableWidget *>();
    QScrollBar *bar = view->verticalScrollBar();
    ScrollFigures figures;
    const int readsBefore = TableTitleDelegate::coverFileReads();
    QElapsedTimer timer;
    timer.start();
    for (int value = bar->minimum();; value += bar->pageStep()) {
        bar->setValue(std::min(value, bar->maximum()));
        view->viewport()->grab();
        // The widgets given up on the way go, as the event loop would let
        // them go between two scroll steps.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ++figures.steps;
        if (value >= bar->maximum())
            break;
    }
    waitForCovers();
    figures.seconds = timer.nsecsElapsed() / 1e9;
    figures.coverReads = TableTitleDelegate::coverFileReads() - readsBefore;
    return figures;
}

// The whole table scrolled through twice after its first paint.
void coverReads(const QString &dir)
{
    QList<ID3Info *> templates;
    if (!storeRecords(dir, TableWidget::kMaxRecords, &templates)) {
        std::printf("covers: the import of the fixture files failed\n");
        return;
    }
    TableWidget table;
    table.resize(900, 600);
    table.addAllItemWidget();
    while (table.isBuildingRows())
        QCoreApplication::processEvents();
    const int readsBefore = TableTitleDelegate::coverFileReads();
    QElapsedTimer firstPaint;
    firstPaint.start();
    table.show();
    QCoreApplication::processEvents();
    table.grab();
    waitForCovers();
    table.grab();
    const double firstPaintMs = firstPaint.nsecsElapsed() / 1e6;
    const int firstPaintReads = TableTitleDelegate::coverFileReads() - readsBefore;
    const ScrollFigures first = scrollThrough(table);
    const ScrollFigures second = scrollThrough(table);
    std::printf("covers of a %d-row table:\n", table.tableCount());
    std::printf("  show and first paint: %.1f ms, %d cover files read\n", firstPaintMs, firstPaintReads);
    std::printf("  first full scroll (%d pages): %.2f s, %d cover files read (rows painted for the first time)\n",
                first.steps, first.seconds, first.coverReads);
    std::printf("  second full scroll (%d pages): %.2f s, %d cover files read\n", second.steps, second.seconds,
                second.coverReads);
    ID3DataManage::instance()->clearAll();
    qDeleteAll(templates);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && (qstrcmp(argv[1], kBuildCase) == 0 || qstrcmp(argv[1], kWheelCase) == 0))
        return runCase(argc, argv);

    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();

    int rounds = kDefaultRounds;
    QVector<Build> builds{{"this build", QCoreApplication::applicationFilePath()}};
    QStringList parts;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--baseline") && i + 1 < arguments.size())
            builds.append({"baseline", arguments[++i]});
        else if (arguments[i].toInt() > 0)
            rounds = arguments[i].toInt();
        else
            parts << arguments[i];
    }
    auto runs = [&parts](const char *part) { return parts.isEmpty() || parts.contains(QLatin1String(part)); };

    // The fixture's files, for this process and the cases': the songs and
    // a cover file per record.
    QTemporaryDir dir;
    const QList<ID3Info *> songs = FileTableRecords::importSongs(dir.path(), kTemplates);
    if (songs.size() != kTemplates) {
        std::fprintf(stderr, "import of the fixture files failed\n");
        return 1;
    }
    QDir(dir.path()).mkpath(QStringLiteral("covers"));
    for (int i = 0; i < TableWidget::kMaxRecords; ++i)
        QFile::copy(songs[i % kTemplates]->localCover, dir.filePath(QStringLiteral("covers/%1.jpg").arg(i)));
    qDeleteAll(songs);

    std::printf("file table, shown in a %dx%d window (platform %s)\n", kWindowSize.width(), kWindowSize.height(),
                qPrintable(QGuiApplication::platformName()));
    if (runs("build"))
        buildCpu(builds, dir.path(), rounds);
    if (runs("wheel"))
        wheelSteps(builds, dir.path(), rounds);
    if (runs("covers"))
        coverReads(dir.path());
    return 0;
}
