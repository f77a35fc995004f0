#include "browser/WebCache.h"

#include "browser/WebBridge.h"
#include "core/StoragePath.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWebEngineProfile>

namespace {

// An empty path would name the working directory: nothing is removed then.
void removeDir(const QString &path)
{
    if (path.isEmpty())
        return;
    const bool removed = QDir(path).removeRecursively();
    qDebug() << "removeDir" << path << (removed ? "true" : "false");
}

// Plain files directly in `path` plus every subdirectory, hidden and system
// ones included; a missing directory counts 0. A link to a folder is not
// followed, so a link back up the tree cannot make the walk endless.
qint64 directorySize(const QString &path)
{
    QDir dir(path);
    if (!dir.exists())
        return 0;
    qint64 total = 0;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : files)
        total += file.size();
    const QStringList subdirs
        = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &name : subdirs)
        total += directorySize(path + QDir::separator() + name);
    return total;
}

// Measuring must not start the web engine (the main window measures on
// every exit), so the directories are derived as the engine derives them.
qint64 totalSize()
{
    return directorySize(WebCache::cachePath()) + directorySize(WebCache::storagePath());
}

} // namespace

QString WebCache::cachePath()
{
    // Where the web engine keeps the HTTP cache of its default profile.
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/QtWebEngine/Default");
}

QString WebCache::storagePath()
{
    return StoragePath::webEngineStoragePath();
}

void WebCache::clearWebCache(bool full)
{
    QWebEngineProfile *profile = WebBridge::webProfile();
    const QString cachePath = profile->cachePath();
    profile->clearHttpCache();
    profile->clearAllVisitedLinks();
    clearCacheFolders(cachePath, profile->persistentStoragePath(), full);
}

// Links to folders are passed over: removing through one would empty a
// folder outside the profile's storage.
void WebCache::clearCacheFolders(const QString &cachePath, const QString &storagePath, bool full)
{
    // A profile kept in memory has no storage folder, and an empty path
    // would name the working directory.
    if (storagePath.isEmpty())
        return;
    const QString serviceWorkerCaches = storagePath + QDir::separator() + QStringLiteral("Service Worker/CacheStorage");
    QDir workers(serviceWorkerCaches);
    if (workers.exists()) {
        for (const QString &name : workers.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
            removeDir(workers.filePath(name));
    }
    if (!full)
        return;

    removeDir(cachePath);
    QDir storage(storagePath);
    if (!storage.exists())
        return;
    for (const QFileInfo &file : storage.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!file.fileName().contains(QLatin1String("Cookies")))
            QFile::remove(file.absoluteFilePath());
    }
    for (const QFileInfo &sub :
         storage.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        qDebug() << "dir: " << sub.absoluteFilePath();
        removeDir(sub.absoluteFilePath());
    }
}

void WebCache::removeFilesInDirectory(const QString &path)
{
    QDir dir(path);
    if (path.isEmpty() || !dir.exists()) {
        qWarning() << "Directory does not exist:" << path;
        return;
    }
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!QFile::remove(file.absoluteFilePath()))
            qWarning() << "Failed to remove file:" << file.absoluteFilePath();
    }
}

bool WebCache::needToClearWebCache()
{
    return totalSize() > kClearThresholdBytes;
}

qint64 WebCache::getCacheSize()
{
    return totalSize();
}
