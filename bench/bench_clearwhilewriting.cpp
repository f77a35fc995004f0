// Clearing the lyrics workspace's list while its tag writes run: 8 records of
// 10 MB MP3 files are handed to the writer pool ("Save all"), and the list is
// cleared as soon as the first write is under way, as the user does by
// starting a new import. The GUI thread's longest stall is taken from a 2 ms
// heartbeat timer on it, from the clear until every write has reported; the
// reports are compared with the files on the disk (a file that has its new
// tags must be reported written, and the other way round).
//
// The clear drops the queued matches only: the writes go on to their end on
// their own copies of the records, and the clear waits for none of them (it
// used to cancel those not begun and wait up to 2000 ms for the others).
// Targets: a stall no longer than 300 ms; no report that disagrees with the
// disk.
#include "core/Config.h"
#include "core/ToolPath.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Info.h"
#include "lyrics/ID3Task.h"
#include "tests/support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <mpegfile.h>
#include <tag.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

const int kFiles = 8;
const int kRounds = 5;
const qint64 kStallTargetMs = 300;

bool runFfmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(tool_path(QStringLiteral("ffmpeg")), arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

QString titleOf(const QString &mp3)
{
    TagLib::MPEG::File file(QFile::encodeName(mp3).constData(), false);
    return file.isValid() && file.tag() ? QString::fromStdWString(file.tag()->title().toWString()) : QString();
}

struct Round
{
    qint64 longestStallMs = 0;
    qint64 clearMs = 0;
    int written = 0;     // reported 0
    int failed = 0;      // reported -1
    int disagreeing = 0; // reports that do not match the file on the disk
};

Round runRound(const QString &source, const QTemporaryDir &dir, int round)
{
    ID3DataManage *store = ID3DataManage::instance();
    std::vector<QString> files;
    for (int i = 0; i < kFiles; ++i) {
        const QString file = dir.filePath(QStringLiteral("r%1-%2.mp3").arg(round).arg(i));
        QFile::remove(file);
        QFile::copy(source, file);
        files.push_back(file);
        auto *info = new ID3Info;
        info->id = round * 100 + i;
        info->order = i + 1;
        info->path = file;
        info->title = QStringLiteral("Written");
        info->plainLyrics = QStringLiteral("words");
        info->state = StateMatched;
        store->insertID3Item(info);
    }

    std::atomic_bool writing{false};
    ID3Task::setWriteHook([&writing](const ID3Task &) { writing = true; });
    QMap<int, int> reports;
    const auto connection = QObject::connect(store, &ID3DataManage::sWriteID3Finish, store,
                                             [&reports](int id, int ret) { reports.insert(id, ret); },
                                             Qt::QueuedConnection);

    store->writeAllID3Info();
    while (!writing)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);

    // The heartbeat: the longest gap between its ticks.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(2);
    QObject::connect(&heartbeat, &QTimer::timeout, [&]() {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    heartbeat.start();
    QTimer::singleShot(0, store, [store]() { store->clearAll(); });
    QElapsedTimer clearTimer;
    clearTimer.start();
    qint64 clearMs = -1;
    // Every write reports, begun or not when the list was cleared.
    while (clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (clearMs < 0 && store->size() == 0)
            clearMs = clearTimer.elapsed();
        if (clearMs >= 0 && clock.elapsed() > clearMs + 3000)
            break;
    }
    heartbeat.stop();
    longest = std::max(longest, clock.elapsed() - last);
    QObject::disconnect(connection);
    ID3Task::setWriteHook(nullptr);

    Round result;
    result.longestStallMs = longest;
    result.clearMs = clearMs;
    for (int i = 0; i < kFiles; ++i) {
        const int id = round * 100 + i;
        const bool rewritten = titleOf(files[size_t(i)]) == QLatin1String("Written");
        const bool reported = reports.contains(id);
        if (reported && reports.value(id) == 0)
            ++result.written;
        else if (reported)
            ++result.failed;
        // Reported written exactly when the file was written; a write that
        // never began neither reports nor touches the file.
        if ((reported && (reports.value(id) == 0) != rewritten) || (!reported && rewritten))
            ++result.disagreeing;
    }
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QGuiApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    Config::Instance()->setConfigKeyValue(QStringLiteral("save_lyrics_local"), QString());

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.mp3"));
    // 262 s at 320 kbit/s: about 10 MB.
    if (!runFfmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                    QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:duration=262"), QStringLiteral("-c:a"),
                    QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("320k"),
                    QStringLiteral("-y"), source})) {
        std::fprintf(stderr, "bench_clearwhilewriting: ffmpeg could not make the test file\n");
        return 1;
    }

    std::printf("bench_clearwhilewriting: %d writes of %.1f MB MP3 files, the list cleared once the first "
                "is under way, %d rounds\n",
                kFiles, QFileInfo(source).size() / 1e6, kRounds);
    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    if (loadAverage.open(QIODevice::ReadOnly))
        std::printf("  load average at start: %s", loadAverage.readLine().constData());
    std::printf("  round   longest GUI stall   clear done after   reported written/failed   reports not "
                "matching the disk\n");
    qint64 worst = 0;
    int disagreeing = 0;
    for (int round = 1; round <= kRounds; ++round) {
        const Round result = runRound(source, dir, round);
        worst = std::max(worst, result.longestStallMs);
        disagreeing += result.disagreeing;
        std::printf("  %5d   %14lld ms   %13lld ms   %13d/%d   %25d\n", round, result.longestStallMs,
                    result.clearMs, result.written, result.failed, result.disagreeing);
    }
    std::printf("  longest GUI-thread stall during a clear: %lld ms (target <= %lld) %s\n", worst, kStallTargetMs,
                worst <= kStallTargetMs ? "met" : "MISSED");
    std::printf("  reports not matching the disk: %d (target 0) %s\n", disagreeing, disagreeing == 0 ? "met" : "MISSED");
    return 0;
}
