#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

// Media-kind bits of a library row (data/LibraryItem.h).
enum FILE_TYPE : int;

// Names every folder and file the application keeps, and holds the current
// save folder (a `location` row of the database) with its id.
//
// The path builders are static and may be called from any thread; those that
// say so create their folder when it is missing. The location operations work
// on the singleton; the current location is normally changed on the GUI
// thread, but path() may apply its fallback on a worker thread, so it is kept
// under a mutex.
class StoragePath : public QObject
{
    Q_OBJECT

public:
    // Created on the first call (no parent) and never destroyed.
    static StoragePath *Instance();

    // The application-data folder D, with a trailing "/". Not created.
    static QString defaultAppDataPath();
    // Creates D when missing and makes it and everything in it private to
    // the user (folders 0700, files 0600): it holds the account's token,
    // record and remembered password, and the cookies. Run at start-up,
    // before the database is opened; tightens what an earlier version left.
    static void makeAppDataPrivate();
    // D + "storage/", created.
    static QString defaultStoragePath();
    // D + "logs/", created.
    static QString logPath();
    // The hidden database folder under D, created.
    static QString defaultDBPath();
    // defaultDBPath() + ".link.db".
    static QString defaultDBPathName();
    // Folder of files being downloaded, created.
    static QString defaultDownloadingPath();
    // Thumbnail cache file of a link: md5 of the link + ".png"; the folder is
    // created. The returned text keeps its "storage/../" as it is.
    static QString urlSnapshotPath(const QString &link);
    // Last-played record in the storage folder.
    static QString defaultCurMusicInfoPath();
    // The default web profile's persistent storage folder, D +
    // "QtWebEngine/Default" (no trailing "/"): the web bridge gives it to
    // the profile, and the web cache measures it. Not created.
    static QString webEngineStoragePath();
    // The web engine's cookie file in that folder. Not created.
    static QString cookiesPath();
    // The search history file. Not created.
    static QString searchHistoryPath();
    // The default save folder: Downloads + "/" + application name + "/".
    // Not created.
    static QString defaultDownloadedPath();
    // Base of the player web page, as a file link.
    static QString defaultPlayerHtmlPath();
    // The settings file of an older sister application.
    static QString oldAppStoreInfoPath();
    // The interface-language file ".lan" in the storage folder.
    static QString languageFilePath();

    // Makes (id, path) the current location, creates the folder and
    // announces it with sUseLocation a moment later (on the calling thread's
    // event loop).
    void setIdAndPath(int id, QString path);
    // The current save folder; when it cannot be created, the storage folder
    // becomes the current location and is announced.
    QString path(bool announce);
    // As path(), without creating the folder, falling back to the default
    // save folder.
    QString pathV2(bool announce);
    // path(false) / pathV2(false) without the trailing "/"; created.
    QString locationDir();
    QString locationDirV2();
    // Music, video and subtitles share the current folder.
    QString locationMusicDir();
    QString locationVideoDir();
    QString locationSubtitlesDir();
    // Opens the current save folder in the system file browser; every kind
    // of file shares that folder.
    static void openFileFolder(FILE_TYPE type);

    // The current id for an empty path, else the id of the folder's row, or
    // -1 when the folder has none.
    int locationId(const QString &path);
    int saveNewLocationAndGetId(const QString &path);
    // Makes a folder chosen by the user current and returns its id. The
    // folder is recorded with a trailing "/"; a "\" is turned into "/"
    // only where it separates folders (Windows).
    int useLocationAndGetId(const QString &path);
    // The folder of a location id with a trailing "/"; the current folder
    // when the id is unknown.
    QString getLocation(int id);

    // The stored interface-language code; empty when the file cannot be read.
    static QString getLang();
    // Writes a non-empty code ("en" as an empty file) and returns it, or ""
    // when the file cannot be written; with an empty code reads it ("en" when
    // the file cannot be read).
    static QString lan(const QString &code);

    // Delay of the announcement after setIdAndPath (500 ms); for tests.
    void setAnnounceDelay(int milliseconds);

    // The folder last chosen for a direct photo save by the search pages;
    // empty at start-up and never stored.
    QString imageSaveDir;

signals:
    void sUseLocation(int locationId, QString location);
    void sGlobalLocationChange(QString location);

private:
    StoragePath();

    enum class Fallback { StorageFolder, DefaultSaveFolder };
    QString currentPath(bool announce, bool createFolder, Fallback fallback);

    mutable QMutex m_mutex;
    int m_locationId = 0;
    QString m_locationPath;
    int m_announceDelayMs = 500;
};
