// The results page's list answers and its loading of all pages for a batch:
// playlists, hashtags, channels and accounts switch to their tab and fill
// the header; tab changes show a tab or search it; the selection row counts
// the checked hits; loop loading asks for page after page up to the limit,
// "Show all >" goes on, "Try again" repeats the failed page, leaving batch
// mode or a new search stops it. Searches are recorded through Search's
// seam, which answers the next page of a made-up list on the next turn of
// the event loop; the delays run through the page's named timers.
#include "browser/WebBridge.h"
#include "core/Config.h"
#include "core/InitSkin.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "search/items/ListItemPrivateData.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchListItemWd.h"
#include "search/page/BatchTitleWd.h"
#include "search/page/RequestLoginWd.h"
#include "search/page/SearchListNextWd.h"
#include "search/page/SearchLoadingWd.h"
#include "search/page/SearchNoFoundUrl.h"
#include "search/page/SearchPage.h"
#include "search/page/SearchTitlesWd.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/SearchResultsPageFixture.h"
#include "widgets/StdLabel.h"
#include "widgets/StdLoading.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineView>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

using SearchResultsPage::announceSearch;
using SearchResultsPage::deliverAnswer;
using SearchResultsPage::fixture;
using SearchResultsPage::flushDeferredDeletions;
using SearchResultsPage::goodAnswer;
using SearchResultsPage::hitItems;
using SearchResultsPage::releaseSearchController;
using SearchResultsPage::UrlCall;

// "Hit <first>" ... as a good answer with `data` around them.
QString hitsAnswer(int count, int first = 1, QJsonObject data = QJsonObject())
{
    // The object is taken by value, so the caller's copy stays as it was; an "items" entry already
    // in it is replaced by the generated hits.
    data.insert("items", hitItems(count, first));
    return goodAnswer(data);
}

// The link of page `n` of the made-up list the loop tests load.
QString loopPageUrl(int n)
{
    return QStringLiteral("https://www.youtube.com/playlist?list=PLloop&page=%1").arg(n);
}

// The inverse of loopPageUrl(), used to pick an answer for a requested link. A link without a page
// number gives 0, which is no page of the made-up list, as that starts at 1.
int pageOf(const QString &url)
{
    return QUrlQuery(QUrl(url)).queryItemValue("page").toInt();
}

// Page `n` of a list of `last` pages of `size` hits.
QString loopPage(int n, int size, int last)
{
    // Hits are numbered on across pages, so a lost, doubled or misplaced page shows in the titles.
    // Page 3 with 20 hits a page starts at (3 - 1) * 20 + 1 = 41 and ends at "Hit 60". The last
    // page says there is no next one and carries an empty link.
    const bool more = n < last;
    return hitsAnswer(size, (n - 1) * size + 1,
                      QJsonObject{{"is_next_page", more}, {"next_page", more ? loopPageUrl(n + 1) : QString()}});
}

// The shared page with the tabs of a keyword search, and its header's faces.
struct OnePage : SearchResultsPage::OnePage
{
    explicit OnePage(int site = Search::SiteYouTube)
        : SearchResultsPage::OnePage(site, KeywordTabs)
    {
    }

    // The index of the header's stacked widget. The tests expect 1 for playlists and hashtags, 2
    // for channels and 3 for accounts.
    int headerFace() const { return header()->findChild<QStackedWidget *>("stack_widget")->currentIndex(); }
    bool headerTabChecked(const char *name) const { return header()->findChild<QPushButton *>(name)->isChecked(); }
    QString headerText(const char *name) const { return header()->findChild<QLabel *>(name)->text(); }
};

// Ends the process when the test does not come back: a deadlock fails
// instead of hanging the suite.
class Watchdog
{
public:
    explicit Watchdog(const char *what)
        : m_thread([this, what] {
            // Looks at the flag every 100 ms, 600 times at most, which gives the test about a
            // minute. Short sleeps keep the destructor's join() from waiting much longer than one
            // step.
            for (int i = 0; i < 600 && !m_done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!m_done) {
                std::fprintf(stderr, "%s: the page hangs\n", what);
                // A deadlocked main thread can no longer report a failure to the test framework,
                // so the process is ended from this thread, after the message that names the test.
                std::abort();
            }
        })
    {
    }
    ~Watchdog()
    {
        // The flag has to be set before join(), or the join would wait until the thread aborts the
        // process. The join itself is needed because destroying a std::thread that is still
        // joinable ends the program.
        m_done = true;
        m_thread.join();
    }

private:
    // Declared before the thread on purpose: members are initialised in this order, so the flag is
    // ready when the thread starts reading it. It is atomic because two threads use it.
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

} // namespace

// Two ways lead an answer to the page. startSearch() and answer() play the controller by hand,
// step by step, for a search the test begins. Requests the page makes itself go through the hook
// set in initTestCase(), which records them in m_calls and, if m_answerFor is set, queues an
// answer that drain() then delivers.
class TestSearchPageLists : public QObject
{
    Q_OBJECT

private:
    Quarrioutil *m_wrapper = nullptr;
    // Requests that went through the hook, in the order they were made. Searches announced by
    // startSearch() are not in here, so an empty list means that the page asked for nothing
    // itself.
    QList<UrlCall> m_calls;
    // Shared by startSearch() and the hook, so both draw from one rising sequence. init() leaves
    // it alone: an id from an earlier test cannot come back in a later one.
    int m_requestId = 2000;
    // The answer the library gives to a search of `url`, on the next turn
    // of the event loop; none while empty.
    std::function<QString(const QString &url)> m_answerFor;
    // Answers queued by the hook and not yet delivered. It goes up when one is queued and down
    // when it is delivered, and drain() and cleanup() run the event loop until it is 0.
    int m_pending = 0;

    Search *search() { return Search::Instance(); }

    // Announces a search without going through the hook, so nothing is recorded and no answer
    // comes by itself. The returned id has to be handed to answer(), as the page matches answers
    // by it.
    int startSearch(int site, bool isKeyword, const QString &type)
    {
        const int id = ++m_requestId;
        announceSearch(id, site, true, isKeyword, type);
        return id;
    }

    void answer(int site, int id, const QString &response, bool isKeyword, const QString &type, const QString &url,
                int datetime = 0)
    {
        deliverAnswer(site, id, response, isKeyword, type, url, datetime);
    }

