#pragma once

#include "engine/Search.h"
#include "search/items/BaseSearchItemObject.h"

#include <QFrame>
#include <QIcon>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QString>

class BatchTitleWd;
class FilterList;
class HowToDownloadForSearch;
class ListItemPrivateData;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMutexLocker;
class QPushButton;
class QTimer;
class QVBoxLayout;
class RequestLoginWd;
class SearchCache;
class SearchListItemWd;
class SearchListNextWd;
class SearchLoadingWd;
class SearchNoFound;
class SearchNoFoundUrl;
class SearchTitleWd;
class SearchTitlesWd;
class SourceList;
class StdLabel;
class StdLoading;
class filterWd;

// The results page of one site type. The page container builds one per site
// type (0 to 8) and gives each its site type and the row state shared by all
// pages (setSearchPageInfo), then its tabs (createSearchCacheList). Every
// page hears every search the controller starts (onToSource) and every
// answer (onSearchResult); only the page of the answer's site type and
// current request id acts on it.
//
// An answer's hits are cached per search-type tab in a SearchCache; the tab's
// list shows a window of at most 20 rows that slides over the cached hits
// one row at a time when the user scrolls against either end, and asks for
// the next result page once the last cached hit shows. Rows are built from
// the cached hit and its record and destroyed when they leave the window.
//
// A tab-less page (a site type without search tabs in the brand's data) has
// no current cache or list: it hides itself for other sites' searches and
// ignores answers and scrolling.
//
// Two process-wide counters give uuids: cached hits count up from 1 (one
// counter for every page), single-video rows count down from -2.
//
// Locking: pageMutex (not recursive) serialises the handling of answers and
// the switching of the current tab. Nothing under it processes events: the
// one-click tip is placed from a zero-time timer owned by the page.
//
// GUI thread only.
class SearchPage : public QFrame
{
    Q_OBJECT
public:
    // Which of the header, the selection row, the batch toolbar and the
    // footer show.
    enum BatchState {
        BatchIdle = 0,      // a new search starts or the tab is empty
        BatchResults = 1,   // results
        BatchFull = 2,      // batch selection, full toolbar
        BatchPosts = 4,     // batch selection of posts, thin toolbar
    };

    // Rows a list shows at most.
    static constexpr int kWindowRows = 20;
    // The one-click tip waits this long after an answer before it places
    // itself over the first row.
    static constexpr int kTipDelayMs = 2000;

    explicit SearchPage(QWidget *parent = nullptr);
    ~SearchPage() override;

    // ---- set-up by the page container ------------------------------------
    void setSearchPageInfo(int site, QSharedPointer<BaseSearchItemObject::BaseItemParam> param);
    // One cache per search-type tab of the site (keyword tabs, then link
    // tabs); the first becomes the current tab.
    void createSearchCacheList(int siteType);
    // The header's keyword tabs.
    void createKeywordSearchTabs(int siteType);

    // ---- state ------------------------------------------------------------
    int getSiteType() const { return siteType; }
    int getRequestId() const { return requestId; }
    int getBatchState() const { return batchState; }
    bool isPageRequestPending() const { return pageRequestPending; }
    bool isPostResults() const { return isPostResult; }
    int getDurationIndex() const { return durationIndex; }
    int getDateIndex() const { return dateIndex; }
    QString getFitResponse() const { return fitResponse; }
    SearchCache *getCurrentCache() const { return currentCache; }
    QListWidget *getCurrentList() const { return currentList; }
    const QList<SearchCache *> &getSearchCaches() const { return searchCaches; }
    SearchCache *getCurrSearchCache(int siteType, const QString &searchType) const;
    QSharedPointer<BaseSearchItemObject::BaseItemParam> getItemParam() const { return itemParam; }

    // The uuid the next cached hit and the next single-video row get.
    static int nextHitUuid();
    static int nextInfoRowUuid();

