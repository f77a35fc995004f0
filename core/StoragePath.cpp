/*
 * Builds the application's file and folder paths and keeps the current save location, an id and a
 * folder guarded by m_mutex. useLocationAndGetId() registers a folder with the database and hands
 * the pair to setIdAndPath(), which stores it and announces it later through path(true). Readers
 * go through currentPath(), which replaces an unusable location with a fallback, so even a plain
 * getter can change the stored pair and emit sUseLocation. The interface language is kept apart
 * from this, in a one-line file.
 */
#include "core/StoragePath.h"

#include "core/FileHelpers.h"
#include "core/SnapshotCache.h"
#include "data/Database.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

namespace {

const char *const kDatabaseFolder = ".10c5d0172/dd03a29b/257bd3/ef764b/";

// Older versions stored a language name instead of its code.
struct StoredLanguageName
{
    const char *name;
    const char *code;
};
// Names are compared whole and with their case. English stands for an empty code, the same answer
// an empty language file gives.
const StoredLanguageName kStoredLanguageNames[] = {
    {"English", ""},        {"Italian", "it"},    {"German", "de"},
    {"French", "fr"},       {"Polish", "pl"},     {"Portuguese", "pt"},
    {"Swedish", "sv"},      {"Spanish", "es"},    {"Netherlands", "nl"},
    {"Japanese", "ja"},     {"Korean", "ko"},     {"CN-Chinese", "zh-cn"},
    {"TC-Chinese", "zh-tw"},
};

QString withTrailingSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// The first line of the language file as the code it stands for. The line
// is read as Latin-1 up to the first NUL byte; its line end (CRLF or LF) is
// not part of the code.
QString languageCodeFromLine(QByteArray line)
{
    // The cut at the NUL comes first because line ends are then stripped from the end of what is
    // left. "German\r\n" becomes "German" and then "de"; "de\n" matches no name and is returned as
    // "de".
    const int nul = line.indexOf('\0');
    if (nul >= 0)
        line.truncate(nul);
    QString text = QString::fromLatin1(line);
    text.remove(QStringLiteral("\r\n"));
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    for (const StoredLanguageName &entry : kStoredLanguageNames) {
        if (text == QLatin1String(entry.name))
            return QString::fromLatin1(entry.code);
    }
    return text;
}

// Reads the stored code; false when the file cannot be opened.
bool readLanguageFile(QString *code)
{
    QFile file(StoragePath::languageFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *code = languageCodeFromLine(file.readLine());
    return true;
}

} // namespace

StoragePath *StoragePath::Instance()
{
    // Never deleted, so code that runs while other static objects are destroyed can still reach
    // it.
    static StoragePath *instance = new StoragePath;
    return instance;
}

StoragePath::StoragePath() = default;

// The application name is part of the path, so a call made before setApplicationName() can give a
// different folder.
QString StoragePath::defaultAppDataPath()
{
    // ~/.local/share/<application>/ on Linux, the application-support
    // folder of the application on macOS.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QLatin1Char('/') + QCoreApplication::applicationName() + QLatin1Char('/');
}

void StoragePath::makeAppDataPrivate()
{
    const QString folder = defaultAppDataPath();
    if (!mkpath_dir(folder) || !make_tree_private(folder))
        qWarning().noquote() << "[StoragePath] the data folder is not private to the user:" << folder;
}

QString StoragePath::defaultStoragePath()
{
    return check_and_makedir(defaultAppDataPath() + QStringLiteral("storage/"));
}

QString StoragePath::logPath()
{
    return check_and_makedir(defaultAppDataPath() + QStringLiteral("logs/"));
}

QString StoragePath::defaultDBPath()
{
    return check_and_makedir(defaultAppDataPath() + QLatin1String(kDatabaseFolder));
}

QString StoragePath::defaultDBPathName()
{
    return defaultDBPath() + QStringLiteral(".link.db");
}

QString StoragePath::defaultDownloadingPath()
{
    return check_and_makedir(defaultAppDataPath()
                             + QStringLiteral(".10c5d0172/5a869/58bb80/downloading/"));
}

QString StoragePath::urlSnapshotPath(const QString &link)
{
    const QString folder = check_and_makedir(link_snapshot_folder());
    return folder + md5(link) + QStringLiteral(".png");
}

QString StoragePath::defaultCurMusicInfoPath()
{
    return defaultStoragePath() + QStringLiteral("curnMusic.data");
}

// Has no final slash, unlike most folders here; cookiesPath() adds its own.
QString StoragePath::webEngineStoragePath()
{
    return defaultAppDataPath() + QStringLiteral("QtWebEngine/Default");
}

QString StoragePath::cookiesPath()
{
    return webEngineStoragePath() + QStringLiteral("/Cookies");
}

QString StoragePath::searchHistoryPath()
{
    return defaultAppDataPath() + QStringLiteral(".link/results/history.txt");
}

QString StoragePath::defaultDownloadedPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QLatin1Char('/')
        + QCoreApplication::applicationName() + QLatin1Char('/');
}

QString StoragePath::defaultPlayerHtmlPath()
{
    return QStringLiteral("file:///") + QCoreApplication::applicationDirPath()
        + QStringLiteral("/../Resources/");
}

QString StoragePath::oldAppStoreInfoPath()
{
    return QDir::homePath() + QStringLiteral("/.tonvero/package.json");
}

