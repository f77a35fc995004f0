// The search page's tabs: switching the shown tab, list answers
// (playlists, hashtags, channels, accounts), the selection row's count and
// the loop loading's answers; and the page's calls into its results header
// and batch toolbar.
#include "search/page/SearchPage.h"

#include "core/LinkHelpers.h"
#include "core/SystemHelpers.h"
#include "core/cjson.h"
#include "engine/Search.h"
#include "search/items/ListItemPrivateData.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchListItemWd.h"
#include "search/page/BatchTitleWd.h"
#include "search/page/SearchListNextWd.h"
#include "search/page/SearchTitleWd.h"
#include "search/page/SearchTitlesWd.h"
#include "search/page/SearchLoadingWd.h"
#include "search/page/SearchNoFound.h"
#include "search/page/SearchNoFoundUrl.h"
#include "search/page/FilterList.h"
#include "search/page/RequestLoginWd.h"
#include "widgets/OwnedSingleShot.h"
#include "widgets/StdLabel.h"
#include "widgets/StdLoading.h"

#include <QLabel>
#include <QListWidget>
#include <QMutexLocker>
#include <QPushButton>
#include <QDebug>
#include <QTimer>

// These types, like those of isAccount and isHashTag, are filled from a link's answer.
// changeSearchType therefore starts no keyword search for them.
bool SearchPage::isPlaylistOrChannel(const QString &searchType)
{
    return searchType == QLatin1String("playlist") || searchType == QLatin1String("yt_channel_videos")
        || searchType == QLatin1String("yt_channel_shorts") || searchType == QLatin1String("yt_channel_streams");
}

bool SearchPage::isAccount(const QString &searchType)
{
    return searchType == QLatin1String("tiktok_account") || searchType == QLatin1String("tiktok_account_videos")
        || searchType == QLatin1String("tiktok_account_liked")
        || searchType == QLatin1String("tiktok_account_favorites");
}

bool SearchPage::isHashTag(const QString &searchType)
{
    return searchType == QLatin1String("tiktok_tag");
}

// Looks at the last part of the path alone, so a channel whose name contains "shorts" is not
// mistaken for its shorts tab: "@name/shorts" gives the shorts tab, "shortsfan/videos" the videos
// tab. The address is a copy, so turning its backslashes round does not affect the caller.
QString SearchPage::getChannelSearchType(QString url)
{
    const QString last = url.replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
    if (last.contains(QLatin1String("shorts")))
        return QStringLiteral("yt_channel_shorts");
    if (last.contains(QLatin1String("stream")))
        return QStringLiteral("yt_channel_streams");
    return QStringLiteral("yt_channel_videos");
}

QString SearchPage::getAccountSearchType(QString url)
{
    const QString last = url.replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
    if (last.contains(QLatin1String("favorites")))
        return QStringLiteral("tiktok_account_favorites");
    // "like" covers both "liked" and "likes". Whatever matches neither test counts as the
    // account's videos.
    if (last.contains(QLatin1String("like")))
        return QStringLiteral("tiktok_account_liked");
    return QStringLiteral("tiktok_account_videos");
}

// Stops playing and parsing in the rows of the list being left. It works on currentList, so it has
// to run before that is pointed at the new tab.
void SearchPage::stopRowsOfCurrentList()
{
    if (!currentList)
        return;
    for (int i = 0; i < currentList->count(); ++i) {
        BaseSearchItemObject *row = rowAt(i);
        if (!row)
            continue;
        if (row->isDetailShowPlayer())
            row->stopPlaying();
        if (row->isDetailShowParsing())
            row->stopParse();
    }
}

const char SearchPage::kLoopWaitTimerName[] = "loopLoadingWait";
const char SearchPage::kListPlacementTimerName[] = "listPlacement";

