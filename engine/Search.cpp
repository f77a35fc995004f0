/*
 * Runs two jobs in one object: site searches and a thumbnail loader. A search goes from
 * beginSearch or a repeat call through searchTextAndSource, which makes a request URL, to
 * beginSearchUrl, which sends it and keeps one record per site; onSearchResult lets an answer
 * through only while its id matches that record. A thumbnail request goes from downloadThumbnail
 * into a queue that run() empties, either from the cache file or through a download whose begin
 * and done reports come back to slots here. The search state has no lock and relies on a single
 * thread, while the records and the loader's data each have their own mutex. The download wrapper
 * must exist before the first Instance() call, since the constructor connects to it just once.
 */
#include "engine/Search.h"

#include "browser/CookiesManage.h"
#include "core/AppInfo.h"
#include "core/AppUrl.h"
#include "core/CappedNetworkAccessManager.h"
#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "core/LinkHelpers.h"
#include "core/OutsidePicture.h"
#include "core/QReplyTimeout.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QJsonObject>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace {

// The answer of a repeated request for the URL still pending on its site.
const int kAlreadyPending = Search::kRequestAlreadyPending;
// A thumbnail is attempted at most this many times.
const int kThumbnailAttempts = 10;

// A thumbnail as the receivers get it. Any thread but the GUI thread.
QImage decodedThumbnail(const QString &path)
{
    return OutsidePicture::read(path, QSize(Search::kThumbnailSide, Search::kThumbnailSide));
}

QString https(SiteHost host)
{
    return QLatin1String("https://") + site_host(host);
}

bool containsHost(const QString &url, SiteHost host)
{
    return url.contains(site_host(host), Qt::CaseSensitive);
}

// Percent-encoded with nothing extra kept or encoded: letters, digits and
// "-._~" stay, a blank becomes "%20".
QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Encoded, with blanks written as "+".
QString plus(const QString &text)
{
    // A "+" typed by the user is already "%2B" at this point, so only blanks turn into "+": "a
    // b+c" becomes "a%20b%2Bc" and then "a+b%2Bc".
    return encoded(text).replace(QLatin1String("%20"), QLatin1String("+"));
}

} // namespace

namespace {
// The one search, once made; never destroyed.
std::atomic<Search *> madeSearch{nullptr};
} // namespace

Search *Search::Instance()
{
    // The static's initialiser runs once even with concurrent callers. The object belongs to the
    // thread that makes it, and its queued slots run there, so the first call has to come from the
    // GUI thread.
    static Search *instance = [] {
        auto *made = new Search;
        madeSearch.store(made);
        return made;
    }();
    return instance;
}

void Search::stopIfMade()
{
    // Reads the atomic pointer instead of calling Instance(), which would build the object just to
    // stop it.
    if (Search *search = madeSearch.load())
        search->stop();
}

Search::Search()
    : QThread(nullptr)
{
    // Queued delivery of sToSource copies its arguments by their registered type, so this has to
    // precede any such connection.
    qRegisterMetaType<Search::SiteType>("Search::SiteType");

    // The product's name picks the starting source and type. The type strings are the ones
    // searchUrl compares with, so a changed spelling here silently selects another branch there.
    const QString appName = AppInfo::Instance()->appName();
    if (appName == QLatin1String("Nuvotta")) {
        currentSource = SiteTikTok;
        currentSearchType = QStringLiteral("tiktok_videos");
    } else if (appName == QLatin1String("Zorvik")) {
        currentSource = SiteAdult;
        currentSearchType = QStringLiteral("Pornhub");
    } else {
        currentSource = SiteYouTube;
        currentSearchType = QStringLiteral("Music");
    }

    networkManager = new CappedNetworkAccessManager(this);

    // The answers come on the library's threads and arrive here queued.
    Quarrioutil *wrapper = Quarrioutil::Instance();
    if (!wrapper) {
        qWarning() << "[Search] made before the download library's wrapper: no answers will arrive";
        return;
    }
    connect(wrapper, &Quarrioutil::sSearchResult, this, &Search::onSearchResult);
    connect(wrapper, &Quarrioutil::sDownloadBegin, this, &Search::onDownloadBegin);
    connect(wrapper, &Quarrioutil::sDownloadDone, this, &Search::onDownloadDone);
}

