#include "search/page/SearchPage.h"

#include "browser/CookiesManage.h"
#include "browser/WebBridge.h"
#include "core/Ad.h"
#include "core/AppInfo.h"
#include "core/Config.h"
#include "core/GAnalytics.h"
#include "core/InitSkin.h"
#include "core/LinkHelpers.h"
#include "core/SystemHelpers.h"
#include "core/cjson.h"
#include "engine/DataManage.h"
#include "mainwindow/HowToDownloadForSearch.h"
#include "mainwindow/MainWindow.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchListItemWd.h"
#include "search/page/BatchTitleWd.h"
#include "search/page/FilterList.h"
#include "search/page/RequestLoginWd.h"
#include "search/page/SearchListNextWd.h"
#include "search/page/SearchLoadingWd.h"
#include "search/page/SearchNoFound.h"
#include "search/page/SearchNoFoundUrl.h"
#include "search/page/SearchTitleWd.h"
#include "search/page/SearchTitlesWd.h"
#include "search/page/SourceList.h"
#include "search/page/filterWd.h"
#include "settings/SettingDialog.h"
#include "widgets/ModalAnswer.h"
#include "widgets/OwnedSingleShot.h"
#include "widgets/StdLabel.h"
#include "widgets/StdLoading.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QMutexLocker>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {

const char kAccent[] = "rgba(28, 141, 252, 1)";

QJsonObject objectOf(const QString &response)
{
    return cjson::string_to_json(response);
}

} // namespace

SearchPage::SearchPage(QWidget *parent)
    : QFrame(parent)
{
    setupForm();
    requestId = -1;
    currentCache = nullptr;
    currentList = nullptr;
    searchNoFound->hide();
    searchNoFoundUrl->hide();
    isPostResult = false;
    isSearchKeyword = true;

    loadingWd = new SearchLoadingWd(this);
    loadingWd->hide();
    sourceList = new SourceList(this);
    sourceList->setMinimumWidth(160);
    sourceList->move(24, 44);
    sourceList->hide();
    filterList = new FilterList(this);
    filterList->setGeometry(132, 44, 215, 349);
    filterList->hide();

    listWidgetContainer->installEventFilter(this);

    searchTitleWd->hide();
    loading->setDotCount(8);
    loading->setMaxDiameter(4.0f);
    loading->setMinDiameter(2.0f);
    loading->hide();
    loadingErrorWd->hide();
    showAll->hide();
    showAll->setStyleSheet(QStringLiteral("color:%1;font-size: 12px;").arg(QLatin1String(kAccent)));
    nomoreLabel->hide();
    nomoreLabel->setStyleSheet(QStringLiteral("color:rgba(121, 121, 121, 1);"));
    hideForIdle();

    if (AppInfo::Instance()->hideUser())
        filterList->setGeometry(32, 44, 215, 349);

    connect(DataManage::Instance(), &DataManage::sUpdateRepeatDownState, this,
            &SearchPage::onUpdateRepeatDownState);
    connect(searchTitleWd2, &SearchTitlesWd::sShowFilterWd, this, &SearchPage::onShowFilterWd);
    connect(searchTitleWd2, &SearchTitlesWd::sFilterLeave, this, &SearchPage::onFilterLeave);
    connect(batchTitleWd, &BatchTitleWd::sUpdateRepeatDownState, this, &SearchPage::sUpdateRepeatDownState);
    connect(sourceList, &SourceList::sUseSource, this, &SearchPage::sUseSource);
    Search *search = Search::Instance();
    connect(search, &Search::sToSource, this, &SearchPage::onToSource);
    connect(search, &Search::sSearchResult, this, &SearchPage::onSearchResult);
    connect(search, &Search::sClearFilter, this, &SearchPage::resetFilter);
    connect(search, &Search::sClearAllList, this, &SearchPage::onClearAllList);
    // Bound to the page, so that a destroyed page is no longer called.
    connect(search, &Search::sChangeSearchType, this,
            [this](int searchSiteType, QString searchType) { changeSearchType(searchSiteType, searchType); },
            Qt::DirectConnection);
    connect(nextSearchWd, &SearchListNextWd::sRetry, this, &SearchPage::onNextPage);
    siteType = 0;
    pageRequestPending = false;
    durationIndex = 0;
    dateIndex = 0;
    filterList->setDurationIndex(0);
    filterList->setDateIndex(0);

    howToDownloadTip = new HowToDownloadForSearch(this);
    howToDownloadTip->hide();
    connect(howToDownloadTip, &HowToDownloadForSearch::sOpenSettings, this, &SearchPage::onShowSettings);

    const QString brand = brandKey();
    allCheckedIcon.addFile(QStringLiteral(":/image/batch_checked@2x_%1.png").arg(brand), QSize(), QIcon::Normal,
                           QIcon::On);
    partCheckedIcon.addFile(QStringLiteral(":/image/batch_select@2x_%1.png").arg(brand), QSize(), QIcon::Normal,
                            QIcon::On);
    noneCheckedIcon.addFile(QStringLiteral(":/image/batch_chackable@2x.png"), QSize(), QIcon::Normal, QIcon::Off);
}

