// A tab of the site browser over a real web engine (SONGVANE_TEST_NEEDS_DISPLAY)
// and the test server: typed text turned into addresses, the address field,
// back to blank, the parse button on and off the own script server's host,
// the shake 5 s after a load, the parse button's three outcomes, the tip
// bubble and the parse panel's geometry, the log-in invitation 3 s after a
// YouTube or TikTok page, the product page rule once per change, and tabs
// closed before their timers fire.
//
// Every host name resolves to 127.0.0.1: the own script server is
// "127.0.0.1", sites are "external.test", "youtube.test" and
// "tiktok-youtube.test" on the test server's port. Timers are fired early
// by name; no test waits for them.
#include "browser/LinkWebBrowser.h"
#include "browser/LinkWebEnginePage.h"
#include "browser/LinkWebView.h"
#include "browser/TabWidget.h"
#include "browser/WebBridge.h"
#include "browser/WebParseWd.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "core/LinkTranslatorManage.h"
#include "app/Startup.h"
#include "engine/Quarrioutil.h"
#include "mainwindow/Pages.h"
#include "tests/core/BrandFolder.h"
#include "tests/support/PageScript.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "widgets/ArrowWidget.h"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

const char kPlainPage[] = "<!DOCTYPE html><html><head><title>%1</title></head><body><p>%1</p></body></html>";

// A site page with a TikTok-style sign-in button and a YouTube-style
// sign-in link.
const char kSignInPage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>site</title></head><body>\n"
    "<div><button id=\"top-header-login-button\">Sign in</button></div>\n"
    "<div><a aria-label=\"Sign in\" href=\"https://accounts.example/ServiceLogin?continue=x\">Sign in</a></div>\n"
    "</body></html>";

const char kClosingPage[] = R"(<!DOCTYPE html><html><head><title>closing</title>
<script>window.close();</script></head><body>closing</body></html>)";

// The download library's answer: "/playlist?" links are lists.
int fakeIsSearchlistUrl(const char *url)
{
    return QByteArray(url).contains("/playlist?") ? 1 : 0;
}

// Fires every pending timer of that name among the object's children.
bool fire(QObject *owner, const QString &name)
{
    const QList<QTimer *> timers = owner->findChildren<QTimer *>(name);
    for (QTimer *timer : timers)
        timer->start(0);
    return !timers.isEmpty() && QTest::qWaitFor([&] { return owner->findChildren<QTimer *>(name).isEmpty(); }, 5000);
}

QJsonObject brandTable(const QString &kind)
{
    QFile file(QStringLiteral(":/config/%1_songvane.json").arg(kind));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool loadBrand(const QJsonObject &urlMembers)
{
    BrandFolder folder;
    QJsonObject url = brandTable(QStringLiteral("url"));
    for (auto it = urlMembers.begin(); it != urlMembers.end(); ++it)
        url.insert(it.key(), it.value());
    return folder.write(QStringLiteral("info"), QJsonDocument(brandTable(QStringLiteral("info"))).toJson())
        && folder.write(QStringLiteral("color"), QJsonDocument(brandTable(QStringLiteral("color"))).toJson())
        && folder.write(QStringLiteral("url"), QJsonDocument(url).toJson()) && InitSkin(folder.path());
}

// Texts of the tab in another language, with apostrophes and markers.
class Translation : public QTranslator
{
public:
    QMap<QString, QString> texts;
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (QLatin1String(context) != QLatin1String("LinkWebBrowser"))
            return QString();
        return texts.value(QString::fromUtf8(sourceText));
    }
    bool isEmpty() const override { return false; }
};

// Records the addresses handed to the system browser.
class Opened : public QObject
{
    Q_OBJECT
public:
    QStringList urls;
public slots:
    void openUrl(const QUrl &url) { urls << url.toString(); }
};

