// The site browser's side windows over a real web engine
// (SONGVANE_TEST_NEEDS_DISPLAY) and the test server: the external page's
// panel, the floating parse frame's preloaded pages, its parse hand-over and
// its bounded retries (fired early by name), and the request interceptor on
// a private profile.
#include "browser/EraseWatermarkWd.h"
#include "browser/LUrlRequestInterceptor.h"
#include "browser/LinkWebEnginePage.h"
#include "browser/LinkWebView.h"
#include "browser/ParseFloatWd.h"
#include "browser/WebBridge.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "engine/QuarrioFunctions.h"
#include "engine/Quarrioutil.h"
#include "tests/support/PageScript.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

// Every own page offers the finder the parse frame calls.
const char kOwnPage[] = R"(<!DOCTYPE html><html><head><title>own</title><script>
window.found = [];
window.quickDownload = { finder: function(u) { window.found.push(u); } };
</script></head><body>own</body></html>)";

QStringList s_parsed;

int fakeIsSearchlistUrl(const char *url)
{
    return QByteArray(url).contains("/playlist?") ? 1 : 0;
}

int fakeParseUtubedlUrl(const char *url, const char *)
{
    s_parsed << QString::fromUtf8(url);
    return s_parsed.size();
}

bool fire(QObject *owner, const QString &name)
{
    const QList<QTimer *> timers = owner->findChildren<QTimer *>(name);
    for (QTimer *timer : timers)
        timer->start(0);
    return !timers.isEmpty() && QTest::qWaitFor([&] { return owner->findChildren<QTimer *>(name).isEmpty(); }, 5000);
}

} // namespace