namespace {

// An answer that has no data object gives an empty object, and lookups in that give empty values,
// so callers can chain them without checks.
QJsonObject dataOf(const QString &response)
{
    return cjson::string_to_json(response).value(QLatin1String("data")).toObject();
}

// data.header when it is an object with something in it.
QJsonObject headerOf(const QJsonObject &data)
{
    return data.value(QLatin1String("header")).toObject();
}

// A text, or a whole number written out; anything else is "".
QString textOf(const QJsonValue &value)
{
    // toString() gives "" for a JSON number, so without this branch a video count sent as 1200
    // would vanish instead of reading "1200".
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return value.toString();
}

// The url of the last element of header.cover ("" when there is none or
// it is no object).
QString coverOf(const QJsonObject &header)
{
    const QJsonArray cover = header.value(QLatin1String("cover")).toArray();
    if (cover.isEmpty())
        return QString();
    return cover.last().toObject().value(QLatin1String("url")).toString();
}

} // namespace

// Meant to run once, after the widgets exist. A second call would connect everything twice and
// each slot would then run twice per signal.
void SearchPage::connectTabsAndBatchRow()
{
    connect(searchTitleWd2, &SearchTitlesWd::sChannelSearchTypeChange, this,
            &SearchPage::onChannelSearchTypeChange);
    // clicked is sent for the user's clicks but not for setChecked, so refreshChecktxt can set the
    // button without coming back into onBatchAllBtnClicked.
    connect(batch_title_all_btn, &QPushButton::clicked, this, &SearchPage::onBatchAllBtnClicked);
    connect(batchTitleWd, &BatchTitleWd::sClose, this, &SearchPage::onBatchClose);
    connect(batchTitleWd, &BatchTitleWd::sDownload, this, &SearchPage::onBatchDownload);
    connect(searchTitleWd2, &SearchTitlesWd::sShowBatchList, this, &SearchPage::onShowBatchList);
    connect(searchTitleWd, &SearchTitleWd::sShowSourceList, this, &SearchPage::onShowSourceList);
    connect(searchTitleWd, &SearchTitleWd::sShowFilterList, this, &SearchPage::onShowFilterList);
    connect(filterList, &FilterList::sUseDurationAndDate, this, &SearchPage::onUseDurationAndDate);
    connect(showAll, &StdLabel::sClicked, this, &SearchPage::onShowAllPage);
    connect(trayAgain, &StdLabel::sClicked, this, &SearchPage::onTryAgainAutoLoading);
    connect(Search::Instance(), &Search::sSearchKeyword, this, &SearchPage::onNewSearch);
}

// Expects currentCache to be set to the new tab already, since it shows that cache's list and
// hides the others.
void SearchPage::showCurrentListOnly()
{
    listWidgetContainer->show();
    // The list gets its geometry after a short delay instead of at once, by which time the
    // container has been shown.
    startOwnedSingleShot(this, QLatin1String(kListPlacementTimerName), kListPlacementDelayMs,
                         [this] { updateListwidgetPos(); });
    for (SearchCache *each : qAsConst(searchCaches)) {
        if (each->list)
            each->list->setVisible(each == currentCache);
    }
}

// Makes a tab current and, if it is an empty keyword tab, starts the search for it. pageMutex is
// held to the end, which is why updatePlaylistWd gives up its own lock before calling.
void SearchPage::changeSearchType(int siteType, QString searchType)
{
    QMutexLocker lock(&pageMutex);
    if (siteType != this->siteType)
        return;
    // These are reset before the tab is looked up, so they are cleared even when the type has no
    // tab.
    nomoreLabel->hide();
    pageRequestPending = false;
    loadingWd->hide();
    SearchCache *cache = getCurrSearchCache(siteType, searchType);
    if (!cache)
        return;
    stopRowsOfCurrentList();
    currentCache = cache;
    currentList = cache->list;
    showCurrentListOnly();

    Search *search = Search::Instance();
    const QString keyword = search->getKeyword();
    // Without a keyword the tab is shown and no more: there is nothing to search for.
    if (keyword.isEmpty())
        return;
    search->setCurrentSearchType(searchType);
    nextSearchWd->stopLoading();
    nextSearchWd->hide();
    searchNoFound->hide();
    searchNoFoundUrl->hide();
    setBatchDownBtnEnable(searchType);

    // Both are checked because the row of a single video is in the list but not in the cache.
    const bool hasRows = cache->getItemCnt() > 0 || (currentList && currentList->count() > 0);
    if (hasRows || isPlaylistOrChannel(searchType) || isAccount(searchType) || isHashTag(searchType)) {
        // Answers still on their way for the tab left are dropped.
        requestId = -1;
        return;
    }
    switchToBatchState(BatchIdle);
    // The request comes back through onToSource, which takes its id.
    search->beginSearch(keyword, Search::SiteType(siteType), searchType);
}

