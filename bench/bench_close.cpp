// From an accepted close of the main window (no exit page) to the end of
// the event loop: the pool task, the finishing step and the application's
// end. The real start-up sequence runs each time, every server refusing the
// connection; the close is the window's own close, which quits at once with
// the reminder turned off. Target: under 300 ms on 2 cores. Also printed:
// the same up to the end of the tear-down after the loop (the window's
// destruction, the download library's end, the database drain).
#include "core/Config.h"
#include "core/GlobalApplication.h"
#include "app/Startup.h"
#include "mainwindow/MainWindow.h"
#include "tests/support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
const int kRounds = 5;
} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    silenceDebugOutput();
    GlobalApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Songvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Songvane"));

    std::vector<double> figures;
    std::vector<double> toReturn;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer sinceClose;
        bool accepted = false;
        StartupOptions options;
        options.arguments = QStringList{QCoreApplication::applicationFilePath()};
        options.runEventLoop = [&](MainWindow &window) {
            Config::Instance()->setSettingHideCloseTipDialog(true);
            Config::Instance()->setSettingUseSystemTrayWhenClose(false);
            // Once start-up's own queued work has run.
            QTimer::singleShot(500, &window, [&] {
                sinceClose.start();
                accepted = window.close();
            });
            const int code = QApplication::exec();
            figures.push_back(sinceClose.nsecsElapsed() / 1e6);
            return code;
        };
        const int code = runStartup(options);
        toReturn.push_back(sinceClose.nsecsElapsed() / 1e6);
        if (code != 0 || !accepted) {
            std::printf("round %d: the close was not accepted or the loop ended with an error\n", round);
            return 1;
        }
    }
    std::sort(figures.begin(), figures.end());
    std::sort(toReturn.begin(), toReturn.end());
    std::printf("close to end of event loop (%d rounds): median %.1f ms, max %.1f ms (target < 300 ms)\n",
                kRounds, figures[figures.size() / 2], figures.back());
    // With the window's destruction and the tear-down after the loop.
    std::printf("close to end of start-up's tear-down: median %.1f ms, max %.1f ms\n",
                toReturn[toReturn.size() / 2], toReturn.back());
    return 0;
}
