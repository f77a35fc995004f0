// The start-up check for vanished files with 200 missing songs: every one is
// removed (row marked, queue entry and files dropped, views told), then the
// GUI thread pauses 50 ms before the next. Prints the time the GUI thread is
// blocked and the cost per file beyond the pauses. Target: the pauses plus
// under 5 ms per file.
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/Playlist.h"
#include "tests/data/DatabaseFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const int kLibrary = 1000;
const int kMissing = 200;
const int kPauseMs = 50;

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();

    QTemporaryDir dir;
    // No file of the library exists.
    if (!DatabaseFixtures::build(StoragePath::defaultDBPathName(),
                                 DatabaseFixtures::fileAt(14, dir.filePath(QStringLiteral("Music/")))
                                     << DatabaseFixtures::musicRows(kLibrary))) {
        std::fprintf(stderr, "bench_startupcheck: could not build the library file\n");
        return 1;
    }
    Playlist::Instance()->playAllLibraryMusic(1);
    QObject owner;
    DataManage *model = DataManage::Instance(&owner);

    const auto check = [&](int pauseMs, int first) {
        const QVector<LibraryItemPtr> items =
            Playlist::Instance()->getAllLibraryMusic().mid(first, kMissing);
        model->setInvalidFilePauseMs(pauseMs);
        QElapsedTimer timer;
        timer.start();
        model->onLibraryData_GetDownloadedCallback(items);
        const double ms = timer.nsecsElapsed() / 1e6;
        return (ms - double(pauseMs) * items.size()) / items.size();
    };

    // Once without the pauses, to show the work alone, then as at start-up.
    const double work = check(0, 0);
    const double perFile = check(kPauseMs, 0);
    std::printf("bench_startupcheck: %d missing songs in a library of %d: GUI thread blocked "
                "%.0f ms (%d x %d ms pauses + %.2f ms per file; without pauses %.2f ms per "
                "file; target under 5 ms per file)\n",
                kMissing, kLibrary, kMissing * (kPauseMs + perFile), kMissing, kPauseMs, perFile,
                work);
    DataManage::DeleteInstance();
    return 0;
}
