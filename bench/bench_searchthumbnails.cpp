// The thumbnail loader serving 100 pictures from its cache, asked for at
// once as a page of search results does. Prints the time from the first
// request to the last picture's notice (target: under 500 ms) and the longest
// stall of the GUI thread meanwhile (target: under 20 ms), measured as the
// longest gap between the ticks of a 1 ms timer.
#include "core/StoragePath.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

const int kPictures = 100;
const int kRounds = 5;

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();

    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
    fake.reset();
    Quarrioutil::setLibraryFunctions(&fake.table());
    Quarrioutil wrapper;
    Search *search = Search::Instance();

    // Result-row sized pictures with some detail, so decoding costs what it
    // costs for real thumbnails.
    QStringList urls;
    QRandomGenerator generator(5);
    for (int i = 0; i < kPictures; ++i) {
        const QString url = QStringLiteral("https://img.example/thumb/%1.jpg").arg(i);
        QImage picture(320, 180, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb((x + i) & 0xFF, (y * 2) & 0xFF, int(generator.bounded(64))));
        }
        picture.save(StoragePath::urlSnapshotPath(url), "PNG");
        urls << url;
    }

    std::printf("thumbnail loader: %d cached pictures requested at once, %d rounds\n", kPictures, kRounds);
    QList<double> lastSignalMs;
    QList<double> stallMs;
    for (int round = 0; round < kRounds; ++round) {
        QSet<int> waiting;
        QEventLoop loop;
        QElapsedTimer clock;
        QElapsedTimer sinceTick;
        double worstGap = 0;
        double doneAt = 0;

        QObject receiver;
        QObject::connect(search, &Search::sUpdateImageV2, &receiver, [&](int id) {
            if (waiting.remove(id) && waiting.isEmpty()) {
                doneAt = clock.nsecsElapsed() / 1e6;
                loop.quit();
            }
        });
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, &receiver, [&] {
            worstGap = std::max(worstGap, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);

        ticker.start();
        sinceTick.start();
        clock.start();
        for (const QString &url : qAsConst(urls))
            waiting.insert(search->downloadThumbnail(url));
        loop.exec();
        ticker.stop();
        worstGap = std::max(worstGap, sinceTick.nsecsElapsed() / 1e6);

        if (!waiting.isEmpty()) {
            std::printf("  round %d: %d pictures never arrived\n", round + 1, int(waiting.size()));
            return 1;
        }
        std::printf("  round %d: last notice after %.1f ms, longest GUI stall %.1f ms\n", round + 1, doneAt,
                    worstGap);
        lastSignalMs << doneAt;
        stallMs << worstGap;
    }
    search->stop();

    std::sort(lastSignalMs.begin(), lastSignalMs.end());
    std::sort(stallMs.begin(), stallMs.end());
    std::printf("time to the last notice: median %.1f ms, worst %.1f ms (target: under 500 ms)\n",
                lastSignalMs.at(kRounds / 2), lastSignalMs.last());
    std::printf("longest GUI-thread stall: median %.1f ms, worst %.1f ms (target: under 20 ms)\n",
                stallMs.at(kRounds / 2), stallMs.last());
    std::printf("library downloads started: %d (expected 0)\n", fake.count("downloadFile"));
    return 0;
}
