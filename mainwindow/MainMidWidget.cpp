/*
 * Runs the main area: a column of menu buttons on the left and a stack of pages on the right, one
 * shown at a time. Page changes go through onSwitchToPage(), which records the page id, checks the
 * matching button and has showCurrentPage() set what is visible. Pages are built late and in two
 * lots, the download views and the rest; pages() and downloadViews() build what they return, while
 * m_pages read directly may still hold null. Signals from the web bridge, the parser, the download
 * model and Pages end in slots here, and answers return to web pages as scripts through
 * WebBridge::runJs().
 */
#include "mainwindow/MainMidWidget.h"
#include "ui_MainMidWidget.h"

#include "account/User.h"
#include "browser/CookiesManage.h"
#include "browser/EraseWatermarkWd.h"
#include "browser/JsString.h"
#include "browser/LinkWebBrowser.h"
#include "browser/LinkWebBoard.h"
#include "browser/MulLinkWebBrowser.h"
#include "browser/WebBridge.h"
#include "browser/WebFunctions.h"
#include "core/AppColor.h"
#include "core/AppInfo.h"
#include "core/AppUrl.h"
#include "core/Config.h"
#include "core/FileHelpers.h"
#include "core/FirstPaint.h"
#include "core/GAnalytics.h"
#include "core/LinkTranslatorManage.h"
#include "core/StoragePath.h"
#include "downloads/DownloadedMainWd.h"
#include "downloads/DownloadingWd.h"
#include "engine/DataManage.h"
#include "engine/PlaylistLoadMananger.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "lyrics/LRCUrlConfig.h"
#include "search/page/SearchHome.h"
#include "search/page/SearchPages.h"
#include "mainwindow/HowToDownload10.h"
#include "mainwindow/HowToDownloadForSites10.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MusicHomePage.h"
#include "mainwindow/Pages.h"
#include "settings/SettingDialog.h"
#include "settings/Upgrade.h"
#include "widgets/AutoCloseFloatTip.h"
#include "widgets/BallWd.h"
#include "widgets/DialogPlacement.h"
#include "widgets/DownloadCompleteTips.h"
#include "widgets/FolderChooser.h"
#include "widgets/MenuButton.h"
#include "widgets/ModalAnswer.h"
#include "widgets/OpenFrameWebview.h"
#include "widgets/OwnedSingleShot.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QResizeEvent>
#include <QUrl>

MainMidWidget *g_midWindow = nullptr;

namespace {

int s_libraryLoadDelayMs = 500;
int s_missingFilesCheckDelayMs = 1000;
int s_pageFrameDelayMs = 1200;
const int kProductsPageDelayMs = 5000;
const int kCheckInvalidFilesMs = 60000;

// Result codes of a parse that needs a log-in on the site.
bool needsSiteLogin(const QString &error)
{
    return error == QLatin1String("10003") || error == QLatin1String("100032");
}

// The macro only marks the texts for translation and leaves them in English; initMenuButtons()
// translates them under the same "MainMidWidget" context each time it runs, so a change of
// language reaches them. Another context there would find no translation.
const char *const kHomeTitle = QT_TRANSLATE_NOOP("MainMidWidget", "Home");
const char *const kBrowseTitle = QT_TRANSLATE_NOOP("MainMidWidget", "Browse");
const char *const kSearchTitle = QT_TRANSLATE_NOOP("MainMidWidget", "Search");
const char *const kProductsTitle = QT_TRANSLATE_NOOP("MainMidWidget", "Products");
const char *const kDownloadingTitle = QT_TRANSLATE_NOOP("MainMidWidget", "Downloading");
const char *const kEraseTitle = QT_TRANSLATE_NOOP("MainMidWidget", "Erase Watermark");
const char *const kDownloadedTitle = QT_TRANSLATE_NOOP("MainMidWidget", "Downloaded");

} // namespace

// The load delay is read once, in the constructor, so it has to be set before the widget is made.
// The check delay is read each time onLibraryChecked() runs.
void MainMidWidget::setStartDelays(int loadMs, int checkMs)
{
    s_libraryLoadDelayMs = loadMs;
    s_missingFilesCheckDelayMs = checkMs;
}

