// The optional update's installer window over the fake download library:
// 10 s of an idle window once it stays on top (its 50 ms top-most tick, the
// hide and show events it causes, the process's CPU time), then progress
// reports from a library thread at 100 a second (latency from the callback
// to the window's handling, CPU time). Exits with 1 when the tick of a
// window that already stays on top hides or shows it.
#include "core/InitSkin.h"
#include "engine/Quarrioutil.h"
#include "settings/InstallerDownload.h"
#include "settings/UpgradeProgress10Dlg.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <time.h>

namespace {

// Runs one installer window through an idle measurement and then two runs of progress reports,
// with the GUI thread receiving and a second thread sending. The fake function table is installed
// before the wrapper and the window are made, and counting starts only once the window stays on
// top. Sender and receivers read the same clock, so a latency is the receiver's reading minus the
// time carried in the report. The idle result and both report runs together decide the exit code.
const int kIdleSeconds = 10;
const int kReportsPerSecond = 100;
const int kReportSeconds = 5;

// The steady clock is not moved by changes of the system time and is shared by the process's
// threads, so a reading taken on the sending thread can be subtracted from one taken on the GUI
// thread.
long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sums the processor time of the whole process, the sending thread included; only differences
// between two readings are used. 2 s and 500,000,000 ns give 2500 ms.
double cpuMs()
{
    timespec spent{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return spent.tv_sec * 1e3 + spent.tv_nsec / 1e6;
}

// Counts the hide and show events of one widget.
class VisibilityCounter : public QObject
{
public:
    int shows = 0;
    int hides = 0;

protected:
    // Passes the event on to the base class, which returns false, so the watched widget still
    // handles what is counted here.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        else if (event->type() == QEvent::Hide)
            ++hides;
        return QObject::eventFilter(watched, event);
    }
};

// Waits in a nested event loop rather than a sleep, so that the window's timers and queued calls
// keep running on this thread meanwhile.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// Also returns 1 when the skin cannot be set up, when the window does not reach the top, or when a
// report run times out before its reports are handled.
int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    if (!InitSkin()) {
        std::fprintf(stderr, "bench_upgradeprogress: the brand tables cannot be read\n");
        return 1;
    }

    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
    fake.reset();
    Quarrioutil::setLibraryFunctions(&fake.table());
    Quarrioutil wrapper;
    // Copied out here so that the sending thread calls the function directly, without going
    // through the fake.
    const QuarrioDownloadingCallback downloading = fake.callbacks().downloading;

    UpgradeProgress10Dlg window;
    window.show();
    const bool onTop =
        QTest::qWaitFor([&window] { return bool(window.windowFlags() & Qt::WindowStaysOnTopHint); }, 5000);
    // Changing the window flags of a shown widget hides it in Qt until it is shown again, so the
    // flag alone does not prove that the window is on screen.
    if (!onTop || !window.isVisible()) {
        std::fprintf(stderr, "bench_upgradeprogress: the window does not come to stay on top\n");
        return 1;
    }
    // Lets events left over from the change to stay-on-top pass before the counter is installed;
    // otherwise they would be charged to the idle tick.
    runFor(200);

    // --- idle --------------------------------------------------------------
    auto *tick = window.findChild<QTimer *>(QLatin1String(UpgradeProgress10Dlg::kTopMostTimerName));
    int ticks = 0;
    QObject::connect(tick, &QTimer::timeout, [&ticks] { ++ticks; });
    VisibilityCounter visibility;
    window.installEventFilter(&visibility);
    double cpuBefore = cpuMs();
    runFor(kIdleSeconds * 1000);
    const double idleCpu = cpuMs() - cpuBefore;
    std::printf("idle window on top, %d s:\n", kIdleSeconds);
    std::printf("  top-most ticks        %6.1f /s\n", double(ticks) / kIdleSeconds);
    std::printf("  show events           %6.1f /s  (%d)\n", double(visibility.shows) / kIdleSeconds,
                visibility.shows);
    std::printf("  hide events           %6.1f /s  (%d)\n", double(visibility.hides) / kIdleSeconds,
                visibility.hides);
    // Over 10 s, 50 ms of processor time print as 5 ms/s and, divided by 100, as 0.5 %.
    std::printf("  CPU time              %6.2f ms/s (%.2f %%)\n", idleCpu / kIdleSeconds,
                idleCpu / (kIdleSeconds * 10.0));
    // Fixed before the reports start, so shows or hides during the report runs do not affect the
    // verdict.
    const bool quietTick = visibility.shows == 0 && visibility.hides == 0;

