// What the player bar pays, on the GUI thread, before a song reaches the
// media player: the measuring of the pictures in its tags
// (songPicturesRefused), for songs of the four formats without a cover,
// with an ordinary 300 x 300 cover and with a 3000 x 3000 one (a shop's
// largest; in a Matroska file, an attached file), read from the page cache. Prints the median and the slowest of
// 200 runs each.
#include "bench/BenchLoad.h"
#include "tags/SongPictures.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QGuiApplication app(argc, argv);
    silenceDebugOutput();
    QTemporaryDir dir;
    std::printf("bench_songpictures (load average %s)\n", loadAverage().constData());
    const QByteArray ordinary = AudioFixture::picture("JPEG", QSize(300, 300));
    const QByteArray large = AudioFixture::picture("JPEG", QSize(3000, 3000));
    const struct {
        const char *name;
        QByteArray cover;
    } covers[] = {{"no cover", QByteArray()}, {"300 x 300 cover", ordinary}, {"3000 x 3000 cover", large}};
    const auto measure = [](const QString &song, const QString &suffix, const char *name, int bytes) {
        std::vector<double> us;
        for (int run = 0; run < 200; ++run) {
            QVector<FileSplice> splices;
            QElapsedTimer timer;
            timer.start();
            songPicturesRefused(song, &splices);
            us.push_back(timer.nsecsElapsed() / 1000.0);
        }
        std::sort(us.begin(), us.end());
        std::printf("  %-4s %-18s (%7d bytes of picture): median %8.1f us, slowest %8.1f us\n", qPrintable(suffix),
                    name, bytes, us[us.size() / 2], us.back());
    };
    for (const AudioFixture::Format format : {AudioFixture::Mp3, AudioFixture::Flac, AudioFixture::M4a}) {
        for (const auto &cover : covers) {
            AudioFixture fixture(format);
            fixture.seconds(30).tag(QStringLiteral("title"), QStringLiteral("Song"));
            if (!cover.cover.isEmpty())
                fixture.attachedCover(cover.cover);
            const QString song = dir.filePath(QStringLiteral("song.") + AudioFixture::suffix(format));
            if (!fixture.writeTo(song))
                return 1;
            measure(song, AudioFixture::suffix(format), cover.name, int(cover.cover.size()));
        }
    }
    for (const auto &cover : covers) {
        const QString song = dir.filePath(QStringLiteral("song.mka"));
        QList<QPair<QByteArray, QByteArray>> attachments;
        if (!cover.cover.isEmpty())
            attachments.append({cover.cover, "image/jpeg"});
        if (!AudioFixture::writeMatroska(song, attachments, 30))
            return 1;
        measure(song, QStringLiteral("mka"), cover.name, int(cover.cover.size()));
    }
    return 0;
}
