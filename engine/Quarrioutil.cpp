/*
 * Puts a Qt object in front of the C download library: requests go out through the function table
 * m_fn, and answers arrive on library threads through free callbacks that find the object by an
 * atomic instance pointer and end in signals. Searches and parses are matched to their answers by
 * records keyed on the library's id. Each such call is made with a mutex held, so an answer cannot
 * look for its record before it is stored. The table has to be filled and the instance published
 * before callbacks are registered. PerformRemoteUrl bypasses the library and uses Qt's network
 * classes.
 */
#include "engine/Quarrioutil.h"

#include "core/CappedNetworkAccessManager.h"
#include "core/Endpoints.h"
#include "core/FileHelpers.h"
#include "core/LinkHelpers.h"
#include "core/NulTerminatedText.h"
#include "core/QReplyTimeout.h"
#include "engine/HightSpeedManage.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

// Atomic because library threads read it in the callbacks while the constructor and destructor
// write it.
std::atomic<Quarrioutil *> Quarrioutil::s_instance{nullptr};
// Static, so two wrappers in one process never hand out the same request id until the counter
// wraps.
QAtomicInt Quarrioutil::s_performRemoteCounter{0};
// Borrowed, not owned: the constructor copies the table, so the pointed-to object is needed only
// until then.
const QuarrioFunctions *Quarrioutil::s_testFunctions = nullptr;

namespace {

const QLatin1String kQualityMarker("&xmlink_quality=");
// Dynamic property that carries the request id on the reply, so one finished slot can serve many
// transfers at once.
const char *const kCallbackIdProperty = "callbackId";
// Downloads of these targets never run in high-speed mode.
const char *const kPlainTargetEndings[] = {".exe", ".dmg", ".json"};
// Tested as a bit within kinds, not as a value: kinds 8, 9 and 12 all have it set, kinds 7 does
// not.
const int kDashBit = 8;
const int kRsaBufferSize = 4096;

QString fromLatin1(const char *text)
{
    // A null pointer from the library becomes a null QString, so the callbacks need no check of
    // their own.
    return text ? QString::fromLatin1(text) : QString();
}

QString fromUtf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// A library call that writes its answer into a zeroed 4096-byte buffer; the
// text up to the first NUL, read as Latin-1.
QString callWithBuffer(void (*function)(const char *, char *), const QString &text)
{
    // The function is told no size, so this buffer is all the room its answer may take. The zero
    // fill ends a shorter answer even if the function writes no terminator.
    QByteArray out(kRsaBufferSize, '\0');
    function(text.toUtf8().constData(), out.data());
    // The bounded length keeps the read inside the buffer when all 4096 bytes are used and no NUL
    // is left.
    return QString::fromLatin1(out.constData(), int(qstrnlen(out.constData(), uint(out.size()))));
}

// The library's callbacks. They run on the library's threads and find the
// wrapper through its instance pointer.

void downloadingCallback(int id, int threadIdx, long long total, long long block,
                         long long downloaded, int speed)
{
    // The pointer is loaded once into q and then used, so the null test and the call see the same
    // value.
    if (Quarrioutil *q = Quarrioutil::Instance())
        q->onDownloading(id, threadIdx, total, block, downloaded, speed);
}

void downloadBeginCallback(int id, int code, long long total)
{
    if (Quarrioutil *q = Quarrioutil::Instance())
        q->onDownloadBegin(id, code, total);
}

void downloadDoneCallback(int id, int threadIdx)
{
    if (Quarrioutil *q = Quarrioutil::Instance())
        q->onDownloadDone(id, threadIdx);
}

void downloadOperateStateCallback(int id, int code)
{
    if (Quarrioutil *q = Quarrioutil::Instance())
        q->onDownloadOperateState(id, code);
}

void parseUtubedlUrlCallback(int id, int code, const char *json)
{
    if (Quarrioutil *q = Quarrioutil::Instance())
        q->onParseUtubedlUrl(id, code, fromLatin1(json));
}

void requestFromRemoteWwebServerCallback(int id, int code, const char *text)
{
    // The C text is copied into a QString before the emit, because a receiver in another thread
    // gets the signal later, when the library's pointer may no longer be valid.
    if (Quarrioutil *q = Quarrioutil::Instance())
        emit q->sRequestFromRemoteWwebServer(id, code, fromLatin1(text));
}

void searchResultCallback(int id, int code, const char *json)
{
    if (Quarrioutil *q = Quarrioutil::Instance())
        q->onSearchResultCallback(id, code, fromLatin1(json));
}

void associateCallback(int id, const char *json)
{
    if (Quarrioutil *q = Quarrioutil::Instance()) {
        const QString text = fromUtf8(json);
        qDebug() << "[Quarrioutil::associate]" << text;
        qDebug() << "[Quarrioutil::associate] answer" << id << text;
        emit q->sAssociate(id, text);
    }
}

void associateHistoryCallback(int id, const char *json)
{
    if (Quarrioutil *q = Quarrioutil::Instance()) {
        const QString text = fromUtf8(json);
        qDebug() << "[Quarrioutil::associateHistory]" << text;
        emit q->sAssociateHistory(id, text);
    }
}

// UTF-8, like the answers of PerformRemoteUrl that share the signal: the
// account code shows the server's names and messages as they are.
void performRemoteUrlCallback(int id, int code, const char *text)
{
    if (Quarrioutil *q = Quarrioutil::Instance())
        emit q->sPerformRemoteUrl(id, code, fromUtf8(text));
}

void convertProgressCallback(int id, int fileType, int progress)
{
    if (Quarrioutil *q = Quarrioutil::Instance())
        q->onConvertProgressCallback(id, fileType, progress);
}

void convertSubtitleToLyricsCallback(int id, const char *path)
{
    if (Quarrioutil *q = Quarrioutil::Instance())
        emit q->sConvertSubtitleToLyric(id, fromUtf8(path));
}

void convertVideoToMp3Callback(int id, const char *path)
{
    if (Quarrioutil *q = Quarrioutil::Instance())
        emit q->sConvertVideoToMp3(id, fromUtf8(path));
}

void sitesLoginUrlInfoCallback(const char *json)
{
    if (Quarrioutil *q = Quarrioutil::Instance())
        emit q->sSitesLoginUrlInfo(fromUtf8(json));
}

} // namespace

