// A results page loading all pages of a tab for a batch against a library
// that answers at once (on the next turn of the event loop): the GUI time
// until the tab holds 1,000 hits (target: under 300 ms); and the selection
// row's recount at 5,000 cached hits (target: under 10 ms per toggle).
#include "core/InitSkin.h"
#include "engine/Search.h"
#include "search/items/SearchCache.h"
#include "search/page/SearchPage.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>

namespace {

// The page number travels in the query, so the hook in main can read it back from the URL alone
// and work out which hits to serve: pageUrl(2) ends in "page=2".
QString pageUrl(int n)
{
    return QStringLiteral("https://www.youtube.com/playlist?list=PLbench&page=%1").arg(n);
}

// Hits are numbered from first, and the number goes into each "url", so pages that don't overlap
// never repeat a hit. An empty next also sets "is_next_page" to false, which marks the last page.
QString answer(int count, int first, const QString &next)
{
    QJsonArray items;
    for (int i = first; i < first + count; ++i) {
        items.append(QJsonObject{{"title", QStringLiteral("Result number %1 of the benchmark").arg(i)},
                                 {"url", QStringLiteral("https://www.youtube.com/watch?v=bench-%1").arg(i)},
                                 {"duration", "3:45"},
                                 {"creator", "Bench Channel"},
                                 {"viewCount", "12,345"},
                                 {"publishedAt", "2 weeks ago"},
                                 {"bit", 2}});
    }
    const QJsonObject data{{"items", items}, {"is_next_page", !next.isEmpty()}, {"next_page", next}};
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"code", QJsonObject{{"error", "0000"}}}, {"data", data}}).toJson());
}

double msSince(const QElapsedTimer &clock)
{
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    InitSkin();
    Search *search = Search::Instance();
    // The hook below captures these counters by reference, so changing pageSize or resetting
    // requests between rounds takes effect without installing it again.
    int pageSize = 20;
    int requests = 0;
    int requestId = 0;
    QObject context;
    search->setBeginSearchUrlHook([&](const QString &url, bool, bool isKeyword, bool, Search::SiteType site,
                                      const QString &type, bool) {
        ++requests;
        const int id = ++requestId;
        // Announces the request under its id before the answer is queued under the same id.
        emit search->sToSource(site, false, isKeyword, false, type, id);
        // Page n starts after the n - 1 pages before it: page 3 at 20 hits per page starts at hit
        // 41. Every answer names a following page, so the data itself never ends the loop.
        const int n = QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("page")).toInt();
        const QString response = answer(pageSize, (n - 1) * pageSize + 1, pageUrl(n + 1));
        // Queued, so the answer goes out only after this hook has returned the id to its caller.
        // The inner lambda copies what it needs because the hook's locals are gone by then.
        QMetaObject::invokeMethod(
            &context,
            [=] { emit search->sSearchResult(isKeyword, 1, site, 200, response, type, url, id); },
            Qt::QueuedConnection);
        return id;
    });

    QSharedPointer<BaseSearchItemObject::BaseItemParam> param(new BaseSearchItemObject::BaseItemParam);
    // Each size gets a new page and so an empty tab. Reaching 1,000 hits takes 50 pages of 20, 34
    // pages of 30 (1,020 hits) or 10 pages of 100.
    for (int size : {20, 30, 100}) {
        SearchPage page;
        page.setSearchPageInfo(Search::SiteYouTube, param);
        page.createSearchCacheList(Search::SiteYouTube);
        page.resize(664, 778);
        page.show();
        QCoreApplication::processEvents();
        page.switchToBatchState(SearchPage::BatchFull);
        // No answer has reached this tab yet to supply a next page, so the first URL is planted by
        // hand.
        page.getCurrentCache()->nextPageUrl = pageUrl(1);
        pageSize = size;
        requests = 0;
        QElapsedTimer clock;
        clock.start();
        page.startLoopLoading(0);
        // The answers are queued events, so they arrive only while this loop keeps the event loop
        // turning.
        while (search->isLoopLoading)
            QCoreApplication::processEvents();
        std::printf("loop loading to %d hits in pages of %d: %d requests, %.1f ms (target under 300 ms)\n",
                    page.getCurrentCache()->getItemCnt(), size, requests, msSince(clock));
    }

    // The recount at 5,000 cached hits: one hit's check box toggled, then
    // the selection row brought up to date.
    SearchPage page;
    page.setSearchPageInfo(Search::SiteYouTube, param);
    page.createSearchCacheList(Search::SiteYouTube);
    page.resize(664, 778);
    page.show();
    // These two signals bypass the hook. They carry the same type and id 7, and the empty next
    // page leaves nothing further to load.
    emit search->sToSource(Search::SiteYouTube, true, true, false, QStringLiteral("Music"), 7);
    emit search->sSearchResult(true, 0, Search::SiteYouTube, 200, answer(5000, 1, QString()),
                               QStringLiteral("Music"), QStringLiteral("u"), 7);
    page.switchToBatchState(SearchPage::BatchFull);
    QCoreApplication::processEvents();
    SearchCache *cache = page.getCurrentCache();
    // A copy of the keys taken up front, so the order of toggling is fixed. It must not be empty,
    // since its size is the divisor below.
    const QList<int> uuids = cache->hitMap().keys();
    const int toggles = 500;
    double worst = 0;
    double total = 0;
    for (int i = 0; i < toggles; ++i) {
        // A stride of 37 scatters the toggles over the tab: 0, 37, 74 and so on to 4995, then 32.
        // As 37 and 5,000 share no factor, the 500 toggles touch 500 different hits.
        const int uuid = uuids.at((i * 37) % uuids.size());
        QElapsedTimer clock;
        clock.start();
        // Inverting the current state makes each toggle a real change, whatever the hit's state
        // was before.
        cache->setItemChecked(uuid, !cache->isCheckedItem(uuid));
        page.refreshChecktxt();
        const double ms = msSince(clock);
        worst = std::max(worst, ms);
        total += ms;
    }
    std::printf("recount at %d cached hits: %.3f ms average, %.3f ms worst of %d toggles (target under 10 ms); "
                "counter %s\n",
                cache->getItemCnt(), total / toggles, worst, toggles,
                qPrintable(page.batch_title_number_label->text()));
    // The hook refers to locals of main, so it is removed before they go out of scope.
    search->setBeginSearchUrlHook({});
    search->stop();
    return 0;
}