class TestSideWindowsWeb : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    QString m_own;

    WebBridge *bridge() const { return WebBridge::Instance(); }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        // The discover-download page and the external page.
        for (const char *path : {"/script/download2/", "/external/"})
            m_server.route("GET", QLatin1String(path), HttpResponse::text(200, kOwnPage, "text/html; charset=utf-8"));
        QVERIFY(m_server.listen(true));
        m_own = m_server.url();
        Endpoints::setAllOrigins(m_own);
        qRegisterMetaType<QWebEnginePage *>();
        WebBridge::initWebBridge(nullptr);
        QVERIFY(bridge());
    }

    void cleanupTestCase()
    {
        bridge()->terminationAll();
        delete bridge();
    }

    // The panel's view shows page 0x20000000 from the external origin,
    // here the test server, loaded at the panel's first show, and has no
    // network-error page.
    void externalPagePanel()
    {
        QWidget host;
        host.resize(800, 600);
        auto *panel = new EraseWatermarkWd(&host);
        panel->setGeometry(0, 0, 700, 500);
        // Nothing is made or loaded before the panel is first shown.
        QVERIFY(!bridge()->getPage(EraseWatermarkWd::kPageId, false));
        QVERIFY(bridge()->isWaitingForFirstUse(EraseWatermarkWd::kPageId));
        host.show();
        QCOMPARE(bridge()->currentPage(panel->view()), int(EraseWatermarkWd::kPageId));
        LinkWebEnginePage *page = bridge()->getPage(EraseWatermarkWd::kPageId, false);
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->url(), QUrl(WebBridge::getUrl(WebBridge::kExternalPageId)), 20000);
        QVERIFY(m_server.waitForRequests(QStringLiteral("/external/")));
        QVERIFY(!panel->view()->networkError());
        QCOMPARE(panel->view()->geometry(), panel->frameGeometry());
        bridge()->closePage(EraseWatermarkWd::kPageId);
    }

    // load() hands out the page preloaded since the previous call and
    // starts the next one.
    void parseFramePreloads()
    {
        ParseFloatWd frame;
        const QList<int> before = bridge()->pageIds();
        const int first = frame.load();
        QVERIFY(first != -1);
        QVERIFY(before.contains(first));
        QList<int> started = bridge()->pageIds();
        for (int id : before)
            started.removeAll(id);
        QCOMPARE(started.size(), 1);
        LinkWebEnginePage *next = bridge()->getPage(started.first(), false);
        QTRY_VERIFY_WITH_TIMEOUT(next->url().toString().contains(QStringLiteral("discover-download")), 20000);

        const int second = frame.load();
        QCOMPARE(second, started.first());
        QVERIFY(second != first);
        frame.setCurrentPage(second);
        QCOMPARE(frame.currentPageId(), second);
        for (int id : bridge()->pageIds()) {
            if (!before.contains(id) || id == first)
                bridge()->closePage(id);
        }
    }

    // A list link goes on as searchUrl and is not parsed; any other link
    // reaches the page's finder as text and the download library.
    void parseFrameParses()
    {
        QuarrioFunctions library;
        library.isSearchlistUrl = fakeIsSearchlistUrl;
        library.parseUtubedlUrl = fakeParseUtubedlUrl;
        Quarrioutil::setLibraryFunctions(&library);
        Quarrioutil wrapper;
        Quarrioutil::setLibraryFunctions(nullptr);
        s_parsed.clear();

        ParseFloatWd frame;
        const int page = frame.load();
        frame.setCurrentPage(page);
        LinkWebEnginePage *web = bridge()->getPage(page, false);
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(web, QStringLiteral("!!window.quickDownload")).toBool(), 30000);
        QSignalSpy searched(&frame, &ParseFloatWd::searchUrl);

        const QString list = QStringLiteral("https://www.youtube.com/playlist?list=PL1");
        QVERIFY(!frame.parseUrl(page, list));
        QCOMPARE(searched.count(), 1);
        QCOMPARE(searched.first().first().toString(), list);
        QVERIFY(s_parsed.isEmpty());

        const QString clip = QStringLiteral("https://www.youtube.com/watch?v=a'b\");window.hacked=1;//");
        QVERIFY(frame.parseUrl(page, clip));
        QCOMPARE(searched.count(), 1);
        QCOMPARE(s_parsed.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(web, QStringLiteral("window.found.length")).toInt(), 1, 20000);
        QCOMPARE(evaluate(web, QStringLiteral("window.found[0]")).toString(), clip);
        QVERIFY(evaluate(web, QStringLiteral("window.hacked === undefined")).toBool());

        frame.close(page);
        QVERIFY(frame.isHidden());
        for (int id : bridge()->pageIds()) {
            if (id >= 0x08000004 && id < 0x10000000)
                bridge()->closePage(id);
        }
    }

    // A refused load is tried again after 1, 2 and 4 seconds, then no more;
    // the retries are the frame's.
    void parseFrameRetriesThreeTimes()
    {
        ParseFloatWd frame;
        frame.show();
        QSignalSpy finished(frame.view(), &QWebEngineView::loadFinished);
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && finished.last().first().toBool(), 30000);
        QTRY_VERIFY(!frame.findChild<QTimer *>(QStringLiteral("retryTimer")));
        finished.clear();

        bridge()->loadUrl(frame.view(), QStringLiteral("http://127.0.0.1:1/refused"), true, false);
        for (int attempt = 0; attempt < ParseFloatWd::kMaxRetries; ++attempt) {
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), attempt + 1, 30000);
            QVERIFY(!finished.last().first().toBool());
            QTimer *retry = frame.findChild<QTimer *>(QStringLiteral("retryTimer"));
            QVERIFY(retry);
            QCOMPARE(retry->interval(), ParseFloatWd::kRetryDelayMs << attempt);
            QVERIFY(fire(&frame, QStringLiteral("retryTimer")));
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), ParseFloatWd::kMaxRetries + 1, 30000);
        QVERIFY(!finished.last().first().toBool());
        QVERIFY(!frame.findChild<QTimer *>(QStringLiteral("retryTimer")));
        QCOMPARE(frame.retriesMade(), ParseFloatWd::kMaxRetries);

        QPointer<QTimer> pending;
        {
            ParseFloatWd other;
            QSignalSpy failed(other.view(), &QWebEngineView::loadFinished);
            bridge()->loadUrl(other.view(), QStringLiteral("http://127.0.0.1:1/refused"), true, false);
            QTRY_VERIFY_WITH_TIMEOUT(other.findChild<QTimer *>(QStringLiteral("retryTimer")), 30000);
            pending = other.findChild<QTimer *>(QStringLiteral("retryTimer"));
        }
        QVERIFY(!pending);
    }

    // The headers reach the server exactly, quotes included; only
    // Sec-Fetch-Site is the engine's own (it sets it after the
    // interceptor, "none" for a load the application starts).
    void interceptorSetsTheHeaders()
    {
        LUrlRequestInterceptor interceptor;
        QWebEngineProfile profile;
        profile.setUrlRequestInterceptor(&interceptor);
        QWebEnginePage page(&profile);
        page.load(QUrl(m_own + QStringLiteral("/headers")));
        QVERIFY(m_server.waitForRequests(QStringLiteral("/headers")));
        const HttpRequest request = m_server.requests(QStringLiteral("/headers")).first();
        const QList<QPair<QByteArray, QByteArray>> expected = {
            {"sec-ch-ua", "\"Not/A)Brand\";v=\"8\", \"Chromium\";v=\"126\", \"Google Chrome\";v=\"126\""},
            {"sec-ch-ua-mobile", "?0"},
            {"sec-ch-ua-platform", "\"Windows\""},
            {"sec-ch-ua-platform-version", "\"10.0.0\""},
            {"sec-ch-ua-model", "\"\""},
            {"sec-ch-ua-full-version-list", "\"Not/A)Brand\";v=\"8.0.0.0\", \"Chromium\";v=\"126.0.6478.128\", "
                                            "\"Google Chrome\";v=\"126.0.6478.128\""},
            {"sec-ch-prefers-color-scheme", "dark"},
            {"Upgrade-Insecure-Requests", "1"},
            {"viewport-width", "1920"},
            {"dpr", "1"},
            {"Accept-Language", "en"},
            {"Cache-Control", "max-age=0"},
        };
        for (const auto &header : expected)
            QCOMPARE(request.header(header.first), header.second);
        QTRY_VERIFY_WITH_TIMEOUT(!page.url().isEmpty(), 10000);
    }
};

SONGVANE_TEST_MAIN(TestSideWindowsWeb)
#include "tst_sidewindowsweb.moc"