SearchPage::~SearchPage()
{
    // The rows go with their lists first, then the caches post the
    // deletions of their records.
    for (SearchCache *cache : qAsConst(searchCaches)) {
        delete cache->list.data();
        delete cache;
    }
    searchCaches.clear();
    delete loadingWd;
    delete howToDownloadTip;
    itemParam.reset();
}

void SearchPage::setupForm()
{
    setObjectName(QStringLiteral("SearchPage"));
    resize(664, 778);

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    batchTitleWd = new BatchTitleWd(this);
    batchTitleWd->setObjectName(QStringLiteral("batchTitleWd"));
    batchTitleWd->setFixedHeight(56);
    verticalLayout->addWidget(batchTitleWd);

    searchTitleWd2 = new SearchTitlesWd(this);
    searchTitleWd2->setObjectName(QStringLiteral("searchTitleWd2"));
    searchTitleWd2->setFixedHeight(56);
    verticalLayout->addWidget(searchTitleWd2);

    searchTitleWd = new SearchTitleWd(this);
    searchTitleWd->setObjectName(QStringLiteral("searchTitleWd"));
    searchTitleWd->setFixedHeight(56);
    searchTitleWd->setStyleSheet(QStringLiteral("background: #F5F5F5;;"));
    verticalLayout->addWidget(searchTitleWd);

    allSelectWd = new QWidget(this);
    allSelectWd->setObjectName(QStringLiteral("allSelectWd"));
    allSelectWd->setFixedHeight(58);
    auto *verticalLayout_2 = new QVBoxLayout(allSelectWd);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(30, 24, 30, 0);
    widget = new QWidget(allSelectWd);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setFixedHeight(24);
    verticalLayout_2->addWidget(widget);
    verticalLayout_2->addItem(new QSpacerItem(20, 6, QSizePolicy::Minimum, QSizePolicy::Expanding));
    label_2 = new QLabel(allSelectWd);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setFixedHeight(1);
    label_2->setStyleSheet(QStringLiteral("QLabel {background-color:  rgba(234, 239, 243, 1);}"));
    verticalLayout_2->addWidget(label_2);

    auto *horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(8);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    batch_title_all_btn = new QPushButton(widget);
    batch_title_all_btn->setObjectName(QStringLiteral("batch_title_all_btn"));
    batch_title_all_btn->setFixedSize(16, 16);
    batch_title_all_btn->setCheckable(true);
    batch_title_all_btn->setChecked(true);
    batch_title_all_btn->setCursor(Qt::PointingHandCursor);
    batch_title_all_btn->setStyleSheet(QStringLiteral("QPushButton\n{\nborder: 0;\n}"));
    QIcon boxIcon;
    boxIcon.addFile(QStringLiteral(":/image/batch_chackable@2x.png"), QSize(), QIcon::Normal, QIcon::Off);
    boxIcon.addFile(QStringLiteral(":/image/batch_checked@2x.png"), QSize(), QIcon::Normal, QIcon::On);
    batch_title_all_btn->setIcon(boxIcon);
    horizontalLayout->addWidget(batch_title_all_btn);
    label = new QLabel(widget);
    label->setObjectName(QStringLiteral("label"));
    label->setStyleSheet(QStringLiteral("color: rgba(121, 121, 121, 1);\nfont-size: 16px;\nfont-weight: 400;\n\n"));
    horizontalLayout->addWidget(label);
    batch_title_number_label = new QLabel(widget);
    batch_title_number_label->setObjectName(QStringLiteral("batch_title_number_label"));
    batch_title_number_label->setText(QStringLiteral("(1/27)"));
    horizontalLayout->addWidget(batch_title_number_label);
    loading = new StdLoading(widget);
    loading->setObjectName(QStringLiteral("loading"));
    loading->setFixedSize(24, 24);
    horizontalLayout->addWidget(loading);
    loadingErrorWd = new QWidget(widget);
    loadingErrorWd->setObjectName(QStringLiteral("loadingErrorWd"));
    loadingErrorWd->setMinimumWidth(100);
    auto *horizontalLayout_3 = new QHBoxLayout(loadingErrorWd);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(2);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    label_3 = new QLabel(loadingErrorWd);
    label_3->setObjectName(QStringLiteral("label_3"));
    label_3->setStyleSheet(QStringLiteral("color: rgba(255, 85, 85, 1);\nfont-size: 12px;"));
    horizontalLayout_3->addWidget(label_3);
    trayAgain = new StdLabel(loadingErrorWd);
    trayAgain->setObjectName(QStringLiteral("trayAgain"));
    trayAgain->setCursor(Qt::PointingHandCursor);
    trayAgain->setStyleSheet(
        QStringLiteral("color: rgba(255, 85, 85, 1);\nfont-size: 12px;\ntext-decoration: underline;"));
    horizontalLayout_3->addWidget(trayAgain);
    horizontalLayout->addWidget(loadingErrorWd);
    showAll = new StdLabel(widget);
    showAll->setObjectName(QStringLiteral("showAll"));
    showAll->setCursor(Qt::PointingHandCursor);
    horizontalLayout->addWidget(showAll);
    horizontalLayout->addStretch(1);
    verticalLayout->addWidget(allSelectWd);

    listWidgetContainer = new QWidget(this);
    listWidgetContainer->setObjectName(QStringLiteral("listWidgetContainer"));
    listWidgetContainer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    listWidgetContainer->setAttribute(Qt::WA_StyledBackground);
    listWidgetContainer->setStyleSheet(QStringLiteral("QWidget#listWidgetContainer{\nbackground:#fff;\n}"));
    auto *horizontalLayout_2 = new QHBoxLayout(listWidgetContainer);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    verticalLayout->addWidget(listWidgetContainer, 1);

    nomoreLabel = new QLabel(this);
    nomoreLabel->setObjectName(QStringLiteral("nomoreLabel"));
    nomoreLabel->setFixedHeight(40);
    nomoreLabel->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(nomoreLabel);

    requestLoginWd = new RequestLoginWd(this);
    requestLoginWd->setObjectName(QStringLiteral("requestLoginWd"));
    requestLoginWd->setMinimumHeight(100);
    verticalLayout->addWidget(requestLoginWd);

    nextSearchWd = new SearchListNextWd(this);
    nextSearchWd->setObjectName(QStringLiteral("nextSearchWd"));
    nextSearchWd->setFixedHeight(51);
    verticalLayout->addWidget(nextSearchWd);

    searchNoFound = new SearchNoFound(this);
    searchNoFound->setObjectName(QStringLiteral("searchNoFound"));
    verticalLayout->addWidget(searchNoFound);

    searchNoFoundUrl = new SearchNoFoundUrl(this);
    searchNoFoundUrl->setObjectName(QStringLiteral("searchNoFoundUrl"));
    verticalLayout->addWidget(searchNoFoundUrl);

    retranslateForm();
}