// Switches between the tabs of a channel or account. Unlike changeSearchType it searches with the
// tab's address instead of the keyword, and it holds the lock just for the swap.
void SearchPage::onChannelSearchTypeChange(QString searchType, QString url)
{
    SearchCache *cache = getCurrSearchCache(siteType, searchType);
    if (!cache)
        return;
    nomoreLabel->hide();
    stopRowsOfCurrentList();
    {
        // Cache and list are changed together under the lock, so that code taking pageMutex does
        // not meet one tab's cache with another's list.
        QMutexLocker lock(&pageMutex);
        currentCache = cache;
        currentList = cache->list;
    }
    showCurrentListOnly();
    nextSearchWd->stopLoading();
    nextSearchWd->hide();
    searchNoFound->hide();
    searchNoFoundUrl->hide();
    setBatchDownBtnEnable(searchType);
    searchTitleWd2->setBatchDownBtnEnable(SearchTitlesWd::ACCOUNT_PAGE, true);
    requestLoginWd->hide();
    // A tab visited before shows the rows it has; the request is sent for an empty tab only.
    const bool hasRows = cache->getItemCnt() > 0 || (currentList && currentList->count() > 0);
    if (!hasRows)
        Search::Instance()->beginSearch(url, Search::SiteType(siteType), searchType);
}

// Reads the kind of list from the answer, switches to its tab and fills the header. For a kind it
// knows, it releases the caller's lock and writes the tab's type back through searchType. For
// other kinds the lock stays held and searchType is unchanged, so the caller must allow for both.
void SearchPage::updatePlaylistWd(QString response, int siteType, QString &searchType, QString searchUrl,
                                  QMutexLocker &lock)
{
    const QJsonObject data = dataOf(response);
    if (!headerOf(data).isEmpty())
        searchTitleWd2->setSearchUrl(searchUrl);
    const QString kind = data.value(QLatin1String("type")).toString();
    if (kind == QLatin1String("playlist") || kind == QLatin1String("tiktok_tag")) {
        // changeSearchType takes pageMutex itself, so the lock has to be given up first.
        lock.unlock();
        searchType = kind;
        changeSearchType(siteType, searchType);
        updatePlaylistInfo(response, true, QStringLiteral("playlist"));
        searchTitleWd2->switchPage(SearchTitlesWd::PLAYLIST_PAGE);
    } else if (kind == QLatin1String("channel")) {
        lock.unlock();
        // The answer says "channel" but not which of its tabs is meant, so that is worked out from
        // the address. Accounts are handled the same way below.
        searchType = getChannelSearchType(searchUrl);
        changeSearchType(siteType, searchType);
        updatePlaylistInfo(response, false, searchType);
        searchTitleWd2->switchPage(SearchTitlesWd::CHANNEL_PAGE);
    } else if (kind == QLatin1String("tiktok_account")) {
        lock.unlock();
        searchType = getAccountSearchType(searchUrl);
        changeSearchType(siteType, searchType);
        updateAccountInfo(response, searchType);
        searchTitleWd2->switchPage(SearchTitlesWd::ACCOUNT_PAGE);
    }
}

