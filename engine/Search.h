#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSharedPointer>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <functional>

class QNetworkAccessManager;

// The search controller: the one object through which the pages start a
// site search. A keyword becomes the site's own search-page URL, a pasted
// link is taken as it is; the link's site is worked out, the search goes to
// the download library, and its answer is passed on to the search pages when
// it is still the current search of that site. It also keeps the current
// source, search type, filter and keyword for the whole application, and
// carries a few signals that other components emit through it.
//
// The object is also the thumbnail loader's thread: run() is the loader's
// worker, which finds pictures in the thumbnail cache or downloads them
// through the download library. A picture is decoded off the GUI thread (on
// the loader thread, or on the shared picture thread once its download has
// ended), through OutsidePicture and no larger than kThumbnailSide on
// either side.
//
// Threads: the object lives in the GUI thread; every search operation and
// slot runs there. run() runs on the loader thread. searchRecordMutex guards
// the per-site records, thumbnailMutex the loader's queue, pending downloads,
// id counter and running flag; neither is held while a signal is emitted.
//
// A singleton made on the first Instance() call (no parent) and never freed.
class Search : public QThread
{
    Q_OBJECT

public:
    // The site of a search, also the index of the search page showing it.
    enum SiteType {
        SiteNone = 0,
        SiteYouTube = 1,       // with its short links and YouTube Music
        SiteFourShared = 2,
        SiteArchive = 3,       // Internet Archive
        SiteSoundCloud = 4,
        SiteJamendo = 5,
        SiteInstagram = 6,
        SiteTikTok = 7,
        SiteAdult = 8,         // Pornhub, XVideos, xHamster, XNXX, YouPorn, RedTube
    };
    Q_ENUM(SiteType)

    // The site type under which the playlist page loader searches; it
    // belongs to no search page, and answers under it are not ours.
    static constexpr int kPlaylistLoaderSite = 1000;
    // beginSearchUrl's answer when nothing was sent: the same link is still
    // pending on its site.
    static constexpr int kRequestAlreadyPending = -100;

    // The search of one site that is still current.
    struct SearchInfo
    {
        QString searchUrl;
        bool isSearchKeyword = false;
        int requestId = 0;
    };

    // One thumbnail request.
    struct ImageInfo
    {
        QString url;
        QString path;
        int retryCount = 0;
        int callbackId = -1;
    };

    // The longest side of a picture sUpdateImage hands out: twice the
    // largest place a receiver shows one in (the playlist face, 180 x 100).
    static constexpr int kThumbnailSide = 360;

    static Search *Instance();
    // stop() when the search has been made; makes none. The application's
    // end by an exit() under its event loop, which destroys no window.
    static void stopIfMade();

    // ---- searching (GUI thread) ----

    // A new search from the search box: resets the filters and every site's
    // record, then searches text on site.
    void beginSearch(const QString &text, Search::SiteType site, QString searchType);
    // Builds the request URL for a keyword or a pasted link and starts it.
    void searchTextAndSource(const QString &text, Search::SiteType site, bool isFromFilter);
    // The current keyword again, on another site.
    void searchBySource(Search::SiteType site);
    // The current keyword with a filter of the page (a path with query of the
    // YouTube results page).
    void searchByFilter(Search::SiteType site, QString filter);
    // Stores the two filter indexes and searches the current keyword again.
    void searchByFilterDurationAndDate(Search::SiteType site, int duration, int date);
    // Starts the search of url; returns its request id, or -100 when the
    // same URL is still pending on its site and isLoop is false.
    int beginSearchUrl(const QString &url, bool isNextPage, bool isSearchKeyword, bool isFromFilter,
                       Search::SiteType site, QString searchType, bool isLoop);

    // The site a link belongs to, by its domain: the first of the site
    // table whose domain the link holds; SiteNone for any other.
    static SiteType detectSite(const QString &url);

    QSharedPointer<SearchInfo> getSearchRecord(int site);
    void clearSearchRecord();

    QString getKeyword() const { return keyword; }
    void setSearchUrl(const QString &text) { keyword = text; }
    int getCurrentDuration() const { return currentDuration; }
    int getCurrentDate() const { return currentDate; }
    int getCurrentSource() const { return currentSource; }
    QString getCurrentSearchType() const { return currentSearchType; }
    // Stores the type and tells the pages (sSearchTypeChange).
    void setCurrentSearchType(QString type);

    // Posts the search log of a pasted link to the backend; the reply is not
    // read, and the request is aborted when it has not ended within its time
    // limit (10000 ms).
    void getHttpSearchData(QString url);
    // Test seam: the search log's time limit.
    void setSearchLogTimeoutMs(int ms) { m_searchLogTimeoutMs = ms; }