// ---- searching ----

void Search::beginSearch(const QString &text, Search::SiteType site, QString searchType)
{
    emit sClearFilter();
    emit sSearchKeyword(text);
    // Without a record, answers to earlier searches are dropped in onSearchResult, even if they
    // arrive after the new search has begun.
    clearSearchRecord();
    currentDuration = 0;
    currentDate = 0;
    // The filter and the type must be set before searchTextAndSource, because searchUrl reads
    // both. With an empty text these resets still happen, but no search starts and the old keyword
    // stays.
    filterPath.clear();
    currentSearchType = searchType;
    currentSource = site;
    searchTextAndSource(text, site, false);
}

void Search::searchTextAndSource(const QString &text, Search::SiteType site, bool isFromFilter)
{
    if (text.isEmpty())
        return;

    const bool isLink = is_url(text);
    QString requestUrl;
    if (isLink) {
        // The link test ignores blanks around the link, and so does the
        // search: the URL parser would take a padded link for no URL at all.
        const QString link = text.trimmed();
        requestUrl = link;
        const bool listLink = containsHost(link, SiteHost::InstagramDomain)
                              || (containsHost(link, SiteHost::TikTokDomain) && link.contains(QLatin1String("/@"))
                                  && link.contains(QLatin1String("/photo")));
        // The marker has to be added before the encoding step below, so that it is encoded along
        // with the link. The search log gets the link without it.
        if (listLink)
            requestUrl += search_marker();
        getHttpSearchData(link);
        requestUrl = QString::fromUtf8(QUrl(requestUrl, QUrl::TolerantMode).toEncoded(QUrl::FullyEncoded));
    } else {
        requestUrl = searchUrl(text, site, filterPath);
    }
    // Kept as typed, link or keyword, so that searchBySource and the filter searches can run the
    // same text again.
    keyword = text;
    beginSearchUrl(requestUrl, false, !isLink, isFromFilter, site, currentSearchType, false);
}

void Search::searchBySource(Search::SiteType site)
{
    searchTextAndSource(keyword, site, false);
}

void Search::searchByFilter(Search::SiteType site, QString filter)
{
    // The filter stays in force for later searches until beginSearch clears it or another filter
    // replaces it.
    filterPath = filter;
    searchTextAndSource(keyword, site, true);
}

void Search::searchByFilterDurationAndDate(Search::SiteType site, int duration, int date)
{
    // The two numbers do not enter the request URL; they are only kept for the getters. What marks
    // this search as a filtered one is the true passed as isFromFilter.
    currentDuration = duration;
    currentDate = date;
    searchTextAndSource(keyword, site, true);
}

Search::SiteType Search::detectSite(const QString &url)
{
    // The test is a case-sensitive substring search over the whole link, so order matters: a link
    // that holds the domains of two sites gets the one tested first.
    if (containsHost(url, SiteHost::YouTubeDomain) || containsHost(url, SiteHost::YouTubeShortHost)
        || containsHost(url, SiteHost::YouTubeMusicHost))
        return SiteYouTube;
    if (containsHost(url, SiteHost::FourSharedDomain))
        return SiteFourShared;
    if (containsHost(url, SiteHost::ArchiveHost))
        return SiteArchive;
    if (containsHost(url, SiteHost::SoundCloudHost))
        return SiteSoundCloud;
    if (containsHost(url, SiteHost::JamendoDomain))
        return SiteJamendo;
    if (containsHost(url, SiteHost::InstagramDomain))
        return SiteInstagram;
    if (containsHost(url, SiteHost::TikTokDomain))
        return SiteTikTok;
    if (containsHost(url, SiteHost::PornhubDomain) || containsHost(url, SiteHost::XVideosDomain)
        || containsHost(url, SiteHost::XHamsterHost) || containsHost(url, SiteHost::XnxxHost)
        || containsHost(url, SiteHost::YouPornDomain) || containsHost(url, SiteHost::RedTubeDomain))
        return SiteAdult;
    return SiteNone;
}

