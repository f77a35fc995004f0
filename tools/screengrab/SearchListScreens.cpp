/*
 * Brings whole results pages into a wanted state without a network search, by emitting the Search
 * singleton's own signals with prepared JSON. Plain lists take a fixture through listAnswer; batch
 * pictures take ten generated hits through batchPage, which also turns on batch mode and checks
 * three of them. Both show the page first, announce the search, deliver the answer under the same
 * id and then let the layout settle. The batch functions hold a NoRequests guard while they work.
 * The link and the loop-loading flag live in the singleton, so they are reset when a page is
 * destroyed.
 */
#include "tools/screengrab/SearchListScreens.h"

#include "core/StoragePath.h"
#include "engine/Search.h"
#include "mainwindow/HowToDownloadForSearch.h"
#include "search/items/BaseSearchItemObject.h"
#include "search/items/SearchCache.h"
#include "search/page/SearchPage.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/StdLabel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace {

// Request ids of these pictures' own searches, far from the controller's
// and the other pictures'.
int g_requestId = 950000;

QString fixture(const QString &name)
{
    QFile file(TestEnvironment::fixturesPath() + QStringLiteral("/search/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "songvane-screens: missing search fixture %s\n", qPrintable(name));
        // With an empty text withPictures still builds an answer, {"data":{"items":[]}}, so a
        // missing fixture leads to an answer without hits and not to a crash.
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// A picture of our own in the thumbnail cache under a made-up link.
QString cachedPicture(int index, bool portrait)
{
    static const QColor colours[][2] = {
        {QColor(60, 40, 140), QColor(240, 120, 150)}, {QColor(10, 90, 110), QColor(140, 230, 200)},
        {QColor(150, 50, 30), QColor(250, 200, 90)},  {QColor(40, 60, 90), QColor(170, 190, 230)},
    };
    // The flag becomes 0 or 1 in the name, so index 3 gives list-3-0.png in landscape and
    // list-3-1.png in portrait, and the two shapes never overwrite each other.
    const QString url = QStringLiteral("http://thumbnails.invalid/list-%1-%2.png").arg(index).arg(portrait);
    const QSize size = portrait ? QSize(360, 640) : QSize(640, 360);
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, size.width(), size.height());
    // The four colour pairs repeat: index 4 looks like index 0, and the header's index 7 takes the
    // last pair.
    sky.setColorAt(0, colours[index % 4][0]);
    sky.setColorAt(1, colours[index % 4][1]);
    painter.fillRect(picture.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 140));
    painter.drawEllipse(QPointF(size.width() * 0.7, size.height() * 0.35), 46, 46);
    // Painting has to be finished before the image is written to the file.
    painter.end();
    picture.save(StoragePath::urlSnapshotPath(url));
    return url;
}

// The answer with a picture for every hit and the header.
QString withPictures(const QString &response, bool portrait)
{
    // Qt's JSON objects and arrays are values, so each one taken out here is a copy. Every change
    // has to be put back level by level: hit into items, items into data, data into root.
    QJsonObject root = QJsonDocument::fromJson(response.toUtf8()).object();
    QJsonObject data = root.value(QLatin1String("data")).toObject();
    QJsonArray items = data.value(QLatin1String("items")).toArray();
    for (int i = 0; i < items.size(); ++i) {
        QJsonObject hit = items.at(i).toObject();
        hit.insert(QStringLiteral("thumbnail"), cachedPicture(i, portrait));
        items[i] = hit;
    }
    data.insert(QStringLiteral("items"), items);
    // A header is only changed, never added, so answers without one keep their shape.
    if (data.contains(QLatin1String("header"))) {
        QJsonObject header = data.value(QLatin1String("header")).toObject();
        // The cover is a list of objects with a url. In a landscape list of eight or more hits,
        // index 7 is also the eighth hit's picture; it is painted again identically.
        header.insert(QStringLiteral("cover"), QJsonArray{QJsonObject{{"url", cachedPicture(7, false)}}});
        data.insert(QStringLiteral("header"), header);
    }
    root.insert(QStringLiteral("data"), data);
    return QString::fromUtf8(QJsonDocument(root).toJson());
}

// Ten hits of a keyword search.
QString tenHits(const QString &next)
{
    static const char *const titles[] = {
        "Morning Light - Acoustic Session", "City Rain (Live at the Hall)", "Slow River - Piano Cover",
        "Summer Roads - Official Video",    "Northern Lines - Lyric Video",  "Paper Boats - Studio Take",
        "Glass Harbour - Remastered",       "Low Tide - Guitar Lesson",      "Blue Hour - Full Album",
        "Old Letters - Unplugged",
    };
    QJsonArray items;
    for (int i = 0; i < 10; ++i) {
        // The numbers are derived from i so that rows differ: i = 0 gives 3:10 and 12,204 views, i
        // = 5 gives 5:30 and 47,204. Seconds run from 10 to 46, so they need no padding and stay
        // below 60.
        items.append(QJsonObject{{"title", QLatin1String(titles[i])},
                                 {"url", QStringLiteral("https://www.youtube.com/watch?v=sample-%1").arg(i + 1)},
                                 {"duration", QStringLiteral("%1:%2").arg(3 + i % 3).arg(10 + i * 4)},
                                 {"creator", "Sample Channel"},
                                 {"viewCount", QStringLiteral("%1,204").arg(12 + i * 7)},
                                 {"publishedAt", QStringLiteral("%1 weeks ago").arg(i + 1)},
                                 {"bit", 2}});
    }
    const QJsonObject data{{"items", items}, {"is_next_page", !next.isEmpty()}, {"next_page", next}};
    return withPictures(
        QString::fromUtf8(
            QJsonDocument(QJsonObject{{"code", QJsonObject{{"error", "0000"}}}, {"data", data}}).toJson()),
        false);
}

// Requests of the pages go nowhere: each call answers with an id of its
// own, and the controller's loop-loading flag is cleared when the page
// goes.
struct NoRequests
{
    NoRequests()
    {
        // The hook draws from the same counter as the emitted searches, so a page's own request
        // never gets an id already used here.
        Search::Instance()->setBeginSearchUrlHook(
            [](const QString &, bool, bool, bool, Search::SiteType, const QString &, bool) { return ++g_requestId; });
    }
    // An empty function takes the hook out again. This happens when the picture function returns,
    // while the page still exists, so the guard covers only the steps that build the page.
    ~NoRequests() { Search::Instance()->setBeginSearchUrlHook({}); }
};

// Gives a visible but still empty page for the site; the answer is delivered by the caller. The
// page has no parent and deletes itself when closed.
SearchPage *shownPage(int site)
{
    auto *page = new SearchPage;
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->setSearchPageInfo(site, QSharedPointer<BaseSearchItemObject::BaseItemParam>(
                                      new BaseSearchItemObject::BaseItemParam));
    page->createSearchCacheList(site);
    page->createKeywordSearchTabs(site);
    page->resize(664, 778);
    page->show();
    // Waiting here means the hits arrive in a page that is already on screen. If it does not show
    // in time, a message is printed and the work goes on.
    if (!QTest::qWaitForWindowExposed(page))
        std::fprintf(stderr, "songvane-screens: the results page did not show\n");
    // Without this the next page would start with this one's link and, after a batch picture,
    // perhaps with loop loading still on. The lambda touches only the singleton, because the page
    // is already being destroyed when it runs.
    QObject::connect(page, &QObject::destroyed, [] {
        Search::Instance()->isLoopLoading = false;
        Search::Instance()->setSearchUrl(QString());
    });
    return page;
}

// The rows laid out, the pictures in, the list placed; the one-click tip
// stays away.
void settle(SearchPage *page)
{
    // The wait runs the event loop so that queued work and thumbnail loading can go on before the
    // rows are measured.
    QTest::qWait(300);
    // The layout is forced now instead of at the view's next delayed pass, so that the list is
    // placed by finished rows. There may be no current list.
    if (QListWidget *list = page->getCurrentList())
        list->doItemsLayout();
    page->updateListwidgetPos();
    QTest::qWait(200);
    // Deleting the timer keeps it from firing later; if there is none, delete on null does
    // nothing. It may already have fired during the 500 ms of waiting, so the tip is hidden as
    // well.
    delete page->findChild<QTimer *>(QStringLiteral("searchTipTimer"));
    page->howToDownloadTip->hide();
}

// Shows one fixture as the answer to a link. The portrait flag only picks the shape of the painted
// thumbnails, 360x640 or 640x360, and should suit the kind of list.
SearchPage *listAnswer(int site, const QString &name, const QString &link, bool portrait)
{
    SearchPage *page = shownPage(site);
    Search *search = Search::Instance();
    search->setSearchUrl(link);
    // One id for both signals ties the answer to the search announced just before it.
    const int id = ++g_requestId;
    emit search->sToSource(Search::SiteType(site), true, false, false, QStringLiteral("Videos"), id);
    // The first flag is false here and true in batchPage, where the hits stand for a keyword
    // search; it matches the third argument of sToSource in both places.
    emit search->sSearchResult(false, 0, site, 200, withPictures(fixture(name), portrait), QStringLiteral("Videos"),
                               link, id);
    settle(page);
    return page;
}

// A keyword page of ten hits in batch mode, 3 of them checked.
SearchPage *batchPage(const QString &next)
{
    SearchPage *page = shownPage(Search::SiteYouTube);
    Search *search = Search::Instance();
    search->setSearchUrl(QStringLiteral("sample"));
    const int id = ++g_requestId;
    emit search->sToSource(Search::SiteYouTube, true, true, false, QStringLiteral("Music"), id);
    emit search->sSearchResult(true, 0, Search::SiteYouTube, 200, tenHits(next), QStringLiteral("Music"),
                               QStringLiteral("https://www.youtube.com/results?search_query=sample"), id);
    // Batch mode comes after the answer, since the hits have to be in the cache before they can be
    // checked.
    page->switchToBatchState(SearchPage::BatchFull);
    emit page->changeBatchState(true);
    SearchCache *cache = page->getCurrentCache();
    int n = 0;
    // Every hit is set explicitly, so the outcome does not depend on how it started: n is 0, 1 and
    // 2 for the first three keys, which are checked, and 3 to 9 for the rest, which are unchecked.
    // keys() returns a list of its own, so changing items does not disturb the loop.
    for (int uuid : cache->hitMap().keys())
        cache->setItemChecked(uuid, n++ < 3);
    // The text is brought up to date once, after all the check marks are set.
    page->refreshChecktxt();
    settle(page);
    return page;
}

} // namespace

