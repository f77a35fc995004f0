// Pictures: downloaded straight into the image folder, and their library rows.
#include "engine/DataManage.h"

#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "data/Database.h"
#include "engine/PendingPicturePaths.h"

#include <QFileInfo>

void DataManage::downloadImage(const QString &folder, const QString &name, const QString &ext,
                               const QString &url)
{
    const QString base = format_path_name_string(name);
    // A picture still being written by another save has no file yet: the
    // pending saves say which names are taken.
    PendingPicturePaths *pictures = PendingPicturePaths::Instance();
    QString path;
    for (int n = 0;; ++n) {
        const QString tail =
            (n == 0 ? QString() : QStringLiteral("(%1)").arg(n)) + QLatin1Char('.') + ext;
        path = folder + fit_name_to_bytes(base, kMaxFileNameBytes - tail.toUtf8().size()) + tail;
        if (pictures->isFree(path))
            break;
    }
    if (!path_is_inside(path, folder)) {
        qWarning() << "[DataManage::downloadImage] refused: the picture would lie outside" << folder << ":"
                   << path;
        return;
    }
    pictures->download(url, path);
}

LibraryItemPtr DataManage::insertLibraryImage(const QString &filePath, const QString &favicon,
                                              const QString &title, const QString &downloadUrl,
                                              const QString &sourceUrl, const QString &format,
                                              const QString &folder, const QString &relativepath)
{
    LibraryItemPtr item(new LibraryItem);
    // A picture is its own thumbnail.
    item->snapshot = filePath;
    item->filePath = filePath;
    item->favicon = favicon;
    item->title = title;
    item->setDownloadUrl(downloadUrl);
    item->sourceUrl = sourceUrl;
    item->format = format;
    item->relativepath = relativepath;
    item->medialocation = FILE_PHOTO;
    item->state = FILE_STATE_NEW;
    item->quality = -1;
    item->spec_quality = -1;
    item->has_cc = -1;
    const qint64 size = QFileInfo(filePath).size();
    item->filesize = size > 0 ? size : 0;
    item->downloadedTotalSize = item->filesize;

    item->locationId = locationIdOfFolder(folder);

    // The title goes in as it is: the insert binds its values.
    item->fileId = Database::Instance()->libraryWithSnapshotInsert(
        filePath, favicon, -1, -1, 0, title, item->filesize, format, QString(), FILE_PHOTO,
        item->locationId, relativepath, QString(), downloadUrl, sourceUrl, 0, FILE_STATE_NEW, QString());
    return item;
}