MainMidWidget::MainMidWidget(QWidget *parent, PagesBuild pagesBuild)
    : QWidget(parent)
    , ui(new Ui::MainMidWidget)
{
    // Set before anything else is built, so code called from the rest of this constructor already
    // finds the widget through the pointer, though only partly built.
    g_midWindow = this;

    // The first call: the download model becomes this widget's child.
    m_dataManage = DataManage::Instance(this);
    m_dataManage->setMainWin(window());
    m_quarrio = Quarrioutil::Instance();
    // Hooking the cookie store up would start the web engine (0.1-0.5 s of
    // the GUI thread), which this area needs only for a page it shows: the
    // store is followed from the engine's start on, whoever starts it, and
    // reports its cookies from there on.
    WebBridge::whenWebProfileStarts(this, [] { CookiesManage::Instance()->loadAllCookies(); });

    ui->setupUi(this);
    setObjectName(QStringLiteral("mainMidWd"));
    setMinimumSize(0, 0);
    // Made when needed, the download views are made by the library's read at
    // start and the other pages at the area's first show or first use.
    if (pagesBuild == PagesBuild::AtOnce)
        makePages();

    // Downloads fly to the Downloading button.
    m_ballWd = new BallWd(this);
    m_ballWd->init(ui->mid_downloadingbtn);

    ui->mid_prodsbtn->setVisible(AppUrl::Instance()->showProductTab());
    ui->mid_eraserbtn->hide();
    initMenuButtons(true);

    // The products page loads 5 s after start, or later when its board is
    // not shown by then: at its first show or its first use. A board not
    // made yet is told when it is made.
    startOwnedSingleShot(this, QStringLiteral("midProductsPageTimer"), kProductsPageDelayMs, [this] {
        if (m_pages.made)
            m_pages.products->loadUrlOnFirstUse(Products);
        else
            m_productsPageDue = true;
    });

    // These buttons share one slot that tells them apart by sender(). The Browse and Products
    // buttons have slots of their own, which also send an analytics event.
    for (MenuButton *button : {ui->mid_homebtn, ui->mid_searchbtn, ui->mid_downloadingbtn, ui->mid_downloadedbtn,
                               ui->mid_eraserbtn})
        connect(button, &QPushButton::clicked, this, &MainMidWidget::onSwitchBtnClicked);
    connect(ui->mid_sitesbtn, &QPushButton::clicked, this, &MainMidWidget::onSitesBtnClicked);
    connect(ui->mid_prodsbtn, &QPushButton::clicked, this, &MainMidWidget::onProductsBtnClicked);
    if (WebBridge *bridge = WebBridge::Instance())
        connect(bridge, &WebBridge::webJsNotify, this, &MainMidWidget::onWebJsNotify);
    if (m_quarrio) {
        connect(m_quarrio, &Quarrioutil::sParseUtubedlUrl, this, &MainMidWidget::onParseUtubedlUrl);
        connect(m_quarrio, &Quarrioutil::sRequestFromRemoteWwebServer, this,
                &MainMidWidget::onRequestFromRemoteWwebServer);
    }
    connect(m_dataManage, &DataManage::sAllTaskComplete, this, &MainMidWidget::onAllTaskFinished);
    connect(m_dataManage, &DataManage::sShowBallAnimation, this, &MainMidWidget::onShowBallAnimation);
    connect(m_dataManage, &DataManage::sViewSourceLink, this, &MainMidWidget::onViewSourceLink);
    connect(m_dataManage, &DataManage::sLibraryChecked, this, &MainMidWidget::onLibraryChecked);
    Pages *pages = Pages::Instance();
    connect(pages, &Pages::sBrowseFirstPage, this, &MainMidWidget::onViewBrowserFirstPage);
    connect(pages, &Pages::sSearchPlaylistUrl, this, &MainMidWidget::updateSearchKeyWord);
    connect(pages, &Pages::sOpenFrameUrl, this, &MainMidWidget::onOpenFrameUrl);
    connect(pages, &Pages::sGotoHome, this, &MainMidWidget::onGotoHome);
    connect(pages, &Pages::sGotoDownloaded, this, &MainMidWidget::onGotoDownloaded);
    connect(pages, &Pages::sGotoHelp, this, &MainMidWidget::toHelp);
    connect(pages, &Pages::sBrowseUrl, this, &MainMidWidget::onViewSourceLink);
    connect(User::Instance(), &User::sUserInfoUpdate, this, &MainMidWidget::onUserInfoUpdate);
    CookiesManage *cookies = CookiesManage::Instance();
    connect(cookies, &CookiesManage::toWebLogin, this, &MainMidWidget::onToWebLogin);
    connect(cookies, &CookiesManage::toPage, this, &MainMidWidget::onToPage);
    connect(cookies, &CookiesManage::toDownloadingWindow, this, &MainMidWidget::onGotoDownloading);

    // The pages follow the flag once they are made.
    m_inConstructor = true;
    // Only records Home as the current page and checks its button: m_inConstructor keeps
    // makePages() from running, and false keeps Home out of the page queue. When the pages are
    // built later, showCurrentPage() reads the stored id and shows Home.
    onSwitchToPage(Home, false);
    m_inConstructor = false;

    // The country goes to the user page in the event loop's first turn; the
    // script waits there for the page, which nothing makes before it is
    // asked for.
    startOwnedSingleShot(this, QStringLiteral("midCountryInfoTimer"), 0, [] {
        if (WebBridge *bridge = WebBridge::Instance())
            bridge->runJs(kUserPageId,
                          QStringLiteral("window.countryInfo(%1);").arg(JsString::singleQuote(country_code())));
    });

    // This timer, the products timer and the country timer belong to the widget and end with it.
    // The order inside matters: views first, then the account, then the library, so that no report
    // comes before there is a view to take it.
    startOwnedSingleShot(this, QStringLiteral("midLibraryLoadTimer"), s_libraryLoadDelayMs, [this] {
        // The download views follow the account and the library from their
        // first report on.
        if (!m_shuttingDown)
            makeDownloadViews();
        User::Instance()->init();
        // The library's read waits for the window's first frame: a long
        // library is read for seconds, and the first touch of the memory its
        // records take holds up the start of the window as well.
        if (m_dataManage)
            FirstPaint::whenPainted(m_dataManage, [model = m_dataManage.data()] { model->allLibrarys(); });
    });

    m_checkTimer.setObjectName(QStringLiteral("midCheckTimer"));
    connect(&m_checkTimer, &QTimer::timeout, this, &MainMidWidget::onCheckInvalidFiles);
    // Ticks every minute for as long as the widget lives, but onCheckInvalidFiles() does nothing
    // on a tick while downloads are counted.
    m_checkTimer.start(kCheckInvalidFilesMs);
}

namespace {

// Tells the pages and every widget in them of the language installed.
void tellLanguage(std::initializer_list<QWidget *> pages)
{
    for (QWidget *page : pages) {
        // The page itself is told first, then its descendants at any depth, since findChildren()
        // searches recursively. The list is taken before the first call: widgets a listener
        // creates meanwhile are not told, and a listener must not delete another widget of the
        // same page.
        QList<QWidget *> listeners{page};
        listeners += page->findChildren<QWidget *>();
        for (QWidget *each : listeners) {
            // Widgets that do not also derive from LanguageNotify give null here and are passed
            // over.
            if (auto *listener = dynamic_cast<LanguageNotify *>(each))
                listener->onLanguageChangedNotify();
        }
    }
}

QWidget *placeInto(QWidget *page, const char *name)
{
    page->setObjectName(QLatin1String(name));
    // A starting size only. makeDownloadViews() and makePages() call placePages() once their
    // widgets exist, and that stretches them to the right area's real size.
    page->setGeometry(0, 0, 522, 486);
    return page;
}

} // namespace

void MainMidWidget::makeDownloadViews()
{
    if (m_pages.downloadViewsMade)
        return;
    // Set before the views are built, so a call that comes back here during their construction
    // returns instead of building a second pair. Such a caller still finds a null pointer for a
    // view whose constructor has not finished.
    m_pages.downloadViewsMade = true;
    QWidget *area = ui->mid_rightwd;
    m_pages.downloading = new DownloadingWd(area);
    placeInto(m_pages.downloading, "mid_downloadingwd");
    m_pages.downloaded = new DownloadedMainWd(area);
    placeInto(m_pages.downloaded, "main_downloadedwd");
    connect(m_pages.downloading, &DownloadingWd::sDownloadingCountChanged, this,
            &MainMidWidget::onDownloadingCountChanged);

    // Size first, then visibility. showCurrentPage() gives both views an explicit setVisible(): a
    // child that was never hidden would appear together with its parent, and one added to a
    // visible parent stays hidden until it is shown.
    placePages();
    showCurrentPage();

    // The views set their texts (and the widths that follow them) when told
    // of a language: a language installed before they were made (the title
    // bar installs one at the window's first show) is told them now.
    if (m_viewsMissedLanguage) {
        m_viewsMissedLanguage = false;
        tellLanguage({m_pages.downloading, m_pages.downloaded});
    }
}

