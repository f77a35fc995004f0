// Loading the whole library at start-up (the reader thread, every link
// deciphered) and reading one record by its row id, on a library of 10,000
// rows as a user with a long download history has it.
#include "core/QAESEncryption.h"
#include "data/Database.h"
#include "data/LibraryData.h"
#include "tests/data/LibraryFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kRows = 10000;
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

// One load as the download model asks for it: a reader on a new thread,
// init and the request queued at once; milliseconds from the request to the
// answer in this thread, or -1 when no complete answer came.
double timedLoad(const QString &path)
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
    return delivered == kRows ? ms : -1;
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

    const int loads = 7;
    std::vector<double> loadMs;
    for (int i = 0; i < loads; ++i) {
        const double ms = timedLoad(path);
        if (ms < 0) {
            std::fprintf(stderr, "bench_library: the reader did not deliver every row\n");
            return 1;
        }
        loadMs.push_back(ms);
    }
    std::printf("bench_library: LibraryData loading %d rows with deciphering: median %.1f ms, "
                "worst %.1f ms (%d loads, %d cores; target under 1000 ms)\n",
                kRows, median(loadMs), maximum(loadMs), loads, QThread::idealThreadCount());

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
    return 0;
}
