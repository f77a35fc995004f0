// The results pages, driven as the search controller drives them: started
// searches and answers arrive as Search's signals, next-page requests are
// recorded through Search's seam, answers come from the search-response
// fixture files (or are made here when only their number of hits counts).
// Routing, hit caching, the single-video row, failures and the log-in
// panels, the sliding window of rows and its next-page request, the rows'
// texts, and the faults: answers during row building, a page without tabs,
// a playing row sliding out, a request that was never sent. Bad answers
// never crash a page.
#include "browser/CookiesManage.h"
#include "browser/WebBridge.h"
#include "core/Config.h"
#include "core/InitSkin.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "mainwindow/HowToDownloadForSearch.h"
#include "search/items/ListItemPrivateData.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchListItemWd.h"
#include "search/page/BatchTitleWd.h"
#include "search/page/RequestLoginWd.h"
#include "search/page/SearchListNextWd.h"
#include "search/page/SearchLoadingWd.h"
#include "search/page/SearchNoFound.h"
#include "search/page/SearchNoFoundUrl.h"
#include "search/page/SearchPage.h"
#include "search/page/SearchTitlesWd.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/SearchPageFixture.h"
#include "tests/support/SearchResultsPageFixture.h"
#include "tests/support/StandardRowKind.h"
#include "widgets/ModalAnswer.h"
#include "widgets/StdLabel.h"

#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QNetworkCookie>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWheelEvent>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using namespace SearchResultsPage;

// An answer with `count` hits named "Hit <first>", "Hit <first + 1>", ...
QString hitsAnswer(int count, const QString &nextPage = QString(), int first = 1)
{
    // The flag for a further page follows from the link: leaving nextPage empty makes a last page.
    // A later page continues the numbering through first, so count 30 with first 31 gives "Hit 31"
    // to "Hit 60".
    const QJsonObject data{
        {"items", hitItems(count, first, true)}, {"is_next_page", !nextPage.isEmpty()}, {"next_page", nextPage}};
    return goodAnswer(data, QJsonDocument::Indented);
}

// Nine results pages side by side, as the container builds them, sharing
// one row record with a hidden preview web view.
struct Pages
{
    Pages()
        : param(new BaseSearchItemObject::BaseItemParam)
    {
        host.resize(664, 778);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        // The row record is shared, so the view is tied to it before the pages receive the same
        // pointer.
        view = hiddenPreview(param);
        for (int site = 0; site < 9; ++site) {
            auto *page = new SearchPage(&host);
            // The page learns its site and the shared record before its caches are built. Its
            // place in the list equals its site number, which is what lets the tests write
            // pages[4] for site 4.
            page->setSearchPageInfo(site, param);
            page->createSearchCacheList(site);
            // All pages start hidden, so a page seen later was shown by a search signal.
            page->hide();
            layout->addWidget(page);
            pages << page;
        }
        host.show();
    }

    ~Pages()
    {
        // The pages go first, while the host still exists; a deleted child leaves its parent, so
        // the host does not delete it again. The view is held in a QPointer: if it has already
        // gone with a page, the pointer is null and the delete does nothing. The flush then
        // finishes deletions that were only scheduled.
        qDeleteAll(pages);
        delete view.data();
        flushDeferredDeletions();
    }

    SearchPage *operator[](int site) const { return pages.at(site); }

    QWidget host;
    QSharedPointer<BaseSearchItemObject::BaseItemParam> param;
    QPointer<QWebEngineView> view;
    QList<SearchPage *> pages;
};

} // namespace

// The tests share one Search instance and drive it from both ends. Its signals are emitted by hand
// to start searches and deliver answers, and a hook catches the next-page requests the pages make.
// Test order matters at the start, since the first test relies on untouched counters.
class TestSearchPage : public QObject
{
    Q_OBJECT

private:
    Quarrioutil *m_wrapper = nullptr;
    // Requests caught by the hook since init(), in order. An empty list proves that the page asked
    // for nothing.
    QList<UrlCall> m_calls;
    // What the hook returns to the page for a request. An ordinary number such as 500 or 700
    // counts as sent, while Search::kRequestAlreadyPending makes the page treat the request as not
    // sent.
    int m_nextAnswer = 500;
    // Scripts the web bridge wanted to run, collected from its signal so that a test can look at
    // them as text.
    QStringList m_scripts;
    // Grows through the whole run and is never reset, so an answer belonging to an earlier search
    // cannot match a later one. The first search gets 101.
    int m_requestId = 100;

    Search *search() { return Search::Instance(); }

    // A new search of `site` as the controller announces it; returns its
    // request id.
    int startSearch(int site, bool isClear = true, bool isKeyword = true, const QString &type = "Videos")
    {
        const int id = ++m_requestId;
        announceSearch(id, site, isClear, isKeyword, type);
        return id;
    }

    // The defaults describe a good first page of a keyword search. datetime is 0 for the first
    // page of a search and 1 or more for the pages after it; the tests pass it to tell the two
    // apart.
    void answer(int site, int id, const QString &response, int datetime = 0, bool isKeyword = true,
                const QString &type = "Videos", int httpcode = 200,
                const QString &url = "https://www.youtube.com/results?search_query=sample")
    {
        deliverAnswer(site, id, response, isKeyword, type, url, datetime, httpcode);
    }

    // A wheel event over the list with the scroll bar at its maximum (or
    // minimum), as a user reaching the end of the list makes it.
    static void wheelAt(QListWidget *list, bool bottom)
    {
        // The order counts here. Pending events and the item layout must be done first, because
        // the scroll bar's maximum is stale until the rows have their sizes, and the wheel would
        // then turn short of the end.
        QCoreApplication::processEvents();
        list->doItemsLayout();
        QScrollBar *bar = list->verticalScrollBar();
        bar->setValue(bottom ? bar->maximum() : bar->minimum());
        const QPointF at(10, 10);
        // One notch of a wheel is 120, negative towards the user, which scrolls down.
        QWheelEvent wheel(at, list->viewport()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, bottom ? -120 : 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // The viewport, not the list, is the widget that gets wheel events in an item view.
        // sendEvent() returns after the event is handled, so rows have moved by then, though
        // removed row widgets may still wait for deletion.
        QCoreApplication::sendEvent(list->viewport(), &wheel);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        FakeQuarrioLibrary::instance().reset();
        // Decides what counts as a log-in cookie: one named SID. logInNeededWhileLoggedInFails()
        // depends on it when it announces such a cookie.
        FakeQuarrioLibrary::instance().setHandler(
            "isLoginCookiesTagMatched", [](const FakeQuarrioCall &call) { return call.text(1) == "SID"; });
        Quarrioutil::setLibraryFunctions(&FakeQuarrioLibrary::instance().table());
        m_wrapper = new Quarrioutil;
        WebBridge::initWebBridge(this);
        connect(WebBridge::Instance(), &WebBridge::toRunJs, this,
                [this](int, const QString &script) { m_scripts << script; });
        // Stands in for sending a next-page request: the arguments are recorded and the page gets
        // m_nextAnswer at once, so no test needs the network.
        search()->setBeginSearchUrlHook([this](const QString &url, bool isNextPage, bool isSearchKeyword,
                                               bool isFromFilter, Search::SiteType site, const QString &searchType,
                                               bool isLoop) {
            m_calls << UrlCall{url, isNextPage, isSearchKeyword, isFromFilter, int(site), searchType, isLoop};
            return m_nextAnswer;
        });
        // Nothing has made a cached hit or a single-video row yet.
        QCOMPARE(SearchPage::nextHitUuid(), 1);
        // These counters belong to the class and run on across pages. Hits count up from 1 and
        // single-video rows count down from -2, so the two kinds can never share a uuid.
        QCOMPARE(SearchPage::nextInfoRowUuid(), -2);
    }

    void cleanupTestCase() { releaseSearchController(m_wrapper); }

    void init()
    {
        // The recorded calls, the hook's answer, the loop flag and the download format outlive a
        // single test, so each is put back to a known value before the next one.
        m_calls.clear();
        m_nextAnswer = 500;
        m_scripts.clear();
        search()->isLoopLoading = false;
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("mp3"));
    }