void MainMidWidget::makePages()
{
    if (m_pages.made)
        return;
    // The download views come first so that they lie lowest in the stack: Qt puts a later sibling
    // above an earlier one. The flag is set after that call and before the other pages are built,
    // which stops a nested call from building them twice.
    makeDownloadViews();
    m_pages.made = true;
    // Stacked in this order in the right area, each filling it; only one
    // is shown at a time.
    QWidget *area = ui->mid_rightwd;
    m_pages.sites = new MulLinkWebBrowser(area);
    placeInto(m_pages.sites, "mid_siteswd");
    m_pages.searchHome = new SearchHome(area);
    placeInto(m_pages.searchHome, "mid_search_home");
    m_pages.searchPage = new SearchPages(area);
    placeInto(m_pages.searchPage, "mid_search_page");
    m_pages.toPage = new LinkWebBoard(area);
    placeInto(m_pages.toPage, "mid_topage_wd");
    m_pages.products = new LinkWebBoard(area);
    placeInto(m_pages.products, "mid_products_page_wd");
    m_pages.home = new MusicHomePage(area);
    placeInto(m_pages.home, "mid_home_page");
    m_pages.erase = new EraseWatermarkWd(area);
    placeInto(m_pages.erase, "mid_erase_watermark_page");

    // The connections are made here and not in the constructor because their senders do not exist
    // earlier. The guard at the top keeps them from being made twice, which would run the slots
    // twice for one signal.
    connect(m_pages.products, &LinkWebBoard::loadFailed, this, &MainMidWidget::onProductsPageLoadFailed);
    connect(m_pages.home, &MusicHomePage::searchKeywordOrUrl, this, &MainMidWidget::searchKeyword);
    connect(m_pages.home, &MusicHomePage::updateSearchKeyWord, this, &MainMidWidget::updateSearchKeyWord);
    connect(m_pages.home, &MusicHomePage::sHomeHowToDownload, this, &MainMidWidget::onShowHowToDownload);
    MulLinkWebBrowser *sites = m_pages.sites;
    connect(sites, &MulLinkWebBrowser::switchToHome, this, &MainMidWidget::onSwitchToHome);
    connect(sites, &MulLinkWebBrowser::switchToDownloadView, this, &MainMidWidget::onSwitchToDownloadView);
    connect(this, &MainMidWidget::sMidViewBallAnimation, sites, &MulLinkWebBrowser::sBallAnimation);
    connect(sites, &MulLinkWebBrowser::showHelp, this, &MainMidWidget::onHelpBtnClicked);
    connect(sites, &MulLinkWebBrowser::searchUrl, this, &MainMidWidget::onSearchKeyword);
    connect(sites, &MulLinkWebBrowser::switchToSitePage, this, &MainMidWidget::onSwitchToSitePage);

    // When onSwitchToPage() caused this build, m_currentPageId already names the new page, so the
    // pages come up in the right state at once.
    placePages();
    showCurrentPage();

    // A language installed before these pages were made is told them now,
    // in the order they were made, as it would have been then.
    if (m_pagesMissedLanguage) {
        m_pagesMissedLanguage = false;
        tellLanguage({m_pages.sites, m_pages.searchHome, m_pages.searchPage, m_pages.toPage, m_pages.products,
                      m_pages.home, m_pages.erase});
    }
    // The products page came due before its board was made.
    if (m_productsPageDue) {
        m_productsPageDue = false;
        m_pages.products->loadUrlOnFirstUse(Products);
    }
}

// The way to reach a page from code that needs it: the first call builds the whole set, so the
// pointers are filled in when it returns. Code that must not cause a build, such as placePages(),
// showCurrentPage() and deleteLaters(), reads m_pages and its flags instead.
const MainMidWidget::PageSet &MainMidWidget::pages()
{
    makePages();
    return m_pages;
}

// Builds the two download views only, so the library can be loaded into them without creating the
// web pages. The other pointers in the returned set may still be null; use pages() for those.
const MainMidWidget::PageSet &MainMidWidget::downloadViews()
{
    makeDownloadViews();
    return m_pages;
}

// The pages and the download model are child objects, so Qt deletes them after this body has run.
// Whatever has to stop while they still exist is therefore stopped here.
MainMidWidget::~MainMidWidget()
{
    // No list is read past the download model.
    PlaylistLoadMananger::instance()->deleteAll();
    // Cleared only while it still points here, so that destroying this widget does not take the
    // pointer away from another instance that has set it since.
    if (g_midWindow == this)
        g_midWindow = nullptr;
    m_checkTimer.stop();
    delete ui;
    // The thumbnail loader ends with the download client's page.
    ::Search::Instance()->stop();
}

// Runs with true once, from the constructor, and with false after a change of language. Titles and
// icons are set both times; joining the group, placing the number and checking Home belong to the
// first run alone, since a repeat would move the check mark back to Home whatever page is shown.
void MainMidWidget::initMenuButtons(bool first)
{
    struct Entry
    {
        MenuButton *button;
        const char *title;
        const char *icon;
        const char *checkedIcon;
    };
    const Entry entries[] = {
        {ui->mid_homebtn, kHomeTitle, ":/image/home_menu/home@2x.png", ":/image/home_menu/home_active@2x.png"},
        {ui->mid_sitesbtn, kBrowseTitle, ":/image/home_menu/Sites@2x.png", ":/image/home_menu/Sites_active@2x.png"},
        {ui->mid_searchbtn, kSearchTitle, ":/image/home_menu/Search@2x.png",
         ":/image/home_menu/Search_active@2x.png"},
        {ui->mid_prodsbtn, kProductsTitle, ":/image/home_menu/Products.png", ":/image/home_menu/Products_active.png"},
        {ui->mid_eraserbtn, kEraseTitle, ":/image/home_menu/Downloading@2x.png",
         ":/image/home_menu/Downloading_active@2x.png"},
        {ui->mid_downloadingbtn, kDownloadingTitle, ":/image/home_menu/Downloading@2x.png",
         ":/image/home_menu/Downloading_active@2x.png"},
        {ui->mid_downloadedbtn, kDownloadedTitle, ":/image/home_menu/Downloaded@2x.png",
         ":/image/home_menu/Downloaded_active@2x.png"},
    };
    if (first) {
        m_menuGroup.setExclusive(true);
        for (const Entry &entry : entries)
            m_menuGroup.addButton(entry.button);
    }
    for (const Entry &entry : entries) {
        entry.button->setTitle(QCoreApplication::translate("MainMidWidget", entry.title));
        entry.button->setIcon(QPixmap(QLatin1String(entry.icon)), QPixmap(QLatin1String(entry.checkedIcon)));
    }
    if (first) {
        ui->mid_downloadingbtn->setNumberPosition(QRect(139, 10, 24, 13));
        ui->mid_download_number->hide();
    }
    ui->ai_label->setPixmap(QPixmap(QStringLiteral(":/image/home_menu/ai.png")));
    if (first)
        ui->mid_homebtn->setChecked(true);
}

// Null unchecks the whole column, which is what a page id without a button of its own leads to.
// setChecked() does not emit clicked(), so marking a button here cannot start another page switch.
void MainMidWidget::checkMenuButton(MenuButton *button)
{
    // An exclusive group refuses to uncheck its checked button.
    m_menuGroup.setExclusive(false);
    for (QAbstractButton *each : m_menuGroup.buttons())
        each->setChecked(each == button);
    m_menuGroup.setExclusive(true);
}

