// Any bytes as an imported song whose cover is a video stream's first
// frame: the demuxer and the decoder read what is there and no more, a frame
// stating more pixels than a picture from outside may have is refused before
// it is decoded, and a cover that is written is a JPEG.
#include "core/StoragePath.h"
#include "core/FileHelpers.h"
#include "lyrics/SongFileReading.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" {
#include <libavutil/log.h>
}

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

// The cover cache's folder is the only storage path the cover's reading
// reaches; the rest of the application's storage is not linked in.
QString StoragePath::defaultStoragePath()
{
    return folder().path();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The reading's log lines, ours and the libraries', would be most of
    // the run's time.
    static const bool quiet = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    if (!quiet || !folder().isValid())
        return 0;
    const QString song = folder().filePath(QStringLiteral("song"));
    const QString cover = folder().filePath(QStringLiteral("cover.jpg"));
    QFile::remove(cover);
    QFile file(song);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        return 0;
    file.close();
    QByteArray jpeg;
    const bool saved =
        SongFileReading::coverFromVideoStream(song, &jpeg) && save_cache_file_atomically(cover, jpeg);
    QFile written(cover);
    if (saved != written.exists())
        __builtin_trap();
    if (saved && (!written.open(QIODevice::ReadOnly) || !written.read(3).startsWith("\xFF\xD8\xFF")))
        __builtin_trap();
    return 0;
}
