// One batch request of 200 items through the batch worker, with the fake
// download library: prints the time the worker takes to create the tasks
// and the longest stall of the GUI thread while the 200 announcements and
// parse requests arrive.
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

const int kItems = 200;
// The worker's pause between parse requests, shortened so a run takes
// seconds; the GUI thread's work per announcement is the same.
const int kPauseMs = 10;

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
    model->setClock([] { return qint64(0); });
    DataManage::setBatchPauseMs(kPauseMs);

    QJsonArray items;
    for (int i = 0; i < kItems; ++i) {
        items.append(QJsonObject{{"checkedTitle", QStringLiteral("Item %1").arg(i)},
                                 {"checkedUrl", QStringLiteral("https://page.example/watch?v=%1").arg(i)},
                                 {"checkedType", i % 2 ? "music" : "video"},
                                 {"checkedQuality", i % 2 ? "128k" : "720p"},
                                 {"checkedThumbnail", QStringLiteral("https://thumbs.example/%1.jpg").arg(i)}});
    }

    QElapsedTimer clock;
    std::atomic<qint64> countedAt{0};
    QObject::connect(model, &DataManage::sBatchNewItemCount, model,
                     [&](int) { countedAt = clock.nsecsElapsed(); }, Qt::DirectConnection);

    // The GUI thread's longest gap between two 1 ms ticks, and the rows the
    // downloading list would be told about.
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastTick > 0)
            longestGap = qMax(longestGap, now - lastTick);
        lastTick = now;
    });
    int announced = 0;
    QObject::connect(model, &DataManage::sInsertLibraryItem, [&](LibraryItemPtr) { ++announced; });

    ticker.start();
    clock.start();
    model->batchDownload(QJsonObject{{"url", items}}, false);
    QElapsedTimer limit;
    limit.start();
    while ((announced < kItems || model->isBatchDownload()) && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ticker.stop();

    std::printf("bench_batchworker: creating %d tasks on the worker: %.1f ms (target under 200 ms)\n",
                kItems, countedAt / 1e6);
    std::printf("bench_batchworker: longest GUI-thread stall while %d announcements and %d parse "
                "requests arrived (%d ms apart): %.1f ms (target under 50 ms)\n",
                announced, fake.count("requestFromRemoteWwebServer"), kPauseMs, longestGap / 1e6);

    Database::Instance()->flush(30000);
    DataManage::DeleteInstance();
    wrapper.reset();
    return 0;
}
