/*
 * Helpers for the audio import and the add-file action; url_snapshot_path() and
 * remove_snapshot_dir() both take the cover cache folder from snapshotFolder(), so that what the
 * one fills the other clears.
 */
#include "lyrics/AudioFileUtils.h"

#include "core/FileHelpers.h"
#include "core/SnapshotCache.h"

#include <QDir>
#include <QObject>
#include <QStandardPaths>
#include <QTime>

namespace id3 {

namespace {

QString snapshotFolder()
{
    return cover_snapshot_folder();
}

} // namespace

QStringList audio_suffix_list()
{
    return {QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("flac"),
            QStringLiteral("wma")};
}

QStringList picture_suffix_list()
{
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
            QStringLiteral("bmp"), QStringLiteral("tiff")};
}

QString audio_filter(QStringList suffixes)
{
    QString patterns;
    for (const QString &suffix : suffixes)
        patterns += QStringLiteral("*.") + suffix + QLatin1Char(' ');
    return QObject::tr("Files(%1)").arg(patterns);
}

QString url_snapshot_path(const QString &key)
{
    const QString folder = snapshotFolder();
    QDir dir(folder);
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
    // The parts are joined without a separator, so the folder text has to end in one.
    return folder + md5(key) + QStringLiteral(".jpg");
}

QString seconds_to_hms(int seconds)
{
    if (seconds < 0)
        seconds = 0;
    // QTime refuses hours from 24 on, and an invalid time prints as "".
    const QTime time(seconds / 3600, (seconds % 3600) / 60, seconds % 60, 0);
    // 3725 seconds give hour 1, minute 125 / 60 = 2 and second 5, printed as "01:02:05".
    return time.toString(QStringLiteral("hh:mm:ss"));
}

void remove_snapshot_dir()
{
    QDir dir(snapshotFolder());
    if (dir.exists())
        dir.removeRecursively();
}

} // namespace id3
