// Delivery of the download library's progress reports through the wrapper:
// four library threads report 10,000 times a second in all, a receiver in
// the GUI thread gets them queued. Prints the mean and worst latency from the
// callback to the receiver, and checks that the reports of each download
// arrive in order.
#include "engine/Quarrioutil.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

const int kThreads = 4;
const int kPerSecond = 10000;
const int kSeconds = 3;
const int kIdsPerThread = 8;

// Senders and receiver read the same monotonic clock, so a time taken in one thread can be
// subtracted in another, and a change of the system time does no harm.
long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();

    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
    fake.reset();
    Quarrioutil::setLibraryFunctions(&fake.table());
    Quarrioutil wrapper;
    const QuarrioDownloadingCallback downloading = fake.callbacks().downloading;

    const int total = kPerSecond * kSeconds;
    int received = 0;
    int outOfOrder = 0;
    double sumMs = 0;
    double worstMs = 0;
    QMap<int, long long> lastSequence;
    QObject receiver;
    // With the receiver as context, reports from the library threads are queued to the GUI thread.
    // The lambda thus runs only there, and its counters need no lock.
    QObject::connect(&wrapper, &Quarrioutil::sDownloading, &receiver,
                     [&](int id, int, int, qlonglong sequence, qlonglong, qlonglong sentNs, int) {
                         const double ms = double(nowNs() - sentNs) / 1e6;
                         sumMs += ms;
                         worstMs = std::max(worstMs, ms);
                         // The default of -1 lets sequence 0 pass as the first. Download 1000 gets
                         // 0, 8, 16; if 16 came before 8, the 8 would count as out of order, and
                         // so would a repeat.
                         if (lastSequence.value(id, -1) >= sequence)
                             ++outOfOrder;
                         lastSequence[id] = sequence;
                         if (++received == total)
                             app.quit();
                     });

    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go)
                std::this_thread::yield();
            const int perThread = total / kThreads;
            const auto start = std::chrono::steady_clock::now();
            // 4 threads sharing 10,000 reports a second gives 400,000 ns between two reports of
            // one thread.
            const auto interval = std::chrono::nanoseconds(1000000000LL * kThreads / kPerSecond);
            for (int i = 0; i < perThread; ++i) {
                // Sleeps until a point counted from the start, so a late wake-up doesn't shift the
                // later reports.
                std::this_thread::sleep_until(start + interval * i);
                // Thread 2 at i = 13 reports for 1000 + 16 + 5 = 1021. The threads' id ranges
                // don't overlap, so each download has one sender and a defined order.
                const int id = 1000 + t * kIdsPerThread + i % kIdsPerThread;
                downloading(id, -1, i, 0, nowNs(), 0);
            }
        });
    }
    // Fires once the event loop runs, so no report waits for the loop to start.
    QTimer::singleShot(0, [&] { go = true; });
    // Ends the run after 33 seconds if reports are lost; the count then falls short and the exit
    // code is 1.
    QTimer::singleShot((kSeconds + 30) * 1000, &app, &QApplication::quit);
    QElapsedTimer elapsed;
    elapsed.start();
    app.exec();
    for (std::thread &t : threads)
        t.join();

    std::printf("progress delivery: %d of %d reports from %d threads in %.2f s\n", received, total, kThreads,
                elapsed.elapsed() / 1000.0);
    std::printf("  latency mean %.3f ms (target < 5 ms), worst %.3f ms (target < 50 ms)\n",
                received ? sumMs / received : 0.0, worstMs);
    std::printf("  order per download: %s (%d out of order)\n", outOfOrder == 0 ? "kept" : "BROKEN", outOfOrder);
    Quarrioutil::setLibraryFunctions(nullptr);
    // The latency targets are only printed and don't affect the exit code.
    return received == total && outOfOrder == 0 ? 0 : 1;
}
