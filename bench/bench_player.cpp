// The player bar rewrites the last-played record (20 bytes) on every position
// notification of its media player, on the GUI thread, several times a
// second while music plays. Prints the time per write.
#include "core/StoragePath.h"
#include "tests/support/TestEnvironment.h"
#include "workspace/player/LPlayerList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();

    LPlayerList list;
    auto item = QSharedPointer<PlaylistItem>::create();
    item->fileId = 7;
    item->path = QStringLiteral("/music/song.mp3");
    list.setItems({item});
    list.setCurrentIndex(0);

    const int writes = 2000;
    std::vector<double> us;
    us.reserve(writes);
    for (int i = 0; i < writes; ++i) {
        QElapsedTimer timer;
        timer.start();
        list.recordCurrentMediaInfo(i * 250, 200000, 50);
        us.push_back(timer.nsecsElapsed() / 1e3);
    }
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double value : us)
        sum += value;
    std::printf("bench_player: last-played record write (%lld bytes, %s): mean %.1f us, median %.1f us, "
                "p99 %.1f us, worst %.1f us (%d writes)\n",
                QFileInfo(StoragePath::defaultCurMusicInfoPath()).size(),
                qPrintable(QFileInfo(StoragePath::defaultCurMusicInfoPath()).absolutePath()),
                sum / writes, us[us.size() / 2], us[us.size() * 99 / 100], us.back(), writes);
    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    if (loadAverage.open(QIODevice::ReadOnly))
        std::printf("  load average: %s", loadAverage.readLine().constData());
    list.close();
    return 0;
}
