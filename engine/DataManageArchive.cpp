// Filing finished downloads into the download library under the save folder.
#include "engine/DataManage.h"

#include "core/AppInfo.h"
#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "core/GAnalytics.h"
#include "core/LinkHelpers.h"
#include "core/Mp3Metadata.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/Quarrioutil.h"
#include "engine/SubtitleDownloader.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QtConcurrent>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QThread>

namespace {

// How long filing waits at most for the insert worker to write a new row.

// A JSON object text; anything else reads as an empty object.
QJsonObject jsonObject(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

// The relative path of a finished item under its save folder, without the
// extension. Items of a playlist, channel, account or tag get a folder of
// their own directly under the save folder; the others go by kind.
QString archiveRelativeBase(const LibraryItem &item, int kind)
{
    const QString title = format_path_name_string(item.title);
    const QJsonDocument header = QJsonDocument::fromJson(item.playlist_head.toUtf8());
    if (!item.playlist_head.isEmpty() && header.isObject()) {
        const QJsonObject head = header.object();
        const QString type = head.value(QStringLiteral("searchType")).toString();
        const QString group = type == QLatin1String("playlist") ? QStringLiteral("playlist")
            : is_account(type)                                  ? QStringLiteral("account")
            : type == QLatin1String("tiktok_tag")               ? QStringLiteral("hashtag")
                                                                : QStringLiteral("channel");
        const QString list =
            format_path_name_string(head.value(QStringLiteral("playlistTitle")).toString());
        // A header without a name adds no empty folder level.
        if (list.isEmpty())
            return group + QLatin1Char('/') + title;
        return group + QLatin1Char('/') + list + QLatin1Char('/') + title;
    }
    switch (kind) {
    case FILE_MUSIC:
        return QStringLiteral("music/") + title;
    case FILE_VIDEO:
        return QStringLiteral("video/") + title;
    case FILE_SUBTITLES:
        return (item.format == QLatin1String("lrc") ? QStringLiteral("music/")
                                                    : QStringLiteral("video/"))
            + title;
    default:
        return QStringLiteral("image/") + title;
    }
}

bool isArchivableKind(int kind)
{
    return kind == FILE_MUSIC || kind == FILE_VIDEO || kind == FILE_SUBTITLES
        || kind == FILE_PHOTO;
}

} // namespace

LibraryItemPtr DataManage::archivesLibrary(int fileId)
{
    Q_ASSERT(QThread::currentThread() == thread());
    const LibraryItemPtr item = getLibraryItemPtr(fileId, true);
    if (!item)
        return item;
    if (!(item->medialocation & FILE_DOWNLOADING))
        return item;
    const int kind = item->medialocation & ~(FILE_DOWNLOADING | FILE_M3U8 | FILE_MPD);
    if (!isArchivableKind(kind))
        return item;
    // Tagging a song waits in a local event loop; a second report for the
    // task arriving meanwhile finds it being archived.
    if (m_archiving.contains(fileId))
        return item;
    m_archiving.insert(fileId);

    const int downloadingKind = item->medialocation;
    item->medialocation = kind;
    const QString relativeBase = archiveRelativeBase(*item, kind);
    qDebug().noquote() << "archivesLibrary" << relativeBase;

    const qint64 size = QFileInfo(item->filePath).size();
    if (size > 0) {
        item->filesize = size;
        item->downloadedTotalSize = size;
    }
    qDebug().noquote() << "[ArchiveLibrary] before arch,library: " + item->filePath;

    // A short download may end before the insert worker has written its
    // row: it is written first, or the updates below would find nothing to
    // change and the row would later appear still downloading.
    waitForRow(fileId);

    if (!moveIntoLibrary(item, relativeBase)) {
        // The download stays where it is and stays a task, shown failed; its
        // row still points at the temporary file.
        item->medialocation = downloadingKind;
        item->setHttpCode(kWriteErrorCode);
        item->progressState = PROGRESS_FAILED;
        qWarning().noquote() << "[ArchiveLibrary] not filed, kept at" << item->filePath;
        m_archiving.remove(fileId);
        return item;
    }

    Database::Instance()->libraryUpdateFileSizeTypeAndRelativePath(
        fileId, item->filesize, item->medialocation, item->relativepath, item->duration);
    {
        QMutexLocker locker(&m_taskMapMutex);
        m_downloadCallMap.remove(item->downloadCallbackId);
        m_parseCallMap.remove(item->parseCallbackId);
        m_taskMap.remove(fileId);
    }
    item->progressState = 0;
    m_archiving.remove(fileId);

    emit sArchivesLibraryItem(item);
    emit sDownloadComplete(item);
    learnDurationLater(item);
    GAnalytics::instance()->sendEvent(QStringLiteral("dl_downloads_success"));
    return item;
}

void DataManage::learnDurationLater(const LibraryItemPtr &item)
{
    // The download library reads the filed file's length in a reader
    // process: on a pool thread, so that the window goes on meanwhile. The
    // row takes it when it comes, if the item is still in the library. The
    // row may have changed since it was filed (renamed, moved, converted):
    // only its length is written, and the row as it is now is announced.
    Quarrioutil *wrapper = Quarrioutil::Instance();
    if (!wrapper || !item)
        return;
    const QString path = item->filePath;
    const int fileId = item->fileId;
    auto *watcher = new QFutureWatcher<int>(this);
    connect(watcher, &QFutureWatcher<int>::finished, this, [this, watcher, fileId, filed = item] {
        watcher->deleteLater();
        const int seconds = watcher->result();
        if (seconds <= 0)
            return;
        const LibraryItemPtr current = getLibraryItemPtr(fileId, false);
        if (!current)
            return;
        const QString duration = format_duration_string(seconds);
        // The library's views hold the item announced at filing: it shows
        // the length too.
        filed->duration = duration;
        if (duration == current->duration)
            return;
        current->duration = duration;
        Database::Instance()->libraryUpdateDuration(fileId, duration);
        emit sUpdateLibraryItem(current);
    });
    // The pool is waited for when the model goes, before the wrapper does.
    watcher->setFuture(QtConcurrent::run(&m_durationPool, [wrapper, path] { return wrapper->GetMediaDuration(path); }));
}

void DataManage::onConvertFinish(int fileId, const QString &resultfile)
{
    Q_UNUSED(resultfile)
    archivesLibrary(fileId);
}

void DataManage::moveMediaFileToArchivesDir(LibraryItemPtr item)
{
    if (item)
        moveIntoLibrary(item, item->relativepath);
}

bool DataManage::moveIntoLibrary(const LibraryItemPtr &item, const QString &relativeBase)
{
    StoragePath *storage = StoragePath::Instance();
    QString folder = storage->getLocation(item->locationId);
    if (!mkpath_dir(folder)) {
        folder = StoragePath::defaultDownloadedPath();
        item->locationId = storage->useLocationAndGetId(folder);
        Database::Instance()->libraryUpdateLocationId(item->fileId, item->locationId);
    }

    if ((item->medialocation & FILE_MUSIC)
        && item->format.compare(QLatin1String("mp3"), Qt::CaseInsensitive) == 0)
        writeSongTags(item);

    // Downloads that finish together are filed on several threads: a free
    // name can be taken between choosing it and the move, which never
    // overwrites. The file then takes the next free name.
    constexpr int kNameAttempts = 5;
    QString relative;
    QString destination;
    bool moved = false;
    for (int attempt = 0; attempt < kNameAttempts && !moved; ++attempt) {
        relative = generate_not_duplication_filename(folder, relativeBase, QLatin1Char('.') + item->format);
        destination = folder + relative;
        if (!path_is_inside(destination, folder)) {
            qWarning().noquote() << "[ArchiveLibrary] refused: the file would lie outside the save folder"
                                 << folder << ":" << destination;
            return false;
        }
        check_and_makedir(file_dir(destination));

        qDebug().noquote() << "QFile::rename:" + destination;
        QString error;
        moved = m_archiveMover ? m_archiveMover(item->filePath, destination, &error)
                               : move_file_checked(item->filePath, destination, &error);
        if (moved)
            break;
        const bool nameTaken = QFileInfo(item->filePath).isFile() && QFileInfo::exists(destination);
        qDebug().noquote() << "Download finish move file failed.";
        qDebug().noquote() << "src path:" + item->filePath;
        qDebug().noquote() << "dst path:" + destination;
        qWarning().noquote() << "[ArchiveLibrary]" << error;
        if (!nameTaken)
            return false;
    }
    if (!moved)
        return false;

    SubtitleDownloader::Instance()->renameSubtitles(item->fileId, destination);
    item->relativepath = relative;
    item->filePath = destination;
    return true;
}

void DataManage::writeSongTags(const LibraryItemPtr &item)
{
    if (AppInfo::Instance()->appName() == QLatin1String("Zorvik")) {
        if (Quarrioutil *wrapper = Quarrioutil::Instance())
            wrapper->SetMediaMetadatas(item->filePath, item->meta);
        return;
    }
    const QJsonObject meta = jsonObject(item->meta);
    const auto text = [&meta](const char *key) {
        return meta.value(QLatin1String(key)).toString();
    };
    set_mp3_metadata(item->filePath, item->snapshot, text("title"), text("artist"), text("album"),
                     text("track"), true);
}