    // ---- answers ------------------------------------------------------------
    // True when the answer's data is an object whose "fit" is a non-empty
    // array (the site's own filter choices).
    static bool isFitBySearchResult(const QString &response);
    // Caches the hits and fills the window.
    void parseResponseItems(bool postFlag, QJsonArray &items, int, QString response, QString searchType);
    // Stamps and caches the hits of the current tab with their records; with
    // `limit`, hits beyond the tab's 1000th are held back.
    void addItemToCache(QJsonArray &items, bool limit, QJsonObject extra);
    // The one row of an answer that describes a single video.
    void parseOnlyOneItem(QString response);

    // The views line of a standard row: creator, view count (with " views"
    // unless it speaks of plays) and publication text.
    static QString viewLine(const QString &creator, const QString &viewCount, const QString &publishedAt);
    // The views line of a single-video row; " views" is translated.
    static QString singleVideoViewLabel(const QString &viewCount, const QString &publishedAt);

    // ---- rows and the window ----------------------------------------------
    // Build a row for a cached hit of the current tab, appended (`atEnd`) or
    // inserted at the top; null without a current tab.
    QListWidgetItem *createNormalItem(QJsonObject hit, bool atEnd);
    QListWidgetItem *createInstagramItem(QJsonObject hit, bool atEnd);

    // ---- tabs and list answers --------------------------------------------
    // The list window is placed this long after a tab change.
    static constexpr int kListPlacementDelayMs = 50;

    // Makes the tab of (siteType, searchType) the shown one (under
    // pageMutex). Once a keyword or link was searched, it becomes the
    // controller's search type too, and an empty keyword tab searches the
    // keyword again on that tab; any other tab drops the request on its
    // way (requestId -1).
    void changeSearchType(int siteType, QString searchType);
    // For an answer that names a list (data.type "playlist", "tiktok_tag",
    // "channel" or "tiktok_account"): releases `lock` (the caller's hold of
    // pageMutex, which changeSearchType takes itself), replaces
    // `searchType` with the list's tab, switches to that tab and fills the
    // header. Any other answer changes nothing and the lock stays taken.
    void updatePlaylistWd(QString response, int siteType, QString &searchType, QString searchUrl,
                          QMutexLocker &lock);
    // The header's playlist (or hashtag) face, or its channel face, from
    // data.header; nothing when the answer has no header.
    void updatePlaylistInfo(QString response, bool isPlaylist, QString searchType);
    // The header's account face from data.header; nothing without one.
    void updateAccountInfo(QString response, QString searchType);
    // The header's tabs, face and visibility after a first page.
    void switchTitleWdState(bool isSearchKeyword, int, QString searchType, QString searchUrl, QString errorCode,
                            int itemCount);
    // The current list within the result area: x 18, below a gap of 10
    // unless the header shows its video filter row.
    void updateListwidgetPos();
    // Empties a list: its row widgets go by deferred deletion, its items
    // at once.
    void clearListWidget(QListWidget *list);

    static bool isPlaylistOrChannel(const QString &searchType);
    static bool isAccount(const QString &searchType);
    static bool isHashTag(const QString &searchType);
    static QString getChannelSearchType(QString url);
    static QString getAccountSearchType(QString url);

    // ---- batch selection row and loading of all pages ---------------------
    // Hits a tab loads for a batch before "Show all >" is offered.
    static constexpr int kLoopLimitHits = 1000;
    // "Try again" waits this long before it asks again.
    static constexpr int kTryAgainDelayMs = 1000;
    // The object names of the page's delayed actions (tests fire them).
    static const char kLoopWaitTimerName[];
    static const char kListPlacementTimerName[];

    // The select-all box, its icon and the "(checked/all)" counter.
    void refreshChecktxt();
    // refreshChecktxt() while the select-all box shows.
    void newResultRefreshChecktxt();
    // Loads the tab's next page, `delayMs` from now (at once under 10 ms),
    // and every page after it, one request after the other; ends at once
    // when the tab has no next page. A new search or leaving batch mode
    // cancels the wait.
    void startLoopLoading(int delayMs);
    // One answer while the tab loads all its pages (under pageMutex).
    void parseLoopLoadData(QString response, QString searchType);
    // The spinner, the Download button and the loop-loading flag as at
    // the start (`on`) or the end of loop loading.
    void showLoopLoadingGif(bool on);