void SearchPage::updatePlaylistInfo(QString response, bool isPlaylist, QString searchType)
{
    const QJsonObject data = dataOf(response);
    const QJsonObject header = headerOf(data);
    // With an empty header the method stops here, and the title, cover and count shown so far
    // remain.
    if (header.isEmpty())
        return;
    const QString kind = data.value(QLatin1String("type")).toString();
    // A channel matches neither kind and leaves the button's text as it is.
    if (kind == QLatin1String("tiktok_tag"))
        searchTitleWd2->setPlaylistBtnText(tr("Download Hashtag"));
    else if (kind == QLatin1String("playlist"))
        searchTitleWd2->setPlaylistBtnText(tr("Download Playlist"));
    searchTitleWd2->updatePlaylistInfo(isPlaylist, textOf(header.value(QLatin1String("title"))), coverOf(header),
                                       textOf(header.value(QLatin1String("videoCount"))));
    if (isPlaylist) {
        searchTitleWd2->switchPage(SearchTitlesWd::PLAYLIST_PAGE);
    } else {
        // The tab's index in the header: 0 for videos, 1 for shorts, 2 for streams.
        // switchTitleWdState uses the same numbers, so both must change together.
        int tab = 0;
        if (searchType == QLatin1String("yt_channel_shorts"))
            tab = 1;
        else if (searchType == QLatin1String("yt_channel_streams"))
            tab = 2;
        searchTitleWd2->switchChannelTabIndex(tab);
        searchTitleWd2->switchPage(SearchTitlesWd::CHANNEL_PAGE);
    }
    searchTitleWd2->show();
}

void SearchPage::updateAccountInfo(QString response, QString searchType)
{
    const QJsonObject header = headerOf(dataOf(response));
    if (header.isEmpty())
        return;
    searchTitleWd2->updateAccountInfo(textOf(header.value(QLatin1String("title"))), coverOf(header),
                                      textOf(header.value(QLatin1String("videoCount"))));
    // 0 stands for videos, 1 for liked and 2 for favorites; the plain "tiktok_account" type also
    // ends up at 0.
    int tab = 0;
    if (searchType == QLatin1String("tiktok_account_liked"))
        tab = 1;
    else if (searchType == QLatin1String("tiktok_account_favorites"))
        tab = 2;
    searchTitleWd2->switchAccountTabIndex(tab);
    searchTitleWd2->switchPage(SearchTitlesWd::ACCOUNT_PAGE);
    searchTitleWd2->show();
}

// Decides which page the results header shows and whether it is shown at all. The parameter
// isSearchKeyword hides the member of the same name here.
void SearchPage::switchTitleWdState(bool isSearchKeyword, int, QString searchType, QString searchUrl,
                                    QString errorCode, int itemCount)
{
    searchTitleWd2->showTabs(isSearchKeyword);
    // While the batch bar is up, the header's page and visibility are left alone; just the tabs
    // have been updated.
    if (isBatchBarVisible())
        return;
    const bool listType = isPlaylistOrChannel(searchType);
    // All of these must hold for the header to go, as with a link to one video that brings no
    // items. A keyword search fails the first test and goes on to the page choice.
    if (!isSearchKeyword && !listType && !searchUrl.contains(site_host(SiteHost::InstagramDomain)) && itemCount == 0
        && !isAccount(searchType)) {
        searchTitleWd2->hide();
        return;
    }

    if (searchType == QLatin1String("yt_channel_videos") || searchType == QLatin1String("yt_channel_shorts")
        || searchType == QLatin1String("yt_channel_streams")) {
        searchTitleWd2->switchChannelTabIndex(searchType == QLatin1String("yt_channel_shorts")    ? 1
                                              : searchType == QLatin1String("yt_channel_streams") ? 2
                                                                                                   : 0);
        searchTitleWd2->switchPage(SearchTitlesWd::CHANNEL_PAGE);
    } else if (searchType == QLatin1String("playlist") || isHashTag(searchType)) {
        searchTitleWd2->switchPage(SearchTitlesWd::PLAYLIST_PAGE);
    } else if (searchType == QLatin1String("tiktok_account_videos")
               || searchType == QLatin1String("tiktok_account_liked")
               || searchType == QLatin1String("tiktok_account_favorites")) {
        searchTitleWd2->switchPage(SearchTitlesWd::ACCOUNT_PAGE);
    } else {
        searchTitleWd2->switchPage(SearchTitlesWd::NORMAL_PAGE);
    }

    // "0000" is the code of an answer without error. What follows deals with failed answers.
    if (errorCode == QLatin1String("0000")) {
        searchTitleWd2->show();
        return;
    }
    QString type = searchType;
    // After a failure the address can overrule the tab: one containing "playlist?" counts as a
    // playlist even on another tab. "channel" in the address does so only when the tab is not a
    // playlist or channel tab already.
    if (searchUrl.contains(QLatin1String("playlist?")) || searchUrl.contains(QLatin1String("playlist/"))
        || (!listType && searchUrl.contains(QLatin1String("channel"))))
        type = QStringLiteral("playlist");
    // A failed keyword search keeps its header. A failed link loses it unless its type is an
    // account or a channel.
    if (!isSearchKeyword && !is_account(type) && !is_channel(type)
        && (type == QLatin1String("playlist") || is_url(searchUrl)))
        searchTitleWd2->hide();
}

