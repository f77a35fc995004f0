// The dialogs that show the application's web pages (SONGVANE_TEST_NEEDS_DISPLAY):
// the full-frame layer, the movable frame and the exit page. Web messages
// are driven by emitting the bridge's notification; the two cases that need
// a real page load one from the test server.
#include "browser/LinkWebView.h"
#include "browser/WebBridge.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "widgets/FullFrameWebview.h"
#include "widgets/OpenFrameWebview.h"
#include "widgets/OpenFrameWebviewClose.h"

#include <QFrame>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>

namespace {

// The id under which FullFrameWebview and OpenFrameWebviewClose register their page when loadUrl()
// is given none.
const int kFullFramePage = 8388608;
// The same default for OpenFrameWebview. frameCloseTellsThePage() spells this number out in the
// script it expects.
const int kFramePage = 1024;

template <typename T>
T *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

QPushButton *closeButton(QWidget *dialog)
{
    return child<QPushButton>(dialog, "closeBtn");
}

// Emits the bridge's signal as if a page had sent the message. The cases check the layers right
// after this returns, so they rely on direct connections that run the handlers within the emit.
void notify(const QString &key, const QJsonValue &value = QJsonValue())
{
    emit WebBridge::Instance()->webJsNotify(key, value);
}

void sendMouse(QWidget *target, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons)
{
    // The global position is worked out from where the target is now, so after a dialog has moved
    // the same local point gives another place on the screen.
    QMouseEvent event(type, pos, target->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Presses on the dialog's drag strip at (10, 10), moves by `by` and releases.
void dragStrip(QWidget *dialog, const QPoint &by)
{
    QWidget *strip = child<QWidget>(dialog, "openFrameWebNav");
    sendMouse(strip, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    sendMouse(strip, QEvent::MouseMove, QPoint(10, 10) + by, Qt::LeftButton);
    // In a dialog that follows the drag, the strip has already moved by now, so this local point
    // lies a further `by` away on the screen. The positions checked by the callers therefore also
    // require that the release itself moves nothing.
    sendMouse(strip, QEvent::MouseButtonRelease, QPoint(10, 10) + by, Qt::NoButton);
}

// The keys the layers must ignore: other keys, other cases, near misses.
void strangeKeys()
{
    // Every layer listens to the same bridge, so keys must match exactly, including case and a
    // trailing space. The array sent along is no reason to react either.
    for (const char *key : {"", "MAIN-FULL-PAGE-CLOSE", "main-full-page-close ", "Hide-webview-close",
                               "Close-exit-ads", "hide-exit-ads", "close"})
        notify(QString::fromLatin1(key), QJsonValue(QJsonArray{1, "x"}));
}

} // namespace

// All cases share one WebBridge, in which the dialogs register their pages by id and through which
// scripts go out to the pages. Many cases compare the complete list of ids, so each one has to
// start with no pages registered. The dialogs live on the stack and are gone before cleanup()
// deletes the host that is their parent.
class TestWebFrameDialogs : public QObject
{
    Q_OBJECT

private:
    // The scripts sent to pages, each as "page: script", for example "1024: window.timeLeft();".
    QStringList m_scripts;
    QWidget *m_host = nullptr;

private slots:
    void initTestCase()
    {
        // The bridge is set up before the first use of Instance(). The connection below is made
        // only once, for all the cases.
        WebBridge::initWebBridge(nullptr);
        connect(WebBridge::Instance(), &WebBridge::toRunJs, this,
                [this](int page, const QString &script) { m_scripts << QStringLiteral("%1: %2").arg(page).arg(script); });
    }

    void init()
    {
        m_scripts.clear();
        m_host = new QWidget;
        m_host->resize(1200, 800);
        m_host->show();
    }

    void cleanup()
    {
        delete m_host;
        // Drops the pages a case left registered, such as 5002 in fullFrameBadLinks(). The next
        // line then carries out the pending deletions at once, instead of leaving them to an event
        // loop in the middle of the next case.
        WebBridge::Instance()->deleteLaters();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void fullFrameForm()
    {
        FullFrameWebview layer(m_host);
        // The flags contain no window type, so the layer is a child drawn inside the host although
        // it is a dialog. Its positions in these cases are therefore relative to the host.
        QCOMPARE(int(layer.windowFlags()), 0x4800);
        QVERIFY(!layer.isWindow());
        QVERIFY(layer.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(child<QFrame>(&layer, "frame")->frameShape(), QFrame::NoFrame);
        auto *view = child<LinkWebView>(&layer, "webView");
        QVERIFY(!view->m_bNoContextMenu);
        QVERIFY(!view->findChild<QWidget *>(QStringLiteral("networkError")));
        QCOMPARE(closeButton(&layer)->pos(), QPoint(20, 20));
        QCOMPARE(closeButton(&layer)->size(), QSize(28, 28));
    }

    // The caller's way: a layer over the main window until the page says so.
    void fullFrameRunsUntilThePageClosesIt()
    {
        FullFrameWebview layer(m_host);
        layer.setGeometry(0, 0, m_host->width(), m_host->height());
        // An empty link still creates and registers a page, so most cases need no server. The
        // arguments are the link, whether the layer is translucent, and the page id.
        layer.loadUrl(QString(), true, kFullFramePage);
        QVERIFY(WebBridge::Instance()->pageIds().contains(kFullFramePage));
        // exec() blocks, so the messages are queued first and arrive inside its event loop.
        QTimer::singleShot(0, this, [] {
            strangeKeys();
            notify(QStringLiteral("main-full-page-close"), QJsonValue(QStringLiteral("ignored")));
        });
        QCOMPARE(layer.exec(), int(QDialog::Rejected));
        // Closing by message also takes the page out of the register.
        QVERIFY(!WebBridge::Instance()->pageIds().contains(kFullFramePage));
    }

    void fullFrameCloseMessageClosesEveryLayer()
    {
        FullFrameWebview first(m_host);
        FullFrameWebview second(m_host);
        FullFrameWebview unloaded(m_host);
        first.loadUrl(QString(), false);
        second.loadUrl(QString(), true, 4096);
        // Pages of others, one under the id an unloaded layer starts with.
        WebBridge::Instance()->registerPage(0, new QObject(this));
        WebBridge::Instance()->registerPage(77, new QObject(this));
        first.show();
        second.show();
        unloaded.show();
        // The ids come back in ascending order, not in the order of registration, which began with
        // kFullFramePage.
        QCOMPARE(WebBridge::Instance()->pageIds(), (QList<int>{0, 77, 4096, kFullFramePage}));

        strangeKeys();
        QVERIFY(first.isVisible() && second.isVisible());
        // isVisibleTo() asks for the button's own state relative to its layer.
        QVERIFY(closeButton(&first)->isVisibleTo(&first));
        notify(QStringLiteral("main-full-page-close"), QJsonValue(QJsonObject{{"from", "another page"}}));
        QVERIFY(!first.isVisible());
        QVERIFY(!second.isVisible());
        QVERIFY(!unloaded.isVisible());
        // The layer that never loaded was closed as well, and must not have removed page 0, which
        // belongs to somebody else.
        QCOMPARE(WebBridge::Instance()->pageIds(), (QList<int>{0, 77}));
    }

    void fullFrameHideCloseMessage()
    {
        FullFrameWebview layer(m_host);
        layer.show();
        strangeKeys();
        QVERIFY(closeButton(&layer)->isVisible());
        // Takes away the button only; the layer stays open, and the value sent along does not
        // matter.
        notify(QStringLiteral("hide-webview-close"), QJsonValue(42));
        QVERIFY(!closeButton(&layer)->isVisible());
        QVERIFY(layer.isVisible());
    }

    void fullFrameLook_data()
    {
        QTest::addColumn<bool>("translucent");
        QTest::newRow("white card") << false;
        QTest::newRow("translucent") << true;
    }

    void fullFrameLook()
    {
        QFETCH(bool, translucent);
        FullFrameWebview layer(m_host);
        layer.setGeometry(100, 50, 600, 400);
        layer.show();
        layer.loadUrl(QString(), translucent);
        QCOMPARE(layer.styleSheet().contains(QStringLiteral("background-color: #ffffff")), !translucent);
        QCOMPARE(layer.styleSheet().isEmpty(), translucent);
        QCOMPARE(WebBridge::Instance()->pageIds(), QList<int>{kFullFramePage});

        dragStrip(&layer, QPoint(30, -20));
        // The white card follows the drag, from (100, 50) by (30, -20) to (130, 30). The
        // translucent form covers the window and must not be draggable.
        QCOMPARE(layer.pos(), translucent ? QPoint(100, 50) : QPoint(130, 30));
        // The release ended the drag.
        sendMouse(child<QWidget>(&layer, "openFrameWebNav"), QEvent::MouseMove, QPoint(50, 50), Qt::NoButton);
        QCOMPARE(layer.pos(), translucent ? QPoint(100, 50) : QPoint(130, 30));
    }

    void fullFramePagesLearnTheLanguage()
    {
        {
            FullFrameWebview layer(m_host);
            layer.loadUrl(QString(), true, 4096);
        }
        // The language is not announced within loadUrl(). It follows once events are handled, when
        // the layer is already destroyed, so whatever sends it must not depend on the layer.
        QVERIFY(m_scripts.isEmpty());
        // (Loads of earlier cases may tell the page too.)
        QTRY_VERIFY(m_scripts.contains(QStringLiteral("4096: window.languageChange ('en');")));
    }

    void fullFrameFollowsTheMainWindow()
    {
        FullFrameWebview layer(m_host);
        layer.show();
        // Called directly with the new rectangle. The layer takes it over, the frame and the view
        // fill it from (0, 0), and the strip takes its width at a fixed height of 60; the close
        // button keeps its place whatever the size.
        layer.onMainWindowSizeChange(QRect(0, 0, 900, 700));
        QCOMPARE(layer.geometry(), QRect(0, 0, 900, 700));
        QCOMPARE(child<QFrame>(&layer, "frame")->geometry(), QRect(0, 0, 900, 700));
        QCOMPARE(child<QWidget>(&layer, "webView")->geometry(), QRect(0, 0, 900, 700));
        QCOMPARE(child<QWidget>(&layer, "openFrameWebNav")->geometry(), QRect(0, 0, 900, 60));
        QCOMPARE(closeButton(&layer)->pos(), QPoint(20, 20));
        layer.onMainWindowSizeChange(QRect(10, 20, 300, 200));
        QCOMPARE(layer.geometry(), QRect(10, 20, 300, 200));
        QCOMPARE(closeButton(&layer)->pos(), QPoint(20, 20));

        layer.onCloseGiftWindow();
        QVERIFY(!layer.isVisible());
    }

    // Real pages from the test server: a failed load closes the layer, a
    // page that loads takes the close button away.
    void fullFrameLoadOutcome_data()
    {
        QTest::addColumn<bool>("loads");
        QTest::newRow("loads") << true;
        QTest::newRow("fails") << false;
    }

    void fullFrameLoadOutcome()
    {
        QFETCH(bool, loads);
        TestHttpServer server;
        QVERIFY(server.listen(true));
        server.route("GET", "/gift.html",
                     HttpResponse::text(200, "<html><body>gift</body></html>", "text/html; charset=utf-8"));
        HttpResponse dropped;
        // The connection is dropped instead of answered, so the page load itself fails.
        dropped.dropConnection = true;
        server.route("GET", "/broken.html", dropped);

        FullFrameWebview layer(m_host);
        layer.setGeometry(0, 0, 800, 600);
        layer.show();
        // The spy has to exist before loadUrl(), or an early result would be missed.
        QSignalSpy finished(child<LinkWebView>(&layer, "webView"), &LinkWebView::sLoadFinished);
        layer.loadUrl(server.url() + (loads ? "/gift.html" : "/broken.html"), false);
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 60000);
        QCOMPARE(finished.first().first().toBool(), loads);
        QCOMPARE(layer.isVisible(), loads);
        // False in both rows, for different reasons: after a good load the button itself is
        // hidden, after a failed one it is invisible along with its closed layer.
        QCOMPARE(closeButton(&layer)->isVisible(), false);
        // Shows that the failure came from the dropped connection and not from a request that was
        // never made. More than one request is allowed.
        QVERIFY(server.requestCount(loads ? "/gift.html" : "/broken.html") >= 1);
    }

    // Links that are no links, a page that never answers and an early stop
    // leave the layer working.
    void fullFrameBadLinks()
    {
        TestHttpServer server;
        QVERIFY(server.listen(true));
        HttpResponse silent;
        silent.neverAnswer = true;
        server.route("GET", "/silent.html", silent);

        FullFrameWebview layer(m_host);
        layer.show();
        layer.stopBrowse();   // nothing loaded yet: no page to close
        QVERIFY(WebBridge::Instance()->pageIds().isEmpty());
        layer.loadUrl(QString(), false);
        layer.loadUrl(QStringLiteral("not a link at all"), false, 5000);
        // Three loads follow one another in the same layer without waiting, each under another id,
        // so each has to replace a page that may still be busy.
        layer.loadUrl(server.url() + "/silent.html", false, 5001);
        // Waits until the request has reached the server, so that stopBrowse() interrupts a load
        // that is really under way.
        QTRY_COMPARE(server.requestCount("/silent.html"), 1);
        layer.stopBrowse();
        QVERIFY(!WebBridge::Instance()->pageIds().contains(5001));
        layer.hideXButton();
        QVERIFY(!closeButton(&layer)->isVisible());

        // Gone while its page still waits for an answer.
        {
            FullFrameWebview waiting(m_host);
            waiting.show();
            waiting.loadUrl(server.url() + "/silent.html", false, 5002);
            // The server's count runs on from the first layer, hence 2.
            QTRY_COMPARE(server.requestCount("/silent.html"), 2);
        }
        // Destroying a layer does not unregister its page, unlike stopBrowse() above; cleanup()
        // disposes of it.
        QVERIFY(WebBridge::Instance()->pageIds().contains(5002));
    }

    void frameForm()
    {
        OpenFrameWebview frame(m_host);
        QCOMPARE(int(frame.windowFlags()), 0x4800);
        QCOMPARE(frame.size(), QSize(1000, 600));
        QCOMPARE(child<QFrame>(&frame, "frame")->frameShape(), QFrame::NoFrame);
        QVERIFY(!child<LinkWebView>(&frame, "webView")->m_bNoContextMenu);
        QCOMPARE(frame.windowTitle(), QStringLiteral("OpenFrameWebView"));
        // Moved into the corner 300 ms after construction.
        QTRY_COMPARE(closeButton(&frame)->pos(), QPoint(0, 0));
        frame.resize(700, 500);
        // A hidden widget gets its resize event only when it is shown, so the children take up the
        // 700 x 500 layout here and are checked afterwards.
        frame.show();
        QCOMPARE(closeButton(&frame)->geometry(), QRect(0, 0, 24, 24));
        QCOMPARE(child<QWidget>(&frame, "openFrameWebNav")->geometry(), QRect(0, 0, 700, 24));
        QCOMPARE(child<QWidget>(&frame, "webView")->geometry(), QRect(0, 0, 700, 500));
    }

    void frameLoadDiscardsTheOldPage()
    {
        QPointer<QObject> old = new QObject;
        // An unrelated object stands under the id the frame will use, and loading must discard it
        // instead of leaving two pages for one id.
        WebBridge::Instance()->registerPage(kFramePage, old);
        OpenFrameWebview frame(m_host);
        frame.loadUrl(QString(), false);
        // The old page is deleted with a deferred delete, which this carries out now so that the
        // pointer can be checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);
        QCOMPARE(WebBridge::Instance()->pageIds(), QList<int>{kFramePage});
        QPointer<QWebEnginePage> shown = child<LinkWebView>(&frame, "webView")->page();

        // Each load puts a new page into the view and frees the one before, even under the same
        // id.
        frame.loadUrl(QString(), true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!shown);
        QCOMPARE(WebBridge::Instance()->pageIds(), QList<int>{kFramePage});
        QCOMPARE(child<LinkWebView>(&frame, "webView")->page()->backgroundColor(), QColor(Qt::transparent));
    }

    void frameLook_data()
    {
        QTest::addColumn<bool>("translucent");
        QTest::newRow("white card") << false;
        QTest::newRow("translucent") << true;
    }

    void frameLook()
    {
        QFETCH(bool, translucent);
        OpenFrameWebview frame(m_host);
        frame.setGeometry(100, 50, 600, 400);
        frame.show();
        frame.loadUrl(QString(), translucent);
        QCOMPARE(closeButton(&frame)->isVisible(), !translucent);
        QCOMPARE(frame.styleSheet().isEmpty(), translucent);
        dragStrip(&frame, QPoint(-40, 25));
        // The white card moves by (-40, 25), from (100, 50) to (60, 75); the translucent frame
        // stays.
        QCOMPARE(frame.pos(), translucent ? QPoint(100, 50) : QPoint(60, 75));

        // Loads again with the opposite look in the same frame: the close button follows the
        // latest load, in both directions.
        frame.loadUrl(QString(), !translucent);
        QCOMPARE(closeButton(&frame)->isVisible(), translucent);
        // hideXButton() and showXButton() override what the load chose, whichever look is active.
        frame.hideXButton();
        QVERIFY(!closeButton(&frame)->isVisible());
        frame.showXButton();
        QVERIFY(closeButton(&frame)->isVisible());
    }

    void frameCloseTellsThePage_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("close button") << "button";
        QTest::newRow("closeWindow") << "closeWindow";
        QTest::newRow("close") << "close";
    }

    void frameCloseTellsThePage()
    {
        QFETCH(QString, way);
        OpenFrameWebview frame(m_host);
        frame.show();
        if (way == QLatin1String("button"))
            closeButton(&frame)->click();
        else if (way == QLatin1String("closeWindow"))
            frame.closeWindow();
        else
            frame.close();
        QVERIFY(!frame.isVisible());
        // Exactly one script for each way of closing, so the button and closeWindow() must not
        // tell the page twice. It is sent even though nothing was loaded, under the frame's
        // default id.
        QCOMPARE(m_scripts, QStringList{QStringLiteral("1024: window.timeLeft();")});
    }

    void exitPageForm()
    {
        OpenFrameWebviewClose exitPage(m_host);
        QCOMPARE(int(exitPage.windowFlags()), 0x4800);
        QCOMPARE(child<QFrame>(&exitPage, "frame")->frameShape(), QFrame::StyledPanel);
        // The button stands at the left until the first resize event moves it to the right edge.
        QCOMPARE(closeButton(&exitPage)->pos(), QPoint(20, 20));
        QCOMPARE(closeButton(&exitPage)->text(), QString());
        exitPage.show();
        exitPage.resize(800, 600);
        exitPage.resize(1000, 600);
        // The button's x is the width less 37: 1000 - 37 = 963, which leaves 9 pixels beside its
        // 28. Two resizes in a row show that it is worked out afresh from the current width and
        // does not add up.
        QCOMPARE(closeButton(&exitPage)->geometry(), QRect(963, 20, 28, 28));
        QCOMPARE(child<QWidget>(&exitPage, "openFrameWebNav")->geometry(), QRect(0, 0, 1000, 28));
        exitPage.resize(640, 480);
        QCOMPARE(closeButton(&exitPage)->geometry(), QRect(603, 20, 28, 28));
    }

    void exitPageMessages()
    {
        OpenFrameWebviewClose exitPage(m_host);
        exitPage.loadUrl(QString(), true);
        QCOMPARE(WebBridge::Instance()->pageIds(), QList<int>{kFullFramePage});
        QVERIFY(exitPage.styleSheet().isEmpty());

        // Hidden: closing changes nothing, and no answer is given.
        QSignalSpy finished(&exitPage, &QDialog::finished);
        notify(QStringLiteral("close-exit-ads"));
        QVERIFY(exitPage.isHidden());
        // Closing a dialog that is already hidden must not emit finished(), or the caller would
        // take it for an answer.
        QVERIFY(finished.isEmpty());

        exitPage.show();
        strangeKeys();
        QVERIFY(exitPage.isVisible());
        QVERIFY(closeButton(&exitPage)->isVisible());
        // Hides the close button only; the page stays open until it sends close-exit-ads.
        notify(QStringLiteral("hide-exit-ads-x"), QJsonValue(QJsonObject{{"page", 2}}));
        QVERIFY(!closeButton(&exitPage)->isVisible());
        notify(QStringLiteral("close-exit-ads"), QJsonValue(true));
        QVERIFY(!exitPage.isVisible());
        QCOMPARE(finished.size(), 1);
        // Closing leaves the page registered until stopBrowse().
        QCOMPARE(WebBridge::Instance()->pageIds(), QList<int>{kFullFramePage});

        // A later load leaves the close button as it is.
        exitPage.loadUrl(QString(), false, 2048);
        // The dialog is hidden here, so isVisible() would be false in any case; isVisibleTo()
        // shows that the button itself is still hidden.
        QVERIFY(!closeButton(&exitPage)->isVisibleTo(&exitPage));
        QVERIFY(!exitPage.styleSheet().isEmpty());
    }

    void exitPageStopBrowse()
    {
        WebBridge::Instance()->registerPage(0, new QObject(this));
        WebBridge::Instance()->registerPage(kFullFramePage, new QObject(this));
        OpenFrameWebviewClose exitPage(m_host);
        // Nothing has been loaded, so neither page 0 nor the page under the default id may be
        // removed: both belong to others.
        exitPage.stopBrowse();
        QCOMPARE(WebBridge::Instance()->pageIds(), (QList<int>{0, kFullFramePage}));

        exitPage.loadUrl(QString(), false, 2048);
        exitPage.stopBrowse();
        // After a load only its own id, 2048, goes.
        QCOMPARE(WebBridge::Instance()->pageIds(), (QList<int>{0, kFullFramePage}));
    }
};

// Written out here because Qt WebEngine needs shared OpenGL contexts, and that attribute has to be
// set before the application object is constructed. The test environment is created before both,
// and is told that the application is ready before any case runs.
int main(int argc, char *argv[])
{
    TestEnvironment songvaneTestEnvironment;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    TestWebFrameDialogs tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_webframedialogs.moc"