void SearchPage::retranslateForm()
{
    label->setText(QCoreApplication::translate("SearchPage", "Selected"));
    label_3->setText(QCoreApplication::translate("SearchPage", "Some videos fail to load."));
    trayAgain->setText(QCoreApplication::translate("SearchPage", "Try again"));
    showAll->setText(QCoreApplication::translate("SearchPage", "Show all >"));
    nomoreLabel->setText(QCoreApplication::translate("SearchPage", "No more results"));
    label_2->setText(QString());
}

void SearchPage::hideForIdle()
{
    allSelectWd->hide();
    nextSearchWd->hide();
    batchTitleWd->hide();
    searchTitleWd2->hide();
    batchState = BatchIdle;
}

void SearchPage::switchToBatchState(BatchState state)
{
    switch (state) {
    case BatchIdle:
        hideForIdle();
        break;
    case BatchResults:
        searchTitleWd2->show();
        allSelectWd->hide();
        batchTitleWd->hide();
        nextSearchWd->hide();
        showAll->hide();
        loadingErrorWd->hide();
        batchTitleWd->setDownloadFormat();
        break;
    case BatchFull:
    case BatchPosts:
        searchTitleWd2->hide();
        allSelectWd->show();
        nextSearchWd->hide();
        batchTitleWd->selectDefaultQuality();
        batchTitleWd->showThinState(state == BatchPosts);
        batchTitleWd->setFixedHeight(state == BatchPosts ? 113 : 141);
        batchTitleWd->show();
        refreshChecktxt();
        break;
    }
    batchState = state;
}

