// The main window's web pages with a real web engine
// (SONGVANE_TEST_NEEDS_DISPLAY): the exit page shown while the application
// quits, and the full-window pages the web notifications ask for.
#include "browser/WebBridge.h"
#include "core/Ad.h"
#include "core/Config.h"
#include "core/InitSkin.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ShutdownSequence.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "widgets/ModalAnswer.h"
#include "widgets/OpenFrameWebviewClose.h"

#include <QJsonArray>
#include <QJsonObject>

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

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        WebBridge::initWebBridge(nullptr);
        QVERIFY(WebBridge::Instance());
        m_server.route("GET", "/exit.html",
                       HttpResponse::text(200, "<html><body>goodbye</body></html>", "text/html; charset=utf-8"));
        QVERIFY(m_server.listen(true));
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
