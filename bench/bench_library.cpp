// Loading the whole library at start-up (the reader thread) on a library of
// 10,000 rows as a user with a long download history has it, and of 100,000
// rows with links as long as video sites hand out (some 700 characters):
// the time from the request to the answer and the reader thread's CPU time
// in it. Then reading one record by its row id.
#include "bench/BenchLibrary.h"
#include "core/QAESEncryption.h"
#include "data/Database.h"
#include "data/LibraryData.h"
#include "tests/data/LibraryFixtures.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/ThreadCpuTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

const int kRows = 10000;
const int kLongRows = 100000;
const int kFirstId = 1700000000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double maximum(const std::vector<double> &values)
{
    return *std::max_element(values.begin(), values.end());
}


struct Load
{
    double ms = -1;    // from the request to the answer in this thread
    double cpuMs = -1; // the reader thread's CPU time until it answered
};

// One load as the download model asks for it: a reader on a new thread,
// init and the request queued at once; no figures when no complete answer
// of `rows` records came.
Load timedLoad(const QString &path, int rows)
{
    QThread thread;
    auto *reader = new LibraryData;
    reader->setDatabasePath(path);
    reader->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, reader, &QObject::deleteLater);

    QObject receiver;
    int delivered = -1;
    QObject::connect(reader, &LibraryData::sLibraryGet, &receiver,
                     [&delivered](QVector<LibraryItemPtr> items) { delivered = items.size(); });
    // In the reader's thread, as it answers.
    double readerCpuMs = -1;
    QObject::connect(reader, &LibraryData::sLibraryGet, reader, [&readerCpuMs] { readerCpuMs = threadCpuMs(); },
                     Qt::DirectConnection);
    thread.start(QThread::InheritPriority);

    QElapsedTimer timer;
    timer.start();
    QMetaObject::invokeMethod(reader, "doInit", Qt::QueuedConnection);
    QMetaObject::invokeMethod(reader, "doLibraryGet", Qt::QueuedConnection,
                              Q_ARG(QString, Database::libraryItemHead()
                                                 + QStringLiteral(" ORDER BY fileId DESC")));
    while (delivered < 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double ms = timer.nsecsElapsed() / 1e6;

    thread.quit();
    thread.wait();
    Load load;
    if (delivered == rows) {
        load.ms = ms;
        load.cpuMs = readerCpuMs;
    }
    return load;
}

// Loads the library at `path` `loads` times and prints the figures.
bool printLoads(const QString &path, int rows, int loads, const char *what)
{
    std::vector<double> loadMs;
    std::vector<double> cpuMs;
    for (int i = 0; i < loads; ++i) {
        const Load load = timedLoad(path, rows);
        if (load.ms < 0) {
            std::fprintf(stderr, "bench_library: the reader did not deliver every row\n");
            return false;
        }
        loadMs.push_back(load.ms);
        cpuMs.push_back(load.cpuMs);
    }
    std::printf("bench_library: LibraryData loading %d rows (%s): median %.1f ms, worst %.1f ms; reader thread CPU "
                "median %.1f ms (%d loads, %d cores)\n",
                rows, what, median(loadMs), maximum(loadMs), median(cpuMs), loads, QThread::idealThreadCount());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    testEnvironmentApplicationReady();
    qRegisterMetaType<LibraryItemPtr>("LibraryItemPtr");
    qRegisterMetaType<QVector<LibraryItemPtr>>("QVector<LibraryItemPtr>");
    silenceDebugOutput();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("library/.link.db"));
    auto db = LibraryFixtures::openDatabase(path);
    const QString link = QStringLiteral(
        "https://media.example/videoplayback/a1b2c3d4e5f6?expire=1700000000&itag=140&mime=audio"
        "%2Fmp4&sig=0123456789abcdef0123456789abcdef");
    if (!LibraryFixtures::insertManyRows(*db, kRows, kFirstId, aes_encoder(link, Database::kLinkKey))) {
        std::fprintf(stderr, "bench_library: could not write the rows\n");
        return 1;
    }

    if (!printLoads(path, kRows, 7, "target under 1000 ms"))
        return 1;

    const int lookups = 300;
    std::vector<double> lookupMs;
    db->libraryGetByFileId(kFirstId + 1); // warm: connection open, pages cached
    for (int i = 0; i < lookups; ++i) {
        const int id = kFirstId + 1 + int(QRandomGenerator::global()->bounded(kRows));
        QElapsedTimer timer;
        timer.start();
        const LibraryItemPtr item = db->libraryGetByFileId(id);
        lookupMs.push_back(timer.nsecsElapsed() / 1e6);
        if (!item || item->fileId != id) {
            std::fprintf(stderr, "bench_library: row %d not found\n", id);
            return 1;
        }
    }
    std::printf("bench_library: libraryGetByFileId on %d rows: median %.3f ms, worst %.3f ms "
                "(%d lookups)\n",
                kRows, median(lookupMs), maximum(lookupMs), lookups);

    // One database at a time: they share their connections' names.
    db.reset();
    const QString longPath = dir.filePath(QStringLiteral("long/.link.db"));
    {
        auto longDb = LibraryFixtures::openDatabase(longPath);
        if (!LibraryFixtures::insertManyRows(*longDb, kLongRows, kFirstId,
                                             aes_encoder(benchMediaLink(1), Database::kLinkKey))) {
            std::fprintf(stderr, "bench_library: could not write the rows\n");
            return 1;
        }
    }
    return printLoads(longPath, kLongRows, 5, "700-character links") ? 0 : 1;
}
