// Writes one PNG per screen of the application into a folder: the real
// start-up runs (on the display tools/screens gives it, a virtual X
// display) with a fresh temporary home, the development
// server's routes answer in-process on a free port, and once the start-up
// timers have settled every screen of the table is reached from the main
// window and grabbed.
//
//   songvane-screens <folder>
#include "core/Endpoints.h"
#include "core/Startup.h"
#include "core/SystemHelpers.h"
#include "mainwindow/MainWindow.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"
#include "tools/screengrab/ScreenTable.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QtTest>

#include <cstdio>

namespace {

// How long the start-up timers get before the first picture.
const int kSettleMs = 1500;

int grabScreens(MainWindow &window, const QString &folder)
{
    QTest::qWait(kSettleMs);
    int failures = 0;
    for (const Screen &screen : screenTable()) {
        QWidget *widget = screen.reach(window);
        const QString path = QDir(folder).filePath(QLatin1String(screen.name) + QStringLiteral(".png"));
        if (!widget) {
            std::fprintf(stderr, "songvane-screens: %s: not reached\n", screen.name);
            ++failures;
            continue;
        }
        QTest::qWait(100);
        const QPixmap picture = widget->grab();
        if (picture.isNull() || !picture.save(path)) {
            std::fprintf(stderr, "songvane-screens: %s: cannot write %s\n", screen.name, qPrintable(path));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
        // Pop-ups close again before the next screen.
        if (widget != &window) {
            if (widget->isWindow())
                widget->close();
            else if (widget->isVisible())
                widget->hide();
        }
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: songvane-screens <folder>\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "songvane-screens: cannot make %s\n", argv[1]);
        return 2;
    }

    TestEnvironment environment;
    prepareDisplayScaling();
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();

    TestHttpServer server;
    installDevServerRoutes(server);
    // Its own thread: start-up waits for the client configuration.
    if (!server.listen(true)) {
        std::fprintf(stderr, "songvane-screens: the development server cannot listen\n");
        return 1;
    }
    Endpoints::setAllOrigins(server.url());
    // The pictures do not depend on the machine's disk: on a volume with
    // less than 10 % free, the disk-full warning would wait, modal, over the
    // pasted link's download.
    set_free_space_check([](const QString &) { return true; });

    StartupOptions options;
    options.arguments = QStringList{QCoreApplication::applicationFilePath()};
    options.runEventLoop = [&folder](MainWindow &window) { return grabScreens(window, folder); };
    return runStartup(options);
}