// The central page switch. Ids are tested as bits, so an id made of several bits matches through
// any of them, and the first match in the chain decides the button; Products is compared as a
// whole value. With insertQueue the id also moves to the end of the page queue; without it the
// queue stays as it is.
void MainMidWidget::onSwitchToPage(int pageId, bool insertQueue)
{
    AutoCloseFloatTip::closeHowToDownloadToolTip();
    AutoCloseFloatTip::closeBatchDownloadToolTip();
    // kTipsOnly is not a page: the two tips are closed, and the current page, the buttons and the
    // queue stay as they were.
    if (pageId == kTipsOnly)
        return;
    if (pageId != SearchAssociate && pageId != SearchHistory) {
        if (WebBridge *bridge = WebBridge::Instance())
            bridge->setShowCurrentPageHistory(pageId, false);
    }
    // Stored before makePages() and showCurrentPage(), which both read it to decide what becomes
    // visible.
    m_currentPageId = pageId;

    MenuButton *checked = nullptr;
    if (pageId & Home)
        checked = ui->mid_homebtn;
    else if (pageId & (Search | WebFrame))
        checked = ui->mid_searchbtn;
    else if (pageId & Sites)
        checked = ui->mid_sitesbtn;
    else if (pageId == Products)
        checked = ui->mid_prodsbtn;
    else if (pageId & Downloading)
        checked = ui->mid_downloadingbtn;
    else if (pageId & Downloaded)
        checked = ui->mid_downloadedbtn;
    checkMenuButton(checked);

    // A copy taken at the switch. If m_searchMode changes later, the search page on screen stays
    // until the next switch, even when showCurrentPage() runs in between because pages were built.
    m_shownSearchMode = m_searchMode;
    // The constructor's switch leaves the pages to be made when wanted;
    // any later switch shows its page.
    if (!m_inConstructor)
        makePages();
    showCurrentPage();

    if (pageId & Sites) {
        // The sites guide opens on the first visit only.
        Config *config = Config::Instance();
        if (config->getShowSitesDownloadTip()) {
            // Cleared before the guide opens, so a second switch to the sites that arrives while
            // it is being opened does not bring up another guide.
            config->setShowSitesDownloadTip(false);
            onHelpBtnClicked();
        }
        // Given in screen coordinates: 8 pixels in from this area's right edge, at its top.
        AutoCloseFloatTip::showHowToDownloadToolTip(mapToGlobal(QPoint(width() - 8, 0)));
    }

    // The queue holds an id once, the latest visit last. With [Home, Sites, Search], a visit to
    // Home gives [Sites, Search, Home]: the index is 2 of 3, so hasPreQueue(true) and
    // hasBackQueue(false) follow. Switching to Sites with insertQueue false leaves that order,
    // finds index 0 and sends false and true.
    if (insertQueue) {
        const int at = m_pageQueue.indexOf(pageId);
        if (at >= 0)
            m_pageQueue.remove(at);
        m_pageQueue.append(pageId);
    }
    // An id that is not in the queue sends neither signal, so receivers keep the state they were
    // last told.
    const int at = m_pageQueue.indexOf(pageId);
    if (at >= 0) {
        emit hasPreQueue(at > 0);
        emit hasBackQueue(at < m_pageQueue.size() - 1);
    }
}

// Brings the pages that exist in line with m_currentPageId and changes nothing else, so it may be
// called at any time, also before either lot is built. A pageId & X result other than zero turns
// into true for setVisible().
void MainMidWidget::showCurrentPage()
{
    const int pageId = m_currentPageId;
    if (m_pages.downloadViewsMade) {
        m_pages.downloading->setVisible(pageId & Downloading);
        m_pages.downloaded->setVisible(pageId & Downloaded);
    }
    if (!m_pages.made)
        return;
    m_pages.sites->setVisible(pageId & Sites);
    m_pages.toPage->setVisible(pageId & WebFrame);
    m_pages.products->setVisible(pageId == Products);
    m_pages.erase->hide();
    // Two widgets share the Search id: mode 1 shows searchPage, any other mode searchHome. The one
    // not in use is hidden explicitly, because the id alone would match both.
    if (m_shownSearchMode == 1) {
        m_pages.searchPage->setVisible(pageId & Search);
        m_pages.searchHome->hide();
    } else {
        m_pages.searchHome->setVisible(pageId & Search);
        m_pages.searchPage->hide();
    }
    m_pages.home->setVisible(pageId & Home);
}

void MainMidWidget::onToPage(int pageId)
{
    onSwitchToPage(pageId, false);
}

// Has to be reached through a button's signal: sender() names the button, and with another sender
// or none nothing happens. Each branch passes true, so a click also moves its page to the end of
// the queue.
void MainMidWidget::onSwitchBtnClicked()
{
    QObject *button = sender();
    if (button == ui->mid_homebtn) {
        onSwitchToPage(Home, true);
    } else if (button == ui->mid_searchbtn) {
        onSwitchToPage(Search, true);
    } else if (button == ui->mid_prodsbtn) {
        onSwitchToPage(Products, true);
    } else if (button == ui->mid_downloadingbtn) {
        WebBridge::collectGaEvent(8, QString());
        onSwitchToPage(Downloading, true);
    } else if (button == ui->mid_downloadedbtn) {
        WebBridge::collectGaEvent(9, QString());
        onSwitchToPage(Downloaded, true);
    }
}

void MainMidWidget::onSitesBtnClicked()
{
    GAnalytics::instance()->sendEvent(QStringLiteral("browse_view"));
    onSwitchToPage(Sites, true);
}

void MainMidWidget::onProductsBtnClicked()
{
    GAnalytics::instance()->sendEvent(QStringLiteral("product_view"));
    onSwitchToPage(Products, true);
}

void MainMidWidget::onSwitchToHome()
{
    onSwitchToPage(Home, true);
}

void MainMidWidget::onSwitchToDownloadView()
{
    onSwitchToPage(Downloading, true);
}

void MainMidWidget::onSwitchToSitePage()
{
    onSwitchToPage(Sites, true);
}

// The three onGoto slots and onToPage() pass false: the page is shown but the queue keeps its
// order. Their onSwitchTo counterparts pass true and count as visits.
void MainMidWidget::onGotoHome()
{
    onSwitchToPage(Home, false);
}

void MainMidWidget::onGotoDownloading()
{
    onSwitchToPage(Downloading, false);
}

void MainMidWidget::onGotoDownloaded()
{
    onSwitchToPage(Downloaded, false);
}

// Steps through the history that the bridge keeps for its own current page. Neither
// m_currentPageId nor m_pageQueue takes part, here or in onSwitchNextPage().
void MainMidWidget::onSwitchPrePage()
{
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->back(bridge->currentPageId());
}

void MainMidWidget::onSwitchNextPage()
{
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->forward(bridge->currentPageId());
}

// The last moment at which the pages are built if nothing asked for them earlier; on later shows
// makePages() returns at once. During shutdown nothing is built, since deleteLaters() has already
// dropped the tabs and ended the web pages.
void MainMidWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shuttingDown)
        makePages();
}

void MainMidWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    resizeOpenFrame();
    onDownloadingCountChanged(m_downloadingCount);

    const int w = width();
    const int h = height();
    // The left column keeps its width and takes the full height; the right area takes the rest.
    // QRect edges are inclusive: at 1000 x 700 with the column ending at x = 199, both bottoms are
    // 699 and the right area runs from 200 to 998, 799 pixels wide, leaving the last pixel column
    // free.
    QRect left = ui->mid_leftwd->geometry();
    left.setBottom(h - 1);
    ui->mid_leftwd->setGeometry(left);
    QRect right = ui->mid_rightwd->geometry();
    right.setLeft(left.right() + 1);
    right.setRight(w - 2);
    right.setBottom(h - 1);
    ui->mid_rightwd->setGeometry(right);

    // Comes last because it copies the size that the right area has only just been given.
    placePages();
}

