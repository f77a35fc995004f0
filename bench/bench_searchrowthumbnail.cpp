// A standard result row taking a fetched thumbnail (onUpdateImage, on the
// GUI thread for every thumbnail): load, round, cut to the row's band,
// shrink and write back. Printed beside loading and scaling the same file
// alone. A 1920 x 1080 picture is a little lower than the band (1083
// pixels), so it is only loaded and rounded; a 1920 x 1440 one goes the
// whole way. Target: under 30 ms per picture.
#include "core/InitSkin.h"
#include "search/items/SearchListItemWd.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const int kRounds = 20;

// A picture with the detail of a photograph, so it compresses as one does.
QImage detailedPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QRandomGenerator generator(7);
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb((x / 3 + y / 5) & 0xFF, (y / 2) & 0xFF, int(generator.bounded(48)) + (x & 0x3F));
    }
    return picture;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void measure(const QTemporaryDir &folder, QSize size, const char *format)
{
    // The cache names every file ".png", whatever the site served.
    const QString source =
        folder.filePath(QStringLiteral("source-%1x%2-%3.png").arg(size.width()).arg(size.height()).arg(format));
    detailedPicture(size.width(), size.height()).save(source, format);
    const qint64 bytes = QFile(source).size();

    SearchListItemWd row(0, nullptr, nullptr, nullptr);
    QList<double> rowMs;
    QList<double> plainMs;
    QSize written;
    for (int round = 0; round < kRounds; ++round) {
        // Each round gets the file as fetched: the row replaces it.
        const QString path = folder.filePath(QStringLiteral("thumb-%1.png").arg(round));
        QFile::remove(path);
        QFile::copy(source, path);
        row.setUuid(round + 1);
        row.thumbnailCallbackId = round;
        QElapsedTimer timer;
        timer.start();
        row.onUpdateImage(round, path);
        rowMs << timer.nsecsElapsed() / 1e6;
        written = QImage(path).size();

        // QPixmap::load would answer from the pixmap cache after the first
        // round; the row loads a new file every time.
        const QString copy = folder.filePath(QStringLiteral("plain-%1.png").arg(round));
        QFile::remove(copy);
        QFile::copy(source, copy);
        timer.restart();
        const QPixmap picture = QPixmap::fromImage(QImage(copy));
        const QPixmap scaled = picture.scaled(160, 90, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        plainMs << timer.nsecsElapsed() / 1e6;
        Q_UNUSED(scaled)
    }
    std::printf("%4d x %4d %-4s (%lld KiB): onUpdateImage median %.1f ms (max %.1f), file afterwards %d x %d; "
                "load and scale alone median %.1f ms\n",
                size.width(), size.height(), format, bytes / 1024, median(rowMs), *std::max_element(rowMs.begin(), rowMs.end()),
                written.width(), written.height(), median(plainMs));
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    InitSkin();

    QTemporaryDir folder;
    std::printf("standard result row, fetched thumbnail, %d rounds each (target: under 30 ms)\n", kRounds);
    for (const char *format : {"PNG", "JPEG"}) {
        measure(folder, QSize(1920, 1080), format);
        measure(folder, QSize(1920, 1440), format);
        measure(folder, QSize(640, 480), format);
    }
    return 0;
}