// Empties the list from the top, one item per pass, until the count is zero. A null list is
// ignored.
void SearchPage::clearListWidget(QListWidget *list)
{
    if (!list)
        return;
    while (list->count() > 0) {
        QListWidgetItem *item = list->item(0);
        if (QWidget *row = list->itemWidget(item)) {
            list->removeItemWidget(item);
            // deleteLater lets a row finish any of its signals still being handled. It is hidden
            // at once so that it is not seen until the event loop deletes it.
            row->hide();
            row->deleteLater();
        }
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete list->takeItem(0);
    }
    list->clear();
}

// ---- the selection row ------------------------------------------------------

QIcon SearchPage::checkIcon(CheckIcon which) const
{
    switch (which) {
    case AllCheckedIcon:
        return allCheckedIcon;
    case PartCheckedIcon:
        return partCheckedIcon;
    case NoneCheckedIcon:
        break;
    }
    // Reached by NoneCheckedIcon and by a value outside the enum, so the method returns an icon in
    // every case.
    return noneCheckedIcon;
}

// Takes the count from the cache and not from the rows, so hits outside the window are included.
// Three ticked and two not give "(3/5)" and the partly ticked icon; an empty tab gives "(0/0)" and
// the empty icon.
void SearchPage::refreshChecktxt()
{
    if (!currentCache)
        return;
    int checked = 0;
    int unchecked = 0;
    currentCache->getCheckedCount(checked, unchecked);
    // Asking for at least one tick keeps an empty tab from counting as fully ticked.
    const bool all = checked > 0 && unchecked == 0;
    // With some but not all ticked, the button's state is left alone. addItemToCache reads that
    // state, so after select-all and one row unticked, new hits still arrive ticked.
    if (checked == 0)
        batch_title_all_btn->setChecked(false);
    else if (all)
        batch_title_all_btn->setChecked(true);
    batch_title_number_label->setText(QString::asprintf("(%d/%d)", checked, checked + unchecked));
    if (all)
        batch_title_all_btn->setIcon(allCheckedIcon);
    else if (checked > 0)
        batch_title_all_btn->setIcon(partCheckedIcon);
    else
        batch_title_all_btn->setIcon(noneCheckedIcon);
}

void SearchPage::newResultRefreshChecktxt()
{
    if (batch_title_all_btn->isVisible())
        refreshChecktxt();
}

// The cache is changed first because refreshChecktxt counts from it. On an empty tab the refresh
// unticks the button again, as nothing is selected.
void SearchPage::onBatchAllBtnClicked(bool isChecked)
{
    if (currentCache)
        currentCache->setAllChecked(isChecked);
    batch_title_all_btn->setChecked(isChecked);
    refreshChecktxt();
}

// ---- loading all pages of a tab -------------------------------------------

