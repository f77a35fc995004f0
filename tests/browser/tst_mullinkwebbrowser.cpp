// The multi-tab site browser over a real web engine
// (SONGVANE_TEST_NEEDS_DISPLAY) and the test server: opening links in the
// current blank tab or a new one (the 500 ms deferred load fired by name),
// the cap of 30 tabs, the browser that is never without a tab, back to
// blank, pages a site opens as new tabs, full-screen requests, the
// clipboard rule of the shared view and the relays. A site's page reaches
// no desktop program through another scheme, and opens tabs and pop-ups
// only when clicked, a bounded number of pop-ups at once.
//
// Every host name resolves to 127.0.0.1: the own pages are the test
// server's ("127.0.0.1"), an external site is "external.test" on its port.
#include "browser/FullScreenWindow.h"
#include "browser/JsString.h"
#include "browser/LinkWebBrowser.h"
#include "browser/LinkWebEnginePage.h"
#include "browser/LinkWebView.h"
#include "browser/MulLinkWebBrowser.h"
#include "browser/TabHeadBtnContainerWd.h"
#include "browser/TabHeaderBtnWd.h"
#include "browser/TabWidget.h"
#include "browser/WebBridge.h"
#include "core/Endpoints.h"
#include "core/FileHelpers.h"
#include "core/InitSkin.h"
#include "tests/support/PageScript.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEngineSettings>

namespace {

const char kPlainPage[] = "<!DOCTYPE html><html><head><title>%1</title></head><body><p>%1</p></body></html>";

// A page that asks for full screen when clicked anywhere.
const char kFullScreenPage[] = R"html(<!DOCTYPE html><html><head><title>full</title></head>
<body style="margin:0"><div id="d" style="width:100%;height:600px;background:#345"
onclick="document.documentElement.requestFullscreen().then(function(){window.entered=true},
function(){window.refused=true})">click</div></body></html>)html";

// A page whose script tries to copy its text.
const char kCopyPage[] = R"(<!DOCTYPE html><html><head><title>copy</title></head>
<body><p id="t">%1</p><script>
window.tryCopy = function() {
  var r = document.createRange(); r.selectNodeContents(document.getElementById('t'));
  var s = window.getSelection(); s.removeAllRanges(); s.addRange(r);
  return document.execCommand('copy');
};</script></body></html>)";

// A page of a site with a link and a click handler to a scheme some
// desktop program may have registered; each click is counted.
const char kSchemePage[] = R"html(<!DOCTYPE html><html><head><title>schemes</title></head>
<body style="margin:0"><script>window.clicks = 0;</script>
<a id="link" href="songvane-test-scheme:open?from=link" onclick="window.clicks++"
style="display:block;height:200px;background:#abc">link</a>
<div id="handler" onclick="window.clicks++; location.href = 'songvane-test-scheme:open?from=handler'"
style="height:200px;background:#cba">handler</div></body></html>)html";

// A page of a site that opens 8 pop-ups and 4 tabs from its load handler
// (window.loadOpened: whether the engine gave each a window), and a pop-up
// for every click (window.popups, the windows the engine gave).
const char kWindowsPage[] = R"html(<!DOCTYPE html><html><head><title>windows</title></head>
<body style="margin:0"><div id="d" onclick="clicked()" style="height:600px;background:#456">open</div>
<script>
window.clicks = 0; window.popups = []; window.loadOpened = [];
function clicked() {
    window.clicks++;
    window.popups.push(window.open('/second.html?' + window.clicks, '', 'width=300,height=200'));
}
window.addEventListener('load', function () {
    for (var i = 0; i < 8; ++i)
        window.loadOpened.push(!!window.open('/page.html?popup' + i, '', 'width=300,height=200'));
    for (var i = 0; i < 4; ++i)
        window.loadOpened.push(!!window.open('/page.html?tab' + i));
    window.loadDone = true;
});
</script></body></html>)html";

// A page of a site with a link to a new window, a plain link (for a middle
// click) and a block that opens a pop-up when clicked; every click of any
// button is counted.
const char kBlankLinksPage[] = R"html(<!DOCTYPE html><html><head><title>links</title></head>
<body style="margin:0"><script>window.clicks = 0;
document.addEventListener('click', function () { window.clicks++; }, true);
document.addEventListener('auxclick', function () { window.clicks++; }, true);</script>
<a id="blank" href="/second.html?blank" target="_blank"
style="display:block;height:150px;background:#abc">new window</a>
<a id="plain" href="/third.html?plain" style="display:block;height:150px;background:#cba">plain</a>
<div id="popup" onclick="window.open('/page.html?popup', '', 'width=300,height=200')"
style="height:150px;background:#bca">pop-up</div></body></html>)html";