    enum CheckIcon { AllCheckedIcon, PartCheckedIcon, NoneCheckedIcon };

    // ---- batch downloads --------------------------------------------------
    // A photo the post batch saves straight into the photo folder; lives
    // only during the call.
    struct ImageDownloadItem
    {
        QString url;       // the photo's media address
        QString fileName;  // its file name in the folder
        int callbackId = 0; // the id of its file download
    };
    // The batch request item of a cached hit's record; false for a media kind
    // outside ResultRowDownload::batchKindNames (no item).
    static bool batchItemOfRecord(const ListItemPrivateData &record, bool post, int type, const QString &quality,
                                  const QString &path, QJsonObject *item);
    // Announces the batch state to the rows and returns the state the tab
    // would take (BatchPosts for a post tab, else BatchFull); the page's
    // own state does not change.
    int resetBatchState(bool isBatch);
    // Shows the page for its own site type, hides it for any other.
    void showSearchPage(int site);
    // Whether the current tab shows post rows.
    bool isPostTab() const;
    // The select-all box's icons.
    QIcon checkIcon(CheckIcon which) const;

    // ---- the rest of the page -------------------------------------------
    void switchToBatchState(BatchState state);
    // Log-in needed, no access and private content; true when the answer
    // is consumed.
    bool isPrivateUrl(int datetime, int siteType, int requestId, QString response, QString searchUrl,
                      QString searchType);
    void setBatchDownBtnEnable(QString searchType);
    void showFirstSearchGuid(Search::SiteType siteType);
    void sendGaByYoutubeError(int siteType, QString searchType, bool isSearchKeyword);

signals:
    void changeBatchState(bool isBatchState);
    void sUseSource(QString source);
    void sUpdateRepeatDownState(QString format);

private slots:
    void onItemCheckStateChanged(bool ischeck);
    void resetFilter();
    void onShowFilterWd();
    void onFilterLeave();
    void onShowSettings();
    void onClearAllList(int searchSiteType);

public slots:
    void onBeginSearch();
    void onSearchResult(bool isSearchKeyword, int datetime, int searchSiteType, int httpcode, QString response,
                        QString searchType, QString searchUrl, int requestId);
    void onToSource(Search::SiteType sourceSite, bool isClear, bool isSearchKeyword, bool isFromFilter,
                    QString searchType, int requestId);
    void onNextPage();
    void onListWidgetScrollBarMax();
    void onListWidgetScrollBarMin();
    void onListWidgetValueChange(int value);
    void onUpdateRepeatDownState();
    // The header's channel or account tab the user picked, with its link.
    void onChannelSearchTypeChange(QString searchType, QString url);
    void onBatchAllBtnClicked(bool isChecked);
    void onBatchClose();
    void onShowAllPage();
    void onTryAgainAutoLoading();
    // Batch mode: every row shows its box; with `bAutoLoad` the tab's
    // further pages load as well, up to the loop limit.
    void onShowBatchList(bool bAutoLoad);
    // One batch request from every checked hit of the current tab (the
    // cache, not only the rows shown), in uuid order; toasts when nothing
    // is left to hand over.
    void onBatchDownload(int type, QString quality, QString path);
    // The batch of the post rows shown: photos are saved straight into the
    // photo folder, everything else goes out as one batch request.
    void onBatchTitleDownloadBtnClicked();
    void onShowSourceList(bool bShow);
    void onShowFilterList(bool bShow);
    // A source chosen in a page's source list, told to every page.
    void onUseSource(Search::SiteType sourceSite, int filterIndex);
    void onUseDurationAndDate(int durIndex, int dateIndex);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setupForm();
    void retranslateForm();
    // The four widgets of the idle state hidden, the state 0.
    void hideForIdle();
    // Hands the shared web view back to this page and forgets the shared
    // parsing and playing rows.
    void reclaimSharedRows();
    // Every row of the current list that plays stops; every row that parses
    // stops parsing.
    void stopRowsOfCurrentList();
    // The row widget of the current list's row `index`.
    BaseSearchItemObject *rowAt(int index) const;
    // The format whose downloaded tags the rows show.
    QString downloadStateFormat() const;
    bool isBatchBarVisible() const;

