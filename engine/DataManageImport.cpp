// The import of an older application's store into the download library.
#include "engine/DataManage.h"

#include "core/Formatting.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/Quarrioutil.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

// An imported file is filed by the kind of its folder, whatever it holds.
QString importFormat(FILE_TYPE kind)
{
    switch (kind) {
    case FILE_MUSIC:
        return QStringLiteral("mp3");
    case FILE_VIDEO:
        return QStringLiteral("mp4");
    case FILE_SUBTITLES:
        return QStringLiteral("vtt");
    default:
        return QString();
    }
}

// The place under the save folder, before a free name is chosen.
QString importRelativeBase(FILE_TYPE kind, const QString &title)
{
    switch (kind) {
    case FILE_MUSIC:
        return QStringLiteral("music/") + title;
    case FILE_VIDEO:
    case FILE_SUBTITLES:
        return QStringLiteral("video/") + title;
    default:
        return QString();
    }
}

} // namespace

void DataManage::importOldStoreData()
{
    QFile file(StoragePath::oldAppStoreInfoPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray text = file.readAll();
    file.close();
    // The older application wrote its settings as C text.
    const int end = text.indexOf('\0');
    if (end >= 0)
        text.truncate(end);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonObject store = document.object();
    importOldStoreFiles(store.value(QStringLiteral("musicFolderPath")).toString(), FILE_MUSIC);
    importOldStoreFiles(store.value(QStringLiteral("videoFolderPath")).toString(), FILE_VIDEO);
}

void DataManage::importOldStoreFiles(const QString &folder, FILE_TYPE kind)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    Quarrioutil *wrapper = Quarrioutil::Instance();
    if (!wrapper)
        return;
    // Plain files only: no sub-folders, and no links, which could lead out
    // of the folder.
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::NoSort);
    const int locationId = StoragePath::Instance()->locationId(QString());
    for (const QFileInfo &file : files) {
        const QString path = file.absoluteFilePath();
        const int seconds = wrapper->GetMediaDuration(path);
        if (seconds <= 0)
            continue; // no media

        LibraryItemPtr item(new LibraryItem);
        item->title = file.completeBaseName();
        item->filePath = path;
        item->medialocation = kind;
        item->format = importFormat(kind);
        item->relativepath = importRelativeBase(kind, item->title);
        item->filesize = file.size();
        item->downloadedTotalSize = file.size();
        item->duration = format_duration_string(seconds);
        item->locationId = locationId;

        moveMediaFileToArchivesDir(item);
        if (item->filePath == path) {
            // Not moved: the file stays in the older store and gets no row.
            qWarning().noquote() << "[DataManage::importOldStoreFiles] not imported:" << path;
            continue;
        }
        const int fileId = Database::Instance()->libraryInsert(
            item->title, item->filesize, item->format, QString(), kind, item->locationId,
            item->relativepath, item->duration, 0, QString(), QString(), FILE_STATE_NEW);
        if (fileId <= 0) {
            qWarning().noquote() << "[DataManage::importOldStoreFiles] no row for" << item->filePath;
            continue;
        }
        item->fileId = fileId;
        // The views take the item in the GUI thread, as the library reader's
        // records.
        item->moveToThread(thread());
        emit sArchivesLibraryItem(item);
    }
}
