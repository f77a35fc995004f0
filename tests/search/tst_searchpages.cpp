// The container of the nine results pages: its pages in layout order with
// their site types, the one preview view they share (the player page made
// and loaded on the first preview), and a chosen source routed to the pages
// of site types 0 to 6. Runs on a display (SONGVANE_TEST_NEEDS_DISPLAY):
// the preview view loads its page.
#include "browser/LinkWebEnginePage.h"
#include "browser/WebBridge.h"
#include "core/InitSkin.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "search/items/SearchCache.h"
#include "search/page/SearchPage.h"
#include "search/page/SearchPages.h"
#include "search/page/SourceList.h"
#include "tests/search/RecordingRow.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/PageScript.h"
#include "tests/support/SearchResultsPageFixture.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

namespace {

using SearchResultsPage::flushDeferredDeletions;
using SearchResultsPage::UrlCall;

} // namespace

class TestSearchPages : public QObject
{
    Q_OBJECT

private:
    Quarrioutil *m_wrapper = nullptr;
    QList<UrlCall> m_calls;

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        FakeQuarrioLibrary::instance().reset();
        Quarrioutil::setLibraryFunctions(&FakeQuarrioLibrary::instance().table());
        m_wrapper = new Quarrioutil;
        WebBridge::initWebBridge(this);
        Search::Instance()->setBeginSearchUrlHook([this](const QString &url, bool isNextPage, bool isSearchKeyword,
                                                         bool isFromFilter, Search::SiteType site,
                                                         const QString &searchType, bool isLoop) {
            m_calls << UrlCall{url, isNextPage, isSearchKeyword, isFromFilter, int(site), searchType, isLoop};
            return 700 + m_calls.size();
        });
        // A keyword was searched: an empty page searches it again.
        Search::Instance()->searchTextAndSource(QStringLiteral("rain"), Search::SiteYouTube, false);
    }

    void cleanupTestCase() { SearchResultsPage::releaseSearchController(m_wrapper); }

    void init() { m_calls.clear(); }

    void cleanup() { flushDeferredDeletions(); }

    void construction()
    {
        SearchPages pages;
        QSignalSpy loaded(pages.previewView(), &QWebEngineView::loadFinished);
        QCOMPARE(pages.objectName(), QStringLiteral("SearchPages"));
        QCOMPARE(pages.size(), QSize(664, 883));
        auto *layout = qobject_cast<QVBoxLayout *>(pages.layout());
        QVERIFY(layout);
        QCOMPARE(layout->objectName(), QStringLiteral("verticalLayout"));
        QCOMPARE(layout->spacing(), 0);
        QCOMPARE(layout->contentsMargins(), QMargins());

        const QStringList names{"archiveSearchListWd",    "foursharedSearchListWd", "instagramSearchListWd",
                                "jamendoSearchListWd",    "soundcloundSearchListWd", "unknownSearchListWd",
                                "youtubeSearchListWd",    "tiktokSearchListWd",     "zorvikSearchListWd"};
        const QList<int> sites{3, 2, 6, 5, 4, 0, 1, 7, 8};
        QCOMPARE(layout->count(), 9);
        for (int i = 0; i < 9; ++i) {
            auto *page = qobject_cast<SearchPage *>(layout->itemAt(i)->widget());
            QVERIFY(page);
            QCOMPARE(page->objectName(), names.at(i));
            QCOMPARE(page->getSiteType(), sites.at(i));
            QCOMPARE(pages.pageOf(sites.at(i)), page);
            QVERIFY(page->isHidden());
            QCOMPARE(page->getItemParam(), pages.itemParam());
        }
        // The pages of the brand's sites have their tabs.
        QVERIFY(pages.pageOf(Search::SiteYouTube)->getCurrentCache());
        QVERIFY(pages.pageOf(Search::SiteInstagram)->getCurrentCache());

        QWebEngineView *view = pages.previewView();
        QCOMPARE(pages.itemParam()->webview.data(), view);
        QVERIFY(!pages.itemParam()->playingItem);
        QVERIFY(!pages.itemParam()->parsingItem);
        QCOMPARE(view->parentWidget(), &pages);
        QVERIFY(view->isHidden());
        QCOMPARE(view->minimumSize(), QSize(688, 284));
        QCOMPARE(view->maximumSize(), QSize(688, 284));
        // Nothing is made for the hidden view until a preview needs it.
        WebBridge *bridge = WebBridge::Instance();
        QVERIFY(!bridge->getPage(WebBridge::kPlayerPageId, false));
        QVERIFY(bridge->isWaitingForFirstUse(WebBridge::kPlayerPageId));
        QVERIFY(view->findChildren<QWebEnginePage *>().isEmpty());

        // The first preview makes the page in the view, loads it and then
        // hands it the preview.
        const QString markup = QStringLiteral("<p title='it\\'s'>first</p>");
        bridge->playOnline(markup);
        LinkWebEnginePage *player = bridge->getPage(WebBridge::kPlayerPageId, false);
        QVERIFY(player);
        QCOMPARE(view->page(), player);
        QVERIFY(view->page()->settings()->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));
        QCOMPARE(view->page()->backgroundColor(), QColor(Qt::black));
        QVERIFY(loaded.count() > 0 || loaded.wait(30000));
        QCOMPARE(loaded.first().first().toBool(), true);
        QVERIFY2(view->url().toString().endsWith(QLatin1String("/play.html")), qPrintable(view->url().toString()));
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(player, QStringLiteral("window.videoData")).toString(), markup, 30000);
        QVERIFY(!bridge->isWaitingForFirstUse(WebBridge::kPlayerPageId));
    }

    void useSource_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("site");
        QTest::addColumn<int>("index");
        QTest::newRow("youtube") << "youtube" << 1 << 0;
        QTest::newRow("jamendo") << "jamendo" << 5 << 1;
        QTest::newRow("fourshared") << "fourshared" << 2 << 2;
        QTest::newRow("soundcloud") << "soundcloud" << 4 << 3;
        QTest::newRow("youtube music") << "youtubeMusic" << 1 << 0;
        QTest::newRow("unknown") << "vimeo" << 1 << 0;
        QTest::newRow("letter case counts") << "Jamendo" << 1 << 0;
    }

    // A page's source list tells the container; the pages of site types 0
    // to 6 follow, the TikTok and adult-site pages keep their state.
    void useSource()
    {
        QFETCH(QString, source);
        QFETCH(int, site);
        QFETCH(int, index);
        SearchPages pages;
        pages.show();
        SearchPage *tiktok = pages.pageOf(Search::SiteTikTok);
        SearchPage *adult = pages.pageOf(Search::SiteAdult);
        tiktok->show();
        tiktok->sourceList->setIndex(4);
        adult->sourceList->setIndex(2);
        m_calls.clear();

        // The stop comes before any page acts.
        RecordingRow playing(Search::SiteYouTube, nullptr, nullptr, nullptr);
        QList<bool> pageShownAtStop;
        playing.whenStopPlaying = [&](RecordingRow *) {
            pageShownAtStop << pages.pageOf(site)->isVisible() << !m_calls.isEmpty();
        };
        pages.itemParam()->playingItem = &playing;

        emit pages.pageOf(Search::SiteSoundCloud)->sUseSource(source);
        pages.itemParam()->playingItem = nullptr;

        QCOMPARE(playing.calls, QStringList{"stopPlaying"});
        QCOMPARE(pageShownAtStop, (QList<bool>{false, false}));
        for (int each = Search::SiteNone; each <= Search::SiteInstagram; ++each) {
            SearchPage *page = pages.pageOf(each);
            QCOMPARE(page->isVisible(), each == site);
            QCOMPARE(page->sourceList->index(), index);
            QVERIFY(page->sourceList->isHidden());
        }
        QVERIFY(tiktok->isVisible());
        QCOMPARE(tiktok->sourceList->index(), 4);
        QVERIFY(adult->isHidden());
        QCOMPARE(adult->sourceList->index(), 2);
        // The chosen site's empty page searches the keyword there.
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.first().site, site);
    }

    // An empty YouTube page with a stored duration searches with its
    // filter.
    void useSourceWithFilter()
    {
        SearchPages pages;
        SearchPage *youtube = pages.pageOf(Search::SiteYouTube);
        youtube->onUseDurationAndDate(2, 0);
        m_calls.clear();
        pages.onUseSource(QStringLiteral("youtube"));
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.first().site, int(Search::SiteYouTube));
        QVERIFY(m_calls.first().isFromFilter);
        QCOMPARE(Search::Instance()->getCurrentDuration(), 2);
        QCOMPARE(Search::Instance()->getCurrentDate(), 0);
    }

    // A language change reaches the pages, not the container's form.
    void languageChange()
    {
        SearchPages pages;
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&pages, &change);
        QCOMPARE(pages.layout()->count(), 9);
    }

    // The view may sit in a row when the container goes; nothing is left
    // behind.
    void destruction()
    {
        auto pages = std::make_unique<SearchPages>();
        QPointer<QWebEngineView> view = pages->previewView();
        const QSharedPointer<BaseSearchItemObject::BaseItemParam> param = pages->itemParam();
        view->setParent(pages->pageOf(Search::SiteYouTube));
        pages.reset();
        flushDeferredDeletions();
        QVERIFY(!view);
        QVERIFY(!param->webview);
    }
};

SONGVANE_TEST_MAIN(TestSearchPages)
#include "tst_searchpages.moc"
