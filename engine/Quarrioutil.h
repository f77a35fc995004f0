#pragma once

#include "engine/QuarrioFunctions.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>

// The one road to the download library. Turns Qt texts into the byte strings
// the library takes, pairs requests with call ids and turns the library's
// callbacks into signals.
//
// Threads: requests may be made from any thread. The signals are emitted on
// the library's own threads; every receiver lives in the GUI thread and gets
// them queued. No lock of the wrapper is held during a library call or while
// a signal is emitted.
class Quarrioutil : public QObject
{
    Q_OBJECT
public:
    // Audio or video, the first argument of a link parse.
    enum FileType { Music = 1, Video = 2 };

    // Records itself as the instance, then registers the library's callbacks.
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
    void CheckUpdateYoutbueDl(const QString &paths);
    // Ends every task of the library; called last at exit.
    void TerminationAll();

    // Starts a download of url into path; returns the download id at once.
    // kinds: 0 plain file, else 1 audio / 2 video plus 4 HLS / 8 DASH.
    // quality -2 reuses a download already started for the same url.
    int DownloadFile(const QString &url, const QString &path, const QString &extra,
                     bool highSpeed, int kinds, int quality);

    bool IsSearchlistUrl(const QString &url);
    bool IsSearchMixedUlr(const QString &url);
    void SetProxyServer(const QString &server, const QString &credentials);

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

    // Helpers with the arithmetic of the callbacks, for tests.
    static int threadBitsForIndex(int threadIdx);
    // Code above 10000: a live recording, reported as code % 10000.
    static void splitBeginCode(int libraryCode, int *httpCode, bool *isHttpLive);
    // The url the library gets: cut before the last "&xmlink_quality=" when
    // that occurs after the first character.
    static QString downloadUrlForLibrary(const QString &url);

private:
    // Logs once that the library is missing; calls through a null member
    // return 0 / false.
    void reportMissing(const char *function) const;

    QuarrioFunctions m_fn;
    bool m_loaded = false;
    mutable std::atomic<bool> m_missingLogged{false};

    // Running downloads started with quality -2, by url as the caller gave it.
    QMutex m_downloadMutex;
    QMap<QString, int> m_runningDownloads;

    static std::atomic<Quarrioutil *> s_instance;
    static const QuarrioFunctions *s_testFunctions;
};
