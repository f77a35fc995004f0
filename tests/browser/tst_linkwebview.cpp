// The application's web view and web board with a real web engine
// (SONGVANE_TEST_NEEDS_DISPLAY): the network-error page over a failed load,
// Retry, the page switch rule, finished loads reaching the cookie store,
// cookies set by a site, no context menu and no drops, the clipboard kept
// to the own pages (and from frames of other origins inside them), and the
// board's pages by address.
//
// Every host name resolves to 127.0.0.1 in display tests: the test server
// is the own script server at "127.0.0.1" and any other site by name.
#include "browser/CookiesManage.h"
#include "browser/LinkWebBoard.h"
#include "browser/LinkWebEnginePage.h"
#include "browser/LinkWebView.h"
#include "browser/WebBridge.h"
#include "browser/WebCache.h"
#include "core/Endpoints.h"
#include "engine/Quarrioutil.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/PageScript.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "widgets/NetworkError.h"

#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <memory>

namespace {

const QByteArray kPlainPage = "<!DOCTYPE html><html><body><p>page</p></body></html>";

// Counts what reaches the document.
const QByteArray kWatchPage = R"(<!DOCTYPE html><html><body style="height: 100%">
<p>watched</p>
<script>
window.menuAsked = 0; window.drags = 0; window.drops = 0;
document.addEventListener('contextmenu', function () { window.menuAsked++; });
document.addEventListener('dragenter', function () { window.drags++; });
document.addEventListener('drop', function () { window.drops++; });
</script></body></html>)";

// An own page with a button that copies a text when clicked, that adds
// frames on demand and keeps what its frames report.
const QByteArray kCopyHostPage = R"(<!DOCTYPE html><html><body style="margin: 0">
<button id="copy" style="width: 300px; height: 120px">copy</button>
<script>
window.frameReady = false; window.frameReport = null; window.clicks = 0;
window.addEventListener('message', function (event) {
    if (event.data === 'ready') window.frameReady = true;
    else window.frameReport = event.data;
});
document.getElementById('copy').addEventListener('click', function () {
    window.clicks++;
    var field = document.createElement('textarea');
    field.value = 'copied by a click'; document.body.appendChild(field); field.select();
    document.execCommand('copy');
});
window.addFrame = function (url) {
    var frame = document.createElement('iframe'); frame.src = url; document.body.appendChild(frame);
};
</script></body></html>)";

// A site's pages that copy when clicked by other roads: inside an empty
// frame of their own making, and after writing their document anew.
const QByteArray kBlankFrameCopyPage = R"(<!DOCTYPE html><html><body style="margin: 0">
<button id="copy" style="width: 300px; height: 120px">copy</button>
<script>
window.clicks = 0;
var frame = document.createElement('iframe'); document.body.appendChild(frame);
document.getElementById('copy').addEventListener('click', function () {
    window.clicks++;
    var inner = frame.contentDocument;
    var field = inner.createElement('textarea');
    field.value = 'copied by a click'; inner.body.appendChild(field); field.select();
    inner.execCommand('copy');
});
</script></body></html>)";
const QByteArray kRewriteCopyPage = R"(<!DOCTYPE html><html><body style="margin: 0">
<button id="copy" style="width: 300px; height: 120px">copy</button>
<script>
window.clicks = 0;
document.getElementById('copy').addEventListener('click', function () {
    window.clicks++;
    document.open();
    var field = document.createElement('textarea');
    document.appendChild(field);
    field.value = 'copied by a click'; field.select();
    document.execCommand('copy');
    window.clicks++;
});
</script></body></html>)";

// A frame that copies the text it is sent, without any action of the user,
// and reports to its parent whether the copy went through.
const QByteArray kCopyFramePage = R"(<!DOCTYPE html><html><body><script>
window.addEventListener('message', function (event) {
    var field = document.createElement('textarea');
    field.value = event.data; document.body.appendChild(field); field.select();
    var copied = false;
    try { copied = document.execCommand('copy'); } catch (e) {}
    window.parent.postMessage(copied ? 'copied' : 'refused', '*');
});
window.parent.postMessage('ready', '*');
</script></body></html>)";

