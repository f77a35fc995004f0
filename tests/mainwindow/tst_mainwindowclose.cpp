#include "core/Ad.h"
#include "core/AppInfo.h"
#include "core/Config.h"
#include "core/IPCClient.h"
#include "core/InitSkin.h"
#include "engine/DataManage.h"
#include "lyrics/LRCUrlConfig.h"
#include "mainwindow/MainTitleWd.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ShutdownSequence.h"
#include "tests/support/TestEnvironment.h"
#include "tests/widgets/WidgetTestHelpers.h"
#include "widgets/CloseTipDialog.h"
#include "widgets/ModalAnswer.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QMutex>
#include <QRadioButton>
#include <QThread>

namespace {
// What the shutdown did, step by step: the window's own steps and those of
// Config::killApp, with the thread each ran in.
class ShutdownLog : public QObject
{
    Q_OBJECT
public:
    QStringList steps;
    int runFlagWhenCleared = -1;

    explicit ShutdownLog(MainWindow &window)
    {
        ShutdownSequence *sequence = window.shutdownSequence();
        ShutdownSequence::Steps steps = sequence->steps();
        const auto wrap = [this](const char *name, std::function<void()> step) {
            return [this, name, step] {
                add(name);
                if (step)
                    step();
            };
        };
        const auto clear = steps.clearRunFlag;
        steps.clearRunFlag = [this, clear] {
            clear();
            runFlagWhenCleared = DataManage::Instance()->m_runFlag;
            add("clearRunFlag");
        };
        steps.exitPage = wrap("exitPage", steps.exitPage);
        steps.releaseTranslator = wrap("releaseTranslator", steps.releaseTranslator);
        steps.tearDownPlayer = wrap("tearDownPlayer", steps.tearDownPlayer);
        // The middle area stays: the test's window is used on.
        steps.tearDownMiddleArea = wrap("tearDownMiddleArea", {});
        steps.killApp = wrap("killApp", steps.killApp);
        sequence->setSteps(steps);

        Config::KillAppSteps kill;
        kill.deleteAdData = [this] { add("deleteAdData"); };
        kill.deleteWebPages = [this] { add("deleteWebPages"); };
        kill.quitEventLoop = [this] { add("quitEventLoop"); };
        kill.terminateLibrary = [this] { add("terminateLibrary"); };
        Config::Instance()->setKillAppSteps(kill);
    }
    ~ShutdownLog() override { Config::Instance()->setKillAppSteps(Config::defaultKillAppSteps()); }

    int count(const char *name)
    {
        QMutexLocker lock(&m_mutex);
        return steps.count(QLatin1String(name));
    }

private:
    void add(const char *name)
    {
        QMutexLocker lock(&m_mutex);
        const bool gui = QThread::currentThread() == qApp->thread();
        steps << QString::fromLatin1(name) + (gui ? QString() : QStringLiteral("@pool"));
    }
    QMutex m_mutex;
};

// Answers the modal questions; every question's class name is kept.
struct Answers
{
    QStringList asked;
    std::function<void(QDialog *)> also;
    bool reminderTray = false;

    Answers()
    {
        ModalAnswer::setAnswerer([this](QDialog *dialog) {
            asked << QString::fromLatin1(dialog->metaObject()->className());
            if (also)
                also(dialog);
            if (auto *reminder = qobject_cast<CloseTipDialog *>(dialog)) {
                reminder->onTrayToggled(reminderTray);
                reminder->onExitToggled(!reminderTray);
                reminder->m_bTray = reminderTray;
                reminder->onOkBtnClicked();
                return;
            }
            dialog->reject();
        });
    }
    ~Answers() { ModalAnswer::setAnswerer({}); }
};

void setReminder(bool on, bool traySetting)
{
    Config::Instance()->setSettingHideCloseTipDialog(!on);
    Config::Instance()->setSettingUseSystemTrayWhenClose(traySetting);
}

QStringList actionTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// The script version file with one entry holding `url`.
QByteArray versionFile(const char *entry, const char *url)
{
    return QJsonDocument(QJsonObject{{QLatin1String(entry), QJsonObject{{QStringLiteral("url"), QLatin1String(url)}}}})
        .toJson();
}

// A URL handler that keeps what the application asked to open.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
    OpenedUrls()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    ~OpenedUrls() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
public slots:
    void open(const QUrl &url) { urls << url; }
};
} // namespace

