// The search page's answers turned into cached hits and rows, and the
// sliding window of rows over the cached hits.
#include "search/page/SearchPage.h"

#include "core/Config.h"
#include "core/cjson.h"
#include "core/SouceInfo.h"
#include "engine/DataManage.h"
#include "search/items/ListItemPrivateData.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchInsListItemWd.h"
#include "search/items/SearchListItemWd.h"
#include "search/page/FilterList.h"
#include "search/page/BatchTitleWd.h"
#include "search/page/SearchListNextWd.h"
#include "search/page/SearchTitlesWd.h"
#include "mainwindow/HowToDownloadForSearch.h"
#include "search/page/SearchLoadingWd.h"
#include "widgets/StdLabel.h"

#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMutexLocker>
#include <QPushButton>
#include <QScrollBar>

namespace {

// Cached hits count up from 1, single-video rows down from -2; one pair of
// counters for every page of the run (GUI thread).
int hitUuidCounter = 1;
int infoRowUuidCounter = -2;

// Hits a tab caches during loop loading before it holds the rest back.
const int kLimitHits = 1000;

// A key that is absent or holds something other than a string, a number for instance, reads as "",
// so callers need no check of their own.
QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// Names the same types as isPlaylistOrChannel, isAccount and isHashTag together. parseLoopLoadData
// uses those three for the same title fallback, so a new list type has to be added in both places.
bool isListTab(const QString &searchType)
{
    return searchType == QLatin1String("playlist") || searchType == QLatin1String("yt_channel_videos")
        || searchType == QLatin1String("yt_channel_shorts") || searchType == QLatin1String("yt_channel_streams")
        || searchType == QLatin1String("tiktok_account") || searchType == QLatin1String("tiktok_account_videos")
        || searchType == QLatin1String("tiktok_account_liked")
        || searchType == QLatin1String("tiktok_account_favorites") || searchType == QLatin1String("tiktok_tag");
}

} // namespace

int SearchPage::nextHitUuid()
{
    // Reads the counter without moving it. addItemToCache advances it once a hit and its record
    // are both stored.
    return hitUuidCounter;
}

int SearchPage::nextInfoRowUuid()
{
    // Also a plain read: parseOnlyOneItem steps the counter down when it numbers a row.
    return infoRowUuidCounter;
}

// ---- answers ----------------------------------------------------------------

bool SearchPage::isFitBySearchResult(const QString &response)
{
    // An answer counts as fit when data.fit is an array with at least one element. If data is not
    // an object, or fit is absent, empty or of another type, the result is false.
    const QJsonObject root = cjson::string_to_json(response);
    const QJsonValue data = root.value(QLatin1String("data"));
    if (!data.isObject())
        return false;
    const QJsonValue fit = data.toObject().value(QLatin1String("fit"));
    return fit.isArray() && !fit.toArray().isEmpty();
}

// Caches every hit of one answer first, then builds rows from the cache rather than from items,
// and only as far as the window has room. Hits that get no row now stay in the cache for the
// scroll handlers.
void SearchPage::parseResponseItems(bool postFlag, QJsonArray &items, int, QString response, QString searchType)
{
    if (!currentCache || !currentList)
        return;
    const QJsonObject root = cjson::string_to_json(response);
    QString title = root.value(QLatin1String("data"))
                        .toObject()
                        .value(QLatin1String("header"))
                        .toObject()
                        .value(QLatin1String("title"))
                        .toString();
    // An answer for a list tab may have no header title; the title the cache holds is then used,
    // so its hits still carry the list's name. For other tabs the title stays empty.
    if (title.isEmpty() && isListTab(searchType))
        title = currentCache->getPlaylistTitle();

    QJsonObject extra;
    extra.insert(QStringLiteral("searchType"), searchType);
    extra.insert(QStringLiteral("playlistTitle"), title);
    // The limit is off here, so no hit is held back, whatever the cache's size. The count on the
    // selection row is taken from the cache and therefore has to be refreshed after this call.
    addItemToCache(items, false, extra);
    refreshChecktxt();

    // postFlag decides the kind of row for the whole answer. Both kinds are added at the bottom of
    // the list.
    const auto build = [this, postFlag](const QJsonObject &hit) {
        if (postFlag)
            createInstagramItem(hit, true);
        else
            createNormalItem(hit, true);
    };
    const int shown = currentList->count();
    if (shown >= kWindowRows) {
        // A later page reached from the bottom of a full window adds its
        // first hit below it; once the window holds that one extra row, each
        // further page slides it down by one, as a scroll does, so the
        // window never outgrows kWindowRows + 1 however many pages follow.
        const QJsonObject hit = currentCache->getFreeItemByMap(true);
        // The hit is fetched before a row is removed: with nothing left to show, the window must
        // stay as it is instead of losing its top row.
        if (!hit.isEmpty()) {
            if (shown > kWindowRows)
                currentCache->removeItem(false);
            build(hit);
        }
        return;
    }
    // Fills what is left of the window. With three places left and ten free hits, three rows are
    // built; with three places and two hits, two.
    const int n = qMin(kWindowRows - shown, currentCache->getFreeItemCnt());
    for (int i = 0; i < n; ++i) {
        const QJsonObject hit = currentCache->getFreeItemByMap(true);
        if (!hit.isEmpty())
            build(hit);
    }
}