int Search::beginSearchUrl(const QString &url, bool isNextPage, bool isSearchKeyword, bool isFromFilter,
                           Search::SiteType site, QString searchType, bool isLoop)
{
    if (m_beginSearchUrlHook)
        return m_beginSearchUrlHook(url, isNextPage, isSearchKeyword, isFromFilter, site, searchType, isLoop);
    // The record, the request and sToSource all go by the site found in the URL; the site argument
    // only affects isClear below.
    const SiteType detected = detectSite(url);
    currentSource = detected;

    if (const QSharedPointer<SearchInfo> record = getSearchRecord(detected)) {
        // The same URL still waiting for its answer is not sent twice. With isLoop set the check
        // is skipped: the old record goes and the new id takes its place, so an answer to the
        // older request no longer matches.
        if (!isLoop && record->searchUrl == url)
            return kAlreadyPending;
        removeSearchRecord(detected);
    }

    Quarrioutil *wrapper = Quarrioutil::Instance();
    const int requestId = wrapper ? wrapper->Search(url, detected, isNextPage) : -1;

    // Storing the record after the library call is early enough: the answer is queued to this
    // thread and cannot be handled before control returns to the event loop.
    QSharedPointer<SearchInfo> record(new SearchInfo);
    record->searchUrl = url;
    record->isSearchKeyword = isSearchKeyword;
    record->requestId = requestId;
    {
        QMutexLocker lock(&searchRecordMutex);
        searchRecords.insert(detected, record);
    }

    currentSearchType = searchType;
    // Asks the pages to clear only for a first page requested on YouTube; a next page adds to what
    // is there.
    const bool isClear = !isNextPage && site == SiteYouTube;
    emit sToSource(detected, isClear, isSearchKeyword, isFromFilter, searchType, requestId);
    return requestId;
}

QSharedPointer<Search::SearchInfo> Search::getSearchRecord(int site)
{
    QMutexLocker lock(&searchRecordMutex);
    // Gives a null pointer when the site has no record. The caller shares ownership, so a record
    // it holds stays readable after removeSearchRecord.
    return searchRecords.value(site);
}

void Search::clearSearchRecord()
{
    QMutexLocker lock(&searchRecordMutex);
    searchRecords.clear();
}

void Search::removeSearchRecord(int site)
{
    QMutexLocker lock(&searchRecordMutex);
    searchRecords.remove(site);
}

void Search::setCurrentSearchType(QString type)
{
    currentSearchType = type;
    emit sSearchTypeChange(type);
}

void Search::onSearchResult(int searchIndxId, int datetime, int searchSiteType, int httpcode, QString response)
{
    const QSharedPointer<SearchInfo> record = getSearchRecord(searchSiteType);
    // Drops answers to searches that were replaced or cleared, and those of other users of the
    // wrapper. If request 7 was followed by request 8 on the same site, the answer with id 7 ends
    // here.
    if (!record || record->requestId != searchIndxId)
        return;
    qDebug() << "[Search result]" << response;

    if (httpcode == 200) {
        QJsonObject root;
        if (parse_json(response, &root) == 0) {
            const QJsonObject code = root.value(QLatin1String("code")).toObject();
            const QString error = code.value(QLatin1String("error")).toString();
            // The codes are compared as text: a JSON number would give an empty string from
            // toString() and not match. An answer with either code is still passed on, and the
            // login state only decides whether the record is kept.
            if (error == QLatin1String("10003") || error == QLatin1String("100032")) {
                const QString redirectUrl = code.value(QLatin1String("redirect_url")).toString();
                // The record stays: the library repeats this search under the
                // same id once the user has logged in to the site.
                if (!CookiesManage::Instance(nullptr)->isLogin(redirectUrl)) {
                    emit sSearchResult(record->isSearchKeyword, datetime, searchSiteType, 200, response,
                                       currentSearchType, record->searchUrl, record->requestId);
                    return;
                }
            }
        }
    }

    // Removed before the signal, so a receiver that starts the same search again at once is not
    // told it is still pending. The local pointer keeps the record alive for the emit.
    removeSearchRecord(searchSiteType);
    emit sSearchResult(record->isSearchKeyword, datetime, searchSiteType, httpcode, response, currentSearchType,
                       record->searchUrl, record->requestId);
}