    // Lets the answers on their way arrive, and the requests they cause
    // be answered, until none is left.
    void drain()
    {
        // Handling one answer can make the page ask for the next, which raises the count again, so
        // a single pass is not enough. The limit on turns makes a loop that does not end fail at
        // the comparison below instead of running forever.
        for (int turn = 0; turn < 100000 && m_pending > 0; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(m_pending, 0);
    }

    // A tab that holds nothing yet and whose next page is page 1 of the
    // made-up list, in batch mode.
    void prepareLoop(OnePage &page, int size, int last)
    {
        // The link is put straight into the cache, as if an earlier answer had named it. The first
        // loop request therefore asks for page 1 and the cached hits start at "Hit 1".
        page.cache()->nextPageUrl = loopPageUrl(1);
        page->switchToBatchState(SearchPage::BatchFull);
        // The numbers are captured by value because the function is called long after this method
        // has returned.
        m_answerFor = [size, last](const QString &url) { return loopPage(pageOf(url), size, last); };
    }

    // True if one sign of loading is left: the shared flag, the running animation or the indicator
    // not being hidden. A test that asks for the opposite thus demands that all three were reset.
    static bool loopRunning(OnePage &page)
    {
        return Search::Instance()->isLoopLoading || page->loading->isRunning() || !page->loading->isHidden();
    }

    QList<int> loopPagesAsked() const
    {
        // Keeps the order of the requests and their repeats, so a page asked for twice shows up
        // twice. Requests that are not marked as loop requests are left out.
        QList<int> pages;
        for (const UrlCall &call : m_calls) {
            if (call.isLoop)
                pages << pageOf(call.url);
        }
        return pages;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        FakeQuarrioLibrary::instance().reset();
        // The fake functions are in place before the wrapper is constructed, so it works with them
        // from the start.
        Quarrioutil::setLibraryFunctions(&FakeQuarrioLibrary::instance().table());
        m_wrapper = new Quarrioutil;
        WebBridge::initWebBridge(this);
        // Stands in for sending a request: it records the call, announces it under a new id,
        // queues the answer if there is one and returns the id. With m_answerFor empty the request
        // stays open, which is how tests look at a page that is still waiting.
        search()->setBeginSearchUrlHook([this](const QString &url, bool isNextPage, bool isSearchKeyword,
                                               bool isFromFilter, Search::SiteType site, const QString &searchType,
                                               bool isLoop) {
            m_calls << UrlCall{url, isNextPage, isSearchKeyword, isFromFilter, int(site), searchType, isLoop};
            const int id = ++m_requestId;
            // The controller announces its request before it returns.
            emit search()->sToSource(site, !isNextPage && site == Search::SiteYouTube, isSearchKeyword, isFromFilter,
                                     searchType, id);
            if (m_answerFor) {
                // The answer is worked out at the time of the request, not on delivery. A test
                // that replaces m_answerFor afterwards changes later requests but not an answer
                // already on its way.
                const QString response = m_answerFor(url);
                ++m_pending;
                // Queued although sender and receiver share a thread: the lambda runs after the
                // hook has returned, so the caller has the id before the answer bearing it
                // arrives. A direct call would also nest one page's handling inside the other's,
                // 50 levels deep and more in the limit test.
                QMetaObject::invokeMethod(
                    this,
                    [this, response, isSearchKeyword, site, searchType, url, id] {
                        // Counted down before the signal, since the page may ask for the next page
                        // from within it. The count then goes 1, 0, 1 and drain() carries on.
                        --m_pending;
                        emit search()->sSearchResult(isSearchKeyword, 1, site, 200, response, searchType, url, id);
                    },
                    Qt::QueuedConnection);
            }
            return id;
        });
    }

    void cleanupTestCase() { releaseSearchController(m_wrapper); }

    void init()
    {
        m_calls.clear();
        m_answerFor = nullptr;
        m_pending = 0;
        // The flag, the link and the settings live in shared instances that outlast a test, so
        // what a test left there, perhaps by stopping at a failed check, is put back here.
        search()->isLoopLoading = false;
        search()->setSearchUrl(QString());
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("mp3"));
    }

    void cleanup()
    {
        // Cleared before the loop below, so requests made while the last answers are delivered get
        // none of their own and the count can reach 0. Answers may still be queued here when a
        // test stopped at a failed check.
        m_answerFor = nullptr;
        for (int turn = 0; turn < 100 && m_pending > 0; ++turn)
            QCoreApplication::processEvents();
        flushDeferredDeletions();
    }

    // ---- list answers ---------------------------------------------------------

    void listAnswers_data()
    {
        QTest::addColumn<int>("site");
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("tab");
        // The expected index of the header's face. An empty checkedTab in the rows below means
        // that no tab button is checked for them.
        QTest::addColumn<int>("face");
        QTest::addColumn<QString>("checkedTab"); // of the header's channel or account tabs
        QTest::addColumn<QString>("titleLabel");
        QTest::addColumn<QString>("title");
        QTest::newRow("channel shorts")
            << int(Search::SiteYouTube) << "channel_shorts.json" << "https://www.youtube.com/@samplechannel/shorts"
            << "yt_channel_shorts" << 2 << "channel_short_btn" << "channel_title_text" << "Sample Channel";
        QTest::newRow("account liked")
            << int(Search::SiteTikTok) << "account_liked.json" << "https://www.tiktok.com/@sample.account/liked"
            << "tiktok_account_liked" << 3 << "account_liked_btn" << "account_title_text" << "sample.account";
        QTest::newRow("hashtag") << int(Search::SiteTikTok) << "hashtag.json"
                                 << "https://www.tiktok.com/tag/samplesongs" << "tiktok_tag" << 1 << QString()
                                 << "playlist_title_text" << "#samplesongs";
        QTest::newRow("playlist") << int(Search::SiteYouTube) << "playlist_first_page.json"
                                  << "https://www.youtube.com/playlist?list=PLfive-hundred" << "playlist" << 1
                                  << QString() << "playlist_title_text" << "Five hundred samples";
    }

