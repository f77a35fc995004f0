#pragma once

#include "browser/CookiesManage.h"
#include "browser/WebBridge.h"
#include "engine/QuarrioFunctions.h"

#include <QAtomicInt>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <QString>

#include <atomic>

class QNetworkAccessManager;
class QNetworkReply;

// The one road to the download library. Turns Qt texts into the byte strings
// the library takes, adds the site's cookies to every search and parse,
// pairs requests with call ids and turns the library's callbacks into
// signals.
//
// Threads: requests may be made from any thread. The signals are emitted on
// the library's own threads; every receiver lives in the GUI thread and gets
// them queued. No lock of the wrapper is held while a signal is emitted.
//
// Locks: one per table. A request whose answer looks up a record (a link
// parse, a search, a reusable download) holds the lock that answer takes from
// before the library call until its record is stored: the library may answer
// on another thread before the call has returned, and it never calls back
// inside a request, so the answer simply waits for the record. The search
// request holds the accepted-id lock and, inside it, the search-record lock;
// no other place holds two locks at once.
class Quarrioutil : public QObject
{
    Q_OBJECT
public:
    // Audio or video, the first argument of a link parse.
    enum FileType { Music = 1, Video = 2 };

    // What a link-parse call was made for, found again by its call id.
    struct ParsePageInfo
    {
        struct SingleParseInfo
        {
            int page = -1;
            int downloadIdx = -1;
            int callbackId = -1;
            QString url;
        };
        QMap<int, QSharedPointer<SingleParseInfo>> byCallbackId;
    };

    // What a search call was made for. One record per search index id; a
    // search repeated under the same index id takes the record over.
    struct SearchPageInfo
    {
        struct SinglePageInfo
        {
            int searchIndexId = -1;
            int timeIndexId = -1;
            int callbackId = -1;
            int siteType = -1;
        };
        QMap<int, QSharedPointer<SinglePageInfo>> byCallbackId;
        QMap<int, QSharedPointer<SinglePageInfo>> bySearchIndexId;
    };

    // The standby download links a parse answer listed, by quality; several
    // links of one quality joined by ";".
    struct UrlParseInfo
    {
        QMap<int, QString> standby;
        // Read by selector 32; nothing fills it.
        QMap<int, QString> other;
    };

    // Records itself as the instance, registers the library's callbacks and
    // connects to the cookie store.
    explicit Quarrioutil(QObject *parent = nullptr);
    ~Quarrioutil() override;

    // The wrapper made at start-up; null before it exists.
    static Quarrioutil *Instance();

    // Test seam: the function table the next wrapper uses instead of the
    // library file beside the executable. Pass null to go back to the file.
    static void setLibraryFunctions(const QuarrioFunctions *functions);

    // Whether the library (or a test's table) could be loaded.
    bool isLibraryLoaded() const { return m_loaded; }

    // Registers the 14 callbacks with the library.
    void loadLibrary();
    void freeCall() {}

    // "<data folder>\"<script archive>", once at start-up.
    // Also hands the library where it reads site pages (the Sites origin of
    // core/Endpoints, as set now) in a file of its data folder.
    void CheckUpdateYoutbueDl(const QString &paths);
    // Writes that file into "<data folder>/quarrio/" of the start argument
    // "<data folder>\"<archive>"; false when the data folder is not an
    // existing absolute folder or the file cannot be written.
    static bool writeSitesOrigin(const QString &paths);
    // Ends every task of the library; called last at exit.
    void TerminationAll();

    // Starts a download of url into path; returns the download id at once.
    // kinds: 0 plain file, else 1 audio / 2 video plus 4 HLS / 8 DASH.
    // quality -2 reuses a download of the same url that is still running.
    // A url of two streams (isTwoStreamLink) takes the path "P;P.mp3"; any
    // other path is the target as it is. -1 without a library call for a
    // url or path holding a U+0000 (the library reads C texts).
    int DownloadFile(const QString &url, const QString &path, const QString &extra,
                     bool highSpeed, int kinds, int quality);
    // Returns the search index id; the answer is sSearchResult with it.
    int Search(const QString &url, int siteType, bool newTime);
    // Returns the call id; the answer is sParseUtubedlUrl with page and
    // downloadIdx. flag has no effect.
    int ParseUtubedlUrl(const QString &url, int page, int downloadIdx, bool flag);
    int ParseUrl(int type, const QString &url, int quality, const QString &subtitleFormat,
                 const QString &subtitleLanguage, const QString &folder, bool flag,
                 const QString &rowIdText);
    int RequestFromRemoteWwebServer(const QString &param);

    void PauseDownload(int id);
    void GoonDownload(int id);
    void CancelDownoad(int id);
    void StopDownload(int id);
    void SetHightSpeedDownload(int id, bool on);
    void SetDownloadTask(int count);
    void CleanBatchParse();

    int Associate(const QString &text);
    int AssociateHistory();
    void SaveAssociateHistory(const QString &text);
    void EraseAssociateHistory(const QString &text);

    bool IsSearchlistUrl(const QString &url);
    bool IsSearchMixedUlr(const QString &url);
    bool IsUrlInSupportedSites(const QString &url);
    bool IsLoginCookiesTagMatched(const QString &domain, const QString &cookieName);
    int GetMediaDuration(const QString &path);
    int SetMediaMetadatas(const QString &path, const QString &metadata);
    int ConvertSubtitleToLyrics(const QString &path);
    // The library takes b first: convertVideoToMp3(b, path, a).
    int ConvertVideoToMp3(const QString &path, int a, int b);
    void SetProxyServer(const QString &server, const QString &credentials);
    void Unzipfile(const QString &path);
    QString RsaEncrypt(const QString &text);
    QString RsaDecrypt(const QString &text);