void SearchPage::reclaimSharedRows()
{
    if (!itemParam)
        return;
    if (QWebEngineView *view = itemParam->webview) {
        view->setParent(this);
        view->hide();
    }
    itemParam->parsingItem = nullptr;
    itemParam->playingItem = nullptr;
}

void SearchPage::onToSource(Search::SiteType sourceSite, bool isClear, bool isSearchKeyword, bool isFromFilter,
                            QString searchType, int requestId)
{
    Q_UNUSED(searchType)
    if (int(sourceSite) != siteType) {
        hide();
        return;
    }
    this->requestId = requestId;
    if (Search::Instance()->isLoopLoading)
        return;

    requestLoginWd->hide();
    listWidgetContainer->show();
    this->isSearchKeyword = isSearchKeyword;
    show();

    if (isClear || isFromFilter) {
        hideForIdle();
        reclaimSharedRows();
        if (currentCache)
            currentCache->clear();
    }
    nomoreLabel->hide();
    if (isClear) {
        if (WebBridge *bridge = WebBridge::Instance())
            bridge->playOnline(QString());
    }

    searchTitleWd->showFilterList(siteType == Search::SiteYouTube && isSearchKeyword);
    searchTitleWd->showSourceList(siteType != Search::SiteInstagram && !isPostResult && isSearchKeyword);
    searchNoFound->hide();
    searchNoFoundUrl->hide();

    if (currentList && currentList->count() == 0) {
        loadingWd->setGeometry(0, 0, width(), height());
        loadingWd->show();
        loadingWd->raise();
        searchTitleWd2->setEnabled(false);
        howToDownloadTip->setGeometry(0, 0, width(), height());
        howToDownloadTip->hide();
        hideForIdle();
        nextSearchWd->setNothing(false);
    }
}

