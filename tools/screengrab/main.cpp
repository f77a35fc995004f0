// Writes one PNG per screen of the application into a folder: the real
// start-up runs (on the display tools/screens gives it, a virtual X
// display) with a fresh temporary home, the development
// server's routes answer in-process on a free port, and once the start-up
// timers have settled every screen of the table is reached from the main
// window and grabbed.
//
//   songvane-screens <folder>
#include "core/Endpoints.h"
#include "app/Startup.h"
#include "core/SystemHelpers.h"
#include "mainwindow/MainWindow.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"
#include "tools/screengrab/ScreenTable.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace {

// How long the start-up timers get before the first picture.
const int kSettleMs = 1500;

// A screen that takes longer than this is named on standard error, so a slow
// machine's log tells where the time went.
const qint64 kSlowScreenMs = 10000;
// A modal window still open after this long is one no screen asked for (a
// question the machine's state raised): it is named and closed, so the run
// goes on instead of waiting for an answer nobody gives.
const int kModalPatienceMs = 20000;

class ModalWatch : public QObject
{
public:
    explicit ModalWatch(const char *const &screen) : m_screen(screen)
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalWatch::check);
        m_timer.start(1000);
    }

private:
    void check()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal != m_modal) {
            m_modal = modal;
            m_since.start();
            return;
        }
        if (!modal || m_since.elapsed() < kModalPatienceMs)
            return;
        std::fprintf(stderr, "songvane-screens: %s: a modal %s (\"%s\") stayed open; closed\n", m_screen,
                     modal->metaObject()->className(), qPrintable(modal->windowTitle()));
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        m_modal = nullptr;
    }

    const char *const &m_screen;
    QTimer m_timer;
    QPointer<QWidget> m_modal;
    QElapsedTimer m_since;
};

int grabScreens(MainWindow &window, const QString &folder)
{
    QTest::qWait(kSettleMs);
    int failures = 0;
    const char *current = "start-up";
    ModalWatch watch(current);
    for (const Screen &screen : screenTable()) {
        current = screen.name;
        QElapsedTimer took;
        took.start();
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
        if (took.elapsed() > kSlowScreenMs)
            std::fprintf(stderr, "songvane-screens: %s took %lld ms\n", screen.name, took.elapsed());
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
    // The pictures never depend on this machine's free disk space: a nearly
    // full disk would put the disk-full question in front of every download
    // a screen starts.
    set_free_space_check([](const QString &) { return true; });

    StartupOptions options;
    options.arguments = QStringList{QCoreApplication::applicationFilePath()};
    options.runEventLoop = [&folder](MainWindow &window) { return grabScreens(window, folder); };
    return runStartup(options);
}
