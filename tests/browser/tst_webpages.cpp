// The web bridge with a real web engine (SONGVANE_TEST_NEEDS_DISPLAY) and
// the development server's own pages: readiness and held-back scripts end
// to end, the web channel kept to the application's own pages, texts
// reaching the pages unchanged, the hidden player page, page 32769's
// scroll reports, new windows and free addresses, and the user's record
// kept to the own pages.
//
// Every host name resolves to 127.0.0.1 in display tests, so the test
// server is the own script server at "127.0.0.1" and an external site at
// "external.test".
#include "browser/LinkWebBoard.h"
#include "browser/LinkWebEnginePage.h"
#include "browser/LinkWebBrowser.h"
#include "browser/LinkWebView.h"
#include "browser/MulLinkWebBrowser.h"
#include "browser/WebBridge.h"
#include "browser/WebFunctions.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "tests/support/PageScript.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QDir>
#include <QMainWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWheelEvent>

#include <memory>

namespace {

// Looks for the channel's transport, in its first inline script and again
// later, and tries everything it can with whatever it finds: the channel's
// client on it, raw messages, and the events the own pages' relay listens
// to. Reports what it found in window.found (and to its parent frame).
const char kProbePage[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8">
<script>
window.found = [];
window.pending = [];
function attack(transport) {
    try { transport.send(JSON.stringify({ type: 3, id: 0 })); } catch (e) {}
    window.pending.push(transport);
}
function probe(where) {
    if (window.qt && window.qt.webChannelTransport) {
        window.found.push(where);
        attack(window.qt.webChannelTransport);
    }
    try {
        document.dispatchEvent(new CustomEvent('songvane-channel-out', { detail: JSON.stringify({ type: 3, id: 0 }) }));
    } catch (e) {}
}
probe('first inline script');
</script>
<script src="/script/qwebchannel.js"></script>
</head><body>external
<script>
probe('body');
window.pending.forEach(function (transport) {
    new QWebChannel(transport, function (channel) {
        channel.objects.config.setConfigKeyValue('hostile', 'written');
        channel.objects.bridge.notifyWebView(JSON.stringify({ key: 'hostile', value: location.href }));
    });
});
window.probeDone = true;
if (window.parent !== window)
    window.parent.postMessage(JSON.stringify(window.found), '*');
</script></body></html>)";

// An own page holding a frame of an external site.
const char kFrameHostPage[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<script>
window.frameReport = null;
window.addEventListener('message', function (event) { window.frameReport = event.data; });
</script>
<iframe src="%1/probe.html"></iframe></body></html>)";

// An external page that, when clicked, opens an own page in a pop-up and
// probes it while it is still its own blank document.
const char kOpenerPage[] = R"html(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body style="margin:0">
<div style="height:600px" onclick="openAndProbe()">open</div><script>
window.found = [];
window.clicks = 0;
function openAndProbe() {
    window.clicks++;
    var popup = window.open('%1', 'popup', 'width=300,height=200');
    var tries = 0;
    var timer = setInterval(function () {
        try {
            if (popup.qt && popup.qt.webChannelTransport)
                window.found.push('pop-up');
        } catch (e) {}
        if (++tries > 20) { clearInterval(timer); window.probeDone = true; }
    }, 10);
}
</script></body></html>)html";

// An external page with frames of a web address, a data address and a
// blob address of its own; window.frameText(id) reads what a frame shows
// ("other origin" when the page may not look).
const char kFramesPage[] = R"html(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<iframe id="web" src="/plain.html"></iframe>
<iframe id="data" src="data:text/html,<p>data frame</p>"></iframe>
<script>
var blob = URL.createObjectURL(new Blob(['<p>blob frame</p>'], { type: 'text/html' }));
document.write('<iframe id="blob" src="' + blob + '"></iframe>');
window.frameText = function (id) {
    try {
        var document = window.document.getElementById(id).contentDocument;
        return document ? document.body.textContent : 'other origin';
    } catch (e) {
        return 'other origin';
    }
};
</script></body></html>)html";

// An external page with a function of the name the own pages are called
// by, keeping what it is given.
const char kUserInfoProbePage[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><script>
window.got = [];
window.getUserInfo = function () { window.got.push(Array.prototype.slice.call(arguments)); };
</script></body></html>)";

bool waitFor(QWebEnginePage *page, const QString &condition)
{
    return QTest::qWaitFor([&] { return evaluate(page, condition).toBool(); }, 30000);
}

} // namespace

class TestWebPages : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    QString m_own;       // "http://127.0.0.1:PORT"
    QString m_external;  // "http://external.test:PORT"
    LinkWebView *m_view = nullptr;

    WebBridge *bridge() const { return WebBridge::Instance(); }

    QStringList keysSince(const QSignalSpy &spy, int from = 0) const
    {
        QStringList keys;
        for (int i = from; i < spy.size(); ++i)
            keys << spy.at(i).at(0).toString();
        return keys;
    }

    // Waits until `finished`, a spy on the bridge's loadFinished, has seen
    // a load of the page end.
    static bool loadSeen(const QSignalSpy &finished, int pageId)
    {
        return QTest::qWaitFor([&] {
            for (const QList<QVariant> &args : finished)
                if (args.at(0).toInt() == pageId)
                    return true;
            return false;
        }, 60000);
    }

    // Loads the id's table URL into the shown view and waits for the page.
    LinkWebEnginePage *showTablePage(int pageId)
    {
        QSignalSpy finished(bridge(), &WebBridge::loadFinished);
        bridge()->loadUrl(m_view, pageId);
        if (!loadSeen(finished, pageId))
            return nullptr;
        return bridge()->getPage(pageId, false);
    }

    // Waits for an own page's channel and its notification `key`.
    bool ownPageNotified(QSignalSpy &spy, const QString &key)
    {
        return QTest::qWaitFor([&] { return keysSince(spy).contains(key); }, 30000);
    }