void SearchPage::onSearchResult(bool isSearchKeyword, int datetime, int searchSiteType, int httpcode,
                                QString response, QString searchType, QString searchUrl, int requestId)
{
    QMutexLocker lock(&pageMutex);
    if (searchSiteType != siteType || requestId != this->requestId)
        return;
    // A page without tabs has nowhere to put an answer.
    if (!currentCache || !currentList)
        return;
    if (isPrivateUrl(datetime, searchSiteType, requestId, response, searchUrl, searchType))
        return;
    if (Search::Instance()->isLoopLoading) {
        parseLoopLoadData(response, searchType);
        return;
    }
    Ad::Instance()->isSearchKeyword = isSearchKeyword;

    updatePlaylistWd(response, siteType, searchType, searchUrl, lock);
    if (!currentCache || !currentList)
        return;

    show();
    if (siteType == Search::SiteYouTube && isFitBySearchResult(response))
        fitResponse = response;

    pageRequestPending = false;
    loadingWd->hide();
    searchTitleWd2->setEnabled(true);
    searchTitleWd2->setBatchDownBtnEnable(SearchTitlesWd::ACCOUNT_PAGE, true);
    searchTitleWd2->showVideoFilter(siteType == Search::SiteYouTube && searchType == QLatin1String("Videos")
                          && isSearchKeyword);

    QJsonObject root;
    const bool parsed = parse_json(response, &root) == 0;
    const QJsonObject code = root.value(QLatin1String("code")).toObject();
    const QString errorCode = parsed ? code.value(QLatin1String("error")).toString() : QString();
    const bool success = httpcode == 200 && parsed && errorCode == QLatin1String("0000");
    const QJsonObject data = root.value(QLatin1String("data")).toObject();
    QJsonArray items = data.value(QLatin1String("items")).toArray();
    bool emptySuccess = false;

    if (success && !items.isEmpty()) {
        isPostResult = code.value(QLatin1String("cate_id")).toInt() == 2;
        nextSearchWd->hide();
        if (datetime == 0 && !isPlaylistOrChannel(searchType))
            switchToBatchState(BatchResults);
        const bool audioExists = data.value(QLatin1String("is_audio_exists")).toBool();
        const bool videoExists = data.value(QLatin1String("is_video_exists")).toBool();
        const bool nextPage = data.value(QLatin1String("is_next_page")).toBool();
        currentCache->nextPageUrl = data.value(QLatin1String("next_page")).toString();
        searchNoFound->hide();
        searchNoFoundUrl->hide();
        if (!nextPage) {
            loadingErrorWd->hide();
            showAll->hide();
        }
        listWidgetContainer->hide();
        const bool postFlag = siteType == Search::SiteInstagram || isPostResult;
        currentCache->isPostList = postFlag;
        parseResponseItems(postFlag, items, 0, response, searchType);
        listWidgetContainer->show();
        if (batch_title_all_btn->isVisible())
            refreshChecktxt();
        nextSearchWd->setNothing(false);
        batchTitleWd->showVideoOptions(videoExists);
        batchTitleWd->showAudioOptions(audioExists);
        // The rows are laid out by the event loop; the tip places itself
        // once it ran, without processing events under the lock.
        const Search::SiteType site = Search::SiteType(siteType);
        startOwnedSingleShot(this, QStringLiteral("searchTipPlacement"), 0,
                             [this, site] { showFirstSearchGuid(site); });
        setBatchDownBtnEnable(searchType);
        switchTitleWdState(isSearchKeyword, 0, searchType, searchUrl, errorCode, items.size());
        return;
    }

    if (success) {
        currentCache->nextPageUrl.clear();
        if (data.contains(QLatin1String("info"))) {
            parseOnlyOneItem(response);
            showFirstSearchGuid(Search::SiteType(siteType));
            return;
        }
        emptySuccess = true;
    }

    if (datetime < 1) {
        sendGaByYoutubeError(siteType, searchType, isSearchKeyword);
        if (isSearchKeyword) {
            searchNoFound->show();
            searchNoFoundUrl->hide();
        } else {
            searchNoFoundUrl->show();
            searchNoFound->hide();
            if (searchType == QLatin1String("yt_channel_videos") || searchType == QLatin1String("yt_channel_shorts")
                || searchType == QLatin1String("yt_channel_streams")) {
                searchNoFoundUrl->showLabelContact(false);
            } else if (searchType == QLatin1String("tiktok_account_videos")
                       || searchType == QLatin1String("tiktok_account_liked")) {
                searchTitleWd2->setBatchDownBtnEnable(SearchTitlesWd::ACCOUNT_PAGE, false);
                searchNoFoundUrl->showLabelContact(false);
            } else if (searchType == QLatin1String("tiktok_account_favorites")) {
                searchTitleWd2->setBatchDownBtnEnable(SearchTitlesWd::ACCOUNT_PAGE, false);
                searchNoFoundUrl->showLabelContact(false);
                if (errorCode == QLatin1String("30005"))
                    searchNoFoundUrl->hide();
            } else {
                searchNoFoundUrl->showLabelContact(true);
            }
            searchNoFoundUrl->setType(searchType);
        }
        listWidgetContainer->hide();
        switchToBatchState(BatchResults);
        switchTitleWdState(isSearchKeyword, 0, searchType, searchUrl, errorCode, 0);
    } else {
        if (batchState == BatchFull || batchState == BatchPosts)
            nextSearchWd->hide();
        else if (emptySuccess)
            nextSearchWd->setVisible(!currentCache->nextPageUrl.isEmpty());
        else
            nextSearchWd->show();
        nextSearchWd->stopLoading();
    }
    setBatchDownBtnEnable(searchType);
}

