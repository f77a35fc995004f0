#include "mainwindow/MainMidWidget.h"
#include "ui_MainMidWidget.h"

#include "account/User.h"
#include "browser/CookiesManage.h"
#include "browser/LinkWebBoard.h"
#include "browser/MulLinkWebBrowser.h"
#include "browser/WebBridge.h"
#include "core/AppUrl.h"
#include "core/Config.h"
#include "core/FileHelpers.h"
#include "core/GAnalytics.h"
#include "downloads/DownloadedMainWd.h"
#include "downloads/DownloadingWd.h"
#include "engine/DataManage.h"
#include "engine/PlaylistLoadMananger.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "lyrics/LRCUrlConfig.h"
#include "mainwindow/MusicHomePage.h"
#include "mainwindow/Pages.h"
#include "settings/SettingDialog.h"
#include "widgets/AutoCloseFloatTip.h"
#include "widgets/BallWd.h"
#include "widgets/MenuButton.h"
#include "widgets/ModalAnswer.h"
#include "widgets/OwnedSingleShot.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QResizeEvent>

MainMidWidget *g_midWindow = nullptr;

namespace {

int s_libraryLoadDelayMs = 500;
int s_missingFilesCheckDelayMs = 1000;
const int kProductsPageDelayMs = 5000;
const int kCheckInvalidFilesMs = 60000;

// Result codes of a parse that needs a log-in on the site.
bool needsSiteLogin(const QString &error)
{
    return error == QLatin1String("10003") || error == QLatin1String("100032");
}

const char *const kHomeTitle = QT_TRANSLATE_NOOP("MainMidWidget", "Home");
const char *const kBrowseTitle = QT_TRANSLATE_NOOP("MainMidWidget", "Browse");
const char *const kSearchTitle = QT_TRANSLATE_NOOP("MainMidWidget", "Search");
const char *const kProductsTitle = QT_TRANSLATE_NOOP("MainMidWidget", "Products");
const char *const kDownloadingTitle = QT_TRANSLATE_NOOP("MainMidWidget", "Downloading");
const char *const kEraseTitle = QT_TRANSLATE_NOOP("MainMidWidget", "Erase Watermark");
const char *const kDownloadedTitle = QT_TRANSLATE_NOOP("MainMidWidget", "Downloaded");

} // namespace

void MainMidWidget::setStartDelays(int loadMs, int checkMs)
{
    s_libraryLoadDelayMs = loadMs;
    s_missingFilesCheckDelayMs = checkMs;
}