// A page of a site that opens a tab when clicked.
const char kTabOnClickPage[] = R"html(<!DOCTYPE html><html><head><title>tab</title></head>
<body style="margin:0"><div id="d" onclick="window.clicks++; window.open('/second.html')"
style="height:600px;background:#654">open</div><script>window.clicks = 0;</script></body></html>)html";

// The bound of a wait for something that takes a moment here: it ends when
// the thing happens, and only a wait for what never comes runs that long
// (a loaded machine takes tens of seconds for a window or a page).
constexpr int kWait = 60000;

bool waitFor(QWebEnginePage *page, const QString &condition)
{
    return QTest::qWaitFor([&] { return evaluate(page, condition).toBool(); }, 30000);
}

// Fires the pending timers of that name among the object's children.
bool fire(QObject *owner, const QString &name)
{
    const QList<QTimer *> timers = owner->findChildren<QTimer *>(name);
    for (QTimer *timer : timers)
        timer->start(0);
    return !timers.isEmpty() && QTest::qWaitFor([&] { return owner->findChildren<QTimer *>(name).isEmpty(); }, kWait);
}

// Closes every tab's page, so the next test starts without them.
struct Browser
{
    MulLinkWebBrowser widget;
    Browser()
    {
        widget.resize(1000, 700);
        widget.show();
        // The first tab counts as blank until its page has taken the sites
        // page's address.
        (void)QTest::qWaitFor([this] { return !tab(0)->isBlank(); }, 30000);
    }
    ~Browser()
    {
        TabWidget *tabs = widget.tabWidget();
        for (int i = 0; i < tabs->count(); ++i) {
            if (auto *tab = qobject_cast<LinkWebBrowser *>(tabs->getTabWidget(i)))
                tab->stop();
        }
    }
    MulLinkWebBrowser *operator->() { return &widget; }
    LinkWebBrowser *tab(int i) const { return qobject_cast<LinkWebBrowser *>(widget.tabWidget()->getTabWidget(i)); }
    TabHeaderBtnWd *button(int i) const { return widget.tabWidget()->headContainer()->getHeaderBtn(i); }
};

} // namespace

class TestMulLinkWebBrowser : public QObject
{
    Q_OBJECT

public slots:
    // Stands in for the desktop's handler of the made-up scheme.
    void desktopOpened(const QUrl &url) { m_desktopOpened << url; }

private:
    QList<QUrl> m_desktopOpened;
    TestHttpServer m_server;
    QString m_own;