// Stamps each hit with its tab, list title and tick, numbers it, and stores the hit and its record
// under the same uuid. The row builders later find the record through the uuid inside the hit.
// Each hit is a copy, so the caller's array is not changed.
void SearchPage::addItemToCache(QJsonArray &items, bool limit, QJsonObject extra)
{
    if (!currentCache)
        return;
    const QString searchType = extra.value(QLatin1String("searchType")).toString();
    const QString playlistTitle = extra.value(QLatin1String("playlistTitle")).toString();
    // Read once before the loop, so all hits of one answer arrive with the same tick: that of the
    // select-all button at this moment.
    const bool selectAll = batch_title_all_btn->isChecked();
    QJsonArray heldBack;
    for (const QJsonValue &value : qAsConst(items)) {
        QJsonObject hit = value.toObject();
        // A first guess from the address: one containing "/shorts" gives true, one with "/watch"
        // false. createNormalItem lets an is_short field in the hit overrule it.
        hit.insert(QStringLiteral("isShort"), text(hit, "url").contains(QLatin1String("/shorts")));
        hit.insert(QStringLiteral("searchType"), searchType);
        hit.insert(QStringLiteral("playlistTitle"), playlistTitle);
        hit.insert(QStringLiteral("isChecked"), selectAll);
        // The count is checked again for each hit, so an answer can be split. With 995 hits cached
        // and 20 arriving, 5 are cached and 15 held back. Those 15 have their tab, title and tick
        // but no uuid or record yet; onShowAllPage sees to that.
        if (limit && currentCache->getItemCnt() >= kLimitHits) {
            heldBack.append(hit);
            continue;
        }
        const int uuid = hitUuidCounter;
        // The uuid must be in the hit before it is stored, because createNormalItem and
        // createInstagramItem read it from there to look up the record.
        hit.insert(QStringLiteral("uuid"), uuid);
        currentCache->addItemToMap(uuid, hit);
        auto *record = new ListItemPrivateData(hit, nullptr);
        // The record listens as well as the row, so a hit scrolled out of the window, which has no
        // row, still follows the change.
        connect(this, &SearchPage::sUpdateRepeatDownState, record, &ListItemPrivateData::onUpdateRepeatDownState);
        currentCache->addItemDataToMap(uuid, record);
        ++hitUuidCounter;
    }
    if (!heldBack.isEmpty())
        currentCache->saveExceedLimitItems(heldBack);
}

// Joins the parts that are there: "12" and "2 days ago" give "12 views - 2 days ago", "12" alone
// gives "12 views", and a date alone is shown without a separator.
QString SearchPage::singleVideoViewLabel(const QString &viewCount, const QString &publishedAt)
{
    QString label;
    if (!viewCount.isEmpty())
        label += viewCount + tr(" views");
    if (!viewCount.isEmpty() && !publishedAt.isEmpty())
        label += QStringLiteral(" - ");
    label += publishedAt;
    return label;
}