    // Search ids shared by every caller.
    int newSearchIndexId();
    int newTimeIndexId();
    void AddSearchCallID(int id);
    bool IsExistSearchCallID(int id);
    // Drops every outstanding search answer.
    void CleanAllSearchCallID();

    // Parse-result cache: fed by every matched parse answer.
    void pushUrlParseInfo(const QString &url, const QString &response);
    // Selector 64 (and any other but 32): the standby links of that quality.
    // Selector 32: the second table, quality 0 giving its lowest entry.
    QString getParseUrl(PAGE_TYPE selector, const QString &url, int quality);

    // One JSON request without the library; answered by sPerformRemoteUrl
    // with the returned id. With a `boundMs` above 0 a request still running
    // after that many milliseconds is aborted, and its answer is a failed
    // transfer (httperror 0, empty response) under the same id. GUI thread.
    int PerformRemoteUrl(const QString &url, const QString &body, bool post, int boundMs = 0);

signals:
    void sDownloading(int callbackId, int threadbits, int threadIdx, qlonglong totoalSize,
                      qlonglong threadBlocksize, qlonglong downloadedSize, int downloadSpeed);
    void sDownloadBegin(int callbackId, int httpCode, qlonglong totoalSize, bool isHttpLive);
    void sDownloadDone(int callbackId, int threadIdx);
    void sDownloadOperateState(int callbackId, int operatecode);
    void sParseUtubedlUrl(int callbackId, int httpcode, QString response, int page, int downloadIdx);
    void sRequestFromRemoteWwebServer(int callbackId, int httperror, QString response);
    void sSearchResult(int searchIndxId, int datetime, int searchSiteType, int httpcode, QString response);
    void sConvertProgress(int callbackId, int filetype, int progress);
    void sAllTaskFinished();
    void sAssociate(int callbackId, QString arrayJson);
    void sAssociateHistory(int callbackId, QString historyArrayJson);
    void sPerformRemoteUrl(int callbackId, int httperror, QString response);
    void sConvertSubtitleToLyric(int callbackId, QString resultLyricFile);
    void sConvertVideoToMp3(int callbackId, QString resultMp3File);
    void sSitesLoginUrlInfo(QString json);
    void sReparseDownloadItem(int fileId);
    void sReparseAllItems();
    void sResetParseCallbackIdChange(int newId, int oldId);

public:
    // The library's callbacks do exactly what these do.
    void onDownloading(int callbackId, int threadIdx, qlonglong totoalSize,
                       qlonglong threadBlocksize, qlonglong downloadedSize, int downloadSpeed);
    void onDownloadBegin(int callbackId, int httpCode, qlonglong totoalSize);
    void onDownloadDone(int callbackId, int threadIdx);
    void onDownloadOperateState(int callbackId, int operatecode);
    void onConvertProgressCallback(int callbackId, int filetype, int progress);
    // Matched against the records of the requests; unmatched answers are
    // dropped.
    void onParseUtubedlUrl(int callbackId, int httpcode, const QString &response);
    void onSearchResultCallback(int callbackId, int httpcode, const QString &response);

    // Helpers with the arithmetic of the callbacks, for tests.
    static int threadBitsForIndex(int threadIdx);
    // Code above 10000: a live recording, reported as code % 10000.
    static void splitBeginCode(int libraryCode, int *httpCode, bool *isHttpLive);
    // The url the library gets: cut before the last "&xmlink_quality=" when
    // that occurs after the first character.
    static QString downloadUrlForLibrary(const QString &url);
    // Whether the download url is a video link and an audio link joined by
    // ";", which the library fetches as two streams: a second "http://" or
    // "https://" link follows a ";". A ";" elsewhere is part of one link.
    static bool isTwoStreamLink(const QString &url);
    // "1080p" -> 1080, "128k" -> 128, "" -> 0.
    static int qualityOfFormatNote(const QString &formatNote);

private slots:
    // Repeats an operation after a site log-in with the fresh cookies, under
    // the asker's old ids. GUI thread.
    void onToQuarrioOpearate(QString webUrl, QString cookies, CookiesManage::QuarrioOperate op,
                             QString param, int oldCallbackId);
    void onPerformRemoteUrlFinished();

private:
    // Logs once that the library is missing; calls through a null member
    // return -1 / 0 / false / "".
    void reportMissing(const char *function) const;
    static QByteArray cookiesFor(const QString &url);
    // Under m_searchMutex.
    void storeSearchRecord(int callbackId, int searchIndexId, int timeIndexId, int siteType);
    // Under m_parseMutex.
    void storeParseRecord(int callbackId, int page, int downloadIdx, const QString &url);
    // A download that ended leaves the table of reusable downloads.
    void forgetRunningDownload(int id);

    QuarrioFunctions m_fn;
    bool m_loaded = false;
    mutable std::atomic<bool> m_missingLogged{false};

    // Running downloads started with quality -2, by url as the caller gave it.
    QMutex m_downloadMutex;
    QMap<QString, int> m_runningDownloads;

    // Search index and time index counters; the first id is 1.
    QMutex m_counterMutex;
    int m_searchIndexCounter = 0;
    int m_timeIndexCounter = 0;

    QMutex m_parseMutex;
    ParsePageInfo m_parseInfo;

    QMutex m_searchMutex;
    SearchPageInfo m_searchInfo;

    QMutex m_cacheMutex;
    QMap<QString, QSharedPointer<UrlParseInfo>> m_parseCache;

    QMutex m_acceptedMutex;
    QHash<int, bool> m_acceptedSearchIds;

    QNetworkAccessManager *m_network = nullptr;
    static QAtomicInt s_performRemoteCounter;

    static std::atomic<Quarrioutil *> s_instance;
    static const QuarrioFunctions *s_testFunctions;
};