MainMidWidget::MainMidWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MainMidWidget)
{
    g_midWindow = this;

    // The first call: the download model becomes this widget's child.
    m_dataManage = DataManage::Instance(this);
    m_dataManage->setMainWin(window());
    m_quarrio = Quarrioutil::Instance();
    CookiesManage::Instance(this)->loadAllCookies();

    ui->setupUi(this);
    setObjectName(QStringLiteral("mainMidWd"));
    setMinimumSize(0, 0);

    // Downloads fly to the Downloading button.
    m_ballWd = new BallWd(this);
    m_ballWd->init(ui->mid_downloadingbtn);

    ui->mid_prodsbtn->setVisible(AppUrl::Instance()->showProductTab());
    ui->mid_eraserbtn->hide();
    initMenuButtons(true);

    startOwnedSingleShot(this, QStringLiteral("midProductsPageTimer"), kProductsPageDelayMs,
                         [this] { ui->mid_products_page_wd->loadUrl(Products); });

    connect(ui->mid_products_page_wd, &LinkWebBoard::loadFailed, this, &MainMidWidget::onProductsPageLoadFailed);
    for (MenuButton *button : {ui->mid_homebtn, ui->mid_searchbtn, ui->mid_downloadingbtn, ui->mid_downloadedbtn,
                               ui->mid_eraserbtn})
        connect(button, &QPushButton::clicked, this, &MainMidWidget::onSwitchBtnClicked);
    connect(ui->mid_sitesbtn, &QPushButton::clicked, this, &MainMidWidget::onSitesBtnClicked);
    connect(ui->mid_prodsbtn, &QPushButton::clicked, this, &MainMidWidget::onProductsBtnClicked);
    connect(ui->mid_downloadingwd, &DownloadingWd::sDownloadingCountChanged, this,
            &MainMidWidget::onDownloadingCountChanged);
    connect(ui->mid_home_page, &MusicHomePage::searchKeywordOrUrl, this, &MainMidWidget::searchKeyword);
    connect(ui->mid_home_page, &MusicHomePage::updateSearchKeyWord, this, &MainMidWidget::updateSearchKeyWord);
    connect(ui->mid_home_page, &MusicHomePage::sHomeHowToDownload, this, &MainMidWidget::onShowHowToDownload);
    if (WebBridge *bridge = WebBridge::Instance())
        connect(bridge, &WebBridge::webJsNotify, this, &MainMidWidget::onWebJsNotify);
    connect(ui->mid_siteswd, &MulLinkWebBrowser::switchToHome, this, &MainMidWidget::onSwitchToHome);
    connect(ui->mid_siteswd, &MulLinkWebBrowser::switchToDownloadView, this, &MainMidWidget::onSwitchToDownloadView);
    connect(this, &MainMidWidget::sMidViewBallAnimation, ui->mid_siteswd, &MulLinkWebBrowser::sBallAnimation);
    connect(ui->mid_siteswd, &MulLinkWebBrowser::showHelp, this, &MainMidWidget::onHelpBtnClicked);
    connect(ui->mid_siteswd, &MulLinkWebBrowser::searchUrl, this, &MainMidWidget::onSearchKeyword);
    connect(ui->mid_siteswd, &MulLinkWebBrowser::switchToSitePage, this, &MainMidWidget::onSwitchToSitePage);
    if (m_quarrio) {
        connect(m_quarrio, &Quarrioutil::sParseUtubedlUrl, this, &MainMidWidget::onParseUtubedlUrl);
        connect(m_quarrio, &Quarrioutil::sRequestFromRemoteWwebServer, this,
                &MainMidWidget::onRequestFromRemoteWwebServer);
    }
    connect(m_dataManage, &DataManage::sAllTaskComplete, this, &MainMidWidget::onAllTaskFinished);
    connect(m_dataManage, &DataManage::sShowBallAnimation, this, &MainMidWidget::onShowBallAnimation);
    connect(m_dataManage, &DataManage::sViewSourceLink, this, &MainMidWidget::onViewSourceLink);
    connect(m_dataManage, &DataManage::sAllLibraryData, this, &MainMidWidget::onAllLibraryData);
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

    onSwitchToPage(Home, false);

    if (WebBridge *bridge = WebBridge::Instance())
        bridge->runJs(kUserPageId, QStringLiteral("window.countryInfo('%1');").arg(country_code()));

    startOwnedSingleShot(this, QStringLiteral("midLibraryLoadTimer"), s_libraryLoadDelayMs, [this] {
        User::Instance()->init();
        if (m_dataManage)
            m_dataManage->allLibrarys();
    });

    m_checkTimer.setObjectName(QStringLiteral("midCheckTimer"));
    connect(&m_checkTimer, &QTimer::timeout, this, &MainMidWidget::onCheckInvalidFiles);
    m_checkTimer.start(kCheckInvalidFilesMs);
}

MainMidWidget::~MainMidWidget()
{
    // No list is read past the download model.
    PlaylistLoadMananger::instance()->deleteAll();
    if (g_midWindow == this)
        g_midWindow = nullptr;
    m_checkTimer.stop();
    delete ui;
    // The thumbnail loader ends with the download client's page.
    ::Search::Instance()->stop();
}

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

void MainMidWidget::checkMenuButton(MenuButton *button)
{
    // An exclusive group refuses to uncheck its checked button.
    m_menuGroup.setExclusive(false);
    for (QAbstractButton *each : m_menuGroup.buttons())
        each->setChecked(each == button);
    m_menuGroup.setExclusive(true);
}