QWidget *searchListPlaylist(MainWindow &)
{
    return listAnswer(Search::SiteYouTube, QStringLiteral("playlist_first_page.json"),
                      QStringLiteral("https://www.youtube.com/playlist?list=PLfive-hundred"), false);
}

QWidget *searchListChannel(MainWindow &)
{
    return listAnswer(Search::SiteYouTube, QStringLiteral("channel_shorts.json"),
                      QStringLiteral("https://www.youtube.com/@samplechannel/shorts"), true);
}

QWidget *searchListAccount(MainWindow &)
{
    return listAnswer(Search::SiteTikTok, QStringLiteral("account_liked.json"),
                      QStringLiteral("https://www.tiktok.com/@sample.account/liked"), true);
}

QWidget *searchListHashtag(MainWindow &)
{
    return listAnswer(Search::SiteTikTok, QStringLiteral("hashtag.json"),
                      QStringLiteral("https://www.tiktok.com/tag/samplesongs"), true);
}

QWidget *searchBatchLoading(MainWindow &)
{
    // The guard has to exist before the page does, so that no step of building it can start a real
    // request.
    NoRequests noRequests;
    SearchPage *page = batchPage(QStringLiteral("https://www.youtube.com/results?search_query=sample&page=2"));
    // The hook hands out an id but no answer ever follows, so the page stays in its loading state
    // for the picture.
    page->startLoopLoading(0);
    QTest::qWait(200);
    return page;
}

QWidget *searchBatchLoadFailed(MainWindow &)
{
    NoRequests noRequests;
    SearchPage *page = batchPage(QStringLiteral("https://www.youtube.com/results?search_query=sample&page=2"));
    page->startLoopLoading(0);
    // The failed answer goes straight to the page, with an error code and no data, after loop
    // loading was started. The tab name is the one batchPage searched under.
    page->parseLoopLoadData(QStringLiteral("{\"code\":{\"error\":\"3008\"}}"), QStringLiteral("Music"));
    QTest::qWait(100);
    return page;
}

QWidget *searchBatchShowAll(MainWindow &)
{
    NoRequests noRequests;
    // The empty link sets is_next_page to false, so the ten hits are the whole result.
    SearchPage *page = batchPage(QString());
    // The widget is shown directly, so the picture does not depend on the page being scrolled or
    // loaded to its end.
    page->showAll->show();
    QTest::qWait(100);
    return page;
}
