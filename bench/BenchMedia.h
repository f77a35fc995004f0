#pragma once

// Media the benchmarks share: a long MP3 tone made by the ffmpeg executable
// and a cover in the thumbnail cache, as a finished download has them.

#include "core/StoragePath.h"
#include "core/ToolPath.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QString>

// A 440 Hz tone of `seconds` at `bitrate` ("320k"); false when ffmpeg failed.
inline bool makeToneMp3(const QString &path, int seconds, const QString &bitrate)
{
    return QProcess::execute(
               tool_path(QStringLiteral("ffmpeg")),
               {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), QStringLiteral("-c:a"),
                QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), bitrate, QStringLiteral("-y"), path})
        == 0;
}

// Puts a 600 x 600 striped picture into the thumbnail cache as the thumbnail
// of `coverUrl`; false when it cannot be written.
inline bool cacheCover(const QString &coverUrl)
{
    QImage cover(600, 600, QImage::Format_RGB32);
    QPainter painter(&cover);
    for (int y = 0; y < 600; y += 20)
        painter.fillRect(0, y, 600, 20, QColor::fromHsv((y * 3) % 360, 200, 220));
    painter.end();
    return cover.save(StoragePath::urlSnapshotPath(coverUrl), "PNG");
}