void MainMidWidget::onSwitchToPage(int pageId, bool insertQueue)
{
    AutoCloseFloatTip::closeHowToDownloadToolTip();
    AutoCloseFloatTip::closeBatchDownloadToolTip();
    if (pageId == kTipsOnly)
        return;
    if (pageId != SearchAssociate && pageId != SearchHistory) {
        if (WebBridge *bridge = WebBridge::Instance())
            bridge->setShowCurrentPageHistory(pageId, false);
    }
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

    ui->mid_downloadingwd->setVisible(pageId & Downloading);
    ui->main_downloadedwd->setVisible(pageId & Downloaded);
    ui->mid_siteswd->setVisible(pageId & Sites);
    ui->mid_topage_wd->setVisible(pageId & WebFrame);
    ui->mid_products_page_wd->setVisible(pageId == Products);
    ui->mid_erase_watermark_page->hide();
    if (m_searchMode == 1) {
        ui->mid_search_page->setVisible(pageId & Search);
        ui->mid_search_home->hide();
    } else {
        ui->mid_search_home->setVisible(pageId & Search);
        ui->mid_search_page->hide();
    }
    ui->mid_home_page->setVisible(pageId & Home);

    if (pageId & Sites) {
        // The sites guide opens on the first visit only.
        Config *config = Config::Instance();
        if (config->getShowSitesDownloadTip()) {
            config->setShowSitesDownloadTip(false);
            onHelpBtnClicked();
        }
        AutoCloseFloatTip::showHowToDownloadToolTip(mapToGlobal(QPoint(width() - 8, 0)));
    }

    if (insertQueue) {
        const int at = m_pageQueue.indexOf(pageId);
        if (at >= 0)
            m_pageQueue.remove(at);
        m_pageQueue.append(pageId);
    }
    const int at = m_pageQueue.indexOf(pageId);
    if (at >= 0) {
        emit hasPreQueue(at > 0);
        emit hasBackQueue(at < m_pageQueue.size() - 1);
    }
}

void MainMidWidget::onToPage(int pageId)
{
    onSwitchToPage(pageId, false);
}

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

void MainMidWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    resizeOpenFrame();
    onDownloadingCountChanged(m_downloadingCount);

    const int w = width();
    const int h = height();
    QRect left = ui->mid_leftwd->geometry();
    left.setBottom(h - 1);
    ui->mid_leftwd->setGeometry(left);
    QRect right = ui->mid_rightwd->geometry();
    right.setLeft(left.right() + 1);
    right.setRight(w - 2);
    right.setBottom(h - 1);
    ui->mid_rightwd->setGeometry(right);

    const QRect page(0, 0, right.width(), right.height());
    for (QWidget *each : {static_cast<QWidget *>(ui->mid_topage_wd), static_cast<QWidget *>(ui->mid_siteswd),
                          static_cast<QWidget *>(ui->mid_products_page_wd),
                          static_cast<QWidget *>(ui->mid_search_home), static_cast<QWidget *>(ui->mid_search_page),
                          static_cast<QWidget *>(ui->mid_home_page), static_cast<QWidget *>(ui->mid_downloadingwd),
                          static_cast<QWidget *>(ui->main_downloadedwd),
                          static_cast<QWidget *>(ui->mid_erase_watermark_page)})
        each->setGeometry(page);
}

DownloadingWd *MainMidWidget::downloadingWd() const
{
    return ui->mid_downloadingwd;
}

DownloadedMainWd *MainMidWidget::downloadedWd() const
{
    return ui->main_downloadedwd;
}

QString MainMidWidget::getSearchType() const
{
    return ui->mid_home_page->getCurSearchType();
}

void MainMidWidget::deleteLaters()
{
    ::Search::Instance()->stop();
    ui->mid_siteswd->deleteLaters();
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
    ui->retranslateUi(this);
    initMenuButtons(false);
    onDownloadingCountChanged(m_downloadingCount);
}

// ---- kept from the download hookup ---------------------------------------