void MainMidWidget::placePages()
{
    // The pages are children of the right area, so their rectangle starts at 0,0 and not at the
    // area's own position.
    const QRect page(0, 0, ui->mid_rightwd->width(), ui->mid_rightwd->height());
    for (QWidget *each : {static_cast<QWidget *>(m_pages.toPage), static_cast<QWidget *>(m_pages.sites),
                          static_cast<QWidget *>(m_pages.products), static_cast<QWidget *>(m_pages.searchHome),
                          static_cast<QWidget *>(m_pages.searchPage), static_cast<QWidget *>(m_pages.home),
                          static_cast<QWidget *>(m_pages.downloading), static_cast<QWidget *>(m_pages.downloaded),
                          static_cast<QWidget *>(m_pages.erase)}) {
        // Pages not built yet are null here. A resize before the first build is normal, and the
        // build itself calls this function again.
        if (each)
            each->setGeometry(page);
    }
}

DownloadingWd *MainMidWidget::downloadingWd() const
{
    // A const getter that may still build: the first call creates the download views, which is why
    // the const is cast away. The same goes for downloadedWd() and, with the complete set of
    // pages, getSearchType().
    return const_cast<MainMidWidget *>(this)->downloadViews().downloading;
}

DownloadedMainWd *MainMidWidget::downloadedWd() const
{
    return const_cast<MainMidWidget *>(this)->downloadViews().downloaded;
}

QString MainMidWidget::getSearchType() const
{
    return const_cast<MainMidWidget *>(this)->pages().home->getCurSearchType();
}

// The ordered shutdown, to be called while the event loop still runs, because the deletion of the
// widget itself is only queued. m_shuttingDown is set first: showEvent() and the library timer
// check it and build nothing from then on.
void MainMidWidget::deleteLaters()
{
    m_shuttingDown = true;
    ::Search::Instance()->stop();
    // The web frame is a window of its own once shown: no page may outlive
    // the web engine.
    delete m_openFrame;
    m_openFrame = nullptr;
    // Pages never made have no tabs to drop.
    if (m_pages.made)
        m_pages.sites->deleteLaters();
    if (WebBridge *bridge = WebBridge::Instance()) {
        bridge->terminationAll();
        bridge->deleteLaters();
    }
    deleteLater();
}

void MainMidWidget::initDownloadPlugunLayout()
{
}

void MainMidWidget::onLanguageChangedNotify()
{
    // Pages that do not exist cannot be told, so the flags keep a note for makeDownloadViews() and
    // makePages(), which tell them once built. One note is enough for several changes, since only
    // the language installed last counts.
    if (!m_pages.downloadViewsMade)
        m_viewsMissedLanguage = true;
    if (!m_pages.made)
        m_pagesMissedLanguage = true;
    // retranslateUi() puts the form's own texts back in the new language, so the titles set in
    // code have to follow it.
    ui->retranslateUi(this);
    initMenuButtons(false);
    onDownloadingCountChanged(m_downloadingCount);
}

// ---- kept from the download hookup ---------------------------------------

void MainMidWidget::onRequestFromRemoteWwebServer(int callbackId, int httperror, QString response)
{
    if (!m_dataManage)
        return;
    // When the request itself failed, the response text holds an error number and not JSON; text
    // that is no number becomes 0. The error is reported before the parse entry for callbackId is
    // removed.
    if (httperror != 200) {
        m_dataManage->batchParseError(callbackId, response.toInt(), httperror);
        m_dataManage->removeParseItemInfo(callbackId);
        return;
    }
    m_dataManage->removeParseItemInfo(callbackId);

    const QJsonDocument document = QJsonDocument::fromJson(response.toUtf8());
    if (!document.isObject())
        return;
    qDebug().noquote() << "[Json]: " + response;

    const QJsonObject answer = document.object();
    QString source;
    // An answer without "ext" counts as a failed parse. "param" must hold the file id as a string:
    // "42" gives 42, while a JSON number 42 reads as an empty string and gives 0.
    if (answer.value(QStringLiteral("ext")).toString().isEmpty()) {
        const int fileId = answer.value(QStringLiteral("param")).toString().toInt();
        const QJsonObject code = answer.value(QStringLiteral("downloadInfo"))
                                     .toObject()
                                     .value(QStringLiteral("code"))
                                     .toObject();
        const QString error = code.value(QStringLiteral("error")).toString();
        // Only these codes pass a redirect address to the model and fill source. For any other
        // error source stays empty, and the log-in check at the end is skipped.
        if (needsSiteLogin(error)) {
            const QString redirect = code.value(QStringLiteral("redirect_url")).toString();
            source = code.value(QStringLiteral("source_url")).toString();
            m_dataManage->batchParseErrorByFileId(fileId, error.toInt(), redirect);
        } else {
            m_dataManage->batchParseErrorByFileId(fileId, error.toInt());
        }
    }
    // A failed parse is handed on too: its request names the row and
    // carries no stream, so it changes nothing there.
    m_dataManage->download(answer, true);
    // Already logged in on that site: the tasks waiting for a log-in go again.
    if (!source.isEmpty() && CookiesManage::Instance()->isLogin(source))
        reParseLogin();
}

MainMidWidget::LibraryAtStart MainMidWidget::splitLibrary(const QVector<LibraryItemPtr> &vec)
{
    return LibraryAtStart::split(vec);
}

void MainMidWidget::onAllLibraryData(QVector<LibraryItemPtr> vec)
{
    // Takes the same path as a library that arrives already checked; the difference is that the
    // split is done here, in the caller's thread.
    onLibraryChecked(splitLibrary(vec));
}

void MainMidWidget::onLibraryChecked(const LibraryAtStart &checked)
{
    // Files that vanished since the last run leave the library.
    const QVector<LibraryItemPtr> vanished = checked.vanished;
    // The list is captured by value because checked is only borrowed for this call, while the
    // timer fires later. With this as context the call is dropped if the widget has gone, and the
    // model is tested again when it fires.
    QTimer::singleShot(s_missingFilesCheckDelayMs, this, [this, vanished] {
        if (m_dataManage)
            m_dataManage->removeInvalidFilesInSteps(vanished);
    });
    // The unfinished items go to the downloading view in one call; the downloaded view receives
    // the whole result and loads it in steps.
    downloadViews().downloading->loadAllDbLibraryItemVec(checked.unfinished);
    downloadViews().downloaded->loadLibraryInSteps(checked);
}

void MainMidWidget::onShowBallAnimation(QPoint point)
{
    // isNull() is true for the point 0,0, which therefore means "no start point given" and picks
    // the plain animation.
    if (point.isNull())
        m_ballWd->animation();
    else
        m_ballWd->animationV2(point);
}

// ---- web-page notifications ---------------------------------------------------

