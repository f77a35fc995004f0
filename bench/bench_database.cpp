// Start-up cost of the database and the cost of a settings read: the id
// queue is filled and init runs before the main window exists, and every
// setting the interface shows is one config read.
#include "core/StoragePath.h"
#include "data/Database.h"
#include "tests/data/DatabaseFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The vector comes in by value, so the sort leaves the caller's runs in their order. It must not
// be empty. For an even count the upper of the two middle values is taken: 4 values give index 2,
// the third smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Needs at least one value: for an empty vector max_element returns end(), which must not be
// dereferenced.
double maximum(const std::vector<double> &values)
{
    return *std::max_element(values.begin(), values.end());
}

void report(const char *what, const std::vector<double> &ms)
{
    std::printf("bench_database: %s: median %.2f ms, worst %.2f ms (%zu runs)\n", what,
                median(ms), maximum(ms), ms.size());
}

// A version-14 file with a library of `rows` rows, as a user with a long
// download history has it.
bool buildLibraryFile(const QString &path, int rows, const QString &saveFolder)
{
    return DatabaseFixtures::build(path, DatabaseFixtures::fileAt(14, saveFolder)
                                             << DatabaseFixtures::musicRows(rows));
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();

    QTemporaryDir dir;
    const QString saveFolder = dir.filePath(QStringLiteral("Music/"));
    // Odd, so the median is one real run: 15 / 2 is index 7, with seven runs on either side.
    const int runs = 15;

    std::vector<double> fill;
    for (int i = 0; i < runs; ++i) {
        // A new object for each run, made before the timer starts, so neither its construction nor
        // its destruction is in the figure.
        Database db;
        QElapsedTimer timer;
        timer.start();
        db.initIndexFromQueue();
        fill.push_back(timer.nsecsElapsed() / 1e6);
    }
    report("filling the 100000-id queue", fill);

    std::vector<double> fresh;
    for (int i = 0; i < runs; ++i) {
        Database db;
        QElapsedTimer timer;
        timer.start();
        // Each run has a folder name of its own (new0, new1, ...), so init never meets the file of
        // an earlier run. The folder is not made beforehand, unlike for the copies below.
        db.init(dir.filePath(QStringLiteral("new%1/.link.db").arg(i)));
        fresh.push_back(timer.nsecsElapsed() / 1e6);
    }
    report("init on a new file", fresh);

    const int libraryRows = 20000;
    const QString original = dir.filePath(QStringLiteral("v14.db"));
    // Built once and untimed; the runs below open copies, so what one init changes in its file
    // cannot shorten the next.
    if (!buildLibraryFile(original, libraryRows, saveFolder)) {
        std::fprintf(stderr, "bench_database: could not build the version-14 file\n");
        return 1;
    }
    std::vector<double> existing;
    for (int i = 0; i < runs; ++i) {
        const QString path = dir.filePath(QStringLiteral("old%1/.link.db").arg(i));
        // QFile::copy makes no folders, so the target's must exist first. Both steps come before
        // the timer starts.
        QDir().mkpath(QFileInfo(path).path());
        QFile::copy(original, path);
        Database db;
        QElapsedTimer timer;
        timer.start();
        db.init(path);
        existing.push_back(timer.nsecsElapsed() / 1e6);
    }
    char label[96];
    std::snprintf(label, sizeof label, "init on a version-14 file with %d library rows", libraryRows);
    report(label, existing);

    {
        Database db;
        db.init(dir.filePath(QStringLiteral("reads/.link.db")));
        db.configValue(QStringLiteral("dbversion")); // warm: connection open, pages cached
        const int reads = 20000;
        QElapsedTimer timer;
        timer.start();
        // One timer spans the whole loop, as reading the clock around each short call would weigh
        // on the result. A total of 50 ms would print as 50 * 1000 / 20000 = 2.5 us per read.
        for (int i = 0; i < reads; ++i)
            db.configValue(QStringLiteral("member_remember_login"));
        const double ms = timer.nsecsElapsed() / 1e6;
        std::printf("bench_database: warm config read: %.2f us per read (%d reads, %.1f ms)\n",
                    ms * 1000.0 / reads, reads, ms);
    }
    return 0;
}
