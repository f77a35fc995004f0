// The play queue and the start-up check over a library of 5,000 songs whose
// files are all gone, both in the GUI thread:
// - "Play All" through the play-queue model reads the finished songs,
//   replaces the queue and announces the first. Target: under 100 ms.
// - The start-up check with 200 missing songs removes each one (row marked,
//   queue entry and files dropped, views told), then pauses 50 ms. Printed:
//   the time the GUI thread is blocked and the cost per file beyond the
//   pauses. Target: the pauses plus under 5 ms per file.
// Run without arguments, it measures once with the database's write-ahead
// log and once with the rollback journal and full syncs of older versions,
// each in a fresh copy of itself with its database on the build folder's
// disk (or under TMPDIR).
#include "bench/BenchJournals.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/Playlist.h"
#include "tests/data/DatabaseFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const int kSongs = 5000;
const int kRuns = 11;
const int kMissing = 200;
const int kPauseMs = 50;

double medianMs(const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

int measure(int argc, char **argv)
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();

    QTemporaryDir dir;
    if (!DatabaseFixtures::build(StoragePath::defaultDBPathName(),
                                 DatabaseFixtures::fileAt(14, dir.filePath(QStringLiteral("Music/")))
                                     << DatabaseFixtures::musicRows(kSongs))) {
        std::fprintf(stderr, "bench_playqueue: could not build the library file\n");
        return 1;
    }
    Playlist *queue = Playlist::Instance();
    int current = 0;
    QObject::connect(queue, &Playlist::sCurrentMediaChanged,
                     [&current](int fileId, const QString &, const QString &) { current = fileId; });

    const double playAll = medianMs([queue] { queue->playAllLibraryMusic(1); });
    const double read = medianMs([queue] { queue->getAllLibraryMusic(); });
    const int queued = queue->getCategoryItems(1).size();
    if (queued != kSongs || current != 1700000000 + kSongs) {
        std::fprintf(stderr, "bench_playqueue: queued %d songs, current %d\n", queued, current);
        return 1;
    }
    std::printf("bench_playqueue: Play All over %d songs: median %.1f ms (%d runs; target under "
                "100 ms), of which reading the songs %.1f ms\n",
                kSongs, playAll, kRuns, read);

    QObject owner;
    DataManage *model = DataManage::Instance(&owner);
    // The cost per file beyond the pauses; each run takes the next songs.
    const auto check = [&](int pauseMs) {
        const QVector<LibraryItemPtr> items = queue->getAllLibraryMusic().mid(0, kMissing);
        model->setInvalidFilePauseMs(pauseMs);
        QElapsedTimer timer;
        timer.start();
        model->onLibraryData_GetDownloadedCallback(items);
        const double ms = timer.nsecsElapsed() / 1e6;
        return (ms - double(pauseMs) * items.size()) / items.size();
    };
    const double work = check(0);
    const double perFile = check(kPauseMs);
    std::printf("bench_playqueue: start-up check, %d missing songs: GUI thread blocked %.0f ms "
                "(%d x %d ms pauses + %.2f ms per file; without pauses %.2f ms per file; target "
                "under 5 ms per file)\n",
                kMissing, kMissing * (kPauseMs + perFile), kMissing, kPauseMs, perFile, work);
    std::printf("FIGURES %.1f %.2f %.2f %.1f\n", kMissing * (kPauseMs + perFile), perFile, work, playAll);
    DataManage::DeleteInstance();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return BenchJournals::main(argc, argv, "bench_playqueue", measure,
                               [](const BenchJournals::Figures &rollback, const BenchJournals::Figures &wal) {
                                   std::printf("bench_playqueue: start-up check, %d missing songs: GUI thread blocked "
                                               "%s ms, %s ms per file beyond the pauses (rollback journal: %s ms, %s "
                                               "ms per file); Play All %s ms (rollback journal: %s ms)\n",
                                               kMissing, wal.value(0).constData(), wal.value(1).constData(),
                                               rollback.value(0).constData(), rollback.value(1).constData(),
                                               wal.value(3).constData(), rollback.value(3).constData());
                               });
}