    // Rows and pages removed during a test may only be scheduled for deletion. Finishing that here
    // keeps them from reacting to the next test's signals.
    void cleanup() { flushDeferredDeletions(); }

    // ---- single video (first, for the counter's start) ------------------

    void singleVideoRows()
    {
        OnePage page;
        const QString response = fixture("single_video.json");
        // Two link searches on the same page give the uuids -2 and -3. The exact values hold only
        // because this test is declared first, since Qt Test runs the slots in their declared
        // order; later tests read the counters instead.
        for (int uuid : {-2, -3}) {
            const int id = startSearch(Search::SiteYouTube, true, false);
            answer(Search::SiteYouTube, id, response, 0, false, "Videos", 200,
                   "https://www.youtube.com/watch?v=cafe-nihon");
            // Takes the last row, so the check finds the new row whether or not the list held
            // another.
            SearchListItemWd *row = page.row(page.list()->count() - 1);
            QVERIFY(row);
            QCOMPARE(row->uuid(), uuid);
        }
        SearchListItemWd *row = page.row(0);
        QCOMPARE(row->title, QStringLiteral("Café Nihon"));
        QCOMPARE(row->url, QStringLiteral("https://www.youtube.com/watch?v=cafe-nihon"));
        QCOMPARE(row->player, QStringLiteral("<iframe src='https://www.youtube.com/embed/cafe-nihon'></iframe>"));
        QCOMPARE(row->findChild<QLabel *>("searchViewsLabel")->text(), QStringLiteral("1,204 views - 2 years ago"));
        QCOMPARE(row->findChild<QLabel *>("searchItemIndex")->text(), QStringLiteral("01"));
        // The whole answer is the row's parse answer: its quality list is
        // open without a parse request.
        QVERIFY(row->isDetailShowParseSuccess());
        QVERIFY(FakeQuarrioLibrary::instance().calls("parseUtubedlUrl").isEmpty());
        // Not a cached hit.
        QCOMPARE(page.cache()->getItemCnt(), 0);
        // A single video has its tip timer at once. Pages of hits go through a placement step
        // first, as tipPlacement() shows.
        QVERIFY(page.page->findChild<QTimer *>("searchTipTimer"));
    }

    void singleVideoViewLabel_data()
    {
        QTest::addColumn<QString>("views");
        QTest::addColumn<QString>("published");
        QTest::addColumn<QString>("label");
        QTest::newRow("both") << "12" << "today" << "12 views - today";
        QTest::newRow("no views") << "" << "today" << "today";
        QTest::newRow("no date") << "12" << "" << "12 views";
        QTest::newRow("none") << "" << "" << "";
    }

    // The word "views" appears only with a count, and the dash only between two parts, so a
    // missing part leaves no stray separator.
    void singleVideoViewLabel()
    {
        QFETCH(QString, views);
        QFETCH(QString, published);
        QFETCH(QString, label);
        QCOMPARE(SearchPage::singleVideoViewLabel(views, published), label);
    }

    // ---- routing -----------------------------------------------------------

    void answersReachOnlyTheirPage()
    {
        Pages pages;
        // Page 5 has the same request id as page 4 will have.
        const int id = ++m_requestId;
        // Both searches carry the same id on purpose. Matching the id alone would let page 5 take
        // the answer meant for page 4, so the site has to match too.
        emit search()->sToSource(Search::SiteJamendo, true, true, false, "Videos", id);
        emit search()->sToSource(Search::SiteSoundCloud, true, true, false, "Videos", id);
        // The second search also hides the page shown by the first: only the page of the latest
        // search stays visible.
        for (int site = 0; site < 9; ++site)
            QCOMPARE(pages[site]->isHidden(), site != Search::SiteSoundCloud);
        QCOMPARE(pages[4]->getRequestId(), id);
        QCOMPARE(pages[5]->getRequestId(), id);
        QVERIFY(!pages[4]->loadingWd->isHidden());

        answer(Search::SiteSoundCloud, id, hitsAnswer(3));
        // The hits must reach the cache and the visible list of page 4, three in each, and neither
        // of any other page checked here.
        for (int site = 0; site < 8; ++site) {
            SearchCache *cache = pages[site]->getCurrentCache();
            QCOMPARE(cache->getItemCnt(), site == 4 ? 3 : 0);
            QCOMPARE(cache->list->count(), site == 4 ? 3 : 0);
        }
        QVERIFY(pages[4]->loadingWd->isHidden());
        QCOMPARE(pages[4]->getBatchState(), int(SearchPage::BatchResults));

        // A stale id changes nothing.
        answer(Search::SiteSoundCloud, id - 1, hitsAnswer(5, QString(), 10), 1);
        // The five hits came under an older id and are dropped, even though the site is right and
        // they pose as a later page.
        QCOMPARE(pages[4]->getCurrentCache()->getItemCnt(), 3);

        // A search on site 7 shows only page 7.
        startSearch(Search::SiteTikTok, false, true, "tiktok_videos");
        for (int site = 0; site < 9; ++site)
            QCOMPARE(pages[site]->isHidden(), site != Search::SiteTikTok);
    }

    // ---- caching and the window ---------------------------------------------

    void pagesOfHitsFillTheWindow()
    {
        OnePage page;
        const int id = startSearch(Search::SiteYouTube);
        // Read before the answer arrives, because caching the hits moves the counter on. The value
        // itself depends on which tests ran earlier.
        const int firstUuid = SearchPage::nextHitUuid();
        answer(Search::SiteYouTube, id, hitsAnswer(30, "https://www.youtube.com/next"));
        QCOMPARE(page.cache()->getItemCnt(), 30);
        // All 30 hits are cached under consecutive uuids, while the list below holds rows for the
        // first 20 only.
        QCOMPARE(page.cache()->hitMap().keys(), range(firstUuid, firstUuid + 29));
        QCOMPARE(page.list()->count(), 20);
        QCOMPARE(page.shownHits(), range(1, 20));
        QCOMPARE(page.row(0)->uuid(), firstUuid);
        QCOMPARE(page.cache()->nextPageUrl, QStringLiteral("https://www.youtube.com/next"));

        answer(Search::SiteYouTube, id, hitsAnswer(30, QString(), 31), 1);
        QCOMPARE(page.cache()->getItemCnt(), 60);
        // A later page adds one row at once, not thirty: 20 + 1 = 21. The other 29 hits wait in
        // the cache until the user scrolls to them.
        QCOMPARE(page.list()->count(), 21);
        QCOMPARE(page.shownHits(), range(1, 21));
        // The last page has no link, and the old one must not survive it; otherwise the end of the
        // list would ask for the same page again.
        QVERIFY(page.cache()->nextPageUrl.isEmpty());
    }

    // Page after page reached from the bottom: the window holds at most one
    // row beyond its twenty, the newest hits, in order.
    void laterPagesKeepTheWindowBounded()
    {
        OnePage page;
        const int id = startSearch(Search::SiteYouTube);
        answer(Search::SiteYouTube, id, hitsAnswer(20, "https://www.youtube.com/next"));
        QCOMPARE(page.list()->count(), 20);
        for (int later = 1; later <= 6; ++later) {
            // Each page continues the numbering: later = 1 starts at hit 21 and later = 6 at hit
            // 121.
            answer(Search::SiteYouTube, id, hitsAnswer(20, "https://www.youtube.com/next", 1 + 20 * later), later);
            QVERIFY2(page.list()->count() <= 21, qPrintable(QString::number(page.list()->count())));
        }
        QCOMPARE(page.list()->count(), 21);
        // The first later page's hit 21 and one hit of each page after it.
        const QList<int> shown = page.shownHits();
        QCOMPARE(shown.size(), 21);
        for (int i = 1; i < shown.size(); ++i)
            QVERIFY(shown.at(i) > shown.at(i - 1));
        // The first later page raises the list from 20 to 21 rows. Each of the five after it adds
        // a row below and drops one above, so hits 1 to 5 are gone and hit 6 leads.
        QCOMPARE(shown.first(), 6);
    }

