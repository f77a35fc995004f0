// The download model's everyday questions with a busy downloading list: 500
// tasks in the maps and 10,000 finished items in the downloaded cache.
// Prints per-call costs of the lookups by row id and by call id, of the
// already-downloaded question and of creating a task (which only queues its
// row).
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int kTasks = 500;
const int kFinished = 10000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double percentile99(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() * 99 / 100];
}

double maximum(const std::vector<double> &values)
{
    return *std::max_element(values.begin(), values.end());
}

// Microseconds of each of `rounds` calls of `call`.
template <typename Call>
std::vector<double> timed(int rounds, Call call)
{
    std::vector<double> us;
    us.reserve(size_t(rounds));
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        call(i);
        us.push_back(timer.nsecsElapsed() / 1e3);
    }
    return us;
}

void report(const char *what, const std::vector<double> &us, const char *target)
{
    std::printf("bench_datamanage: %s: median %.2f us, 99th percentile %.2f us, worst %.2f us "
                "(%zu calls; target %s)\n",
                what, median(us), percentile99(us), maximum(us), us.size(), target);
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();

    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
    fake.reset();
    Quarrioutil::setLibraryFunctions(&fake.table());
    auto wrapper = std::make_unique<Quarrioutil>();
    HightSpeedManage::Instance();
    DataManage *model = DataManage::Instance();
    // No large-download tip from the many tasks.
    model->setClock([] { return qint64(0); });

    const auto newTask = [model](int i, const QString &downloadUrl) {
        return model->insertLibraryWithSnapshot(
            QString(), QString(), 128, 0, 0, QStringLiteral("Task %1").arg(i), 1000, QStringLiteral("03:00"),
            downloadUrl, QStringLiteral("https://page.example/task/%1").arg(i), QStringLiteral("mp3"),
            QString(), FILE_DOWNLOADING_MUSIC, 0, QString(), false, QString());
    };

    // Creating tasks: the row is only queued.
    std::vector<LibraryItemPtr> tasks;
    const std::vector<double> insertUs = timed(kTasks, [&](int i) {
        tasks.push_back(newTask(i, i % 2 ? QStringLiteral("https://media.example/%1.mp3").arg(i) : QString()));
    });
    // Half download at once, half are parsed first.
    std::vector<int> callIds;
    for (const LibraryItemPtr &task : tasks) {
        model->downloadItem(task);
        callIds.push_back(task->downloadCallbackId >= 0 ? task->downloadCallbackId : task->parseCallbackId);
    }

    // 10,000 finished items, four formats over 5,000 links.
    for (int i = 0; i < kFinished; ++i) {
        LibraryItemPtr item(new LibraryItem);
        item->fileId = 1000000 + i;
        item->sourceUrl = QStringLiteral("https://page.example/done/%1").arg(i / 2);
        item->format = (i % 4 == 0) ? QStringLiteral("mp3")
            : (i % 4 == 1)          ? QStringLiteral("mp4")
            : (i % 4 == 2)          ? QStringLiteral("m4a")
                                    : QStringLiteral("jpg");
        item->medialocation = FILE_MUSIC;
        model->insertDownloadedItem(item);
    }

    const int rounds = 20000;
    QRandomGenerator *random = QRandomGenerator::global();
    report("getLibraryItemPtr by row id (500 tasks)",
           timed(rounds,
                 [&](int) { model->getLibraryItemPtr(tasks[random->bounded(kTasks)]->fileId, true); }),
           "under 5 us");
    report("getLibraryItemPtrByCallbackId (500 tasks)",
           timed(rounds, [&](int) { model->getLibraryItemPtrByCallbackId(callIds[random->bounded(kTasks)]); }),
           "under 5 us");

    const int questions = 500;
    report("isFilesDownloaded, link cached (10,000 items)",
           timed(questions,
                 [&](int) {
                     model->isFilesDownloaded(
                         QStringLiteral("https://page.example/done/%1").arg(random->bounded(kFinished / 2)),
                         QStringLiteral("mp3"));
                 }),
           "under 2000 us");
    report("isFilesDownloaded, link not cached (10,000 items)",
           timed(questions,
                 [&](int) {
                     model->isFilesDownloaded(QStringLiteral("https://page.example/never"),
                                              QStringLiteral("mp3"));
                 }),
           "under 2000 us");
    report("insertLibraryWithSnapshot", insertUs, "under 200 us");

    fake.waitIdle();
    DataManage::DeleteInstance();
    Database::Instance()->flush(30000);
    wrapper.reset();
    Quarrioutil::setLibraryFunctions(nullptr);
    return 0;
}
