// The application's web view with a real web engine (SONGVANE_TEST_NEEDS_DISPLAY):
// a page of the web bridge loaded into it, and the page closed again.
#include "browser/LinkWebView.h"
#include "browser/WebBridge.h"
#include "browser/WebCache.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineProfile>

class TestLinkWebView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        WebBridge::initWebBridge(nullptr);
        QVERIFY(WebBridge::Instance());
    }

    // The web cache measures the engine's own folders without starting it.
    void webCacheFoldersAreTheEngines()
    {
        QCOMPARE(WebCache::cachePath(), QWebEngineProfile::defaultProfile()->cachePath());
        QCOMPARE(WebCache::storagePath(), QWebEngineProfile::defaultProfile()->persistentStoragePath());
    }

    void pageLoadsIntoTheViewAndCloses()
    {
        TestHttpServer server;
        QVERIFY(server.listen(true));
        server.route("GET", "/page.html",
                     HttpResponse::text(200, "<html><body>hello</body></html>", "text/html; charset=utf-8"));

        LinkWebView view(nullptr);
        QVERIFY(view.m_bNoContextMenu);
        view.resize(400, 300);
        view.show();
        QSignalSpy finished(&view, &LinkWebView::sLoadFinished);
        WebBridge *bridge = WebBridge::Instance();
        bridge->loadUrl(&view, 1024, server.url() + "/page.html");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(bridge->pageIds().contains(1024));
        QCOMPARE(server.requestCount("/page.html"), 1);
        QPointer<QWebEnginePage> page = view.page();
        QVERIFY(page);

        // No overlay to remove twice; the view stays usable.
        view.removeNetworkError();
        view.removeNetworkError();

        bridge->setPageTranslucent(1024, true);
        QCOMPARE(page->backgroundColor(), QColor(Qt::transparent));
        bridge->closePage(1024);
        bridge->closePage(1024);  // nothing left to close
        QVERIFY(!bridge->pageIds().contains(1024));
        QTRY_VERIFY(!page);
    }
};

int main(int argc, char *argv[])
{
    TestEnvironment songvaneTestEnvironment;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    TestLinkWebView tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_linkwebview.moc"
