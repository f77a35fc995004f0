// The pictures in songs and videos that FFmpeg's libraries meet when a file
// is read as media: the stream info that the import and the download
// library's probe read (media_formats::findStreamInfo), and the cover the
// import cuts from a video stream (SongFileReading::coverFromVideoStream).
// Each hostile picture beside the ordinary picture of its stated size, as
// CPU time of the reading thread (the best of three runs) and the growth of
// the process's peak memory:
// - a progressive 4096 x 4096 JPEG, ordinary and with 3,000 and 30,000
//   extra scans of a few dozen bytes;
// - a GIF of a 16 x 16 screen, ordinary and with a frame stating
//   65535 x 65535 whose LZW codes stand for some 600 million pixels;
// - a 16 x 16 PNG, ordinary and with ten zTXt chunks of 36 MB of text each.
#include "bench/BenchLoad.h"
#include "core/LocalMediaInput.h"
#include "core/FileHelpers.h"
#include "lyrics/SongFileReading.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/LargeGif.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TestEnvironment.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <functional>

#include <time.h>

namespace {

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// A 16 x 16 PNG, with `chunks` zTXt chunks of 36 MB of text each.
QByteArray textPng(int chunks)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    HostilePictures::detailed(QSize(16, 16)).save(&buffer, "PNG");
    return chunks > 0 ? HostilePictures::pngWithText(png, chunks, 36 << 20) : png;
}

struct Figure
{
    double cpuMs = 1e12;
    qint64 peakMb = 0;
};

Figure measure(const std::function<void()> &work)
{
    Figure figure;
    for (int run = 0; run < 3; ++run) {
        PeakMemory peak;
        peak.start();
        const double start = threadCpuMs();
        work();
        figure.cpuMs = qMin(figure.cpuMs, threadCpuMs() - start);
        figure.peakMb = qMax(figure.peakMb, peak.growthBytes() >> 20);
    }
    return figure;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QGuiApplication app(argc, argv);
    av_log_set_level(AV_LOG_QUIET);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QTemporaryDir dir;

    struct Picture
    {
        const char *name;
        QByteArray bytes;
        const char *suffix;
    };
    const QByteArray large = HostilePictures::progressiveJpeg(QSize(4096, 4096));
    const QList<Picture> pictures = {
        {"JPEG 4096 x 4096, progressive", large, "jpg"},
        {"  the same, 3,000 extra scans", HostilePictures::jpegWithScans(large, 3000), "jpg"},
        {"  the same, 30,000 extra scans", HostilePictures::jpegWithScans(large, 30000), "jpg"},
        {"GIF 16 x 16", largeGif(QSize(16, 16)), "gif"},
        {"  frame of 65535 x 65535, LZW", HostilePictures::gif(QSize(16, 16), QSize(65535, 65535), 70 * 8370000LL),
         "gif"},
        {"PNG 16 x 16", textPng(0), "png"},
        {"  10 zTXt chunks of 36 MB", textPng(10), "png"},
    };

    std::printf("load average: %s\n", loadAverage().constData());
    std::printf("%-34s %9s | %-32s | %-32s\n", "picture", "bytes", "attached to an MP3: stream info",
                "video frame: cover from the stream");
    int index = 0;
    for (const Picture &picture : pictures) {
        const QString base = dir.filePath(QStringLiteral("p%1").arg(index++));
        const QString song = base + QStringLiteral(".mp3");
        const QString video = base + QStringLiteral(".mp4");
        if (!AudioFixture(AudioFixture::Mp3).attachedCover(picture.bytes).writeTo(song))
            return 1;
        const Figure info = measure([&] {
            const media_formats::LocalMediaInput input(QFile::encodeName(song).toStdString());
            if (input.context())
                media_formats::findStreamInfo(input.context());
        });
        // Only JPEG and PNG frames go into MP4.
        QString cover;
        Figure frame;
        const bool inVideo = qstrcmp(picture.suffix, "gif") != 0
            && AudioFixture(AudioFixture::M4a).seconds(0.5).videoFrame(picture.bytes).writeTo(video);
        if (inVideo) {
            frame = measure([&] {
                cover = base + QStringLiteral(" cover.jpg");
                QByteArray jpeg;
                if (SongFileReading::coverFromVideoStream(video, &jpeg))
                    save_cache_file_atomically(cover, jpeg);
            });
        }
        std::printf("%-34s %9d | %10.1f ms CPU %6lld MiB peak | ", picture.name, int(picture.bytes.size()),
                    info.cpuMs, info.peakMb);
        if (inVideo)
            std::printf("%10.1f ms CPU %6lld MiB peak\n", frame.cpuMs, frame.peakMb);
        else
            std::printf("%32s\n", "-");
        std::fflush(stdout);
    }
    return 0;
}
