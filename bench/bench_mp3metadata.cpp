// Tagging a finished MP3 download holds up its move into the user's folder:
// set_mp3_metadata on a 5 MB file with a cover, against a plain copy of the
// same file (the least any rewrite of the file costs).
#include "bench/BenchMedia.h"
#include "core/Mp3Metadata.h"
#include "core/StoragePath.h"
#include "tests/support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The tag writer logs ffmpeg's whole standard error; the figures are what
// this program is for.
} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QGuiApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.mp3"));
    // 131 s at 320 kbit/s: about 5 MB.
    if (!makeToneMp3(source, 131, QStringLiteral("320k"))) {
        std::fprintf(stderr, "bench_mp3metadata: ffmpeg could not make the test file\n");
        return 1;
    }

    // A 600 x 600 cover in the thumbnail cache, as a finished download has it.
    const QString coverUrl = QStringLiteral("http://127.0.0.1:1/cover.png");
    if (!cacheCover(coverUrl)) {
        std::fprintf(stderr, "bench_mp3metadata: cannot write the cover\n");
        return 1;
    }

    const int runs = 7;
    std::vector<double> copyMs;
    std::vector<double> tagMs;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        const QString copy = dir.filePath(QStringLiteral("copy-%1.mp3").arg(i));
        timer.start();
        const bool copied = QFile::copy(source, copy);
        copyMs.push_back(timer.nsecsElapsed() / 1e6);

        const QString target = dir.filePath(QStringLiteral("tag-%1.mp3").arg(i));
        if (!copied || !QFile::copy(source, target)) {
            std::fprintf(stderr, "bench_mp3metadata: cannot copy the test file\n");
            return 1;
        }
        timer.start();
        const int result = set_mp3_metadata(target, coverUrl, QStringLiteral("Benchmark Song"),
                                            QStringLiteral("Benchmark Artist"), QStringLiteral("Benchmark Album"),
                                            QStringLiteral("4"), true);
        tagMs.push_back(timer.nsecsElapsed() / 1e6);
        if (result != 0) {
            std::fprintf(stderr, "bench_mp3metadata: set_mp3_metadata failed\n");
            return 1;
        }
        QFile::remove(copy);
        QFile::remove(target);
    }

    const double copyMedian = median(copyMs);
    const double tagMedian = median(tagMs);
    std::printf("bench_mp3metadata: %.1f MB MP3 with a 600x600 cover, median of %d runs\n",
                QFileInfo(source).size() / 1e6, runs);
    std::printf("bench_mp3metadata: plain copy: %.2f ms\n", copyMedian);
    std::printf("bench_mp3metadata: set_mp3_metadata: %.2f ms\n", tagMedian);
    std::printf("bench_mp3metadata: ratio tag / copy: %.1f\n", copyMedian > 0 ? tagMedian / copyMedian : 0.0);
    return 0;
}
