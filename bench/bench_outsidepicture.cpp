// The CPU time of reading a hostile picture from outside against an
// ordinary picture of the size it states, both asked for at a thumbnail's
// size on the calling thread: text chunks inflating to megabytes, thousands
// of tiny JPEG scans, GIF codes standing for hundreds of millions of pixels
// (also behind blocks a reader might take otherwise than the decoder), an
// icon whose entries all name one PNG of many chunks.
// Target: no hostile picture costs more than 5 times its ordinary one.
// Beside it, what Qt's reader alone costs on the same bytes (the decoding
// without OutsidePicture's checks), where that ends at all.
#include "core/OutsidePicture.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/ThreadCpuTime.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const QSize kShownAt(160, 160);

// The median CPU time of `runs` calls.
double medianMs(int runs, const std::function<void()> &work)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = threadCpuMs();
        work();
        times << threadCpuMs() - start;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

QByteArray written(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

// Qt's reader on the bytes, as OutsidePicture hands them over once taken.
void qtAlone(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kShownAt.width() || size.height() > kShownAt.height()))
        reader.setScaledSize(size.scaled(kShownAt, Qt::KeepAspectRatio));
    reader.read();
}

void row(const char *name, const QByteArray &hostile, const QByteArray &ordinary, int runs, bool withQt)
{
    const double ordinaryMs = medianMs(runs, [&] { OutsidePicture::fromData(ordinary, kShownAt); });
    bool taken = false;
    const double hostileMs = medianMs(runs, [&] { taken = !OutsidePicture::fromData(hostile, kShownAt).isNull(); });
    const double qtMs = withQt ? medianMs(1, [&] { qtAlone(hostile); }) : -1;
    std::printf("%-46s %9lld B %-8s %9.2f ms  ordinary %9.2f ms  ratio %6.2f", name, qlonglong(hostile.size()),
                taken ? "taken" : "refused", hostileMs, ordinaryMs, ordinaryMs > 0 ? hostileMs / ordinaryMs : 0.0);
    if (withQt)
        std::printf("  Qt alone %9.1f ms (x%.0f)", qtMs, ordinaryMs > 0 ? qtMs / ordinaryMs : 0.0);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    silenceDebugOutput();

    std::printf("CPU time of the calling thread, median; pictures asked for at %dx%d\n", kShownAt.width(),
                kShownAt.height());

    const QByteArray png16 = written(HostilePictures::detailed(QSize(16, 16)), "PNG");
    // 7 MB: the decoder's own cap on a chunk's text is 8 MB.
    row("PNG 16x16, 10 zTXt of 7 MB", HostilePictures::pngWithText(png16, 10, 7000000), png16, 9, true);
    row("PNG 16x16, 200 zTXt of 7 MB", HostilePictures::pngWithText(png16, 200, 7000000), png16, 9, false);
    // The chunks' walk and the decoder's reading cost with the bytes.
    QByteArray manyChunks = png16.left(33);
    for (int i = 0; i < 32000; ++i)
        HostilePictures::appendPngChunk(manyChunks, "prVt", QByteArray());
    row("PNG 16x16, 32000 empty chunks", manyChunks + png16.mid(33), png16, 9, true);
    QByteArray oneLarge = png16.left(33);
    HostilePictures::appendPngChunk(oneLarge, "prVt", QByteArray(16 << 20, 'x'));
    row("PNG 16x16, a chunk of 16 MiB", oneLarge + png16.mid(33), png16, 9, true);
    const QByteArray png1024 = written(HostilePictures::detailed(QSize(1024, 1024)), "PNG");
    row("PNG 1024x1024, 3 tEXt of 40 B", HostilePictures::pngWithText(png1024, 3, 40), png1024, 5, true);

    const QByteArray jpeg = HostilePictures::progressiveJpeg(QSize(4096, 4096));
    const int own = HostilePictures::jpegScans(jpeg);
    std::printf("(a progressive 4096x4096 JPEG of Qt's writer has %d scans)\n", own);
    row("JPEG 4096x4096, 64 scans in all", HostilePictures::jpegWithScans(jpeg, 64 - own), jpeg, 3, false);
    row("JPEG 4096x4096, 3000 more scans of 35 B", HostilePictures::jpegWithScans(jpeg, 3000), jpeg, 3, true);
    row("JPEG 4096x4096, 500000 more scans (17 MiB)", HostilePictures::jpegWithScans(jpeg, 500000), jpeg, 3,
        false);
    row("JPEG 4096x4096, 3000 more behind APP3 length 0",
        HostilePictures::jpegWithScans(jpeg, 3000, QByteArray("\xff\xe3\x00\x00", 4)), jpeg, 3, true);

    const qint64 bomb = 40 * 8370000LL;
    const QByteArray gif16 = HostilePictures::gif(QSize(16, 16), QSize(16, 16), 256);
    row("GIF 16x16 screen, 65535x65535 frame", HostilePictures::gif(QSize(16, 16), QSize(65535, 65535), bomb),
        gif16, 9, true);
    row("GIF 16x16, codes for 335 M pixels", HostilePictures::gif(QSize(16, 16), QSize(16, 16), bomb), gif16, 9,
        true);
    row("GIF 16x16, 335 M behind an empty control block",
        HostilePictures::gifBehindDecoy(HostilePictures::gif(QSize(16, 16), QSize(16, 16), bomb), 0xf9), gif16, 9,
        true);
    const QByteArray gif4096 = HostilePictures::gif(QSize(4096, 4096), QSize(4096, 4096), 4096LL * 4096);
    row("GIF 4096x4096, codes for 16x its pixels",
        HostilePictures::gif(QSize(4096, 4096), QSize(4096, 4096), 16 * 4096LL * 4096), gif4096, 3, true);

    // An icon whose 512 entries all name that PNG of 32000 empty chunks,
    // against an icon of one entry naming it.
    const QByteArray chunked = manyChunks + png16.mid(33);
    const QByteArray icon1 = HostilePictures::icon(chunked, {{0, quint32(chunked.size())}});
    const QVector<QPair<quint32, quint32>> same(512, {0, quint32(chunked.size())});
    row("icon: 512 entries, one PNG of 32000 chunks", HostilePictures::icon(chunked, same), icon1, 3, true);
    return 0;
}