// A site browser as the tabs expect it: the tab container (whose parent is
// the browser) and the shared view below the address row; tabs are made
// last, so their floating widgets lie over the view.
struct SiteBrowser
{
    QWidget site;
    TabWidget *tabs = nullptr;
    LinkWebView *view = nullptr;

    SiteBrowser()
    {
        site.resize(900, 640);
        tabs = new TabWidget(&site);
        tabs->setGeometry(0, 0, 900, 640);
        view = new LinkWebView(&site);
        view->setGeometry(0, 38 + 45, 900, 640 - 38 - 45);
        site.show();
    }
    ~SiteBrowser()
    {
        for (int i = 0; i < tabs->count(); ++i) {
            if (auto *tab = qobject_cast<LinkWebBrowser *>(tabs->getTabWidget(i)))
                tab->stop();
        }
    }
    LinkWebBrowser *newTab()
    {
        auto *tab = new LinkWebBrowser(view, nullptr, tabs);
        tabs->addNewTab(tab);
        return tab;
    }
};

} // namespace

class TestLinkWebBrowser : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    QString m_own;        // the own script server's host: "http://127.0.0.1:PORT"
    QString m_external;   // "http://external.test:PORT"

    WebBridge *bridge() const { return WebBridge::Instance(); }

    QString site(const QString &host, const QString &path) const
    {
        return QStringLiteral("http://%1:%2%3").arg(host).arg(m_server.port()).arg(path);
    }

    // Loads into the tab and waits for the load of its page.
    bool loadAndWait(LinkWebBrowser *tab, const QString &url)
    {
        QSignalSpy finished(bridge(), &WebBridge::loadFinished);
        const int id = tab->loadUrl(url);
        // The shake comes 5 s after the call, on a slow run before the page
        // has loaded: held here, the tests fire it themselves.
        for (QTimer *shake : tab->findChildren<QTimer *>(QStringLiteral("shakeTimer")))
            shake->stop();
        return QTest::qWaitFor([&] {
            for (const QList<QVariant> &args : finished) {
                if (args.at(0).toInt() == id)
                    return true;
            }
            return false;
        }, 60000);
    }

    QLineEdit *addressField(LinkWebBrowser *tab) const
    {
        return tab->findChild<QLineEdit *>(QStringLiteral("llink_input"));
    }
    QPushButton *button(LinkWebBrowser *tab, const char *name) const
    {
        return tab->findChild<QPushButton *>(QLatin1String(name));
    }