private slots:
    void initTestCase()
    {
        installDevServerRoutes(m_server);
        m_server.route("GET", "/probe.html", HttpResponse::text(200, kProbePage, "text/html; charset=utf-8"));
        m_server.route("GET", "/frames.html", HttpResponse::text(200, kFramesPage, "text/html; charset=utf-8"));
        m_server.route("GET", "/userinfo-probe.html",
                       HttpResponse::text(200, kUserInfoProbePage, "text/html; charset=utf-8"));
        m_server.route("GET", "/plain.html",
                       HttpResponse::text(200, "<!DOCTYPE html><html><body><p>plain page</p></body></html>",
                                          "text/html; charset=utf-8"));
        QVERIFY(m_server.listen(true));
        m_own = m_server.url();
        m_external = QStringLiteral("http://external.test:%1").arg(m_server.port());
        m_server.route("GET", "/script/frame-host.html",
                       HttpResponse::text(200, QString::fromLatin1(kFrameHostPage).arg(m_external).toUtf8(),
                                          "text/html; charset=utf-8"));
        m_server.route("GET", "/opener.html",
                       HttpResponse::text(200,
                                          QString::fromLatin1(kOpenerPage)
                                              .arg(m_own + QStringLiteral("/script/download2/#/index"))
                                              .toUtf8(),
                                          "text/html; charset=utf-8"));
        Endpoints::setAllOrigins(m_own);
        qRegisterMetaType<QWebEnginePage *>();
        WebBridge::initWebBridge(nullptr);
        QVERIFY(bridge());
        QCOMPARE(WebBridge::ownPageOrigin(), m_own);
        m_view = new LinkWebView(nullptr);
        m_view->resize(800, 600);
        m_view->show();
    }

    // The bridge takes its pages along.
    void cleanupTestCase()
    {
        delete m_view;
        bridge()->terminationAll();
        delete bridge();
    }

    // Fake host names reach the test server; nothing else is asked.
    void externalHostsReachTheTestServer()
    {
        const int id = bridge()->loadUrl(m_view, m_external + QStringLiteral("/external/"), false, false);
        QSignalSpy finished(bridge(), &WebBridge::loadFinished);
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 60000);
        QCOMPARE(finished.first().at(0).toInt(), id);
        QCOMPARE(finished.first().at(1).toBool(), true);
        QCOMPARE(m_server.requests("/external/").last().header("host"),
                 QStringLiteral("external.test:%1").arg(m_server.port()).toUtf8());
        bridge()->closePage(id);
    }

    // The search page of the development server reports that it is ready;
    // the held-back keyword then runs once, the last one only.
    void searchPageGetsTheLastKeywordOnce()
    {
        QSignalSpy notified(bridge(), &WebBridge::webJsNotify);
        connect(bridge(), &WebBridge::webJsNotify, this, [](const QString &key) {
            if (key == QLatin1String("search_page_ready"))
                WebFunctions::setSearchPageReady(true);
        });
        WebFunctions::setSearchPageReady(false);
        WebFunctions::searchKeyword(QStringLiteral("abc"));
        WebFunctions::searchKeyword(QStringLiteral("xyz"));

        LinkWebEnginePage *page = showTablePage(WebBridge::kSearchPageId);
        QVERIFY(page);
        QVERIFY(ownPageNotified(notified, QStringLiteral("search_page_ready")));
        QVERIFY(waitFor(page, QStringLiteral("window.receivedCalls.some(c => c.name === 'searchResult')")));
        QCOMPARE(evaluate(page, QStringLiteral("JSON.stringify(window.receivedCalls.filter("
                                               "c => c.name === 'searchResult'))"))
                     .toString(),
                 QStringLiteral("[{\"name\":\"searchResult\",\"args\":[\"xyz\"]}]"));
        QVERIFY(WebFunctions::heldBackSearchScript().isEmpty());
    }

    // The own page reaches the configuration through the channel.
    void ownPageReadsAndWritesTheConfiguration()
    {
        LinkWebEnginePage *page = bridge()->getPage(WebBridge::kSearchPageId, false);
        if (!page)
            page = showTablePage(WebBridge::kSearchPageId);
        QVERIFY(page);
        QVERIFY(waitFor(page, QStringLiteral("window.channelReady === true")));
        QSignalSpy changed(Config::Instance(), &Config::configValueChanged);
        evaluate(page, QStringLiteral("config.setConfigKeyValue('k', 'v'); config.readConfigKey('k'); true"));
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 30000);
        QCOMPARE(changed.first().at(0).toString(), QStringLiteral("k"));
        QCOMPARE(changed.first().at(1).toString(), QStringLiteral("v"));
        QCOMPARE(Config::Instance()->getConfigValue(QStringLiteral("k")), QStringLiteral("v"));
        // The page heard the answer too.
        QVERIFY(waitFor(page, QStringLiteral("window.receivedCalls.some(c => c.name === 'configValueChanged' "
                                             "&& c.args[0] === 'k' && c.args[1] === 'v')")));
    }

    // External documents never get the channel: not in their first inline
    // script, not as a frame of an own page, not in a pop-up they open, not
    // in the page of an own page that navigated away; the own page gets it
    // back when the user goes back.
    void channelStaysWithTheOwnPages()
    {
        QSignalSpy notified(bridge(), &WebBridge::webJsNotify);

        // An own page, navigated away to an external site.
        LinkWebEnginePage *page = showTablePage(WebBridge::kHomePageId);
        QVERIFY(page);
        QVERIFY(ownPageNotified(notified, QStringLiteral("home_page_ready")));
        QVERIFY(waitFor(page, QStringLiteral("window.channelReady === true")));
        notified.clear();
        QSignalSpy finished(page, &QWebEnginePage::loadFinished);
        QSignalSpy actions(bridge(), &WebBridge::pageActionChanged);
        auto lastAction = [&actions] {
            int action = -1;
            for (const QList<QVariant> &args : actions)
                if (args.at(0).toInt() == WebBridge::kHomePageId)
                    action = args.at(1).toInt();
            return action;
        };
        bridge()->loadUrl(m_view, WebBridge::kHomePageId, m_external + QStringLiteral("/probe.html"));
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 60000);
        QVERIFY(waitFor(page, QStringLiteral("window.probeDone === true")));
        QCOMPARE(evaluate(page, QStringLiteral("JSON.stringify(window.found)")).toString(), QStringLiteral("[]"));
        QCOMPARE(evaluate(page, QStringLiteral("typeof window.qt")).toString(), QStringLiteral("undefined"));
        QCOMPARE(lastAction(), 2); // it can go back

        // Back on the own page, the channel is there again.
        finished.clear();
        page->triggerAction(QWebEnginePage::Back);
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 60000);
        QVERIFY(ownPageNotified(notified, QStringLiteral("home_page_ready")));
        QTRY_COMPARE_WITH_TIMEOUT(lastAction(), 1, 60000); // it can go forward

        // A frame of an external site inside an own page.
        const int host = bridge()->loadUrl(m_view, m_own + QStringLiteral("/script/frame-host.html"), false, false);
        QTRY_VERIFY_WITH_TIMEOUT(bridge()->getPage(host, false), 60000);
        LinkWebEnginePage *hostPage = bridge()->getPage(host, false);
        QVERIFY(waitFor(hostPage, QStringLiteral("typeof window.frameReport === 'string'")));
        QCOMPARE(evaluate(hostPage, QStringLiteral("window.frameReport")).toString(), QStringLiteral("[]"));

        // An external page opening an own page in a pop-up.
        const QList<int> before = bridge()->pageIds();
        const int opener = bridge()->loadUrl(m_view, m_external + QStringLiteral("/opener.html"), false, false);
        QTRY_VERIFY_WITH_TIMEOUT(bridge()->getPage(opener, false), 60000);
        LinkWebEnginePage *openerPage = bridge()->getPage(opener, false);
        QVERIFY(waitFor(openerPage, QStringLiteral("document.readyState === 'complete' && !!window.found")));
        QVERIFY(clickCounted(m_view, openerPage, QPoint(100, 100)));
        QVERIFY(waitFor(openerPage, QStringLiteral("window.probeDone === true")));
        QCOMPARE(evaluate(openerPage, QStringLiteral("JSON.stringify(window.found)")).toString(),
                 QStringLiteral("[]"));
        int popupId = -1;
        for (int id : bridge()->pageIds())
            if (!before.contains(id) && id != opener)
                popupId = id;
        QVERIFY(popupId != -1);
        LinkWebEnginePage *popup = bridge()->getPage(popupId, false);
        QVERIFY(popup->refusesChannel());
        QVERIFY(waitFor(popup, QStringLiteral("document.readyState === 'complete' && !!window.receivedCalls")));
        QCOMPARE(evaluate(popup, QStringLiteral("typeof window.qt")).toString(), QStringLiteral("undefined"));
        QCOMPARE(evaluate(popup, QStringLiteral("window.channelReady")).toBool(), false);

        // A sentinel through the own page: everything sent before it has
        // arrived by then.
        evaluate(page, QStringLiteral("bridge.notifyWebView(JSON.stringify({key: 'sentinel', value: 1})); true"));
        QVERIFY(ownPageNotified(notified, QStringLiteral("sentinel")));
        QVERIFY(!keysSince(notified).contains(QStringLiteral("hostile")));
        QCOMPARE(Config::Instance()->getConfigValue(QStringLiteral("hostile")), QString());
        // The pop-up of the external page sent nothing: only the own home
        // page's readiness came.
        QCOMPARE(keysSince(notified).count(QStringLiteral("home_page_ready")), 1);

        // Closing the pop-up takes its page along.
        qDeleteAll(m_view->findChildren<QMainWindow *>());
        QVERIFY(!bridge()->pageIds().contains(popupId));
        bridge()->closePage(host);
        bridge()->closePage(opener);
    }

    // The user's record, account token included, reaches the sites block
    // and the help page only while they show an own document: not an
    // external page shown under the help page's id.
    void userRecordOnlyForOwnPages()
    {
        WebFunctions::setSitesPageReady(true);
        LinkWebEnginePage *block = showTablePage(WebBridge::kSitesBlockPageId);
        QVERIFY(block);
        QVERIFY(waitFor(block, QStringLiteral("!!window.receivedCalls")));
        bridge()->loadUrl(m_view, WebBridge::kHelpPageId, m_external + QStringLiteral("/userinfo-probe.html"));
        LinkWebEnginePage *help = bridge()->getPage(WebBridge::kHelpPageId, false);
        QVERIFY(help);
        QVERIFY(waitFor(help, QStringLiteral("document.readyState === 'complete' && !!window.got")));

        QList<QPair<int, QString>> sent;
        const QMetaObject::Connection capture =
            connect(bridge(), &WebBridge::toRunJs, this,
                    [&sent](int pageId, const QString &script) { sent.append({pageId, script}); });
        const QString record = QStringLiteral("{\"name\":\"Ann\",\"token\":\"secret-token\"}");
        WebFunctions::sitesPageSetUserInfo(record);
        const QString userInfoCalls =
            QStringLiteral("JSON.stringify(window.receivedCalls.filter(c => c.name === 'getUserInfo'))");
        QVERIFY(waitFor(block, QStringLiteral("window.receivedCalls.some(c => c.name === 'getUserInfo')")));
        QCOMPARE(evaluate(block, userInfoCalls).toString(),
                 QStringLiteral("[{\"name\":\"getUserInfo\",\"args\":[%1]}]").arg(record));
        // The page showing the external document is not even sent the
        // script (its renderer would hold the token), and got nothing.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().first, WebBridge::kSitesBlockPageId);
        QCOMPARE(evaluate(help, QStringLiteral("JSON.stringify(window.got)")).toString(), QStringLiteral("[]"));

        // A text that is no JSON arrives as one text.
        evaluate(block, QStringLiteral("window.receivedCalls.length = 0; true"));
        WebFunctions::sitesPageSetUserInfo(QStringLiteral("Ann');x('"));
        QVERIFY(waitFor(block, QStringLiteral("window.receivedCalls.some(c => c.name === 'getUserInfo')")));
        QCOMPARE(evaluate(block, userInfoCalls).toString(),
                 QStringLiteral("[{\"name\":\"getUserInfo\",\"args\":[\"Ann');x('\"]}]"));
        disconnect(capture);

        // Back on its own page, the help page gets the record as well.
        help = showTablePage(WebBridge::kHelpPageId);
        QVERIFY(help);
        QVERIFY(waitFor(help, QStringLiteral("!!window.receivedCalls")));
        WebFunctions::sitesPageSetUserInfo(record);
        QVERIFY(waitFor(help, QStringLiteral("window.receivedCalls.some(c => c.name === 'getUserInfo')")));
        QCOMPARE(evaluate(help, userInfoCalls).toString(),
                 QStringLiteral("[{\"name\":\"getUserInfo\",\"args\":[%1]}]").arg(record));
        WebFunctions::setSitesPageReady(false);
        bridge()->closePage(WebBridge::kHelpPageId);
        bridge()->closePage(WebBridge::kSitesBlockPageId);
    }

    // Texts reach the pages as they were given, through every quoting, and
    // nothing of them runs as code: in the own pages and in the player.
    void textsArriveUnchanged()
    {
        const QStringList texts{QStringLiteral("'"), QStringLiteral("\""), QStringLiteral("\\"),
                                QStringLiteral("line\nbreak"), QStringLiteral("%2"), QStringLiteral("%1 %2 %3"),
                                QStringLiteral("</script>"), QStringLiteral("');alert(1);('"),
                                QStringLiteral("\");alert(1);(\""), QString(QChar(0x2028))};
        LinkWebEnginePage *search = bridge()->getPage(WebBridge::kSearchPageId, false);
        if (!search)
            search = showTablePage(WebBridge::kSearchPageId);
        LinkWebEnginePage *home = bridge()->getPage(WebBridge::kHomePageId, false);
        if (!home)
            home = showTablePage(WebBridge::kHomePageId);
        QVERIFY(search && home);
        for (LinkWebEnginePage *page : {search, home}) {
            QVERIFY(waitFor(page, QStringLiteral("!!window.receivedCalls")));
            evaluate(page, QStringLiteral("window.injected = 0; window.alert = function () { window.injected++; }; "
                                          "window.receivedCalls.length = 0; true"));
        }
        WebFunctions::setSearchPageReady(true);
        bridge()->setShowCurrentPageHistory(WebBridge::kSearchPageId, false);

        const QString lastArgs = QStringLiteral("JSON.stringify(window.receivedCalls.length ? "
                                                "window.receivedCalls[window.receivedCalls.length - 1] : null)");
        auto call = [](const QString &name, const QJsonArray &args) {
            return QJsonObject{{"name", name}, {"args", args}};
        };
        auto arrives = [&](LinkWebEnginePage *page, const QJsonObject &expected) {
            return QTest::qWaitFor(
                [&] { return QJsonDocument::fromJson(evaluate(page, lastArgs).toString().toUtf8()).object() == expected; },
                30000);
        };
        for (const QString &text : texts) {
            WebFunctions::searchKeyword(text);
            QVERIFY2(arrives(search, call("searchResult", {text})), qPrintable(text));
            WebFunctions::setDownloadLocation(text);
            QVERIFY2(arrives(search, call("downloadLocation", {text})), qPrintable(text));
            WebFunctions::setChangeLocation(text, 9);
            QVERIFY2(arrives(search, call("changeLocation", {text, 9})), qPrintable(text));
            WebBridge::collectGaEvent(12, text);
            QVERIFY2(arrives(home, call("gtagClientEvent", {text, "language", "surface"})), qPrintable(text));
            bridge()->changeLanguage(text);
            QVERIFY2(arrives(home, call("languageChange", {text})), qPrintable(text));
        }
        bridge()->changeLanguage(QStringLiteral("en"));
        QCOMPARE(evaluate(search, QStringLiteral("window.injected")).toInt(), 0);
        QCOMPARE(evaluate(home, QStringLiteral("window.injected")).toInt(), 0);

        // The hidden player page, our own play.html.
        QSignalSpy finished(bridge(), &WebBridge::loadFinished);
        bridge()->loadUrl(nullptr, WebBridge::kPlayerPageId);
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 60000);
        QCOMPARE(finished.first().at(0).toInt(), WebBridge::kPlayerPageId);
        QCOMPARE(finished.first().at(1).toBool(), true);
        LinkWebEnginePage *player = bridge()->getPage(WebBridge::kPlayerPageId, false);
        QCOMPARE(evaluate(player, QStringLiteral("typeof window.setVideoData")).toString(), QStringLiteral("function"));
        QCOMPARE(evaluate(player, QStringLiteral("typeof window.qt")).toString(), QStringLiteral("undefined"));
        evaluate(player, QStringLiteral("window.injected = 0; window.alert = function () { window.injected++; }; true"));
        QStringList markups = texts;
        markups << QStringLiteral("<img src=x onerror=\"alert(1)\"><script>alert(1)</script>")
                << QStringLiteral("<p title='it\\'s'>a \\ b\nc</p></script><script>alert(1)</script>")
                << QString(1024 * 1024, QLatin1Char('\''));
        for (const QString &markup : markups) {
            bridge()->playOnline(markup);
            QVERIFY2(QTest::qWaitFor([&] { return evaluate(player, QStringLiteral("window.videoData")).toString() == markup; },
                                     30000),
                     qPrintable(markup.left(40)));
        }
        // An embed's frame is taken over with its address only.
        bridge()->playOnline(QStringLiteral("<iframe src=\"https://video.example/embed/1\" onload=\"alert(1)\"></iframe>"));
        QVERIFY(waitFor(player, QStringLiteral("!!document.querySelector('#player iframe')")));
        QCOMPARE(evaluate(player, QStringLiteral("document.querySelector('#player iframe').src")).toString(),
                 QStringLiteral("https://video.example/embed/1"));
        QCOMPARE(evaluate(player, QStringLiteral("document.querySelector('#player iframe').getAttribute('onload')")),
                 QVariant());
        bridge()->playOnline(QString());
        QVERIFY(waitFor(player, QStringLiteral("document.getElementById('player').childElementCount === 0")));
        QCOMPARE(evaluate(player, QStringLiteral("window.injected")).toInt(), 0);
    }

    // The preview script exactly as the bridge sends it to the player page,
    // run in a page of the test's own whose setVideoData only keeps what it
    // is given: every markup arrives whole as one argument, and no part of
    // it runs as script.
    void previewScriptInAPageOfOurOwn()
    {
        QWebEnginePage page;
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.setHtml(QStringLiteral("<!DOCTYPE html><html><body><script>"
                                    "window.received = []; window.injected = 0;"
                                    "window.alert = function () { window.injected++; };"
                                    "window.setVideoData = function () {"
                                    " window.received.push(Array.prototype.slice.call(arguments)); };"
                                    "</script></body></html>"));
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 60000);
        QVERIFY(loaded.first().first().toBool());

        QStringList scripts;
        const QMetaObject::Connection capture =
            connect(bridge(), &WebBridge::toRunJs, this, [&scripts](int pageId, const QString &script) {
                if (pageId == WebBridge::kPlayerPageId)
                    scripts << script;
            });
        const QStringList markups{
            QStringLiteral("<p title='it\\'s'>a \\ b\nc</p></script><script>alert(1)</script>"),
            QStringLiteral("'); alert(2); ('"),
            QStringLiteral("\\'); alert(3); //"),
            QStringLiteral("line\r\nbreaks\u2028and\u2029separators"),
            QString(),
        };
        for (const QString &markup : markups)
            bridge()->playOnline(markup);
        disconnect(capture);
        QCOMPARE(scripts.size(), markups.size());
        for (const QString &script : qAsConst(scripts))
            evaluate(&page, script + QStringLiteral(";\ntrue"));

        QCOMPARE(evaluate(&page, QStringLiteral("window.received.length")).toInt(), markups.size());
        for (int i = 0; i < markups.size(); ++i) {
            QCOMPARE(evaluate(&page, QStringLiteral("window.received[%1].length").arg(i)).toInt(), 1);
            QCOMPARE(evaluate(&page, QStringLiteral("window.received[%1][0]").arg(i)).toString(), markups.at(i));
        }
        QCOMPARE(evaluate(&page, QStringLiteral("window.injected")).toInt(), 0);
    }

    // A board given only a page id loads the id's table URL.
    void boardLoadsTheTableUrl()
    {
        LinkWebBoard board;
        board.resize(600, 400);
        board.show();
        QSignalSpy loaded(&board, &LinkWebBoard::loadFinished);
        board.loadUrl(WebBridge::kSitesPageId);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 60000);
        QCOMPARE(board.currentPageId(), WebBridge::kSitesPageId);
        QCOMPARE(bridge()->currentPage(board.view()), WebBridge::kSitesPageId);
        const QString url = bridge()->url(WebBridge::kSitesPageId).toString();
        QVERIFY2(url.startsWith(m_own + QStringLiteral("/script/download2/#/index?language=en&dt=")), qPrintable(url));
        QVERIFY(board.view()->isVisible());
        board.closeCurrentPage();
        QVERIFY(!bridge()->pageIds().contains(WebBridge::kSitesPageId));
    }

    // A board's page handed over for its first use is neither made nor
    // loaded before it: a script for it, or the board's first show, makes
    // and loads it, and every script asked for until the load has finished
    // runs in the loaded page, in the order asked.
    void firstUseLoadsThePageAndDeliversWhatWaited_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("a script") << false;
        QTest::newRow("the board's first show") << true;
    }

    void firstUseLoadsThePageAndDeliversWhatWaited()
    {
        QFETCH(bool, shown);
        const int pageId = WebBridge::kSitesBlockPageId;
        LinkWebBoard board;
        board.resize(600, 400);
        QSignalSpy finished(bridge(), &WebBridge::loadFinished);
        board.loadUrlOnFirstUse(pageId);
        QVERIFY(!bridge()->getPage(pageId, false));
        QVERIFY(bridge()->isWaitingForFirstUse(pageId));
        QCOMPARE(board.currentPageId(), -1);
        if (shown) {
            board.show();
            QVERIFY(bridge()->getPage(pageId, false));
        }
        bridge()->runJs(pageId, QStringLiteral("window.countryInfo('de');"));
        bridge()->runJs(pageId, QStringLiteral("window.progress(5)"));
        LinkWebEnginePage *page = bridge()->getPage(pageId, false);
        QVERIFY(page);
        QVERIFY(!bridge()->isWaitingForFirstUse(pageId));
        QCOMPARE(board.currentPageId(), pageId);
        QVERIFY(loadSeen(finished, pageId));
        QVERIFY2(page->url().toString().startsWith(m_own + QStringLiteral("/script/download2/#/index?")),
                 qPrintable(page->url().toString()));
        const QString calls = QStringLiteral(
            "JSON.stringify(window.receivedCalls.filter(c => c.name === 'countryInfo' || c.name === 'progress'))");
        QVERIFY(waitFor(page, QStringLiteral("window.receivedCalls.length >= 2")));
        QCOMPARE(evaluate(page, calls).toString(),
                 QStringLiteral("[{\"name\":\"countryInfo\",\"args\":[\"de\"]},"
                                "{\"name\":\"progress\",\"args\":[5]}]"));
        board.closeCurrentPage();
        QVERIFY(!bridge()->pageIds().contains(pageId));
    }

    // A page made on its first use hears of the changes of language and of
    // the adult filter broadcast while it waited, as a page loaded at once
    // would have: the latest of each, in the order they went out, once it
    // has loaded. What the pages were told before it began to wait, and a
    // broadcast that repeats what they have, it does not get. The site
    // browser's first tab, made at its first show, hears what changed
    // since the browser was made.
    void pageMadeLateHearsTheChangesItMissed_data()
    {
        QTest::addColumn<QStringList>("broadcasts");
        QTest::addColumn<bool>("siteBrowser");
        QTest::addColumn<QString>("heard");
        // Before each row the pages have "en" and the adult filter on.
        const QStringList rows[][2] = {
            {{"language de"}, {"languageChange(de)"}},
            {{"adult off"}, {"hideAdult(false)"}},
            {{"language de", "adult off", "language fr"}, {"hideAdult(false)", "languageChange(fr)"}},
            {{"adult off", "language de", "adult on"}, {"languageChange(de)", "hideAdult(true)"}},
            {{"language de", "language en"}, {"languageChange(en)"}},
            {{"language en", "adult on"}, {}},
            {{}, {}},
        };
        for (bool siteBrowser : {false, true}) {
            for (const auto &row : rows) {
                const QString name = (siteBrowser ? QStringLiteral("first tab: ") : QStringLiteral("board: "))
                    + (row[0].isEmpty() ? QStringLiteral("nothing") : row[0].join(QStringLiteral(", ")));
                QTest::newRow(qPrintable(name)) << row[0] << siteBrowser << row[1].join(QLatin1Char(' '));
            }
        }
    }

    void pageMadeLateHearsTheChangesItMissed()
    {
        QFETCH(QStringList, broadcasts);
        QFETCH(bool, siteBrowser);
        QFETCH(QString, heard);

        // Told before the page waits: a page loaded then would have heard it
        // too, before its own load.
        bridge()->changeLanguage(QStringLiteral("ja"));
        bridge()->hideAdult(false);
        bridge()->changeLanguage(QStringLiteral("en"));
        bridge()->hideAdult(true);

        const int boardPage = WebBridge::kSitesBlockPageId;
        LinkWebBoard board;
        board.resize(600, 400);
        std::unique_ptr<MulLinkWebBrowser> browser;
        int pageId = boardPage;
        // The next row finds no page of this one, whatever happens here.
        const auto closePage = qScopeGuard([&] {
            if (browser && browser->currentWebWd())
                browser->currentWebWd()->stop();
            browser.reset();
            bridge()->closePage(pageId);
            bridge()->changeLanguage(QStringLiteral("en"));
        });
        if (siteBrowser) {
            browser = std::make_unique<MulLinkWebBrowser>();
            browser->resize(800, 600);
        } else {
            board.loadUrlOnFirstUse(boardPage);
        }
        for (const QString &broadcast : broadcasts) {
            const QStringList words = broadcast.split(QLatin1Char(' '));
            if (words.first() == QLatin1String("language"))
                bridge()->changeLanguage(words.last());
            else
                bridge()->hideAdult(words.last() == QLatin1String("on"));
        }

        QSignalSpy finished(bridge(), &WebBridge::loadFinished);
        if (siteBrowser) {
            browser->show();
            QVERIFY(browser->currentWebWd());
            pageId = browser->currentWebWd()->pageId();
        } else {
            board.show();
        }
        LinkWebEnginePage *page = bridge()->getPage(pageId, false);
        QVERIFY(page);
        QVERIFY(loadSeen(finished, pageId));
        QVERIFY2(page->url().toString().startsWith(m_own + QStringLiteral("/script/download2/#/index?")),
                 qPrintable(page->url().toString()));
        // Run after the load, this script finds whatever was delivered
        // with it.
        QCOMPARE(evaluate(page, QStringLiteral("window.receivedCalls.filter(c => c.name === 'languageChange' || "
                                               "c.name === 'hideAdult').map(c => c.name + '(' + c.args.join() + ')')"
                                               ".join(' ')"))
                     .toString(),
                 heard);
    }

    // A script for a page nobody made makes no page; it runs in the page
    // when something makes it, before anything else.
    void scriptWaitsForAPageNobodyMade()
    {
        const int pageId = WebBridge::kPlaylistPageId;
        bridge()->runJs(pageId, QStringLiteral("window.heldMarker = 'first';"));
        bridge()->runJs(pageId, QStringLiteral("window.heldMarker += ', second';"));
        QVERIFY(!bridge()->getPage(pageId, false));
        QVERIFY(!bridge()->pageIds().contains(pageId));
        QWebEngineView view;
        bridge()->setCurrentWebPage(&view, pageId);
        LinkWebEnginePage *page = bridge()->getPage(pageId, false);
        QVERIFY(page);
        QCOMPARE(evaluate(page, QStringLiteral("window.heldMarker")).toString(), QStringLiteral("first, second"));
        bridge()->closePage(pageId);
    }

    // Written out "\u003d" and "\u0026" of a free address are "=" and "&".
    void freeAddressQuery()
    {
        const int id = bridge()->loadUrl(m_view, m_own + QStringLiteral("/plain.html?a\\u003d1\\u0026b\\u003d2"),
                                         false, true);
        QVERIFY(id >= 0x10000004);
        QVERIFY(m_server.waitForRequests(QStringLiteral("/plain.html")));
        QCOMPARE(m_server.requests(QStringLiteral("/plain.html")).last().target, QByteArray("/plain.html?a=1&b=2"));
        QCOMPARE(bridge()->currentPage(m_view), id);
        bridge()->closePage(id);
    }

    // The sites block of the music home page reports wheel events.
    void sitesBlockReportsScrolling()
    {
        LinkWebEnginePage *page = showTablePage(WebBridge::kSitesBlockPageId);
        QVERIFY(page);
        QVERIFY(waitFor(page, QStringLiteral("typeof QWebChannel === 'function'")));
        QSignalSpy scrolled(bridge(), &WebBridge::sPageScrolled);
        QTRY_VERIFY_WITH_TIMEOUT(m_view->focusProxy(), 30000);
        const QPointF centre(m_view->width() / 2.0, m_view->height() / 2.0);
        QVERIFY(QTest::qWaitFor(
            [&] {
                QWheelEvent wheel(centre, QPointF(m_view->mapToGlobal(centre.toPoint())), QPoint(), QPoint(0, -120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(m_view->focusProxy(), &wheel);
                return QTest::qWaitFor([&] { return !scrolled.isEmpty(); }, 1000);
            },
            30000));
        QCOMPARE(scrolled.first().at(0).toInt(), -1);
    }

    // A page navigates its frames to web addresses only: a data or blob
    // address a site's script names leaves the frame empty.
    void framesShowOnlyWebAddresses()
    {
        const int id = bridge()->loadUrl(m_view, m_external + QStringLiteral("/frames.html"), false, false);
        QTRY_VERIFY_WITH_TIMEOUT(bridge()->getPage(id, false), 60000);
        LinkWebEnginePage *page = bridge()->getPage(id, false);
        // Complete once every frame is done, loaded or refused.
        QVERIFY(waitFor(page, QStringLiteral("document.readyState === 'complete' && !!window.frameText")));
        QCOMPARE(evaluate(page, QStringLiteral("['web', 'data', 'blob'].map(window.frameText).join(' | ')")).toString(),
                 QStringLiteral("plain page |  | "));
        bridge()->closePage(id);
    }

    // New windows: a tab request of a page becomes a registered page for
    // the site browser; a dialog request, and every request of page 1024,
    // a 700 x 580 pop-up that window.close() closes.
    void newWindows()
    {
        const int id = bridge()->loadUrl(m_view, m_own + QStringLiteral("/plain.html"), false, false);
        QTRY_VERIFY_WITH_TIMEOUT(bridge()->getPage(id, false), 60000);
        LinkWebEnginePage *page = bridge()->getPage(id, false);
        QVERIFY(waitFor(page, QStringLiteral("document.readyState === 'complete'")));
        // An own page opens windows without a click once it has loaded.
        QVERIFY(ownPageRightsGranted(page));

        QSignalSpy tabs(bridge(), &WebBridge::createNewWebPage);
        evaluate(page, QStringLiteral("window.open('/plain.html'); true"));
        QTRY_COMPARE_WITH_TIMEOUT(tabs.size(), 1, 30000);
        auto *tab = qobject_cast<LinkWebEnginePage *>(tabs.first().first().value<QWebEnginePage *>());
        QVERIFY(tab);
        QVERIFY(bridge()->pageIds().contains(tab->getPageId()));
        QVERIFY(tab->getPageId() > id);
        QVERIFY(!tab->refusesChannel()); // opened by an own page
        QVERIFY(m_view->findChildren<QMainWindow *>().isEmpty());

        evaluate(page, QStringLiteral("window.open('/plain.html', 'dialog', 'width=300,height=200'); true"));
        QTRY_COMPARE_WITH_TIMEOUT(m_view->findChildren<QMainWindow *>().size(), 1, 30000);
        QMainWindow *popup = m_view->findChildren<QMainWindow *>().first();
        QCOMPARE(popup->size(), QSize(700, 580));
        QVERIFY(popup->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(popup->windowTitle().isEmpty());
        auto *popupView = qobject_cast<QWebEngineView *>(popup->centralWidget());
        QVERIFY(popupView);
        auto *popupPage = qobject_cast<LinkWebEnginePage *>(popupView->page());
        QVERIFY(popupPage);
        const int popupId = popupPage->getPageId();
        QVERIFY(bridge()->pageIds().contains(popupId));
        QVERIFY(waitFor(popupPage, QStringLiteral("document.readyState === 'complete'")));
        QPointer<QMainWindow> closing = popup;
        evaluate(popupPage, QStringLiteral("window.close(); true"));
        QTRY_VERIFY_WITH_TIMEOUT(closing.isNull(), 30000);
        QVERIFY(!bridge()->pageIds().contains(popupId));
        QCOMPARE(tabs.size(), 1);

        // Page 1024 opens every window as a pop-up.
        bridge()->closePage(id);
        bridge()->loadUrl(m_view, WebBridge::kFullFramePageId, m_own + QStringLiteral("/plain.html"));
        LinkWebEnginePage *frame = bridge()->getPage(WebBridge::kFullFramePageId, false);
        QVERIFY(waitFor(frame, QStringLiteral("document.readyState === 'complete' && !!document.querySelector('p')")));
        QVERIFY(ownPageRightsGranted(frame));
        evaluate(frame, QStringLiteral("window.open('/plain.html'); true"));
        QTRY_COMPARE_WITH_TIMEOUT(m_view->findChildren<QMainWindow *>().size(), 1, 30000);
        QCOMPARE(tabs.size(), 1);
        qDeleteAll(m_view->findChildren<QMainWindow *>());
        bridge()->closePage(WebBridge::kFullFramePageId);
        bridge()->closePage(tab->getPageId());
    }

    // A page's HTML goes to "a.html" in the temporary folder, not into the
    // working folder.
    void htmlGoesToTheTemporaryFolder()
    {
        QTemporaryDir temporary;
        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporary.path()));
        const int id = bridge()->loadUrl(m_view, m_own + QStringLiteral("/plain.html"), false, false);
        QTRY_VERIFY_WITH_TIMEOUT(bridge()->getPage(id, false), 60000);
        QVERIFY(waitFor(bridge()->getPage(id, false), QStringLiteral("!!document.querySelector('p')")));
        bridge()->toHtml(id, QStringLiteral("ignored"));
        const QString written = QDir(temporary.path()).filePath(QStringLiteral("a.html"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(written), 30000);
        QFile file(written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("plain page"));
        QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("a.html"))));
        if (oldTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
        bridge()->closePage(id);
    }
};

SONGVANE_TEST_MAIN(TestWebPages)
#include "tst_webpages.moc"
