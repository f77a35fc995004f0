// A keyword search end to end: the search controller asks our download
// library, which reads the development server's sample site (served by this
// test on 127.0.0.1), and the results page of the site shows the answer's
// hits as rows.
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchListItemWd.h"
#include "search/page/SearchLoadingWd.h"
#include "search/page/SearchPage.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/SampleSiteRoutes.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>

// The real download library is loaded here, so the server, the redirected origin and the wrapper
// are set up once in initTestCase() and torn down once at the end.
class TestSearchPageLibrary : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TestHttpServer m_sites;
    Quarrioutil *m_wrapper = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QVERIFY2(QFile::exists(QuarrioFunctions::defaultLibraryPath()), "the download library is not built");
        installSampleSiteRoutes(m_sites);
        QVERIFY(m_sites.listen(true));
        // Set once the server is listening and before the wrapper exists, so the library is
        // pointed at the local sample site from its first request on.
        Endpoints::setOrigin(Endpoints::Sites, m_sites.url() + "/sites");
        QVERIFY(QDir().mkpath(m_dir.filePath("data")));
        m_wrapper = new Quarrioutil;
        QVERIFY(m_wrapper->isLibraryLoaded());
        m_wrapper->CheckUpdateYoutbueDl(m_dir.filePath("data") + "\"" + QCoreApplication::applicationDirPath()
                                        + "/../Resources/python3.zip");
        Search::Instance()->setDeliveryDelayMs(50);
    }

    void cleanupTestCase()
    {
        // The search controller is stopped first, while the wrapper still exists; the wrapper's
        // own work is ended next, and it is deleted last.
        Search::Instance()->stop();
        m_wrapper->TerminationAll();
        delete m_wrapper;
    }

    void keywordSearchShowsRows()
    {
        QSharedPointer<BaseSearchItemObject::BaseItemParam> param(new BaseSearchItemObject::BaseItemParam);
        SearchPage page;
        page.setSearchPageInfo(Search::SiteSoundCloud, param);
        page.createSearchCacheList(Search::SiteSoundCloud);
        page.resize(664, 778);
        // The spy is connected before beginSearch(), so the first answer cannot slip past it and
        // the counts 1 and 2 below stand for the first and the second page.
        QSignalSpy answers(Search::Instance(), &Search::sSearchResult);

        Search::Instance()->beginSearch(QStringLiteral("sample"), Search::SiteSoundCloud, QStringLiteral("Videos"));
        QVERIFY(!page.isHidden());
        QVERIFY(page.getRequestId() >= 0);
        QVERIFY(!page.loadingWd->isHidden());
        // The checks above look at the waiting state, so they have to stay before this line: it
        // runs the event loop, up to 60 seconds, until the answer has arrived and the loading
        // panel is gone.
        QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 1, 60000);

        SearchCache *cache = page.getCurrentCache();
        QCOMPARE(cache->getItemCnt(), 20);
        QCOMPARE(page.getCurrentList()->count(), 20);
        auto *first = qobject_cast<SearchListItemWd *>(page.getCurrentList()->itemWidget(page.getCurrentList()->item(0)));
        QVERIFY(first);
        QCOMPARE(first->url, QStringLiteral("https://soundcloud.com/watch?v=cafe-nihon"));
        QVERIFY(!first->title.isEmpty());
        QVERIFY(!cache->nextPageUrl.isEmpty());
        QVERIFY(page.loadingWd->isHidden());
        QCOMPARE(page.getBatchState(), int(SearchPage::BatchResults));
        QCOMPARE(m_sites.requestCount("/sites/soundcloud.com/search/sounds"), 1);

        // The end of the list asks the library for the next page.
        for (int i = 0; i < 20 && page.getCurrentList()->count() == 20 && !page.isPageRequestPending(); ++i)
            page.onListWidgetScrollBarMax();
        // The loop above also stops after 20 tries or once the row count changes. This check makes
        // sure it ended because a request went out.
        QVERIFY(page.isPageRequestPending());
        QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 2, 60000);
        QVERIFY(!page.isPageRequestPending());
        QVERIFY(cache->getItemCnt() > 20);
        // The first 20 rows stay in place and the second page's row comes after them.
        QCOMPARE(page.getCurrentList()->count(), 21);
    }
};

SONGVANE_TEST_MAIN(TestSearchPageLibrary)
#include "tst_searchpagelibrary.moc"