    // The connections of the tab switches, the selection row, the batch
    // bar, the header's batch buttons and the source and filter pop-ups.
    void connectTabsAndBatchRow();
    // Shows the current tab's list alone and places it after
    // kListPlacementDelayMs.
    void showCurrentListOnly();
    // Asks for the tab's page `url` as a loop request; ends loop loading
    // with the error line when nothing could be sent.
    void requestLoopPage(const QString &url, const QString &tabKey);
    // Loop loading ends (showLoopLoadingGif(false)), a pending wait with
    // it, and a late answer is dropped (requestId -1).
    void endLoopLoading();
    // A new search: a pending loop wait is cancelled, and this page's loop
    // loading ends.
    void onNewSearch();
    // The process-wide counter of cached hits' uuids.
    static int &hitUuidCounterRef();

public:
    // ---- the form, top to bottom -----------------------------------------
    QVBoxLayout *verticalLayout = nullptr;
    BatchTitleWd *batchTitleWd = nullptr;      // batch-download toolbar
    SearchTitlesWd *searchTitleWd2 = nullptr;  // results header with the tabs
    SearchTitleWd *searchTitleWd = nullptr;
    QWidget *allSelectWd = nullptr;
    QWidget *widget = nullptr;
    QPushButton *batch_title_all_btn = nullptr;
    QLabel *label = nullptr;
    QLabel *batch_title_number_label = nullptr;
    StdLoading *loading = nullptr;
    QWidget *loadingErrorWd = nullptr;
    QLabel *label_3 = nullptr;
    StdLabel *trayAgain = nullptr;
    StdLabel *showAll = nullptr;
    QLabel *label_2 = nullptr;
    QWidget *listWidgetContainer = nullptr;
    QLabel *nomoreLabel = nullptr;
    RequestLoginWd *requestLoginWd = nullptr;
    SearchListNextWd *nextSearchWd = nullptr;
    SearchNoFound *searchNoFound = nullptr;
    SearchNoFoundUrl *searchNoFoundUrl = nullptr;

    // ---- besides the form -------------------------------------------------
    SearchLoadingWd *loadingWd = nullptr;
    FilterList *filterList = nullptr;
    SourceList *sourceList = nullptr;
    HowToDownloadForSearch *howToDownloadTip = nullptr;

private:
    QSharedPointer<BaseSearchItemObject::BaseItemParam> itemParam;
    bool isSearchKeyword = true;
    int batchState = BatchIdle;
    int siteType = 0;
    bool pageRequestPending = false;
    bool isPostResult = false;
    int durationIndex = 0;
    int dateIndex = 0;
    QIcon allCheckedIcon;
    QIcon partCheckedIcon;
    QIcon noneCheckedIcon;
    QList<SearchCache *> searchCaches;
    SearchCache *currentCache = nullptr;
    QMutex pageMutex;
    QListWidget *currentList = nullptr;
    QPointer<filterWd> filterChips;
    QString fitResponse;
    int requestId = -1;

    // Loop loading: whether this page runs it, the page it asked for last,
    // the pages whose good answers arrived in this run (a next page among
    // them ends the run), the wait before a request, and whether a loop
    // request is being sent (its sToSource is ours).
    bool ownsLoopLoading = false;
    QString loopRequestUrl;
    QSet<QString> loopAnsweredUrls;
    QPointer<QTimer> loopWaitTimer;
};