// Shows the answer for a single video as one row. The details come from data.info but the address
// from code.source_url. Nothing enters the cache, so the selection count, which is taken from the
// cache, does not include this row.
void SearchPage::parseOnlyOneItem(QString response)
{
    if (!currentList)
        return;
    const QJsonObject root = cjson::string_to_json(response);
    const QString sourceUrl = text(root.value(QLatin1String("code")).toObject(), "source_url");
    const QJsonObject info = root.value(QLatin1String("data")).toObject().value(QLatin1String("info")).toObject();
    const QString title = text(info, "title").simplified();
    const QString thumbnail = text(info, "thumbnail");
    const QString duration = text(info, "duration");
    const QString publishedAt = text(info, "publishedAt");
    const QString viewCount = text(info, "view_count");
    const QString player = text(info, "player");

    // The single video's record belongs to its row: it is not cached.
    auto *record = new ListItemPrivateData(QJsonObject(), nullptr);
    auto *item = new QListWidgetItem(nullptr, 0);
    // The list lays out its items by size hint and not by the widget set on them, so without this
    // the row would not get its 117 pixels of height.
    item->setData(Qt::SizeHintRole, QSize(0, 117));
    auto *row = new SearchListItemWd(siteType, item, record, this);
    // From here the row deletes the record along with itself, unlike the records addItemToCache
    // hands to the cache.
    record->setParent(row);
    currentList->addItem(item);
    // The item has to be in the list before a widget can be set on it, hence addItem first.
    currentList->setItemWidget(item, row);
    currentList->show();
    listWidgetContainer->show();
    connect(this, &SearchPage::sUpdateRepeatDownState, row, &SearchListItemWd::onUpdateRepeatDownTag);

    // The first such row gets -2, the next -3. Being negative, the number cannot meet that of a
    // cached hit.
    row->setUuid(infoRowUuidCounter--);
    row->setBatchState(false);
    row->setWebview(itemParam);
    row->setPlayer(player);
    row->setRow(1);
    row->setTitle(title);
    row->setThumbnail(thumbnail);
    row->setDuration(duration, false);
    row->setUrl(sourceUrl);
    row->setViewLabel(singleVideoViewLabel(viewCount, publishedAt));
    row->setParseResult(response);
}

// ---- rows -----------------------------------------------------------------------

QString SearchPage::viewLine(const QString &creator, const QString &viewCount, const QString &publishedAt)
{
    // A creator "Ann" with "1,200" and "3 days ago" gives "Ann - 1,200 views - 3 days ago".
    QString line = creator;
    if (!creator.isEmpty())
        line += QStringLiteral(" - ");
    // Needed only between two texts, so it is empty when either the count or the date is.
    const QString separator =
        !viewCount.isEmpty() && !publishedAt.isEmpty() ? QStringLiteral(" - ") : QString();
    // A count that already says "plays" is taken as it stands; adding " views" would give "5 plays
    // views".
    if (viewCount.contains(QLatin1String("plays")))
        return line + viewCount + separator + publishedAt;
    line += viewCount;
    if (!viewCount.isEmpty())
        line += QStringLiteral(" views");
    return line + separator + publishedAt;
}