void Search::getHttpSearchData(QString url)
{
    const QString endpoint = AppUrl::Instance()->getOnlineSearch();
    // The link is percent-encoded because its own "&" and "=" would otherwise split the form body
    // into extra fields.
    const QString body = QLatin1String("product=") + LRCUrlConfig::Instance()->argProductName()
                         + QLatin1String("&url=") + encoded(url) + QLatin1String("&system=") + encoded(os_version())
                         + QLatin1String("&application=") + AppInfo::Instance()->appVersion();
    qDebug().noquote() << QLatin1String("search url is ") + endpoint + QLatin1Char('?') + body;

    const QUrl target(endpoint);
    // Without a usable endpoint only the log entry is left out; the caller's search goes on.
    if (!target.isValid() || !is_url(endpoint))
        return;
    networkManager->clearAccessCache();
    networkManager->clearConnectionCache();
    QNetworkRequest request(target);
    // The type Qt sends for a body without one; said here so it does not warn.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = networkManager->post(request, body.toUtf8());
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    // A backend that never answers must not hold the request and its
    // connection for the rest of the run.
    new QReplyTimeout(reply, m_searchLogTimeoutMs);
}

// ---- site search URLs ----

QString Search::searchUrl(const QString &text, Search::SiteType site, QString filter)
{
    currentSource = site;
    const QString cleaned = format_search_text(text).simplified();
    const QString now = QString::number(QDateTime::currentMSecsSinceEpoch());

    switch (site) {
    case SiteYouTube:
        // Music and Shorts are decided before the filter is looked at, so a filter has no effect
        // under these two types.
        if (currentSearchType == QLatin1String("Music"))
            return https(SiteHost::YouTubeMusicHost) + QLatin1String("/search?q=") + plus(text);
        if (currentSearchType == QLatin1String("Shorts"))
            return https(SiteHost::YouTubeHost) + QLatin1String("/results?search_query=") + plus(text)
                   + QLatin1String("&type=Shorts");
        // The filter replaces the whole path and query, keyword included. It must already contain
        // a "?", since "&type=All" is appended to it.
        if (!filter.isEmpty())
            return https(SiteHost::YouTubeHost) + filter + QLatin1String("&type=All");
        return https(SiteHost::YouTubeHost) + QLatin1String("/results?search_query=") + encoded(text.simplified())
               + QLatin1String("&type=All");
    case SiteFourShared:
        return https(SiteHost::FourSharedHost) + QLatin1String("/web/q#query=") + cleaned
               + QLatin1String("&category=1");
    case SiteArchive:
        return https(SiteHost::ArchiveHost) + QLatin1String("/search.php?query=") + cleaned;
    case SiteSoundCloud:
        return https(SiteHost::SoundCloudHost) + QLatin1String("/search/sounds?q=") + cleaned;
    case SiteJamendo:
        return https(SiteHost::JamendoHost) + QLatin1String("/search/tracks?q=") + cleaned;
    case SiteTikTok: {
        // Stays empty for any other type, which gives "/search/?q=" without a kind.
        QString kind;
        if (currentSearchType == QLatin1String("tiktok_videos"))
            kind = QStringLiteral("video");
        else if (currentSearchType == QLatin1String("tiktok_live"))
            kind = QStringLiteral("live");
        // The time in milliseconds makes each URL differ from the last, so repeating a TikTok
        // keyword normally passes the still-pending check in beginSearchUrl.
        return https(SiteHost::TikTokHost) + QLatin1String("/search/") + kind + QLatin1String("?q=")
               + encoded(cleaned) + QLatin1String("&t=") + now;
    }
    case SiteAdult:
        if (currentSearchType == QLatin1String("XVideos"))
            return https(SiteHost::XVideosHost) + QLatin1String("/?k=") + plus(text);
        if (currentSearchType == QLatin1String("xHamster"))
            return https(SiteHost::XHamsterHost) + QLatin1String("/search/") + plus(text);
        if (currentSearchType == QLatin1String("XNXX"))
            return https(SiteHost::XnxxHost) + QLatin1String("/search/") + plus(text);
        if (currentSearchType == QLatin1String("YouPorn"))
            return https(SiteHost::YouPornHost) + QLatin1String("/search/?query=") + plus(text);
        if (currentSearchType == QLatin1String("RedTube"))
            return https(SiteHost::RedTubeHost) + QLatin1String("/?search=") + plus(text);
        // Also the fallback for any type not named above, including the default set in the
        // constructor.
        return https(SiteHost::PornhubHost) + QLatin1String("/video/search?search=") + plus(text);
    case SiteNone:
    case SiteInstagram:
        break;
    }
    return QString();
}