namespace {

// Links a page may hand to the desktop: web addresses, and for a mail link
// a plain "mailto:" address; the openers refuse anything else (a local file,
// a script, nothing) with a log line.
void openOutside(const QString &key, const QString &link, bool mailAllowed)
{
    const QUrl url(link);
    const bool mail = url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0;
    // Reads as (mail && mailAllowed) ? mail opener : web opener. A mail link where mail is not
    // allowed goes to the web opener and is refused there.
    const bool opened = mail && mailAllowed ? open_mail_link(url) : open_outside_url(url);
    if (!opened)
        qWarning().noquote() << "[MainMidWidget] did not open the" << key << "link";
}

} // namespace

// Read when a "page-frame" message arrives, so a new value applies from the next message on and
// not to a frame already waiting.
void MainMidWidget::setPageFrameDelay(int ms)
{
    s_pageFrameDelayMs = ms;
}

// Dispatches messages from the web pages by key; an unknown key falls through without effect. Most
// messages carry an object, but "open-outside-browser" brings a bare string and "search-history"
// an array. For those obj is empty, and the branch has to read value itself.
void MainMidWidget::onWebJsNotify(QString key, QJsonValue value)
{
    qDebug() << "[receive Key]" << key << value.toString();
    const QJsonObject obj = value.toObject();
    WebBridge *bridge = WebBridge::Instance();
    const int page = bridge ? bridge->currentPageId() : 0;
    // A missing field or one that is not a string gives an empty text. Numbers therefore have to
    // be read with toInt(), as "download-index" and "progress-update" do.
    auto text = [&obj](const char *field) { return obj.value(QLatin1String(field)).toString(); };
    auto run = [bridge](int pageId, const QString &script) {
        if (bridge)
            bridge->runJs(pageId, script);
    };

    if (key == QLatin1String("search_page_ready")) {
        WebFunctions::setSearchPageReady(true);
        // Sends the stored keyword again: the script that onSearchKeyword() sent may have come
        // before the page was ready for it.
        if (!m_searchText.isEmpty())
            run(WebFunctions::kSearchPageId, QStringLiteral("window.searchResult(%1);").arg(JsString::quote(m_searchText)));
    } else if (key == QLatin1String("sites_page_ready")) {
        WebFunctions::setSitesPageReady(true);
        User::Instance()->sitePageReady();
    } else if (key == QLatin1String("home_page_ready")) {
        WebFunctions::setHomePageReady(true);
    } else if (key == QLatin1String("to-page")) {
        onSwitchToPage(WebFrame, false);
        pages().toPage->loadUrl(WebFrame, text("link"));
    } else if (key == QLatin1String("openBrowser")) {
        onSwitchToPage(Sites, false);
        // new_tab is compared with the text "true"; a JSON boolean reads as an empty string and
        // would open the link in the current tab.
        pages().sites->loadUrl(text("link"), text("new_tab") == QLatin1String("true"));
    } else if (key == QLatin1String("detail-url")) {
        // The answer has to reach the page that asked. In the sites area that is the parse panel's
        // page, which has an id of its own. m_downloadIndex goes along with the request, so a page
        // has to send "download-index" before "detail-url" for a new index to count.
        const int target = page == Sites ? pages().sites->currentParseFloatPageId() : page;
        const QString url = QUrl::fromEncoded(text("url").toUtf8()).toString();
        if (Quarrioutil *quarrio = Quarrioutil::Instance())
            quarrio->ParseUtubedlUrl(url, target, m_downloadIndex, false);
    } else if (key == QLatin1String("download-index")) {
        m_downloadIndex = obj.value(QLatin1String("index")).toInt();
    } else if (key == QLatin1String("download")) {
        if (m_dataManage)
            m_dataManage->download(obj, false);
    } else if (key == QLatin1String("batch-download")) {
        if (m_dataManage)
            m_dataManage->batchDownload(obj, true);
    } else if (key == QLatin1String("page-close")) {
        // With the web frame open, closing means one step back inside the frame; only without it
        // does the area return to Home.
        if (m_openFrame && m_openFrame->isVisible()) {
            if (bridge)
                bridge->back(kFramePageId);
        } else {
            onSwitchToPage(Home, true);
            WebFunctions::setSearchPageReady(true);
            WebFunctions::setUserReload();
        }
    } else if (key == QLatin1String("progress-update")) {
        run(kUserPageId, QStringLiteral("window.progress(%1)").arg(obj.value(QLatin1String("progress")).toInt()));
    } else if (key == QLatin1String("mail-to")) {
        openOutside(key, text("link"), true);
    } else if (key == QLatin1String("user-name")) {
    } else if (key == QLatin1String("to-search")) {
        const QString search = text("search").trimmed();
        // Runs the search here first; the signal then passes the same trimmed text to listeners
        // outside this area.
        onSearchKeyword(search);
        emit searchTextUpdate(search);
    } else if (key == QLatin1String("page-fullscreen")) {
    } else if (key == QLatin1String("fullscreen")) {
        if (pages().sites->isVisible())
            pages().sites->parseShowFullScreen(true);
    } else if (key == QLatin1String("close")) {
        if (pages().sites->isVisible())
            pages().sites->parseShowFullScreen(false);
    } else if (key == QLatin1String("check-update")) {
        Upgrade::Instance()->checkUpdate(true);
    } else if (key == QLatin1String("page-frame")) {
        const QString url = text("url");
        // The address is copied into the call, as the message is gone by the time the delay ends.
        // The frame is dropped if this widget is destroyed first.
        QTimer::singleShot(s_pageFrameDelayMs, this, [this, url] { openFrame(url, false); });
    } else if (key == QLatin1String("download-guide")) {
        showDownloadGuide();
    } else if (key == QLatin1String("search-history")) {
        // toArray() gives an empty array for anything that is not one, so only a history with
        // entries switches the page.
        if (!value.toArray().isEmpty())
            onSwitchToPage(SearchHistory, false);
    } else if (key == QLatin1String("save-info")) {
        savePicture(text("url"));
    } else if (key == QLatin1String("open-outside-browser")) {
        openOutside(key, value.toString(), false);
    } else if (key == QLatin1String("change-location") || key == QLatin1String("download-location")) {
        chooseLocation(key == QLatin1String("download-location"), page);
    } else if (key == QLatin1String("to-sites")) {
        onSwitchToPage(Sites, true);
    } else if (key == QLatin1String("to-pop-page")) {
        Pages::Instance()->openFullWebviewUrl(text("link"));
        emit changeLoginText(QString(), 2);
    } else if (key == QLatin1String("main-full-page-close")) {
        emit changeLoginText(QString(), 0);
    } else if (key == QLatin1String("multi-language")) {
        QString lang = text("language");
        if (lang.isEmpty())
            lang = QStringLiteral("en");
        // A page names one of our languages or nothing: its text is neither
        // stored nor handed on.
        if (!LinkTranslatorManage::isInterfaceLanguage(lang)) {
            // Only the first 64 characters are logged, so a long text from a page cannot fill the
            // log.
            qWarning() << "[multi-language] not a language of the interface, ignored:" << lang.left(64);
            return;
        }
        lang = StoragePath::lan(lang);
        LinkTranslatorManage::Instance()->changeLanguage(lang);
        if (bridge)
            bridge->changeLanguage(lang);
        WebBridge::collectGaEvent(12, lang);
    }
}

