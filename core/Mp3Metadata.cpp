#include "core/Mp3Metadata.h"

#include "core/FfmpegRunner.h"
#include "core/FileHelpers.h"
#include "core/MediaFormats.h"
#include "core/OutsidePicture.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QStandardPaths>
#include <QStringList>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The cover file ffmpeg gets for `picture` (see jpeg_cover()), made on the
// shared picture thread while this thread waits in a local event loop, as
// it does for the fetch and for ffmpeg: the picture is a site's.
struct Cover
{
    QString path;           // empty when there is none
    bool isPicture = false; // false: no picture, or refused
};

Cover coverFrom(const QString &picture, const QString &namedAs)
{
    if (!QFileInfo::exists(picture))
        return Cover();
    QFuture<Cover> made = QtConcurrent::run(OutsidePicture::pool(), [picture, namedAs] {
        Cover cover;
        cover.path = jpeg_cover(picture, namedAs, &cover.isPicture);
        return cover;
    });
    QFutureWatcher<Cover> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<Cover>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(made);
    if (!made.isFinished())
        loop.exec();
    return made.result();
}

} // namespace

int set_mp3_metadata(const QString &filePath, const QString &coverUrl, const QString &title,
                     const QString &artist, const QString &album, const QString &track, bool flag)
{
    Q_UNUSED(flag)

    if (!QFileInfo(filePath).isFile()) {
        qDebug() << "Input file does not exist:" << filePath;
        return -1;
    }

    const QString cacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!QDir().mkpath(cacheFolder)) {
        qDebug() << "Failed to create cache directory:" << cacheFolder;
        return -1;
    }
    const QString output = cacheFolder + QLatin1Char('/') + QUuid::createUuid().toString()
        + QLatin1Char('.') + QFileInfo(filePath).suffix();

    // The download is read from the local file alone and as a single-file
    // format: a playlist in its place would name files and addresses to read.
    QStringList arguments{QStringLiteral("-protocol_whitelist"), QLatin1String(media_formats::kLocalFileProtocols),
                          QStringLiteral("-format_whitelist"), QLatin1String(media_formats::kSingleFileDemuxers),
                          QStringLiteral("-i"), filePath};

    // The cover: the cached thumbnail of the link, else a fresh fetch of it.
    const QString cachedPath = StoragePath::urlSnapshotPath(coverUrl);
    Cover cover = coverFrom(cachedPath, cachedPath);
    if (!cover.isPicture) {
        QString picture = cachedPath;
        download_image_sync(coverUrl, picture);
        cover = coverFrom(picture, cachedPath);
    }
    const bool hasCover = cover.isPicture;
    if (hasCover) {
        // A picture with no place to write its JPEG copy.
        if (cover.path.isEmpty())
            return -1;
        arguments << QStringLiteral("-i") << cover.path << QStringLiteral("-map") << QStringLiteral("0")
                  << QStringLiteral("-map") << QStringLiteral("1") << QStringLiteral("-c:v:1")
                  << QStringLiteral("mjpeg");
    }

    arguments << QStringLiteral("-c:a") << QStringLiteral("copy");
    const std::pair<const char *, const QString &> tags[] = {
        {"title", title}, {"artist", artist}, {"album", album}, {"track", track}};
    for (const auto &tag : tags) {
        if (!tag.second.isEmpty())
            arguments << QStringLiteral("-metadata")
                      << QStringLiteral("%1=%2").arg(QLatin1String(tag.first), tag.second);
    }
    arguments << QStringLiteral("-id3v2_version") << QStringLiteral("3");
    if (hasCover)
        arguments << QStringLiteral("-metadata:s:v") << QStringLiteral("title=Album cover")
                  << QStringLiteral("-metadata:s:v") << QStringLiteral("comment=Cover (front)");
    arguments << QStringLiteral("-y") << output;

    const FfmpegRun run = run_ffmpeg(arguments);
    qDebug().noquote() << "ffmpeg error:" << run.errorOutput;

    if (run.timedOut) {
        qDebug().noquote() << "[id3] ffmpeg killed after" << ffmpeg_time_limit() << "ms";
        QFile::remove(output);
        return -1;
    }
    if (run.error != QProcess::UnknownError) {
        qDebug() << "启动失败，错误原因：" << run.errorString;
        QFile::remove(output);
        return -1;
    }
    if (run.exitStatus != QProcess::NormalExit || run.exitCode != 0) {
        QFile::remove(output);
        return -1;
    }
    QString error;
    if (!replace_file_with(output, filePath, &error)) {
        qDebug().noquote() << "[id3] cannot put the tagged file in place:" << filePath << error;
        return -1;
    }
    return 0;
}