bool SearchPage::isPrivateUrl(int datetime, int siteType, int requestId, QString response, QString searchUrl,
                              QString searchType)
{
    searchTitleWd->hide();
    const QJsonObject root = objectOf(response);
    const QJsonObject code = root.value(QLatin1String("code")).toObject();
    const QString errorCode = code.value(QLatin1String("error")).toString();

    if (errorCode == QLatin1String("10003") || errorCode == QLatin1String("100032")) {
        const QString redirectUrl = code.value(QLatin1String("redirect_url")).toString();
        const QString sourceUrl = code.value(QLatin1String("source_url")).toString();
        requestLoginWd->showMixcloudLab(searchUrl.contains(site_host(SiteHost::MixcloudDomain)));
        if (CookiesManage::Instance()->isLogin(redirectUrl)) {
            requestLoginWd->hide();
            return false;
        }
        listWidgetContainer->hide();
        pageRequestPending = false;
        loadingWd->hide();
        searchNoFound->hide();
        searchNoFoundUrl->hide();
        requestLoginWd->switchLoginPage(true);
        requestLoginWd->show();
        if (AppInfo::Instance()->appName() == QLatin1String("Nuvotta")) {
            const bool needsLogin = errorCode == QLatin1String("10003");
            if (searchType == QLatin1String("tiktok_account_favorites") || searchUrl.contains(QLatin1String("/search")))
                requestLoginWd->setLoginWdTitle(needsLogin ? tr("Download requires login to the source site.")
                                                           : tr("Log into your TikTok Account to Search"));
            else if (is_url(searchUrl))
                requestLoginWd->setLoginWdTitle(needsLogin ? tr("Download requires login to the source site.")
                                                           : tr("This content is private or unavailable"));
        }
        disconnect(requestLoginWd, &RequestLoginWd::sLogin, nullptr, nullptr);
        connect(requestLoginWd, &RequestLoginWd::sLogin, this,
                [this, requestId, datetime, siteType, redirectUrl, sourceUrl] {
                    QString param;
                    CookiesManage::serail(requestId, param);
                    CookiesManage::serail(datetime, param);
                    CookiesManage::serail(siteType, param);
                    CookiesManage::Instance()->openWebLogin(redirectUrl, sourceUrl, param,
                                                            CookiesManage::QuarrioOperate(1), -1);
                    pageRequestPending = true;
                    loadingWd->setGeometry(0, 0, width(), height());
                    loadingWd->show();
                    loadingWd->raise();
                    requestLoginWd->hide();
                });
        return true;
    }
    if (errorCode == QLatin1String("10005") || errorCode == QLatin1String("30005")) {
        pageRequestPending = false;
        loadingWd->hide();
        requestLoginWd->switchLoginPage(false);
        requestLoginWd->show();
        if (errorCode == QLatin1String("10005"))
            return true;
        if (searchType == QLatin1String("tiktok_account_favorites")) {
            requestLoginWd->setNormalContent();
            return false;
        }
        requestLoginWd->setPrivateContent(tr("Authorize TikTok to enable in-app search and unlock"),
                                          tr("of Favorites, Liked, and private videos."));
        return true;
    }
    requestLoginWd->hide();
    return false;
}