    void hitsAreStamped()
    {
        OnePage page;
        // New hits take their checked state from this box, so it is cleared before the answer and
        // every hit is expected unchecked.
        page->batch_title_all_btn->setChecked(false);
        const int id = startSearch(Search::SiteYouTube);
        const int first = SearchPage::nextHitUuid();
        answer(Search::SiteYouTube, id, fixture("keyword_videos.json"));
        const QMap<int, QJsonObject> &hits = page.cache()->hitMap();
        QCOMPARE(hits.size(), 7);
        QCOMPARE(hits[first].value("isShort").toBool(), false);
        // A link counts as a short by its path, and the comparison is case-sensitive: "/shorts"
        // matches and "/Shorts" does not.
        QCOMPARE(hits[first + 1].value("isShort").toBool(), true);   // "/shorts"
        QCOMPARE(hits[first + 2].value("isShort").toBool(), false);  // "/Shorts"
        for (const QJsonObject &hit : hits) {
            QCOMPARE(hit.value("searchType").toString(), QStringLiteral("Videos"));
            QCOMPARE(hit.value("isChecked").toBool(), false);
        }
        // The item that is no object: only the keys the page and the cache add.
        const QJsonObject empty = hits[first + 5];
        // QJsonObject returns its keys sorted, so the list can be compared as it stands.
        QCOMPARE(empty.keys(), (QStringList{"isChecked", "isShort", "playlistTitle", "row", "searchType", "uuid"}));
        QCOMPARE(empty.value("uuid").toInt(), first + 5);
        // Rows count from 1 within the tab, so the sixth hit, with uuid first + 5, has row 6.
        QCOMPARE(empty.value("row").toInt(), 6);
        QCOMPARE(page->getFitResponse(), fixture("keyword_videos.json"));
    }

    void laterListPageKeepsTheTitle()
    {
        OnePage page;
        const int id = startSearch(Search::SiteYouTube, true, false, "playlist");
        answer(Search::SiteYouTube, id, fixture("playlist_first_page.json"), 0, false, "playlist", 200,
               "https://www.youtube.com/playlist?list=PLfive-hundred");
        QCOMPARE(page.cache()->tabKey, QStringLiteral("playlist"));
        answer(Search::SiteYouTube, id, fixture("playlist_later_page.json"), 1, false, "playlist", 200,
               "https://www.youtube.com/playlist?list=PLfive-hundred&page=2");
        QCOMPARE(page.cache()->getItemCnt(), 9);
        // Covers the hits of both answers, nine in all, so the ones from the later page must carry
        // the title too.
        for (const QJsonObject &hit : page.cache()->hitMap())
            QCOMPARE(hit.value("playlistTitle").toString(), QStringLiteral("Five hundred samples"));
    }

    void fitAnswers_data()
    {
        QTest::addColumn<QString>("response");
        QTest::addColumn<bool>("fit");
        QTest::newRow("one choice") << "{\"data\":{\"fit\":[{\"status\":\"x\"}]}}" << true;
        QTest::newRow("empty fit") << "{\"data\":{\"fit\":[]}}" << false;
        QTest::newRow("fit no array") << "{\"data\":{\"fit\":{\"a\":1}}}" << false;
        QTest::newRow("data no object") << "{\"data\":[{\"fit\":[1]}]}" << false;
        QTest::newRow("no fit") << "{\"data\":{}}" << false;
        QTest::newRow("truncated") << "{\"data\":{\"fit\":[{\"sta" << false;
    }

    // True needs the whole chain: a JSON document whose data is an object and whose fit is an
    // array with at least one element. Each false row breaks one link of it.
    void fitAnswers()
    {
        QFETCH(QString, response);
        QFETCH(bool, fit);
        QCOMPARE(SearchPage::isFitBySearchResult(response), fit);
    }

    void fitResponseKeptWithoutFit()
    {
        OnePage page;
        const int id = startSearch(Search::SiteYouTube);
        answer(Search::SiteYouTube, id, fixture("keyword_videos.json"));
        // This answer has no fit entry, so it adds its hits but does not replace the stored answer
        // with the choices.
        answer(Search::SiteYouTube, id, hitsAnswer(2, QString(), 50), 1);
        QCOMPARE(page->getFitResponse(), fixture("keyword_videos.json"));
    }

    // ---- failures ------------------------------------------------------------

    void failedFirstPages_data()
    {
        QTest::addColumn<QString>("response");
        QTest::addColumn<int>("httpcode");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("events");
        const QString nothing = fixture("nothing_found.json");
        QTest::newRow("nothing, Music") << nothing << 200 << "Music"
                                        << QStringList{"search_keywords_failed", "search_keywords_YT_Music_failed"};
        QTest::newRow("nothing, Videos") << nothing << 200 << "Videos"
                                         << QStringList{"search_keywords_failed", "search_keywords_YT_Videos_failed"};
        QTest::newRow("nothing, Shorts") << nothing << 200 << "Shorts"
                                         << QStringList{"search_keywords_failed", "search_keywords_YT_Shorts_failed"};
        // Three good hits, but a failed status: the HTTP code outweighs a usable body.
        QTest::newRow("not 200") << hitsAnswer(3) << 500 << "Music"
                                 << QStringList{"search_keywords_failed", "search_keywords_YT_Music_failed"};
        QTest::newRow("no JSON") << "<html>" << 200 << "Music"
                                 << QStringList{"search_keywords_failed", "search_keywords_YT_Music_failed"};
        // A type other than Music, Videos or Shorts has no event of its own and sends only the
        // general one.
        QTest::newRow("http 0") << QString() << 0 << "Other" << QStringList{"search_keywords_failed"};
    }

    void failedFirstPages()
    {
        QFETCH(QString, response);
        QFETCH(int, httpcode);
        QFETCH(QString, type);
        QFETCH(QStringList, events);
        OnePage page;
        const int id = startSearch(Search::SiteYouTube, true, true, type);
        // The event log keeps growing, so its size is taken after the search has started.
        // mid(before) below then holds only what the failed answer sent.
        const int before = analyticsEvents().size();
        answer(Search::SiteYouTube, id, response, 0, true, type, httpcode);
        QVERIFY(!page->searchNoFound->isHidden());
        QVERIFY(page->searchNoFoundUrl->isHidden());
        QVERIFY(page->listWidgetContainer->isHidden());
        QCOMPARE(page.cache()->getItemCnt(), 0);
        QCOMPARE(analyticsEvents().mid(before), events);
    }

    void failedOtherSiteSendsOneEvent()
    {
        OnePage page(Search::SiteSoundCloud);
        const int id = startSearch(Search::SiteSoundCloud, true, true, "Music");
        const int before = analyticsEvents().size();
        answer(Search::SiteSoundCloud, id, fixture("nothing_found.json"), 0, true, "Music");
        // The type is Music, which on YouTube would add a second event. Other sites send only the
        // general one.
        QCOMPARE(analyticsEvents().mid(before), QStringList{"search_keywords_failed"});
    }

    void failedLinkSearch()
    {
        OnePage page;
        const int id = startSearch(Search::SiteYouTube, true, false);
        const int before = analyticsEvents().size();
        answer(Search::SiteYouTube, id, fixture("nothing_found.json"), 0, false, "Videos", 200,
               "https://www.youtube.com/watch?v=withdrawn-take");
        // A failed link search has its own panel and a single event of its own; the panel and
        // events of keyword searches must stay out of it.
        QVERIFY(page->searchNoFound->isHidden());
        QVERIFY(!page->searchNoFoundUrl->isHidden());
        QCOMPARE(page->searchNoFoundUrl->type(), QStringLiteral("Videos"));
        QCOMPARE(analyticsEvents().mid(before), QStringList{"search_url_failed"});
    }

