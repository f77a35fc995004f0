// Twenty 5 MiB direct downloads from a loopback server through the whole
// engine (download request, task, library download, archiving into the save
// folder) beside the same twenty through the download library alone (its
// wrapper's download call, no model), in the same run. The file is a real
// MP4 video (made with the ffmpeg executable beside the program) padded to
// 5 MiB. Prints both wall times, the GUI thread's CPU time as a share of the
// wall time, and the longest time the GUI thread did not get back to its
// event loop.
//
// Run without arguments, it measures twice, each time in a fresh copy of
// itself: with the database's write-ahead log (as the application runs) and
// with the rollback journal and full syncs of older versions, and prints
// both. The database and every folder lie under TMPDIR when it is set, else
// in a folder beside the executable, on the build folder's disk; run with
// TMPDIR=/dev/shm to see the figures without the disk's syncs.
#include "bench/BenchJournals.h"
#include "core/Endpoints.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

const int kFiles = 20;
const qint64 kFileSize = 5 * 1024 * 1024;

// CPU time of the calling thread, in milliseconds.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The GUI thread between two marks: wall time, its own CPU time, and the
// longest gap between two beats of a 2 ms timer (how long the event loop
// was kept waiting).
class GuiMeter : public QObject
{
public:
    GuiMeter()
    {
        m_beat.setTimerType(Qt::PreciseTimer);
        m_beat.setInterval(2);
        connect(&m_beat, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.elapsed();
            m_longestGapMs = qMax(m_longestGapMs, now - m_lastBeat);
            m_lastBeat = now;
        });
    }

    void start()
    {
        m_clock.start();
        m_lastBeat = 0;
        m_longestGapMs = 0;
        m_cpuAtStart = threadCpuMs();
        m_beat.start();
    }

    void stop(double *wallMs, double *cpuMs, qint64 *longestGapMs)
    {
        m_beat.stop();
        *wallMs = m_clock.nsecsElapsed() / 1e6;
        *cpuMs = threadCpuMs() - m_cpuAtStart;
        *longestGapMs = m_longestGapMs;
    }

private:
    QTimer m_beat;
    QElapsedTimer m_clock;
    qint64 m_lastBeat = 0;
    qint64 m_longestGapMs = 0;
    double m_cpuAtStart = 0;
};

// Spins the event loop until `done` or the time is up.
bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

struct Figures
{
    bool ok = false;
    double wallMs = 0;
    qint64 lastDoneMs = 0; // when the library reported the last file done
    double cpuMs = 0;
    qint64 longestGapMs = 0;
};

void print(const char *name, const Figures &f)
{
    if (!f.ok) {
        std::printf("%-28s FAILED\n", name);
        return;
    }
    const double mib = double(kFiles) * kFileSize / (1024.0 * 1024.0);
    std::printf("%-28s %7.0f ms %7.1f MiB/s   GUI thread: CPU %6.1f ms (%4.1f %%), longest wait %lld ms\n",
                name, f.wallMs, mib / (f.wallMs / 1000.0), f.cpuMs, 100.0 * f.cpuMs / f.wallMs, f.longestGapMs);
}

Figures libraryAlone(Quarrioutil &wrapper, const QString &server, const QString &folder)
{
    Figures f;
    int done = 0;
    QObject receiver;
    QObject::connect(&wrapper, &Quarrioutil::sDownloadDone, &receiver, [&](int, int threadIdx) {
        if (threadIdx == -1)
            ++done;
    });
    GuiMeter meter;
    meter.start();
    for (int i = 0; i < kFiles; ++i)
        wrapper.DownloadFile(QStringLiteral("%1/lib%2.mp4").arg(server).arg(i),
                             QStringLiteral("%1/lib%2.mp4").arg(folder).arg(i), QString(), false, 2, 0);
    f.ok = spinUntil([&] { return done == kFiles; }, 300000);
    meter.stop(&f.wallMs, &f.cpuMs, &f.longestGapMs);
    for (int i = 0; i < kFiles && f.ok; ++i)
        f.ok = QFileInfo(QStringLiteral("%1/lib%2.mp4").arg(folder).arg(i)).size() == kFileSize;
    return f;
}

