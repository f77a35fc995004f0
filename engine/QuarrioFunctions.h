#pragma once

#include "engine/quarrio/quarrioutil.h"

#include <QString>

#include <functional>

// The download library's C functions as one table of pointers, so that the
// wrapper calls the library only through it. The table is either resolved
// from the shared library file or filled by a test with functions of its own.
// A member left null makes the wrapper treat that call as a no-op.
struct QuarrioFunctions
{
    // Callback registrations.
    decltype(&::setDownloadingCallback) setDownloadingCallback = nullptr;
    decltype(&::setDownloadBeginCallback) setDownloadBeginCallback = nullptr;
    decltype(&::setDownloadDoneCallback) setDownloadDoneCallback = nullptr;
    decltype(&::setDownloadOperateStateCallback) setDownloadOperateStateCallback = nullptr;
    decltype(&::setParseUtubedlUrlCallback) setParseUtubedlUrlCallback = nullptr;
    decltype(&::setRequestFromRemoteWwebServerCallback) setRequestFromRemoteWwebServerCallback = nullptr;
    decltype(&::setSearchResultCallback) setSearchResultCallback = nullptr;
    decltype(&::setAssociateCallback) setAssociateCallback = nullptr;
    decltype(&::setAssociateHistoryCallback) setAssociateHistoryCallback = nullptr;
    decltype(&::setPerformRemoteUrlCallback) setPerformRemoteUrlCallback = nullptr;
    decltype(&::setConvertProgressCallback) setConvertProgressCallback = nullptr;
    decltype(&::setConvertSubtitleToLyricsCallback) setConvertSubtitleToLyricsCallback = nullptr;
    decltype(&::setConvertVideoToMp3Callback) setConvertVideoToMp3Callback = nullptr;
    decltype(&::setSitesLoginUrlInfoCallback) setSitesLoginUrlInfoCallback = nullptr;

    // Requests and queries.
    decltype(&::search) search = nullptr;
    decltype(&::parseUtubedlUrl) parseUtubedlUrl = nullptr;
    decltype(&::parseUrl) parseUrl = nullptr;
    decltype(&::requestFromRemoteWwebServer) requestFromRemoteWwebServer = nullptr;
    decltype(&::downloadFile) downloadFile = nullptr;
    decltype(&::associate) associate = nullptr;
    decltype(&::associateHistory) associateHistory = nullptr;
    decltype(&::convertSubtitleToLyrics) convertSubtitleToLyrics = nullptr;
    decltype(&::convertVideoToMp3) convertVideoToMp3 = nullptr;
    decltype(&::pauseDownload) pauseDownload = nullptr;
    decltype(&::goonDownload) goonDownload = nullptr;
    decltype(&::cancelDownoad) cancelDownoad = nullptr;
    decltype(&::stopDownload) stopDownload = nullptr;
    decltype(&::setHightSpeedDownload) setHightSpeedDownload = nullptr;
    decltype(&::setDownloadTask) setDownloadTask = nullptr;
    decltype(&::saveAssociateHistory) saveAssociateHistory = nullptr;
    decltype(&::eraseAssociateHistory) eraseAssociateHistory = nullptr;
    decltype(&::setProxyServer) setProxyServer = nullptr;
    decltype(&::clearBatchParse) clearBatchParse = nullptr;
    decltype(&::checkUpdateYoutbueDl) checkUpdateYoutbueDl = nullptr;
    decltype(&::terminationAll) terminationAll = nullptr;
    decltype(&::isSearchlistUrl) isSearchlistUrl = nullptr;
    decltype(&::isSearchMixedUlr) isSearchMixedUlr = nullptr;
    decltype(&::isUrlInSupportedSites) isUrlInSupportedSites = nullptr;
    decltype(&::isLoginCookiesTagMatched) isLoginCookiesTagMatched = nullptr;
    decltype(&::getMediaDuration) getMediaDuration = nullptr;
    decltype(&::setMediaMetadatas) setMediaMetadatas = nullptr;
    decltype(&::unzipfile) unzipfile = nullptr;
    decltype(&::rsaEncrypt) rsaEncrypt = nullptr;
    decltype(&::rsaDecrypt) rsaDecrypt = nullptr;

    // The library file beside the executable:
    // "<application folder>/libquarrioutil_x86_64.so" (".dylib" on macOS).
    static QString defaultLibraryPath();

    // Loads the library file and resolves every function. Returns an empty
    // table (every member null) and sets *error when the file cannot be
    // loaded; functions the file lacks stay null. The library stays loaded
    // for the rest of the process.
    static QuarrioFunctions load(const QString &path, QString *error = nullptr);

    // Fills a table by looking every function up by its C name.
    static QuarrioFunctions resolve(const std::function<QFunctionPointer(const char *name)> &lookup);

    // True when no member is set.
    bool isEmpty() const;
};