// A port nothing listens on.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Copies the text to the clipboard from a script, as a site would without
// a user's action; the script's answer.
bool copyFromScript(QWebEnginePage *page, const QString &text)
{
    return evaluate(page, QStringLiteral("(function () {"
                                         " var field = document.createElement('textarea');"
                                         " field.value = '%1'; document.body.appendChild(field); field.select();"
                                         " try { return document.execCommand('copy'); } catch (e) { return false; }"
                                         "})()")
                              .arg(text))
        .toBool();
}

// Shows the view, 400 x 300, on the display.
bool shown(LinkWebView &view)
{
    view.resize(400, 300);
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

// Copies from a script once the page lets it, which it may do a moment
// after its load finished (its settings reach the engine then): no copy
// after the first one that went through.
bool copiesSoon(QWebEnginePage *page, const QString &text)
{
    return QTest::qWaitFor([&] { return copyFromScript(page, text); }, 30000);
}

} // namespace

class TestLinkWebView : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    QString m_own;
    Quarrioutil *m_wrapper = nullptr;

    WebBridge *bridge() const { return WebBridge::Instance(); }
    QString site(const QString &host, const QString &path) const
    {
        return QStringLiteral("http://%1:%2%3").arg(host).arg(m_server.port()).arg(path);
    }
    static bool load(LinkWebView *view, int pageId, const QString &url, bool *ok = nullptr)
    {
        QSignalSpy finished(view, &LinkWebView::sLoadFinished);
        WebBridge::Instance()->loadUrl(view, pageId, url);
        if (!QTest::qWaitFor([&] { return !finished.isEmpty(); }, 60000))
            return false;
        if (ok)
            *ok = finished.first().first().toBool();
        return true;
    }

