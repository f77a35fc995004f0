// Figures of the download library: a large loopback download beside the
// curl command-line tool, pause and cancel latency, termination with live
// transfers, and the media-duration call the GUI thread makes.
//
// The downloads run in child processes (this program with "--fetch", and
// curl), so their CPU time is measured apart from the server's.
#include "tests/engine/QuarrioTestLibrary.h"
#include "tests/support/TestHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QuarrioRecorder &rec()
{
    return QuarrioRecorder::instance();
}

// Polls by sleeping and never runs the Qt event loop, so whatever the condition reads has to
// change on another thread. The condition is tested before the clock, so one that already holds
// returns true at once.
bool waitFor(const std::function<bool()> &condition, int timeoutMs, int pollMicroseconds = 200)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::usleep(pollMicroseconds);
    }
    return true;
}

// Keeps its defaults, ok false and both times 0, when the fork or the wait fails.
struct ChildRun
{
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
};

// Runs a program, waits for it and measures its wall and CPU time.
ChildRun runChild(const QStringList &command)
{
    ChildRun run;
    // Owns the text that argv points into, so it has to live until execv. Both lists are built
    // before the fork, which leaves the child nothing to allocate: with other threads in the
    // parent, a heap lock could be held at that moment.
    std::vector<QByteArray> storage;
    for (const QString &part : command)
        storage.push_back(part.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &part : storage)
        argv.push_back(part.data());
    argv.push_back(nullptr);

    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        // Takes a path and does no PATH search, hence the full paths in the commands. It returns
        // only on failure; _exit then skips the exit handlers and the stdio buffers copied from
        // the parent, and 127 makes the run count as not ok.
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    // Reaps this child and gets the usage of it alone, where getrusage would add up all children
    // waited for so far.
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0)
        return run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Child mode: download one link with the library and exit.
int fetch(const QString &link, const QString &target, const QString &dataFolder)
{
    QuarrioTestLibrary lib;
    if (!lib.load(dataFolder))
        return 2;
    const QByteArray url = link.toUtf8();
    QElapsedTimer timer;
    timer.start();
    const int id = lib.f.downloadFile(url.constData(), target.toLocal8Bit().constData(), 0, 2, 0, "");
    // Waits for a state report too, so that a transfer that stops without finishing doesn't hold
    // the child for the full ten minutes; only Done gives exit code 0. Polling every 2 ms, not
    // every 0.2 ms, keeps the loop's own CPU time, which the parent counts as the library's,
    // small.
    const bool done = waitFor([id] { return rec().has(id, QuarrioEvent::Done) || rec().has(id, QuarrioEvent::State); },
                              600000, 2000);
    std::printf("  (library transfer alone, request to done: %.2f s)\n", timer.nsecsElapsed() / 1e9);
    std::fflush(stdout);
    return done && rec().has(id, QuarrioEvent::Done) ? 0 : 1;
}

HttpResponse fileResponse(const QByteArray &body, qint64 bytesPerSecond = 0)
{
    HttpResponse response = HttpResponse::text(200, body, "application/octet-stream");
    response.acceptRanges = true;
    response.bytesPerSecond = bytesPerSecond;
    return response;
}

void largeDownload(TestHttpServer &server, const QTemporaryDir &dir)
{
    const qint64 size = 200LL * 1024 * 1024;
    QByteArray body(int(size), Qt::Uninitialized);
    // A pattern that depends on the position: byte 1 is 131 >> 7 = 1, byte 42 is 42, byte 43 is
    // already 44, and the cast wraps at 256. The index is 64 bits wide because i * 131 passes 27
    // billion near the end.
    for (qint64 i = 0; i < size; ++i)
        body[int(i)] = char((i * 131) >> 7);
    server.route("GET", "/large.bin", fileResponse(body));
    const QString link = server.url() + "/large.bin";

    // Three runs each, taken in turns; the medians are compared.
    const QString self = QCoreApplication::applicationFilePath();
    const QString curl = QStandardPaths::findExecutable("curl");
    std::vector<ChildRun> ours, theirs;
    for (int round = 0; round < 3; ++round) {
        const ChildRun run = runChild({self, "--fetch", link, dir.filePath("ours.bin"), dir.filePath("data")});
        // The size is checked beside the exit code, which by itself says only that the library
        // reported Done.
        if (!run.ok || QFileInfo(dir.filePath("ours.bin")).size() != size)
            std::printf("  library download FAILED\n");
        ours.push_back(run);
        QFile::remove(dir.filePath("ours.bin"));
        if (!curl.isEmpty()) {
            theirs.push_back(runChild({curl, "-s", "-f", "-o", dir.filePath("curl.bin"), link}));
            QFile::remove(dir.filePath("curl.bin"));
        }
    }
    // Sorts by wall time and returns the whole middle run, so that the CPU time printed belongs to
    // the same run as the seconds.
    const auto median = [](std::vector<ChildRun> runs) {
        std::sort(runs.begin(), runs.end(), [](const ChildRun &a, const ChildRun &b) { return a.seconds < b.seconds; });
        return runs[runs.size() / 2];
    };
    const ChildRun a = median(ours);
    std::printf("200 MiB loopback download, library (process): %.2f s, %.0f MiB/s, CPU %.2f s (%.0f%% of one core)\n",
                a.seconds, 200.0 / a.seconds, a.cpuSeconds, 100.0 * a.cpuSeconds / a.seconds);
    if (curl.isEmpty()) {
        std::printf("200 MiB loopback download, curl: not installed, comparison skipped\n");
        return;
    }
    const ChildRun b = median(theirs);
    std::printf("200 MiB loopback download, curl (process):    %.2f s, %.0f MiB/s, CPU %.2f s\n", b.seconds,
                200.0 / b.seconds, b.cpuSeconds);
    std::printf("  time ratio library / curl: %.2f (target: at most 1.20)\n", a.seconds / b.seconds);
}

