// The main window's web pages with a real web engine
// (SONGVANE_TEST_NEEDS_DISPLAY): the exit page shown while the application
// quits, and the full-window pages the web notifications ask for, which
// show web addresses and the application's own pages only.
#include "browser/LinkWebEnginePage.h"
#include "browser/WebBridge.h"
#include "core/Ad.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ShutdownSequence.h"
#include "tests/support/PageScript.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "widgets/ModalAnswer.h"
#include "widgets/OpenFrameWebviewClose.h"
#include "widgets/WebFrameSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {
// The advertisement data with one "Exit" item whose click address is `url`.
QJsonArray exitAdvertisement(const QString &url)
{
    const QJsonObject broadcast{
        {"Picture", ""},
        {"Text", "Goodbye"},
        {"Behavior", QJsonObject{{"ClickType", "browse"}, {"Url", url}}},
    };
    return QJsonArray{QJsonObject{
        {"Broadcasts", QJsonArray{broadcast}},
        {"BroadcastRect",
         QJsonObject{{"Bar", "Exit"},
                     {"Width", "match-parent"},
                     {"Height", "match-parent"},
                     {"Pos", QJsonObject{{"Direction", "LeftTop"}, {"Point", QJsonObject{{"X", 0}, {"Y", 0}}}}}}},
    }};
}

// Counts the application's end and leaves the process running.
struct KillCounter
{
    int kills = 0;
    KillCounter()
    {
        Config::KillAppSteps steps;
        steps.quitEventLoop = [this] { ++kills; };
        Config::Instance()->setKillAppSteps(steps);
    }
    ~KillCounter() { Config::Instance()->setKillAppSteps(Config::defaultKillAppSteps()); }
};
} // namespace

