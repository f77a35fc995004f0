#include "engine/Quarrioutil.h"

#include <QDebug>
#include <QMutexLocker>

std::atomic<Quarrioutil *> Quarrioutil::s_instance{nullptr};
const QuarrioFunctions *Quarrioutil::s_testFunctions = nullptr;

namespace {

const QLatin1String kQualityMarker("&xmlink_quality=");

QString fromLatin1(const char *text)
{
    return text ? QString::fromLatin1(text) : QString();
}

QString fromUtf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// The library's callbacks. They run on the library's threads and find the
// wrapper through its instance pointer.

void downloadingCallback(int id, int threadIdx, long long total, long long block,
                         long long downloaded, int speed)
{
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

void parseUtubedlUrlCallback(int, int, const char *)
{
    // Parse answers are paired with the records of the parse requests; no
    // parse request is made through this wrapper yet, so every answer is
    // one that was never recorded and stays silent.
}

void requestFromRemoteWwebServerCallback(int id, int code, const char *text)
{
    if (Quarrioutil *q = Quarrioutil::Instance())
        emit q->sRequestFromRemoteWwebServer(id, code, fromLatin1(text));
}

void searchResultCallback(int, int, const char *)
{
    // Search answers are accepted only for recorded search calls; none is
    // recorded by this wrapper yet.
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

void performRemoteUrlCallback(int id, int code, const char *text)
{
    if (Quarrioutil *q = Quarrioutil::Instance())
        emit q->sPerformRemoteUrl(id, code, fromLatin1(text));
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

Quarrioutil::Quarrioutil(QObject *parent)
    : QObject(parent)
{
    s_instance.store(this);

    if (s_testFunctions) {
        m_fn = *s_testFunctions;
        m_loaded = true;
    } else {
        const QString path = QuarrioFunctions::defaultLibraryPath();
        QString error;
        m_fn = QuarrioFunctions::load(path, &error);
        m_loaded = !m_fn.isEmpty();
        if (!m_loaded) {
            qWarning() << "[Quarrioutil] download library not loaded:" << path << error;
            m_missingLogged = true;
        }
    }
    loadLibrary();
}

Quarrioutil::~Quarrioutil()
{
    // A callback that arrives after the wrapper is gone finds no instance
    // instead of a dangling pointer.
    Quarrioutil *self = this;
    s_instance.compare_exchange_strong(self, nullptr);
}

Quarrioutil *Quarrioutil::Instance()
{
    return s_instance.load();
}

void Quarrioutil::setLibraryFunctions(const QuarrioFunctions *functions)
{
    s_testFunctions = functions;
}

void Quarrioutil::reportMissing(const char *function) const
{
    if (!m_missingLogged.exchange(true))
        qWarning() << "[Quarrioutil] download library function missing:" << function;
}

void Quarrioutil::loadLibrary()
{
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

void Quarrioutil::CheckUpdateYoutbueDl(const QString &paths)
{
    if (!m_fn.checkUpdateYoutbueDl)
        return reportMissing("checkUpdateYoutbueDl");
    m_fn.checkUpdateYoutbueDl(paths.toLocal8Bit().constData());
}

void Quarrioutil::TerminationAll()
{
    if (!m_fn.terminationAll)
        return reportMissing("terminationAll");
    m_fn.terminationAll();
}

QString Quarrioutil::downloadUrlForLibrary(const QString &url)
{
    const int at = url.lastIndexOf(kQualityMarker);
    return at > 0 ? url.left(at) : url;
}

int Quarrioutil::DownloadFile(const QString &url, const QString &path, const QString &extra,
                              bool highSpeed, int kinds, int quality)
{
    if (!m_fn.downloadFile) {
        reportMissing("downloadFile");
        return 0;
    }

    if (quality == -2) {
        QMutexLocker lock(&m_downloadMutex);
        const int running = m_runningDownloads.value(url, 0);
        if (running > 0)
            return running;
    }

    // The whole path goes to the library, however long: cutting it to a
    // fixed buffer would download into a different file.
    const QByteArray cutUrl = downloadUrlForLibrary(url).toLocal8Bit();
    const QByteArray localPath = path.toLocal8Bit();
    const QByteArray localExtra = extra.toLocal8Bit();
    const int id = m_fn.downloadFile(cutUrl.constData(), localPath.constData(), highSpeed ? 1 : 0,
                                     kinds, quality, localExtra.constData());

    if (quality == -2) {
        QMutexLocker lock(&m_downloadMutex);
        m_runningDownloads.insert(url, id);
    }
    // Downloads join the high-speed switch here once it exists (media kinds
    // without the DASH bit, and not ".exe", ".dmg" or ".json" targets).
    return id;
}

bool Quarrioutil::IsSearchlistUrl(const QString &url)
{
    if (!m_fn.isSearchlistUrl) {
        reportMissing("isSearchlistUrl");
        return false;
    }
    return m_fn.isSearchlistUrl(url.toUtf8().constData()) != 0;
}

bool Quarrioutil::IsSearchMixedUlr(const QString &url)
{
    if (!m_fn.isSearchMixedUlr) {
        reportMissing("isSearchMixedUlr");
        return false;
    }
    return m_fn.isSearchMixedUlr(url.toUtf8().constData()) != 0;
}

void Quarrioutil::SetProxyServer(const QString &server, const QString &credentials)
{
    if (!m_fn.setProxyServer)
        return reportMissing("setProxyServer");
    m_fn.setProxyServer(server.toLocal8Bit().constData(), credentials.toLocal8Bit().constData());
}

int Quarrioutil::threadBitsForIndex(int threadIdx)
{
    if (threadIdx <= 0)
        return 0;
    return static_cast<int>(1u << (static_cast<unsigned>(threadIdx) % 32u));
}

void Quarrioutil::splitBeginCode(int libraryCode, int *httpCode, bool *isHttpLive)
{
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
    // A download that did not begin with 200 leaves the high-speed switch
    // here once the switch exists.
}

void Quarrioutil::onDownloadDone(int callbackId, int threadIdx)
{
    emit sDownloadDone(callbackId, threadIdx);
    // A finished download leaves the high-speed switch here once it exists.
}

void Quarrioutil::onDownloadOperateState(int callbackId, int operatecode)
{
    emit sDownloadOperateState(callbackId, operatecode);
}

void Quarrioutil::onConvertProgressCallback(int callbackId, int filetype, int progress)
{
    emit sConvertProgress(callbackId, filetype, progress);
}