    // --- progress at 100 reports a second ---------------------------------
    // The block size of each report carries its sending time. First to a
    // bare receiver of the wrapper's signal (the event loop's own wake-up),
    // then to the window.
    const auto sendReports = [&](int id, std::vector<double> &latencies) {
        const int reports = kReportsPerSecond * kReportSeconds;
        latencies.clear();
        latencies.reserve(reports);
        const double before = cpuMs();
        std::thread library([&] {
            const auto start = std::chrono::steady_clock::now();
            const auto interval = std::chrono::nanoseconds(1000000000LL / kReportsPerSecond);
            const qlonglong total = 4LL * 1024 * 1024;
            for (int i = 0; i < reports; ++i) {
                // Each deadline counts from the common start, so a late report does not push back
                // the following ones: report 3 is due at 30 ms whatever happened to report 2.
                std::this_thread::sleep_until(start + interval * i);
                // Multiplying before dividing keeps the integer progress exact to a byte: report
                // 250 of 500 carries 2097152 of 4194304. The last, 499, carries 4185915, so no
                // report reaches the total.
                downloading(id, -1, total, nowNs(), total * i / reports, 1024 * 1024);
            }
        });
        // Handles events while it waits, which lets the receivers fill the vector on this thread.
        // The last report is due at 4.99 s, leaving about 5 s for stragglers.
        const bool all = QTest::qWaitFor([&] { return int(latencies.size()) == reports; },
                                         (kReportSeconds + 5) * 1000);
        // The thread's lambda borrows locals by reference, so it must end before this function
        // returns, even after a timeout.
        library.join();
        const double cpu = cpuMs() - before;
        std::sort(latencies.begin(), latencies.end());
        double sum = 0;
        for (double ms : latencies)
            sum += ms;
        // Picks from the sorted values by rank, capped at the last one: with 500 values, 0.5 reads
        // index 250 and 0.99 reads index 495.
        const auto at = [&latencies](double share) {
            return latencies.empty() ? 0.0
                                     : latencies.at(std::min(latencies.size() - 1, size_t(share * latencies.size())));
        };
        std::printf("  handled               %6zu of %d\n", latencies.size(), reports);
        std::printf("  latency mean          %6.3f ms\n", latencies.empty() ? 0.0 : sum / latencies.size());
        std::printf("  latency median        %6.3f ms\n", at(0.5));
        std::printf("  latency 99th pct      %6.3f ms\n", at(0.99));
        std::printf("  latency worst         %6.3f ms\n", latencies.empty() ? 0.0 : latencies.back());
        std::printf("  CPU time              %6.2f ms/s\n", cpu / kReportSeconds);
        return all;
    };

    const int id = window.installerDownload()->callbackId();
    const int otherId = id + 1000;
    std::vector<double> bare;
    QObject receiver;
    // With the receiver as context, a signal emitted on the sending thread is queued to the GUI
    // thread, so the vector needs no lock. The id test keeps out the second run's reports, since
    // this connection is still alive then.
    QObject::connect(&wrapper, &Quarrioutil::sDownloading, &receiver,
                     [&bare, otherId](int callbackId, int, int, qlonglong, qlonglong sentNs, qlonglong, int) {
                         if (callbackId == otherId)
                             bare.push_back((nowNs() - sentNs) / 1e6);
                     });
    std::printf("progress reports, %d /s for %d s, to a bare receiver:\n", kReportsPerSecond, kReportSeconds);
    bool allHandled = sendReports(otherId, bare);

    std::vector<double> shown;
    QObject::connect(window.installerDownload(), &InstallerDownload::sProgress, &window,
                     [&shown](int, qlonglong sentNs) { shown.push_back((nowNs() - sentNs) / 1e6); });
    std::printf("progress reports, %d /s for %d s, to the window:\n", kReportsPerSecond, kReportSeconds);
    // The call stands left of the && so that the second run takes place even when the first one
    // failed.
    allHandled = sendReports(id, shown) && allHandled;
    std::printf("  shown                 %s\n",
                qPrintable(window.findChild<QLabel *>(QStringLiteral("progressLabel"))->text()));

    window.removeEventFilter(&visibility);
    if (!quietTick) {
        std::fprintf(stderr, "bench_upgradeprogress: the top-most tick hid or showed a window on top\n");
        return 1;
    }
    return allHandled ? 0 : 1;
}