class TestMainWindowWebPages : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    QTemporaryDir m_dir;
    // A local page that loads wherever it is asked to.
    QString m_localPage;

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QVERIFY(m_dir.isValid());
        m_localPage = m_dir.filePath(QStringLiteral("local.html"));
        QFile local(m_localPage);
        QVERIFY(local.open(QIODevice::WriteOnly));
        local.write("<html><head><title>local</title></head><body>a file of this machine</body></html>");
        local.close();
        WebBridge::initWebBridge(nullptr);
        QVERIFY(WebBridge::Instance());
        m_server.route("GET", "/exit.html",
                       HttpResponse::text(200, "<html><body>goodbye</body></html>", "text/html; charset=utf-8"));
        m_server.route("GET", "/script/own.html",
                       HttpResponse::text(200, "<html><body>own page</body></html>", "text/html; charset=utf-8"));
        QVERIFY(m_server.listen(true));
        // The test server serves the application's own pages.
        Endpoints::setOrigin(Endpoints::Script, m_server.url() + QStringLiteral("/script"));
    }

    void cleanup()
    {
        ModalAnswer::setAnswerer({});
        Ad::KillInstance();
    }

    void endsBy_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("how");

        QTest::newRow("close button") << "/exit.html" << "button";
        QTest::newRow("page's notification") << "/exit.html" << "close-exit-ads";
        QTest::newRow("page never loads, close button") << "closed port" << "button";
        QTest::newRow("tray Exit while it runs") << "/exit.html" << "tray";
        QTest::newRow("window closed while it runs") << "/exit.html" << "close";
        QTest::newRow("window minimised while it runs") << "/exit.html" << "minimise";
    }

    // The page is shown over the window, which comes back for it after the
    // close hid it; whatever ends the page, the application ends once.
    void endsBy()
    {
        QFETCH(QString, page);
        QFETCH(QString, how);
        const QString url = page.startsWith(QLatin1Char('/')) ? m_server.url() + page
                                                               : QStringLiteral("http://127.0.0.1:1/exit.html");
        QVERIFY(Ad::Instance()->useAdData(exitAdvertisement(url)));
        QCOMPARE(MainWindow::exitPageUrl(), url);
        Config::Instance()->setSettingHideCloseTipDialog(true);
        Config::Instance()->setSettingUseSystemTrayWhenClose(false);

        KillCounter counter;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QStringList seen;
        bool windowShown = false;
        QRect pageRect;
        ModalAnswer::setAnswerer([&](QDialog *dialog) {
            seen << QString::fromLatin1(dialog->metaObject()->className());
            auto *exitPage = qobject_cast<OpenFrameWebviewClose *>(dialog);
            if (!exitPage) {
                dialog->reject();
                return;
            }
            windowShown = window.isVisible();
            pageRect = exitPage->geometry();
            if (how == QLatin1String("button"))
                QVERIFY(ModalAnswer::pressButton(exitPage, QStringLiteral("closeBtn")));
            else if (how == QLatin1String("close-exit-ads"))
                emit WebBridge::Instance()->webJsNotify(QStringLiteral("close-exit-ads"), QJsonValue());
            else if (how == QLatin1String("tray"))
                window.onTrayClose();
            else if (how == QLatin1String("minimise"))
                window.showMinimized();
            else
                window.close();
        });

        QVERIFY(window.close());
        QTRY_VERIFY_WITH_TIMEOUT(window.shutdownSequence()->isFinished(), 30000);
        QCOMPARE(seen, QStringList({"OpenFrameWebviewClose"}));
        QVERIFY(windowShown);
        QCOMPARE(pageRect, window.rect());
        QCOMPARE(counter.kills, 1);
        QVERIFY(!window.isVisible());
    }
    // The exit page (the advertisement server's address) and the
    // full-window page ("to-pop-page" from a page) show a web address or an
    // own page; a local file or a script address loads nothing, and the
    // exit page is then not shown at all.
    void pagesShowOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("loads");
        const QString file = QUrl::fromLocalFile(m_localPage).toString();
        const QString script = QStringLiteral("javascript:document.title='ran';void 0");
        const QString web = QStringLiteral("http://external.test:%1/exit.html").arg(m_server.port());
        const QString own = m_server.url() + QStringLiteral("/script/own.html");
        for (const char *route : {"exit page", "to-pop-page"}) {
            const QString name = QLatin1String(route);
            QTest::newRow(qPrintable(name + ", local file")) << name << file << false;
            QTest::newRow(qPrintable(name + ", script")) << name << script << false;
            QTest::newRow(qPrintable(name + ", web address")) << name << web << true;
            QTest::newRow(qPrintable(name + ", own page")) << name << own << true;
        }
    }

    void pagesShowOnlyWebAddresses()
    {
        QFETCH(QString, route);
        QFETCH(QString, address);
        QFETCH(bool, loads);
        const int pageId = WebFrameSupport::kFullFramePageId;
        WebBridge *bridge = WebBridge::Instance();
        // A page nothing was loaded into yet.
        bridge->closePage(pageId);
        QSignalSpy finished(bridge, &WebBridge::loadFinished);
        auto loadedWell = [&] {
            for (const QList<QVariant> &args : qAsConst(finished))
                if (args.at(0).toInt() == pageId && args.at(1).toBool())
                    return true;
            return false;
        };
        // What the page shows while the dialog runs: the address once a load
        // has finished well; for a refused address, what was asked of the
        // page and its document, read by a script of ours, which runs behind
        // anything asked of the page before it.
        QStringList seen;
        QString shown;
        ModalAnswer::setAnswerer([&](QDialog *dialog) {
            seen << QString::fromLatin1(dialog->metaObject()->className());
            LinkWebEnginePage *page = bridge->getPage(pageId, false);
            if (!page)
                shown = QStringLiteral("no page");
            else if (loads)
                shown = QTest::qWaitFor(loadedWell, 60000) ? page->url().toString() : QStringLiteral("not loaded");
            else
                shown = QStringList{page->requestedUrl().toString(), page->url().toString(),
                                    evaluate(page, QStringLiteral("document.title + ' ' + location.href")).toString()}
                            .join(QStringLiteral(" | "));
            dialog->reject();
        });

        KillCounter counter;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (route == QLatin1String("exit page")) {
            QVERIFY(Ad::Instance()->useAdData(exitAdvertisement(address)));
            QCOMPARE(MainWindow::exitPageUrl(), address);
            Config::Instance()->setSettingHideCloseTipDialog(true);
            Config::Instance()->setSettingUseSystemTrayWhenClose(false);
            QVERIFY(window.close());
            QTRY_VERIFY_WITH_TIMEOUT(window.shutdownSequence()->isFinished(), 30000);
            QCOMPARE(counter.kills, 1);
            if (loads) {
                QCOMPARE(seen, QStringList({"OpenFrameWebviewClose"}));
                QCOMPARE(shown, address);
            } else {
                // No page to wait on: the application ends at once.
                QCOMPARE(seen, QStringList());
                QVERIFY(!bridge->pageIds().contains(pageId));
            }
        } else {
            window.onWebJsNotify(QStringLiteral("to-pop-page"), QJsonObject{{"link", address}});
            QCOMPARE(seen, QStringList({"FullFrameWebview"}));
            if (loads)
                QCOMPARE(shown, address);
            else
                QCOMPARE(shown, QStringLiteral(" |  |  about:blank"));
        }
        bridge->closePage(pageId);
    }

    void webNotifications_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QStringList>("dialogs");

        QTest::newRow("reset password") << "show-reset-password" << QJsonValue() << QStringList({"ForgetpwdWindow"});
        QTest::newRow("pop page") << "to-pop-page" << QJsonValue(QJsonObject{{"link", m_server.url() + "/exit.html"}})
                                  << QStringList({"FullFrameWebview"});
        QTest::newRow("pop page without link") << "to-pop-page" << QJsonValue(QJsonObject{})
                                               << QStringList({"FullFrameWebview"});
        QTest::newRow("pop page, value no object") << "to-pop-page" << QJsonValue(7)
                                                   << QStringList({"FullFrameWebview"});
        QTest::newRow("other key") << "close-exit-ads" << QJsonValue() << QStringList();
    }

    // The window's own web-notification keys; a page without an address
    // still opens over the window and closes.
    void webNotifications()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QStringList, dialogs);
        MainWindow window;
        window.show();
        QStringList seen;
        QRect pageRect;
        ModalAnswer::setAnswerer([&](QDialog *dialog) {
            seen << QString::fromLatin1(dialog->metaObject()->className());
            pageRect = dialog->geometry();
            dialog->reject();
        });
        window.onWebJsNotify(key, value);
        QCOMPARE(seen, dialogs);
        if (dialogs.contains(QStringLiteral("FullFrameWebview")))
            QCOMPARE(pageRect, window.rect());
    }
};

int main(int argc, char *argv[])
{
    TestEnvironment songvaneTestEnvironment;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    TestMainWindowWebPages tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_mainwindowwebpages.moc"
