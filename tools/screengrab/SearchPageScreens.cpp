/*
 * Brings a SearchPage into one chosen state per function and hands the shown window back.
 * startedPage() creates the page and announces a search through the sToSource signal of the Search
 * singleton, deliver() plays the answer by emitting sSearchResult, and settle() runs the event
 * loop so that rows and pictures can follow. The request id that startedPage() writes out has to
 * go on to deliver(), together with the same site, keyword flag and type. Some functions then
 * drive the page further, into batch mode or to the end of its list.
 */
#include "tools/screengrab/SearchPageScreens.h"

#include "core/StoragePath.h"
#include "engine/Search.h"
#include "mainwindow/HowToDownloadForSearch.h"
#include "search/items/BaseSearchItemObject.h"
#include "search/items/SearchCache.h"
#include "search/page/SearchPage.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace {

// Request ids of the tool's own searches, far from the controller's.
int g_requestId = 900000;

// A file that can't be opened is only reported. The caller goes on with a null string, which
// withThumbnails() turns into an answer with an empty item list.
QString fixture(const QString &name)
{
    QFile file(TestEnvironment::fixturesPath() + QStringLiteral("/search/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "songvane-screens: missing search fixture %s\n", qPrintable(name));
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// A thumbnail of our own in the thumbnail cache under a made-up link.
QString cachedThumbnail(int index)
{
    // One pair of gradient colours per row, chosen by index modulo 4: index 5 takes pair 1. The
    // index must not be negative.
    static const QColor colours[][2] = {
        {QColor(40, 110, 200), QColor(250, 170, 120)}, {QColor(20, 20, 70), QColor(120, 60, 160)},
        {QColor(200, 60, 50), QColor(250, 220, 120)},  {QColor(30, 120, 90), QColor(200, 240, 160)},
    };
    // The index alone makes the link, so a later call with the same index overwrites the same
    // cached file. Names under .invalid never resolve, so the picture can't come from the network.
    const QString url = QStringLiteral("http://thumbnails.invalid/page-%1.png").arg(index);
    QImage picture(QSize(640, 360), QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 640, 360);
    sky.setColorAt(0, colours[index % 4][0]);
    sky.setColorAt(1, colours[index % 4][1]);
    painter.fillRect(picture.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 236, 170));
    painter.drawEllipse(QPointF(460, 140), 50, 50);
    // Painting has to be finished before the image is written to disk.
    painter.end();
    picture.save(StoragePath::urlSnapshotPath(url));
    return url;
}

// The fixture's answer with a picture for every hit.
QString withThumbnails(const QString &response)
{
    QJsonObject root = QJsonDocument::fromJson(response.toUtf8()).object();
    QJsonObject data = root.value(QLatin1String("data")).toObject();
    QJsonArray items = data.value(QLatin1String("items")).toArray();
    for (int i = 0; i < items.size(); ++i) {
        // An entry that is no object stays as it is but still uses up its index, so picture
        // numbers follow the position in the array.
        if (!items.at(i).isObject())
            continue;
        QJsonObject hit = items.at(i).toObject();
        hit.insert(QStringLiteral("thumbnail"), cachedThumbnail(i));
        items[i] = hit;
    }
    // The items and data values are copies of what the root holds. The changed array therefore
    // goes back into data and data back into the root; without both inserts the returned text
    // would lack the new thumbnails.
    data.insert(QStringLiteral("items"), items);
    root.insert(QStringLiteral("data"), data);
    return QString::fromUtf8(QJsonDocument(root).toJson());
}

// A results page of `site` on the screen with a search under way.
SearchPage *startedPage(int site, bool keyword, const QString &type, int *requestId)
{
    // The page has no parent and deletes itself when closed, so whoever receives it must close it
    // and not use the pointer afterwards.
    auto *page = new SearchPage;
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->setSearchPageInfo(site, QSharedPointer<BaseSearchItemObject::BaseItemParam>(
                                      new BaseSearchItemObject::BaseItemParam));
    page->createSearchCacheList(site);
    page->createKeywordSearchTabs(site);
    page->resize(664, 778);
    page->show();
    if (!QTest::qWaitForWindowExposed(page))
        std::fprintf(stderr, "songvane-screens: the results page did not show\n");
    *requestId = ++g_requestId;
    // The id is written out before the signal goes out, and counting up comes first, so the first
    // search of a run gets 900001. The site and type given here are the ones the answer has to
    // repeat.
    emit Search::Instance()->sToSource(Search::SiteType(site), true, keyword, false, type, *requestId);
    return page;
}

// Plays one answer to a search begun by startedPage(). Every answer goes out with 200, so a failed
// state has to come from the response text. The first page of hits uses datetime 0, the following
// one in searchPageRetry() uses 1.
void deliver(int site, int requestId, const QString &response, int datetime, bool keyword, const QString &type,
             const QString &url)
{
    emit Search::Instance()->sSearchResult(keyword, datetime, site, 200, response, type, url, requestId);
}

// Lets the rows lay out and their thumbnails arrive; the one-click tip
// stays away.
void settle(SearchPage *page)
{
    // The first wait handles the events the answer set off, the forced layout places the rows at
    // once, and the second wait handles what that layout causes.
    QTest::qWait(300);
    if (QListWidget *list = page->getCurrentList())
        list->doItemsLayout();
    QTest::qWait(200);
    // Deleting the timer, not just hiding the tip, keeps it from firing during later waits. A
    // second settle() on the same page finds no timer, and deleting null does nothing.
    delete page->findChild<QTimer *>(QStringLiteral("searchTipTimer"));
    page->howToDownloadTip->hide();
}

const char kKeywordUrl[] = "https://www.youtube.com/results?search_query=sample";

// Next-page requests of the pages go nowhere: the call answers with a
// request id of its own.
struct NoRequests
{
    NoRequests()
    {
        // Each call takes the next number from the shared counter, so its id never equals that of
        // a search already started here.
        Search::Instance()->setBeginSearchUrlHook(
            [](const QString &, bool, bool, bool, Search::SiteType, const QString &, bool) { return ++g_requestId; });
    }
    // An empty hook is set, not the earlier one restored, so two of these objects must not overlap
    // in time. The hook lasts until the screen function returns.
    ~NoRequests() { Search::Instance()->setBeginSearchUrlHook({}); }
};

} // namespace

QWidget *searchPageResults(MainWindow &)
{
    int id = 0;
    SearchPage *page = startedPage(Search::SiteYouTube, true, QStringLiteral("Videos"), &id);
    deliver(Search::SiteYouTube, id, withThumbnails(fixture(QStringLiteral("keyword_videos.json"))), 0, true,
            QStringLiteral("Videos"), QString::fromLatin1(kKeywordUrl));
    settle(page);
    return page;
}

QWidget *searchPageNothingFound(MainWindow &)
{
    int id = 0;
    SearchPage *page = startedPage(Search::SiteYouTube, true, QStringLiteral("Videos"), &id);
    deliver(Search::SiteYouTube, id, fixture(QStringLiteral("nothing_found.json")), 0, true, QStringLiteral("Videos"),
            QString::fromLatin1(kKeywordUrl));
    settle(page);
    return page;
}

// Uses the same answer as searchPageNothingFound(). Only the keyword flag, false in both signals,
// and the watch link in place of the results link tell the two cases apart.
QWidget *searchPageNothingFoundLink(MainWindow &)
{
    int id = 0;
    SearchPage *page = startedPage(Search::SiteYouTube, false, QStringLiteral("Videos"), &id);
    deliver(Search::SiteYouTube, id, fixture(QStringLiteral("nothing_found.json")), 0, false,
            QStringLiteral("Videos"), QStringLiteral("https://www.youtube.com/watch?v=withdrawn-take"));
    settle(page);
    return page;
}

QWidget *searchPageLogin(MainWindow &)
{
    int id = 0;
    // Kept in one variable because the started search and its answer must name the same type.
    const QString type = QStringLiteral("tiktok_account_favorites");
    SearchPage *page = startedPage(Search::SiteTikTok, false, type, &id);
    deliver(Search::SiteTikTok, id, fixture(QStringLiteral("login_needed.json")), 0, false, type,
            QStringLiteral("https://www.tiktok.com/@sample/favorites"));
    settle(page);
    return page;
}

QWidget *searchPageNoAccess(MainWindow &)
{
    int id = 0;
    const QString type = QStringLiteral("tiktok_account_liked");
    SearchPage *page = startedPage(Search::SiteTikTok, false, type, &id);
    deliver(Search::SiteTikTok, id, fixture(QStringLiteral("private_content.json")), 0, false, type,
            QStringLiteral("https://www.tiktok.com/@sample/liked"));
    settle(page);
    return page;
}

QWidget *searchPageRetry(MainWindow &)
{
    NoRequests noRequests;
    int id = 0;
    SearchPage *page = startedPage(Search::SiteYouTube, true, QStringLiteral("Videos"), &id);
    deliver(Search::SiteYouTube, id, withThumbnails(fixture(QStringLiteral("keyword_videos.json"))), 0, true,
            QStringLiteral("Videos"), QString::fromLatin1(kKeywordUrl));
    settle(page);
    // The first page of hits must have arrived and settled before the next one is asked for. The
    // answer that follows holds an error code and no data, and uses the id of the first search.
    page->onNextPage();
    deliver(Search::SiteYouTube, id, QStringLiteral("{\"code\":{\"error\":\"3008\"}}"), 1, true,
            QStringLiteral("Videos"), QString::fromLatin1(kKeywordUrl));
    settle(page);
    // The maximum is read only after settle(), since the range of the scroll bar depends on the
    // finished layout, including the footer. The short wait lets the scrolled list repaint.
    QScrollBar *bar = page->getCurrentList()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QTest::qWait(100);
    return page;
}

QWidget *searchPageNoMore(MainWindow &)
{
    int id = 0;
    SearchPage *page = startedPage(Search::SiteYouTube, true, QStringLiteral("Videos"), &id);
    QString response = withThumbnails(fixture(QStringLiteral("keyword_videos.json")));
    QJsonObject root = QJsonDocument::fromJson(response.toUtf8()).object();
    QJsonObject data = root.value(QLatin1String("data")).toObject();
    // Both paging fields are overwritten, so this answer counts as the last page whatever the
    // fixture says about a next one.
    data.insert(QStringLiteral("next_page"), QString());
    data.insert(QStringLiteral("is_next_page"), false);
    root.insert(QStringLiteral("data"), data);
    deliver(Search::SiteYouTube, id, QString::fromUtf8(QJsonDocument(root).toJson()), 0, true,
            QStringLiteral("Videos"), QString::fromLatin1(kKeywordUrl));
    settle(page);
    // The end of the list reached.
    page->onListWidgetScrollBarMax();
    settle(page);
    QScrollBar *bar = page->getCurrentList()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QTest::qWait(100);
    return page;
}

QWidget *searchPageBatch(MainWindow &)
{
    NoRequests noRequests;
    int id = 0;
    SearchPage *page = startedPage(Search::SiteYouTube, true, QStringLiteral("Videos"), &id);
    deliver(Search::SiteYouTube, id, withThumbnails(fixture(QStringLiteral("keyword_videos.json"))), 0, true,
            QStringLiteral("Videos"), QString::fromLatin1(kKeywordUrl));
    settle(page);
    // The header's "Bulk Download"; one hit left out of the batch.
    page->onShowBatchList(false);
    // Unchecks the second key in the map's own order, which need not be the second row. With one
    // hit or none the selection stays as it is, because there would be no key at position 1.
    if (SearchCache *tab = page->getCurrentCache()) {
        if (tab->getItemCnt() > 1)
            tab->setItemChecked(tab->hitMap().keys().at(1), false);
    }
    // Comes after the check mark was changed, so that the text is refreshed from the new
    // selection.
    page->refreshChecktxt();
    settle(page);
    return page;
}

QWidget *searchPageBatchPosts(MainWindow &)
{
    NoRequests noRequests;
    int id = 0;
    SearchPage *page = startedPage(Search::SiteInstagram, true, QStringLiteral("Videos"), &id);
    // The loop below runs to a fixed 4, so a title added or removed here needs the bound changed
    // too.
    const char *const titles[] = {"Morning light over the harbour", "Street food tour, part two",
                                  "Studio session outtakes", "Weekend hike to the ridge"};
    QJsonArray items;
    for (int i = 0; i < 4; ++i) {
        // Even positions are photos and odd ones clips: hits 0 and 2 get jpg and an "images" list,
        // hits 1 and 3 get mp4, a duration and a "videos" list. The view counts come out as 1200,
        // 1511, 1822 and 2133.
        const bool photo = i % 2 == 0;
        const QString picture = cachedThumbnail(i);
        items.append(QJsonObject{
            {"title", QLatin1String(titles[i])},
            {"url", QStringLiteral("https://www.instagram.com/p/sample-%1/").arg(i)},
            {"thumbnail", picture},
            {"bit", photo ? 4 : 2},
            {"isParsed", true},
            {"ext", photo ? "jpg" : "mp4"},
            {"duration", photo ? "" : "0:42"},
            {"viewCount", QString::number(1200 + 311 * i)},
            {"publishedAt", "3 days ago"},
            {"download_info",
             QJsonObject{{photo ? "images" : "videos",
                          QJsonArray{QJsonObject{{"url", picture}, {"formatNote", photo ? "1080x1080" : "720p"}}}}}}});
    }
    // The hits are already marked as parsed and carry their own download_info, and no further page
    // is announced.
    const QJsonObject data{{"items", items}, {"is_next_page", false}};
    deliver(Search::SiteInstagram, id,
            QString::fromUtf8(QJsonDocument(QJsonObject{{"code", QJsonObject{{"error", "0000"}, {"cate_id", 2}}},
                                                        {"data", data}})
                                  .toJson()),
            0, true, QStringLiteral("Videos"), QStringLiteral("https://www.instagram.com/explore/tags/sample/"));
    settle(page);
    page->onShowBatchList(false);
    settle(page);
    return page;
}
