#include "account/ForgetpwdWindow.h"
#include "account/LoginWindow.h"
#include "account/SignupWindow.h"
#include "account/User.h"
#include "browser/WebBridge.h"
#include "core/Config.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "engine/Quarrioutil.h"
#include "mainwindow/MainWindow.h"
#include "settings/Upgrade.h"
#include "settings/UpgradeChecking.h"
#include "settings/UpgradeProgress10Dlg.h"
#include "tests/support/AccountRecord.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "tests/widgets/WidgetTestHelpers.h"
#include "widgets/AboutDialog.h"
#include "widgets/DiskFullDialog.h"
#include "widgets/ModalAnswer.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>

namespace {
// Answers every dialog with a script: per class name, what to do before it
// is closed. Every dialog's class name is kept in order.
struct Script
{
    QStringList seen;
    QMap<QString, std::function<void(QDialog *)>> actions;

    Script()
    {
        ModalAnswer::setAnswerer([this](QDialog *dialog) {
            const QString name = QString::fromLatin1(dialog->metaObject()->className());
            seen << name;
            if (actions.contains(name))
                actions.value(name)(dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
    }
    ~Script() { ModalAnswer::setAnswerer({}); }
};

const QString kManifestAddress = QStringLiteral("http://127.0.0.1:9/download-software/updates/manifest.json");

void signIn(bool in)
{
    if (in)
        signInWithRecord(QStringLiteral("someone"));
    else
        User::Instance()->updateUserInfo(0, QString());
}
} // namespace

class TestMainWindowDialogs : public QObject
{
    Q_OBJECT

private:
    // An installer window's download goes to the fake library, as a
    // running download.
    Quarrioutil *m_wrapper = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        FakeQuarrioLibrary::instance().reset();
        Quarrioutil::setLibraryFunctions(&FakeQuarrioLibrary::instance().table());
        m_wrapper = new Quarrioutil;
    }

    void cleanupTestCase()
    {
        FakeQuarrioLibrary::instance().waitIdle();
        delete m_wrapper;
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void init() { signIn(false); }

    void accountRouting_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<QString>("emailAtLastLogin");

        QTest::newRow("signed in: nothing") << "signed in" << QStringList() << "";
        QTest::newRow("log-in, forgot, back") << "forgot"
                                              << QStringList({"LoginWindow", "ForgetpwdWindow", "LoginWindow"})
                                              << "";
        QTest::newRow("log-in, sign-up, back") << "signup"
                                               << QStringList({"LoginWindow", "SignupWindow", "LoginWindow"})
                                               << "typed@example.org";
    }

    // Each account dialog opens the next one the user asked for.
    void accountRouting()
    {
        QFETCH(QString, route);
        QFETCH(QStringList, dialogs);
        QFETCH(QString, emailAtLastLogin);
        MainWindow window;
        signIn(route == QLatin1String("signed in"));
        Script script;
        int logins = 0;
        QString lastEmail = QStringLiteral("<none>");
        script.actions.insert(QStringLiteral("LoginWindow"), [&](QDialog *dialog) {
            auto *login = static_cast<LoginWindow *>(dialog);
            lastEmail = login->email();
            if (++logins == 1) {
                login->m_bToForgetPwd = route == QLatin1String("forgot");
                login->m_bToSignup = route == QLatin1String("signup");
            }
        });
        script.actions.insert(QStringLiteral("ForgetpwdWindow"), [](QDialog *dialog) {
            static_cast<ForgetpwdWindow *>(dialog)->m_bToLogin = true;
        });
        script.actions.insert(QStringLiteral("SignupWindow"), [](QDialog *dialog) {
            auto *email = dialog->findChild<QLineEdit *>(QStringLiteral("signupEmailEdit"));
            email->setText(QStringLiteral("typed@example.org"));
            static_cast<SignupWindow *>(dialog)->m_bToLogin = true;
        });
        window.onLoginBtnClicked();
        QCOMPARE(script.seen, dialogs);
        if (!dialogs.isEmpty())
            QCOMPARE(lastEmail, emailAtLastLogin);
    }

    // A second request to set a password while its dialog is up opens none.
    void resetPasswordOnce()
    {
        MainWindow window;
        Script script;
        script.actions.insert(QStringLiteral("ActivateAccountWindow"), [&](QDialog *) {
            emit User::Instance()->sUserResetPwd();
            window.onUserResetPwd();
        });
        emit User::Instance()->sUserResetPwd();
        QCOMPARE(script.seen, QStringList({"ActivateAccountWindow"}));
        window.onUserResetPwd();
        QCOMPARE(script.seen.size(), 2);
    }

    void accountDialogsStayOnTheScreen_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("place"); // where the main window lies
        QTest::newRow("log-in, off the left edge") << "LoginWindow" << "off the left edge";
        QTest::newRow("sign-up, off the bottom right") << "SignupWindow" << "off the bottom right";
        QTest::newRow("set a password, off the left edge") << "ActivateAccountWindow" << "off the left edge";
    }