QString StoragePath::languageFilePath()
{
    return defaultStoragePath() + QStringLiteral(".lan");
}

// The delayed announcement runs on a timer of the calling thread, which therefore needs an event
// loop.
void StoragePath::setIdAndPath(int id, QString path)
{
    int delay;
    {
        QMutexLocker locker(&m_mutex);
        m_locationId = id;
        m_locationPath = path;
        delay = m_announceDelayMs;
    }
    mkpath_dir(path);
    // Goes through path(false): if the folder could not be made, the fallback replaces it here and
    // is announced at once, before the timer fires.
    locationDir();
    defaultDownloadingPath();
    // Each call announces once, with the location current when it fires.
    QTimer::singleShot(delay, [this] { this->path(true); });
}

// Works on a copy of the pair and holds the lock neither over folder and database calls nor while
// emitting, so a directly connected receiver may ask for the path again.
QString StoragePath::currentPath(bool announce, bool createFolder, Fallback fallback)
{
    int id;
    QString current;
    {
        QMutexLocker locker(&m_mutex);
        id = m_locationId;
        current = m_locationPath;
    }
    // If "/mnt/usb/" is gone, path() first tries to make it again and turns to the storage folder
    // only when that fails; pathV2() makes nothing and goes straight to the default save folder.
    bool usable = dir_exists(current);
    if (!usable && createFolder)
        usable = mkpath_dir(current);
    if (!usable) {
        current = fallback == Fallback::StorageFolder ? defaultStoragePath()
                                                      : defaultDownloadedPath();
        // The fallback needs its own id from the database, or the stored id would still belong to
        // the unusable folder.
        id = Database::Instance()->useLocationAndGetId(current);
        {
            QMutexLocker locker(&m_mutex);
            m_locationId = id;
            m_locationPath = current;
        }
        // A changed location is announced even when the caller asked for no signal.
        announce = true;
    }
    if (announce)
        emit sUseLocation(id, current);
    return current;
}

QString StoragePath::path(bool announce)
{
    return currentPath(announce, true, Fallback::StorageFolder);
}

QString StoragePath::pathV2(bool announce)
{
    return currentPath(announce, false, Fallback::DefaultSaveFolder);
}

QString StoragePath::locationDir()
{
    // Relies on the stored folder ending in "/", which useLocationAndGetId() ensures:
    // "/home/a/Music/" becomes "/home/a/Music". Without that slash the last letter of the name
    // would be cut off.
    return check_and_makedir(path(false).chopped(1));
}

QString StoragePath::locationDirV2()
{
    return check_and_makedir(pathV2(false).chopped(1));
}

// Music, video and subtitles share the one current folder; the three methods give the same answer.
QString StoragePath::locationMusicDir()
{
    return path(false);
}

QString StoragePath::locationVideoDir()
{
    return path(false);
}

QString StoragePath::locationSubtitlesDir()
{
    return path(false);
}

void StoragePath::openFileFolder(FILE_TYPE type)
{
    Q_UNUSED(type)
    open_file_folder(Instance()->path(false));
}

int StoragePath::locationId(const QString &path)
{
    // An empty path asks for the current location, answered from memory. Any other path goes to
    // the database as given, with no slash added.
    if (path.isEmpty()) {
        QMutexLocker locker(&m_mutex);
        return m_locationId;
    }
    return Database::Instance()->locationGetId(path);
}

// Leaves the current location alone and passes the path on unchanged, unlike
// useLocationAndGetId().
int StoragePath::saveNewLocationAndGetId(const QString &path)
{
    return Database::Instance()->insertLocation(path);
}

int StoragePath::useLocationAndGetId(const QString &path)
{
    // "\" separates folders only on Windows; elsewhere it is an ordinary
    // character of a folder's name and stays.
    QString folder = QDir::fromNativeSeparators(path);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The id must be known before the pair is stored. sGlobalLocationChange is emitted right away,
    // while the timer's sUseLocation follows later.
    const int id = Database::Instance()->useLocationAndGetId(folder);
    setIdAndPath(id, folder);
    emit sGlobalLocationChange(folder);
    return id;
}

QString StoragePath::getLocation(int id)
{
    QString folder = Database::Instance()->getLocation(id);
    // With no folder for the id, the current location answers instead; that call may itself create
    // the folder or switch to the fallback.
    if (folder.isEmpty())
        folder = path(false);
    return withTrailingSlash(folder);
}

// An unreadable file and an empty one both give an empty code here; lan() with an empty argument
// answers "en" for the unreadable one.
QString StoragePath::getLang()
{
    QString code;
    readLanguageFile(&code);
    return code;
}

// Reads the stored code when `code` is empty, otherwise stores it and returns it, or an empty
// string when saving fails. After lan("en") the file is empty, so the next read returns an empty
// code, not "en".
QString StoragePath::lan(const QString &code)
{
    if (code.isEmpty()) {
        QString stored;
        return readLanguageFile(&stored) ? stored : QStringLiteral("en");
    }
    // English is the empty file.
    const QByteArray content = code == QLatin1String("en") ? QByteArray() : code.toLatin1();
    if (!save_file_atomically(languageFilePath(), content))
        return QString();
    make_private(languageFilePath());
    return code;
}

// Counts for later setIdAndPath() calls; a timer already started keeps its delay.
void StoragePath::setAnnounceDelay(int milliseconds)
{
    QMutexLocker locker(&m_mutex);
    m_announceDelayMs = milliseconds;
}