void MainMidWidget::onRequestFromRemoteWwebServer(int callbackId, int httperror, QString response)
{
    if (!m_dataManage)
        return;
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
    if (answer.value(QStringLiteral("ext")).toString().isEmpty()) {
        const int fileId = answer.value(QStringLiteral("param")).toString().toInt();
        const QJsonObject code = answer.value(QStringLiteral("downloadInfo"))
                                     .toObject()
                                     .value(QStringLiteral("code"))
                                     .toObject();
        const QString error = code.value(QStringLiteral("error")).toString();
        if (needsSiteLogin(error)) {
            const QString redirect = code.value(QStringLiteral("redirect_url")).toString();
            m_dataManage->batchParseErrorByFileId(fileId, error.toInt(), redirect);
        } else {
            m_dataManage->batchParseErrorByFileId(fileId, error.toInt());
        }
    }
    // A failed parse is handed on too: its request names the row and
    // carries no stream, so it changes nothing there.
    m_dataManage->download(answer, true);
}

void MainMidWidget::onAllLibraryData(QVector<LibraryItemPtr> vec)
{
    // Files that vanished since the last run leave the library.
    QTimer::singleShot(s_missingFilesCheckDelayMs, this, [this, vec] {
        if (m_dataManage)
            m_dataManage->onLibraryData_GetDownloadedCallback(vec);
    });
}

void MainMidWidget::onShowBallAnimation(QPoint point)
{
    if (point.isNull())
        m_ballWd->animation();
    else
        m_ballWd->animationV2(point);
}

// ---- first cuts: web-page notifications, download hookup, help and hooks --

void MainMidWidget::onWebJsNotify(QString key, QJsonValue value)
{
    Q_UNUSED(key)
    Q_UNUSED(value)
}

void MainMidWidget::onViewSourceLink(QString url, bool bNew)
{
    Q_UNUSED(url)
    Q_UNUSED(bNew)
}

void MainMidWidget::onViewBrowserFirstPage()
{
}

void MainMidWidget::onSearchKeyword(QString keyword)
{
    m_searchText = keyword;
}

void MainMidWidget::onToWebLogin(QString url)
{
    Q_UNUSED(url)
}

void MainMidWidget::onParseUtubedlUrl(int callbackId, int httpcode, QString response, int page, int downloadIdx)
{
    Q_UNUSED(callbackId)
    Q_UNUSED(httpcode)
    Q_UNUSED(response)
    Q_UNUSED(page)
    Q_UNUSED(downloadIdx)
}

void MainMidWidget::onAllTaskFinished()
{
}

void MainMidWidget::onDownloadingCountChanged(int count)
{
    m_downloadingCount = count;
}

void MainMidWidget::onCheckInvalidFiles()
{
}

void MainMidWidget::startAll()
{
    ui->mid_downloadingwd->onStartall();
}

void MainMidWidget::pauseAll()
{
    ui->mid_downloadingwd->onPauseAll();
}

void MainMidWidget::reParseLogin()
{
    ui->mid_downloadingwd->reParseLogin();
}

void MainMidWidget::onHelpBtnClicked()
{
    ++m_helpGuideRequests;
}

void MainMidWidget::onShowHowToDownload()
{
}

void MainMidWidget::onOpenFrameUrl(QString url)
{
    Q_UNUSED(url)
}

void MainMidWidget::resizeOpenFrame()
{
}

void MainMidWidget::onProductsPageLoadFailed()
{
}

void MainMidWidget::onUserInfoUpdate(int type)
{
    Q_UNUSED(type)
}

void MainMidWidget::onSettingPageShow()
{
    SettingDialog dialog(this);
    const QSize windowSize = window()->size();
    const QPoint local(windowSize.width() / 2 - dialog.width() / 2,
                       windowSize.height() / 2 - dialog.height() / 2 - 50);
    dialog.move(mapToGlobal(local));
    dialog.toOneClickDownloadPage();
    ModalAnswer::exec(&dialog);
}

void MainMidWidget::onKillSearchText()
{
}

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