private slots:
    void initTestCase()
    {
        // The list question reaches the test's wrappers as start-up wires it.
        connectCoreToDownloadLibrary();
        m_server.route("GET", "/page.html", HttpResponse::text(200, QByteArray(kPlainPage).replace("%1", "page"),
                                                                "text/html; charset=utf-8"));
        m_server.route("GET", "/second.html", HttpResponse::text(200, QByteArray(kPlainPage).replace("%1", "second"),
                                                                  "text/html; charset=utf-8"));
        m_server.route("GET", "/recommend.html",
                       HttpResponse::text(200, QByteArray(kPlainPage).replace("%1", "recommend"),
                                          "text/html; charset=utf-8"));
        m_server.route("GET", "/other.html", HttpResponse::text(200, QByteArray(kPlainPage).replace("%1", "other"),
                                                                 "text/html; charset=utf-8"));
        m_server.route("GET", "/signin.html", HttpResponse::text(200, kSignInPage, "text/html; charset=utf-8"));
        m_server.route("GET", "/closing.html", HttpResponse::text(200, kClosingPage, "text/html; charset=utf-8"));
        QVERIFY(m_server.listen(true));
        m_own = m_server.url();
        m_external = site(QStringLiteral("external.test"), QString());
        Endpoints::setAllOrigins(m_own);
        qRegisterMetaType<QWebEnginePage *>();
        WebBridge::initWebBridge(nullptr);
        QVERIFY(bridge());
        QCOMPARE(LinkWebBrowser::vendorHost(), QStringLiteral("127.0.0.1"));
    }

    void cleanupTestCase()
    {
        bridge()->terminationAll();
        delete bridge();
    }

    // Typed text: trimmed, "http://" before anything without "://", the
    // sites page for blanks; typed script is text, not an address to run.
    void typedTextBecomesAnAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("url");
        QTest::newRow("host") << "example.test" << "http://example.test";
        QTest::newRow("scheme kept") << "https://x" << "https://x";
        QTest::newRow("trimmed") << "  example.test/a b \t" << "http://example.test/a b";
        QTest::newRow("unicode") << "bücher.test/é" << "http://bücher.test/é";
        QTest::newRow("phrase") << "two words" << "http://two words";
        QTest::newRow("file") << "file:///tmp/x.html" << "file:///tmp/x.html";
        QTest::newRow("script") << "javascript:alert(1)" << "http://javascript:alert(1)";
        QTest::newRow("script with slashes") << "JavaScript://%0Aalert(1)" << "http://JavaScript://%0Aalert(1)";
        QTest::newRow("blanks") << " \t " << WebBridge::getUrl(WebBridge::kSitesPageId);
        QTest::newRow("empty") << "" << WebBridge::getUrl(WebBridge::kSitesPageId);
    }

    void typedTextBecomesAnAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, url);
        QCOMPARE(LinkWebBrowser::typedTextToUrl(typed), url);
    }

    // Return in the address field loads the address; the home page's URL
    // leaves the field empty.
    void returnLoadsTheTypedAddress()
    {
        SiteBrowser browser;
        LinkWebBrowser *tab = browser.newTab();
        QSignalSpy loaded(tab, &LinkWebBrowser::pageLoaded);
        QSignalSpy finished(bridge(), &WebBridge::loadFinished);
        addressField(tab)->setText(QStringLiteral("  external.test:%1/page.html ").arg(m_server.port()));
        QTest::keyClick(addressField(tab), Qt::Key_Return);
        QCOMPARE(tab->url(), m_external + QStringLiteral("/page.html"));
        QVERIFY(tab->pageId() != -1);
        QCOMPARE(loaded.count(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 60000);
        QCOMPARE(m_server.requests("/page.html").last().header("host"),
                 QStringLiteral("external.test:%1").arg(m_server.port()).toUtf8());
        QVERIFY(!tab->isBlank());
        QCOMPARE(bridge()->currentPage(browser.view), tab->pageId());

        tab->loadUrl(WebBridge::getUrl(WebBridge::kHomePageId));
        QCOMPARE(addressField(tab)->text(), QString());
    }

    // Only web addresses load into a tab: a script address is never handed
    // to the page, and a file address, typed or handed over by our pages
    // (as "openBrowser" does), loads nothing; the tab stays where it was.
    void scriptAndFileAddresses()
    {
        SiteBrowser browser;
        LinkWebBrowser *tab = browser.newTab();
        QVERIFY(loadAndWait(tab, m_external + QStringLiteral("/page.html")));
        const int id = tab->pageId();
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("local.html")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html><body>local</body></html>");
        file.close();
        const QString local = QUrl::fromLocalFile(file.fileName()).toString();

        qRegisterMetaType<QWebEngineView *>();
        QSignalSpy handed(bridge(), &WebBridge::toLoadUrl);
        QVERIFY(handed.isValid());
        tab->loadUrl(QStringLiteral("javascript:window.ran = 1"));
        tab->loadUrl(QStringLiteral("  JAVASCRIPT:window.ran = 1"));
        tab->loadUrl(local);
        tab->loadUrl(QStringLiteral("  ") + local.toUpper());
        tab->loadUrl(file.fileName());
        addressField(tab)->setText(local);
        QTest::keyClick(addressField(tab), Qt::Key_Return);
        QCOMPARE(handed.count(), 0);
        QCOMPARE(tab->url(), m_external + QStringLiteral("/page.html"));
        QCOMPARE(tab->pageId(), id);

        // Whatever the engine had under way ends with a page of ours.
        QVERIFY(loadAndWait(tab, m_external + QStringLiteral("/second.html")));
        LinkWebEnginePage *page = bridge()->getPage(tab->pageId(), false);
        QVERIFY(page);
        QCOMPARE(evaluate(page, QStringLiteral("typeof window.ran")).toString(), QStringLiteral("undefined"));
        QCOMPARE(evaluate(page, QStringLiteral("document.body.innerText")).toString(), QStringLiteral("second"));
    }

    // Back on the first page of a tab: the page is closed, the field
    // cleared, both arrows off, and the tab says it is blank again.
    void backOnTheFirstPageMakesTheTabBlank()
    {
        SiteBrowser browser;
        LinkWebBrowser *tab = browser.newTab();
        QVERIFY(loadAndWait(tab, m_external + QStringLiteral("/page.html")));
        QVERIFY(loadAndWait(tab, m_external + QStringLiteral("/second.html")));
        QTRY_VERIFY(button(tab, "link_prebtn")->isEnabled());

        // One step back to the first page, then back to blank.
        QSignalSpy blank(tab, &LinkWebBrowser::backToBlank);
        QTest::mouseClick(button(tab, "link_prebtn"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(tab->url(), m_external + QStringLiteral("/page.html"), 30000);
        QTRY_VERIFY(!button(tab, "link_prebtn")->isEnabled());
        QCOMPARE(blank.count(), 0);
        QVERIFY(button(tab, "link_forwardkbtn")->isEnabled());

        tab->showParseFloatWd(true);
        const int id = tab->pageId();
        QVERIFY(QMetaObject::invokeMethod(tab, "onBack"));
        QCOMPARE(blank.count(), 1);
        QCOMPARE(tab->pageId(), -1);
        QVERIFY(!bridge()->getPage(id, false));
        QVERIFY(!bridge()->pageIds().contains(id));
        QCOMPARE(addressField(tab)->text(), QString());
        QVERIFY(!button(tab, "link_prebtn")->isEnabled());
        QVERIFY(!button(tab, "link_forwardkbtn")->isEnabled());
        QVERIFY(tab->parseButton()->isHidden());
        QVERIFY(!tab->isParseFloatShown());
        QVERIFY(tab->isBlank());

        // Showing the blank tab makes no page.
        tab->setVisible(true);
        QVERIFY(!bridge()->pageIds().contains(id));
    }

    // Pages of the own script server's host never show the parse button:
    // not at the load, not at the shake, not when the tab is shown.
    void noParseButtonOnTheOwnHost()
    {
        SiteBrowser browser;
        LinkWebBrowser *tab = browser.newTab();
        QVERIFY(loadAndWait(tab, m_own + QStringLiteral("/page.html")));
        QVERIFY(loadAndWait(tab, m_own + QStringLiteral("/second.html")));
        QVERIFY(tab->parseButton()->isHidden());
        QVERIFY(fire(tab, QStringLiteral("shakeTimer")));
        QVERIFY(tab->parseButton()->isHidden());
        QVERIFY(tab->tipBubble()->isHidden());
        tab->setVisible(false);
        tab->setVisible(true);
        QVERIFY(tab->parseButton()->isHidden());
    }

    // The first load of a new tab leaves the parse button hidden; the
    // shake 5 s later shows it and moves it 12 pixels down and up, five
    // times each, over 2500 ms, ending where it began.
    void shakeShowsAndShakesTheParseButton()
    {
        SiteBrowser browser;
        LinkWebBrowser *tab = browser.newTab();
        QVERIFY(loadAndWait(tab, m_external + QStringLiteral("/page.html")));
        QVERIFY(tab->parseButton()->isHidden());
        QTimer *shake = tab->findChild<QTimer *>(QStringLiteral("shakeTimer"));
        QVERIFY(shake);
        QCOMPARE(shake->interval(), 5000);

        const QPoint start = tab->parseButton()->pos();
        QVERIFY(fire(tab, QStringLiteral("shakeTimer")));
        QVERIFY(!tab->parseButton()->isHidden());
        auto *animation = tab->parseButton()->findChild<QPropertyAnimation *>();
        QVERIFY(animation);
        QCOMPARE(animation->propertyName(), QByteArray("pos"));
        QCOMPARE(animation->duration(), 2500);
        QCOMPARE(animation->loopCount(), 1);
        const QVariantAnimation::KeyValues keys = animation->keyValues();
        QCOMPARE(keys.size(), 11);
        for (int step = 0; step < 10; ++step) {
            QCOMPARE(keys.at(step).first, step / 10.0);
            QCOMPARE(keys.at(step).second.toPoint(), start + QPoint(0, step % 2 == 0 ? 12 : -12));
        }
        QCOMPARE(keys.at(10).first, 1.0);
        QCOMPARE(keys.at(10).second.toPoint(), start);
        animation->setCurrentTime(2500);
        QCOMPARE(tab->parseButton()->pos(), start);

        // Hidden with the tab, shown with it again.
        tab->setVisible(false);
        QVERIFY(tab->parseButton()->isHidden());
        tab->setVisible(true);
        QVERIFY(!tab->parseButton()->isHidden());
    }

    // The parse button: nothing to parse (the bubble says so), a TikTok
    // list (to the search page), anything else (the panel, parsing it).
    void parseButtonOutcomes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("site home page") << "https://www.youtube.com" << "bubble";
        QTest::newRow("section") << "https://www.tiktok.com/foryou" << "bubble";
        QTest::newRow("playlist") << "https://www.youtube.com/playlist?list=PLfive" << "search";
        QTest::newRow("tiktok account") << "https://www.tiktok.com/@someone" << "search";
        QTest::newRow("tiktok hashtag") << "https://www.tiktok.com/tag/music" << "search";
        QTest::newRow("tiktok search") << "https://www.tiktok.com/search?q=song" << "search";
        QTest::newRow("clip") << "https://www.youtube.com/watch?v=abc" << "panel";
        QTest::newRow("tiktok video") << "https://www.tiktok.com/@someone/video/123" << "panel";
    }

    void parseButtonOutcomes()
    {
        QFETCH(QString, url);
        QFETCH(QString, outcome);
        QuarrioFunctions library;
        library.isSearchlistUrl = fakeIsSearchlistUrl;
        Quarrioutil::setLibraryFunctions(&library);
        Quarrioutil wrapper;
        Quarrioutil::setLibraryFunctions(nullptr);
        QWidget site;
        site.resize(900, 640);
        auto *container = new QWidget(&site);
        auto *tab = new LinkWebBrowser(container);
        container->setGeometry(0, 0, 900, 640);
        tab->setGeometry(0, 38, 900, 602);
        site.show();
        tab->loadUrl(url);
        QSignalSpy searched(Pages::Instance(), &Pages::sSearchPlaylistUrl);

        tab->onParseBtnClicked();
        const bool bubble = outcome == QLatin1String("bubble");
        QCOMPARE(!tab->tipBubble()->isHidden(), bubble);
        if (bubble)
            QCOMPARE(tab->tipBubble()->text(), QStringLiteral("Nothing to parse. Please play videos or audio files first."));
        QCOMPARE(searched.count(), outcome == QLatin1String("search") ? 1 : 0);
        if (!searched.isEmpty())
            QCOMPARE(searched.first().at(0).toString(), url);
        const bool panel = outcome == QLatin1String("panel");
        QCOMPARE(tab->isParseFloatShown(), panel);
        QCOMPARE(!tab->parsePanel()->isHidden(), panel);
        QCOMPARE(tab->parseButton()->property("state").toString(),
                 panel ? QStringLiteral("close") : QStringLiteral("download"));
        if (!panel)
            return;
        QCOMPARE(tab->parsePanel()->url, url);
        QVERIFY(tab->parseButton()->styleSheet().contains(QStringLiteral("parse_btn_close\\@2x.png")));
        QVERIFY(tab->parseButton()->toolTip().contains(QStringLiteral(">Close<")));

        // Again: the panel closes.
        tab->onParseBtnClicked();
        QVERIFY(!tab->isParseFloatShown());
        QVERIFY(tab->parsePanel()->isHidden());
        QVERIFY(tab->parseButton()->styleSheet().contains(QStringLiteral("parse_btn_download\\@2x_songvane.png")));
        QVERIFY(tab->parseButton()->toolTip().contains(QStringLiteral(">Fast Download button<")));
        // The panel's own close.
        tab->onParseBtnClicked();
        emit tab->parsePanel()->sHideWd();
        QVERIFY(!tab->isParseFloatShown());
        QVERIFY(tab->parsePanel()->isHidden());
    }

    // The bubble left of the parse button is wider for the longer
    // languages; the panel floats left of the button or covers the view.
    void bubbleAndPanelGeometry_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::newRow("en") << "en" << 500;
        QTest::newRow("fr") << "fr" << 600;
        QTest::newRow("ja") << "ja" << 600;
        QTest::newRow("pl") << "pl" << 700;
        QTest::newRow("de") << "de" << 500;
    }

    void bubbleAndPanelGeometry()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        LinkTranslatorManage::Instance()->changeLanguage(language);
        QCOMPARE(LinkTranslatorManage::Instance()->currentLanguage(), language);
        SiteBrowser browser;
        LinkWebBrowser *tab = browser.newTab();
        QCOMPARE(tab->geometry(), QRect(0, 38, 900, 602));

        // The button ends 67 pixels left of the tab's right edge and 14
        // below its bottom edge, in the site browser.
        const QRect b = tab->parseButton()->geometry();
        QCOMPARE(b.size(), QSize(56, 56));
        QCOMPARE(b.right(), 900 - 67);
        QCOMPARE(b.bottom(), 602 + 14);
        QCOMPARE(tab->getParseBtnRect(), QRect(browser.site.mapToGlobal(b.topLeft()), b.size()));
        QCOMPARE(tab->tipBubble()->geometry(), QRect(b.x() - width, b.y() - 45, width, 90));

        QVERIFY(loadAndWait(tab, m_external + QStringLiteral("/page.html")));
        QCOMPARE(tab->parsePanel()->geometry(), QRect(b.x() - 552, b.bottom() - 474, 538, 475));
        tab->parseShowFullScreen(true);
        QVERIFY(tab->isParseFullScreen());
        QVERIFY(tab->parseButton()->isHidden());
        QCOMPARE(tab->parsePanel()->geometry(), QRect(QPoint(0, 0), browser.view->size()));
        tab->parseShowFullScreen(false);
        QVERIFY(!tab->parseButton()->isHidden());
        QCOMPARE(tab->parsePanel()->geometry(), QRect(b.x() - 552, b.bottom() - 474, 538, 475));

        // The help button's screen rectangle, for the how-to guide.
        QPushButton *help = button(tab, "link_helpbtn");
        QCOMPARE(tab->getHelpBtnRect(), QRect(help->mapToGlobal(QPoint(0, 0)), help->size()));
        QCOMPARE(help->parentWidget()->geometry().right(), 900 - 2);
        LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("en"));
    }

    // 3 s after a load of a YouTube or TikTok page, the site's sign-in
    // element gets the invitation, with the texts as given (an apostrophe
    // and a marker among them); "yt_tip" is written.
    void loginInvitation_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("source");
        QTest::newRow("both names: the TikTok script")
            << "tiktok-youtube.test" << "[id*=header-login-button]"
            << "Authorize TikTok to unlock downloads of Favorites, Liked, and private videos.";
        QTest::newRow("youtube") << "youtube.test" << "[aria-label][href*='/ServiceLogin']"
                                 << "Authorize YouTube to unlock downloads of age-restricted videos, watch later, "
                                    "liked videos, and private content.";
    }

    void loginInvitation()
    {
        QFETCH(QString, host);
        QFETCH(QString, selector);
        QFETCH(QString, source);
        Translation translation;
        const QString message = QStringLiteral("L'accès aux vidéos \"privées\" %2 </div><b>x</b>");
        translation.texts.insert(source, message);
        translation.texts.insert(QStringLiteral("Log in"), QStringLiteral("S'identifier %1"));
        QCoreApplication::installTranslator(&translation);
        Config::Instance()->setYtTip(false);

        SiteBrowser browser;
        LinkWebBrowser *tab = browser.newTab();
        QVERIFY(loadAndWait(tab, site(host, QStringLiteral("/signin.html"))));
        QCOMPARE(Config::Instance()->getYouTip(), true);
        QTimer *timer = tab->findChild<QTimer *>(QStringLiteral("loginTipTimer"));
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 3000);
        QVERIFY(fire(tab, QStringLiteral("loginTipTimer")));

        LinkWebEnginePage *page = bridge()->getPage(tab->pageId(), false);
        QVERIFY(page);
        const QString tip = QStringLiteral("document.querySelector(\"%1\").lastElementChild").arg(selector);
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(page, tip + QStringLiteral(" && ") + tip + QStringLiteral(".tagName === 'DIV'"))
                                     .toBool(),
                                 10000);
        QCOMPARE(evaluate(page, tip + QStringLiteral(".firstChild.nodeValue")).toString(), message);
        QCOMPARE(evaluate(page, tip + QStringLiteral(".querySelector('button').innerText")).toString(),
                 QStringLiteral("S'identifier %1"));
        QCOMPARE(evaluate(page, tip + QStringLiteral(".style.top")).toString(), QStringLiteral("48px"));
        QCOMPARE(evaluate(page, tip + QStringLiteral(".style.backgroundColor")).toString(),
                 QStringLiteral("rgb(28, 141, 252)"));
        // Only the site's own kind of element got one.
        QCOMPARE(evaluate(page, QStringLiteral("document.querySelectorAll('div > div').length")).toInt(), 1);
        QCoreApplication::removeTranslator(&translation);
    }

    void noInvitationElsewhere()
    {
        SiteBrowser browser;
        LinkWebBrowser *tab = browser.newTab();
        Config::Instance()->setYtTip(false);
        QVERIFY(loadAndWait(tab, m_external + QStringLiteral("/signin.html")));
        QVERIFY(!tab->findChild<QTimer *>(QStringLiteral("loginTipTimer")));
        QCOMPARE(Config::Instance()->getYouTip(), false);
    }

    // A tab closed a second after a matching load: its timer goes with it
    // and its page is not made again.
    void closedTabLeavesNoPageBehind()
    {
        SiteBrowser browser;
        QPointer<LinkWebBrowser> tab = browser.newTab();
        browser.newTab();
        QVERIFY(loadAndWait(tab, site(QStringLiteral("youtube.test"), QStringLiteral("/signin.html"))));
        QPointer<QTimer> timer = tab->findChild<QTimer *>(QStringLiteral("loginTipTimer"));
        QVERIFY(timer);
        QPointer<QTimer> shake = tab->findChild<QTimer *>(QStringLiteral("shakeTimer"));
        QVERIFY(shake);
        const int id = tab->pageId();

        browser.tabs->removeTab(browser.tabs->getTabWidgetIndex(tab));
        tab->stop();
        delete tab;
        QVERIFY(!timer);
        QVERIFY(!shake);
        QTest::qWait(100);
        QVERIFY(!bridge()->pageIds().contains(id));
        QVERIFY(!bridge()->getPage(id, false));
    }

    // A page a site opened as a tab is adopted and shown; anything but a
    // page of the bridge is ignored.
    void adoptsAPageOpenedAsATab()
    {
        SiteBrowser browser;
        LinkWebBrowser *tab = browser.newTab();
        QWebEnginePage stranger;
        tab->loadWebPage(&stranger);
        tab->loadWebPage(nullptr);
        QCOMPARE(tab->pageId(), -1);
        QVERIFY(!tab->findChild<QTimer *>(QStringLiteral("shakeTimer")));

        LinkWebEnginePage *page = bridge()->newWebPage();
        tab->loadWebPage(page);
        QCOMPARE(tab->pageId(), page->getPageId());
        QCOMPARE(browser.view->page(), page);
        QVERIFY(tab->findChild<QTimer *>(QStringLiteral("shakeTimer")));
        QSignalSpy finished(bridge(), &WebBridge::loadFinished);
        page->load(QUrl(m_external + QStringLiteral("/second.html")));
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 60000);
        QTRY_COMPARE(tab->url(), m_external + QStringLiteral("/second.html"));
        QCOMPARE(addressField(tab)->text(), m_external + QStringLiteral("/second.html"));
    }

    // After stop() the closed page is neither loaded into nor made again.
    void loadAfterStopTakesANewPage()
    {
        SiteBrowser browser;
        LinkWebBrowser *tab = browser.newTab();
        QVERIFY(loadAndWait(tab, m_external + QStringLiteral("/page.html")));
        const int old = tab->pageId();
        tab->stop();
        QVERIFY(tab->parseButton()->isHidden());
        QVERIFY(!bridge()->pageIds().contains(old));
        QVERIFY(QMetaObject::invokeMethod(tab, "onReload"));
        QVERIFY(QMetaObject::invokeMethod(tab, "onForward"));
        tab->setVisible(true);
        QVERIFY(!bridge()->pageIds().contains(old));

        QVERIFY(loadAndWait(tab, m_external + QStringLiteral("/second.html")));
        QVERIFY(tab->pageId() != old);
        QVERIFY(!bridge()->pageIds().contains(old));
    }

    // A page that closes itself while loading leaves the tab as it was.
    void pageClosingItselfDuringLoad()
    {
        SiteBrowser browser;
        LinkWebBrowser *tab = browser.newTab();
        QVERIFY(loadAndWait(tab, m_external + QStringLiteral("/closing.html")));
        QTest::qWait(200);
        QVERIFY(bridge()->getPage(tab->pageId(), false));
        QCOMPARE(tab->url(), m_external + QStringLiteral("/closing.html"));
        QVERIFY(fire(tab, QStringLiteral("shakeTimer")));
        QVERIFY(!tab->parseButton()->isHidden());
    }

    // With three tabs, one address change of the product page opens the
    // system browser once and steps the page back.
    void productPageRuleRunsOncePerChange()
    {
        const QString recommend = m_external + QStringLiteral("/recommend.html");
        QVERIFY(loadBrand({{"useOemSitePage", true}, {"oemProductsRecommendPage", recommend}}));
        Opened opened;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &opened, "openUrl");
        SiteBrowser browser;
        browser.newTab();
        browser.newTab();
        browser.newTab();

        QSignalSpy finished(bridge(), &WebBridge::loadFinished);
        bridge()->loadUrl(nullptr, WebBridge::kProductPageId, recommend);
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 60000);
        QCOMPARE(opened.urls, QStringList());

        LinkWebEnginePage *page = bridge()->getPage(WebBridge::kProductPageId, false);
        QVERIFY(page);
        evaluate(page, QStringLiteral("location.href = '%1'; true").arg(m_external + QStringLiteral("/other.html")));
        QTRY_COMPARE_WITH_TIMEOUT(opened.urls, QStringList{m_external + QStringLiteral("/other.html")}, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(page->url().toString(), recommend, 30000);
        QTest::qWait(200);
        QCOMPARE(opened.urls.size(), 1);

        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        bridge()->closePage(WebBridge::kProductPageId);
        QVERIFY(InitSkin());
    }
};

SONGVANE_TEST_MAIN(TestLinkWebBrowser)
#include "tst_linkwebbrowser.moc"
