// "Play All" through the play-queue model over a library of 5,000 songs: it
// reads the finished songs, replaces the queue and announces the first, all
// in the GUI thread. Target: under 100 ms.
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/Playlist.h"
#include "tests/data/DatabaseFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kSongs = 5000;
const int kRuns = 11;

} // namespace

int main(int argc, char **argv)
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

    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        queue->playAllLibraryMusic(1);
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::vector<double> readMs;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        queue->getAllLibraryMusic();
        readMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(readMs.begin(), readMs.end());
    const int queued = queue->getCategoryItems(1).size();
    if (queued != kSongs || current != 1700000000 + kSongs) {
        std::fprintf(stderr, "bench_playqueue: queued %d songs, current %d\n", queued, current);
        return 1;
    }
    std::printf("bench_playqueue: Play All over %d songs: median %.1f ms, worst %.1f ms (%d runs; "
                "target under 100 ms)\n",
                kSongs, ms[ms.size() / 2], ms.back(), kRuns);
    std::printf("bench_playqueue: of which reading the songs: median %.1f ms\n",
                readMs[readMs.size() / 2]);
    return 0;
}
