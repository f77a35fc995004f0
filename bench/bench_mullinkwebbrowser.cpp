// The site browser with 30 blank tabs: the resident memory of the
// application and every web-engine process it started, and the time to
// switch the current tab (only the shared view's page switch,
// WebBridge::setCurrentWebPage; target: under 100 ms). Prints both. Web
// views need a display: run it under xvfb-run with QT_QPA_PLATFORM=xcb (on
// the offscreen platform it only says so).
#include "bench/BenchProcessTree.h"
#include "browser/LinkWebBrowser.h"
#include "browser/LinkWebView.h"
#include "browser/MulLinkWebBrowser.h"
#include "browser/WebBridge.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <algorithm>
#include <cstdio>

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        std::printf("site browser benchmark: needs a display (xvfb-run with QT_QPA_PLATFORM=xcb); skipped\n");
        return 0;
    }
    InitSkin();
    TestHttpServer server;
    server.listen(true);
    Endpoints::setAllOrigins(server.url());
    WebBridge::initWebBridge(nullptr);

    {
        MulLinkWebBrowser browser;
        browser.resize(1000, 700);
        browser.show();
        while (browser.tabCount() < MulLinkWebBrowser::kMaxTabs)
            browser.loadUrl(QString(), false);
        QTest::qWait(3000);
        const qint64 kb = treeKb("status", "VmRSS:");
        std::printf("site browser, %d blank tabs: resident memory of the application and its web-engine "
                    "processes %.1f MB\n",
                    browser.tabCount(), kb / 1024.0);

        QVector<int> pages;
        for (LinkWebBrowser *tab : browser.findChildren<LinkWebBrowser *>())
            pages << tab->pageId();
        QVector<double> times;
        for (int round = 0; round < 3; ++round) {
            for (int id : pages) {
                QElapsedTimer timer;
                timer.start();
                WebBridge::Instance()->setCurrentWebPage(browser.sharedView(), id);
                times << timer.nsecsElapsed() / 1e6;
                QCoreApplication::processEvents();
            }
        }
        std::sort(times.begin(), times.end());
        std::printf("tab switch (setCurrentWebPage), %d switches: median %.2f ms, slowest %.2f ms (target: under "
                    "100 ms)\n",
                    int(times.size()), times.at(times.size() / 2), times.last());
        for (int id : pages)
            WebBridge::Instance()->closePage(id);
    }
    WebBridge::Instance()->terminationAll();
    delete WebBridge::Instance();
    return 0;
}
