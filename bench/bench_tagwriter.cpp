// The tag writer on a 10 MB MP3: one whole write (tags, cover and lyrics
// changed with TagLib in a working copy beside the file, replace, lyric
// file) against the two ffmpeg runs (strip step, then tags and cover) that
// such a write used to cost, and a plain copy of the file flushed to disk;
// then 100 writes through the writer pool with one thread and with one per
// core.
//
// Targets: a write costs at most 3 x the flushed copy (it reads the file,
// writes it whole and flushes it, with TagLib's work between); the pool with
// N threads is at least 0.7 x N times faster than with one.
#include "core/Config.h"
#include "core/ToolPath.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Task.h"
#include "lyrics/ID3TaskPool.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

// Read, write, flush and fsync: what any rewrite of the file costs at least.
bool flushedCopy(const QString &from, const QString &to)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1024 * 1024);
        if (out.write(chunk) != chunk.size())
            return false;
    }
    return out.flush() && fsync(out.handle()) == 0;
}

bool runFfmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(tool_path(QStringLiteral("ffmpeg")), arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

const QString kLyrics = QStringLiteral("[00:01.00]First line\n[00:02.50]Second line\n[00:04.00]Third line\n");

ID3Info record(int id, const QString &path, const QString &cover)
{
    ID3Info info;
    info.id = id;
    info.path = path;
    info.localCover = cover;
    info.title = QStringLiteral("Title");
    info.artist = QStringLiteral("Artist");
    info.album = QStringLiteral("Album");
    info.trackMin = QStringLiteral("3");
    info.trackMax = QStringLiteral("12");
    info.syncedLyrics = kLyrics;
    info.searchKind = SearchKindEditorSave;
    return info;
}

// 100 writes of 100 copies through a pool with `threads` threads, in ms.
double poolRun(const std::vector<QString> &files, const QString &source, const QString &cover, int threads,
               int firstId)
{
    for (const QString &file : files)
        copyFile(source, file);
    ID3TaskPool pool;
    pool.setThreadCount(threads);
    int reported = 0;
    int failed = 0;
    const auto connection = QObject::connect(ID3DataManage::instance(), &ID3DataManage::sWriteID3Finish,
                                             &pool, [&](int, int ret) {
                                                 ++reported;
                                                 failed += ret != 0;
                                             }, Qt::QueuedConnection);
    QElapsedTimer timer;
    timer.start();
    for (size_t i = 0; i < files.size(); ++i) {
        ID3Info info = record(firstId + int(i), files[i], cover);
        ID3DataManage::instance()->insertID3Item(new ID3Info(info));
        pool.enqueue(&info);
    }
    while (reported < int(files.size()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double ms = timer.nsecsElapsed() / 1e6;
    QObject::disconnect(connection);
    if (failed)
        std::fprintf(stderr, "bench_tagwriter: %d pool writes failed\n", failed);
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QGuiApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.mp3"));
    // 262 s at 320 kbit/s: about 10 MB.
    if (!runFfmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                    QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:duration=262"), QStringLiteral("-c:a"),
                    QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("320k"),
                    QStringLiteral("-y"), source})) {
        std::fprintf(stderr, "bench_tagwriter: ffmpeg could not make the test file\n");
        return 1;
    }

    // A 600 x 600 JPEG cover, as the import's cover cache holds it.
    const QString cover = dir.filePath(QStringLiteral("cover.jpg"));
    QImage picture(600, 600, QImage::Format_RGB32);
    QPainter painter(&picture);
    for (int y = 0; y < 600; y += 20)
        painter.fillRect(0, y, 600, 20, QColor::fromHsv((y * 3) % 360, 200, 220));
    painter.end();
    if (!picture.save(cover, "JPEG", 90)) {
        std::fprintf(stderr, "bench_tagwriter: cannot write the cover\n");
        return 1;
    }
    const QString cacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(cacheFolder);

    const int runs = 7;
    std::vector<double> writeMs;
    std::vector<double> bareMs;
    std::vector<double> copyMs;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        // The whole write.
        const QString target = dir.filePath(QStringLiteral("write-%1.mp3").arg(i));
        copyFile(source, target);
        const ID3Info info = record(i + 1, target, cover);
        ID3DataManage::instance()->insertID3Item(new ID3Info(info));
        ID3Task task;
        task.setAutoDelete(false);
        task.setID3Info(info);
        int result = -1;
        QObject::connect(ID3DataManage::instance(), &ID3DataManage::sWriteID3Finish, &task,
                         [&result](int, int ret) { result = ret; }, Qt::DirectConnection);
        timer.start();
        task.run();
        writeMs.push_back(timer.nsecsElapsed() / 1e6);
        if (result != 0) {
            std::fprintf(stderr, "bench_tagwriter: the write failed\n");
            return 1;
        }

        // The two ffmpeg runs of the earlier route, started alone.
        const QString bare = dir.filePath(QStringLiteral("bare-%1.mp3").arg(i));
        copyFile(source, bare);
        const QString stripped = cacheFolder + QLatin1Char('/') + QUuid::createUuid().toString() + ".mp3";
        const QString output = cacheFolder + QLatin1Char('/') + QUuid::createUuid().toString() + ".mp3";
        const QString lrc = dir.filePath(QStringLiteral("bare-%1.lrc").arg(i));
        timer.start();
        const bool ran =
            runFfmpeg({"-i", bare, "-vn", "-metadata", "title=", "-metadata", "artist=", "-metadata", "genre=",
                       "-metadata", "track=", "-map", "0:a", "-c", "copy", stripped})
            && runFfmpeg({"-i", stripped, "-i", cover, "-map", "0", "-map", "1", "-c:v:1", "mjpeg", "-c:a",
                          "copy", "-metadata", "title=Title", "-metadata", "artist=Artist", "-metadata",
                          "album=Album", "-metadata", "PATH=" + lrc, "-metadata", "track=3/12",
                          "-id3v2_version", "3", "-metadata:s:v", "title=Album cover", "-metadata:s:v",
                          "comment=Cover (front)", "-y", output});
        bareMs.push_back(timer.nsecsElapsed() / 1e6);
        QFile::remove(stripped);
        QFile::remove(output);
        if (!ran) {
            std::fprintf(stderr, "bench_tagwriter: the bare ffmpeg runs failed\n");
            return 1;
        }

        const QString copy = dir.filePath(QStringLiteral("copy-%1.mp3").arg(i));
        timer.start();
        if (!flushedCopy(source, copy)) {
            std::fprintf(stderr, "bench_tagwriter: cannot copy the test file\n");
            return 1;
        }
        copyMs.push_back(timer.nsecsElapsed() / 1e6);
        QFile::remove(copy);
        QFile::remove(target);
        QFile::remove(bare);
    }

    const double write = median(writeMs);
    const double bare = median(bareMs);
    std::printf("bench_tagwriter: file %.1f MB, median of %d runs\n", QFileInfo(source).size() / 1e6, runs);
    // Figures from a busy machine say little about the pool; say how busy.
    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    if (loadAverage.open(QIODevice::ReadOnly))
        std::printf("  load average at start: %s", loadAverage.readLine().constData());
    const double copy = median(copyMs);
    std::printf("  one write (TagLib on a working copy, replace, lyric file):   %8.1f ms\n", write);
    std::printf("  the earlier route's two ffmpeg runs (strip, then tag):       %8.1f ms\n", bare);
    std::printf("  plain copy of the file, flushed to disk:                     %8.1f ms\n", copy);
    std::printf("  write / flushed copy: %.2f (target <= 3.00) %s\n", write / copy,
                write <= 3.0 * copy ? "met" : "MISSED");
    std::printf("  write / earlier ffmpeg route: %.2f\n", write / bare);

    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<QString> files;
    for (int i = 0; i < 100; ++i)
        files.push_back(dir.filePath(QStringLiteral("pool-%1.mp3").arg(i, 3, 10, QLatin1Char('0'))));
    const double one = poolRun(files, source, cover, 1, 1000);
    const double many = poolRun(files, source, cover, cores, 2000);
    std::printf("  100 writes through the pool, 1 thread:   %9.1f ms\n", one);
    std::printf("  100 writes through the pool, %d threads: %9.1f ms\n", cores, many);
    std::printf("  speed-up %.2f with %d threads (target >= %.2f) %s\n", one / many, cores, 0.7 * cores,
                one / many >= 0.7 * cores ? "met" : "MISSED");
    ID3DataManage::instance()->clearAll();
    return 0;
}