    WebBridge *bridge() const { return WebBridge::Instance(); }
    QString own(const QString &path) const { return m_own + path; }
    QString external(const QString &path) const
    {
        return QStringLiteral("http://external.test:%1%2").arg(m_server.port()).arg(path);
    }
    LinkWebEnginePage *pageOf(LinkWebBrowser *tab) const { return bridge()->getPage(tab->pageId(), false); }
    // Waits until the tab's page shows the path, completely loaded. The
    // document itself is asked: the page takes the address when the load
    // starts, while its first, empty document (complete, of no origin) is
    // still the one a script would run in.
    bool loaded(LinkWebBrowser *tab, const QString &path)
    {
        const QString shown = QStringLiteral("location.pathname === %1 && document.readyState === 'complete'")
                                  .arg(JsString::singleQuote(path));
        return QTest::qWaitFor([&] {
            LinkWebEnginePage *page = pageOf(tab);
            return page && page->url().path() == path && evaluate(page, shown).toBool();
        }, 60000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        const QByteArray html = "text/html; charset=utf-8";
        for (const char *name : {"page", "second", "third"})
            m_server.route("GET", QStringLiteral("/%1.html").arg(QLatin1String(name)),
                           HttpResponse::text(200, QByteArray(kPlainPage).replace("%1", name), html));
        m_server.route("GET", "/full.html", HttpResponse::text(200, kFullScreenPage, html));
        m_server.route("GET", "/schemes.html", HttpResponse::text(200, kSchemePage, html));
        m_server.route("GET", "/windows.html", HttpResponse::text(200, kWindowsPage, html));
        m_server.route("GET", "/tab-on-click.html", HttpResponse::text(200, kTabOnClickPage, html));
        m_server.route("GET", "/blank-links.html", HttpResponse::text(200, kBlankLinksPage, html));
        m_server.route("GET", "/copy.html",
                       HttpResponse::text(200, QByteArray(kCopyPage).replace("%1", "copied text"), html));
        m_server.routePrefix("GET", "/", [](const HttpRequest &) {
            return HttpResponse::text(200, QByteArray(kPlainPage).replace("%1", "own"), "text/html; charset=utf-8");
        });
        // The page addresses carry the minute they were asked at: one
        // minute for the whole run, so that an address asked twice is the
        // same address.
        WebBridge::setClock([] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4)); });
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
        WebBridge::setClock(nullptr);
    }

    // A browser nobody shows or asks about has no tab and makes no page,
    // and shutting it down makes none; its first show makes the first tab
    // on the sites page.
    void firstTabWaitsForTheFirstShow()
    {
        const QList<int> before = bridge()->pageIds();
        MulLinkWebBrowser browser;
        browser.resize(1000, 700);
        QCoreApplication::processEvents();
        QVERIFY(browser.findChildren<LinkWebBrowser *>().isEmpty());
        browser.deleteLaters();
        QVERIFY(browser.findChildren<LinkWebBrowser *>().isEmpty());
        QCOMPARE(bridge()->pageIds(), before);

        browser.show();
        const QList<LinkWebBrowser *> tabs = browser.findChildren<LinkWebBrowser *>();
        QCOMPARE(tabs.size(), 1);
        QCOMPARE(tabs.first()->url(), WebBridge::getUrl(WebBridge::kSitesPageId));
        QVERIFY(bridge()->pageIds().contains(tabs.first()->pageId()));
        QCOMPARE(browser.tabCount(), 1);
        tabs.first()->stop();
    }

    // The first tab shows the sites page; the view lies below the strip
    // and the address row.
    void startsWithTheSitesPage()
    {
        Browser browser;
        QCOMPARE(browser->tabCount(), 1);
        LinkWebBrowser *first = browser->currentWebWd();
        QVERIFY(first);
        QCOMPARE(first->url(), WebBridge::getUrl(WebBridge::kSitesPageId));
        QTRY_COMPARE_WITH_TIMEOUT(bridge()->currentPage(browser->sharedView()), first->pageId(), kWait);
        QCOMPARE(browser->sharedView()->geometry(), QRect(0, 76, 1000, 700 - 76));
        QCOMPARE(browser->tabWidget()->geometry(), QRect(0, 0, 1000, 700));
        QVERIFY(!browser->sharedView()->networkError());
        QCOMPARE(browser->currentParseFloatPageId(), -1);
    }

    void loadUrlOpensTabsAsAsked()
    {
        Browser browser;
        // An empty link: a new blank current tab, nothing loaded.
        browser->loadUrl(QString(), false);
        QCOMPARE(browser->tabCount(), 2);
        LinkWebBrowser *blank = browser->currentWebWd();
        QCOMPARE(blank, browser.tab(1));
        QVERIFY(blank->isBlank());
        QVERIFY(browser->findChildren<QTimer *>(QStringLiteral("deferredLoadTimer")).isEmpty());

        // A blank current tab takes the link.
        browser->loadUrl(own("/page.html"), false);
        QCOMPARE(browser->tabCount(), 2);
        QVERIFY(loaded(blank, "/page.html"));

        // A tab that shows something does not: a new tab.
        browser->loadUrl(own("/second.html"), false);
        QCOMPARE(browser->tabCount(), 3);
        QVERIFY(loaded(browser.tab(2), "/second.html"));

        // A new tab asked for: made at once even over a blank tab, loaded
        // 500 ms later.
        browser->loadUrl(QString(), false);
        QCOMPARE(browser->tabCount(), 4);
        browser->loadUrl(own("/third.html"), true);
        QCOMPARE(browser->tabCount(), 5);
        LinkWebBrowser *deferred = browser->currentWebWd();
        QVERIFY(deferred->isBlank());
        const QList<QTimer *> timers = browser->findChildren<QTimer *>(QStringLiteral("deferredLoadTimer"));
        QCOMPARE(timers.size(), 1);
        QCOMPARE(timers.first()->interval(), MulLinkWebBrowser::kDeferredLoadMs);
        QVERIFY(fire(&browser.widget, QStringLiteral("deferredLoadTimer")));
        QCOMPARE(browser->tabCount(), 5);
        QVERIFY(loaded(deferred, "/third.html"));
        QCOMPARE(bridge()->currentPage(browser->sharedView()), deferred->pageId());
    }

    // The deferred load is the browser's: gone with it; a tab closed
    // meanwhile leaves the link to the current tab or a new one.
    void deferredLoadOutlivesNothing()
    {
        QPointer<QTimer> timer;
        {
            Browser browser;
            browser->loadUrl(own("/page.html"), true);
            timer = browser->findChild<QTimer *>(QStringLiteral("deferredLoadTimer"));
            QVERIFY(timer);
        }
        QVERIFY(!timer);

        Browser browser;
        browser->loadUrl(own("/second.html"), true);
        QCOMPARE(browser->tabCount(), 2);
        QPointer<LinkWebBrowser> closed = browser.tab(1);
        browser->tabWidget()->removeTab(1);
        QCOMPARE(browser->tabCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!closed, kWait);
        QVERIFY(fire(&browser.widget, QStringLiteral("deferredLoadTimer")));
        // The remaining tab shows the sites page: the link gets a new tab.
        QCOMPARE(browser->tabCount(), 2);
        QVERIFY(loaded(browser.tab(1), "/second.html"));
    }

    // At 30 tabs the add button and loadUrl act on the last tab, which
    // becomes current; there is never a 31st.
    void capOfThirtyTabs()
    {
        Browser browser;
        while (browser->tabCount() < MulLinkWebBrowser::kMaxTabs)
            browser->loadUrl(QString(), false);
        LinkWebBrowser *last = browser.tab(MulLinkWebBrowser::kMaxTabs - 1);
        browser->tabWidget()->setCurrentTab(0);
        QCOMPARE(browser->currentWebWd(), browser.tab(0));

        emit browser->tabWidget()->newTab();
        QCOMPARE(browser->tabCount(), MulLinkWebBrowser::kMaxTabs);
        QCOMPARE(browser->currentWebWd(), last);
        QVERIFY(fire(&browser.widget, QStringLiteral("deferredLoadTimer")));
        QCOMPARE(browser->tabCount(), MulLinkWebBrowser::kMaxTabs);

        // From a tab that shows something (a blank one would take it).
        browser->tabWidget()->setCurrentTab(0);
        browser->loadUrl(own("/page.html"), false);
        QCOMPARE(browser->tabCount(), MulLinkWebBrowser::kMaxTabs);
        QCOMPARE(browser->currentWebWd(), last);
        QVERIFY(loaded(last, "/page.html"));
        QCOMPARE(browser->newWebWd(), last);

        for (int i = 0; i < 5; ++i)
            browser->loadUrl(own("/second.html"), true);
        QVERIFY(fire(&browser.widget, QStringLiteral("deferredLoadTimer")));
        QCOMPARE(browser->tabCount(), MulLinkWebBrowser::kMaxTabs);
        QVERIFY(loaded(last, "/second.html"));
    }

    // Closing the only tab leaves one tab, which gets the home page 500 ms
    // later; the closed one is stopped and deleted later.
    void neverWithoutATab()
    {
        Browser browser;
        QPointer<LinkWebBrowser> first = browser->currentWebWd();
        const int firstPage = first->pageId();
        emit browser.button(0)->close();
        QCOMPARE(browser->tabCount(), 1);
        QVERIFY(browser->currentWebWd() != first);
        QTRY_VERIFY_WITH_TIMEOUT(!first, kWait);
        QVERIFY(!bridge()->pageIds().contains(firstPage));
        QVERIFY(fire(&browser.widget, QStringLiteral("deferredLoadTimer")));
        QCOMPARE(browser->tabCount(), 1);
        QCOMPARE(browser->currentWebWd()->url(), WebBridge::getUrl(WebBridge::kHomePageId));
    }

    // Back past the first page: the sites page in the shared view, the tab
    // titled "All Sites" without an icon.
    void backToBlank()
    {
        Browser browser;
        browser->loadUrl(own("/page.html"), false);
        LinkWebBrowser *tab = browser->currentWebWd();
        QCOMPARE(browser->tabCount(), 2);
        QVERIFY(loaded(tab, "/page.html"));
        QTRY_COMPARE_WITH_TIMEOUT(browser.button(1)->title(), QStringLiteral("page"), kWait);
        browser->tabWidget()->setTabIcon(tab, QIcon(QStringLiteral(":/image/home_menu/Downloading@2x.png")));

        QVERIFY(QMetaObject::invokeMethod(tab, "onBack"));
        QVERIFY(tab->isBlank());
        QCOMPARE(bridge()->currentPage(browser->sharedView()), int(WebBridge::kSitesPageId));
        QCOMPARE(browser.button(1)->findChild<QLabel *>(QStringLiteral("tabtitleLab"))->text(),
                 QStringLiteral("All Sites"));
        QVERIFY(browser.button(1)->findChild<QLabel *>(QStringLiteral("tabIconLab"))->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(browser.button(0)->title() != QString());
    }

    // window.open: into a blank current tab, else a new tab; the host is
    // asked for its sites page either way. A tab opened by an external
    // page has no channel. Many in a row stop at 30 tabs.
    void newWindowsBecomeTabs()
    {
        Browser browser;
        QSignalSpy sitePage(&browser.widget, &MulLinkWebBrowser::switchToSitePage);
        browser->loadUrl(QString(), false);
        browser->loadUrl(own("/page.html"), false);
        LinkWebBrowser *opener = browser->currentWebWd();
        QVERIFY(loaded(opener, "/page.html"));
        // An own page opens windows without a click once it has loaded.
        QVERIFY(ownPageRightsGranted(pageOf(opener)));
        const int tabs = browser->tabCount();

        evaluate(pageOf(opener), QStringLiteral("window.open('/second.html'); true"));
        QTRY_COMPARE_WITH_TIMEOUT(browser->tabCount(), tabs + 1, 30000);
        QCOMPARE(sitePage.count(), 1);
        LinkWebBrowser *opened = browser->currentWebWd();
        QVERIFY(opened != opener);
        QVERIFY(loaded(opened, "/second.html"));
        QVERIFY(!pageOf(opened)->refusesChannel());
        QCOMPARE(bridge()->currentPage(browser->sharedView()), opened->pageId());

        // A blank current tab takes the page.
        browser->loadUrl(QString(), false);
        LinkWebBrowser *blank = browser->currentWebWd();
        evaluate(pageOf(opener), QStringLiteral("window.open('/third.html'); true"));
        QTRY_COMPARE_WITH_TIMEOUT(sitePage.count(), 2, 30000);
        QCOMPARE(browser->tabCount(), tabs + 2);
        QCOMPARE(browser->currentWebWd(), blank);
        QVERIFY(loaded(blank, "/third.html"));

        // An external page's tabs (opened when clicked) get no channel.
        browser->loadUrl(external("/tab-on-click.html"), false);
        LinkWebBrowser *site = browser->currentWebWd();
        QVERIFY(loaded(site, "/tab-on-click.html"));
        QVERIFY(clickCounted(browser->sharedView(), pageOf(site), QPoint(100, 100)));
        QTRY_COMPARE_WITH_TIMEOUT(sitePage.count(), 3, 30000);
        QVERIFY(pageOf(browser->currentWebWd())->refusesChannel());

        // Many at once: never more than 30 tabs. The script returns only
        // when every window is made, which takes long on a busy machine:
        // the tabs are waited for, not the script's answer. Past the cap
        // each window replaces the last tab's page, which is closed: the
        // bridge keeps as many new pages as there are new tabs.
        const QList<int> before = bridge()->pageIds();
        const int free = MulLinkWebBrowser::kMaxTabs - browser->tabCount();
        auto newPages = [&] {
            int count = 0;
            for (int id : bridge()->pageIds())
                count += before.contains(id) ? 0 : 1;
            return count;
        };
        // (An own page: a site's page opens no window without a click.)
        pageOf(opener)->runJavaScript(QStringLiteral("for (var i = 0; i < 40; ++i) window.open('/page.html?' + i);"));
        QTRY_COMPARE_WITH_TIMEOUT(sitePage.count(), 43, 120000);
        QCOMPARE(browser->tabCount(), MulLinkWebBrowser::kMaxTabs);
        QTRY_COMPARE_WITH_TIMEOUT(newPages(), free, 30000);
        for (int id : before)
            QVERIFY(bridge()->pageIds().contains(id));
    }

    // A site's link and click handler to a scheme some desktop program may
    // have registered, clicked by the user: the page reaches no program
    // (neither through the engine's own hand-over nor through the
    // application's desktop opener) and stays where it is.
    void sitePageReachesNoDesktopProgram()
    {
        Browser browser;
        QVERIFY(QTest::qWaitForWindowExposed(&browser.widget, kWait));
        m_desktopOpened.clear();
        QDesktopServices::setUrlHandler(QStringLiteral("songvane-test-scheme"), this, "desktopOpened");
        QList<QUrl> openerCalls;
        set_desktop_url_opener([&openerCalls](const QUrl &url) {
            openerCalls << url;
            return true;
        });
        const auto restore = qScopeGuard([] {
            QDesktopServices::unsetUrlHandler(QStringLiteral("songvane-test-scheme"));
            set_desktop_url_opener({});
        });

        browser->loadUrl(external("/schemes.html"), false);
        LinkWebBrowser *site = browser->currentWebWd();
        QVERIFY(loaded(site, "/schemes.html"));
        LinkWebEnginePage *page = pageOf(site);
        QSignalSpy finished(bridge(), &WebBridge::loadFinished);
        auto endedLoads = [&] {
            int ended = 0;
            for (const QList<QVariant> &args : qAsConst(finished))
                ended += args.at(0).toInt() == site->pageId() ? 1 : 0;
            return ended;
        };
        // The link, then the click handler.
        for (const QPoint &at : {QPoint(100, 100), QPoint(100, 300)}) {
            const int ended = endedLoads();
            QVERIFY(clickCounted(browser->sharedView(), page, at));
            // The engine is done with the address the click asked for.
            QTRY_VERIFY_WITH_TIMEOUT(endedLoads() > ended, 30000);
        }
        QCOMPARE(m_desktopOpened, QList<QUrl>());
        QCOMPARE(openerCalls, QList<QUrl>());
        QCOMPARE(evaluate(page, QStringLiteral("location.pathname + ' ' + window.clicks")).toString(),
                 QStringLiteral("/schemes.html 2"));
    }

    // A site's page opens windows only when clicked: from its load handler
    // it gets none (the engine refuses them at once), neither pop-ups nor
    // tabs; a click gets one pop-up window. Pop-ups open at
    // once are bounded per page; closing one makes room again.
    void sitePageOpensWindowsOnlyWhenClicked()
    {
        Browser browser;
        QVERIFY(QTest::qWaitForWindowExposed(&browser.widget, kWait));
        LinkWebView *view = browser->sharedView();
        auto popups = [view] { return view->findChildren<QMainWindow *>(); };
        QSignalSpy newTabs(bridge(), &WebBridge::createNewWebPage);
        browser->loadUrl(external("/windows.html"), false);
        LinkWebBrowser *site = browser->currentWebWd();
        QVERIFY(loaded(site, "/windows.html"));
        const int tabs = browser->tabCount();
        LinkWebEnginePage *page = pageOf(site);
        QVERIFY(waitFor(page, QStringLiteral("window.loadDone === true")));
        QCOMPARE(evaluate(page, QStringLiteral("JSON.stringify(window.loadOpened)")).toString(),
                 QStringLiteral("[false,false,false,false,false,false,false,false,false,false,false,false]"));
        QCOMPARE(popups().size(), 0);
        QCOMPARE(newTabs.size(), 0);
        QCOMPARE(browser->tabCount(), tabs);

        // A click: one pop-up window over the view, 700 x 580, staying on
        // top, closed with the page.
        QVERIFY(clickCounted(view, page, QPoint(100, 100)));
        QTRY_COMPARE_WITH_TIMEOUT(popups().size(), 1, 30000);
        QMainWindow *popup = popups().first();
        QCOMPARE(popup->size(), QSize(700, 580));
        QVERIFY(popup->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(popup->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(popup->windowTitle().isEmpty());
        QVERIFY(popup->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(evaluate(page, QStringLiteral("window.popups.length")).toInt(), 1);

        // Up to the bound, a pop-up per click; past it, the engine's window
        // is refused (and closed at once), and no pop-up is made.
        const int bound = LinkWebEnginePage::kMaxOpenPopups;
        for (int i = 2; i <= bound; ++i) {
            QVERIFY(clickCounted(view, page, QPoint(100, 100)));
            QTRY_COMPARE_WITH_TIMEOUT(popups().size(), i, 30000);
        }
        QVERIFY(clickCounted(view, page, QPoint(100, 100)));
        QVERIFY(waitFor(page, QStringLiteral("window.popups.length === %1 && !!window.popups[%2] && "
                                             "window.popups[%2].closed === true")
                                  .arg(bound + 1)
                                  .arg(bound)));
        QCOMPARE(popups().size(), bound);

        // A closed pop-up makes room for the next.
        QPointer<QMainWindow> closing = popups().first();
        closing->close();
        QTRY_VERIFY_WITH_TIMEOUT(closing.isNull(), 30000);
        QCOMPARE(popups().size(), bound - 1);
        QVERIFY(clickCounted(view, page, QPoint(100, 100)));
        QTRY_COMPARE_WITH_TIMEOUT(popups().size(), bound, 30000);
        QCOMPARE(newTabs.size(), 0);
        QCOMPARE(browser->tabCount(), tabs);
        qDeleteAll(popups());
    }

    // The windows a site's page opens from clicks count together against
    // the one bound, whatever kind they are: tabs from a link to a new
    // window or from a middle click, and pop-ups. Past it nothing opens;
    // closing one makes room again.
    void sitePageWindowsOfEveryKindShareTheBound()
    {
        Browser browser;
        QVERIFY(QTest::qWaitForWindowExposed(&browser.widget, kWait));
        LinkWebView *view = browser->sharedView();
        auto popups = [view] { return view->findChildren<QMainWindow *>(); };
        QSignalSpy newTabs(bridge(), &WebBridge::createNewWebPage);
        browser->loadUrl(external("/blank-links.html"), false);
        LinkWebBrowser *site = browser->currentWebWd();
        QVERIFY(loaded(site, "/blank-links.html"));
        LinkWebEnginePage *page = pageOf(site);
        const QPoint blankLink(100, 75);
        const QPoint plainLink(100, 225);
        const QPoint popupBlock(100, 375);
        const int tabs = browser->tabCount();
        // Each click on the site's page, the page shown again afterwards.
        const auto clickOnSite = [&](const QPoint &at, Qt::MouseButton button) {
            browser->tabWidget()->setCurrentTabWd(site);
            return QTest::qWaitFor([&] { return bridge()->currentPage(view) == site->pageId(); }, 30000)
                && clickCounted(view, page, at, QStringLiteral("window.clicks"), button);
        };

        QVERIFY(clickOnSite(blankLink, Qt::LeftButton));
        QTRY_COMPARE_WITH_TIMEOUT(newTabs.size(), 1, 30000);
        QVERIFY(clickOnSite(plainLink, Qt::MiddleButton));
        QTRY_COMPARE_WITH_TIMEOUT(newTabs.size(), 2, 30000);
        QVERIFY(clickOnSite(blankLink, Qt::LeftButton));
        QTRY_COMPARE_WITH_TIMEOUT(newTabs.size(), 3, 30000);
        QVERIFY(clickOnSite(popupBlock, Qt::LeftButton));
        QTRY_COMPARE_WITH_TIMEOUT(popups().size(), 1, 30000);
        QCOMPARE(browser->tabCount(), tabs + 3);

        // At the bound no kind opens a window; the middle-clicked link opens
        // where it is, as a plain click would.
        QVERIFY(clickOnSite(blankLink, Qt::LeftButton));
        QVERIFY(clickOnSite(popupBlock, Qt::LeftButton));
        QVERIFY(clickOnSite(plainLink, Qt::MiddleButton));
        QVERIFY(loaded(site, "/third.html"));
        QCOMPARE(newTabs.size(), 3);
        QCOMPARE(browser->tabCount(), tabs + 3);
        QCOMPARE(popups().size(), 1);

        // A closed tab makes room for the next window.
        page->load(QUrl(external("/blank-links.html")));
        QVERIFY(loaded(site, "/blank-links.html"));
        const int closedPage = browser.tab(browser->tabCount() - 1)->pageId();
        QVERIFY(closedPage != site->pageId());
        emit browser.button(browser->tabCount() - 1)->close();
        QCOMPARE(browser->tabCount(), tabs + 2);
        QTRY_VERIFY_WITH_TIMEOUT(!bridge()->pageIds().contains(closedPage), 30000);
        QVERIFY(clickOnSite(blankLink, Qt::LeftButton));
        QTRY_COMPARE_WITH_TIMEOUT(newTabs.size(), 4, 30000);
        qDeleteAll(popups());
    }

    // A click that asks for full screen makes the one window; a second
    // request meanwhile is refused; leaving full screen deletes it.
    void fullScreenRequests()
    {
        Browser browser;
        QVERIFY(QTest::qWaitForWindowExposed(&browser.widget, kWait));
        browser->loadUrl(own("/full.html"), false);
        LinkWebBrowser *tab = browser->currentWebWd();
        QVERIFY(loaded(tab, "/full.html"));
        QTRY_VERIFY_WITH_TIMEOUT(browser->sharedView()->focusProxy(), 30000);
        QTest::mouseClick(browser->sharedView()->focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        QTRY_VERIFY_WITH_TIMEOUT(browser->fullScreenWindow(), 30000);
        QPointer<FullScreenWindow> window = browser->fullScreenWindow();
        QVERIFY(!window->isVisible());
        QVERIFY(waitFor(pageOf(tab), QStringLiteral("window.entered === true")));

        // Another page asks meanwhile: refused, the window stays the same.
        LinkWebView other(nullptr);
        other.resize(400, 300);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other, kWait));
        const int otherId = bridge()->loadUrl(&other, own("/full.html"), true, false);
        QTRY_VERIFY_WITH_TIMEOUT(bridge()->getPage(otherId, false), kWait);
        LinkWebEnginePage *otherPage = bridge()->getPage(otherId, false);
        otherPage->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
        QVERIFY(waitFor(otherPage, QStringLiteral("document.readyState === 'complete' && !!document.getElementById('d')")));
        QTRY_VERIFY_WITH_TIMEOUT(other.focusProxy(), 30000);
        QList<bool> requests; // toggleOn of each request, after the browser saw it
        QMetaObject::Connection seen = connect(bridge(), &WebBridge::fullScreenRequested, this,
                                               [&](QWebEngineFullScreenRequest request) { requests << request.toggleOn(); });
        QTest::mouseClick(other.focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        QTRY_COMPARE_WITH_TIMEOUT(requests, QList<bool>{true}, 30000);
        disconnect(seen);
        QVERIFY(evaluate(otherPage, QStringLiteral("document.fullscreenElement === null && !window.entered")).toBool());
        QCOMPARE(browser->fullScreenWindow(), window.data());

        // Leaving: the window goes.
        evaluate(pageOf(tab), QStringLiteral("document.exitFullscreen(); true"));
        QTRY_VERIFY_WITH_TIMEOUT(!window, 30000);
        QVERIFY(!browser->fullScreenWindow());
        bridge()->closePage(otherId);
    }

    // The shared view lends the clipboard to the application's own pages,
    // never to a site's scripts.
    void clipboardOnlyForOwnPages()
    {
        Browser browser;
        browser->loadUrl(own("/copy.html"), false);
        LinkWebBrowser *ownTab = browser->currentWebWd();
        QVERIFY(loaded(ownTab, "/copy.html"));
        // Granted once the page has reported its load finished.
        QTRY_VERIFY_WITH_TIMEOUT(
            pageOf(ownTab)->settings()->testAttribute(QWebEngineSettings::JavascriptCanAccessClipboard), 30000);
        QVERIFY(evaluate(pageOf(ownTab), QStringLiteral("window.tryCopy()")).toBool());

        browser->loadUrl(external("/copy.html"), false);
        LinkWebBrowser *site = browser->currentWebWd();
        QVERIFY(site != ownTab);
        QVERIFY(loaded(site, "/copy.html"));
        QCOMPARE(bridge()->currentPage(browser->sharedView()), site->pageId());
        QVERIFY(!pageOf(site)->settings()->testAttribute(QWebEngineSettings::JavascriptCanAccessClipboard));
        QVERIFY(!evaluate(pageOf(site), QStringLiteral("window.tryCopy()")).toBool());
        QVERIFY(!browser->sharedView()->settings()->testAttribute(QWebEngineSettings::JavascriptCanAccessClipboard));
    }

    // The parse layout and shutdown reach the current tab; shutdown deletes
    // no tab. The help button is relayed.
    void currentTabOperations()
    {
        Browser browser;
        browser->loadUrl(own("/page.html"), false);
        LinkWebBrowser *tab = browser->currentWebWd();
        QVERIFY(loaded(tab, "/page.html"));
        browser->parseShowFullScreen(true);
        QVERIFY(tab->isParseFullScreen());
        browser->parseShowFullScreen(false);
        QVERIFY(!tab->isParseFullScreen());
        tab->showParseFloatWd(true);
        browser->deleteLaters();
        QVERIFY(!tab->isParseFloatShown());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(browser->tabCount(), 2);
        QCOMPARE(browser->currentWebWd(), tab);

        QSignalSpy help(&browser.widget, &MulLinkWebBrowser::showHelp);
        QTest::mouseClick(tab->findChild<QWidget *>(QStringLiteral("link_helpbtn")), Qt::LeftButton);
        QCOMPARE(help.count(), 1);
        QVERIFY(tab->getHelpBtnRect().isValid());
    }
};

SONGVANE_TEST_MAIN(TestMulLinkWebBrowser)
#include "tst_mullinkwebbrowser.moc"