// Builds the row for one cached hit and puts it at the bottom of the list, or at the top when
// atEnd is false. Returns null when no tab is current. It does not check the window's size:
// callers make room first.
QListWidgetItem *SearchPage::createNormalItem(QJsonObject hit, bool atEnd)
{
    if (!currentCache || !currentList)
        return nullptr;
    const int uuid = hit.value(QLatin1String("uuid")).toInt();
    auto *item = new QListWidgetItem(nullptr, 0);
    item->setSizeHint(QSize(0, 117));
    if (atEnd)
        currentList->addItem(item);
    else
        currentList->insertItem(0, item);

    // Looked up by uuid and possibly null, which the choice of the tick further down allows for.
    ListItemPrivateData *record = currentCache->getItemData(uuid);
    auto *row = new SearchListItemWd(siteType, item, record, this);
    connect(this, &SearchPage::sUpdateRepeatDownState, row, &SearchListItemWd::onUpdateRepeatDownTag);
    // Carries later switches of batch mode to the row. The state at this moment is given by
    // setBatchState below, as the signal does not reach back to earlier changes.
    connect(this, &SearchPage::changeBatchState, row, &BaseSearchItemObject::onBatchState);
    connect(row, &BaseSearchItemObject::checkStateChanged, this, &SearchPage::onItemCheckStateChanged);

    // simplified() turns line breaks and runs of spaces into single spaces, so the title stays on
    // one line.
    const QString title = text(hit, "title").simplified();
    const QString publishedAt = text(hit, "publishedAt");
    const QString thumbnail = text(hit, "thumbnail");
    const QString url = text(hit, "url");
    const QString player = text(hit, "player");
    const QString format = text(hit, "format");
    const QString duration = text(hit, "duration");
    const QString viewCount = text(hit, "viewCount");
    const QString creator = text(hit, "creator");
    const int bit = hit.value(QLatin1String("bit")).toInt();
    const int rowIndex = hit.value(QLatin1String("row")).toInt();
    bool isShort = hit.value(QLatin1String("isShort")).toBool();
    // A value given in the hit wins over the guess made from the address, also when it is false.
    if (hit.contains(QLatin1String("is_short")))
        isShort = hit.value(QLatin1String("is_short")).toBool();
    const bool isParsed = hit.value(QLatin1String("isParsed")).toBool();

    // A hit marked as parsed carries its note, size, extension and download info, so a row built
    // again after scrolling can show them straight from the cache.
    if (isParsed) {
        row->setIsParsed(true);
        row->setFormatNote(text(hit, "formatNote"));
        row->setFileSize(text(hit, "fileSize"));
        row->setExt(text(hit, "ext"));
        const QJsonObject downloadInfo = hit.value(QLatin1String("download_info")).toObject();
        // bit selects which list of the download info the row gets: 2 the videos, 4 the images.
        // With another value the row gets none.
        if (bit == 2) {
            QJsonArray videos = downloadInfo.value(QLatin1String("videos")).toArray();
            row->setDownloadInfo(videos);
        } else if (bit == 4) {
            QJsonArray images = downloadInfo.value(QLatin1String("images")).toArray();
            row->setDownloadInfo(images);
        }
    }
    // Gives the mark its starting state from the library; sUpdateRepeatDownState keeps it current
    // afterwards.
    if (DataManage::Instance()->isFilesDownloaded(url, downloadStateFormat()))
        row->setRepeatDown(true);
    row->setRow(rowIndex);
    row->setTitle(title);
    row->setViewLabel(viewLine(creator, viewCount, publishedAt));
    row->setUrl(url);
    row->setDuration(duration, isShort);
    row->setUuid(uuid);
    row->setThumbnail(thumbnail);
    row->setPlayer(player);
    row->setFormat(format);
    row->setBit(bit);
    row->setBatchState(isBatchBarVisible());
    // A record that no longer follows the select-all button keeps its own tick, so a row that
    // leaves the window and comes back looks as the user left it. Without a record the button
    // decides.
    if (!record || record->followsSelectAll)
        row->setChecked(batch_title_all_btn->isChecked());
    else
        row->setChecked(record->isChecked);
    row->setWebview(itemParam);
    currentList->setItemWidget(item, row);
    return item;
}

// The counterpart of createNormalItem for post lists, with the same contract for atEnd and the
// null result. Its rows are 114 pixels high and are not connected to sUpdateRepeatDownState.
QListWidgetItem *SearchPage::createInstagramItem(QJsonObject hit, bool atEnd)
{
    if (!currentCache || !currentList)
        return nullptr;
    const int uuid = hit.value(QLatin1String("uuid")).toInt();
    auto *item = new QListWidgetItem(nullptr, 0);
    item->setSizeHint(QSize(0, 114));
    if (atEnd)
        currentList->addItem(item);
    else
        currentList->insertItem(0, item);

    ListItemPrivateData *record = currentCache->getItemData(uuid);
    auto *row = new SearchInsListItemWd(item, record, this);
    // Here the select-all button's clicks go straight to the row; createNormalItem makes no such
    // connection.
    connect(batch_title_all_btn, &QPushButton::clicked, row, &SearchInsListItemWd::onChecked);
    connect(this, &SearchPage::changeBatchState, row, &BaseSearchItemObject::onBatchState);
    connect(row, &BaseSearchItemObject::checkStateChanged, this, &SearchPage::onItemCheckStateChanged);

    const int bit = hit.value(QLatin1String("bit")).toInt();
    if (hit.value(QLatin1String("isParsed")).toBool()) {
        row->setIsParsed(true);
        row->setFormatNote(text(hit, "formatNote"));
        row->setFileSize(text(hit, "fileSize"));
        row->setExt(text(hit, "ext"));
        const QJsonObject downloadInfo = hit.value(QLatin1String("download_info")).toObject();
        // Besides choosing the list, bit sets the quick button: on for videos, off for images.
        if (bit == 2) {
            QJsonArray videos = downloadInfo.value(QLatin1String("videos")).toArray();
            row->setDownloadInfo(videos);
            row->showQuickBtn(true);
        } else if (bit == 4) {
            QJsonArray images = downloadInfo.value(QLatin1String("images")).toArray();
            row->setDownloadInfo(images);
            row->showQuickBtn(false);
        }
    }
    row->setUuid(uuid);
    row->setTitle(text(hit, "title"));
    row->setViewLabel(text(hit, "publishedAt"));
    row->setDuration(text(hit, "duration"));
    row->setThumbnail(text(hit, "thumbnail"));
    row->setUrl(text(hit, "url"));
    row->setPlayer(text(hit, "player"));
    row->setFormat(text(hit, "format"));
    row->setBit(bit);
    row->setBatchState(isBatchBarVisible());
    row->onChecked(batch_title_all_btn->isChecked());
    row->setWebview(itemParam);
    row->setRow(hit.value(QLatin1String("row")).toInt());
    currentList->setItemWidget(item, row);
    return item;
}

