// The middle area's hand-off of the download library at start: the time
// onAllLibraryData takes for 20,000 items (target under 500 ms on 2 cores),
// printed beside the file-existence test alone over the same items. Half the
// items have their file on disk, one in ten is an unfinished task. Prints
// the median and the worst of several rounds.
#include "browser/WebBridge.h"
#include "core/InitSkin.h"
#include "engine/DataManage.h"
#include "mainwindow/MainMidWidget.h"
#include "tests/engine/FakeLibraryModel.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const int kRounds = 5;
const int kItems = 20000;

void print(const char *what, QList<double> ms, double target)
{
    std::sort(ms.begin(), ms.end());
    if (target > 0)
        std::printf("%-40s median %7.1f ms, worst %7.1f ms (target under %.0f ms)\n", what, ms.at(ms.size() / 2),
                    ms.last(), target);
    else
        std::printf("%-40s median %7.1f ms, worst %7.1f ms\n", what, ms.at(ms.size() / 2), ms.last());
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    if (!InitSkin())
        return 1;
    FakeLibraryModel world;
    world.startWrapper();
    WebBridge::initWebBridge(nullptr);

    QTemporaryDir dir;
    QVector<LibraryItemPtr> library;
    library.reserve(kItems);
    for (int i = 0; i < kItems; ++i) {
        LibraryItemPtr item(new LibraryItem);
        item->fileId = kItems - i;
        item->medialocation = i % 10 == 0 ? FILE_DOWNLOADING_MUSIC : FILE_MUSIC;
        item->filePath = dir.filePath(QStringLiteral("song %1.mp3").arg(i));
        if (i % 2 == 0) {
            QFile file(item->filePath);
            if (!file.open(QIODevice::WriteOnly))
                return 1;
        }
        library << item;
    }

    MainMidWidget::setStartDelays(60000, 60000);
    auto *mid = new MainMidWidget;
    QList<double> handOff;
    QList<double> existence;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        mid->onAllLibraryData(library);
        handOff << clock.nsecsElapsed() / 1e6;

        clock.restart();
        int present = 0;
        for (const LibraryItemPtr &item : library)
            present += item->fileExists();
        existence << clock.nsecsElapsed() / 1e6;
        if (present != kItems / 2)
            return 1;
        QCoreApplication::processEvents();
    }
    print("onAllLibraryData, 20,000 items:", handOff, 500);
    print("file-existence test alone, same items:", existence, 0);

    delete mid;
    DataManage::DeleteInstance();
    world.stopWrapper();
    return 0;
}
