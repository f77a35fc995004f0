// Filing a finished 50 MB MP3 download with cover and tags, in the GUI
// thread as the application does it (length from the download library, tag
// writer, move into the save folder): once into a save folder on the same
// file system as the download folder and once into one on a tmpfs, beside a
// plain copy of the same file made in the same run. Prints how long the call
// took and the longest stretch in which the GUI thread's event loop did not
// turn (the tag writer waits in local event loops). Run without arguments,
// it does that once with the database's write-ahead log and once with the
// rollback journal and full syncs of older versions, each in a fresh copy of
// itself with its database on the build folder's disk (or under TMPDIR).
#include "bench/BenchJournals.h"
#include "bench/BenchMedia.h"
#include "core/Mp3Metadata.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

struct Figures
{
    double callMs = -1;
    double longestStallMs = -1;
    double copyMs = -1;
};

// Archives one finished task whose temporary file is a copy of `source`.
Figures archiveOnce(const QString &source, const QString &saveFolder, const QString &coverUrl)
{
    Figures figures;
    DataManage *model = DataManage::Instance();
    const LibraryItemPtr item = model->insertLibraryWithSnapshot(
        coverUrl, QString(), 320, 0, 0, QStringLiteral("Benchmark Song"), 0, QString(),
        QStringLiteral("https://media.example/song.mp3"), QStringLiteral("https://page.example/song"),
        QStringLiteral("mp3"), saveFolder, FILE_DOWNLOADING_MUSIC, 0,
        QStringLiteral("{\"title\":\"Benchmark Song\",\"artist\":\"Benchmark Artist\","
                       "\"album\":\"Benchmark Album\",\"track\":\"4\"}"),
        false, QString());
    if (!QFile::copy(source, item->filePath))
        return figures;

    QElapsedTimer timer;
    const QString copy = saveFolder + QStringLiteral("plain-copy.mp3");
    timer.start();
    if (QFile::copy(source, copy))
        figures.copyMs = timer.nsecsElapsed() / 1e6;
    QFile::remove(copy);

    // A 1 ms timer notes every turn of the event loop.
    QElapsedTimer sinceTurn;
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTurn.nsecsElapsed() / 1e6);
        sinceTurn.restart();
    });
    ticker.start();
    sinceTurn.start();
    timer.start();
    const LibraryItemPtr filed = model->archivesLibrary(item->fileId);
    figures.callMs = timer.nsecsElapsed() / 1e6;
    figures.longestStallMs = std::max(longest, sinceTurn.nsecsElapsed() / 1e6);
    ticker.stop();
    if (!filed || filed->progressState != 0 || !QFile::exists(filed->filePath))
        figures.callMs = -1;
    return figures;
}

void print(const char *where, const Figures &figures)
{
    if (figures.callMs < 0) {
        std::printf("bench_archive: %s: filing failed\n", where);
        return;
    }
    std::printf("bench_archive: %s: archivesLibrary %.1f ms, longest GUI stall %.1f ms, "
                "plain copy %.1f ms\n",
                where, figures.callMs, figures.longestStallMs, figures.copyMs);
}

int measure(int argc, char *argv[])
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    StoragePath::Instance()->setAnnounceDelay(0);

    Quarrioutil wrapper;
    if (!wrapper.isLibraryLoaded()) {
        std::fprintf(stderr, "bench_archive: the download library is not built\n");
        return 1;
    }
    QTemporaryDir data;
    wrapper.CheckUpdateYoutbueDl(data.filePath(QStringLiteral("data")) + QStringLiteral("\"/nowhere/python3.zip"));
    HightSpeedManage::Instance();

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.mp3"));
    // 1310 s at 320 kbit/s: about 52 MB.
    if (!makeToneMp3(source, 1310, QStringLiteral("320k"))) {
        std::fprintf(stderr, "bench_archive: ffmpeg could not make the test file\n");
        return 1;
    }

    // A 600 x 600 cover in the thumbnail cache, as a finished download has it.
    const QString coverUrl = QStringLiteral("http://127.0.0.1:1/cover.png");
    if (!cacheCover(coverUrl)) {
        std::fprintf(stderr, "bench_archive: cannot write the cover\n");
        return 1;
    }

    std::printf("bench_archive: %.1f MB MP3 with a 600x600 cover and four tags\n",
                QFileInfo(source).size() / 1e6);

    // The parts on their own: the length probe and the tag writer.
    QElapsedTimer part;
    part.start();
    const int seconds = wrapper.GetMediaDuration(source);
    std::printf("bench_archive: length probe (%d s): %.1f ms\n", seconds, part.nsecsElapsed() / 1e6);
    const QString tagged = dir.filePath(QStringLiteral("tagged.mp3"));
    QFile::copy(source, tagged);
    part.start();
    const int written = set_mp3_metadata(tagged, coverUrl, QStringLiteral("Benchmark Song"),
                                         QStringLiteral("Benchmark Artist"),
                                         QStringLiteral("Benchmark Album"), QStringLiteral("4"), true);
    std::printf("bench_archive: tag writer (%s): %.1f ms\n", written == 0 ? "ok" : "failed",
                part.nsecsElapsed() / 1e6);
    QFile::remove(tagged);
    QTemporaryDir sameVolume;
    const Figures same = archiveOnce(source, sameVolume.path() + QLatin1Char('/'), coverUrl);
    print("same file system", same);

    Figures other;
    QTemporaryDir otherVolume(QStringLiteral("/dev/shm/songvane-bench-XXXXXX"));
    if (otherVolume.isValid()
        && QStorageInfo(otherVolume.path()).rootPath()
            != QStorageInfo(StoragePath::defaultDownloadingPath()).rootPath()) {
        other = archiveOnce(source, otherVolume.path() + QLatin1Char('/'), coverUrl);
        print("tmpfs save folder", other);
    } else {
        std::printf("bench_archive: tmpfs save folder: no second file system at /dev/shm\n");
    }
    std::printf("FIGURES %.1f %.1f %.1f %.1f\n", same.callMs, same.longestStallMs, other.callMs,
                other.longestStallMs);

    DataManage::DeleteInstance();
    Database::Instance()->flush(30000);
    wrapper.TerminationAll();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    return BenchJournals::main(argc, argv, "bench_archive", measure,
                               [](const BenchJournals::Figures &rollback, const BenchJournals::Figures &wal) {
                                   std::printf("bench_archive: same file system: archivesLibrary %s ms, longest GUI "
                                               "stall %s ms (rollback journal: %s ms, %s ms); tmpfs save folder: %s "
                                               "ms, %s ms (rollback journal: %s ms, %s ms)\n",
                                               wal.value(0).constData(), wal.value(1).constData(),
                                               rollback.value(0).constData(), rollback.value(1).constData(),
                                               wal.value(2).constData(), wal.value(3).constData(),
                                               rollback.value(2).constData(), rollback.value(3).constData());
                               });
}