void latencies(TestHttpServer &server, const QTemporaryDir &dir)
{
    QuarrioTestLibrary lib;
    lib.load(dir.filePath("data"));
    lib.f.setDownloadTask(10);
    // At 2 MiB a second, 20 MiB take about ten seconds, so the transfer is still running when the
    // pause and the cancel arrive, after roughly 0.5 and 1 MiB.
    const QByteArray body(20 * 1024 * 1024, 'x');
    server.route("GET", "/slow.bin", fileResponse(body, 2 * 1024 * 1024));
    const QByteArray link = (server.url() + "/slow.bin").toUtf8();

    std::vector<double> pauses, cancels;
    for (int round = 0; round < 5; ++round) {
        const QString target = dir.filePath(QString("slow%1.bin").arg(round));
        const int id = lib.f.downloadFile(link.constData(), target.toLocal8Bit().constData(), 0, 2, 0, "");
        waitFor([id] { return rec().progressBytes(id) > 512 * 1024; }, 60000);
        // Started before the call, so the figure holds the call itself and the wait for the
        // report, plus up to about one 0.2 ms polling step.
        QElapsedTimer timer;
        timer.start();
        lib.f.pauseDownload(id);
        waitFor([id] { return rec().has(id, QuarrioEvent::State); }, 60000);
        pauses.push_back(timer.nsecsElapsed() / 1e6);

        lib.f.goonDownload(id);
        // The second Begin shows that the download was taken up again, and passing 1 MiB, well
        // beyond the pause point, that data flows once more. Cancelling earlier could time a
        // transfer that is not yet live.
        waitFor([id] { return rec().count(id, QuarrioEvent::Begin) >= 2 && rec().progressBytes(id) > 1024 * 1024; },
                60000);
        timer.restart();
        // Only the return of the call is timed here, with no wait for a report.
        lib.f.cancelDownoad(id);
        cancels.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(pauses.begin(), pauses.end());
    std::sort(cancels.begin(), cancels.end());
    std::printf("pause until state 2 reported: median %.1f ms, worst %.1f ms\n", pauses[2], pauses.back());
    std::printf("cancelDownoad returning (transfer stopped, side files gone): median %.1f ms, worst %.1f ms\n",
                cancels[2], cancels.back());

    std::vector<int> ids;
    for (int i = 0; i < 10; ++i) {
        const QString target = dir.filePath(QString("live%1.bin").arg(i));
        ids.push_back(lib.f.downloadFile(link.constData(), target.toLocal8Bit().constData(), 0, 2, 0, ""));
    }
    // Each of the ten must have received data before the clock starts, or the figure would include
    // downloads still being set up.
    waitFor([&ids] {
        return std::all_of(ids.begin(), ids.end(), [](int id) { return rec().progressBytes(id) > 0; });
    }, 60000);
    QElapsedTimer timer;
    timer.start();
    lib.f.terminationAll();
    std::printf("terminationAll with 10 live transfers: %.1f ms\n", timer.nsecsElapsed() / 1e6);
}

void mediaDuration(const QTemporaryDir &dir)
{
    const QString song = dir.filePath("long.mp3");
    if (!makeMedia({"-f", "lavfi", "-i", "sine=frequency=440:duration=660", "-b:a", "128k", song})) {
        std::printf("getMediaDuration: could not make the test file\n");
        return;
    }
    QuarrioTestLibrary lib;
    lib.load(dir.filePath("data"));
    const QByteArray path = song.toLocal8Bit();
    std::vector<double> times;
    int seconds = 0;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Called seven times on the same file; after sorting, index 3 is the median. The length
        // printed is the one the last call returned.
        seconds = lib.f.getMediaDuration(path.constData());
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("getMediaDuration on a %.1f MB MP3 (%d s): median %.2f ms, worst %.2f ms\n",
                QFileInfo(song).size() / 1e6, seconds, times[3], times.back());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Five arguments: the program, the flag, the link, the target and the data folder. Handled
    // before the server is made, so a child only downloads from its parent's server.
    if (args.size() == 5 && args.at(1) == "--fetch")
        return fetch(args.at(2), args.at(3), args.at(4));

    QTemporaryDir dir;
    TestHttpServer server;
    // This thread blocks in wait4 and in waitFor's sleeps, so the server has to answer without
    // help from an event loop here.
    if (!server.listen(true)) {
        std::printf("cannot listen on the loopback interface\n");
        return 1;
    }
    largeDownload(server, dir);
    latencies(server, dir);
    mediaDuration(dir);
    return 0;
}
