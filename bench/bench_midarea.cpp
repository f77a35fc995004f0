// The download client's middle area: the time to construct it (with its home
// page, sites grid, boards and lists; target under 300 ms on 2 cores) and
// the time the sites grid takes to lay out 200 sites (target under 50 ms).
// Prints the median and the worst of several rounds.
#include "browser/WebBridge.h"
#include "core/InitSkin.h"
#include "engine/DataManage.h"
#include "mainwindow/MainMidWidget.h"
#include "mainwindow/MusicHomeSitesBlockWd.h"
#include "tests/engine/FakeLibraryModel.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace {

const int kRounds = 7;
const int kSites = 200;

void print(const char *what, QList<double> ms, double target)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-36s median %7.1f ms, worst %7.1f ms (target under %.0f ms)\n", what, ms.at(ms.size() / 2),
                ms.last(), target);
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

    QList<double> construction;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        auto *mid = new MainMidWidget;
        construction << clock.nsecsElapsed() / 1e6;
        delete mid;
        DataManage::DeleteInstance();
        QCoreApplication::processEvents();
    }
    print("middle area construction:", construction, 300);

    QJsonArray sites;
    for (int i = 0; i < kSites; ++i)
        sites.append(QJsonObject{{"name", QStringLiteral("Site %1").arg(i)},
                                 {"url", QStringLiteral("https://site%1.example/").arg(i)},
                                 {"icon", QStringLiteral("https://site%1.example/icon.png").arg(i)}});
    const QJsonObject data{{"en", sites}};
    MusicHomeSitesBlockWd grid;
    grid.resize(800, 600);
    QList<double> layout;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        grid.parseJsonData(data);
        layout << clock.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents();
    }
    print("laying out 200 sites:", layout, 50);

    world.stopWrapper();
    return 0;
}