void MainMidWidget::showDownloadGuide()
{
    auto *guide = new HowToDownload10(this);
    guide->setLabel1Text(tr("Enter song, artist, album, lyrics, etc. or click '+ Paste URL' to paste URL."));
    guide->setLabel2Text(tr("Tip 1. Click \"MP4\" or \"MP3\" button to download directly according to your settings."));
    guide->setLabel3Text(tr("Click Download to choose format and quality."));
    guide->setHelpText(tr("<html><head/><body><p>Have question? Go to <span style=\"text-decoration: underline;\">"
                          "Help Center</span> &gt;</p></body></html>"));
    connect(guide, &HowToDownload10::sOpenHelpCenter, this, &MainMidWidget::onOpenHelpCenter);
    guide->show();
}

void MainMidWidget::savePicture(const QString &url)
{
    // The decoded last part of the address becomes the suggested name: "pic%201.jpg" is offered as
    // "pic 1.jpg". An address ending in a slash offers no name.
    const QString name = QUrl(url).fileName(QUrl::FullyDecoded);
    const QString path = FolderChooser::getSaveFileName(this, tr("Save File"), name,
                                                        QStringLiteral("Images (*.png *.jpg)"));
    if (path.isEmpty())
        return;
    if (Quarrioutil *quarrio = Quarrioutil::Instance())
        quarrio->DownloadFile(url, path, QString(), false, 0, 0);
}

// Asks for a folder and reports it to a web page with a slash at the end: "D:/Music" is sent as
// "D:/Music/". With makeSaveLocation the folder is also put to use as the storage location;
// without it nothing is stored here and only the page learns of the choice. A cancelled dialog
// gives an empty folder and changes nothing.
void MainMidWidget::chooseLocation(bool makeSaveLocation, int page)
{
    const QString folder = FolderChooser::getExistingDirectory(this, tr("Change file location"),
                                                               StoragePath::Instance()->path(false));
    if (folder.isEmpty())
        return;
    const QString chosen = folder + QLatin1Char('/');
    WebBridge *bridge = WebBridge::Instance();
    if (makeSaveLocation) {
        StoragePath::Instance()->useLocationAndGetId(chosen);
        if (bridge)
            bridge->runJs(page, QStringLiteral("window.downloadLocation(%1);").arg(JsString::quote(chosen)));
        return;
    }
    // A page id with bit 4 set sends the folder to the parse panel's page.
    const int target = (page & Sites) ? pages().sites->currentParseFloatPageId() : page;
    if (bridge)
        bridge->runJs(target, QStringLiteral("window.changeLocation(%1);").arg(JsString::quote(chosen)));
}

// ---- parse answers, searches and links -----------------------------------------

void MainMidWidget::onParseUtubedlUrl(int callbackId, int httpcode, QString response, int page, int downloadIdx)
{
    Q_UNUSED(callbackId)
    if (httpcode == 429) {
        // HTTP 429 means too many requests. The response is then used as an address and opened in
        // the sites browser, in the current tab; the asking page still gets its answer below.
        onSwitchToPage(Sites, false);
        pages().sites->loadUrl(response, false);
    }
    // Both values go into one arg() call on purpose: with chained calls a "%1" or "%2" inside the
    // response would itself be taken for a placeholder and replaced.
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->runJs(page, QStringLiteral("window.detailInfo.get(%1, %2);")
                                .arg(JsString::jsonOrQuote(response), QString::number(downloadIdx)));
}

void MainMidWidget::onViewSourceLink(QString url, bool bNew)
{
    pages().sites->loadUrl(url, bNew);
    onSwitchToPage(Sites, true);
}

void MainMidWidget::onViewBrowserFirstPage()
{
    onSwitchToPage(Sites, true);
}

void MainMidWidget::onSearchKeyword(QString keyword)
{
    // Kept before the page is switched, so that a search page which becomes ready only later can
    // still fetch the keyword through "search_page_ready".
    m_searchText = keyword;
    onSwitchToPage(Search, true);
    // An encoded keyword is decoded; everything else reaches the page as
    // typed (quotes, backslashes and line breaks included).
    const QString decoded = QUrl::fromPercentEncoding(keyword.toUtf8());
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->runJs(WebFunctions::kSearchPageId,
                      QStringLiteral("window.searchResult(%1);").arg(JsString::quote(decoded)));
}

void MainMidWidget::onToWebLogin(QString url)
{
    onSwitchToPage(Sites, false);
    pages().sites->loadUrl(url, true);
}

// ---- downloads and the library ---------------------------------------------------

void MainMidWidget::onAllTaskFinished()
{
    if (!Config::Instance()->getSettingShowNotificationWhenDownloaded())
        return;
    // Created without a parent, so it is a window of its own; WA_DeleteOnClose is what frees it.
    auto *tips = new DownloadCompleteTips;
    tips->setAttribute(Qt::WA_DeleteOnClose);
    tips->show();
}

// 99 gives "99" and 100 gives "99+". badgeStyle() uses the same limit to drop the font from 12 to
// 10 pixels for the longer text, so the two have to change together.
QString MainMidWidget::badgeText(int count)
{
    return count < 100 ? QString::number(count) : QStringLiteral("99+");
}

QString MainMidWidget::badgeStyle(int count, const QString &appName, const QString &badgeColour)
{
    const bool darkText = appName == QLatin1String("Nuvotta") || appName == QLatin1String("Welbrisk")
                          || appName == QLatin1String("Zorvik");
    const QString textColour = darkText ? QStringLiteral("rgba(16, 20, 23, 1)") : QStringLiteral("#FFFFFF");
    const QString style = count < 100
        ? QStringLiteral("background-color: %1; border-radius: 11px;  font-size: 12px; font-family: 'Open Sans';color: %2")
        : QStringLiteral("background-color: %1; border-radius: 11px;  font-size: 10px;font-family: 'Open Sans'; color: %2");
    return style.arg(badgeColour, textColour);
}

void MainMidWidget::onDownloadingCountChanged(int count)
{
    // Stored even when the badge is about to be hidden: resizeEvent() and
    // onLanguageChangedNotify() call this again with the stored value, and onCheckInvalidFiles()
    // takes 0 as its go-ahead.
    m_downloadingCount = count;
    QLabel *badge = ui->mid_download_number;
    if (count == 0) {
        badge->hide();
        return;
    }
    badge->show();
    badge->setText(badgeText(count));
    badge->setStyleSheet(badgeStyle(count, AppInfo::Instance()->appName(), AppColor::Instance()->badge()));
    if (LinkTranslatorManage::Instance()->currentLanguage() == QLatin1String("de"))
        badge->move(150, badge->y());
}

void MainMidWidget::onCheckInvalidFiles()
{
    // The check waits for a tick on which no download is counted; a tick that finds one is
    // skipped, not made up for.
    if (m_downloadingCount == 0)
        downloadViews().downloaded->CheckInvalidFiles();
}

void MainMidWidget::onNotNewFile(int fileId)
{
    Q_UNUSED(fileId)
}

void MainMidWidget::startAll()
{
    downloadViews().downloading->onStartall();
}