// Returns null without a current list, for an index out of range, and for an item whose widget is
// absent or of another class. Callers have to check the result, as stopRowsOfCurrentList does.
BaseSearchItemObject *SearchPage::rowAt(int index) const
{
    if (!currentList)
        return nullptr;
    QListWidgetItem *item = currentList->item(index);
    return item ? qobject_cast<BaseSearchItemObject *>(currentList->itemWidget(item)) : nullptr;
}

// ---- tabs and the window ----------------------------------------------------

void SearchPage::setSearchPageInfo(int site, QSharedPointer<BaseSearchItemObject::BaseItemParam> param)
{
    // Has to be set before createSearchCacheList runs: changeSearchType ignores a site other than
    // this one, so the first tab would not be shown.
    siteType = site;
    itemParam = param;
}

// Makes one cache with its own list for each tab of the site, keyword tabs before link tabs, and
// then shows the first.
void SearchPage::createSearchCacheList(int siteType)
{
    QString defaultKey;
    QList<QPair<QString, QString>> tabs = SouceInfo::instance()->getKeywordSearchMap(siteType, defaultKey);
    tabs += SouceInfo::instance()->getUrlSearchMap(siteType);
    for (const auto &tab : qAsConst(tabs)) {
        auto *cache = new SearchCache(tab.first, siteType);
        cache->list->setParent(listWidgetContainer);
        // Each list starts hidden; showCurrentListOnly later reveals the one that belongs to the
        // current tab.
        cache->list->hide();
        // The lists of all tabs share these three slots, which work on currentCache and
        // currentList and not on the sender.
        connect(cache->list.data(), &DownloadBaseListWidget::sScrollBarMax, this,
                &SearchPage::onListWidgetScrollBarMax);
        connect(cache->list.data(), &DownloadBaseListWidget::sScrollBarMin, this,
                &SearchPage::onListWidgetScrollBarMin);
        connect(cache->list.data(), &DownloadBaseListWidget::sValueChanged, this,
                &SearchPage::onListWidgetValueChange);
        searchCaches.append(cache);
    }
    if (!tabs.isEmpty())
        changeSearchType(siteType, tabs.first().first);
}

void SearchPage::createKeywordSearchTabs(int siteType)
{
    searchTitleWd2->createKeywordSearchTabs(siteType);
}

// The key alone is not enough: both key and site must match. Returns null when no tab fits, and
// callers then leave the shown tab alone.
SearchCache *SearchPage::getCurrSearchCache(int siteType, const QString &searchType) const
{
    for (SearchCache *cache : searchCaches) {
        if (cache->tabKey == searchType && cache->siteType == siteType)
            return cache;
    }
    return nullptr;
}

// At the bottom the cache is used up first: while it has a further hit, the window slides down by
// one row. Only when it has none is the next page requested.
void SearchPage::onListWidgetScrollBarMax()
{
    if (!currentCache || !currentList)
        return;
    const QJsonObject hit = currentCache->getFreeItemByMap(true);
    if (!hit.isEmpty()) {
        // Taking a row off the top before adding one below keeps the number of rows level.
        if (currentList->count() >= kWindowRows)
            currentCache->removeItem(false);
        QListWidgetItem *item = currentCache->isPostList ? createInstagramItem(hit, true)
                                                         : createNormalItem(hit, true);
        currentList->scrollToItem(item, QAbstractItemView::EnsureVisible);
        return;
    }
    // No request while loop loading fetches pages by itself, when the footer reports nothing more,
    // or while one is under way. Without the last check, each further touch of the bottom would
    // ask again.
    if (Search::Instance()->isLoopLoading || nextSearchWd->isNothing() || pageRequestPending)
        return;
    onNextPage();
}