    // ---- site search URLs ----

    // The site's search-page URL for the keyword, or "" for a site without
    // keyword search. Reads currentSearchType; makes site the current source.
    QString searchUrl(const QString &text, Search::SiteType site, QString filter);
    // The link holds TikTok's web host.
    bool isTiktok(QString url);
    // Appends "/videos" to a TikTok profile link unless its last part is
    // "video", "like" or "favorites".
    void adaptationTiktokUrl(QString &url);

    // ---- thumbnail loader ----

    // Queues a picture request and returns its id at once; the picture
    // arrives as sUpdateImage and sUpdateImageV2 with that id. Starts the
    // loader when it is not running. GUI thread.
    int downloadThumbnail(const QString &url);
    // Starts the loader thread unless it runs already.
    void start();
    // Ends the loader: it leaves its loop and its thread finishes before
    // this returns. Downloads already started go on in the library.
    void stop();
    int newCallbackId();

    // Test seam: when set, beginSearchUrl hands its arguments to the hook
    // and returns the hook's answer; no request starts, no record changes
    // and nothing is emitted. An empty function restores the real search.
    using BeginSearchUrlHook = std::function<int(const QString &url, bool isNextPage, bool isSearchKeyword,
                                                 bool isFromFilter, Search::SiteType site,
                                                 const QString &searchType, bool isLoop)>;
    void setBeginSearchUrlHook(BeginSearchUrlHook hook) { m_beginSearchUrlHook = std::move(hook); }

    // Test seam: the wait between the end of a thumbnail download and its
    // delivery (1000 ms).
    void setDeliveryDelayMs(int ms) { m_deliveryDelayMs = ms; }

    // Set by the search page while it loads result pages one after another
    // for a batch download; the controller only initialises it.
    bool isLoopLoading = false;

public slots:
    void onSearchResult(int searchIndxId, int datetime, int searchSiteType, int httpcode, QString response);

signals:
    void sSearchKeyword(QString keyword);
    void sBeginSearch();
    void sMainSearchKeyword(QString keyword);
    void sSearchResult(bool isSearchKeyword, int datetime, int searchSiteType, int httpcode, QString response,
                       QString searchType, QString searchUrl, int requestId);
    void sToSource(Search::SiteType source, bool isClear, bool isSearchKeyword, bool isFromFilter,
                   QString searchType, int requestId);
    void sNewSearch(Search::SiteType source);
    void sAllNewSearch();
    // A picture asked for with a request id has arrived, scaled down to
    // fit kThumbnailSide x kThumbnailSide; a null picture when the file is
    // none or was refused. Request ids start at 0, so -1 is never one.
    // Emitted on the loader thread or the shared picture thread.
    void sUpdateImage(int callbackId, QImage img);
    // The same picture as the cache file it was read from.
    void sUpdateImageV2(int callbackId, QString filePath);
    void sClearFilter();
    void sClearAllList(int searchSiteType);
    void sChangeSearchType(int searchSiteType, QString searchType);
    void sSearchTypeChange(QString searchType);

protected:
    // The thumbnail loader's worker.
    void run() override;

private slots:
    void onDownloadBegin(int callbackId, int httpCode, qlonglong totoalSize, bool isHttpLive);
    void onDownloadDone(int callbackId, int threadIdx);

private:
    Search();

    void removeSearchRecord(int site);
    // Decodes the picture file on the shared picture thread and announces
    // it under the request's id from there.
    void deliverThumbnail(int callbackId, const QString &path);

    // Search state; GUI thread only.
    QString keyword;
    int currentDuration = 0;
    int currentDate = 0;
    int currentSource = SiteYouTube;
    QString currentSearchType;
    QString filterPath;
    QNetworkAccessManager *networkManager = nullptr;

    BeginSearchUrlHook m_beginSearchUrlHook;

    QMutex searchRecordMutex;
    QMap<int, QSharedPointer<SearchInfo>> searchRecords;

    // Thumbnail loader, under thumbnailMutex.
    QMutex thumbnailMutex;
    QWaitCondition thumbnailCondition;
    QMap<int, QSharedPointer<ImageInfo>> pendingThumbnails;
    int callbackIdCounter = -1;
    bool isRunning = false;
    QList<QSharedPointer<ImageInfo>> thumbnailQueue;

    int m_deliveryDelayMs = 1000;
    int m_searchLogTimeoutMs = 10000;
};