Figures wholeEngine(const QString &server, const QString &saveFolder)
{
    Figures f;
    DataManage *model = DataManage::Instance();
    int archived = 0;
    QObject receiver;
    QObject::connect(model, &DataManage::sArchivesLibraryItem, &receiver, [&] { ++archived; });
    // Taken on the library's threads, before the GUI thread sees the report.
    QElapsedTimer sinceStart;
    std::atomic<qint64> lastDone{0};
    QObject::connect(Quarrioutil::Instance(), &Quarrioutil::sDownloadDone, &receiver,
                     [&](int, int threadIdx) {
                         if (threadIdx == -1)
                             lastDone = sinceStart.elapsed();
                     },
                     Qt::DirectConnection);
    GuiMeter meter;
    sinceStart.start();
    meter.start();
    for (int i = 0; i < kFiles; ++i) {
        const QString link = QStringLiteral("%1/engine%2.mp4").arg(server).arg(i);
        model->download(
            QJsonObject{{"name", QStringLiteral("file %1").arg(i)},
                        {"ext", "mp4"},
                        {"saveLocation", saveFolder},
                        {"downloadUrl", link},
                        {"downloadInfo", QJsonObject{{"bit", 2}, {"video", QJsonObject{{"link", link}, {"quality", 0}}}}}},
            false);
    }
    f.ok = spinUntil([&] { return archived == kFiles; }, 300000);
    meter.stop(&f.wallMs, &f.cpuMs, &f.longestGapMs);
    f.lastDoneMs = lastDone;
    for (int i = 0; i < kFiles && f.ok; ++i)
        f.ok = QFileInfo(saveFolder + QStringLiteral("video/file %1.mp4").arg(i)).size() == kFileSize;
    return f;
}

int measure(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    QTemporaryDir dir;
    StoragePath::Instance()->setAnnounceDelay(0);

    // A real video, so that archiving probes a real file; padded to size.
    const QString video = dir.filePath(QStringLiteral("video.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QCoreApplication::applicationDirPath() + QStringLiteral("/ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc=size=320x240:rate=25", "-t", "8", "-c:v", "mpeg4", "-b:v", "4M",
                  "-movflags", "+faststart", video});
    QFile made(video);
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0 || !made.open(QIODevice::ReadOnly)) {
        std::printf("the test video cannot be made\n");
        return 1;
    }
    QByteArray body = made.readAll().left(int(kFileSize));
    body.append(QByteArray(int(kFileSize) - body.size(), '\0'));
    HttpResponse file = HttpResponse::text(200, body, "application/octet-stream");
    TestHttpServer server;
    server.setFallback([&](const HttpRequest &) { return file; });
    server.route("POST", QStringLiteral("/backend"), HttpResponse::json("{}"));
    if (!server.listen(true)) {
        std::printf("the loopback server cannot listen\n");
        return 1;
    }
    Endpoints::setAllOrigins(server.url());

    Quarrioutil::setLibraryFunctions(nullptr);
    Quarrioutil wrapper;
    if (!wrapper.isLibraryLoaded()) {
        std::printf("the download library is not built\n");
        return 1;
    }
    wrapper.CheckUpdateYoutbueDl(dir.filePath(QStringLiteral("data")) + QLatin1Char('"')
                                 + QStringLiteral("/nowhere/python3.zip"));
    HightSpeedManage::Instance();
    DataManage::setBallQuietMs(5000);
    DataManage *model = DataManage::Instance();
    Q_UNUSED(model)

    QDir().mkpath(dir.filePath(QStringLiteral("alone")));
    const QString saveFolder = dir.filePath(QStringLiteral("save")) + QLatin1Char('/');

    std::printf("%d downloads of %lld MiB each from %s\n", kFiles, kFileSize / (1024 * 1024),
                qPrintable(server.url()));
    const Figures alone = libraryAlone(wrapper, server.url(), dir.filePath(QStringLiteral("alone")));
    const Figures engine = wholeEngine(server.url(), saveFolder);
    print("library alone", alone);
    print("whole engine (to archive)", engine);
    if (engine.ok)
        std::printf("  of which the library's downloads: last file done after %lld ms\n", engine.lastDoneMs);
    if (alone.ok && engine.ok) {
        std::printf("engine / library alone: %.2fx (target within 1.2x); GUI thread CPU %.1f %% of the engine's "
                    "wall time (target under 10 %%); journal mode %s\n",
                    engine.wallMs / alone.wallMs, 100.0 * engine.cpuMs / engine.wallMs,
                    qPrintable(Database::Instance()->journalMode()));
        std::printf("FIGURES %.3f %lld\n", engine.wallMs / alone.wallMs, static_cast<long long>(engine.longestGapMs));
    }

    wrapper.TerminationAll();
    DataManage::DeleteInstance();
    Database::Instance()->flush(30000);
    return alone.ok && engine.ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    return BenchJournals::main(argc, argv, "bench_downloadrequest", measure,
                               [](const BenchJournals::Figures &rollback, const BenchJournals::Figures &wal) {
                                   std::printf("engine / library alone: %.2fx with the write-ahead log, %.2fx with the "
                                               "rollback journal (target within 1.2x); longest GUI wait %lld ms "
                                               "against %lld ms\n",
                                               wal.value(0).toDouble(), rollback.value(0).toDouble(),
                                               wal.value(1).toLongLong(), rollback.value(1).toLongLong());
                               });
}