// The mirror of onListWidgetScrollBarMax: a row leaves at the bottom and the earlier hit comes in
// at the top. Earlier hits can only come from the cache, so nothing is requested here.
void SearchPage::onListWidgetScrollBarMin()
{
    if (!currentCache || !currentList)
        return;
    const QJsonObject hit = currentCache->getFreeItemByMap(false);
    if (hit.isEmpty())
        return;
    if (currentList->count() >= kWindowRows)
        currentCache->removeItem(true);
    QListWidgetItem *item = currentCache->isPostList ? createInstagramItem(hit, false)
                                                     : createNormalItem(hit, false);
    currentList->scrollToItem(item, QAbstractItemView::PositionAtBottom);
}

void SearchPage::onNextPage()
{
    if (Search::Instance()->isLoopLoading)
        return;
    QString next;
    QString tabKey;
    {
        // The link and the key are copied together under the lock, so they belong to the same tab.
        // The lock is released before the widgets and the request are touched.
        QMutexLocker lock(&pageMutex);
        if (!currentCache)
            return;
        next = currentCache->nextPageUrl;
        tabKey = currentCache->tabKey;
    }
    if (next.isEmpty()) {
        loadingErrorWd->hide();
        showAll->hide();
        nextSearchWd->hide();
        nextSearchWd->stopLoading();
        // With fewer than two rows the closing label is left out.
        if (currentList && currentList->count() >= 2)
            nomoreLabel->show();
        return;
    }
    nextSearchWd->show();
    nextSearchWd->startLoading();
    // The last argument is false for a page asked for by scrolling; requestLoopPage passes true.
    const int id = Search::Instance()->beginSearchUrl(next, true, isSearchKeyword, filterList->isFilterValid(),
                                                      Search::SiteType(siteType), tabKey, false);
    if (id == Search::kRequestAlreadyPending) {
        // Nothing was sent: no answer will clear the footer or the flag.
        nextSearchWd->stopLoading();
        nextSearchWd->hide();
        pageRequestPending = false;
        return;
    }
    // Holds back further requests from the bottom of the list. changeSearchType clears it, so a
    // tab switch does not leave the new tab blocked.
    pageRequestPending = true;
}

void SearchPage::onListWidgetValueChange(int value)
{
    if (!currentList)
        return;
    const int maximum = currentList->verticalScrollBar()->maximum();
    qDebug() << "onListWidgetValueChange max" << maximum;
    qDebug() << "onListWidgetValueChange curr" << value;
    qDebug() << "----------------------------";
    // The closing label goes once the view is at least 21 steps from the bottom: with a maximum of
    // 100 it is hidden at 79 and left alone at 80.
    if (maximum - value >= 21)
        nomoreLabel->hide();
}

void SearchPage::updateListwidgetPos()
{
    if (!currentList)
        return;
    // The 10 pixels above the list are dropped when the video filter is shown. In a container of
    // 800 by 600 the list gets 777 by 600 with the filter, and 777 by 590 without.
    const int top = searchTitleWd2->isShowVideoFilter() ? 0 : 10;
    currentList->setGeometry(18, top, listWidgetContainer->width() - 23, listWidgetContainer->height() - top);
}

void SearchPage::resizeEvent(QResizeEvent *event)
{
    // The loading page and the tip are placed by hand over the whole page, so they have to follow
    // each change of its size.
    loadingWd->setGeometry(0, 0, width(), height());
    updateListwidgetPos();
    howToDownloadTip->setGeometry(0, 0, width(), height());
    QFrame::resizeEvent(event);
}

bool SearchPage::eventFilter(QObject *watched, QEvent *event)
{
    // The container can change size while the page does not, in which case resizeEvent is not
    // called. The event is passed on afterwards, not consumed.
    if (watched == listWidgetContainer && event->type() == QEvent::Resize)
        updateListwidgetPos();
    return QFrame::eventFilter(watched, event);
}

void SearchPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Texts set from code do not follow a change of language by themselves and have to be set
        // again.
        label->setText(tr("Selected"));
        retranslateForm();
        return;
    }
    QWidget::changeEvent(event);
}