void SearchPage::showLoopLoadingGif(bool on)
{
    Search *search = Search::Instance();
    if (on) {
        loading->start();
        loading->show();
        batchTitleWd->setAllDownBtnEnable(false);
        // The flag sits on the shared Search object and keeps onNextPage from sending its own
        // requests meanwhile.
        search->isLoopLoading = true;
        showAll->hide();
    } else {
        loading->stop();
        loading->hide();
        batchTitleWd->setAllDownBtnEnable(true);
        search->isLoopLoading = false;
    }
    // Remembers that this page switched the shared flag on, so that onNewSearch ends a loading of
    // its own and not another page's.
    ownsLoopLoading = on;
}

// Every way out of loop loading but onBatchClose goes through here. Deleting the timer cancels a
// page still waiting to be asked for, and deleting null does nothing. With requestId at -1 a late
// answer no longer matches.
void SearchPage::endLoopLoading()
{
    delete loopWaitTimer.data();
    showLoopLoadingGif(false);
    requestId = -1;
}

void SearchPage::onNewSearch()
{
    delete loopWaitTimer.data();
    // A page that did not start the loading leaves the shared flag as it is.
    if (ownsLoopLoading)
        endLoopLoading();
}

// Starts a run from the current tab's next-page link, at once for a delay under 10 ms and
// otherwise by timer. With no tab or no link it ends the loading, which also resets the buttons.
void SearchPage::startLoopLoading(int delayMs)
{
    QString next;
    QString tabKey;
    {
        QMutexLocker lock(&pageMutex);
        if (currentCache) {
            next = currentCache->nextPageUrl;
            tabKey = currentCache->tabKey;
        }
    }
    // Drops a wait begun earlier, so that two runs cannot overlap.
    delete loopWaitTimer.data();
    if (next.isEmpty()) {
        endLoopLoading();
        return;
    }
    showLoopLoadingGif(true);
    // The addresses answered belong to one run. Keeping them would make a retry stop at a page it
    // has to load again.
    loopAnsweredUrls.clear();
    if (delayMs < 10) {
        requestLoopPage(next, tabKey);
        return;
    }
    // The interface goes on while the page waits; leaving batch mode or a
    // new search cancels the request.
    loopWaitTimer = startOwnedSingleShot(this, QLatin1String(kLoopWaitTimerName), delayMs,
                                         [this, next, tabKey] {
                                             // The pointer is cleared before the request because a
                                             // failed request calls endLoopLoading, which deletes
                                             // whatever it points to. That would be the timer
                                             // whose callback is running now.
                                             loopWaitTimer = nullptr;
                                             requestLoopPage(next, tabKey);
                                         });
}

void SearchPage::requestLoopPage(const QString &url, const QString &tabKey)
{
    // Kept so that parseLoopLoadData can record which address the answer belongs to.
    loopRequestUrl = url;
    const int id = Search::Instance()->beginSearchUrl(url, true, isSearchKeyword, filterList->isFilterValid(),
                                                      Search::SiteType(siteType), tabKey, true);
    if (id < 0) {
        // Nothing was sent, so no answer will end the loading.
        qWarning() << "[SearchPage::startLoopLoading] the next page could not be requested";
        endLoopLoading();
        loadingErrorWd->show();
        return;
    }
    requestId = id;
}

