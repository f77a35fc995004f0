// A result tab of 10,000 hits with a window of 20 rows at its start, middle
// and end: the hit after and before the window (getFreeItemByMap) and the
// hits after it (getFreeItemCnt), per call, beside a walk over the hits in
// uuid order comparing each hit's "uuid" (target: under 0.1 ms per call).
// The cache looks hits up by key, which answers as the walk does because
// every stored hit carries its key as "uuid"; the benchmark checks that the
// two agree at every window position it measures.
#include "search/items/BaseSearchItemObject.h"
#include "search/items/ListItemPrivateData.h"
#include "search/items/SearchCache.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QListWidgetItem>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const int kHits = 10000;
const int kWindow = 20;
const int kCalls = 2000;

class PlainRow : public BaseSearchItemObject
{
public:
    using BaseSearchItemObject::BaseSearchItemObject;
    void stopPlaying() override {}
    void stopParse() override {}
    void initUiDetail() override {}
    void resizeItem() override {}
    void itemClicked() override {}
    void refreshBatchState() override {}
};

// The walk: the stored hits in uuid order, compared by their "uuid".
QJsonObject walkNeighbour(const QMap<int, QJsonObject> &hits, int uuid, bool atEnd)
{
    for (auto it = hits.cbegin(); it != hits.cend(); ++it) {
        if (it->value(QLatin1String("uuid")).toInt() != uuid)
            continue;
        if (atEnd) {
            ++it;
            return it == hits.cend() ? QJsonObject() : *it;
        }
        return it == hits.cbegin() ? QJsonObject() : *(--it);
    }
    return QJsonObject();
}

int walkCount(const QMap<int, QJsonObject> &hits, int uuid)
{
    int after = 0;
    bool found = false;
    for (auto it = hits.cbegin(); it != hits.cend(); ++it) {
        if (found)
            ++after;
        else if (it->value(QLatin1String("uuid")).toInt() == uuid)
            found = true;
    }
    return found ? after : -1;
}

double microsecondsPerCall(int calls, const std::function<void()> &call)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < calls; ++i)
        call();
    return clock.nsecsElapsed() / 1000.0 / calls;
}

void showWindow(SearchCache &cache, int first)
{
    while (cache.list->count() > 0)
        cache.removeItem(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int uuid = first; uuid < first + kWindow; ++uuid) {
        auto *item = new QListWidgetItem(cache.list);
        auto *row = new PlainRow(1, item, cache.getItemData(uuid), nullptr);
        row->setUuid(uuid);
        cache.list->setItemWidget(item, row);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();

    SearchCache cache(QStringLiteral("Videos"), 1);
    QElapsedTimer filling;
    filling.start();
    for (int uuid = 1; uuid <= kHits; ++uuid) {
        const QJsonObject hit{{"uuid", uuid},
                              {"title", QStringLiteral("Result %1").arg(uuid)},
                              {"url", QStringLiteral("https://page.example/watch?v=%1").arg(uuid)},
                              {"duration", "3:45"}};
        cache.addItemToMap(uuid, hit);
        cache.addItemDataToMap(uuid, new ListItemPrivateData(hit));
    }
    std::printf("result tab of %d hits filled in %.1f ms (hits and records)\n", kHits,
                filling.nsecsElapsed() / 1e6);

    bool agree = true;
    double worst = 0;
    for (const int first : {1, kHits / 2 - kWindow / 2, kHits - kWindow + 1}) {
        showWindow(cache, first);
        const int last = first + kWindow - 1;
        const QMap<int, QJsonObject> &hits = cache.hitMap();
        agree = agree && cache.getFreeItemByMap(true) == walkNeighbour(hits, last, true)
            && cache.getFreeItemByMap(false) == walkNeighbour(hits, first, false)
            && cache.getFreeItemCnt() == walkCount(hits, last);

        QJsonObject sink;
        int count = 0;
        const double next = microsecondsPerCall(kCalls, [&] { sink = cache.getFreeItemByMap(true); });
        const double previous = microsecondsPerCall(kCalls, [&] { sink = cache.getFreeItemByMap(false); });
        const double free = microsecondsPerCall(kCalls, [&] { count += cache.getFreeItemCnt(); });
        const double walkNext = microsecondsPerCall(kCalls / 10, [&] { sink = walkNeighbour(hits, last, true); });
        const double walkPrevious =
            microsecondsPerCall(kCalls / 10, [&] { sink = walkNeighbour(hits, first, false); });
        const double walkFree = microsecondsPerCall(kCalls / 10, [&] { count += walkCount(hits, last); });
        std::printf("rows %5d-%5d: getFreeItemByMap(true) %.2f us (walk %.1f us), "
                    "getFreeItemByMap(false) %.2f us (walk %.1f us), getFreeItemCnt %.2f us (walk %.1f us)\n",
                    first, last, next, walkNext, previous, walkPrevious, free, walkFree);
        worst = std::max({worst, next, previous, free});
        Q_UNUSED(count);
    }
    std::printf("slowest call: %.2f us (target: under 100 us)\n", worst);
    std::printf("lookups by key answer as the walk: %s\n", agree ? "yes" : "NO");
    return agree ? 0 : 1;
}