bool Search::isTiktok(QString url)
{
    return containsHost(url, SiteHost::TikTokHost);
}

void Search::adaptationTiktokUrl(QString &url)
{
    // Without a "/" the index is -1 + 1 = 0 and the whole text is compared. The reference points
    // into url itself, so it must not be read after the append below. A link ending in "/@name"
    // becomes "/@name/videos", one ending in "/like" stays.
    const QStringRef last = QStringRef(&url).mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    if (last == QLatin1String("video") || last == QLatin1String("like") || last == QLatin1String("favorites"))
        return;
    url += QLatin1String("/videos");
}

// ---- thumbnail loader ----

int Search::downloadThumbnail(const QString &url)
{
    // Must come before the lock: start() takes thumbnailMutex itself, and the mutex is not
    // recursive.
    start();

    QSharedPointer<ImageInfo> request(new ImageInfo);
    request->url = url;
    QMutexLocker lock(&thumbnailMutex);
    // The counter starts at -1, so the first id is 0. This id stays with the request through all
    // retries, while each attempt gets its own download id.
    request->callbackId = ++callbackIdCounter;
    thumbnailQueue.append(request);
    thumbnailCondition.wakeOne();
    return request->callbackId;
}

void Search::start()
{
    {
        QMutexLocker lock(&thumbnailMutex);
        // Test and set happen under one lock, so two calls cannot both start the thread. The flag
        // is true before run() begins; otherwise its loop would end at once.
        if (isRunning)
            return;
        isRunning = true;
    }
    QThread::start();
}

void Search::stop()
{
    {
        QMutexLocker lock(&thumbnailMutex);
        // Changed under the mutex so the worker cannot miss the wake-up between testing the flag
        // and starting to wait. Queued requests are kept and served after the next start(). The
        // lock has to be released before wait(), as the worker needs it to leave its loop.
        isRunning = false;
        thumbnailCondition.wakeAll();
    }
    QThread::exit(0);
    // Joined here, so that a later downloadThumbnail() finds the thread
    // finished and starts it again rather than leaving its request to a
    // worker that is on its way out.
    wait();
}

int Search::newCallbackId()
{
    QMutexLocker lock(&thumbnailMutex);
    // Draws on the same counter as downloadThumbnail, so the ids never collide.
    return ++callbackIdCounter;
}

