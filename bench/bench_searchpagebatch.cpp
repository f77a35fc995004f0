// A results page's batch request over 5,000 checked hits of one tab, as the
// batch bar's Download starts it (target: under 100 ms), ordinary and post
// tab. The request is taken by the download model's tap, so only the page's
// own work is timed: walking the cache and building the items.
#include "core/Config.h"
#include "core/InitSkin.h"
#include "engine/DataManage.h"
#include "engine/Search.h"
#include "search/items/SearchCache.h"
#include "search/page/SearchPage.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace {

const int kHits = 5000;
const int kRounds = 5;

// Ordinary hits all have the same shape. Post hits alternate: hit 1 has "bit" 4 and an "images"
// entry, hit 2 has "bit" 2 and a "videos" entry, so a post tab holds 2,500 of each.
QJsonArray hits(bool posts)
{
    QJsonArray items;
    for (int i = 1; i <= kHits; ++i) {
        QJsonObject hit{{"title", QStringLiteral("Result number %1 of the benchmark").arg(i)},
                        {"url", QStringLiteral("https://www.youtube.com/watch?v=bench-%1").arg(i)},
                        {"duration", "3:45"},
                        {"thumbnail", QStringLiteral("https://i.example/bench-%1.jpg").arg(i)},
                        {"bit", posts ? (i % 2 ? 4 : 2) : 2}};
        if (posts) {
            // Post hits arrive already marked as parsed and with one media link each, so their
            // items can be built from the cached data.
            hit.insert("isParsed", true);
            hit.insert("download_info",
                       QJsonObject{{i % 2 ? "images" : "videos",
                                    QJsonArray{QJsonObject{{"url", QStringLiteral("https://cdn.example/%1").arg(i)}}}}});
        }
        items.append(hit);
    }
    return items;
}

// Each run has its own page and tab, so the two kinds of hit never mix. The site alone decides the
// shape: only SiteInstagram gets post hits.
void run(int site, const char *what)
{
    QSharedPointer<BaseSearchItemObject::BaseItemParam> param(new BaseSearchItemObject::BaseItemParam);
    SearchPage page;
    page.setSearchPageInfo(site, param);
    page.createSearchCacheList(site);
    QJsonArray items = hits(site == Search::SiteInstagram);
    page.addItemToCache(items, false, QJsonObject{{"searchType", "Videos"}, {"playlistTitle", "Bench"}});

    int handed = 0;
    DataManage::setRequestTap([&handed](bool, const QJsonObject &request, bool) {
        // Overwritten by every request, so the line printed at the end shows the last round's
        // count. A request without a "url" array counts as 0.
        handed = request.value(QLatin1String("url")).toArray().size();
        return true;
    });
    double best = 1e9;
    double total = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        // The same page and the same hits serve all five rounds; the first may include one-time
        // costs, which is why the best is printed beside the mean.
        page.onBatchDownload(3, QStringLiteral("1080p"), QString());
        const double ms = clock.nsecsElapsed() / 1e6;
        best = std::min(best, ms);
        total += ms;
    }
    // The tap holds a reference to handed, so it has to go before this function returns.
    DataManage::setRequestTap({});
    std::printf("onBatchDownload, %s tab, %d checked hits -> %d items: best %.1f ms, mean %.1f ms (target < 100 ms)\n",
                what, kHits, handed, best, total / kRounds);
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    InitSkin();
    Search::Instance()->setBeginSearchUrlHook(
        [](const QString &, bool, bool, bool, Search::SiteType, const QString &, bool) { return 1; });
    // Set before both runs, so the ordinary and the post figure are taken under the same setting.
    Config::Instance()->setSkipDownloaded(true);
    run(Search::SiteYouTube, "ordinary");
    run(Search::SiteInstagram, "post");
    Search::Instance()->setBeginSearchUrlHook({});
    return 0;
}
