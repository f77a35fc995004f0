// The middle area's pages: which page and menu button each flag shows, the
// list of recorded visits and the title bar's back and forward hints, the
// sites guide on the first visit, the menu, the start-up steps and timers,
// the geometry of its two columns and the shutdown. The sites page shows the
// site browser's web view (SONGVANE_TEST_NEEDS_DISPLAY).
#include "browser/CookiesManage.h"
#include "browser/WebBridge.h"
#include "core/Config.h"
#include "core/FileHelpers.h"
#include "core/FirstPaint.h"
#include "core/InitSkin.h"
#include "core/LinkTranslatorManage.h"
#include "downloads/DownloadedMainWd.h"
#include "downloads/DownloadingWd.h"
#include "engine/Search.h"
#include "mainwindow/MainMidWidget.h"
#include "mainwindow/MusicHomePage.h"
#include "mainwindow/Pages.h"
#include "tests/engine/FakeLibraryModel.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/AutoCloseFloatTip.h"
#include "widgets/MenuButton.h"
#include "widgets/WindowShadow.h"

#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <memory>

namespace {

using Switches = QVector<QPair<int, bool>>;

// Waits end when what they wait for happens; the bound only ends one that
// never comes. A loaded machine takes tens of seconds for a library read,
// a window's exposure or a page that take milliseconds here.
constexpr int kWait = 60000;

const char *const kPages[] = {"mid_home_page",     "mid_search_home",       "mid_search_page",
                              "mid_siteswd",       "mid_downloadingwd",     "main_downloadedwd",
                              "mid_topage_wd",     "mid_products_page_wd",  "mid_erase_watermark_page"};
const char *const kButtons[] = {"mid_homebtn",        "mid_searchbtn",     "mid_sitesbtn",     "mid_prodsbtn",
                                "mid_downloadingbtn", "mid_downloadedbtn", "mid_eraserbtn"};

} // namespace

Q_DECLARE_METATYPE(Switches)

class TestMidAreaPages : public QObject
{
    Q_OBJECT

private:
    FakeLibraryModel m_world;
    std::unique_ptr<MainMidWidget> m_mid;

    QWidget *child(const char *name) const { return m_mid->findChild<QWidget *>(QLatin1String(name)); }