void Search::run()
{
    QMutexLocker lock(&thumbnailMutex);
    // The mutex is held at every test of this condition; the loop body gives it up for the slow
    // work and takes it back at the end.
    while (isRunning) {
        if (thumbnailQueue.isEmpty()) {
            // Releases the mutex while asleep and holds it again on return. The loop then tests
            // flag and queue afresh, because a wake-up may mean a stop or come without cause.
            thumbnailCondition.wait(&thumbnailMutex);
            continue;
        }
        const QSharedPointer<ImageInfo> request = thumbnailQueue.takeFirst();
        // Decoding and emitting run without the lock, so callers can queue more meanwhile. The
        // request can be changed freely here: it has left the queue and is not yet among the
        // pending ones.
        lock.unlock();

        request->path = StoragePath::urlSnapshotPath(request->url);
        // A cached file that is no PNG or JPEG, does not decode or is
        // refused is fetched again.
        const QImage cached = is_png_file(request->path) ? decodedThumbnail(request->path) : QImage();
        if (!cached.isNull()) {
            emit sUpdateImage(request->callbackId, cached);
            emit sUpdateImageV2(request->callbackId, request->path);
        } else if (!request->url.isEmpty()) {
            // Counted before the attempt, so the first download runs with 1 and the tenth with 10,
            // the value at which onDownloadBegin gives up.
            ++request->retryCount;
            // The pending entry is stored before the download's first report
            // can look for it: the library may report on its own thread
            // before the call returns, and the report reaches the GUI thread
            // while this thread may not have run on.
            QMutexLocker pending(&thumbnailMutex);
            Quarrioutil *wrapper = Quarrioutil::Instance();
            const int downloadId =
                wrapper ? wrapper->DownloadFile(request->url, request->path, QString(), false, 0, 0) : -1;
            // Keyed by the download id, since that is what the wrapper's reports carry. A negative
            // id means no download was started, so no entry is made.
            if (downloadId >= 0)
                pendingThumbnails.insert(downloadId, request);
        }

        lock.relock();
    }
}

void Search::onDownloadBegin(int callbackId, int httpCode, qlonglong totoalSize, bool isHttpLive)
{
    Q_UNUSED(totoalSize)
    Q_UNUSED(isHttpLive)
    if (httpCode == 200)
        return;
    QMutexLocker lock(&thumbnailMutex);
    // Taking the entry out means a later done report of this failed download finds nothing and
    // delivers no picture. Downloads that are not thumbnails have no entry and give null.
    const QSharedPointer<ImageInfo> request = pendingThumbnails.take(callbackId);
    if (!request || request->retryCount >= kThumbnailAttempts)
        return;
    // Goes to the end of the queue, behind the requests already waiting. The worker then checks
    // the cache file again before it downloads.
    thumbnailQueue.append(request);
    thumbnailCondition.wakeOne();
}

void Search::onDownloadDone(int callbackId, int threadIdx)
{
    Q_UNUSED(threadIdx)
    QSharedPointer<ImageInfo> request;
    {
        QMutexLocker lock(&thumbnailMutex);
        // Taken under the lock, because the loader thread inserts into the same map. The null test
        // below filters out other components' downloads and failed ones.
        request = pendingThumbnails.take(callbackId);
    }
    if (!request)
        return;
    const int id = request->callbackId;
    const QString path = request->path;
    // The timer copies the id and the path, so the request itself may be freed during the wait.
    // With this object as its context it fires on the object's own thread.
    QTimer::singleShot(m_deliveryDelayMs, this, [this, id, path] { deliverThumbnail(id, path); });
}

void Search::deliverThumbnail(int callbackId, const QString &path)
{
    // Not on the loader thread: it may have been stopped, and the answer
    // still goes out.
    QtConcurrent::run(OutsidePicture::pool(), [this, callbackId, path] {
        // The picture may be null if the file does not decode; the path follows either way.
        // Capturing the bare object pointer is fine because the search is never destroyed.
        emit sUpdateImage(callbackId, decodedThumbnail(path));
        emit sUpdateImageV2(callbackId, path);
    });
}