    void listAnswers()
    {
        QFETCH(int, site);
        QFETCH(QString, fixtureName);
        QFETCH(QString, link);
        QFETCH(QString, tab);
        QFETCH(int, face);
        QFETCH(QString, checkedTab);
        QFETCH(QString, titleLabel);
        QFETCH(QString, title);
        OnePage page(site);
        search()->setSearchUrl(link);
        const QString response = fixture(fixtureName);
        // The expected number of hits is read from the fixture itself, so the test keeps working
        // when hits are added to the file.
        const int items =
            QJsonDocument::fromJson(response.toUtf8()).object()["data"].toObject()["items"].toArray().size();
        // The search begins on the keyword tab "Videos" although the link belongs to a list.
        // Moving to the tab in `tab` is up to the answer's handling, from the answer and the link.
        const int id = startSearch(site, false, "Videos");
        answer(site, id, response, false, "Videos", link);

        QCOMPARE(page.cache()->tabKey, tab);
        QCOMPARE(page.cache()->getItemCnt(), items);
        QCOMPARE(page.list()->count(), items);
        QVERIFY(!page.list()->isHidden());
        for (SearchCache *other : page->getSearchCaches()) {
            if (other != page.cache())
                QVERIFY(other->list->isHidden());
        }
        // Each hit is expected to carry the tab it ended up on, not the "Videos" it was requested
        // under, together with the list's title. The first hit is looked at for all.
        QCOMPARE(page.cache()->hitMap().first().value("searchType").toString(), tab);
        QCOMPARE(page.cache()->hitMap().first().value("playlistTitle").toString(), title);
        QVERIFY(!page.header()->isHidden());
        QCOMPARE(page.headerFace(), face);
        if (!checkedTab.isEmpty())
            QVERIFY(page.headerTabChecked(qPrintable(checkedTab)));
        // The label is asked just for a tooltip that is not empty; the title's wording is compared
        // on the hit above.
        QCOMPARE(page.header()->findChild<QLabel *>(titleLabel)->toolTip().isEmpty(), false);
        if (tab == "tiktok_tag")
            QCOMPARE(page.header()->findChild<QPushButton *>("playlist_batch_down")->text(),
                     QStringLiteral("Download Hashtag"));
        if (tab == "playlist")
            QCOMPARE(page.header()->findChild<QPushButton *>("playlist_batch_down")->text(),
                     QStringLiteral("Download Playlist"));
        // The list tab made no request of its own and drops what the
        // keyword tab still waits for.
        QVERIFY(m_calls.isEmpty());
        // An id of -1 means that the page waits for no answer.
        QCOMPARE(page->getRequestId(), -1);
        QCOMPARE(search()->getCurrentSearchType(), tab);
    }

