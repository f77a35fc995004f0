// A results page handling answers as the search controller delivers them:
// the GUI time of one answer of 1,000 hits (target: under 200 ms), the row
// widgets and the resident memory growth once a tab caches 10,000 hits
// (target: at most 21 rows; by ten pages, and in one answer), and one slide of the window at 5,000 cached
// hits (target: under 16 ms).
#include "core/InitSkin.h"
#include "engine/Search.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchListItemWd.h"
#include "search/page/SearchPage.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>

namespace {

// The flag more sets "is_next_page" and "next_page" together, so the two always agree. Numbering
// from first keeps the ids and URLs of successive answers apart: 1 to 1000, then 1001 to 2000.
QString answer(int count, int first, bool more)
{
    QJsonArray items;
    for (int i = first; i < first + count; ++i) {
        items.append(QJsonObject{{"id", QString::number(i)},
                                 {"title", QStringLiteral("Result number %1 of the benchmark").arg(i)},
                                 {"url", QStringLiteral("https://www.youtube.com/watch?v=bench-%1").arg(i)},
                                 {"duration", "3:45"},
                                 {"creator", "Bench Channel"},
                                 {"viewCount", "12,345"},
                                 {"publishedAt", "2 weeks ago"},
                                 {"bit", 2}});
    }
    const QJsonObject data{{"items", items},
                           {"is_next_page", more},
                           {"next_page", more ? QStringLiteral("https://www.youtube.com/next") : QString()}};
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"code", QJsonObject{{"error", "0000"}}}, {"data", data}}).toJson());
}

// Resident memory in KiB (Linux); 0 where it cannot be read.
long residentKiB()
{
    // Where this file does not exist the open fails and the result is 0, so the growth printed by
    // main is 0 as well.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmRSS:   123456 kB" loses its six-character label, then the padding, and the
    // part before the next space gives 123456.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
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
    // Accepts every request with id 1 and sends nothing back, so a page that asks for more hits
    // gets no answer beyond those main emits itself.
    search->setBeginSearchUrlHook([](const QString &, bool, bool, bool, Search::SiteType, const QString &, bool) {
        return 1;
    });

    QSharedPointer<BaseSearchItemObject::BaseItemParam> param(new BaseSearchItemObject::BaseItemParam);
    SearchPage page;
    page.setSearchPageInfo(Search::SiteYouTube, param);
    page.createSearchCacheList(Search::SiteYouTube);
    page.resize(664, 778);
    page.show();
    QCoreApplication::processEvents();

    // One answer of 1,000 hits: caching, the first 20 rows and the layout.
    emit search->sToSource(Search::SiteYouTube, true, true, false, QStringLiteral("Music"), 1);
    // Built before the clock starts, so producing the JSON is not counted in this first figure.
    const QString thousand = answer(1000, 1, true);
    QElapsedTimer clock;
    clock.start();
    emit search->sSearchResult(true, 0, Search::SiteYouTube, 200, thousand, QStringLiteral("Music"),
                               QStringLiteral("u"), 1);
    // Still inside the timing: layout and painting that the answer left as posted events are part
    // of the GUI time.
    QCoreApplication::processEvents();
    std::printf("answer of 1,000 hits handled in %.1f ms (target under 200 ms), %d rows\n", msSince(clock),
                page.getCurrentList()->count());

    // Later pages up to 10,000 hits.
    const long before = residentKiB();
    QElapsedTimer pages;
    // This clock also covers building the JSON of each answer, unlike the one for the first
    // answer.
    pages.start();
    // Nine answers, starting at 1001, 2001 and so on to 9001, bring the 1,000 hits to 10,000. That
    // is why the memory growth is divided by 9,000 below. They keep id 1 of the announced search,
    // and their second argument is 1 where a first answer has 0.
    for (int first = 1001; first <= 9001; first += 1000) {
        emit search->sSearchResult(true, 1, Search::SiteYouTube, 200, answer(1000, first, true),
                                   QStringLiteral("Music"), QStringLiteral("u"), 1);
    }
    QCoreApplication::processEvents();
    // processEvents does not carry out deleteLater requests made outside a running event loop, so
    // they are delivered explicitly. Otherwise rows already given up could still be counted below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Counts the row widgets that exist anywhere below the list, not the list's items as count()
    // does, so a row that outlived its item would show up here.
    const int rows = page.getCurrentList()->findChildren<SearchListItemWd *>().size();
    std::printf("9 more answers (10,000 hits cached) in %.1f ms; %d row widgets (target at most 21); "
                "resident memory +%ld KiB (%.2f KiB per hit)\n",
                msSince(pages), rows, residentKiB() - before, (residentKiB() - before) / 9000.0);

    // The same 10,000 hits in one answer.
    emit search->sToSource(Search::SiteYouTube, true, true, false, QStringLiteral("Music"), 3);
    // Deletions left over from announcing the new search are carried out before the clock
    // restarts, so they don't weigh on the next figure.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clock.restart();
    // The second argument is 0 again, as for the other first answers here, and the id matches the
    // announcement with 3. Building the 10,000 hits as JSON falls inside this timing.
    emit search->sSearchResult(true, 0, Search::SiteYouTube, 200, answer(10000, 1, true), QStringLiteral("Music"),
                               QStringLiteral("u"), 3);
    QCoreApplication::processEvents();
    // Inside the timing this time, so the cost of destroying discarded widgets is included before
    // they are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::printf("one answer of 10,000 hits in %.1f ms; %d row widgets (target at most 21)\n", msSince(clock),
                page.getCurrentList()->findChildren<SearchListItemWd *>().size());

    // One slide at 5,000 cached hits: a fresh tab with 5,000 hits.
    emit search->sToSource(Search::SiteYouTube, true, true, false, QStringLiteral("Music"), 4);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The first 1,000 hits under the new id 4; the loop after it adds four times 1,000 to reach
    // 5,000.
    emit search->sSearchResult(true, 0, Search::SiteYouTube, 200, answer(1000, 1, true), QStringLiteral("Music"),
                               QStringLiteral("u"), 4);
    for (int first = 1001; first <= 4001; first += 1000) {
        emit search->sSearchResult(true, 1, Search::SiteYouTube, 200, answer(1000, first, true),
                                   QStringLiteral("Music"), QStringLiteral("u"), 4);
    }
    QCoreApplication::processEvents();
    const int slides = 200;
    double worst = 0;
    double total = 0;
    for (int i = 0; i < slides; ++i) {
        clock.restart();
        // Calls the handler for the scroll bar's maximum directly, so no scrolling has to be
        // simulated. The events processed after it belong to the slide, because they bring its
        // layout and painting to an end.
        page.onListWidgetScrollBarMax();
        QCoreApplication::processEvents();
        const double ms = msSince(clock);
        worst = std::max(worst, ms);
        total += ms;
    }
    std::printf("one slide at %d cached hits: %.2f ms average, %.2f ms worst of %d (target under 16 ms)\n",
                page.getCurrentCache()->getItemCnt(), total / slides, worst, slides);
    // Removed before stop(), so the controller is left without the stub when main returns.
    search->setBeginSearchUrlHook({});
    search->stop();
    return 0;
}