class TestMainWindowClose : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        MainWindow::setShowRaiseDelayMs(20);
    }

    // An accepted close hides the window at once; the run flag is cleared
    // on a pool thread, then the finishing step runs in the GUI thread in
    // its order, ending with the application's own end.
    void quitRunsTheShutdownInOrder()
    {
        setReminder(false, false);
        MainWindow window;
        window.show();
        ShutdownLog log(window);
        Answers answers;
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
        QTRY_VERIFY(window.shutdownSequence()->isFinished());
        QCOMPARE(log.steps, QStringList({"clearRunFlag@pool", "exitPage", "releaseTranslator", "tearDownPlayer",
                                         "tearDownMiddleArea", "killApp", "deleteAdData", "deleteWebPages",
                                         "quitEventLoop", "terminateLibrary"}));
        QCOMPARE(log.runFlagWhenCleared, 0);
        QCOMPARE(answers.asked, QStringList());
        // Without an "Exit" advertisement there is no exit page.
        QCOMPARE(MainWindow::exitPageUrl(), QString());
    }

    // A close, or the tray's "Exit", while the close reminder is up is no
    // answer to it; after the shutdown started, closes ask nothing and start
    // nothing again.
    void closesDuringAQuestionAndAfterTheShutdown()
    {
        setReminder(true, false);
        MainWindow window;
        window.show();
        ShutdownLog log(window);
        Answers answers;
        answers.also = [&window](QDialog *) {
            QVERIFY(window.isAskingToClose());
            window.onTrayClose();
            window.close();
            QCoreApplication::processEvents();
        };
        QVERIFY(window.close());
        QCOMPARE(answers.asked, QStringList({"CloseTipDialog"}));
        QVERIFY(!window.isTrayExit());
        QTRY_VERIFY(window.shutdownSequence()->isFinished());
        answers.also = {};
        window.onTrayClose();
        window.show();
        QVERIFY(window.close());
        QTest::qWait(50);
        QCOMPARE(answers.asked, QStringList({"CloseTipDialog"}));
        QCOMPARE(log.count("killApp"), 1);
        QCOMPARE(log.count("clearRunFlag@pool"), 1);
    }

    void sessionEnd_data()
    {
        QTest::addColumn<bool>("mayAsk");
        QTest::addColumn<bool>("reminder");
        QTest::addColumn<bool>("traySetting");
        QTest::newRow("no leave to ask") << false << true << true;
        QTest::newRow("reminder and tray setting") << true << true << true;
        QTest::newRow("reminder off") << true << false << false;
    }

    // The desktop session's end is agreed to without the reminder and
    // without the tray, and with nothing that would be asked about; it
    // starts nothing and leaves the window where it is. The session
    // manager's last message then ends the application without a question.
    void sessionEnd()
    {
        QFETCH(bool, mayAsk);
        QFETCH(bool, reminder);
        QFETCH(bool, traySetting);
        setReminder(reminder, traySetting);
        MainWindow window;
        ShutdownLog log(window);
        Answers answers;
        window.showMinimized();
        window.hide();
        QVERIFY(window.agreeToSessionEnd(mayAsk));
        QCOMPARE(answers.asked, QStringList());
        QVERIFY(!window.isVisible());
        QVERIFY(!window.shutdownSequence()->isStarted());

        window.quitApplication();
        QTRY_COMPARE(log.count("killApp"), 1);
        QCOMPARE(log.steps, QStringList({"clearRunFlag@pool", "exitPage", "releaseTranslator", "tearDownPlayer",
                                         "tearDownMiddleArea", "killApp", "deleteAdData", "deleteWebPages",
                                         "quitEventLoop", "terminateLibrary"}));
        QCOMPARE(answers.asked, QStringList());
        QVERIFY(!window.isVisible());
        // Once it ends, the session's end is agreed to at once.
        QVERIFY(window.agreeToSessionEnd(true));
    }

    // A signal's quit while the close reminder is up: the shutdown runs
    // from the reminder's loop (whose end comes with the application's),
    // and the reminder's answer starts nothing more.
    void quitWhileTheReminderIsUp()
    {
        setReminder(true, false);
        MainWindow window;
        window.show();
        ShutdownLog log(window);
        Answers answers;
        answers.also = [&](QDialog *) {
            window.quitApplication();
            QTRY_COMPARE(log.count("killApp"), 1);
        };
        QVERIFY(window.close());
        QCOMPARE(answers.asked, QStringList({"CloseTipDialog"}));
        QTest::qWait(50);
        QCOMPARE(log.count("killApp"), 1);
        QCOMPARE(log.count("clearRunFlag@pool"), 1);
    }

    // The reminder's tray choice minimises the window with the icon shown
    // and starts nothing; the next close asks again.
    void trayChoiceMinimises()
    {
        setReminder(true, false);
        MainWindow window;
        window.show();
        Answers answers;
        answers.reminderTray = true;
        QVERIFY(!window.close());
        QVERIFY(window.isMinimized());
        QVERIFY(window.trayIcon()->isVisible());
        QVERIFY(!window.shutdownSequence()->isStarted());
        QVERIFY(!window.close());
        QCOMPARE(answers.asked, QStringList({"CloseTipDialog", "CloseTipDialog"}));
        QVERIFY(!QApplication::quitOnLastWindowClosed());
    }

    // The exit page is for an "Exit" item with a click address only.
    void exitPageUrl_data()
    {
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("clickUrl");
        QTest::addColumn<QString>("page");

        QTest::newRow("exit item") << "Exit" << "http://127.0.0.1:9/bye" << "http://127.0.0.1:9/bye";
        QTest::newRow("exit item without address") << "Exit" << "" << "";
        QTest::newRow("other items only") << "Home" << "http://127.0.0.1:9/home" << "";
    }

    void exitPageUrl()
    {
        QFETCH(QString, bar);
        QFETCH(QString, clickUrl);
        QFETCH(QString, page);
        const QJsonObject broadcast{{"Picture", ""}, {"Text", ""},
                                    {"Behavior", QJsonObject{{"ClickType", "browse"}, {"Url", clickUrl}}}};
        const QJsonObject item{
            {"Broadcasts", QJsonArray{broadcast}},
            {"BroadcastRect", QJsonObject{{"Bar", bar}, {"Width", "1"}, {"Height", "1"},
                                          {"Pos", QJsonObject{{"Direction", "LeftTop"},
                                                              {"Point", QJsonObject{{"X", 0}, {"Y", 0}}}}}}}};
        Ad::KillInstance();
        QVERIFY(Ad::Instance()->useAdData(QJsonArray{item}));
        QCOMPARE(MainWindow::exitPageUrl(), page);
        Ad::KillInstance();
    }

    void menuBar_data()
    {
        QTest::addColumn<bool>("hideUser");
        QTest::newRow("this brand") << false;
        QTest::newRow("brand without accounts") << true;
    }

    // The application menu (titled with the name where there is no global
    // menu bar) holds the about entry; "Tools" and "Help" follow; there is
    // no "Downloads" menu.
    void menuBar()
    {
        QFETCH(bool, hideUser);
        const QJsonValue kept = jsInfo.value(QStringLiteral("hideUser"));
        jsInfo.insert(QStringLiteral("hideUser"), hideUser);
        MainWindow window;
        jsInfo.insert(QStringLiteral("hideUser"), kept);

        QMenuBar *bar = window.sysMenuBar();
        QVERIFY(bar);
        QStringList titles;
        for (QAction *action : bar->actions())
            titles << action->text();
#ifdef Q_OS_MACOS
        QCOMPARE(titles, QStringList({"", "Tools", "Help"}));
#else
        QCOMPARE(titles, QStringList({"Songvane", "Tools", "Help"}));
        // At the top of the window's content frame.
        QCOMPARE(window.findChild<QWidget *>(QStringLiteral("MainWindow"))->layout()->menuBar(), bar);
#endif
        const QList<QAction *> menus = bar->actions();
        QCOMPARE(actionTexts(menus[0]->menu()), QStringList({"About Songvane"}));
        QCOMPARE(actionTexts(menus[1]->menu()), QStringList({"Check For Updates"}));
        QCOMPARE(actionTexts(menus[2]->menu()),
                 hideUser ? QStringList({"Help Center"}) : QStringList({"Help Center", "Email", "-"}));
    }

    void emailOpensTheMailHandler_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("plain") << "support@songvane.example.org" << true;
        // Only a plain address is handed on; nothing breaks.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("fields") << "support@songvane.example.org?attach=/etc/passwd" << false;
    }

    // "Email" writes to the support address of the configuration.
    void emailOpensTheMailHandler()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        WidgetTestHelpers::setClientConfig(QJsonObject{{"supportEmail", address}});
        OpenedUrls opened;
        MainWindow window;
        QAction *email = nullptr;
        for (QAction *action : window.sysMenuBar()->actions()[2]->menu()->actions()) {
            if (action->text() == QLatin1String("Email"))
                email = action;
        }
        QVERIFY(email);
        email->trigger();
        WidgetTestHelpers::setClientConfig(QJsonObject());
        QCOMPARE(opened.urls, opens ? QList<QUrl>{QUrl(QStringLiteral("mailto:") + address)} : QList<QUrl>());
    }

    // A single click on the icon does nothing; a double click or "Show
    // Window" brings the window back.
    void trayIconAndMenu()
    {
        MainWindow window;
        QVERIFY(window.trayIcon());
        QCOMPARE(window.trayIcon()->contextMenu(), window.trayMenu());
        QCOMPARE(actionTexts(window.trayMenu()), QStringList({"Show Window", "Exit"}));
        QVERIFY(!window.isVisible());
        emit window.trayIcon()->activated(QSystemTrayIcon::Trigger);
        QVERIFY(!window.isVisible());
        emit window.trayIcon()->activated(QSystemTrayIcon::DoubleClick);
        QVERIFY(window.isVisible());
        window.hide();
        window.trayMenu()->actions()[0]->trigger();
        QVERIFY(window.isVisible());
    }

    // A window closed to the tray comes back from it as it was: maximised
    // or at its own size.
    void trayRestoresTheWindowState_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("maximised") << true;
        QTest::newRow("normal") << false;
    }

    void trayRestoresTheWindowState()
    {
        QFETCH(bool, maximised);
        setReminder(true, false);
        MainWindow window;
        if (maximised)
            window.showMaximized();
        else
            window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Answers answers;
        answers.reminderTray = true;
        QVERIFY(!window.close());
        QVERIFY(window.isMinimized());

        window.trayMenu()->actions()[0]->trigger();
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        QCOMPARE(window.isMaximized(), maximised);

        if (maximised) {
            QVERIFY(!window.close());
            emit window.trayIcon()->activated(QSystemTrayIcon::DoubleClick);
            QVERIFY(!window.isMinimized());
            QVERIFY(window.isMaximized());
        }
    }

    void scriptVersion_data()
    {
        QTest::addColumn<QByteArray>("file");   // empty: no file
        QTest::addColumn<QString>("shown");     // empty: unchanged
        QTest::addColumn<QString>("pyVersion");

        QTest::newRow("version given") << versionFile("corvantis3-3.13", "https://example.org/a.zip?v=7")
                                       << "3.2.1_7" << "7";
        QTest::newRow("no version") << versionFile("corvantis3-3.13", "https://example.org/a.zip")
                                    << "3.2.1" << "";
        QTest::newRow("other entry") << versionFile("other", "https://example.org/a.zip?v=7") << ""
                                     << "";
        QTest::newRow("not json") << QByteArray("v=7") << "" << "";
        QTest::newRow("no file") << QByteArray() << "" << "";
    }

    // The script version from the data folder's file reaches the title bar.
    void scriptVersion()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, shown);
        QFETCH(QString, pyVersion);
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        const QString path = folder + QStringLiteral("/.link/version3.json");
        QFile::remove(path);
        if (!file.isEmpty()) {
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/.link")));
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
        }
        AppInfo::Instance()->setPyVersion(QString());
        MainWindow window;
        const QString marker = QStringLiteral("unchanged");
        window.titleWidget()->setVersion(marker);
        window.updatePyVersion();
        QStringList texts;
        for (QLabel *label : window.titleWidget()->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(shown.isEmpty() ? marker : shown), qPrintable(texts.join(QLatin1Char('|'))));
        QCOMPARE(AppInfo::Instance()->pyVersion(), pyVersion);
    }

    void localSocketMessages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("shutdown");
        QTest::addColumn<QStringList>("asked");

        QTest::newRow("show") << R"({"type":"show"})" << true << false << QStringList();
        QTest::newRow("close") << R"({"type":"close"})" << false << true << QStringList();
        QTest::newRow("paste page") << R"({"type":"showParsePage"})" << false << false
                                    << QStringList{QStringLiteral("PasteUrlDialog")};
        QTest::newRow("unknown type") << R"({"type":"dance"})" << false << false << QStringList();
        QTest::newRow("type not text") << R"({"type":7})" << false << false << QStringList();
        QTest::newRow("array") << R"(["show"])" << false << false << QStringList();
        QTest::newRow("not json") << "show" << false << false << QStringList();
        QTest::newRow("empty") << "" << false << false << QStringList();
        QTest::newRow("1 MB") << QStringLiteral(R"({"type":"%1"})").arg(QString(1 << 20, QLatin1Char('x')))
                              << false << false << QStringList();
        QTest::newRow("broken text") << QString::fromUtf8("{\"type\":\"sh\xffow\"}") << false << false
                                     << QStringList();
    }

    // The sister application's messages; "close" leaves through the
    // shutdown and asks nothing.
    void localSocketMessages()
    {
        QFETCH(QString, message);
        QFETCH(bool, shown);
        QFETCH(bool, shutdown);
        QFETCH(QStringList, asked);
        setReminder(true, false);
        MainWindow window;
        ShutdownLog log(window);
        Answers answers;
        window.showMinimized();
        window.hide();
        emit IPCClient::instance()->sDataReceived(message);
        QCOMPARE(window.isVisible(), shown);
        if (shown) {
            QVERIFY(!window.isMinimized());
            QTest::qWait(60);
        }
        if (shutdown)
            QTRY_COMPARE(log.count("killApp"), 1);
        QCOMPARE(window.shutdownSequence()->isStarted(), shutdown);
        QCOMPARE(answers.asked, asked);
    }
};

SONGVANE_TEST_MAIN(TestMainWindowClose)
#include "tst_mainwindowclose.moc"