// A library function the table lacks makes the request a logged no-op.
#define QUARRIO_NEED(member, fallback) \
    if (!m_fn.member) {                \
        reportMissing(#member);        \
        return fallback;               \
    }

// The library reads C texts: a U+0000 would hand it a path cut short, which
// names another file. Such a request is refused without a library call.
#define QUARRIO_NO_NUL(text, fallback)                                                \
    if ((text).contains(QChar(0))) {                                                 \
        qWarning() << "[Quarrioutil] refused a text with a NUL character:" << #text; \
        return fallback;                                                             \
    }

Quarrioutil::Quarrioutil(QObject *parent)
    : QObject(parent)
{
    // Published before loadLibrary registers the callbacks: the library may call back from its own
    // thread as soon as it knows them, and would find no instance otherwise.
    s_instance.store(this);

    if (s_testFunctions) {
        // A copy, so changing the test's table afterwards does not affect this wrapper. The
        // library file is not touched in this branch.
        m_fn = *s_testFunctions;
        m_loaded = true;
    } else {
        const QString path = QuarrioFunctions::defaultLibraryPath();
        QString error;
        m_fn = QuarrioFunctions::load(path, &error);
        // A file that loads but offers none of the functions counts as not loaded, just like a
        // file that cannot be opened.
        m_loaded = !m_fn.isEmpty();
        if (!m_loaded) {
            qWarning() << "[Quarrioutil] download library not loaded:" << path << error;
            // Uses up the one-time warning: without it loadLibrary would log a missing function
            // right after this message, for the same cause.
            m_missingLogged = true;
        }
    }
    // Runs for an empty table too; each registration is then skipped.
    loadLibrary();

    CookiesManage *cookies = CookiesManage::Instance(nullptr);
    connect(cookies, &CookiesManage::toQuarrioOpearate, this, &Quarrioutil::onToQuarrioOpearate);
    connect(this, &Quarrioutil::sSitesLoginUrlInfo, cookies, &CookiesManage::onSitesLoginUrlInfo);
}

Quarrioutil::~Quarrioutil()
{
    // A callback that arrives after the wrapper is gone finds no instance
    // instead of a dangling pointer.
    Quarrioutil *self = this;
    // Clears the pointer only if it still names this object. If a second wrapper was created in
    // the meantime, its registration stays in place.
    s_instance.compare_exchange_strong(self, nullptr);
}

Quarrioutil *Quarrioutil::Instance()
{
    return s_instance.load();
}

// Affects only wrappers constructed afterwards. Passing null makes the next one load the library
// file again.
void Quarrioutil::setLibraryFunctions(const QuarrioFunctions *functions)
{
    s_testFunctions = functions;
}

void Quarrioutil::reportMissing(const char *function) const
{
    // The exchange makes test and set one step, so the warning appears once per wrapper even with
    // several threads calling. Only the first missing function is named; later ones are silent.
    if (!m_missingLogged.exchange(true))
        qWarning() << "[Quarrioutil] download library function missing:" << function;
}

void Quarrioutil::loadLibrary()
{
// The setter's name serves both as the table member and as the text for the log. The table's types
// come from the library's own declarations, so a callback with the wrong signature does not
// compile.
#define QUARRIO_REGISTER(setter, callback)  \
    if (m_fn.setter)                        \
        m_fn.setter(callback);              \
    else                                    \
        reportMissing(#setter)

    QUARRIO_REGISTER(setDownloadingCallback, downloadingCallback);
    QUARRIO_REGISTER(setDownloadBeginCallback, downloadBeginCallback);
    QUARRIO_REGISTER(setDownloadDoneCallback, downloadDoneCallback);
    QUARRIO_REGISTER(setDownloadOperateStateCallback, downloadOperateStateCallback);
    QUARRIO_REGISTER(setParseUtubedlUrlCallback, parseUtubedlUrlCallback);
    QUARRIO_REGISTER(setRequestFromRemoteWwebServerCallback, requestFromRemoteWwebServerCallback);
    QUARRIO_REGISTER(setSearchResultCallback, searchResultCallback);
    QUARRIO_REGISTER(setAssociateCallback, associateCallback);
    QUARRIO_REGISTER(setAssociateHistoryCallback, associateHistoryCallback);
    QUARRIO_REGISTER(setPerformRemoteUrlCallback, performRemoteUrlCallback);
    QUARRIO_REGISTER(setConvertProgressCallback, convertProgressCallback);
    QUARRIO_REGISTER(setConvertSubtitleToLyricsCallback, convertSubtitleToLyricsCallback);
    QUARRIO_REGISTER(setConvertVideoToMp3Callback, convertVideoToMp3Callback);
    QUARRIO_REGISTER(setSitesLoginUrlInfoCallback, sitesLoginUrlInfoCallback);
#undef QUARRIO_REGISTER
}

bool Quarrioutil::writeSitesOrigin(const QString &paths)
{
    // Takes the text before the first double quote: for data"tools the folder is data. Without a
    // quote the whole text is the folder.
    const QString dataFolder = paths.section(QLatin1Char('"'), 0, 0);
    const QFileInfo folder(dataFolder);
    // A relative path would depend on the current directory, and a data folder that does not exist
    // is not created here; only the quarrio folder inside it is.
    if (dataFolder.isEmpty() || !folder.isAbsolute() || !folder.isDir())
        return false;
    const QString libraryFolder = QDir(dataFolder).filePath(QStringLiteral("quarrio"));
    if (!QDir().mkpath(libraryFolder))
        return false;
    // The origin is written as one line ending in a newline. The result of the save becomes the
    // return value, so false covers a failed write as well as an unusable folder.
    return save_file_atomically(QDir(libraryFolder).filePath(QLatin1String(QUARRIO_SITES_ORIGIN_FILE)),
                                Endpoints::origin(Endpoints::Sites).toUtf8() + '\n');
}

void Quarrioutil::CheckUpdateYoutbueDl(const QString &paths)
{
    // The empty second argument turns the macro's return into a plain one, as a void method needs.
    QUARRIO_NEED(checkUpdateYoutbueDl, );
    // Written before the library call, so that the file is in place when the update starts. A
    // failure is only logged and the update goes ahead.
    if (!writeSitesOrigin(paths))
        qWarning() << "[Quarrioutil] the download library keeps the build's sites origin";
    m_fn.checkUpdateYoutbueDl(paths.toLocal8Bit().constData());
}

void Quarrioutil::TerminationAll()
{
    QUARRIO_NEED(terminationAll, );
    m_fn.terminationAll();
}

QByteArray Quarrioutil::cookiesFor(const QString &url)
{
    QString cookies;
    // The cookie text comes back through the second argument; if nothing is filled in, the library
    // receives an empty string rather than null.
    CookiesManage::Instance(nullptr)->checkCookies(url, cookies);
    return cookies.toUtf8();
}

QString Quarrioutil::downloadUrlForLibrary(const QString &url)
{
    // Cuts at the last marker, so abc&xmlink_quality=720 becomes abc. A text without the marker,
    // or one that starts with it, is passed on whole, since cutting at 0 would leave nothing.
    const int at = url.lastIndexOf(kQualityMarker);
    return at > 0 ? url.left(at) : url;
}

bool Quarrioutil::isTwoStreamLink(const QString &url)
{
    // The library's own rule: the second link starts at the last ";http".
    return url.contains(QLatin1String(";http://")) || url.contains(QLatin1String(";https://"));
}

int Quarrioutil::DownloadFile(const QString &url, const QString &path, const QString &extra,
                              bool highSpeed, int kinds, int quality)
{
    QUARRIO_NEED(downloadFile, -1);
    QUARRIO_NO_NUL(url, -1);
    QUARRIO_NO_NUL(path, -1);

    // The whole path goes to the library, however long: cutting it to a
    // fixed buffer would download into a different file.
    const QByteArray cutUrl = downloadUrlForLibrary(url).toLocal8Bit();
    const QByteArray localPath = path.toLocal8Bit();
    const QByteArray localExtra = extra.toLocal8Bit();
    const auto start = [&] {
        return m_fn.downloadFile(cutUrl.constData(), localPath.constData(), highSpeed ? 1 : 0, kinds,
                                 quality, localExtra.constData());
    };

    int id = 0;
    // Only this quality value shares downloads: a second request for the same url gets the id of
    // the one already running. With other values each request starts its own download.
    if (quality == -2) {
        // Held across the call: the end of this download, which removes the
        // entry, may be reported before the call returns.
        QMutexLocker lock(&m_downloadMutex);
        // The key is the url with its quality marker, so one link in two qualities counts as two
        // downloads. Ids of 0 or below never count as running, so a start that returned -1 does
        // not block the next try.
        const int running = m_runningDownloads.value(url, 0);
        if (running > 0)
            return running;
        id = start();
        m_runningDownloads.insert(url, id);
    } else {
        id = start();
    }

    bool plainTarget = false;
    // The comparison is case-sensitive: setup.exe is a plain target, setup.EXE is not.
    for (const char *ending : kPlainTargetEndings)
        plainTarget = plainTarget || path.endsWith(QLatin1String(ending), Qt::CaseSensitive);
    // Example: kinds 1 with a path ending in .mp4 is registered for high-speed mode; kinds 0,
    // kinds 9 (8 + 1) or a path ending in .json is not.
    if (kinds != 0 && !(kinds & kDashBit) && !plainTarget) {
        if (HightSpeedManage *speed = HightSpeedManage::Instance())
            speed->insertDownloadId(id);
    }
    return id;
}

void Quarrioutil::forgetRunningDownload(int id)
{
    QMutexLocker lock(&m_downloadMutex);
    // The table is keyed by url but only the id is known here, so it is scanned in full. erase
    // returns the next position, which is why the step forward sits in the else branch.
    for (auto it = m_runningDownloads.begin(); it != m_runningDownloads.end();) {
        if (it.value() == id)
            it = m_runningDownloads.erase(it);
        else
            ++it;
    }
}

int Quarrioutil::Search(const QString &url, int siteType, bool newTime)
{
    qDebug("search url: %s", qUtf8Printable(url));
    QUARRIO_NEED(search, -1);
    // Two numberings meet here: the library's call id, which its answer carries, and the wrapper's
    // search index, which is returned to the caller and sent with the result signal.
    int searchIndexId = 0;
    int timeIndexId = 0;
    {
        QMutexLocker lock(&m_counterMutex);
        searchIndexId = ++m_searchIndexCounter;
        // Without newTime the time index stays 0, a value the counter does not hand out before it
        // wraps.
        if (newTime)
            timeIndexId = ++m_timeIndexCounter;
    }

    const QString rewritten = youtube_short_link_to_main_host(url);
    if (!rewritten.endsWith(QLatin1String("&CorvantisSearch = 1"))
        && !rewritten.endsWith(search_marker()))
        qDebug() << "[Search] Search without cookie!";
    // Cookies are fetched before any lock is taken, so the cookie code never runs with a mutex of
    // this class held by Search.
    const QByteArray cookies = cookiesFor(rewritten);
    const QByteArray link = rewritten.toUtf8();

    // Held across the library call: an answer arriving on another thread waits at the accepted-id
    // check until both the id and its record are stored. Released earlier, a fast answer would be
    // dropped as unknown. The order is accepted mutex first, then search mutex, as in
    // onToQuarrioOpearate; reversing it in one place could deadlock.
    QMutexLocker accepted(&m_acceptedMutex);
    const int callId = m_fn.search(link.constData(), cookies.constData());
    m_acceptedSearchIds.insert(callId, true);
    {
        QMutexLocker records(&m_searchMutex);
        storeSearchRecord(callId, searchIndexId, timeIndexId, siteType);
    }
    return searchIndexId;
}

void Quarrioutil::storeSearchRecord(int callbackId, int searchIndexId, int timeIndexId, int siteType)
{
    // The caller holds m_searchMutex. A repeated search reuses the record of its search index: if
    // call 5 is redone as call 9, both ids point to one record, whose callbackId is now 9, and a
    // late answer to 5 is then ignored.
    QSharedPointer<SearchPageInfo::SinglePageInfo> record = m_searchInfo.bySearchIndexId.value(searchIndexId);
    if (!record) {
        record.reset(new SearchPageInfo::SinglePageInfo);
        m_searchInfo.bySearchIndexId.insert(searchIndexId, record);
    }
    record->searchIndexId = searchIndexId;
    record->timeIndexId = timeIndexId;
    record->callbackId = callbackId;
    record->siteType = siteType;
    m_searchInfo.byCallbackId.insert(callbackId, record);
}

void Quarrioutil::storeParseRecord(int callbackId, int page, int downloadIdx, const QString &url)
{
    // The caller holds m_parseMutex. Each call gets a fresh record; one already stored under the
    // same id is replaced.
    QSharedPointer<ParsePageInfo::SingleParseInfo> record(new ParsePageInfo::SingleParseInfo);
    record->page = page;
    record->downloadIdx = downloadIdx;
    record->callbackId = callbackId;
    record->url = url;
    m_parseInfo.byCallbackId.insert(callbackId, record);
}

int Quarrioutil::ParseUtubedlUrl(const QString &url, int page, int downloadIdx, bool flag)
{
    Q_UNUSED(flag)
    QUARRIO_NEED(parseUtubedlUrl, -1);
    const QString rewritten = youtube_short_link_to_main_host(url);
    const QByteArray cookies = cookiesFor(rewritten);
    const QByteArray link = rewritten.toUtf8();

    // Held until the record is stored, because onParseUtubedlUrl drops an answer whose record it
    // cannot find.
    QMutexLocker lock(&m_parseMutex);
    const int id = m_fn.parseUtubedlUrl(link.constData(), cookies.constData());
    // The rewritten link is stored and later becomes the key of the parse cache. getParseUrl does
    // no rewriting, so it has to be asked with this form.
    storeParseRecord(id, page, downloadIdx, rewritten);
    return id;
}

int Quarrioutil::ParseUrl(int type, const QString &url, int quality, const QString &subtitleFormat,
                          const QString &subtitleLanguage, const QString &folder, bool flag,
                          const QString &rowIdText)
{
    QUARRIO_NEED(parseUrl, -1);
    const QString rewritten = youtube_short_link_to_main_host(url);
    const QByteArray cookies = cookiesFor(rewritten);
    // The temporary byte arrays live until the end of this statement, so the pointers are valid
    // during the call and not after it.
    return m_fn.parseUrl(type, rewritten.toUtf8().constData(), quality, subtitleFormat.toUtf8().constData(),
                         subtitleLanguage.toUtf8().constData(), folder.toUtf8().constData(),
                         cookies.constData(), flag ? 1 : 0, rowIdText.toUtf8().constData());
}

int Quarrioutil::RequestFromRemoteWwebServer(const QString &param)
{
    QUARRIO_NEED(requestFromRemoteWwebServer, -1);
    const QByteArray cookies = cookiesFor(param);
    return m_fn.requestFromRemoteWwebServer(param.toUtf8().constData(), cookies.constData());
}

void Quarrioutil::PauseDownload(int id)
{
    QUARRIO_NEED(pauseDownload, );
    // The running entry is kept while paused: a new request for the same url with quality -2
    // returns this id instead of starting a second download.
    m_fn.pauseDownload(id);
    if (HightSpeedManage *speed = HightSpeedManage::Instance())
        speed->eraseDownloadId(id);
}

void Quarrioutil::GoonDownload(int id)
{
    QUARRIO_NEED(goonDownload, );
    m_fn.goonDownload(id);
    if (HightSpeedManage *speed = HightSpeedManage::Instance())
        speed->insertDownloadId(id);
}

void Quarrioutil::CancelDownoad(int id)
{
    QUARRIO_NEED(cancelDownoad, );
    m_fn.cancelDownoad(id);
    // Frees the url, so that asking for it again starts a new download instead of returning the
    // cancelled id.
    forgetRunningDownload(id);
    if (HightSpeedManage *speed = HightSpeedManage::Instance())
        speed->eraseDownloadId(id);
}

void Quarrioutil::StopDownload(int id)
{
    QUARRIO_NEED(stopDownload, );
    // Unlike CancelDownoad, this keeps the running entry; it goes when the library reports the end
    // of the download or a failed state.
    m_fn.stopDownload(id);
}

void Quarrioutil::SetHightSpeedDownload(int id, bool on)
{
    QUARRIO_NEED(setHightSpeedDownload, );
    m_fn.setHightSpeedDownload(id, on ? 1 : 0);
}

void Quarrioutil::SetDownloadTask(int count)
{
    QUARRIO_NEED(setDownloadTask, );
    m_fn.setDownloadTask(count);
}

void Quarrioutil::CleanBatchParse()
{
    QUARRIO_NEED(clearBatchParse, );
    m_fn.clearBatchParse();
}

int Quarrioutil::Associate(const QString &text)
{
    QUARRIO_NEED(associate, -1);
    return m_fn.associate(text.toUtf8().constData());
}

int Quarrioutil::AssociateHistory()
{
    QUARRIO_NEED(associateHistory, -1);
    return m_fn.associateHistory();
}

void Quarrioutil::SaveAssociateHistory(const QString &text)
{
    QUARRIO_NEED(saveAssociateHistory, );
    m_fn.saveAssociateHistory(text.toUtf8().constData());
}

void Quarrioutil::EraseAssociateHistory(const QString &text)
{
    QUARRIO_NEED(eraseAssociateHistory, );
    m_fn.eraseAssociateHistory(text.toUtf8().constData());
}

bool Quarrioutil::IsSearchlistUrl(const QString &url)
{
    QUARRIO_NEED(isSearchlistUrl, false);
    return m_fn.isSearchlistUrl(url.toUtf8().constData()) != 0;
}

bool Quarrioutil::IsSearchMixedUlr(const QString &url)
{
    QUARRIO_NEED(isSearchMixedUlr, false);
    return m_fn.isSearchMixedUlr(url.toUtf8().constData()) != 0;
}

bool Quarrioutil::IsUrlInSupportedSites(const QString &url)
{
    QUARRIO_NEED(isUrlInSupportedSites, false);
    return m_fn.isUrlInSupportedSites(url.toUtf8().constData()) != 0;
}

bool Quarrioutil::IsLoginCookiesTagMatched(const QString &domain, const QString &cookieName)
{
    QUARRIO_NEED(isLoginCookiesTagMatched, false);
    return m_fn.isLoginCookiesTagMatched(domain.toLocal8Bit().constData(),
                                         cookieName.toLocal8Bit().constData())
        != 0;
}

int Quarrioutil::GetMediaDuration(const QString &path)
{
    QUARRIO_NEED(getMediaDuration, 0);
    QUARRIO_NO_NUL(path, 0);
    return m_fn.getMediaDuration(path.toLocal8Bit().constData());
}

int Quarrioutil::SetMediaMetadatas(const QString &path, const QString &metadata)
{
    // Nothing to write is answered before the library is consulted. The 0 is also what a missing
    // function gives, so a caller cannot tell the two apart.
    if (metadata.isEmpty())
        return 0;
    QUARRIO_NEED(setMediaMetadatas, 0);
    QUARRIO_NO_NUL(path, 0);
    return m_fn.setMediaMetadatas(path.toUtf8().constData(), metadata.toUtf8().constData());
}

int Quarrioutil::ConvertSubtitleToLyrics(const QString &path)
{
    QUARRIO_NEED(convertSubtitleToLyrics, -1);
    QUARRIO_NO_NUL(path, -1);
    return m_fn.convertSubtitleToLyrics(path.toLocal8Bit().constData());
}

int Quarrioutil::ConvertVideoToMp3(const QString &path, int a, int b)
{
    QUARRIO_NEED(convertVideoToMp3, -1);
    QUARRIO_NO_NUL(path, -1);
    // The two numbers change places around the path: a call with (path, 1, 2) reaches the library
    // as (2, path, 1). Both are int, so the compiler would not notice a mix-up.
    return m_fn.convertVideoToMp3(b, path.toLocal8Bit().constData(), a);
}

void Quarrioutil::SetProxyServer(const QString &server, const QString &credentials)
{
    QUARRIO_NEED(setProxyServer, );
    m_fn.setProxyServer(server.toLocal8Bit().constData(), credentials.toLocal8Bit().constData());
}

void Quarrioutil::Unzipfile(const QString &path)
{
    QUARRIO_NEED(unzipfile, );
    m_fn.unzipfile(path.toLocal8Bit().constData());
}

QString Quarrioutil::RsaEncrypt(const QString &text)
{
    QUARRIO_NEED(rsaEncrypt, QString());
    return callWithBuffer(m_fn.rsaEncrypt, text);
}

QString Quarrioutil::RsaDecrypt(const QString &text)
{
    QUARRIO_NEED(rsaDecrypt, QString());
    return callWithBuffer(m_fn.rsaDecrypt, text);
}

int Quarrioutil::newSearchIndexId()
{
    // Shares the counter and mutex with Search, so an index reserved here is not given to a later
    // search.
    QMutexLocker lock(&m_counterMutex);
    return ++m_searchIndexCounter;
}

int Quarrioutil::newTimeIndexId()
{
    QMutexLocker lock(&m_counterMutex);
    return ++m_timeIndexCounter;
}

void Quarrioutil::AddSearchCallID(int id)
{
    QMutexLocker lock(&m_acceptedMutex);
    m_acceptedSearchIds.insert(id, true);
}

bool Quarrioutil::IsExistSearchCallID(int id)
{
    QMutexLocker lock(&m_acceptedMutex);
    return m_acceptedSearchIds.contains(id);
}

void Quarrioutil::CleanAllSearchCallID()
{
    // Answers to earlier searches still arrive but fail the check in onSearchResultCallback and
    // are dropped without a signal. The running library calls are not stopped.
    QMutexLocker lock(&m_acceptedMutex);
    m_acceptedSearchIds.clear();
}

int Quarrioutil::threadBitsForIndex(int threadIdx)
{
    // Index 0 and negative indexes, such as the -1 that marks a whole download, have no bit.
    if (threadIdx <= 0)
        return 0;
    // Index 1 gives 2, index 5 gives 32. The index wraps at 32, so 33 gives 2 again. The shift is
    // done unsigned because index 31 reaches the sign bit.
    return static_cast<int>(1u << (static_cast<unsigned>(threadIdx) % 32u));
}

void Quarrioutil::splitBeginCode(int libraryCode, int *httpCode, bool *isHttpLive)
{
    // A live stream is marked by 10000 added to the HTTP code: 10200 becomes 200 with live set,
    // while 404 stays 404 without it. Exactly 10000 is not treated as live.
    const bool live = libraryCode > 10000;
    *httpCode = live ? libraryCode % 10000 : libraryCode;
    *isHttpLive = live;
}

void Quarrioutil::onDownloading(int callbackId, int threadIdx, qlonglong totoalSize,
                                qlonglong threadBlocksize, qlonglong downloadedSize, int downloadSpeed)
{
    emit sDownloading(callbackId, threadBitsForIndex(threadIdx), threadIdx, totoalSize,
                      threadBlocksize, downloadedSize, downloadSpeed);
}

void Quarrioutil::onDownloadBegin(int callbackId, int httpCode, qlonglong totoalSize)
{
    int code = 0;
    bool live = false;
    splitBeginCode(httpCode, &code, &live);
    emit sDownloadBegin(callbackId, code, totoalSize, live);
    // The split code is compared, so a live stream reported as 10200 passes as 200 and stays
    // registered for high-speed mode.
    if (code != 200) {
        if (HightSpeedManage *speed = HightSpeedManage::Instance())
            speed->eraseDownloadId(callbackId);
    }
}

void Quarrioutil::onDownloadDone(int callbackId, int threadIdx)
{
    emit sDownloadDone(callbackId, threadIdx);
    // Other values report one thread's end, while the download goes on. Only -1 ends the whole
    // download and releases its url and its high-speed registration.
    if (threadIdx != -1)
        return;
    forgetRunningDownload(callbackId);
    if (HightSpeedManage *speed = HightSpeedManage::Instance())
        speed->eraseDownloadId(callbackId);
}

void Quarrioutil::onDownloadOperateState(int callbackId, int operatecode)
{
    emit sDownloadOperateState(callbackId, operatecode);
    // A failed download may be requested again, so its url must no longer lead to the old id.
    // Other states leave the entry alone.
    if (operatecode == QUARRIO_STATE_FAILED)
        forgetRunningDownload(callbackId);
}

void Quarrioutil::onConvertProgressCallback(int callbackId, int filetype, int progress)
{
    emit sConvertProgress(callbackId, filetype, progress);
}

void Quarrioutil::onParseUtubedlUrl(int callbackId, int httpcode, const QString &response)
{
    int page = -1;
    int downloadIdx = -1;
    QString url;
    {
        QMutexLocker lock(&m_parseMutex);
        const QSharedPointer<ParsePageInfo::SingleParseInfo> record = m_parseInfo.byCallbackId.value(callbackId);
        // Unknown ids and second answers for the same id end here without a signal, because the
        // first answer removes the record.
        if (!record || record->callbackId != callbackId)
            return;
        page = record->page;
        downloadIdx = record->downloadIdx;
        url = record->url;
        record->page = -1;
        record->downloadIdx = -1;
        record->callbackId = -1;
        record->url.clear();
        m_parseInfo.byCallbackId.remove(callbackId);
    }
    // Emitted after the lock is released: a directly connected slot may start another parse, which
    // takes the same mutex.
    emit sParseUtubedlUrl(callbackId, httpcode, response, page, downloadIdx);
    pushUrlParseInfo(url, response);
}

void Quarrioutil::onSearchResultCallback(int callbackId, int httpcode, const QString &response)
{
    {
        QMutexLocker lock(&m_acceptedMutex);
        // First of two gates: the id must still be accepted. The mutex is released before the next
        // one is taken, so the two are not nested here.
        if (!m_acceptedSearchIds.contains(callbackId))
            return;
    }
    int searchIndexId = -1;
    int timeIndexId = -1;
    int siteType = -1;
    {
        QMutexLocker lock(&m_searchMutex);
        const QSharedPointer<SearchPageInfo::SinglePageInfo> record = m_searchInfo.byCallbackId.value(callbackId);
        // Second gate: the record's id differs from the key when the search was repeated under a
        // newer id, and then only the newer answer counts.
        if (!record || record->callbackId != callbackId)
            return;
        searchIndexId = record->searchIndexId;
        timeIndexId = record->timeIndexId;
        siteType = record->siteType;
        record->searchIndexId = -1;
        record->timeIndexId = -1;
        record->siteType = -1;
        // Removes only the lookup by call id, so a second answer is ignored. The record stays
        // under its search index, and storeSearchRecord fills it again if the search is repeated.
        m_searchInfo.byCallbackId.remove(callbackId);
    }
    emit sSearchResult(searchIndexId, timeIndexId, siteType, httpcode, response);
}

int Quarrioutil::qualityOfFormatNote(const QString &formatNote)
{
    // Drops the last character and reads the rest as a number: 1080p gives 1080. An empty text, or
    // one that is no number after the cut, gives 0.
    return formatNote.left(formatNote.size() - 1).toInt();
}

void Quarrioutil::pushUrlParseInfo(const QString &url, const QString &response)
{
    const QJsonDocument document = QJsonDocument::fromJson(response.toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject root = document.object();
    // The success code is compared as a string, so a numeric 0 or an absent field counts as
    // failure. An earlier cache entry for the url then stays as it was.
    if (root.value(QLatin1String("code")).toObject().value(QLatin1String("error")) != QJsonValue(QStringLiteral("0000")))
        return;

    QSharedPointer<UrlParseInfo> info(new UrlParseInfo);
    const QJsonArray videos = root.value(QLatin1String("data")).toObject().value(QLatin1String("videos")).toArray();
    for (const QJsonValue &video : videos) {
        const QJsonObject entry = video.toObject();
        const int quality = qualityOfFormatNote(entry.value(QLatin1String("formatNote")).toString());
        const QJsonArray standby = entry.value(QLatin1String("standby_items")).toArray();
        for (const QJsonValue &item : standby) {
            const QString link = item.toObject().value(QLatin1String("url")).toString();
            auto found = info->standby.find(quality);
            // Links of one quality are joined with semicolons in the order found, also across
            // several videos: a, then b, both at 720, give a;b.
            if (found == info->standby.end())
                info->standby.insert(quality, link);
            else
                found.value() += QLatin1Char(';') + link;
        }
    }

    // Locked only for the insert, as the parsing above works on an object no other thread knows
    // yet. A new answer replaces the url's whole entry instead of merging with it.
    QMutexLocker lock(&m_cacheMutex);
    m_parseCache.insert(url, info);
}

QString Quarrioutil::getParseUrl(PAGE_TYPE selector, const QString &url, int quality)
{
    QMutexLocker lock(&m_cacheMutex);
    const QSharedPointer<UrlParseInfo> info = m_parseCache.value(url);
    // An empty string means the url has no successful parse in the cache.
    if (!info)
        return QString();
    // Selectors other than 32 read the joined standby links; a quality without an entry gives an
    // empty string.
    if (selector != 32)
        return info->standby.value(quality);
    if (quality == 0 && !info->other.isEmpty())
        return info->other.first();
    return info->other.value(quality);
}

void Quarrioutil::onToQuarrioOpearate(QString webUrl, QString cookies, CookiesManage::QuarrioOperate op,
                                      QString param, int oldCallbackId)
{
    // Here param is one plain number rather than a list, so it is handled before the split.
    if (op == CookiesManage::OpReparseItem) {
        const int fileId = param.toInt();
        emit sReparseDownloadItem(fileId);
        emit sReparseAllItems();
        return;
    }

    // Empty fields are kept, since the position of each field carries its meaning: 1;720;;en;x;0;9
    // still has seven fields, the third one empty. The size check in each case below keeps
    // fields.at inside the list.
    const QStringList fields = param.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    const auto number = [&fields](int i) { return fields.at(i).toInt(); };
    const QByteArray link = webUrl.toUtf8();
    const QByteArray cookieHeader = cookies.toUtf8();

    switch (op) {
    case CookiesManage::OpSearch: {
        if (fields.size() != 3 || !m_fn.search)
            return;
        // Same locking as in Search. The search and time indexes come from param, so for 7;3;2 the
        // result is reported under search index 7, the one the caller already knows.
        QMutexLocker accepted(&m_acceptedMutex);
        const int callId = m_fn.search(link.constData(), cookieHeader.constData());
        m_acceptedSearchIds.insert(callId, true);
        QMutexLocker records(&m_searchMutex);
        storeSearchRecord(callId, number(0), number(1), number(2));
        return;
    }
    case CookiesManage::OpParse:
    case CookiesManage::OpWebParse: {
        if (fields.size() != 2 || !m_fn.parseUtubedlUrl)
            return;
        int newId = 0;
        {
            QMutexLocker lock(&m_parseMutex);
            newId = m_fn.parseUtubedlUrl(link.constData(), cookieHeader.constData());
            // The answer can be matched to the new id from here on; the emit below waits until the
            // mutex is released.
            storeParseRecord(newId, number(0), number(1), webUrl);
        }
        // Emitted in the GUI thread, where the asker lives: it follows the
        // new id before the queued answer reaches it.
        emit sResetParseCallbackIdChange(newId, oldCallbackId);
        return;
    }
    case CookiesManage::OpParseForDownload: {
        if (fields.size() != 7 || !m_fn.parseUrl)
            return;
        m_fn.parseUrl(number(0), link.constData(), number(1), fields.at(2).toUtf8().constData(),
                      fields.at(3).toUtf8().constData(), fields.at(4).toUtf8().constData(),
                      cookieHeader.constData(), number(5) != 0 ? 1 : 0, fields.at(6).toUtf8().constData());
        return;
    }
    default:
        return;
    }
}

int Quarrioutil::PerformRemoteUrl(const QString &url, const QString &body, bool post, int boundMs)
{
    // fetchAndAdd returns the old value, so the first id is 1.
    const int id = s_performRemoteCounter.fetchAndAddOrdered(1) + 1;
    // Created on first use, as a child of the wrapper, and reused by later requests.
    if (!m_network)
        m_network = new CappedNetworkAccessManager(this);
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The body is used for POST only; a GET ignores it.
    QNetworkReply *reply = post ? m_network->post(request, body.toUtf8()) : m_network->get(request);
    reply->setProperty(kCallbackIdProperty, id);
    connect(reply, &QNetworkReply::finished, this, &Quarrioutil::onPerformRemoteUrlFinished);
    // The abort finishes the reply, which answers as any failed transfer.
    if (boundMs > 0)
        new QReplyTimeout(reply, boundMs);
    return id;
}

void Quarrioutil::onPerformRemoteUrlFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const int id = reply->property(kCallbackIdProperty).toInt();
    int code = 200;
    if (reply->error() != QNetworkReply::NoError) {
        // Without an HTTP answer, as when the host is not reached or the timeout aborts early, the
        // attribute is empty and the code is 0. A 404 keeps its 404.
        code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A transfer cut off after a success status line did not succeed.
        if (code >= 200 && code < 300)
            code = 0;
    }
    const QByteArray bytes = reply->readAll();
    // The account code shows the server's names and messages: read as
    // UTF-8, up to the first NUL as the library's texts are.
    emit sPerformRemoteUrl(id, code, utf8UpToNul(bytes));
    // Deferred, because the reply is still emitting the signal that led here; a direct delete
    // would destroy the sender inside its own signal.
    reply->deleteLater();
}