// Handles one answer of a run: caches its hits, then asks for the next page or ends the run. No
// rows are built here; the hits reach the list as the user scrolls.
void SearchPage::parseLoopLoadData(QString response, QString searchType)
{
    if (!currentCache) {
        endLoopLoading();
        return;
    }
    QJsonObject root;
    // Readable JSON is not enough: code.error must also be "0000" for the answer to count.
    const bool good = parse_json(response, &root) == 0
                      && root.value(QLatin1String("code")).toObject().value(QLatin1String("error")).toString()
                             == QLatin1String("0000");
    if (!good) {
        // The tab keeps its next-page link: "Try again" asks for the same
        // page.
        endLoopLoading();
        loadingErrorWd->show();
        return;
    }
    const QJsonObject data = root.value(QLatin1String("data")).toObject();
    QJsonArray items = data.value(QLatin1String("items")).toArray();
    if (items.isEmpty()) {
        // Nothing more to load: the end of the list.
        endLoopLoading();
        showAll->hide();
        loadingErrorWd->hide();
        return;
    }
    // Recorded before the next link is tested, so a page that names itself as the next one ends
    // the run too. If A leads to B and B back to A, the run stops after B.
    loopAnsweredUrls.insert(loopRequestUrl);
    const bool isNextPage = data.value(QLatin1String("is_next_page")).toBool();
    const QString next = data.value(QLatin1String("next_page")).toString();
    // Stored even if the run stops at the limit below, so that onShowAllPage can carry on from
    // this page.
    currentCache->nextPageUrl = next;

    QString title = headerOf(data).value(QLatin1String("title")).toString();
    if (title.isEmpty()
        && (isPlaylistOrChannel(searchType) || isAccount(searchType) || isHashTag(searchType)))
        title = currentCache->getPlaylistTitle();
    QJsonObject extra;
    extra.insert(QStringLiteral("searchType"), searchType);
    extra.insert(QStringLiteral("playlistTitle"), title);
    // Until "show all" has been chosen for this tab, hits beyond the limit are held back instead
    // of cached.
    addItemToCache(items, !currentCache->showAll, extra);
    refreshChecktxt();

    // A next page that is empty or was loaded in this run already would
    // load for ever: the list ends here.
    if (isNextPage && !next.isEmpty() && !loopAnsweredUrls.contains(next)) {
        // Below the limit, or after "show all", the run goes on by itself. Otherwise it pauses
        // here and the user is offered the rest.
        if (currentCache->showAll || currentCache->getItemCnt() < kLoopLimitHits) {
            requestLoopPage(next, currentCache->tabKey);
        } else {
            endLoopLoading();
            showAll->show();
        }
        return;
    }
    endLoopLoading();
    showAll->hide();
    loadingErrorWd->hide();
}

// Brings the held-back hits into the cache and resumes loading without a limit.
void SearchPage::onShowAllPage()
{
    showAll->hide();
    {
        QMutexLocker lock(&pageMutex);
        if (!currentCache)
            return;
        currentCache->showAll = true;
        // The counter is passed by reference and read again afterwards, so the new hits are those
        // from first up to, but not including, its new value. If it stood at 1001 and 15 hits were
        // added, the loop covers 1001 to 1015.
        const int first = hitUuidCounterRef();
        currentCache->addLimitItemsToMap(hitUuidCounterRef());
        // Their records follow the library's changes like every other.
        for (int uuid = first; uuid < hitUuidCounterRef(); ++uuid) {
            if (ListItemPrivateData *record = currentCache->getItemData(uuid))
                connect(this, &SearchPage::sUpdateRepeatDownState, record,
                        &ListItemPrivateData::onUpdateRepeatDownState);
        }
    }
    refreshChecktxt();
    // Runs after the block above has ended, because startLoopLoading takes pageMutex itself.
    startLoopLoading(0);
}

void SearchPage::onTryAgainAutoLoading()
{
    loadingErrorWd->hide();
    // The tab still holds the link of the page that failed, so that page is requested again, after
    // a pause this time.
    startLoopLoading(kTryAgainDelayMs);
}

// Leaving batch mode ends any loading, as endLoopLoading does, before the toolbar changes state.
// The closing signal then reaches the rows' onBatchState.
void SearchPage::onBatchClose()
{
    delete loopWaitTimer.data();
    loading->stop();
    loading->hide();
    batchTitleWd->setAllDownBtnEnable(true);
    Search::Instance()->isLoopLoading = false;
    ownsLoopLoading = false;
    // An answer still on its way is no longer expected and will be dropped.
    requestId = -1;
    switchToBatchState(BatchResults);
    emit changeBatchState(false);
}
