// The search page's tabs: switching the shown tab, list answers
// (playlists, hashtags, channels, accounts), the selection row's count and
// the loop loading's answers; and the page's calls into its results header
// and batch toolbar.
#include "search/page/SearchPage.h"

#include "core/cjson.h"
#include "engine/Search.h"
#include "search/items/ListItemPrivateData.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchListItemWd.h"
#include "search/page/BatchTitleWd.h"
#include "search/page/SearchListNextWd.h"
#include "search/page/SearchTitlesWd.h"
#include "search/page/SearchLoadingWd.h"
#include "search/page/SearchNoFound.h"
#include "search/page/SearchNoFoundUrl.h"

#include <QLabel>
#include <QListWidget>
#include <QMutexLocker>
#include <QPushButton>
#include <QTimer>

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
    if (last.contains(QLatin1String("like")))
        return QStringLiteral("tiktok_account_liked");
    return QStringLiteral("tiktok_account_videos");
}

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

// First cut: the switch of the shown tab. The repeat of the search for an
// empty keyword tab is still to come.
void SearchPage::changeSearchType(int siteType, QString searchType)
{
    QMutexLocker lock(&pageMutex);
    if (siteType != this->siteType)
        return;
    nomoreLabel->hide();
    pageRequestPending = false;
    loadingWd->hide();
    SearchCache *cache = getCurrSearchCache(siteType, searchType);
    if (!cache)
        return;
    stopRowsOfCurrentList();
    currentCache = cache;
    currentList = cache->list;
    listWidgetContainer->show();
    QTimer::singleShot(50, this, [this] { updateListwidgetPos(); });
    for (SearchCache *each : qAsConst(searchCaches)) {
        if (each->list)
            each->list->setVisible(each == currentCache);
    }
}

// First cut: the switch to the tab a list answer names; the header is not
// filled yet.
void SearchPage::updatePlaylistWd(QString response, int siteType, QString &searchType, QString searchUrl,
                                  QMutexLocker &lock)
{
    const QJsonObject data = cjson::string_to_json(response).value(QLatin1String("data")).toObject();
    const QString kind = data.value(QLatin1String("type")).toString();
    if (kind == QLatin1String("playlist") || kind == QLatin1String("tiktok_tag")) {
        lock.unlock();
        searchType = kind;
    } else if (kind == QLatin1String("channel")) {
        lock.unlock();
        searchType = getChannelSearchType(searchUrl);
    } else if (kind == QLatin1String("tiktok_account")) {
        lock.unlock();
        searchType = getAccountSearchType(searchUrl);
    } else {
        return;
    }
    changeSearchType(siteType, searchType);
}

// First cut: the header shows after a successful first page and hides after
// a failed link search.
void SearchPage::switchTitleWdState(bool isSearchKeyword, int, QString searchType, QString searchUrl,
                                    QString errorCode, int itemCount)
{
    Q_UNUSED(searchUrl)
    searchTitleWd2->showTabs(isSearchKeyword);
    if (isBatchBarVisible())
        return;
    if (errorCode == QLatin1String("0000") && (itemCount > 0 || isSearchKeyword)) {
        searchTitleWd2->show();
        return;
    }
    if (!isSearchKeyword && !isAccount(searchType) && !isPlaylistOrChannel(searchType))
        searchTitleWd2->hide();
}

// First cut: the count of checked hits of the tab.
void SearchPage::refreshChecktxt()
{
    if (!currentCache)
        return;
    int checked = 0;
    int unchecked = 0;
    currentCache->getCheckedCount(checked, unchecked);
    batch_title_number_label->setText(QStringLiteral("(%1/%2)").arg(checked).arg(checked + unchecked));
}

// First cut: the hits are cached up to the limit and the tab's next-page
// link is kept; no further page is asked for yet.
void SearchPage::parseLoopLoadData(QString response, QString searchType)
{
    if (!currentCache)
        return;
    const QJsonObject root = cjson::string_to_json(response);
    if (root.value(QLatin1String("code")).toObject().value(QLatin1String("error")).toString()
        != QLatin1String("0000"))
        return;
    const QJsonObject data = root.value(QLatin1String("data")).toObject();
    QJsonArray items = data.value(QLatin1String("items")).toArray();
    QJsonObject extra;
    extra.insert(QStringLiteral("searchType"), searchType);
    extra.insert(QStringLiteral("playlistTitle"), currentCache->getPlaylistTitle());
    addItemToCache(items, !currentCache->showAll, extra);
    currentCache->nextPageUrl = data.value(QLatin1String("next_page")).toString();
    refreshChecktxt();
}