void MainMidWidget::pauseAll()
{
    downloadViews().downloading->onPauseAll();
}

// Sends the tasks waiting for a log-in again. onRequestFromRemoteWwebServer() also calls it when
// the cookies show that the site is already logged in.
void MainMidWidget::reParseLogin()
{
    downloadViews().downloading->reParseLogin();
}

// ---- help, guides, the web frame and page hooks -------------------------------------

void MainMidWidget::onOpenHelpCenter()
{
    toHelp();
}

// Opens the sites guide, both for the help button and, through onSwitchToPage(), on the first
// visit to the sites. The guide deletes itself after its closing animation, so no pointer to it is
// kept.
void MainMidWidget::onHelpBtnClicked()
{
    ++m_helpGuideRequests;
    auto *guide = new HowToDownloadForSites10(this);
    guide->setLabel1Text(tr("Go to the website that interests you."));
    guide->setLabel2Text(tr("Play the music or video you want to download."));
    guide->setLabel3Text(tr("Click Download and select the quality."));
    // Without a current tab the guide shrinks towards its own corner.
    if (LinkWebBrowser *tab = pages().sites->currentWebWd())
        guide->setHelpBtnRect(tab->getHelpBtnRect());
    guide->show();
}

void MainMidWidget::onShowHowToDownload()
{
    auto *guide = new HowToDownload10(this);
    connect(guide, &HowToDownload10::sOpenHelpCenter, this, &MainMidWidget::onOpenHelpCenter);
    guide->show();
}

void MainMidWidget::openFrame(QString url)
{
    openFrame(url, false);
}

void MainMidWidget::openFrame(QString url, bool backgroundTrans)
{
    // Texts under 10 characters, the empty one included, are dropped without a log line; longer
    // ones that are not web addresses are refused with one.
    if (url.size() < 10)
        return;
    // Our pages name the frame's page: a web page, never a file of this
    // machine nor a script.
    if (!is_web_address(url)) {
        qWarning() << "[MainMidWidget] a frame loads only web addresses; refused the scheme"
                   << QUrl(url).scheme().left(32);
        return;
    }
    // One frame is kept and reused for later addresses until deleteLaters() deletes it.
    if (!m_openFrame)
        m_openFrame = new OpenFrameWebview(this);
    m_openFrame->loadUrl(url, backgroundTrans);
    if (backgroundTrans) {
        OpenFrameWebview copy(this);
        copy.loadUrl(url, true);
        ModalAnswer::exec(&copy);
        return;
    }
    // The order matters: without a parent the frame becomes a window of its own and is hidden by
    // Qt, resizeOpenFrame() then finds no parent and uses screen coordinates, and show() comes
    // last so the frame appears in its final place.
    m_openFrame->setParent(nullptr);
    resizeOpenFrame();
    m_openFrame->show();
}

void MainMidWidget::onOpenFrameUrl(QString url)
{
    openFrame(url, false);
}

// With a parent the frame covers it from 0,0; without one it starts at contentCorner in screen
// coordinates. For a corner of 100,80 and an area of 900 x 600 the height is max(600, 650) + 70 =
// 720. Outside full screen 30 pixels are added above and below, giving y = 50 and a height of 780.
QRect MainMidWidget::openFrameGeometry(const QRect &parentRect, const QPoint &contentCorner, const QSize &midSize,
                                       bool hasParent, bool fullScreen)
{
    QRect frame;
    if (hasParent) {
        frame = QRect(QPoint(0, 0), parentRect.size());
    } else {
        frame = QRect(contentCorner, QSize(midSize.width(), qMax(midSize.height(), 650) + 70));
    }
    if (!fullScreen)
        frame.adjust(0, -30, 0, 30);
    return frame;
}

void MainMidWidget::resizeOpenFrame()
{
    if (!m_openFrame)
        return;
    const bool fullScreen = g_mainWindow && g_mainWindow->isFullScreen();
    QWidget *parent = m_openFrame->parentWidget();
    // y() is this area's offset in its parent, so the point lies 48 pixels above the parent's top
    // edge, at this area's left edge.
    const QPoint corner = mapToGlobal(QPoint(0, -(y() + 48)));
    m_openFrame->setGeometry(openFrameGeometry(parent ? parent->rect() : QRect(), corner, size(), parent != nullptr,
                                               fullScreen));
}

void MainMidWidget::onProductsPageLoadFailed()
{
}

void MainMidWidget::onUserInfoUpdate(int type)
{
    Q_UNUSED(type)
    User *user = User::Instance();
    // The kind of change is not looked at: whatever was updated, the text is worked out afresh
    // from the user's present state.
    const QString text = user->isLogin() ? user->userName() : tr("Login");
    emit changeLoginText(text, 0);
}

void MainMidWidget::onHomeloadFinished()
{
    WebBridge *bridge = WebBridge::Instance();
    if (!bridge)
        return;
    bridge->runJs(WebBridge::kHomePageId,
                  QStringLiteral("window.clientVersion(%1)").arg(JsString::quote(Upgrade::Instance()->getVersion())));
    bridge->runJs(WebBridge::kHomePageId, QStringLiteral("window.saveLocation(%1)")
                                              .arg(JsString::quote(StoragePath::Instance()->path(false))));
    // Unlike the two texts above, this value goes in without quotes, so it has to be valid
    // JavaScript as it stands. onUserloadFinished() relies on the same.
    bridge->runJs(WebBridge::kHomePageId,
                  QStringLiteral("window.versionCode(%1)").arg(AppInfo::Instance()->appVersionForWeb()));
}

void MainMidWidget::onUserloadFinished()
{
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->runJs(kUserPageId,
                      QStringLiteral("window.versionCode(%1)").arg(AppInfo::Instance()->appVersionForWeb()));
    onUpdateSoftVersionToJs();
}

void MainMidWidget::onUpdateSoftVersionToJs()
{
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->runJs(kUserPageId, QStringLiteral("window.aboutVersion(%1, %2)")
                                       .arg(JsString::quote(Upgrade::Instance()->getVersion()),
                                            JsString::quote(Upgrade::Instance()->getUpdateDatetime())));
}

void MainMidWidget::onSettingPageShow()
{
    SettingDialog dialog(this);
    // The window's size laid from this area's corner, 50 pixels higher.
    keepOverArea(&dialog, [this] { return QRect(mapToGlobal(QPoint(0, -50)), window()->size()); });
    dialog.toOneClickDownloadPage();
    ModalAnswer::exec(&dialog);
}

void MainMidWidget::onKillSearchText()
{
}

// Three ways to the help page: an OEM page opens in the system browser or inside the application,
// depending on the setting; otherwise the general help address opens outside, at the section named
// by the fragment.
void MainMidWidget::toHelp()
{
    if (AppUrl::Instance()->useOemSitePage()) {
        const QString url = AppUrl::Instance()->oemHelpCenterPage();
        if (AppUrl::Instance()->useSysBrowseOemSitePage())
            open_url(url);
        else
            Pages::Instance()->browseUrl(url, false);
        return;
    }
    open_url(LRCUrlConfig::Instance()->helpUrl() + QStringLiteral("#h2-2"));
}