    // The account dialogs open over the main window on its screen: with the
    // window half off the screen, the dialog lies wholly within the
    // screen's available area, against the edge the window lies beyond.
    void accountDialogsStayOnTheScreen()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, place);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        MainWindow window;
        if (place == QLatin1String("off the left edge"))
            window.move(available.left() - window.width() / 2 - 40, available.top() + 20);
        else
            window.move(available.bottomRight() - QPoint(window.width() / 3, window.height() / 3));
        Script script;
        QRect shown;
        script.actions.insert(dialog, [&](QDialog *open) { shown = open->geometry(); });
        if (dialog == QLatin1String("LoginWindow"))
            window.onLoginBtnClicked();
        else if (dialog == QLatin1String("SignupWindow"))
            window.onOpenSignupDialog();
        else
            window.onUserResetPwd();
        QCOMPARE(script.seen, QStringList(dialog));

        QVERIFY(shown.isValid());
        QVERIFY2(available.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                           .arg(shown.x()).arg(shown.y())
                                                           .arg(shown.width()).arg(shown.height())));
        if (place == QLatin1String("off the left edge")) {
            QCOMPARE(shown.left(), available.left());
        } else {
            QCOMPARE(shown.right(), available.right());
            QCOMPARE(shown.bottom(), available.bottom());
        }
    }

    // "Check for Updates" in the about box: a running installer download
    // comes forward instead of a new check.
    void aboutBoxUpdateCheck_data()
    {
        QTest::addColumn<bool>("installerRunning");
        QTest::newRow("no installer download") << false;
        QTest::newRow("installer download running") << true;
    }

    void aboutBoxUpdateCheck()
    {
        QFETCH(bool, installerRunning);
        // A check the dialog starts stays running in the fake library.
        WidgetTestHelpers::setClientConfig(QJsonObject{{"upgradeJsonMac", kManifestAddress}});
        MainWindow window;
        QScopedPointer<UpgradeProgress10Dlg> installer(installerRunning ? new UpgradeProgress10Dlg : nullptr);
        QCOMPARE(Upgrade::isUpgrading(), installerRunning);
        Script script;
        script.actions.insert(QStringLiteral("AboutDialog"), [](QDialog *dialog) {
            static_cast<AboutDialog *>(dialog)->m_bCheckUpdate = true;
        });
        const int checks = Upgrade::Instance()->checkCount();
        window.onOpenAboutDialog();
        QCOMPARE(script.seen, installerRunning ? QStringList({"AboutDialog"})
                                               : QStringList({"AboutDialog", "UpgradeChecking"}));
        if (installerRunning)
            QVERIFY(installer->isVisible());
        // The checking dialog starts its check; the installer window starts none.
        QCOMPARE(Upgrade::Instance()->checkCount(), checks + (installerRunning ? 0 : 1));
        LRCUrlConfig::Instance()->resetForTest();
    }

    // A forced update gets the forced prompt; any other the optional one;
    // either opens over the main window. (This build's system reports no
    // version, so it meets any minimum.)
    void updatePrompt_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("forced") << true << "UpgradeForce10Dlg";
        QTest::newRow("optional") << false << "Upgrade10Dlg";
    }

    void updatePrompt()
    {
        QFETCH(bool, forced);
        QFETCH(QString, dialog);
        MainWindow window;
        Script script;
        QWidget *offerParent = nullptr;
        script.actions.insert(dialog, [&](QDialog *offer) { offerParent = offer->parentWidget(); });
        Upgrade::Instance()->m_bForceUpdate = forced;
        emit Upgrade::Instance()->sNeedUpgrade();
        Upgrade::Instance()->m_bForceUpdate = false;
        QCOMPARE(script.seen, QStringList({dialog}));
        QCOMPARE(offerParent, &window);
    }

    // An offer that arrives while a question is open waits for its answer:
    // opened over it, it would lie beneath the question and take no input.
    // Once the question is answered the offer opens, holds the input and its
    // close button closes it.
    void updatePromptWaitsForAnOpenQuestion()
    {
        QFETCH(bool, forced);
        QFETCH(QString, dialog);
        MainWindow window;
        Script script;
        QStringList seenWhileAsking;
        bool offerHeldTheInput = false;
        bool offerClosedByItsButton = false;
        script.actions.insert(QStringLiteral("QDialog"), [&](QDialog *) {
            Upgrade::Instance()->m_bForceUpdate = forced;
            emit Upgrade::Instance()->sNeedUpgrade();
            // A second report while waiting brings no second offer.
            emit Upgrade::Instance()->sNeedUpgrade();
            QCoreApplication::processEvents();
            seenWhileAsking = script.seen;
        });
        script.actions.insert(dialog, [&](QDialog *offer) {
            offerHeldTheInput = QApplication::activeModalWidget() == offer;
            // (The required offer's close button asks whether to quit.)
            offerClosedByItsButton =
                forced || (ModalAnswer::pressButton(offer, QStringLiteral("closeBtn")) && !offer->isVisible());
        });
        QDialog question(&window);
        ModalAnswer::exec(&question);
        QCOMPARE(seenWhileAsking, QStringList({"QDialog"}));
        QTRY_COMPARE(script.seen, QStringList({"QDialog", dialog}));
        Upgrade::Instance()->m_bForceUpdate = false;
        QVERIFY(offerHeldTheInput);
        QVERIFY(offerClosedByItsButton);
    }

    void updatePromptWaitsForAnOpenQuestion_data() { updatePrompt_data(); }

    // With a minimum above the running system the main window offers the
    // optional update, whatever "forceUpdate" says.
    void requiredUpdateOnAnOlderSystemIsOffered_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("system meets the minimum") << "11.0.1" << "UpgradeForce10Dlg";
        QTest::newRow("system below the minimum") << "10.14.6" << "Upgrade10Dlg";
    }

    void requiredUpdateOnAnOlderSystemIsOffered()
    {
        QFETCH(QString, system);
        QFETCH(QString, dialog);
        MainWindow window;
        QSignalSpy offered(Upgrade::Instance(), &Upgrade::sNeedUpgrade);
        QString systemVersion = QStringLiteral("11.0.1");
        Upgrade::setSystemVersionSource([&systemVersion] { return systemVersion; });
        QFile manifest(StoragePath::defaultDownloadingPath() + QStringLiteral("upgrade.json"));
        QVERIFY(manifest.open(QIODevice::WriteOnly));
        manifest.write(R"({"version":"3.2.2","forceUpdate":true,"osVersion":"10.15"})");
        manifest.close();
        QVERIFY(QObject::disconnect(Upgrade::Instance(), &Upgrade::sNeedUpgrade, &window, &MainWindow::onNeedUpgrade));
        Upgrade::Instance()->fetchUpgradeFile();
        QCOMPARE(offered.count(), 1);
        QVERIFY(Upgrade::Instance()->m_bForceUpdate);

        systemVersion = system;
        Script script;
        window.onNeedUpgrade();
        Upgrade::setSystemVersionSource({});
        Upgrade::Instance()->m_bForceUpdate = false;
        QCOMPARE(script.seen, QStringList({dialog}));
    }

    // The automatic check runs at most once, never while an installer
    // download runs or another window holds the upgrading flag; the shot
    // sends the version event either way.
    void automaticCheck_data()
    {
        QTest::addColumn<bool>("installerRunning");
        QTest::addColumn<bool>("flagHeld");
        QTest::newRow("nothing running") << false << false;
        QTest::newRow("installer download running") << true << false;
        QTest::newRow("flag held, no installer window") << false << true;
    }

    void automaticCheck()
    {
        QFETCH(bool, installerRunning);
        QFETCH(bool, flagHeld);
        MainWindow::setStartupShotDelays(0, 3600000, 3600000);
        MainWindow window;
        MainWindow::setStartupShotDelays(30000, 5000, 10);
        QScopedPointer<UpgradeProgress10Dlg> installer(installerRunning ? new UpgradeProgress10Dlg : nullptr);
        if (flagHeld)
            Upgrade::setIsUpgrading(true);
        const int checks = Upgrade::Instance()->checkCount();
        const int events = analyticsEvents().count(QStringLiteral("product_version_3.2.1"));
        QTRY_COMPARE(analyticsEvents().count(QStringLiteral("product_version_3.2.1")), events + 1);
        window.onCheckUpdate();
        if (flagHeld)
            Upgrade::setIsUpgrading(false);
        const bool skipped = installerRunning || flagHeld;
        QCOMPARE(Upgrade::Instance()->checkCount(), checks + (skipped ? 0 : 1));
        if (!skipped)
            QVERIFY(!Upgrade::Instance()->lastCheckShown());
    }

    // "Check For Updates" of the menu bar while the flag is held without an
    // installer window (the update-failed dialog's) opens nothing.
    void menuCheckWhileFlagHeldOpensNothing()
    {
        MainWindow window;
        Script script;
        Upgrade::setIsUpgrading(true);
        const int checks = Upgrade::Instance()->checkCount();
        window.onShowUpgradeChecking();
        Upgrade::setIsUpgrading(false);
        QVERIFY(script.seen.isEmpty());
        QCOMPARE(Upgrade::Instance()->checkCount(), checks);
        QVERIFY(!Upgrade::isUpgrading());
    }

    // "Check For Updates" of the menu bar: a check that finds a newer
    // version closes the checking dialog, then the main window offers the
    // update with the manifest's version and release notes.
    void checkingHandsOverToTheOffer()
    {
        WidgetTestHelpers::setClientConfig(QJsonObject{{"upgradeJsonMac", kManifestAddress}});
        MainWindow window;
        Script script;
        QDialog *checking = nullptr;
        bool checkingShownAtTheOffer = true;
        QString version;
        QString notes;
        script.actions.insert(QStringLiteral("UpgradeChecking"), [&](QDialog *dialog) {
            checking = dialog;
            // The manifest the check downloaded, judged.
            QFile manifest(StoragePath::defaultDownloadingPath() + QStringLiteral("upgrade.json"));
            QVERIFY(manifest.open(QIODevice::WriteOnly));
            manifest.write(R"({"version":"3.2.2","remark":"<p>Faster matching.</p>"})");
            manifest.close();
            Upgrade::Instance()->fetchUpgradeFile();
        });
        script.actions.insert(QStringLiteral("Upgrade10Dlg"), [&](QDialog *dialog) {
            checkingShownAtTheOffer = checking && checking->isVisible();
            version = dialog->findChild<QTextBrowser *>(QStringLiteral("versionText"))->toPlainText();
            notes = dialog->findChild<QTextBrowser *>(QStringLiteral("releaseNotesText"))->toPlainText();
        });
        window.onShowUpgradeChecking();
        QCOMPARE(script.seen, QStringList({"UpgradeChecking", "Upgrade10Dlg"}));
        QVERIFY(!checkingShownAtTheOffer);
        QCOMPARE(version, QStringLiteral("A new version 3.2.2 is available. Would you like to update now?"));
        QCOMPARE(notes, QStringLiteral("Faster matching."));
        LRCUrlConfig::Instance()->resetForTest();
    }

    void lowDiskWarning_data()
    {
        QTest::addColumn<bool>("lowSpace");
        QTest::addColumn<bool>("alreadyOpen");
        QTest::addColumn<bool>("neverShow");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QStringList>("dialogs");

        QTest::newRow("enough space") << false << false << false << true << QStringList();
        QTest::newRow("low, accepted") << true << false << false << true
                                       << QStringList({"DiskFullDialog", "SettingDialog"});
        QTest::newRow("low, declined") << true << false << false << false << QStringList({"DiskFullDialog"});
        QTest::newRow("low, one already open") << true << true << false << true << QStringList();
        QTest::newRow("low, never show") << true << false << true << true << QStringList();
    }

    // The low-disk warning only below 10 % free, when none is open and the
    // user has not turned it off; accepting it opens the settings.
    void lowDiskWarning()
    {
        QFETCH(bool, lowSpace);
        QFETCH(bool, alreadyOpen);
        QFETCH(bool, neverShow);
        QFETCH(bool, accept);
        QFETCH(QStringList, dialogs);
        MainWindow window;
        QString asked;
        MainWindow::setFreeSpaceCheck([&](const QString &path) {
            asked = path;
            return !lowSpace;
        });
        Config::Instance()->setDiskFullNeverShow(neverShow);
        DiskFullDialog::m_bOpened = alreadyOpen;
        Script script;
        script.actions.insert(QStringLiteral("DiskFullDialog"), [accept](QDialog *dialog) {
            if (accept)
                dialog->accept();
        });
        window.showNoFreeDiskTips();
        MainWindow::setFreeSpaceCheck({});
        DiskFullDialog::m_bOpened = false;
        Config::Instance()->setDiskFullNeverShow(false);
        QCOMPARE(script.seen, dialogs);
        QVERIFY(!asked.isEmpty());
    }

    // The full-window board is never made here: its close button and hiding
    // it do nothing harmful.
    void fullWindowBoardAbsent()
    {
        MainWindow window;
        window.resize(1300, 800);
        QPushButton *button = window.newCloseButton();
        QVERIFY(button);
        QCOMPARE(button->geometry(), QRect(QPoint(1300 - 37, 15), QPoint(1300 - 10, 42)));
        button->click();
        window.hideFullWindowWebView();
        delete button;
    }
};

SONGVANE_TEST_MAIN(TestMainWindowDialogs)
#include "tst_mainwindowdialogs.moc"
