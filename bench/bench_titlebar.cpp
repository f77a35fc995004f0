// Resizing the title bar of a started application: every resize re-applies
// the stored interface language, which reloads the translator, re-translates
// every registered widget, tells the web pages and queues a usage event.
// Printed beside the same resizes of a plain widget of the bar's size.
#include "browser/WebBridge.h"
#include "core/GlobalApplication.h"
#include "core/LanguageNotify.h"
#include "app/Startup.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "mainwindow/MainTitleWd.h"
#include "mainwindow/MainWindow.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QResizeEvent>

#include <cstdio>

namespace {

const int kResizes = 50;

// Counts the language changes applied while it lives.
class Listener : public LanguageNotify
{
public:
    void onLanguageChangedNotify() override { ++calls; }
    int calls = 0;
};

// Resizes the widget kResizes times, alternating two widths, and returns the
// milliseconds per resize.
double timeResizes(QWidget *widget)
{
    const QSize base = widget->size();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kResizes; ++i) {
        const QSize size(base.width() + (i % 2 ? 0 : 10), base.height());
        const QSize old = widget->size();
        widget->resize(size);
        // Offscreen, a hidden widget gets its resize event at its next show;
        // send it now so every resize is handled.
        if (!widget->isVisible()) {
            QResizeEvent event(size, old);
            QCoreApplication::sendEvent(widget, &event);
        }
    }
    return timer.nsecsElapsed() / 1e6 / kResizes;
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    prepareDisplayScaling();
    GlobalApplication app(argc, argv);
    silenceDebugOutput();
    QCoreApplication::setOrganizationName(QStringLiteral("Songvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Songvane"));
    StoragePath::lan(QStringLiteral("de"));

    StartupOptions options;
    options.arguments = QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("-m")};
    int result = 1;
    options.runEventLoop = [&](MainWindow &window) {
        MainTitleWd *bar = window.findChild<MainTitleWd *>();
        if (!bar) {
            std::fprintf(stderr, "bench_titlebar: the main window has no title bar\n");
            return 1;
        }
        QCoreApplication::processEvents();
        Listener listener;
        int scripts = 0;
        QObject::connect(WebBridge::Instance(), &WebBridge::toRunJs, [&scripts]() { ++scripts; });
        const int eventsBefore = analyticsEvents().size();

        const double barMs = timeResizes(bar);
        const int events = analyticsEvents().size() - eventsBefore;

        QWidget plain;
        plain.resize(bar->size());
        const double plainMs = timeResizes(&plain);

        std::printf("bench_titlebar: %d resizes of the title bar (%dx%d), stored language \"de\": %.2f ms per resize "
                    "(target under 10 ms)\n",
                    kResizes, bar->width(), bar->height(), barMs);
        std::printf("bench_titlebar: the same resizes of a plain widget of that size: %.3f ms per resize\n", plainMs);
        std::printf("bench_titlebar: side effects: %d language changes announced, %d page scripts, %d usage events "
                    "queued\n",
                    listener.calls, scripts, events);
        result = 0;
        return 0;
    };
    const int code = runStartup(options);
    return code != 0 ? code : result;
}