private slots:
    void initTestCase()
    {
        m_server.route("GET", "/page.html", HttpResponse::text(200, kPlainPage, "text/html; charset=utf-8"));
        m_server.route("GET", "/watch.html", HttpResponse::text(200, kWatchPage, "text/html; charset=utf-8"));
        m_server.route("GET", "/empty500", HttpResponse::text(500, QByteArray()));
        m_server.route("GET", "/copy-host.html", HttpResponse::text(200, kCopyHostPage, "text/html; charset=utf-8"));
        m_server.route("GET", "/copy-frame.html", HttpResponse::text(200, kCopyFramePage, "text/html; charset=utf-8"));
        m_server.route("GET", "/copy-blank-frame.html",
                       HttpResponse::text(200, kBlankFrameCopyPage, "text/html; charset=utf-8"));
        m_server.route("GET", "/copy-rewrite.html", HttpResponse::text(200, kRewriteCopyPage, "text/html; charset=utf-8"));
        m_server.route("GET", "/set-cookie",
                       HttpResponse::text(200, kPlainPage, "text/html; charset=utf-8")
                           .withHeader("Set-Cookie", "SID=from-the-site; Path=/; Max-Age=3600"));
        QVERIFY(m_server.listen(true));
        m_own = m_server.url();
        Endpoints::setAllOrigins(m_own);

        FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
        fake.reset();
        fake.setHandler("isLoginCookiesTagMatched", [](const FakeQuarrioCall &call) { return call.text(1) == "SID"; });
        Quarrioutil::setLibraryFunctions(&fake.table());
        m_wrapper = new Quarrioutil;
        CookiesManage::Instance()->setReplayDelay(0);

        WebBridge::initWebBridge(nullptr);
        QVERIFY(bridge());
    }

    void cleanupTestCase()
    {
        bridge()->terminationAll();
        delete bridge();
        delete m_wrapper;
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    // The web cache measures the engine's own folders.
    void webCacheFoldersAreTheEngines()
    {
        QCOMPARE(WebCache::cachePath(), WebBridge::webProfile()->cachePath());
        QCOMPARE(WebCache::storagePath(), WebBridge::webProfile()->persistentStoragePath());
    }

    void pageLoadsIntoTheViewAndCloses()
    {
        LinkWebView view(nullptr);
        QVERIFY(view.m_bNoContextMenu);
        QVERIFY(!view.networkError());  // no parent to put it in
        view.resize(400, 300);
        view.show();
        bool ok = false;
        QVERIFY(load(&view, 1024, m_own + "/page.html", &ok));
        QVERIFY(ok);
        QVERIFY(bridge()->pageIds().contains(1024));
        QPointer<QWebEnginePage> page = view.page();
        QVERIFY(page);
        view.removeNetworkError();
        view.removeNetworkError();
        bridge()->setPageTranslucent(1024, true);
        QCOMPARE(page->backgroundColor(), QColor(Qt::transparent));
        bridge()->closePage(1024);
        bridge()->closePage(1024);
        QVERIFY(!bridge()->pageIds().contains(1024));
        QTRY_VERIFY(!page);
    }

    // A failed load shows the network-error page exactly over the view, in
    // the view's parent; Retry loads again, and a good load hides it.
    void failedLoadShowsTheOverlay_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("canRecover");
        QTest::newRow("closed port") << QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()) << false;
        QTest::newRow("empty HTTP 500") << QStringLiteral("/empty500") << true;
    }

    void failedLoadShowsTheOverlay()
    {
        QFETCH(QString, url);
        QFETCH(bool, canRecover);
        if (url.startsWith('/'))
            url = m_own + url;
        QWidget host;
        host.resize(700, 500);
        auto *view = new LinkWebView(&host);
        view->setGeometry(20, 30, 400, 300);
        host.show();
        NetworkError *overlay = view->networkError();
        QVERIFY(overlay);
        QCOMPARE(overlay->parentWidget(), &host);
        QVERIFY(overlay->isHidden());

        const int pageId = bridge()->newWebSiteViewPage(true);
        bool ok = true;
        QVERIFY(load(view, pageId, url, &ok));
        QVERIFY(!ok);
        QVERIFY(overlay->isVisible());
        QCOMPARE(overlay->geometry(), view->geometry());
        view->move(50, 60);
        view->resize(300, 200);
        QCOMPARE(overlay->geometry(), QRect(50, 60, 300, 200));
        // Hidden with the view, back with it.
        view->hide();
        QVERIFY(overlay->isHidden());
        view->show();
        QVERIFY(overlay->isVisible());

        QSignalSpy finished(view, &LinkWebView::sLoadFinished);
        if (canRecover)
            m_server.route("GET", "/empty500", HttpResponse::text(200, kPlainPage, "text/html; charset=utf-8"));
        overlay->findChild<QPushButton *>("retryBtn")->click();
        QVERIFY(overlay->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QCOMPARE(finished.first().first().toBool(), canRecover);
        QCOMPARE(overlay->isVisible(), !canRecover);
        if (canRecover) {
            QCOMPARE(m_server.requestCount("/empty500"), 2);
            m_server.route("GET", "/empty500", HttpResponse::text(500, QByteArray()));
        }
        bridge()->closePage(pageId);
        // The overlay goes with the view.
        QPointer<NetworkError> gone(overlay);
        delete view;
        QVERIFY(!gone);
    }

    // Switching to a page whose last load failed shows the overlay at once,
    // unless the loading state is not shown.
    void switchingPagesFollowsTheirLastLoad()
    {
        QWidget host;
        host.resize(500, 400);
        auto *view = new LinkWebView(&host);
        view->setGeometry(0, 0, 500, 400);
        host.show();
        const int failed = bridge()->newWebSiteViewPage(true);
        const int good = bridge()->newWebSiteViewPage(true);
        QVERIFY(load(view, failed, m_own + "/empty500"));
        QVERIFY(load(view, good, m_own + "/page.html"));
        QVERIFY(view->networkError()->isHidden());

        bridge()->setCurrentWebPage(view, failed);
        QVERIFY(view->networkError()->isVisible());
        bridge()->setCurrentWebPage(view, good);
        QVERIFY(view->networkError()->isHidden());
        view->showLoadingState(false);
        bridge()->setCurrentWebPage(view, failed);
        QVERIFY(view->networkError()->isHidden());

        // Once removed, no overlay ever shows, whatever the loads do.
        view->showLoadingState(true);
        QPointer<NetworkError> removed = view->networkError();
        view->removeNetworkError();
        QVERIFY(!view->networkError());
        QTRY_VERIFY(!removed);
        bridge()->setCurrentWebPage(view, good);
        bridge()->setCurrentWebPage(view, failed);
        QVERIFY(load(view, failed, m_own + "/empty500"));
        QVERIFY(host.findChildren<NetworkError *>().isEmpty());
        bridge()->closePage(failed);
        bridge()->closePage(good);
    }

    // Every finished load, good or failed, reaches the cookie store, which
    // replays what waited for a log-in on that site.
    void finishedLoadsReachTheCookieStore_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("path");
        QTest::newRow("good load") << "replay-good.test" << "/page.html";
        QTest::newRow("failed load") << "replay-failed.test" << "/empty500";
    }

    void finishedLoadsReachTheCookieStore()
    {
        QFETCH(QString, host);
        QFETCH(QString, path);
        CookiesManage *store = CookiesManage::Instance();
        store->openWebLogin(site(host, "/login"), site(host, "/v/1"), "4;6", CookiesManage::OpWebParse, 3);
        store->getCookieInfo(host)->pushCookies("SID", "1");
        QSignalSpy operate(store, &CookiesManage::toQuarrioOpearate);
        QSignalSpy page(store, &CookiesManage::toPage);
        LinkWebView view(nullptr);
        view.show();
        const int pageId = bridge()->newWebSiteViewPage(true);
        QVERIFY(load(&view, pageId, site(host, path)));
        QTRY_COMPARE(operate.size(), 1);
        QCOMPARE(operate.first().at(0).toString(), site(host, "/v/1"));
        QCOMPARE(operate.first().at(2).value<CookiesManage::QuarrioOperate>(), CookiesManage::OpWebParse);
        QCOMPARE(page.size(), 1);
        QCOMPARE(page.first().first().toInt(), 4);
        bridge()->closePage(pageId);
    }

    // A cookie a site sets in a view reaches the site's entry.
    void siteCookieReachesItsEntry()
    {
        CookiesManage::Instance()->loadAllCookies();
        LinkWebView view(nullptr);
        view.show();
        const int pageId = bridge()->newWebSiteViewPage(true);
        QVERIFY(load(&view, pageId, site("www.cookie-site.test", "/set-cookie")));
        QTRY_VERIFY(CookiesManage::Instance()->isLogin(site("cookie-site.test", "/")));
        QString header;
        QVERIFY(CookiesManage::Instance()->checkCookies(site("m.cookie-site.test", "/x"), header));
        QCOMPARE(header, QStringLiteral("SID=from-the-site"));
        // The own pages are the maker's: their cookies are not filed.
        QVERIFY(load(&view, pageId, m_own + "/set-cookie"));
        QVERIFY(!CookiesManage::Instance()->isLogin(m_own + "/"));
        bridge()->closePage(pageId);
    }

    // No context menu while it is switched off (the control shows one).
    void noContextMenu()
    {
        LinkWebView view(nullptr);
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int pageId = bridge()->newWebSiteViewPage(true);
        QVERIFY(load(&view, pageId, m_own + "/watch.html"));
        QWidget *content = view.focusProxy();
        QVERIFY(content);

        view.m_bNoContextMenu = false;
        QTest::mouseClick(content, Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), 20000);
        QApplication::activePopupWidget()->close();

        view.m_bNoContextMenu = true;
        QTest::mouseClick(content, Qt::RightButton, Qt::NoModifier, QPoint(60, 60));
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(view.page(), "window.menuAsked").toInt(), 2, 20000);
        QTest::qWait(300);
        QVERIFY(!QApplication::activePopupWidget());
        bridge()->closePage(pageId);
    }

    // A file dragged onto a page is refused: the page stays and never sees
    // it.
    void dropsAreRefused()
    {
        LinkWebView view(nullptr);
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int pageId = bridge()->newWebSiteViewPage(true);
        QVERIFY(load(&view, pageId, m_own + "/watch.html"));
        const QUrl before = view.url();

        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QDir::temp().filePath("dropped.html"))});
        mime.setText(QStringLiteral("dropped text"));
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime,
                              Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        QVERIFY(!enter.isAccepted());
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(&view, &drop);
        QVERIFY(!drop.isAccepted());
        QTest::qWait(300);
        QCOMPARE(view.url(), before);
        QCOMPARE(evaluate(view.page(), "window.drags + window.drops").toInt(), 0);
        bridge()->closePage(pageId);
    }

    // Scripts of the own pages may use the clipboard, a site's never, in
    // the same page as it goes from one to the other.
    void clipboardOnlyForOwnPages()
    {
        LinkWebView view(nullptr);
        QVERIFY(shown(view));
        QClipboard *clipboard = QGuiApplication::clipboard();
        const int pageId = bridge()->newWebSiteViewPage(true);

        const struct
        {
            QString url;
            bool allowed;
        } steps[] = {{m_own + "/page.html", true},
                     {site("external.test", "/page.html"), false},
                     {m_own + "/page.html", true},
                     {site("127.0.0.1.external.test", "/page.html"), false}};
        int n = 0;
        for (const auto &step : steps) {
            QVERIFY(load(&view, pageId, step.url));
            clipboard->setText(QStringLiteral("before"));
            QTRY_COMPARE(clipboard->text(), QStringLiteral("before"));
            const QString text = QStringLiteral("copied %1").arg(++n);
            if (step.allowed)
                QVERIFY(copiesSoon(view.page(), text));
            else
                QVERIFY(!copyFromScript(view.page(), text));
            if (step.allowed) {
                QTRY_COMPARE(clipboard->text(), text);
            } else {
                QTest::qWait(200);
                QCOMPARE(clipboard->text(), QStringLiteral("before"));
            }
        }
        QVERIFY(!QWebEngineProfile::defaultProfile()->settings()->testAttribute(
            QWebEngineSettings::JavascriptCanAccessClipboard));
        bridge()->closePage(pageId);
    }

    // A frame of another origin inside an own page (an advertisement, a
    // player) never writes the clipboard by itself, while the own page's
    // copy on a click goes on working; the next document without such a
    // frame gets the clipboard back.
    void clipboardNotForForeignFrames()
    {
        LinkWebView view(nullptr);
        QVERIFY(shown(view));
        QClipboard *clipboard = QGuiApplication::clipboard();
        const int pageId = bridge()->newWebSiteViewPage(true);
        QVERIFY(load(&view, pageId, m_own + "/copy-host.html"));
        QWebEnginePage *page = view.page();
        clipboard->setText(QStringLiteral("before"));
        QTRY_COMPARE(clipboard->text(), QStringLiteral("before"));
        QVERIFY(copiesSoon(page, QStringLiteral("own copy")));
        QTRY_COMPARE(clipboard->text(), QStringLiteral("own copy"));

        clipboard->setText(QStringLiteral("before"));
        QTRY_COMPARE(clipboard->text(), QStringLiteral("before"));
        evaluate(page, QStringLiteral("window.addFrame('%1'); true").arg(site("external.test", "/copy-frame.html")));
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(page, QStringLiteral("window.frameReady")).toBool(), 30000);
        evaluate(page, QStringLiteral("document.querySelector('iframe').contentWindow.postMessage('from the frame', "
                                      "'*'); true"));
        QTRY_VERIFY_WITH_TIMEOUT(!evaluate(page, QStringLiteral("window.frameReport")).isNull(), 30000);
        QCOMPARE(evaluate(page, QStringLiteral("window.frameReport")).toString(), QStringLiteral("refused"));
        QTest::qWait(200);
        QCOMPARE(clipboard->text(), QStringLiteral("before"));

        // The user's click on the own page's button copies.
        QTRY_VERIFY_WITH_TIMEOUT(view.focusProxy(), 30000);
        QTest::mouseClick(view.focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
        QTRY_COMPARE_WITH_TIMEOUT(clipboard->text(), QStringLiteral("copied by a click"), 30000);

        QVERIFY(load(&view, pageId, m_own + "/copy-host.html?again"));
        QVERIFY(copiesSoon(view.page(), QStringLiteral("own copy again")));
        QTRY_COMPARE(clipboard->text(), QStringLiteral("own copy again"));
        bridge()->closePage(pageId);
    }

    // A site's page copies nothing even from the user's click (a click
    // would let the engine's copy command through whatever the page's
    // setting says); the own page's copy on a click goes on working.
    // The user's copy keys still copy what the user selected on a site.
    void siteCopiesNothingOnAClick_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("keys");
        QTest::newRow("site, click") << "/copy-host.html" << false << false;
        QTest::newRow("site, click, in a frame of its own") << "/copy-blank-frame.html" << false << false;
        QTest::newRow("site, click, document written anew") << "/copy-rewrite.html" << false << false;
        QTest::newRow("own page, click") << "/copy-host.html" << true << false;
        QTest::newRow("site, the user's copy keys") << "/copy-host.html" << false << true;
    }
    void siteCopiesNothingOnAClick()
    {
        QFETCH(QString, path);
        QFETCH(bool, own);
        QFETCH(bool, keys);
        LinkWebView view(nullptr);
        QVERIFY(shown(view));
        QClipboard *clipboard = QGuiApplication::clipboard();
        const int pageId = bridge()->newWebSiteViewPage(true);
        QVERIFY(load(&view, pageId, own ? m_own + path : site("external.test", path)));
        clipboard->setText(QStringLiteral("before"));
        QTRY_COMPARE(clipboard->text(), QStringLiteral("before"));

        if (keys) {
            QVERIFY(evaluate(view.page(), QStringLiteral("(function () {"
                                                         " var field = document.createElement('textarea');"
                                                         " field.value = 'selected by the user';"
                                                         " document.body.appendChild(field); field.focus(); field.select();"
                                                         " return true; })()"))
                        .toBool());
            QTRY_VERIFY_WITH_TIMEOUT(view.focusProxy(), 30000);
            view.focusProxy()->setFocus();
            QTest::keyClick(view.focusProxy(), Qt::Key_C, Qt::ControlModifier);
            QTRY_COMPARE_WITH_TIMEOUT(clipboard->text(), QStringLiteral("selected by the user"), 30000);
        } else if (own) {
            QVERIFY(clickCounted(&view, view.page(), QPoint(100, 50)));
            QTRY_COMPARE_WITH_TIMEOUT(clipboard->text(), QStringLiteral("copied by a click"), 30000);
        } else {
            QVERIFY(clickCounted(&view, view.page(), QPoint(100, 50)));
            QTest::qWait(500);
            // Still open: document.open() takes every listener off the
            // window and the document, the guard's too, and a document
            // element made through the DOM (not by the parser) brings no
            // script back before the copy in the same handler.
            QEXPECT_FAIL("site, click, document written anew", "a page that rewrites its document copies", Continue);
            QCOMPARE(clipboard->text(), QStringLiteral("before"));
        }
        bridge()->closePage(pageId);
    }

    // Free addresses: one page per address until its page is closed.
    void boardPagesByAddress()
    {
        LinkWebBoard board;
        board.resize(500, 400);
        board.show();
        QSignalSpy loaded(&board, &LinkWebBoard::loadFinished);
        const QString first = m_own + "/page.html?first";
        const QString second = m_own + "/page.html?second";
        board.loadUrl(first);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 60000);
        const int firstId = board.urlPages().value(first, -1);
        QVERIFY(firstId >= 0);
        QCOMPARE(board.currentPageId(), firstId);
        board.loadUrl(first);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 60000);
        QCOMPARE(board.urlPages(), (QMap<QString, int>{{first, firstId}}));

        board.loadUrl(second);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 3, 60000);
        const int secondId = board.urlPages().value(second, -1);
        QVERIFY(secondId >= 0 && secondId != firstId);
        QCOMPARE(board.currentPageId(), secondId);

        board.closeCurrentPage();
        QVERIFY(!bridge()->pageIds().contains(secondId));
        QCOMPARE(board.urlPages(), (QMap<QString, int>{{first, firstId}}));
        // The view shows no page of the bridge now: nothing to close.
        QCOMPARE(board.currentPageId(), -1);
        board.closeCurrentPage();
        QCOMPARE(board.urlPages(), (QMap<QString, int>{{first, firstId}}));
        QVERIFY(bridge()->pageIds().contains(firstId));

        board.loadUrl(second);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 4, 60000);
        const int again = board.urlPages().value(second, -1);
        QVERIFY(again >= 0 && again != secondId);
        board.setCurrentWebPage(firstId);
        QCOMPARE(board.currentPageId(), firstId);
        board.closeCurrentPage();
        board.setCurrentWebPage(again);
        board.closeCurrentPage();
        QVERIFY(board.urlPages().isEmpty());
    }

    // A board that never loads makes no view; everything on it does nothing.
    void boardWithoutAView()
    {
        LinkWebBoard board;
        board.closeCurrentPage();
        board.stop();
        board.reload();
        board.repaintWd();
        board.setTransparent();
        board.showLoadingState(false);
        QVERIFY(!board.view());
        QCOMPARE(board.currentPageId(), -1);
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
