#include "browser/WebCache.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWebEngineProfile>

#include <climits>

namespace {

void removeDir(const QString &path)
{
    const bool removed = QDir(path).removeRecursively();
    qDebug() << "removeDir" << path << (removed ? "true" : "false");
}

// Plain files directly in `path` plus every subdirectory, hidden and system
// ones included; a missing directory counts 0.
qint64 directorySize(const QString &path)
{
    QDir dir(path);
    if (!dir.exists())
        return 0;
    qint64 total = 0;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : files)
        total += file.size();
    const QStringList subdirs = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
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

// Where the web engine keeps the data of its default profile ("Default")
// under a standard location.
QString engineFolder(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location) + QStringLiteral("/QtWebEngine/Default");
}

} // namespace

QString WebCache::cachePath()
{
    return engineFolder(QStandardPaths::CacheLocation);
}

QString WebCache::storagePath()
{
    return engineFolder(QStandardPaths::AppDataLocation);
}

void WebCache::clearWebCache(bool full)
{
    QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
    const QString cachePath = profile->cachePath();
    profile->clearHttpCache();
    profile->clearAllVisitedLinks();
    const QString storagePath = profile->persistentStoragePath();

    const QString serviceWorkerCaches = storagePath + QDir::separator() + QStringLiteral("Service Worker/CacheStorage");
    QDir workers(serviceWorkerCaches);
    if (workers.exists()) {
        for (const QString &name : workers.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            removeDir(workers.filePath(name));
    }
    if (!full)
        return;

    removeDir(cachePath);
    QDir storage(storagePath);
    for (const QFileInfo &file : storage.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!file.fileName().contains(QLatin1String("Cookies")))
            QFile::remove(file.absoluteFilePath());
    }
    for (const QFileInfo &sub : storage.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        qDebug() << "dir: " << sub.absoluteFilePath();
        removeDir(sub.absoluteFilePath());
    }
}

void WebCache::removeFilesInDirectory(const QString &path)
{
    QDir dir(path);
    if (!dir.exists()) {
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

int WebCache::getCacheSize()
{
    const qint64 total = totalSize();
    return total > INT_MAX ? INT_MAX : int(total);
}
