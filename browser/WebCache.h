#pragma once

#include <QString>
#include <QtGlobal>

// Measures and clears what the web engine keeps on disk for the default web
// profile: the HTTP cache directory and the persistent storage directory.
// The cookie files stay, so site log-ins survive a clear. All operations are
// static and synchronous; GUI thread.
class WebCache
{
public:
    // Clears the profile's caches and the service-worker caches; with
    // `full` also removes the cache directory and everything in the storage
    // directory but the files whose names contain "Cookies".
    static void clearWebCache(bool full);
    // The folder work of clearWebCache on the two directories given,
    // without the engine's own clearing.
    static void clearCacheFolders(const QString &cachePath, const QString &storagePath, bool full);
    // Deletes the plain files directly in `path` (not in subdirectories).
    static void removeFilesInDirectory(const QString &path);
    // True when the two directories together hold more than 524,288,000
    // bytes (500 MiB).
    static bool needToClearWebCache();
    // The byte size of both directories together.
    static qint64 getCacheSize();

    // The default web profile's HTTP cache and persistent storage
    // directories: the cache where the engine places it, the storage where
    // the web bridge puts it (StoragePath::webEngineStoragePath); known
    // without starting the engine.
    static QString cachePath();
    static QString storagePath();

    // Bytes above which the cache wants clearing.
    static constexpr qint64 kClearThresholdBytes = 524288000;
};
