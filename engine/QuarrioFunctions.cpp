/*
 * Loads the download library at run time and fills a table of function pointers from it. load()
 * opens the file or reuses the handle it already has, then passes a name lookup to resolve(),
 * which fills the members one by one. A library that cannot be loaded gives an empty table, which
 * isEmpty() detects. The mutex covers the shared handle table and stays locked while the names are
 * resolved.
 */
#include "engine/QuarrioFunctions.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QHash>
#include <QMutex>

QString QuarrioFunctions::defaultLibraryPath()
{
#if defined(Q_OS_MACOS)
    const char *suffix = ".dylib";
#else
    const char *suffix = ".so";
#endif
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libquarrioutil_x86_64") + QLatin1String(suffix);
}

QuarrioFunctions QuarrioFunctions::load(const QString &path, QString *error)
{
    // Never unloaded: the library's threads may call back until the process
    // ends. One handle per file, reachable for the whole run (the table is
    // deliberately never destroyed, not even at exit).
    static QMutex mutex;
    static auto *loaded = new QHash<QString, QLibrary *>;
    QMutexLocker locker(&mutex);
    // The key is the path text as given, so two spellings of one path are two entries.
    QLibrary *library = loaded->value(path);
    if (!library) {
        library = new QLibrary(path);
        if (!library->load()) {
            if (error)
                *error = library->errorString();
            // The error text is read before the handle is deleted. A failed handle is not stored,
            // so a later call with the same path tries the file again.
            delete library;
            return QuarrioFunctions();
        }
        loaded->insert(path, library);
    }
    // The lambda holds only the handle's pointer, which stays valid because stored handles are
    // never deleted.
    return resolve([library](const char *name) { return library->resolve(name); });
}

// Takes the lookup as a function, so the table can be filled from any source of symbols. A name
// the lookup does not know leaves a null pointer if it returns null, as QLibrary does, so test a
// member before calling it.
QuarrioFunctions QuarrioFunctions::resolve(const std::function<QFunctionPointer(const char *name)> &lookup)
{
    QuarrioFunctions f;
// The member's name is also the symbol's name: QUARRIO_RESOLVE(search) assigns lookup("search") to
// f.search. Renaming a member therefore changes the symbol that is looked up. The cast takes the
// member's declared type, and nothing here compares that with the library's real signature.
#define QUARRIO_RESOLVE(name) \
    f.name = reinterpret_cast<decltype(f.name)>(lookup(#name))
    // A new member needs its own line in this list, or its symbol is never looked up.
    QUARRIO_RESOLVE(setDownloadingCallback);
    QUARRIO_RESOLVE(setDownloadBeginCallback);
    QUARRIO_RESOLVE(setDownloadDoneCallback);
    QUARRIO_RESOLVE(setDownloadOperateStateCallback);
    QUARRIO_RESOLVE(setParseUtubedlUrlCallback);
    QUARRIO_RESOLVE(setRequestFromRemoteWwebServerCallback);
    QUARRIO_RESOLVE(setSearchResultCallback);
    QUARRIO_RESOLVE(setAssociateCallback);
    QUARRIO_RESOLVE(setAssociateHistoryCallback);
    QUARRIO_RESOLVE(setPerformRemoteUrlCallback);
    QUARRIO_RESOLVE(setConvertProgressCallback);
    QUARRIO_RESOLVE(setConvertSubtitleToLyricsCallback);
    QUARRIO_RESOLVE(setConvertVideoToMp3Callback);
    QUARRIO_RESOLVE(setSitesLoginUrlInfoCallback);
    QUARRIO_RESOLVE(search);
    QUARRIO_RESOLVE(parseUtubedlUrl);
    QUARRIO_RESOLVE(parseUrl);
    QUARRIO_RESOLVE(requestFromRemoteWwebServer);
    QUARRIO_RESOLVE(downloadFile);
    QUARRIO_RESOLVE(associate);
    QUARRIO_RESOLVE(associateHistory);
    QUARRIO_RESOLVE(convertSubtitleToLyrics);
    QUARRIO_RESOLVE(convertVideoToMp3);
    QUARRIO_RESOLVE(pauseDownload);
    QUARRIO_RESOLVE(goonDownload);
    QUARRIO_RESOLVE(cancelDownoad);
    QUARRIO_RESOLVE(stopDownload);
    QUARRIO_RESOLVE(setHightSpeedDownload);
    QUARRIO_RESOLVE(setDownloadTask);
    QUARRIO_RESOLVE(saveAssociateHistory);
    QUARRIO_RESOLVE(eraseAssociateHistory);
    QUARRIO_RESOLVE(setProxyServer);
    QUARRIO_RESOLVE(clearBatchParse);
    QUARRIO_RESOLVE(checkUpdateYoutbueDl);
    QUARRIO_RESOLVE(terminationAll);
    QUARRIO_RESOLVE(isSearchlistUrl);
    QUARRIO_RESOLVE(isSearchMixedUlr);
    QUARRIO_RESOLVE(isUrlInSupportedSites);
    QUARRIO_RESOLVE(isLoginCookiesTagMatched);
    QUARRIO_RESOLVE(getMediaDuration);
    QUARRIO_RESOLVE(setMediaMetadatas);
    QUARRIO_RESOLVE(unzipfile);
    QUARRIO_RESOLVE(rsaEncrypt);
    QUARRIO_RESOLVE(rsaDecrypt);
#undef QUARRIO_RESOLVE
    return f;
}

bool QuarrioFunctions::isEmpty() const
{
    // Every member is a function pointer of the same size; an empty table is
    // all zero bytes.
    const auto *bytes = reinterpret_cast<const unsigned char *>(this);
    // One non-zero byte is enough to return false, so a table with a single resolved function is
    // not empty. False does not mean that the table is complete.
    for (size_t i = 0; i < sizeof(QuarrioFunctions); ++i) {
        if (bytes[i])
            return false;
    }
    return true;
}