void SearchPage::sendGaByYoutubeError(int siteType, QString searchType, bool isSearchKeyword)
{
    GAnalytics *analytics = GAnalytics::instance();
    if (!isSearchKeyword) {
        analytics->sendEvent(QStringLiteral("search_url_failed"));
        return;
    }
    analytics->sendEvent(QStringLiteral("search_keywords_failed"));
    if (siteType != Search::SiteYouTube)
        return;
    if (searchType == QLatin1String("Videos"))
        analytics->sendEvent(QStringLiteral("search_keywords_YT_Videos_failed"));
    else if (searchType == QLatin1String("Music"))
        analytics->sendEvent(QStringLiteral("search_keywords_YT_Music_failed"));
    else if (searchType == QLatin1String("Shorts"))
        analytics->sendEvent(QStringLiteral("search_keywords_YT_Shorts_failed"));
}

void SearchPage::showFirstSearchGuid(Search::SiteType siteType)
{
    if (siteType == Search::SiteInstagram || isPostResult
        || !Config::Instance()->isFirstShowSearchHowtoDownloadTooltip())
        return;
    if (auto *window = qobject_cast<MainWindow *>(g_mainWindow))
        window->onShowAssociate(false);
    if (!currentList || currentList->count() == 0)
        return;
    startOwnedSingleShot(this, QStringLiteral("searchTipTimer"), kTipDelayMs, [this] {
        auto *row = qobject_cast<SearchListItemWd *>(rowAt(0));
        if (!row)
            return;
        const QPoint point = mapFromGlobal(row->fastDownloadBtnPoint()) + QPoint(68, -73);
        howToDownloadTip->moved(point);
        howToDownloadTip->show();
        howToDownloadTip->raise();
    });
}

void SearchPage::setBatchDownBtnEnable(QString searchType)
{
    SearchTitlesWd::SEACH_PAGE_TYPE kind = SearchTitlesWd::NORMAL_PAGE;
    if (searchType == QLatin1String("playlist"))
        kind = SearchTitlesWd::PLAYLIST_PAGE;
    else if (searchType == QLatin1String("yt_channel_videos") || searchType == QLatin1String("yt_channel_shorts")
             || searchType == QLatin1String("yt_channel_streams"))
        kind = SearchTitlesWd::CHANNEL_PAGE;
    searchTitleWd2->setBatchDownBtnEnable(kind, currentCache && currentCache->getItemCnt() > 0);
}

QString SearchPage::downloadStateFormat() const
{
    return isBatchBarVisible() ? batchTitleWd->getCheckedFormat() : Config::Instance()->getSettingDownloadFormat();
}

bool SearchPage::isBatchBarVisible() const
{
    return !batchTitleWd->isHidden();
}

void SearchPage::onUpdateRepeatDownState()
{
    emit sUpdateRepeatDownState(downloadStateFormat());
}

void SearchPage::onShowFilterWd()
{
    if (filterChips) {
        if (filterChips->isVisible())
            return;
        filterChips->deleteLater();
    }
    filterChips = new filterWd(this);
    filterChips->move(10, 100);
    filterChips->updateConfig(fitResponse);
    filterChips->show();
    filterChips->setFocus(Qt::OtherFocusReason);
}

void SearchPage::onFilterLeave()
{
    if (filterChips && filterChips->hasFocus())
        filterChips->hide();
}

void SearchPage::onClearAllList(int searchSiteType)
{
    if (searchSiteType != siteType)
        return;
    searchTitleWd2->setDefaultPixmap();
    for (SearchCache *cache : qAsConst(searchCaches))
        cache->clear();
}

void SearchPage::resetFilter()
{
    durationIndex = 0;
    dateIndex = 0;
    filterList->setDurationIndex(0);
    filterList->setDateIndex(0);
}

void SearchPage::onShowSettings()
{
    SettingDialog dialog(g_mainWindow);
    ModalAnswer::exec(&dialog);
}

void SearchPage::onBeginSearch()
{
    loadingWd->setGeometry(0, 0, width(), height());
    loadingWd->show();
    loadingWd->raise();
    searchTitleWd2->setEnabled(false);
    howToDownloadTip->setGeometry(0, 0, width(), height());
    howToDownloadTip->hide();
}

void SearchPage::onItemCheckStateChanged(bool)
{
    refreshChecktxt();
}
