// Queuing a whole music library at once ("Play All") and reading the queue
// back, as the player bar does at start: both run in the GUI thread, so a
// long library must not freeze the window. Target: well under 500 ms for
// 5,000 songs.
#include "data/Database.h"
#include "data/LibraryItem.h"
#include "data/PlaylistItem.h"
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

// Median and worst of `runs` timed calls of `work`, `prepare` untimed
// before each.
void measure(const char *what, const std::function<void()> &prepare,
             const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("bench_playlist: %s: median %.1f ms, worst %.1f ms (%d runs)\n", what,
                ms[ms.size() / 2], ms.back(), kRuns);
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("queue/.link.db"));
    // The songs are library rows 1700000001 and up.
    const QString saveFolder = dir.filePath(QStringLiteral("Music/"));
    if (!DatabaseFixtures::build(path, DatabaseFixtures::fileAt(14, saveFolder)
                                           << DatabaseFixtures::musicRows(kSongs))) {
        std::fprintf(stderr, "bench_playlist: could not build the library file\n");
        return 1;
    }
    Database db;
    db.init(path);

    // "Play All": the present music rows, newest first, as the music view
    // lists them, replace the queue.
    const QVector<LibraryItemPtr> songs = db.librarysGet(
        Database::libraryItemHead() + QStringLiteral(" AND medialocation = 1 ORDER BY fileId DESC"));
    if (songs.size() != kSongs) {
        std::fprintf(stderr, "bench_playlist: read %d songs, expected %d\n", int(songs.size()), kSongs);
        return 1;
    }
    char label[96];
    std::snprintf(label, sizeof label, "queuing %d songs (Play All)", kSongs);
    measure(label, [&] { db.playlistRemoveByCategoryId(1); },
            [&] {
                if (!db.playlistInsertItems(songs, 1))
                    std::fprintf(stderr, "bench_playlist: the insert failed\n");
            });

    QVector<PlaylistItemPtr> entries;
    for (const LibraryItemPtr &song : songs)
        entries << song->playListItemPtr();
    std::snprintf(label, sizeof label, "storing %d play-queue entries with their own ids", kSongs);
    measure(label, [&] { db.playlistRemoveByCategoryId(1); },
            [&] {
                if (!db.playlistInsertItems(entries))
                    std::fprintf(stderr, "bench_playlist: the insert failed\n");
            });

    int read = 0;
    std::snprintf(label, sizeof label, "reading back a queue of %d songs", kSongs);
    measure(label, [] {}, [&] { read = db.playlistGetByCategoryId(1).size(); });
    if (read != kSongs)
        std::fprintf(stderr, "bench_playlist: read %d entries, expected %d\n", read, kSongs);
    return 0;
}