    // Both functions get each link, whatever site it is from. A last part that a function does not
    // know gives its videos tab, so "/shorts" names a channel tab but falls back for an account,
    // and "/liked" the other way round.
    void linkNamesTheTab_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("account");
        QTest::newRow("plain") << "https://www.youtube.com/@a" << "yt_channel_videos" << "tiktok_account_videos";
        QTest::newRow("shorts") << "https://www.youtube.com/@a/shorts" << "yt_channel_shorts" << "tiktok_account_videos";
        QTest::newRow("streams") << "https://www.youtube.com/@a/streams" << "yt_channel_streams"
                                 << "tiktok_account_videos";
        // Each pair of backslashes in the source is one in the link. They have to count as path
        // separators, or "liked" would not be found as the last part.
        QTest::newRow("backslashes") << "https:\\\\www.tiktok.com\\@a\\liked" << "yt_channel_videos"
                                     << "tiktok_account_liked";
        QTest::newRow("favorites") << "https://www.tiktok.com/@a/favorites" << "yt_channel_videos"
                                   << "tiktok_account_favorites";
        // The account's name contains both "shorts" and "liked", so a search through the whole
        // link would pick the wrong tab. The last part, "videos", decides.
        QTest::newRow("only the last part") << "https://www.tiktok.com/@shorts-liked/videos" << "yt_channel_videos"
                                            << "tiktok_account_videos";
        QTest::newRow("letter case") << "https://www.youtube.com/@a/Shorts" << "yt_channel_videos"
                                     << "tiktok_account_videos";
    }

    void linkNamesTheTab()
    {
        QFETCH(QString, link);
        QFETCH(QString, channel);
        QFETCH(QString, account);
        QCOMPARE(SearchPage::getChannelSearchType(link), channel);
        QCOMPARE(SearchPage::getAccountSearchType(link), account);
    }

    // A channel answer without header switches the tab and the face; the
    // header is neither filled nor shown.
    void channelWithoutHeader()
    {
        OnePage page;
        search()->setSearchUrl("https://www.youtube.com/@samplechannel");
        QVERIFY(page.header()->isHidden());
        const QString response = hitsAnswer(3, 1, QJsonObject{{"type", "channel"}, {"header", QJsonObject()}});
        // updatePlaylistWd() is called directly here, so the test supplies what its caller would:
        // a held lock, and the tab name, which is passed by reference and comes back changed to
        // the tab that was chosen.
        QMutex callers;
        QMutexLocker lock(&callers);
        QString type = "Videos";
        page->updatePlaylistWd(response, Search::SiteYouTube, type, "https://www.youtube.com/@samplechannel", lock);
        QCOMPARE(type, QStringLiteral("yt_channel_videos"));
        QCOMPARE(page.cache()->tabKey, type);
        QCOMPARE(page.headerFace(), 2);
        QVERIFY(page.header()->isHidden());
        QCOMPARE(page.headerText("channel_title_text"), QString());
    }

    // The caller's lock is released once, before the tab switch takes the
    // page's lock; an answer that names no list leaves it taken. Through
    // the page's answer handling, a playlist answer and the one after it
    // are handled without deadlock.
    void lockReleasedForTheSwitch()
    {
        // Declared first and so destroyed last: the destruction of the page and of the locks is
        // still watched.
        Watchdog watchdog("lockReleasedForTheSwitch");
        OnePage page;
        search()->setSearchUrl("https://www.youtube.com/playlist?list=PLfive-hundred");
        const QString playlist = fixture("playlist_first_page.json");
        {
            QMutex callers;
            QMutexLocker lock(&callers);
            QString type = "Videos";
            page->updatePlaylistWd(playlist, Search::SiteYouTube, type, "u", lock);
            QCOMPARE(type, QStringLiteral("playlist"));
            // tryLock() succeeds just if the call has released the mutex. It then holds the mutex
            // again, so it is unlocked by hand before the mutex is destroyed.
            QVERIFY(callers.tryLock());
            callers.unlock();
        }
        {
            QMutex callers;
            QMutexLocker lock(&callers);
            QString type = "Videos";
            page->updatePlaylistWd(hitsAnswer(2, 1, QJsonObject{{"type", "video"}}), Search::SiteYouTube, type, "u",
                                   lock);
            QCOMPARE(type, QStringLiteral("Videos"));
            // A plain QMutex is not recursive, so tryLock() fails even in the thread that holds
            // it. That shows the lock was left alone; the locker releases it at the end of the
            // block.
            QVERIFY(!callers.tryLock());
        }
        // The second round is the point of the loop: if handling the first answer left the page's
        // lock taken, the next one would block here and the watchdog would end the process.
        for (int round = 0; round < 2; ++round) {
            const int id = startSearch(Search::SiteYouTube, false, "Videos");
            answer(Search::SiteYouTube, id, playlist, false, "Videos",
                   "https://www.youtube.com/playlist?list=PLfive-hundred");
        }
        QCOMPARE(page.cache()->tabKey, QStringLiteral("playlist"));
        QVERIFY(page.cache()->getItemCnt() >= 6);
    }

    // data.header and data.type of other shapes: no crash, the header is
    // filled with what there is.
    void oddHeaders_data()
    {
        QTest::addColumn<QJsonValue>("type");
        QTest::addColumn<QJsonValue>("header");
        QTest::addColumn<QString>("tab");
        QTest::newRow("cover of numbers")
            << QJsonValue("playlist") << QJsonValue(QJsonObject{{"title", "T"}, {"cover", QJsonArray{1, "x", QJsonArray()}}})
            << "playlist";
        QTest::newRow("cover not an array")
            << QJsonValue("channel") << QJsonValue(QJsonObject{{"title", "T"}, {"cover", "x"}}) << "yt_channel_videos";
        QTest::newRow("count a number") << QJsonValue("playlist")
                                        << QJsonValue(QJsonObject{{"title", "T"}, {"videoCount", 42}}) << "playlist";
        QTest::newRow("header an array") << QJsonValue("playlist") << QJsonValue(QJsonArray{1}) << "playlist";
        // An unknown type, or one that is not a string, names no list. The hits then go to
        // "Music", the tab the search was started on.
        QTest::newRow("unknown type") << QJsonValue("mixtape") << QJsonValue(QJsonObject{{"title", "T"}}) << "Music";
        QTest::newRow("type a number") << QJsonValue(3) << QJsonValue(QJsonObject{{"title", "T"}}) << "Music";
        // TikTok's tab on a YouTube page: no such tab, the shown tab stays.
        QTest::newRow("tab without cache") << QJsonValue("tiktok_tag") << QJsonValue(QJsonObject{{"title", "T"}})
                                           << "Music";
    }

    void oddHeaders()
    {
        QFETCH(QJsonValue, type);
        QFETCH(QJsonValue, header);
        QFETCH(QString, tab);
        OnePage page;
        search()->setSearchUrl("https://www.youtube.com/playlist?list=PLodd");
        const int id = startSearch(Search::SiteYouTube, false, "Music");
        answer(Search::SiteYouTube, id, hitsAnswer(3, 1, QJsonObject{{"type", type}, {"header", header}}), false,
               "Music", "https://www.youtube.com/playlist?list=PLodd");
        QCOMPARE(page.cache()->tabKey, tab);
        QCOMPARE(page.cache()->getItemCnt(), 3);
        QVERIFY(page->loadingWd->isHidden());
        // toObject() gives an empty object for a header that is an array, so this is skipped for
        // such rows. A count given as a number has to appear as text; the first two characters are
        // compared, which leaves open what follows the 42.
        if (header.toObject().contains("videoCount"))
            QCOMPARE(page.headerText("playlist_video_cnt").left(2), QStringLiteral("42"));
    }

    // ---- tab changes -------------------------------------------------------------

    void tabChanges()
    {
        OnePage page;
        search()->setSearchUrl("sample");
        // Gives "Music" five rows and leaves "Videos" empty, as the steps below depend on that
        // difference: an empty tab is searched, a filled one is just shown.
        const int id = startSearch(Search::SiteYouTube, true, "Music");
        answer(Search::SiteYouTube, id, hitsAnswer(5), true, "Music", "https://www.youtube.com/results?search_query=sample");
        QCOMPARE(page.cache()->tabKey, QStringLiteral("Music"));
        QCOMPARE(page->getBatchState(), int(SearchPage::BatchResults));

        // An empty keyword tab: the keyword again, on that tab.
        page->changeSearchType(Search::SiteYouTube, "Videos");
        QCOMPARE(page.cache()->tabKey, QStringLiteral("Videos"));
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls[0].searchType, QStringLiteral("Videos"));
        QCOMPARE(m_calls[0].site, int(Search::SiteYouTube));
        QVERIFY(!m_calls[0].isNextPage);
        QVERIFY(m_calls[0].isSearchKeyword);
        QVERIFY(m_calls[0].url.contains("sample"));
        // The page now waits for the id the hook gave out last. No answer is set up, so the
        // request stays open and the page is in its idle batch state until the next step drops it.
        QCOMPARE(page->getRequestId(), m_requestId);
        QCOMPARE(page->getBatchState(), int(SearchPage::BatchIdle));
        QCOMPARE(search()->getCurrentSearchType(), QStringLiteral("Videos"));

        // Back to the tab with rows: shown again, no request, the pending
        // answer of the other tab dropped.
        page->changeSearchType(Search::SiteYouTube, "Music");
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(page->getRequestId(), -1);
        QCOMPARE(page.list()->count(), 5);
        QVERIFY(!page.list()->isHidden());
        QCOMPARE(search()->getCurrentSearchType(), QStringLiteral("Music"));

        // Another site's tab change is not this page's.
        page->changeSearchType(Search::SiteTikTok, "tiktok_videos");
        QCOMPARE(page.cache()->tabKey, QStringLiteral("Music"));
        // A tab this page does not have changes nothing.
        page->changeSearchType(Search::SiteYouTube, "tiktok_videos");
        // "tiktok_videos" sent under the page's own site passes the site check, so it is the
        // lookup of the tab that has to turn it down.
        QCOMPARE(page.cache()->tabKey, QStringLiteral("Music"));
        QCOMPARE(m_calls.size(), 1);
    }

    void tabChangeBeforeAnySearch()
    {
        OnePage page;
        // The id and the search type are read beforehand and compared with themselves later. The
        // type sits in the shared controller, so its value here depends on the tests that ran
        // earlier.
        const int before = page->getRequestId();
        const QString type = search()->getCurrentSearchType();
        // Sent as the controller's signal and not as a call, so the page's connection to it is
        // tested as well. init() has cleared the search link, so there is nothing to search for
        // and the tab is merely shown.
        emit search()->sChangeSearchType(Search::SiteYouTube, "Shorts");
        QCOMPARE(page.cache()->tabKey, QStringLiteral("Shorts"));
        QVERIFY(!page.list()->isHidden());
        QVERIFY(m_calls.isEmpty());
        QCOMPARE(page->getRequestId(), before);
        QCOMPARE(search()->getCurrentSearchType(), type);
    }

    void channelTabPicked()
    {
        OnePage page;
        const QString link = "https://www.youtube.com/@samplechannel/shorts";
        search()->setSearchUrl(link);
        const int id = startSearch(Search::SiteYouTube, false, "Videos");
        answer(Search::SiteYouTube, id, fixture("channel_shorts.json"), false, "Videos", link);
        QCOMPARE(page.cache()->tabKey, QStringLiteral("yt_channel_shorts"));

        // An empty tab searches its link.
        emit page.header()->sChannelSearchTypeChange("yt_channel_videos", "https://www.youtube.com/@samplechannel/videos");
        // The signal carries the tab and its link. The page switches to the tab first and then
        // searches that link under the tab's name, not the link of the search before.
        QCOMPARE(page.cache()->tabKey, QStringLiteral("yt_channel_videos"));
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls[0].url, QStringLiteral("https://www.youtube.com/@samplechannel/videos"));
        QCOMPARE(m_calls[0].searchType, QStringLiteral("yt_channel_videos"));

        // Back to the filled tab: no request.
        emit page.header()->sChannelSearchTypeChange("yt_channel_shorts", link);
        QCOMPARE(page.cache()->tabKey, QStringLiteral("yt_channel_shorts"));
        QCOMPARE(page.list()->count(), 6);
        QCOMPARE(m_calls.size(), 1);
        // A tab the page does not have.
        emit page.header()->sChannelSearchTypeChange("tiktok_account_liked", link);
        QCOMPARE(page.cache()->tabKey, QStringLiteral("yt_channel_shorts"));
        QCOMPARE(m_calls.size(), 1);
    }

    void failedLinkHeader_data()
    {
        QTest::addColumn<int>("site");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("shown");
        // A face of -1 means that the face is not compared, as the header stays hidden in that
        // row.
        QTest::addColumn<int>("face");
        QTest::newRow("account liked") << int(Search::SiteTikTok) << "tiktok_account_liked"
                                       << "https://www.tiktok.com/@sample.account/liked" << true << 3;
        QTest::newRow("video link") << int(Search::SiteYouTube) << "Videos" << "https://www.youtube.com/watch?v=gone"
                                    << false << -1;
        QTest::newRow("channel") << int(Search::SiteYouTube) << "yt_channel_streams"
                                 << "https://www.youtube.com/@samplechannel/streams" << true << 2;
    }

    void failedLinkHeader()
    {
        QFETCH(int, site);
        QFETCH(QString, type);
        QFETCH(QString, link);
        QFETCH(bool, shown);
        QFETCH(int, face);
        OnePage page(site);
        search()->setSearchUrl(link);
        const int id = startSearch(site, false, type);
        // The failing answer carries no data, so the header's face can come just from the search
        // type and the link. It is shown along with the "not found" panel, and a plain video link
        // leaves it hidden.
        answer(site, id, "{\"code\":{\"error\":\"3008\"}}", false, type, link);
        QVERIFY(!page->searchNoFoundUrl->isHidden());
        QCOMPARE(!page.header()->isHidden(), shown);
        if (face >= 0)
            QCOMPARE(page.headerFace(), face);
    }

    // The list sits 18 px in, under a gap of 10 px unless the header shows
    // its video filter row; placed 50 ms after a tab change.
    void listPlacement()
    {
        OnePage page;
        page->resize(700, 800);
        QCoreApplication::processEvents();
        page->changeSearchType(Search::SiteYouTube, "Videos");
        const QRect area = page->listWidgetContainer->rect();
        // The geometry is spoiled on purpose. Without this, a list that already sat in the right
        // place would pass even if the timer did nothing.
        page.list()->setGeometry(0, 0, 5, 5);
        QTimer *timer = page.timer(SearchPage::kListPlacementTimerName);
        QVERIFY(timer);
        QCOMPARE(timer->interval(), SearchPage::kListPlacementDelayMs);
        // The timer's signal is fired by name, so the test need not wait for the real delay.
        QMetaObject::invokeMethod(timer, "timeout");
        // The width leaves 18 px on the left and 5 px on the right, 23 in all. In a container of
        // 700 by 600 the list would be 677 wide and 590 high, with its top at 10.
        QCOMPARE(page.list()->geometry(), QRect(18, 10, area.width() - 23, area.height() - 10));

        page.header()->showVideoFilter(true);
        page->updateListwidgetPos();
        // With the filter row shown the gap is gone: the list starts at 0 and takes the full
        // height. The container is measured again here, because the rectangle read earlier may no
        // longer fit.
        QCOMPARE(page.list()->geometry(), QRect(18, 0, page->listWidgetContainer->width() - 23,
                                                page->listWidgetContainer->height()));
        // The timer is the page's: it goes with it.
        page->changeSearchType(Search::SiteYouTube, "Music");
        QPointer<QTimer> pending = page.timer(SearchPage::kListPlacementTimerName);
        QVERIFY(pending);
    }

    void clearListWidget()
    {
        OnePage page;
        const int id = startSearch(Search::SiteYouTube, true, "Music");
        answer(Search::SiteYouTube, id, hitsAnswer(5), true, "Music", "u");
        // QPointer turns null when its widget is destroyed, so the rows can be checked after they
        // are gone without touching freed memory.
        QList<QPointer<QWidget>> rows;
        for (int i = 0; i < page.list()->count(); ++i)
            rows << page.list()->itemWidget(page.list()->item(i));
        QCOMPARE(rows.size(), 5);
        page->clearListWidget(page.list());
        page->clearListWidget(nullptr);
        QCOMPARE(page.list()->count(), 0);
        // The rows are not required to be gone right after clearListWidget(); deletions put off to
        // the event loop are carried out here before the pointers are checked.
        flushDeferredDeletions();
        for (const QPointer<QWidget> &row : rows)
            QVERIFY(row.isNull());
        // The cache keeps its hits: the rows come back from it.
        QCOMPARE(page.cache()->getItemCnt(), 5);
    }

    // ---- the selection row ----------------------------------------------------------

    void counter_data()
    {
        QTest::addColumn<int>("checked");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("box"); // -1: keeps its state
        // A partial selection changes the text and the icon but not the box's own state. With all
        // or none checked, the box has to follow.
        QTest::newRow("3 of 10") << 3 << "(3/10)" << int(SearchPage::PartCheckedIcon) << -1;
        QTest::newRow("10 of 10") << 10 << "(10/10)" << int(SearchPage::AllCheckedIcon) << 1;
        QTest::newRow("0 of 10") << 0 << "(0/10)" << int(SearchPage::NoneCheckedIcon) << 0;
    }

    void counter()
    {
        QFETCH(int, checked);
        QFETCH(QString, text);
        QFETCH(int, icon);
        QFETCH(int, box);
        OnePage page;
        const int id = startSearch(Search::SiteYouTube, true, "Music");
        answer(Search::SiteYouTube, id, hitsAnswer(10), true, "Music", "u");
        page->switchToBatchState(SearchPage::BatchFull);
        // Run with the box off and on, because "keeps its state" cannot be told from "is set to
        // off" with a single starting value.
        for (bool before : {false, true}) {
            page->batch_title_all_btn->setChecked(before);
            int n = 0;
            // Sets every hit, so nothing is left from the round before. With 3 to check, n runs
            // from 0 to 9, the first three hits get true and the other seven false.
            for (int uuid : page.cache()->hitMap().keys())
                page.cache()->setItemChecked(uuid, n++ < checked);
            page->refreshChecktxt();
            QCOMPARE(page->batch_title_number_label->text(), text);
            // QIcon has no comparison operator, so cache keys are compared. They are equal when
            // both icons share the same data, which requires checkIcon() to return the same icon
            // for the same state each time.
            QCOMPARE(page->batch_title_all_btn->icon().cacheKey(),
                     page->checkIcon(SearchPage::CheckIcon(icon)).cacheKey());
            QCOMPARE(page->batch_title_all_btn->isChecked(), box < 0 ? before : box == 1);
        }
    }

    void selectAllBox()
    {
        OnePage page;
        const int id = startSearch(Search::SiteYouTube, true, "Music");
        // 30 hits are cached but 20 rows are built, so ten hits have no row. The counts below have
        // to come from the cache and not from the list.
        answer(Search::SiteYouTube, id, hitsAnswer(30), true, "Music", "u");
        page->switchToBatchState(SearchPage::BatchFull);
        QCOMPARE(page.list()->count(), 20);
        // A click unchecks every cached hit, also those without a row.
        page->batch_title_all_btn->click();
        QCOMPARE(page->batch_title_number_label->text(), QStringLiteral("(0/30)"));
        QVERIFY(!page->batch_title_all_btn->isChecked());
        QVERIFY(!page.cache()->isExistCheckedItem());
        auto *row = qobject_cast<SearchListItemWd *>(page.list()->itemWidget(page.list()->item(0)));
        // The row's data has to change with the cache, or the list would still show a check that
        // no longer counts.
        QVERIFY(row && !row->itemData->isChecked);
        page->batch_title_all_btn->click();
        QCOMPARE(page->batch_title_number_label->text(), QStringLiteral("(30/30)"));
        QCOMPARE(page->batch_title_all_btn->icon().cacheKey(), page->checkIcon(SearchPage::AllCheckedIcon).cacheKey());
        // Hidden, the box does not recount for a new answer.
        page->switchToBatchState(SearchPage::BatchResults);
        // "x" is a marker that no recount would produce, so finding it again shows that the label
        // was not written.
        page->batch_title_number_label->setText("x");
        page->newResultRefreshChecktxt();
        QCOMPARE(page->batch_title_number_label->text(), QStringLiteral("x"));
    }

    // ---- loop loading ---------------------------------------------------------------

    // Pages requested back to back until the tab holds 1000 hits; "Show
    // all >" gives the held-back hits the next uuids and loads on to the
    // last page.
    void loopToTheLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("pagesToLimit");
        QTest::addColumn<int>("heldBack");
        QTest::addColumn<int>("last");
        // 50 pages of 20 hits make exactly 1000, so nothing is held back. The list goes on to page
        // 53, which gives 1060 hits in the end.
        QTest::newRow("pages of 20") << 20 << 50 << 0 << 53;
        // 34 pages of 30 hits make 1020: the last page crosses the limit, 1000 hits are kept and
        // 20 held back. All 40 pages give 1200.
        QTest::newRow("pages of 30") << 30 << 34 << 20 << 40;
    }

    void loopToTheLimit()
    {
        QFETCH(int, size);
        QFETCH(int, pagesToLimit);
        QFETCH(int, heldBack);
        QFETCH(int, last);
        OnePage page;
        search()->setSearchUrl("https://www.youtube.com/playlist?list=PLloop");
        prepareLoop(page, size, last);
        // A delay of 0 makes the request within the call, so it is recorded before the event loop
        // runs. The checks up to drain() see the page with this one request under way.
        page->startLoopLoading(0);
        // Asked at once, as a loop request of the tab.
        QCOMPARE(m_calls.size(), 1);
        QVERIFY(m_calls[0].isLoop && m_calls[0].isNextPage);
        QCOMPARE(m_calls[0].searchType, page.cache()->tabKey);
        QVERIFY(search()->isLoopLoading);
        QVERIFY(page->loading->isRunning());
        QVERIFY(!page.downloadButton()->isEnabled());
        drain();

        QList<int> expected;
        for (int n = 1; n <= pagesToLimit; ++n)
            expected << n;
        QCOMPARE(loopPagesAsked(), expected);
        QCOMPARE(page.cache()->getItemCnt(), SearchPage::kLoopLimitHits);
        QCOMPARE(page.cache()->heldBackItems().size(), heldBack);
        QVERIFY(!page->showAll->isHidden());
        QVERIFY(!loopRunning(page));
        QVERIFY(page.downloadButton()->isEnabled());
        QCOMPARE(page->getRequestId(), -1);
        QVERIFY(page->batch_title_number_label->text().endsWith(QStringLiteral("/1000)")));
        // No rows were built for the loaded hits.
        QCOMPARE(page.list()->count(), 0);

        // Read before the click, because the held-back hits take their uuids from here on. Reading
        // it later would give the number after them.
        const int firstUuid = SearchPage::nextHitUuid();
        emit page->showAll->sClicked();
        QVERIFY(page->showAll->isHidden());
        QVERIFY(page.cache()->showAll);
        // Hit 1001 is the first one over the limit. With pages of 20 nothing was held back and the
        // loop does not run.
        for (int i = 0; i < heldBack; ++i) {
            const QJsonObject hit = page.cache()->hitMap().value(firstUuid + i);
            QCOMPARE(hit.value("title").toString(), QStringLiteral("Hit %1").arg(1001 + i));
            QVERIFY(page.cache()->getItemData(firstUuid + i));
        }
        drain();
        expected.clear();
        for (int n = 1; n <= last; ++n)
            expected << n;
        // The list starts at page 1 again because m_calls still holds the requests from before the
        // click. Each page appears once, so the loading went on after the limit without asking for
        // a page twice.
        QCOMPARE(loopPagesAsked(), expected);
        QCOMPARE(page.cache()->getItemCnt(), size * last);
        QVERIFY(page.cache()->heldBackItems().isEmpty());
        QVERIFY(page->showAll->isHidden());
        QVERIFY(page->loadingErrorWd->isHidden());
        QVERIFY(!loopRunning(page));
        QVERIFY(page.cache()->nextPageUrl.isEmpty());
        // Every hit once, in order.
        int n = 1;
        // The map is walked by rising uuid, so the titles are in order just if the held-back hits
        // got their uuids before those of the pages loaded after them.
        for (const QJsonObject &hit : page.cache()->hitMap())
            QCOMPARE(hit.value("title").toString(), QStringLiteral("Hit %1").arg(n++));
    }

    void loopWithoutNextPage()
    {
        OnePage page;
        page->switchToBatchState(SearchPage::BatchFull);
        // The animation is started by hand, so there is something to clean up: startLoopLoading()
        // finds no next page and has to stop the animation and enable the button again.
        page->showLoopLoadingGif(true);
        page->startLoopLoading(0);
        QVERIFY(m_calls.isEmpty());
        QVERIFY(!loopRunning(page));
        QVERIFY(page.downloadButton()->isEnabled());
        QVERIFY(!page.timer(SearchPage::kLoopWaitTimerName));
    }

    // A loop answer while the flag is set goes to the loop; the
    // page's other requests wait for it.
    void loopBlocksNextPage()
    {
        OnePage page;
        prepareLoop(page, 20, 3);
        page->startLoopLoading(0);
        // The first loop request is still unanswered at this point. A request let through here
        // would ask for the same page again and bring its hits in twice.
        page->onNextPage();
        page->onListWidgetScrollBarMax();
        QCOMPARE(m_calls.size(), 1);
        drain();
        QCOMPARE(loopPagesAsked(), (QList<int>{1, 2, 3}));
        QCOMPARE(page.cache()->getItemCnt(), 60);
    }

    void badLoopAnswer_data()
    {
        QTest::addColumn<QString>("response");
        QTest::newRow("not json") << "<html>502</html>";
        QTest::newRow("failing code") << "{\"code\":{\"error\":\"3008\"}}";
        // The items are there, but "code" is a string instead of an object with an "error" entry.
        // The answer counts as failed and its hit must not be added.
        QTest::newRow("code not an object") << "{\"code\":\"0000\",\"data\":{\"items\":[{\"title\":\"x\"}]}}";
        QTest::newRow("an array") << "[1,2]";
        QTest::newRow("empty") << "";
    }

    // A bad answer ends the loading with the error line; "Try again"
    // asks for exactly the failed page about a second later.
    void badLoopAnswer()
    {
        QFETCH(QString, response);
        OnePage page;
        prepareLoop(page, 20, 5);
        m_answerFor = [response](const QString &url) {
            // Pages 1 and 2 are good, so the failure comes in the middle of the loading and there
            // are 2 * 20 = 40 hits that have to be kept.
            return pageOf(url) == 3 ? response : loopPage(pageOf(url), 20, 5);
        };
        page->startLoopLoading(0);
        drain();
        QCOMPARE(loopPagesAsked(), (QList<int>{1, 2, 3}));
        QVERIFY(!page->loadingErrorWd->isHidden());
        QCOMPARE(page->label_3->text(), QStringLiteral("Some videos fail to load."));
        QCOMPARE(page->trayAgain->text(), QStringLiteral("Try again"));
        QVERIFY(!loopRunning(page));
        QVERIFY(page.downloadButton()->isEnabled());
        QCOMPARE(page.cache()->getItemCnt(), 40);
        // The link of the failed page stays in the cache. It is what "Try again" loads, so moving
        // it on or clearing it on a failure would lose the page's hits.
        QCOMPARE(page.cache()->nextPageUrl, loopPageUrl(3));

        m_answerFor = [](const QString &url) { return loopPage(pageOf(url), 20, 5); };
        emit page->trayAgain->sClicked();
        QVERIFY(page->loadingErrorWd->isHidden());
        QVERIFY(page->loading->isRunning());
        // Still the three requests from before: the click hides the error line and starts the
        // animation, but the request waits for the timer.
        QCOMPARE(m_calls.size(), 3);
        QTimer *wait = page.timer(SearchPage::kLoopWaitTimerName);
        QVERIFY(wait);
        QCOMPARE(wait->interval(), SearchPage::kTryAgainDelayMs);
        // Fires the wait by hand, and the request for page 3 follows within this call.
        QMetaObject::invokeMethod(wait, "timeout");
        QCOMPARE(m_calls.size(), 4);
        QCOMPARE(m_calls.last().url, loopPageUrl(3));
        drain();
        // Page 3 is listed twice, once for the failure and once for the repeat. The hits still add
        // up to 5 * 20 = 100, as the failed answer brought none.
        QCOMPARE(loopPagesAsked(), (QList<int>{1, 2, 3, 3, 4, 5}));
        QCOMPARE(page.cache()->getItemCnt(), 100);
        QVERIFY(!loopRunning(page));
    }

    // Leaving batch mode while a loop request is under way: its answer is
    // dropped, the page is in state 1.
    void closeDuringRequest()
    {
        OnePage page;
        prepareLoop(page, 20, 5);
        QSignalSpy batch(page.page, &SearchPage::changeBatchState);
        page->startLoopLoading(0);
        QCOMPARE(m_calls.size(), 1);
        // The answer to page 1 is already queued when the batch title's close signal is sent. The
        // page has to forget the request now, since the answer cannot be called back.
        emit page->batchTitleWd->sClose();
        QCOMPARE(batch.size(), 1);
        QCOMPARE(batch.at(0).at(0).toBool(), false);
        QVERIFY(!loopRunning(page));
        QVERIFY(page.downloadButton()->isEnabled());
        // Delivers the dropped answer. It must add no hits and cause no request for page 2, which
        // the two checks after it show.
        drain();
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(page.cache()->getItemCnt(), 0);
        QCOMPARE(page->getBatchState(), int(SearchPage::BatchResults));
        QVERIFY(page->allSelectWd->isHidden());
        QVERIFY(page->batchTitleWd->isHidden());
    }

    // "Try again" waits; leaving batch mode or a new search during the
    // wait means no request at all.
    void tryAgainCancelled_data()
    {
        QTest::addColumn<bool>("byClose");
        QTest::newRow("batch mode left") << true;
        QTest::newRow("new search") << false;
    }

    void tryAgainCancelled()
    {
        QFETCH(bool, byClose);
        OnePage page;
        prepareLoop(page, 20, 5);
        // Fails the first page already, so the error line is up with no hits loaded. Good answers
        // are set afterwards, so a request that was wrongly made would be answered and go on to
        // further pages.
        m_answerFor = [](const QString &) { return QStringLiteral("{\"code\":{\"error\":\"3008\"}}"); };
        page->startLoopLoading(0);
        drain();
        QVERIFY(!page->loadingErrorWd->isHidden());
        m_answerFor = [](const QString &url) { return loopPage(pageOf(url), 20, 5); };
        emit page->trayAgain->sClicked();
        QPointer<QTimer> wait = page.timer(SearchPage::kLoopWaitTimerName);
        QVERIFY(wait);
        const int calls = m_calls.size();
        if (byClose)
            emit page->batchTitleWd->sClose();
        else
            emit search()->sSearchKeyword("another keyword");
        // The timer may be deleted through the event loop, so that is given its turn first. A
        // timer that is gone, not merely stopped, cannot fire into a closed batch or a new search.
        flushDeferredDeletions();
        QVERIFY(wait.isNull());
        QVERIFY(!loopRunning(page));
        QCOMPARE(page->getRequestId(), -1);
        drain();
        QCOMPARE(m_calls.size(), calls);
    }

    // ---- loop loading that would not end --------------------------------------------

    // A good answer without hits ends the loading as the end of the list;
    // one that a log-in panel takes ends it with the panel showing. Either
    // way the other pages search again.
    void loopEndsOnOddAnswers_data()
    {
        QTest::addColumn<QString>("response");
        QTest::addColumn<bool>("panel");
        // The answer has no hits yet names page 9 as the next one. Following such links could go
        // on without end, so an empty page ends the loading whatever it says about a next page.
        QTest::newRow("no hits") << "{\"code\":{\"error\":\"0000\"},\"data\":{\"items\":[],\"is_next_page\":true,"
                                    "\"next_page\":\"https://www.youtube.com/playlist?list=PLloop&page=9\"}}"
                                 << false;
        QTest::newRow("no data") << "{\"code\":{\"error\":\"0000\"}}" << false;
        QTest::newRow("no access") << "{\"code\":{\"error\":\"10005\"}}" << true;
    }

    void loopEndsOnOddAnswers()
    {
        QFETCH(QString, response);
        QFETCH(bool, panel);
        OnePage page;
        // A second page for another site, alive during the whole loop. The loop flag belongs to
        // the shared controller, so if it were left set, it would be seen outside the page that
        // set it.
        OnePage other(Search::SiteSoundCloud);
        prepareLoop(page, 20, 5);
        m_answerFor = [response](const QString &url) {
            // Page 1 is good, so the odd answer meets a loop that is already running, and the
            // recorded pages have to stop at 2.
            return pageOf(url) == 2 ? response : loopPage(pageOf(url), 20, 5);
        };
        page->startLoopLoading(0);
        drain();
        QCOMPARE(loopPagesAsked(), (QList<int>{1, 2}));
        QVERIFY(!search()->isLoopLoading);
        QVERIFY(!page->loading->isRunning());
        QVERIFY(page->loading->isHidden());
        QVERIFY(page.downloadButton()->isEnabled());
        QCOMPARE(page->getRequestId(), -1);
        QVERIFY(page->showAll->isHidden());
        // The panel is expected for the one answer that asks for a log-in. The error line stays
        // hidden in every row, since none of these endings is a failed page to be tried again.
        QCOMPARE(!page->requestLoginWd->isHidden(), panel);
        QVERIFY(page->loadingErrorWd->isHidden());

        // Another page's search and its next page.
        m_answerFor = nullptr;
        const int id = startSearch(Search::SiteSoundCloud, true, "Videos");
        QCOMPARE(other->getRequestId(), id);
        QVERIFY(!other->loadingWd->isHidden());
        answer(Search::SiteSoundCloud, id,
               hitsAnswer(25, 1, QJsonObject{{"is_next_page", true}, {"next_page", "https://soundcloud.com/next"}}),
               true, "Videos", "u");
        QCOMPARE(other.cache()->getItemCnt(), 25);
        const int calls = m_calls.size();
        // An ordinary next-page request on the other page. It is sent at once and is not marked as
        // a loop request, so nothing of the ended loop holds it back.
        other->onNextPage();
        QCOMPARE(m_calls.size(), calls + 1);
        QCOMPARE(m_calls.last().url, QStringLiteral("https://soundcloud.com/next"));
        QVERIFY(!m_calls.last().isLoop);
    }

    // A library that keeps saying there is a next page, with none or with
    // one already loaded, stops being asked: after "Show all >" as before.
    void loopEndsOnRepeatedNextPage_data()
    {
        QTest::addColumn<int>("repeat"); // 0 empty, 1 the page just asked for, 2 an earlier page
        QTest::newRow("empty next page") << 0;
        QTest::newRow("the same page") << 1;
        QTest::newRow("an earlier page") << 2;
    }

    void loopEndsOnRepeatedNextPage()
    {
        QFETCH(int, repeat);
        OnePage page;
        // The made-up list claims 1000 pages, so its end is out of reach here and the loading can
        // stop just at the limit or at the repeated link.
        prepareLoop(page, 30, 1000);
        m_answerFor = [repeat](const QString &url) {
            const int n = pageOf(url);
            // Pages up to 35 are ordinary. The limit is reached at page 34 with 1020 hits, so the
            // repeat at page 36 comes after "Show all >", when the limit no longer stops the
            // loading.
            if (n < 36)
                return loopPage(n, 30, 1000);
            // Page 36 names as its next page nothing, itself, or page 35, which was loaded one
            // step before. Comparing with the last link alone would miss the third case and go
            // back and forth between 35 and 36.
            const QString next = repeat == 0 ? QString() : repeat == 1 ? url : loopPageUrl(35);
            return hitsAnswer(30, (n - 1) * 30 + 1, QJsonObject{{"is_next_page", true}, {"next_page", next}});
        };
        page->startLoopLoading(0);
        drain();
        QCOMPARE(loopPagesAsked().size(), 34);
        emit page->showAll->sClicked();
        drain();
        QCOMPARE(loopPagesAsked().size(), 36);
        // The hits of page 36 are kept although its next link is of no use: 36 * 30 = 1080.
        QCOMPARE(page.cache()->getItemCnt(), 36 * 30);
        QVERIFY(!loopRunning(page));
        QVERIFY(page->showAll->isHidden());
        QVERIFY(page->loadingErrorWd->isHidden());
        QCOMPARE(page->getRequestId(), -1);
    }

    // Bad input around loop loading: no tabs, no current tab.
    void loopOnPageWithoutTabs()
    {
        OnePage page(Search::SiteAdult);
        // Without a current cache each call below has nothing to work on and has to return without
        // a request. This check guards the test itself: if the site gained tabs, the calls would
        // no longer cover that case.
        QVERIFY(!page.cache());
        page->startLoopLoading(0);
        // With a delay the request would be left to the wait timer, so this call is the one that
        // could leave a timer behind. The last check makes sure there is none.
        page->startLoopLoading(1000);
        page->onShowAllPage();
        page->onTryAgainAutoLoading();
        page->refreshChecktxt();
        page->onBatchAllBtnClicked(true);
        page->parseLoopLoadData(hitsAnswer(3), "Videos");
        page->onBatchClose();
        QVERIFY(m_calls.isEmpty());
        QVERIFY(!loopRunning(page));
        QVERIFY(!page.timer(SearchPage::kLoopWaitTimerName));
    }
};

SONGVANE_TEST_MAIN(TestSearchPageLists)
#include "tst_searchpagelists.moc"