    // The pages shown in the right area.
    QStringList shownPages() const
    {
        QStringList shown;
        for (const char *name : kPages) {
            if (child(name) && child(name)->isVisibleTo(m_mid.get()))
                shown << QLatin1String(name);
        }
        return shown;
    }
    QStringList checkedButtons() const
    {
        QStringList checked;
        for (const char *name : kButtons) {
            if (qobject_cast<QAbstractButton *>(child(name))->isChecked())
                checked << QLatin1String(name);
        }
        return checked;
    }
    static int bridgePage() { return WebBridge::Instance()->currentPageId(); }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        // The pages' tips are placed as where a compositing manager shows
        // their shadow, whether the test's X server has one or not
        // (widgets_windowsonscreen shows them without).
        WindowShadow::setCompositing(WindowShadow::Compositing::Running);
        m_world.startWrapper();
        WebBridge::initWebBridge(nullptr);
        MainMidWidget::setStartDelays(0, 0);
    }

    void init()
    {
        Config::Instance()->setShowSitesDownloadTip(false);
        m_mid = std::make_unique<MainMidWidget>();
    }

    void cleanup()
    {
        m_world.fake.waitIdle();
        m_mid.reset();
        DataManage::DeleteInstance();
    }

    void cleanupTestCase()
    {
        QVERIFY(m_world.stopWrapper());
    }

    // The main window's middle area makes its pages when needed: the two
    // download views at the library's read at start, the others at the
    // area's first show or their first use, showing the page of the latest
    // switch (with the search mode of that switch).
    void pagesMadeWhenNeeded_data()
    {
        QTest::addColumn<int>("use");
        QTest::addColumn<bool>("allMade");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("the library read at start") << 0 << false << QStringList{};
        QTest::newRow("a switch") << 1 << true << QStringList{"main_downloadedwd"};
        QTest::newRow("search results") << 2 << true << QStringList{"mid_search_page"};
        QTest::newRow("a download view asked for") << 3 << false << QStringList{};
        QTest::newRow("the library handed over") << 4 << false << QStringList{};
        QTest::newRow("the area's first show") << 5 << true << QStringList{"mid_home_page"};
        QTest::newRow("the home page's search type") << 6 << true << QStringList{"mid_home_page"};
    }

    void pagesMadeWhenNeeded()
    {
        QFETCH(int, use);
        QFETCH(bool, allMade);
        QFETCH(QStringList, shown);

        m_mid.reset();
        DataManage::DeleteInstance();
        m_mid = std::make_unique<MainMidWidget>(nullptr, MainMidWidget::PagesBuild::WhenNeeded);
        QVERIFY(!m_mid->hasPages());
        QVERIFY(!m_mid->hasDownloadViews());
        for (const char *name : kPages)
            QVERIFY2(!child(name), name);
        QCOMPARE(checkedButtons(), QStringList{"mid_homebtn"});
        QCOMPARE(m_mid->currentPageId(), int(MainMidWidget::Home));

        switch (use) {
        case 0:
            QTRY_VERIFY_WITH_TIMEOUT(!m_mid->findChild<QTimer *>(QStringLiteral("midLibraryLoadTimer")), kWait);
            break;
        case 1:
            m_mid->onSwitchToPage(MainMidWidget::Downloaded, true);
            break;
        case 2:
            m_mid->m_searchMode = 1;
            m_mid->onToPage(MainMidWidget::Search);
            m_mid->m_searchMode = 0;
            break;
        case 3:
            QVERIFY(m_mid->downloadingWd());
            QCOMPARE(m_mid->downloadingWd(), m_mid->findChild<DownloadingWd *>(QStringLiteral("mid_downloadingwd")));
            QCOMPARE(m_mid->downloadedWd(),
                     m_mid->findChild<DownloadedMainWd *>(QStringLiteral("main_downloadedwd")));
            break;
        case 4:
            m_mid->onAllLibraryData({});
            break;
        case 5:
            m_mid->show();
            break;
        case 6:
            QCOMPARE(m_mid->getSearchType(), QStringLiteral("Videos"));
            break;
        }
        QVERIFY(m_mid->hasDownloadViews());
        QCOMPARE(m_mid->hasPages(), allMade);
        QCOMPARE(bool(child("mid_home_page")), allMade);
        QCOMPARE(shownPages(), shown);
        // Made once, and no more than asked for: the library read at start
        // and the turns after it make nothing more.
        QWidget *downloading = child("mid_downloadingwd");
        QTRY_VERIFY_WITH_TIMEOUT(!m_mid->findChild<QTimer *>(QStringLiteral("midLibraryLoadTimer")), kWait);
        QCoreApplication::processEvents();
        QCOMPARE(child("mid_downloadingwd"), downloading);
        QCOMPARE(m_mid->findChildren<DownloadingWd *>().size(), 1);
        QCOMPARE(m_mid->hasPages(), allMade);
        QCOMPARE(m_mid->findChildren<MusicHomePage *>().size(), allMade ? 1 : 0);
    }

    // In a start-up whose window is painted late (a loaded machine), the
    // download views are made for the library read at start all the same,
    // before the account and the library can report anything to them; the
    // read itself waits for the paint. The paint that comes after makes
    // none of the other pages.
    void downloadViewsComeBeforeTheLibraryWhenThePaintIsLate()
    {
        m_mid.reset();
        DataManage::DeleteInstance();
        FirstPaint::expect();
        auto window = std::make_unique<QWidget>();
        FirstPaint::watch(window.get());
        m_mid = std::make_unique<MainMidWidget>(nullptr, MainMidWidget::PagesBuild::WhenNeeded);
        QSignalSpy reads(DataManage::Instance(), &DataManage::sLibraryDataGetAllLibrary);
        QVERIFY(!m_mid->hasDownloadViews());
        QTRY_VERIFY_WITH_TIMEOUT(!m_mid->findChild<QTimer *>(QStringLiteral("midLibraryLoadTimer")), kWait);
        QVERIFY(m_mid->hasDownloadViews());
        QVERIFY(FirstPaint::isAwaited());
        QCOMPARE(reads.count(), 0);

        window.reset();
        QVERIFY(!FirstPaint::isAwaited());
        QTRY_COMPARE_WITH_TIMEOUT(reads.count(), 1, kWait);
        // Handed over now, it runs after what waited for the paint.
        bool waitedRan = false;
        FirstPaint::whenPainted(this, [&waitedRan] { waitedRan = true; });
        QTRY_VERIFY_WITH_TIMEOUT(waitedRan, kWait);
        QCoreApplication::processEvents();
        QVERIFY(!m_mid->hasPages());
        QVERIFY(!child("mid_home_page"));
    }

    // Pages made at the area's first show hear what they missed while they
    // did not exist, as pages made at once heard it then: the language
    // installed meanwhile (the title bar installs one at the window's first
    // show), reaching the download views and the other pages alike, and the
    // products page that came due, which then waits for its board's first
    // show or its first use. Without either, nothing is replayed.
    void pagesMadeOnFirstShowHearWhatTheyMissed_data()
    {
        QTest::addColumn<bool>("language");
        QTest::addColumn<bool>("productsDue");
        QTest::newRow("nothing") << false << false;
        QTest::newRow("a language") << true << false;
        QTest::newRow("the products page due") << false << true;
        QTest::newRow("both") << true << true;
    }

    void pagesMadeOnFirstShowHearWhatTheyMissed()
    {
        QFETCH(bool, language);
        QFETCH(bool, productsDue);
        auto startAllWidth = [this] {
            auto *button = m_mid->findChild<QPushButton *>(QStringLiteral("downloading_startallBtn"));
            return button && button->minimumWidth() == button->maximumWidth() ? button->maximumWidth() : -1;
        };
        auto homeTip = [this] {
            auto *tip = m_mid->findChild<QLabel *>(QStringLiteral("howToDownloadTip"));
            return tip ? tip->text() : QStringLiteral("(none)");
        };
        WebBridge *bridge = WebBridge::Instance();
        const int products = MainMidWidget::Products;
        bridge->closePage(products);
        // What pages made at once show after the same events.
        LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("en"));
        const int widthAtOnce = startAllWidth();
        QVERIFY(widthAtOnce > 0);
        const QString tipAtOnce = homeTip();
        QVERIFY(!tipAtOnce.isEmpty());
        {
            MusicHomePage untold;
            auto *tip = untold.findChild<QLabel *>(QStringLiteral("howToDownloadTip"));
            QVERIFY(tip && tip->text() != tipAtOnce);
        }

        m_mid.reset();
        DataManage::DeleteInstance();
        m_mid = std::make_unique<MainMidWidget>(nullptr, MainMidWidget::PagesBuild::WhenNeeded);
        if (language)
            LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("en"));
        if (productsDue) {
            QTimer *due = m_mid->findChild<QTimer *>(QStringLiteral("midProductsPageTimer"));
            QVERIFY(due);
            due->start(0);
            QTRY_VERIFY_WITH_TIMEOUT(!m_mid->findChild<QTimer *>(QStringLiteral("midProductsPageTimer")), kWait);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_mid->findChild<QTimer *>(QStringLiteral("midLibraryLoadTimer")), kWait);
        QVERIFY(!m_mid->hasPages());
        QVERIFY(!bridge->isWaitingForFirstUse(products));

        m_mid->resize(900, 600);
        m_mid->show();
        QVERIFY(m_mid->hasPages());
        QCOMPARE(startAllWidth(), language ? widthAtOnce : -1);
        // The home page's tip reads the form's text until told a language.
        QCOMPARE(homeTip() == tipAtOnce, language);
        // Its board hidden, the products page waits, made by nothing yet.
        QCOMPARE(bridge->isWaitingForFirstUse(products), productsDue);
        QVERIFY(!bridge->getPage(products, false));
        bridge->closePage(products);
    }

    void history_data()
    {
        QTest::addColumn<Switches>("switches");
        QTest::addColumn<QVector<int>>("queue");
        // The hints of the last switch; empty when none was sent.
        QTest::addColumn<QVariantList>("hints");
        const int home = MainMidWidget::Home, sites = MainMidWidget::Sites, down = MainMidWidget::Downloading;
        QTest::newRow("home, sites, home recorded")
            << Switches{{home, true}, {sites, true}, {home, true}} << QVector<int>{sites, home}
            << QVariantList{true, false};
        QTest::newRow("unrecorded to the first of two")
            << Switches{{home, true}, {sites, true}, {home, false}} << QVector<int>{home, sites}
            << QVariantList{false, true};
        QTest::newRow("unrecorded to the last of two")
            << Switches{{home, true}, {sites, true}, {sites, false}} << QVector<int>{home, sites}
            << QVariantList{true, false};
        QTest::newRow("unrecorded to a page not in the list")
            << Switches{{home, true}, {sites, true}, {down, false}} << QVector<int>{home, sites} << QVariantList{};
        QTest::newRow("the same page twice") << Switches{{down, true}, {down, true}} << QVector<int>{down}
                                             << QVariantList{false, false};
        QTest::newRow("a middle page again")
            << Switches{{home, true}, {sites, true}, {down, true}, {sites, true}}
            << QVector<int>{home, down, sites} << QVariantList{true, false};
        QTest::newRow("float tips only") << Switches{{home, true}, {0x10, true}} << QVector<int>{home}
                                         << QVariantList{};
    }

    void history()
    {
        QFETCH(Switches, switches);
        QFETCH(QVector<int>, queue);
        QFETCH(QVariantList, hints);
        // Construction's switch is not recorded.
        QVERIFY(m_mid->pageHistory().isEmpty());
        QSignalSpy pre(m_mid.get(), &MainMidWidget::hasPreQueue);
        QSignalSpy back(m_mid.get(), &MainMidWidget::hasBackQueue);
        for (const QPair<int, bool> &step : switches) {
            pre.clear();
            back.clear();
            m_mid->onSwitchToPage(step.first, step.second);
        }
        QCOMPARE(m_mid->pageHistory(), queue);
        if (hints.isEmpty()) {
            QVERIFY(pre.isEmpty());
            QVERIFY(back.isEmpty());
        } else {
            QCOMPARE(pre.size(), 1);
            QCOMPARE(back.size(), 1);
            QCOMPARE((QVariantList{pre.first().first(), back.first().first()}), hints);
        }
    }

    void pagesAndButtons_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("searchMode");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("Home") << 0x1 << 0 << QStringList{"mid_home_page"} << QStringList{"mid_homebtn"};
        QTest::newRow("Search, start page") << 0x2 << 0 << QStringList{"mid_search_home"}
                                            << QStringList{"mid_searchbtn"};
        QTest::newRow("Search, results") << 0x2 << 1 << QStringList{"mid_search_page"}
                                         << QStringList{"mid_searchbtn"};
        QTest::newRow("Sites") << 0x4 << 0 << QStringList{"mid_siteswd"} << QStringList{"mid_sitesbtn"};
        QTest::newRow("Downloading") << 0x80 << 0 << QStringList{"mid_downloadingwd"}
                                     << QStringList{"mid_downloadingbtn"};
        QTest::newRow("WebFrame") << 0x100 << 0 << QStringList{"mid_topage_wd"} << QStringList{"mid_searchbtn"};
        QTest::newRow("Downloaded") << 0x1000 << 0 << QStringList{"main_downloadedwd"}
                                    << QStringList{"mid_downloadedbtn"};
        QTest::newRow("Products") << 0x2000 << 0 << QStringList{"mid_products_page_wd"}
                                  << QStringList{"mid_prodsbtn"};
        QTest::newRow("Products with another bit") << 0x2080 << 0 << QStringList{"mid_downloadingwd"}
                                                   << QStringList{"mid_downloadingbtn"};
        QTest::newRow("SearchAssociate") << 0x10000 << 0 << QStringList{} << QStringList{};
        QTest::newRow("an unknown flag") << 0x400 << 1 << QStringList{} << QStringList{};
    }

    void pagesAndButtons()
    {
        QFETCH(int, flag);
        QFETCH(int, searchMode);
        QFETCH(QStringList, pages);
        QFETCH(QStringList, buttons);
        m_mid->m_searchMode = searchMode;
        m_mid->onSwitchToPage(flag, true);
        QCOMPARE(shownPages(), pages);
        QCOMPARE(checkedButtons(), buttons);
        QCOMPARE(m_mid->currentPageId(), flag);
        // Every flag but the two search drop-downs names the bridge's page.
        QCOMPARE(bridgePage(), flag == 0x10000 ? MainMidWidget::Home : flag);
    }

    void searchHistoryAndTipsOnlyLeaveTheBridge()
    {
        m_mid->onSwitchToPage(MainMidWidget::Downloaded, true);
        QCOMPARE(bridgePage(), int(MainMidWidget::Downloaded));

        // 0x10 changes nothing at all.
        QSignalSpy pre(m_mid.get(), &MainMidWidget::hasPreQueue);
        m_mid->onSwitchToPage(0x10, true);
        QCOMPARE(shownPages(), QStringList{"main_downloadedwd"});
        QCOMPARE(checkedButtons(), QStringList{"mid_downloadedbtn"});
        QCOMPARE(bridgePage(), int(MainMidWidget::Downloaded));
        QVERIFY(pre.isEmpty());

        // The search history hides every page and unchecks every button.
        m_mid->onSwitchToPage(MainMidWidget::SearchHistory, false);
        QCOMPARE(shownPages(), QStringList{});
        QCOMPARE(checkedButtons(), QStringList{});
        QCOMPARE(bridgePage(), int(MainMidWidget::Downloaded));
    }

    void floatTipsCloseOnEverySwitch()
    {
        Config::Instance()->setFirstShowHowtoDownloadTooltip(0);
        Config::Instance()->setFirstShowBatchDownloadTooltip(0);
        AutoCloseFloatTip::showHowToDownloadToolTip(QPoint(10, 10));
        AutoCloseFloatTip::showBatchDownloadToolTip(QPoint(10, 10));
        QVERIFY(AutoCloseFloatTip::msgBoxHowToDownloadTooltip);
        QVERIFY(AutoCloseFloatTip::msgBoxBatchDownloadTooltip);
        m_mid->onSwitchToPage(0x10, false);
        QVERIFY(!AutoCloseFloatTip::msgBoxHowToDownloadTooltip);
        QVERIFY(!AutoCloseFloatTip::msgBoxBatchDownloadTooltip);
    }

    void sitesGuideOnTheFirstVisit()
    {
        Config::Instance()->setShowSitesDownloadTip(true);
        Config::Instance()->setFirstShowHowtoDownloadTooltip(0);
        m_mid->resize(900, 600);
        m_mid->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_mid.get(), kWait));

        m_mid->onSwitchToPage(MainMidWidget::Sites, false);
        QCOMPARE(Config::Instance()->getShowSitesDownloadTip(), false);
        QCOMPARE(m_mid->helpGuideRequests(), 1);
        // The how-to tip points at the middle area's top right corner.
        AutoCloseFloatTip *tip = AutoCloseFloatTip::msgBoxHowToDownloadTooltip;
        QVERIFY(tip);
        QWidget *pointer = tip->findChild<QWidget *>(QStringLiteral("triWidgetMid"));
        QVERIFY(pointer);
        QCOMPARE(tip->pos() + QPoint(pointer->x() + 20, 0), m_mid->mapToGlobal(QPoint(900 - 8, 0)));

        m_mid->onSwitchToPage(MainMidWidget::Home, true);
        m_mid->onSwitchToPage(MainMidWidget::Sites, true);
        QCOMPARE(m_mid->helpGuideRequests(), 1);
    }

    void menu()
    {
        const QStringList titles{"Home", "Search", "Browse", "Products", "Erase Watermark", "Downloading",
                                 "Downloaded"};
        QStringList shown;
        for (const char *name : {"mid_homebtn", "mid_searchbtn", "mid_sitesbtn", "mid_prodsbtn", "mid_eraserbtn",
                                 "mid_downloadingbtn", "mid_downloadedbtn"})
            shown << child(name)->findChild<QLabel *>(QStringLiteral("title"))->text();
        QCOMPARE(shown, titles);
        QVERIFY(child("mid_eraserbtn")->isHidden());
        QVERIFY(child("mid_download_number")->isHidden());
        QVERIFY(!qobject_cast<QLabel *>(child("ai_label"))->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(checkedButtons(), QStringList{"mid_homebtn"});

        const int events = analyticsEvents().size();
        qobject_cast<QAbstractButton *>(child("mid_sitesbtn"))->click();
        qobject_cast<QAbstractButton *>(child("mid_prodsbtn"))->click();
        qobject_cast<QAbstractButton *>(child("mid_downloadingbtn"))->click();
        qobject_cast<QAbstractButton *>(child("mid_eraserbtn"))->click();
        qobject_cast<QAbstractButton *>(child("mid_searchbtn"))->click();
        QCOMPARE(analyticsEvents().mid(events), (QStringList{"browse_view", "product_view"}));
        QCOMPARE(m_mid->pageHistory(), (QVector<int>{0x4, 0x2000, 0x80, 0x2}));
        QCOMPARE(shownPages(), QStringList{"mid_search_home"});
    }

    void relaysAndSearchType()
    {
        auto *home = m_mid->findChild<MusicHomePage *>(QStringLiteral("mid_home_page"));
        QSignalSpy keyword(m_mid.get(), &MainMidWidget::searchKeyword);
        QSignalSpy update(m_mid.get(), &MainMidWidget::updateSearchKeyWord);
        emit home->searchKeywordOrUrl(QStringLiteral("song"));
        emit home->updateSearchKeyWord(QStringLiteral("song"));
        Pages::Instance()->searchPlaylistUrl(QStringLiteral("https://list.example/1"));
        QCOMPARE(keyword.size(), 1);
        QCOMPARE(keyword.first().first().toString(), QStringLiteral("song"));
        QCOMPARE(update.size(), 2);
        QCOMPARE(update.last().first().toString(), QStringLiteral("https://list.example/1"));

        QCOMPARE(m_mid->getSearchType(), QStringLiteral("Videos"));
        home->typeButtons().first()->click();
        QCOMPARE(m_mid->getSearchType(), QStringLiteral("Music"));

        // Switches asked for elsewhere.
        Pages::Instance()->gotoDownloaded();
        QCOMPARE(m_mid->currentPageId(), int(MainMidWidget::Downloaded));
        Pages::Instance()->gotoHome();
        QCOMPARE(m_mid->currentPageId(), int(MainMidWidget::Home));
        emit CookiesManage::Instance()->toPage(MainMidWidget::Sites);
        QCOMPARE(m_mid->currentPageId(), int(MainMidWidget::Sites));
        QVERIFY(m_mid->pageHistory().isEmpty());
    }

    void construction()
    {
        m_mid.reset();
        DataManage::DeleteInstance();
        MainMidWidget::setStartDelays(500, 0);
        QSignalSpy scripts(WebBridge::Instance(), &WebBridge::toRunJs);
        m_mid = std::make_unique<MainMidWidget>();
        MainMidWidget::setStartDelays(0, 0);

        QCOMPARE(g_midWindow, m_mid.get());
        QCOMPARE(DataManage::Instance()->mainWin(), m_mid->window());
        // The country goes to the user page in the event loop's first turn.
        const QVariantList countryScript{16, QStringLiteral("window.countryInfo('%1');").arg(country_code())};
        QVERIFY(!scripts.contains(countryScript));
        QTimer *country = m_mid->findChild<QTimer *>(QStringLiteral("midCountryInfoTimer"));
        QVERIFY(country && country->isActive() && country->isSingleShot());
        QCOMPARE(country->interval(), 0);
        QCOMPARE(bridgePage(), int(MainMidWidget::Home));
        QCOMPARE(shownPages(), QStringList{"mid_home_page"});

        QTimer *products = m_mid->findChild<QTimer *>(QStringLiteral("midProductsPageTimer"));
        QVERIFY(products && products->isActive() && products->isSingleShot());
        QCOMPARE(products->interval(), 5000);
        // The account and then the library, half a second after start:
        // looked at now, as on a loaded machine the waits below may outlast
        // that half second.
        QPointer<QTimer> library = m_mid->findChild<QTimer *>(QStringLiteral("midLibraryLoadTimer"));
        QVERIFY(library && library->isActive());
        QCOMPARE(library->interval(), 500);
        QSignalSpy loaded(DataManage::Instance(), &DataManage::sAllLibraryData);
        // The web engine's cookie store is followed from the engine's start
        // on (the area starts no engine of its own), and its cookies reach
        // the sites.
        WebBridge::webProfile();
        QTRY_VERIFY_WITH_TIMEOUT(scripts.contains(countryScript), kWait);
        QNetworkCookie cookie("SID", "started");
        cookie.setDomain(QStringLiteral(".cookies.example"));
        cookie.setPath(QStringLiteral("/"));
        emit QWebEngineProfile::defaultProfile()->cookieStore()->cookieAdded(cookie);
        QString held;
        QVERIFY(CookiesManage::Instance()->getCookieInfo(QStringLiteral("cookies.example"))->cookies(held));
        QCOMPARE(held, QStringLiteral("SID=started"));
        QVERIFY(m_mid->checkTimer().isActive());
        QVERIFY(!m_mid->checkTimer().isSingleShot());
        QCOMPARE(m_mid->checkTimer().interval(), 60000);

        if (library)
            library->start(0);
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kWait);

        // The single shots go with the widget.
        QPointer<QTimer> pending(products);
        m_mid.reset();
        QVERIFY(pending.isNull());
    }

    void geometry_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("form size") << QSize(693, 487);
        QTest::newRow("large") << QSize(1400, 900);
        QTest::newRow("small") << QSize(400, 300);
    }

    void geometry()
    {
        QFETCH(QSize, size);
        m_mid->resize(size);
        m_mid->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_mid.get(), kWait));
        const QRect left = child("mid_leftwd")->geometry();
        const QRect right = child("mid_rightwd")->geometry();
        QCOMPARE(left.topLeft(), QPoint(0, 0));
        QCOMPARE(left.bottom(), size.height() - 1);
        QCOMPARE(right.left(), left.right() + 1);
        QCOMPARE(right.right(), size.width() - 2);
        QCOMPARE(right.bottom(), size.height() - 1);
        for (const char *name : kPages)
            QCOMPARE(child(name)->geometry(), QRect(QPoint(0, 0), right.size()));
    }

    void shutdown()
    {
        Search::Instance()->downloadThumbnail(QString());
        QVERIFY(Search::Instance()->QThread::isRunning());
        WebBridge::Instance()->registerPage(77, new QObject);
        QPointer<MainMidWidget> mid(m_mid.release());
        mid->deleteLaters();
        QVERIFY(Search::Instance()->isFinished());
        QVERIFY(WebBridge::Instance()->pageIds().isEmpty());
        QVERIFY(mid);
        QTRY_VERIFY_WITH_TIMEOUT(mid.isNull(), kWait);
        QCOMPARE(g_midWindow, nullptr);
    }

    void backAndForwardWithoutAPage()
    {
        m_mid->onSwitchToPage(MainMidWidget::Downloaded, true);
        const QVector<int> queue = m_mid->pageHistory();
        m_mid->onSwitchPrePage();
        m_mid->onSwitchNextPage();
        QCOMPARE(m_mid->pageHistory(), queue);
        QCOMPARE(m_mid->currentPageId(), int(MainMidWidget::Downloaded));
    }
};

SONGVANE_TEST_MAIN(TestMidAreaPages)
#include "tst_midareapages.moc"