    void failedLaterPage_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("response");
        QTest::addColumn<bool>("footer");
        // The state numbers are cast to SearchPage::BatchState: 1 is the plain results, 2 the full
        // batch and 4 the post batch. The footer with Retry appears only in state 1 and only for a
        // real failure. An answer with no more hits just ends the list.
        QTest::newRow("results, error") << 1 << "{\"code\":{\"error\":\"3008\"}}" << true;
        QTest::newRow("results, not JSON") << 1 << "{" << true;
        QTest::newRow("results, no more hits") << 1 << fixture("nothing_found.json") << false;
        QTest::newRow("full batch") << 2 << "{\"code\":{\"error\":\"3008\"}}" << false;
        QTest::newRow("post batch") << 4 << "{\"code\":{\"error\":\"3008\"}}" << false;
    }

    void failedLaterPage()
    {
        QFETCH(int, state);
        QFETCH(QString, response);
        QFETCH(bool, footer);
        OnePage page;
        const int id = startSearch(Search::SiteYouTube);
        answer(Search::SiteYouTube, id, hitsAnswer(3, "https://www.youtube.com/next"));
        // The state is set before the request goes out, so the failure below arrives while the
        // page is already in it.
        page->switchToBatchState(SearchPage::BatchState(state));
        page->onNextPage();
        QCOMPARE(m_calls.size(), 1);
        QVERIFY(page->isPageRequestPending());
        // The answer carries the id of the search, not the 500 the hook returned for the next-page
        // request.
        answer(Search::SiteYouTube, id, response, 1);
        QCOMPARE(page->nextSearchWd->isHidden(), !footer);
        // Success or not, the answer ends the wait. If the flag stayed set, Retry and scrolling
        // could never ask again.
        QVERIFY(!page->isPageRequestPending());
        QVERIFY(page->searchNoFound->isHidden());
        // A failed later page must not cost the user the three hits already shown.
        QCOMPARE(page.list()->count(), 3);
        // The footer's Retry asks again.
        if (footer) {
            emit page->nextSearchWd->sRetry();
            QCOMPARE(m_calls.size(), 2);
        }
    }

    void noAccessAndPrivateContent_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("noFoundUrl");
        QTest::addColumn<QString>("firstLine");
        // An empty firstLine means the panel's wording is not checked for that row.
        QTest::newRow("favorites, private") << "private_content.json" << "tiktok_account_favorites" << false << "";
        QTest::newRow("liked, private") << "private_content.json" << "tiktok_account_liked" << false
                                        << "Authorize TikTok to enable in-app search and unlock";
        QTest::newRow("no access") << "no_access.json" << "tiktok_account_videos" << false << "";
    }

    void noAccessAndPrivateContent()
    {
        QFETCH(QString, file);
        QFETCH(QString, type);
        QFETCH(bool, noFoundUrl);
        QFETCH(QString, firstLine);
        OnePage page(Search::SiteTikTok);
        const int id = startSearch(Search::SiteTikTok, false, false, type);
        answer(Search::SiteTikTok, id, fixture(file), 0, false, type, 200, "https://www.tiktok.com/@sample/x");
        QVERIFY(!page->requestLoginWd->isHidden());
        // The log-in panel stacks two views. Private or inaccessible content shows index 1, and a
        // required log-in shows index 0, as logInNeeded() checks.
        QCOMPARE(page->requestLoginWd->findChild<QStackedWidget *>()->currentIndex(), 1);
        QCOMPARE(page->searchNoFoundUrl->isHidden(), !noFoundUrl);
        QVERIFY(page->searchNoFound->isHidden());
        QVERIFY(page->loadingWd->isHidden());
        if (!firstLine.isEmpty()) {
            bool found = false;
            // The label is found by its text alone, so the check holds wherever in the panel the
            // line stands.
            for (QLabel *label : page->requestLoginWd->findChildren<QLabel *>())
                found = found || label->text() == firstLine;
            QVERIFY(found);
        }
    }

    void logInNeeded()
    {
        OnePage page(Search::SiteTikTok);
        const int id = startSearch(Search::SiteTikTok, false, false, "tiktok_account_favorites");
        const QString url = "https://www.tiktok.com/@sample/favorites";
        answer(Search::SiteTikTok, id, fixture("login_needed.json"), 0, false, "tiktok_account_favorites", 200, url);
        QVERIFY(!page->requestLoginWd->isHidden());
        QCOMPARE(page->requestLoginWd->findChild<QStackedWidget *>()->currentIndex(), 0);
        QVERIFY(page->listWidgetContainer->isHidden());
        QVERIFY(page->searchNoFoundUrl->isHidden());

        // The spy is set up before the second answer, so a button connected once per answer would
        // show up as two log-ins for one press.
        QSignalSpy opened(CookiesManage::Instance(), &CookiesManage::toWebLogin);
        // A second answer re-binds the button; one press, one log-in.
        answer(Search::SiteTikTok, id, fixture("login_needed.json"), 0, false, "tiktok_account_favorites", 200, url);
        emit page->requestLoginWd->sLogin();
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("https://www.tiktok.com/login"));
        const auto pending = CookiesManage::Instance()->getCookieInfo("https://www.tiktok.com/@sample/favorites")
                                 ->operation();
        // The operation left for after the log-in starts its param with the id of the waiting
        // search: id 150 gives "150;0;7". The link kept in webUrl is the one that was refused.
        QCOMPARE(pending.param, QStringLiteral("%1;0;7").arg(id));
        QCOMPARE(int(pending.op), 1);
        QCOMPARE(pending.oldCallbackId, -1);
        QCOMPARE(pending.webUrl, QStringLiteral("https://www.tiktok.com/@sample/favorites"));
        // Pressing log-in puts the page back into waiting: the loading panel replaces the log-in
        // panel and a request counts as pending.
        QVERIFY(page->isPageRequestPending());
        QVERIFY(!page->loadingWd->isHidden());
        QVERIFY(page->requestLoginWd->isHidden());
    }

    void logInNeededWhileLoggedInFails()
    {
        OnePage page(Search::SiteTikTok);
        QWebEngineProfile::defaultProfile();
        CookiesManage::Instance()->loadAllCookies();
        QNetworkCookie cookie("SID", "1");
        cookie.setDomain(".tiktok.com");
        cookie.setPath("/");
        // The signal is emitted by hand, which tells the cookie manager about the cookie without
        // storing anything in the profile. The manager loads first so that it is there to hear it.
        emit QWebEngineProfile::defaultProfile()->cookieStore()->cookieAdded(cookie);
        QVERIFY(CookiesManage::Instance()->isLogin("https://www.tiktok.com/login"));

        const int id = startSearch(Search::SiteTikTok, false, false, "tiktok_videos");
        answer(Search::SiteTikTok, id, fixture("login_needed.json"), 0, false, "tiktok_videos", 200,
               "https://www.tiktok.com/@sample/video/1");
        // The user is already logged in, so asking for a log-in again would lead in circles. The
        // page shows its link-failure panel instead.
        QVERIFY(page->requestLoginWd->isHidden());
        QVERIFY(!page->searchNoFoundUrl->isHidden());
        // The cookie manager is shared by all tests, so the log-in is taken back before the next
        // one runs.
        emit QWebEngineProfile::defaultProfile()->cookieStore()->cookieRemoved(cookie);
    }

    // ---- the sliding window ----------------------------------------------------

    void slidingDownAndUp()
    {
        OnePage page;
        const int id = startSearch(Search::SiteYouTube);
        answer(Search::SiteYouTube, id, hitsAnswer(25, "https://www.youtube.com/next"));
        QCOMPARE(page.shownHits(), range(1, 20));

        // Each turn at the bottom moves the window by one hit. Five turns take it from 1-20 to
        // 6-25, the end of the cache, and hits already cached cost no request.
        for (int i = 0; i < 5; ++i)
            wheelAt(page.list(), true);
        QCOMPARE(page.shownHits(), range(6, 25));
        QVERIFY(m_calls.isEmpty());

        // With no cached hit left below, the sixth turn asks for the next page.
        wheelAt(page.list(), true);
        QCOMPARE(m_calls.size(), 1);
        const UrlCall call = m_calls.first();
        QCOMPARE(call.url, QStringLiteral("https://www.youtube.com/next"));
        QVERIFY(call.isNextPage);
        QVERIFY(call.isSearchKeyword);
        QVERIFY(!call.isFromFilter);
        QCOMPARE(call.site, int(Search::SiteYouTube));
        QCOMPARE(call.searchType, page.cache()->tabKey);
        QVERIFY(!call.isLoop);
        QVERIFY(!page->nextSearchWd->isHidden());

        wheelAt(page.list(), true);
        // The first request is still unanswered, so another turn at the bottom must not send it
        // twice.
        QCOMPARE(m_calls.size(), 1);

        wheelAt(page.list(), false);
        QCOMPARE(page.shownHits(), range(5, 24));
        // Rows that left the window wait for deferred deletion. After the flush the list must own
        // exactly the 20 row widgets of its window, so none has leaked.
        flushDeferredDeletions();
        QCOMPARE(page.list()->findChildren<SearchListItemWd *>().size(), 20);
    }

    void nothingMoreLine()
    {
        OnePage page;
        const int id = startSearch(Search::SiteYouTube);
        answer(Search::SiteYouTube, id, hitsAnswer(12));
        QCOMPARE(page.list()->count(), 12);
        wheelAt(page.list(), true);
        // This answer named no next page, so the end of the list brings up the closing line and
        // sends nothing.
        QVERIFY(m_calls.isEmpty());
        QVERIFY(!page->nomoreLabel->isHidden());
        QVERIFY(page->nextSearchWd->isHidden());

        QCoreApplication::processEvents();
        page.list()->doItemsLayout();
        QScrollBar *bar = page.list()->verticalScrollBar();
        // Makes sure there is room to scroll, so that stopping 20 or 21 pixels short of the end is
        // a real position and not the top.
        QVERIFY(bar->maximum() > 40);
        // The closing line stays within 20 pixels of the end and goes at 21, which these two steps
        // check on both sides of the limit.
        bar->setValue(bar->maximum() - 20);
        QVERIFY(!page->nomoreLabel->isHidden());
        bar->setValue(bar->maximum() - 21);
        QVERIFY(page->nomoreLabel->isHidden());

        // One row: no line.
        const int second = startSearch(Search::SiteYouTube);
        answer(Search::SiteYouTube, second, hitsAnswer(1));
        QCOMPARE(page.list()->count(), 1);
        wheelAt(page.list(), true);
        QVERIFY(page->nomoreLabel->isHidden());
    }

    void shortListOnlySlidesDown()
    {
        OnePage page;
        const int id = startSearch(Search::SiteYouTube);
        answer(Search::SiteYouTube, id, hitsAnswer(3, "https://www.youtube.com/next"));
        page.cache()->removeItem(false);  // hit 1 above the window
        flushDeferredDeletions();
        QCOMPARE(page.shownHits(), (QList<int>{2, 3}));
        // With two rows there is nothing to scroll, so the bar's top and bottom are the same
        // place. Even an upward turn counts as reaching the bottom: it asks for the next page and
        // does not bring hit 1 back.
        wheelAt(page.list(), false);
        QCOMPARE(page.list()->verticalScrollBar()->maximum(), 0);
        QCOMPARE(page.shownHits(), (QList<int>{2, 3}));
        QCOMPARE(m_calls.size(), 1);
    }

    // ---- rows --------------------------------------------------------------

    void viewLine_data()
    {
        QTest::addColumn<QString>("creator");
        QTest::addColumn<QString>("views");
        QTest::addColumn<QString>("published");
        QTest::addColumn<QString>("line");
        QTest::newRow("all") << "C" << "V" << "P" << "C - V views - P";
        // A count that already says "plays" is used as it is; others get " views" added. The next
        // row shows that the match is case-sensitive.
        QTest::newRow("plays") << "C" << "5 plays" << "P" << "C - 5 plays - P";
        QTest::newRow("Plays is no plays") << "C" << "5 Plays" << "P" << "C - 5 Plays views - P";
        QTest::newRow("no views") << "C" << "" << "P" << "C - P";
        QTest::newRow("date only") << "" << "" << "P" << "P";
        QTest::newRow("no date") << "C" << "V" << "" << "C - V views";
        QTest::newRow("creator only") << "C" << "" << "" << "C - ";
    }

    void viewLine()
    {
        QFETCH(QString, creator);
        QFETCH(QString, views);
        QFETCH(QString, published);
        QFETCH(QString, line);
        QCOMPARE(SearchPage::viewLine(creator, views, published), line);
    }

    void rowsFromTheKeywordFixture()
    {
        OnePage page;
        const int id = startSearch(Search::SiteYouTube);
        answer(Search::SiteYouTube, id, fixture("keyword_videos.json"));
        QCOMPARE(page.list()->count(), 7);
        // Looks the row up on each call, so the text is read from the widget that currently stands
        // at that index.
        const auto views = [&page](int index) {
            return page.row(index)->findChild<QLabel *>("searchViewsLabel")->text();
        };
        QCOMPARE(page.row(0)->title, QStringLiteral("Café Nihon (sample tone)"));
        // The creator, the count and the date come from the hit. Row 4 has no count, and its part
        // is dropped together with its dash.
        QCOMPARE(views(0), QStringLiteral("Songvane Samples - 1,204 views - 2 years ago"));
        QCOMPARE(views(3), QStringLiteral("Radio Sample - 5,000 plays - 1 month ago"));
        QCOMPARE(views(4), QStringLiteral("Songvane Samples - 1 week ago"));
        QCOMPARE(page.row(0)->findChild<QLabel *>("searchItemIndex")->text(), QStringLiteral("01"));
        QCOMPARE(page.row(0)->uuid(), page.cache()->rowUuid(0));
        QCOMPARE(page.row(0)->itemParam, page.param);
    }

    void isShortOverride_data()
    {
        QTest::addColumn<QJsonObject>("hit");
        QTest::addColumn<bool>("live");
        // An empty duration on a YouTube link shows the LIVE badge unless
        // the hit is a short.
        const QString shortUrl = "https://www.youtube.com/shorts/x";
        QTest::newRow("short link") << QJsonObject{{"url", shortUrl}} << false;
        // An explicit is_short decides over the link. The link says short, the key says no, so the
        // empty duration shows the LIVE badge.
        QTest::newRow("is_short false wins") << QJsonObject{{"url", shortUrl}, {"is_short", false}} << true;
        QTest::newRow("is_short true") << QJsonObject{{"url", "https://www.youtube.com/watch?v=x"}, {"is_short", true}}
                                       << false;
        QTest::newRow("no short") << QJsonObject{{"url", "https://www.youtube.com/watch?v=x"}} << true;
    }

    void isShortOverride()
    {
        QFETCH(QJsonObject, hit);
        QFETCH(bool, live);
        OnePage page;
        const int id = startSearch(Search::SiteYouTube);
        // Built by hand because hitsAnswer() makes its own hits and cannot carry the one under
        // test.
        const QJsonObject root{{"code", QJsonObject{{"error", "0000"}}},
                               {"data", QJsonObject{{"items", QJsonArray{hit}}}}};
        answer(Search::SiteYouTube, id, QString::fromUtf8(QJsonDocument(root).toJson()));
        QLabel *duration = page.row(0)->findChild<QLabel *>("searchItemDuration");
        // The badge is a background picture, so the label's style sheet is the place to look for
        // it.
        QCOMPARE(duration->styleSheet().contains("live.png"), live);
    }

    void selectAllTakenOnce()
    {
        OnePage page;
        const int id = startSearch(Search::SiteYouTube);
        // The box is checked before the answer, so the records start from "checked".
        page->batch_title_all_btn->setChecked(true);
        answer(Search::SiteYouTube, id, hitsAnswer(25));
        SearchCache *cache = page.cache();
        const int first = cache->rowUuid(0);
        QVERIFY(cache->getItemData(first)->isChecked);
        // Building a row settles its record: it takes the box's state and stops following it. Hits
        // 1 to 20 have rows, while hit 21 at first + 20 still follows.
        QVERIFY(!cache->getItemData(first)->followsSelectAll);
        // Untouched records follow the box once, touched ones keep theirs.
        QVERIFY(cache->getItemData(first + 20)->followsSelectAll);
        page->batch_title_all_btn->setChecked(false);
        // Hit 21 gets its row now, after the box was cleared, and so becomes unchecked.
        wheelAt(page.list(), true);
        QCOMPARE(page.shownHits(), range(2, 21));
        QVERIFY(!cache->getItemData(first + 20)->isChecked);
        QVERIFY(!cache->getItemData(first + 20)->followsSelectAll);
        wheelAt(page.list(), false);
        QCOMPARE(page.shownHits(), range(1, 20));
        // Hit 1 left the window and came back with a new row, yet keeps the state it settled on
        // while the box was checked.
        QVERIFY(cache->getItemData(first)->isChecked);
    }

    void downloadedTagFormat()
    {
        OnePage page;
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("mp3"));
        QSignalSpy states(page.page, &SearchPage::sUpdateRepeatDownState);
        page->onUpdateRepeatDownState();
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.at(0).at(0).toString(), QStringLiteral("mp3"));

        // While the toolbar shows, its format counts; its own changes pass
        // through the page.
        page->switchToBatchState(SearchPage::BatchFull);
        // Index 1 is mp4 while the settings still say mp3, so the two sources can be told apart in
        // the checks that follow.
        page->batchTitleWd->findChild<QComboBox *>("fmtCombox")->setCurrentIndex(1);
        QCOMPARE(states.last().at(0).toString(), QStringLiteral("mp4"));
        // Dropped so that the count below belongs to the direct call alone.
        states.clear();
        page->onUpdateRepeatDownState();
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.at(0).at(0).toString(), QStringLiteral("mp4"));

        // Leaving the batch state hides the toolbar, and the format of the settings counts again
        // although the box still shows mp4.
        page->switchToBatchState(SearchPage::BatchResults);
        states.clear();
        page->onUpdateRepeatDownState();
        QCOMPARE(states.at(0).at(0).toString(), QStringLiteral("mp3"));
    }

    void tipPlacement_data()
    {
        QTest::addColumn<int>("site");
        QTest::addColumn<int>("cate");
        QTest::addColumn<bool>("tip");
        QTest::newRow("YouTube") << 1 << 0 << true;
        // The tip is kept off a site of posts, and also off any answer whose cate_id is 2,
        // whatever its site.
        QTest::newRow("posts site") << 6 << 0 << false;
        QTest::newRow("post answer") << 1 << 2 << false;
    }

    void tipPlacement()
    {
        QFETCH(int, site);
        QFETCH(int, cate);
        QFETCH(bool, tip);
        OnePage page(site);
        const int id = startSearch(site);
        QJsonObject root = QJsonDocument::fromJson(hitsAnswer(3).toUtf8()).object();
        // insert() replaces the whole code object, so the success value has to be given again next
        // to cate_id.
        root.insert("code", QJsonObject{{"error", "0000"}, {"cate_id", cate}});
        answer(site, id, QString::fromUtf8(QJsonDocument(root).toJson()));
        // Nothing is decided inside the answer itself. A zero-interval timer postpones it to the
        // next turn of the event loop, where the tip timer is either started or not.
        QVERIFY(!page.page->findChild<QTimer *>("searchTipTimer"));
        QTimer *placement = page.page->findChild<QTimer *>("searchTipPlacement");
        QVERIFY(placement);
        QCOMPARE(placement->interval(), 0);
        // Runs the event loop until the placement timer has fired and removed itself. Looking for
        // the tip timer any earlier would always find none.
        QTRY_VERIFY(!page.page->findChild<QTimer *>("searchTipPlacement"));
        QTimer *timer = page.page->findChild<QTimer *>("searchTipTimer");
        QCOMPARE(bool(timer), tip);
        if (!timer)
            return;
        QCOMPARE(timer->interval(), SearchPage::kTipDelayMs);
        // Fires the timer without waiting for its delay. timeout is a private signal in QTimer and
        // cannot be emitted from here, but it can be invoked by name.
        QMetaObject::invokeMethod(timer, "timeout");
        QVERIFY(page->howToDownloadTip->isVisible());
    }

    // ---- faults ----------------------------------------------------------------

    // Two answers posted while the first lays out its rows: the second waits
    // its turn. A deadlock ends the process through the watchdog.
    void answerDuringRowBuilding()
    {
        std::atomic<bool> done{false};
        // Checks every 100 ms for up to 600 rounds, about a minute. It needs a thread of its own
        // because a blocked page would also block any timer of the main thread. The flag is atomic
        // since both threads use it.
        std::thread watchdog([&done] {
            for (int i = 0; i < 600 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!done) {
                std::fprintf(stderr, "answerDuringRowBuilding: the page hangs\n");
                std::abort();
            }
        });
        {
            // The page lives in this inner block, so its destruction still happens under the
            // watchdog.
            OnePage page;
            const int id = startSearch(Search::SiteYouTube);
            // Queued, so both answers wait in the event queue before either is handled. The
            // arguments run: keyword search, page number, site, HTTP code, answer, type, link and
            // id.
            QMetaObject::invokeMethod(search(), "sSearchResult", Qt::QueuedConnection, Q_ARG(bool, true),
                                      Q_ARG(int, 0), Q_ARG(int, 1), Q_ARG(int, 200),
                                      Q_ARG(QString, hitsAnswer(30, "https://www.youtube.com/next")),
                                      Q_ARG(QString, "Videos"), Q_ARG(QString, "u"), Q_ARG(int, id));
            QMetaObject::invokeMethod(search(), "sSearchResult", Qt::QueuedConnection, Q_ARG(bool, true),
                                      Q_ARG(int, 1), Q_ARG(int, 1), Q_ARG(int, 200),
                                      Q_ARG(QString, hitsAnswer(30, QString(), 31)), Q_ARG(QString, "Videos"),
                                      Q_ARG(QString, "u"), Q_ARG(int, id));
            // Rows laid out from the first answer's own events.
            connect(page.list(), &QListWidget::itemChanged, this, [] { QCoreApplication::processEvents(); });
            // The result must equal the one of two answers handled in turn, as in
            // pagesOfHitsFillTheWindow(). If the second cut in halfway, its hits 31 to 60 could
            // land among the first thirty.
            QTRY_COMPARE(page.cache()->getItemCnt(), 60);
            QCOMPARE(page.list()->count(), 21);
            QCOMPARE(page.shownHits(), range(1, 21));
            QTest::qWait(10);
        }
        done = true;
        // A running std::thread must be joined before it is destroyed. The wait is at most about
        // one 100 ms round, once the flag is set.
        watchdog.join();
    }

    void pageWithoutTabs()
    {
        OnePage page(Search::SiteAdult);
        QVERIFY(page->getSearchCaches().isEmpty());
        // From here on the page has no cache and no list, so each signal and slot below has to
        // check for that before touching them.
        QVERIFY(!page.cache());
        const int id = startSearch(Search::SiteAdult);
        QCOMPARE(page->getRequestId(), id);
        // Three kinds of answer take different ways through the page: hits, a single video and a
        // required log-in.
        answer(Search::SiteAdult, id, hitsAnswer(30, "https://www.pornhub.com/next"));
        answer(Search::SiteAdult, id, fixture("single_video.json"));
        answer(Search::SiteAdult, id, fixture("login_needed.json"));
        // The slots are called directly, since without a list no scrolling can trigger them.
        page->onNextPage();
        page->onListWidgetScrollBarMax();
        page->onListWidgetScrollBarMin();
        page->onListWidgetValueChange(3);
        QVERIFY(m_calls.isEmpty());
        // The type change and the clearing name this very page's site, so it cannot skip them as
        // meant for another.
        emit search()->sChangeSearchType(Search::SiteAdult, "Videos");
        emit search()->sClearAllList(Search::SiteAdult);
    }

    // A row that plays its preview slides out of the window: the preview
    // view survives it, and the next row plays in it.
    void playingRowSlidesOut()
    {
        OnePage page;
        const int id = startSearch(Search::SiteYouTube);
        answer(Search::SiteYouTube, id, hitsAnswer(25));
        SearchListItemWd *playing = page.row(0);
        // Adding the view to this layout makes it a descendant of the row. Deleting the row would
        // delete the view too, unless the page takes it out first.
        auto *area = new QWidget(playing);
        (new QVBoxLayout(area))->addWidget(page.view);
        page.param->webviewHost = playing;
        // Announces this row as the playing one in the record that all rows share.
        playing->stopOtherPlaying();
        QCOMPARE(page.param->playingItem, playing);

        wheelAt(page.list(), true);
        QCOMPARE(page.shownHits(), range(2, 21));
        flushDeferredDeletions();
        // The view is held by a QPointer, which turns null when its object is deleted, so this
        // proves that it outlived the row.
        QVERIFY(page.view);
        // The shared record must not keep pointers to the deleted row, because the next row to
        // play reads it to stop the previous one.
        QVERIFY(!page.param->playingItem);
        QVERIFY(!page.param->webviewHost);
        QVERIFY(!page.param->parsingItem);

        // Forgets scripts sent while the old row was cleaned up, so the single script expected
        // below is the new row's playback.
        m_scripts.clear();
        SearchListItemWd *next = page.row(0);
        (new QVBoxLayout(new QWidget(next)))->addWidget(page.view);
        page.param->webviewHost = next;
        next->stopOtherPlaying();
        WebBridge::Instance()->playOnline(QStringLiteral("<iframe src='https://video.example/e/2'></iframe>"));
        QCOMPARE(m_scripts.size(), 1);
        QVERIFY(m_scripts.first().contains("e/2"));
        // The view must still sit inside the new row after playback starts, not only exist.
        QVERIFY(next->isAncestorOf(page.view));
        QCOMPARE(page.param->playingItem, next);

        // A new search gives the view back to the page.
        startSearch(Search::SiteYouTube);
        // Clearing the list deletes its rows. The view goes back to the page as its parent
        // beforehand and so remains for the next search.
        QCOMPARE(page.view->parentWidget(), page.page);
        QVERIFY(!page.param->playingItem);
    }

    void requestNotSent()
    {
        OnePage page;
        const int id = startSearch(Search::SiteYouTube);
        answer(Search::SiteYouTube, id, hitsAnswer(3, "https://www.youtube.com/next"));
        // The hook now reports that the request was not sent. The page must not wait for an answer
        // that will never come, so neither the pending flag nor the footer may stay on.
        m_nextAnswer = Search::kRequestAlreadyPending;
        wheelAt(page.list(), true);
        QCOMPARE(m_calls.size(), 1);
        QVERIFY(!page->isPageRequestPending());
        QVERIFY(page->nextSearchWd->isHidden());
        QVERIFY(page->nextSearchWd->findChild<QWidget *>()->isHidden()
                || page->nextSearchWd->isHidden());
        m_nextAnswer = 700;
        // Because nothing counts as pending, the next turn at the bottom asks again, and this time
        // the request is accepted.
        wheelAt(page.list(), true);
        QCOMPARE(m_calls.size(), 2);
        QVERIFY(page->isPageRequestPending());
    }

    void batchStates_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("header");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<int>("toolbar"); // height, 0 hidden
        // The header with its titles and the selection row exclude each other: results show the
        // first, both batch states show the second, and idle shows neither.
        QTest::newRow("idle") << 0 << false << false << 0;
        QTest::newRow("results") << 1 << true << false << 0;
        QTest::newRow("full batch") << 2 << false << true << 141;
        // The toolbar is lower for posts, 113 against 141 in the full batch.
        QTest::newRow("post batch") << 4 << false << true << 113;
    }

    void batchStates()
    {
        QFETCH(int, state);
        QFETCH(bool, header);
        QFETCH(bool, selection);
        QFETCH(int, toolbar);
        OnePage page;
        const int id = startSearch(Search::SiteYouTube);
        answer(Search::SiteYouTube, id, hitsAnswer(3));
        page->switchToBatchState(SearchPage::BatchState(state));
        QCOMPARE(page->getBatchState(), state);
        QCOMPARE(!page->searchTitleWd2->isHidden(), header);
        QCOMPARE(!page->allSelectWd->isHidden(), selection);
        QCOMPARE(!page->batchTitleWd->isHidden(), toolbar > 0);
        if (toolbar)
            QCOMPARE(page->batchTitleWd->height(), toolbar);
        // Changing the state never brings up the next-page footer by itself.
        QVERIFY(page->nextSearchWd->isHidden());
    }

    void videoFilterRowOnYouTubeVideos()
    {
        OnePage page;
        const int id = startSearch(Search::SiteYouTube, true, true, "Videos");
        answer(Search::SiteYouTube, id, hitsAnswer(3), 0, true, "Videos");
        QVERIFY(!page->searchTitleWd2->isHidden());
        QVERIFY(page->searchTitleWd2->isShowVideoFilter());
        // The filter belongs to the Videos type. A second search on the same page with another
        // type must take it away, although the header remains.
        const int other = startSearch(Search::SiteYouTube, true, true, "Music");
        answer(Search::SiteYouTube, other, hitsAnswer(3), 0, true, "Music");
        QVERIFY(!page->searchTitleWd2->isShowVideoFilter());
    }

    // ---- small slots, resize, language ----------------------------------------

    void settingsFromTheTip()
    {
        OnePage page;
        QStringList opened;
        // Answers the modal dialog in the user's place; otherwise its own event loop would hold up
        // the test. The class name is noted before the dialog is rejected.
        ModalAnswer::setAnswerer([&opened](QDialog *dialog) {
            opened << dialog->metaObject()->className();
            dialog->reject();
        });
        emit page->howToDownloadTip->sOpenSettings();
        // Taken out before the comparison, since the answerer refers to a local variable and must
        // not outlive this function, even when the comparison fails.
        ModalAnswer::setAnswerer({});
        QCOMPARE(opened, QStringList{"SettingDialog"});
    }

    void placementAndLanguage()
    {
        OnePage page;
        page->resize(700, 800);
        QCoreApplication::processEvents();
        const QRect area = page->listWidgetContainer->rect();
        // The list keeps 18 pixels free on the left, 10 at the top and 5 on the right, and reaches
        // the bottom: a container 700 wide gives a list of 677.
        QCOMPARE(page.list()->geometry(), QRect(18, 10, area.width() - 23, area.height() - 10));
        QCOMPARE(page->loadingWd->geometry(), QRect(0, 0, 700, 800));

        // Placeholder texts make sure that the right wording below was set again by the language
        // change and was not simply there from the start.
        page->label->setText("x");
        page->nomoreLabel->setText("x");
        page->showAll->setText("x");
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(page.page, &change);
        QCOMPARE(page->label->text(), QStringLiteral("Selected"));
        QCOMPARE(page->nomoreLabel->text(), QStringLiteral("No more results"));
        QCOMPARE(page->showAll->text(), QStringLiteral("Show all >"));
    }

    void clearAllListOfItsOwnSite()
    {
        Pages pages;
        const int id = startSearch(Search::SiteYouTube);
        answer(Search::SiteYouTube, id, hitsAnswer(5));
        const int other = startSearch(Search::SiteSoundCloud);
        answer(Search::SiteSoundCloud, other, hitsAnswer(5));
        emit search()->sClearAllList(Search::SiteYouTube);
        // Completes scheduled deletions before the counts are read.
        flushDeferredDeletions();
        QCOMPARE(pages[1]->getCurrentCache()->getItemCnt(), 0);
        QCOMPARE(pages[1]->getCurrentList()->count(), 0);
        // The signal names one site, so the hits of the other page must survive it.
        QCOMPARE(pages[4]->getCurrentCache()->getItemCnt(), 5);
    }

    // ---- bad input -----------------------------------------------------------

    void badAnswers_data()
    {
        QTest::addColumn<QString>("response");
        QTest::addColumn<int>("httpcode");
        QTest::addColumn<int>("site");
        QTest::newRow("items not an array") << "{\"code\":{\"error\":\"0000\"},\"data\":{\"items\":{\"a\":1}}}" << 200 << 1;
        QTest::newRow("data an array") << "{\"code\":{\"error\":\"0000\"},\"data\":[1,2]}" << 200 << 1;
        QTest::newRow("error a number") << "{\"code\":{\"error\":0},\"data\":{\"items\":[{\"title\":\"x\"}]}}" << 200 << 1;
        QTest::newRow("code a string") << "{\"code\":\"0000\",\"data\":{\"items\":[{\"title\":\"x\"}]}}" << 200 << 1;
        // The known keys are all there, but hold values of the wrong type, so each read has to
        // cope with a failed conversion.
        QTest::newRow("keys of other types")
            << "{\"code\":{\"error\":\"0000\",\"cate_id\":\"2\"},\"data\":{\"items\":[{\"title\":5,\"url\":[1],\"bit\":\"2\","
               "\"isParsed\":\"yes\",\"download_info\":[1],\"row\":\"x\",\"uuid\":\"y\",\"is_short\":\"no\"}],"
               "\"next_page\":7,\"is_next_page\":\"yes\",\"info\":3,\"header\":[],\"type\":9}}"
            << 200 << 1;
        QTest::newRow("truncated") << "{\"code\":{\"error\":\"0000\"},\"data\":{\"items\":[{\"title\":\"x\"" << 200 << 1;
        QTest::newRow("http 0") << hitsAnswer(3) << 0 << 1;
        // Both hits bring the same uuid and row. The page has to assign its own, as the uuid is
        // the key of the cache and the second hit would otherwise replace the first.
        QTest::newRow("preset uuids")
            << "{\"code\":{\"error\":\"0000\"},\"data\":{\"items\":[{\"uuid\":1,\"row\":1},{\"uuid\":1,\"row\":1}]}}" << 200 << 1;
        QTest::newRow("info not object") << "{\"code\":{\"error\":\"0000\"},\"data\":{\"items\":[],\"info\":\"x\"}}" << 200
                                         << 1;
        // The pages have the sites 0 to 8, so this row and the next lie just outside both ends.
        QTest::newRow("site -1") << hitsAnswer(3) << 200 << -1;
        QTest::newRow("site 9") << hitsAnswer(3) << 200 << 9;
        // The size must show in the cache alone; the list is held to 21 rows below.
        QTest::newRow("10,000 hits") << hitsAnswer(10000, "https://www.youtube.com/next") << 200 << 1;
    }

    void badAnswers()
    {
        QFETCH(QString, response);
        QFETCH(int, httpcode);
        QFETCH(int, site);
        Pages pages;
        const int id = ++m_requestId;
        // A site type holds no negative value: such a site only ever comes
        // back as an answer's number.
        if (site >= 0)
            emit search()->sToSource(Search::SiteType(site), true, true, false, "Videos", id);
        // Page 1 always gets a search with this id, so it would accept the answer if only the id
        // were compared, even when the answer names another site.
        emit search()->sToSource(Search::SiteYouTube, true, true, false, "Videos", id);
        answer(site, id, response, 0, true, "Videos", httpcode);
        // The same answer comes again as a later page, so both ways of handling it meet the bad
        // data.
        answer(site, id, response, 1, true, "Videos", httpcode);
        for (SearchPage *page : pages.pages) {
            // A page without tabs has no list and is passed over.
            if (page->getCurrentList()) {
                QVERIFY(page->getCurrentList()->count() <= 21);
                // Touches both ends of the list after the bad answer, as scrolling would, because
                // stored hits of odd shape are read again when rows are built.
                page->onListWidgetScrollBarMax();
                page->onListWidgetScrollBarMin();
            }
        }
        SearchCache *cache = pages[1]->getCurrentCache();
        // Every stored hit has its own uuid and row.
        QSet<int> rows;
        for (auto it = cache->hitMap().cbegin(); it != cache->hitMap().cend(); ++it) {
            QCOMPARE(it.value().value("uuid").toInt(), it.key());
            rows.insert(it.value().value("row").toInt());
        }
        // The set drops repeated rows, so equal sizes mean that no two hits share one. An answer
        // that stored nothing passes with zero on both sides.
        QCOMPARE(rows.size(), cache->getItemCnt());
    }

    // ---- the page and the search-page fixture agree -------------------------

    void fixtureInStep()
    {
        const QString response = fixture("keyword_videos.json");
        const QJsonArray items =
            QJsonDocument::fromJson(response.toUtf8()).object().value("data").toObject().value("items").toArray();

        OnePage page;
        // Both sides start with the box cleared, as it decides the checked state written into the
        // hits.
        page->batch_title_all_btn->setChecked(false);
        const int id = startSearch(Search::SiteYouTube);
        answer(Search::SiteYouTube, id, response);

        SearchPageFixture other(Search::SiteYouTube);
        SearchCache *tab = other.addTab(page.cache()->tabKey);
        other.setSelectAll(false);
        // uuidCounter() hands out a reference. It is set back to the page's first uuid so that
        // both sides number their hits alike, and this has to happen before cacheHits() uses it.
        other.uuidCounter() = page.cache()->hitMap().firstKey();
        other.cacheHits(tab, items, "Videos");
        other.fillWindow(tab, standardRowKind());

        // Compares the complete stored objects, so a key added or changed on one side only is
        // noticed.
        QCOMPARE(tab->hitMap(), page.cache()->hitMap());
        QCOMPARE(tab->list->count(), page.list()->count());
        for (int i = 0; i < tab->list->count(); ++i) {
            auto *mine = page.row(i);
            // The cast relies on standardRowKind() above, which fills this window with the same
            // row class as the page's.
            auto *theirs = static_cast<SearchListItemWd *>(SearchPageFixture::rowAt(tab, i));
            QCOMPARE(theirs->uuid(), mine->uuid());
            QCOMPARE(theirs->title, mine->title);
            QCOMPARE(theirs->url, mine->url);
            QCOMPARE(theirs->findChild<QLabel *>("searchViewsLabel")->text(),
                     mine->findChild<QLabel *>("searchViewsLabel")->text());
            QCOMPARE(theirs->findChild<QLabel *>("searchItemDuration")->styleSheet(),
                     mine->findChild<QLabel *>("searchItemDuration")->styleSheet());
            QCOMPARE(theirs->findChild<QLabel *>("searchItemIndex")->text(),
                     mine->findChild<QLabel *>("searchItemIndex")->text());
            // Building a row changes these two fields of its record, so equality here shows that
            // both sides settle the selection in the same way.
            QCOMPARE(theirs->itemData->isChecked, mine->itemData->isChecked);
            QCOMPARE(theirs->itemData->followsSelectAll, mine->itemData->followsSelectAll);
            QCOMPARE(theirs->isBatchState(), mine->isBatchState());
        }
        // Finishes scheduled deletions while the page and the fixture both still exist.
        flushDeferredDeletions();
    }
};

SONGVANE_TEST_MAIN(TestSearchPage)
#include "tst_searchpage.moc"
