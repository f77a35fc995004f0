// The settings dialog's page switching and closing, its pages in their
// places, the hidden navigation buttons, the download page's scrolling and
// what closing writes, against the real configuration store.
#include "account/SettingAccountPage.h"
#include "account/User.h"
#include "core/Config.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "settings/DownloadSetting.h"
#include "settings/GeneralSetting.h"
#include "settings/NotificationSttting.h"
#include "settings/SettingDialog.h"
#include "tests/support/AccountRecord.h"
#include "tests/support/ConfigWrites.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/FolderChooser.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

// Drives SettingDialog through child widgets found by object name, then compares what it shows
// with what Config, StoragePath and the ConfigWrites counters report. initTestCase prepares the
// process-wide singletons once, and each test builds its own dialog on the stack, so page and
// button state do not carry over. The signed-in user and the folder answer do outlive a dialog, so
// cleanup resets them after each test. Tests that need the modal loop queue a zero-delay shot
// before exec(), because exec() blocks until the dialog closes.
class TestSettingDialog : public QObject
{
    Q_OBJECT

private:
    // Returns the page's object name, not its index, so a failed comparison prints which page was
    // up. The dialog must hold a stackedWidget with a current page.
    static QString currentPage(SettingDialog &dialog)
    {
        return dialog.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentWidget()->objectName();
    }

    // Searches the whole widget tree and gives null when no push button has that name.
    static QPushButton *button(SettingDialog &dialog, const QString &name)
    {
        return dialog.findChild<QPushButton *>(name);
    }

    // Null means the dialog holds no such timer; navigationColumn relies on that to tell the
    // signed-in case from the signed-out one.
    static QTimer *hideAccountTimer(SettingDialog &dialog)
    {
        return dialog.findChild<QTimer *>(QLatin1String(SettingDialog::kHideAccountTimerName));
    }

    // Qt replaces the XXXXXX with random characters and removes the folder when the test object is
    // destroyed.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/sd-XXXXXX")};
    // What the folder chooser hook returns. The hook reads it at the moment of the call, so a test
    // has to set it before clicking the change button.
    QString m_answer;

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QVERIFY(m_dir.isValid());
        StoragePath::Instance()->setAnnounceDelay(0);
        Database::Instance();
        QVERIFY(ConfigWrites::install());
        FolderChooser::setFolderAnswer([this](QWidget *, const QString &, const QString &) { return m_answer; });
    }

    // The hook captured this test object, so it is taken out before the object goes away.
    void cleanupTestCase() { FolderChooser::setFolderAnswer({}); }

    void cleanup()
    {
        // Undoes the sign-in of navigationColumn's second row. closedAtOnce needs a signed-out
        // user, since only then does the dialog have the hiding timer. Qt Test runs this after
        // each data row too, also when the row failed.
        User::Instance()->updateUserInfo(0, QString());
        m_answer.clear();
    }

    void downloadPage()
    {
        SettingDialog dialog(nullptr);
        // A fresh dialog already starts here, so the call that follows covers asking for the page
        // that is current; the second half of the test covers coming back from another page.
        QCOMPARE(currentPage(dialog), QStringLiteral("stackDownloadPage"));
        dialog.toOneClickDownloadPage();
        QCOMPARE(currentPage(dialog), QStringLiteral("stackDownloadPage"));
        QVERIFY(button(dialog, QStringLiteral("settingsNavDownloadBtn"))->isChecked());

        button(dialog, QStringLiteral("settingsNotificationBtn"))->click();
        QCOMPARE(currentPage(dialog), QStringLiteral("stackNotificationPage"));
        // Choosing one navigation button has to release the other.
        QVERIFY(!button(dialog, QStringLiteral("settingsNavDownloadBtn"))->isChecked());
        dialog.toOneClickDownloadPage();
        QCOMPARE(currentPage(dialog), QStringLiteral("stackDownloadPage"));
    }

    // stackDownloadPage > scrollArea > downloadPage, the page filling its
    // area with every control of the shown variant whole inside it.
    void downloadPageInPlace()
    {
        SettingDialog dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *stackPage = dialog.findChild<QWidget *>(QStringLiteral("stackDownloadPage"));
        auto *scroll = stackPage->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
        QVERIFY(scroll);
        auto *page = qobject_cast<DownloadSetting *>(scroll->widget());
        QVERIFY(page);
        QCOMPARE(page->objectName(), QStringLiteral("downloadPage"));
        QVERIFY(page->isVisible());
        // Equal widths mean the page is stretched to the viewport and leaves no strip at its side.
        QCOMPARE(page->width(), scroll->viewport()->width());
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());

        const QRect area = page->rect();
        for (const char *name : {"label", "downloadEdit", "changeBtn", "label_2", "lycFormat", "saveLrcLocalBox",
                                 "saveLrcTagBox"}) {
            auto *control = page->findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(control && control->isVisible(), name);
            // A widget's own position is relative to its direct parent, so mapTo converts it to
            // page coordinates, whatever containers lie between.
            const QRect placed(control->mapTo(page, QPoint(0, 0)), control->size());
            // contains() with a rectangle asks for all of it to be inside, so a control that is
            // only partly cut off fails as well.
            QVERIFY2(area.contains(placed), name);
            // Texts are not cut.
            if (qobject_cast<QLabel *>(control) || qobject_cast<QCheckBox *>(control))
                QVERIFY2(control->width() >= control->sizeHint().width(), name);
        }
        auto *edit = page->findChild<QLineEdit *>(QStringLiteral("downloadEdit"));
        auto *change = page->findChild<QPushButton *>(QStringLiteral("changeBtn"));
        QCOMPARE(change->size(), QSize(79, 28));
        // The gap is counted from x plus width because QRect::right() would be one pixel less.
        // With an edit at x 20 and 317 wide, the button must start at 349.
        QCOMPARE(change->x() - (edit->x() + edit->width()), 12);
        QVERIFY(edit->width() >= 317);
    }

    // The pages in their order, each filling its scroll area.
    void pagesInOrder()
    {
        SettingDialog dialog(nullptr);
        auto *stack = dialog.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        const QStringList pages{"stackDownloadPage", "stackGeneralPage", "stackNotificationPage",
                                "stackAccountPage"};
        // The number suffixes do not follow the stack order: scrollArea_5 belongs to the third
        // page and scrollArea_3 to the fourth. The three lists are matched by index, so a new page
        // needs an entry at the same place in each.
        const QStringList areas{"scrollArea", "scrollArea_2", "scrollArea_5", "scrollArea_3"};
        const QStringList contents{"downloadPage", "generalPage", "notificationPage", "accountPage"};
        // Checked before the loop, so that widget(i) exists for each index from 0 to 3.
        QCOMPARE(stack->count(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(stack->widget(i)->objectName(), pages.at(i));
            auto *area = stack->widget(i)->findChild<QScrollArea *>(areas.at(i));
            QVERIFY2(area, qPrintable(areas.at(i)));
            QVERIFY(area->widgetResizable());
            QCOMPARE(area->frameShape(), QFrame::NoFrame);
            QCOMPARE(area->widget()->objectName(), contents.at(i));
        }
        // The loop compared only object names; these casts also check that the widgets are of the
        // real page classes.
        QVERIFY(qobject_cast<GeneralSetting *>(stack->widget(1)->findChild<QScrollArea *>()->widget()));
        QVERIFY(qobject_cast<NotificationSttting *>(stack->widget(2)->findChild<QScrollArea *>()->widget()));
        QVERIFY(qobject_cast<SettingAccountPage *>(stack->widget(3)->findChild<QScrollArea *>()->widget()));

        // The two hidden pages are reachable only from code.
        dialog.toGeneralPage();
        QCOMPARE(currentPage(dialog), QStringLiteral("stackGeneralPage"));
        dialog.toAccountPage();
        QCOMPARE(currentPage(dialog), QStringLiteral("stackAccountPage"));
        dialog.toOneClickDownloadPage();
        QCOMPARE(currentPage(dialog), QStringLiteral("stackDownloadPage"));
    }

    // Clicking the button already checked changes nothing.
    void checkedButtonClickedAgain_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("page");
        QTest::newRow("download") << QStringLiteral("settingsNavDownloadBtn") << QStringLiteral("stackDownloadPage");
        QTest::newRow("notification") << QStringLiteral("settingsNotificationBtn")
                                      << QStringLiteral("stackNotificationPage");
    }

    void checkedButtonClickedAgain()
    {
        QFETCH(QString, name);
        QFETCH(QString, page);
        SettingDialog dialog(nullptr);
        dialog.show();
        // In the notification row this click switches the page and only the next one hits a
        // checked button. In the download row the page is already current.
        QTest::mouseClick(button(dialog, name), Qt::LeftButton);
        QCOMPARE(currentPage(dialog), page);
        QTest::mouseClick(button(dialog, name), Qt::LeftButton);
        QCOMPARE(currentPage(dialog), page);
        // A plain checkable button would be switched off by a second click; this one must stay on.
        QVERIFY(button(dialog, name)->isChecked());
    }

    // Download and Notification sit in the first two slots; General and
    // Account stay hidden, Account also once the delayed hiding ran.
    void navigationColumn_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed out") << false;
        QTest::newRow("signed in") << true;
    }

    void navigationColumn()
    {
        QFETCH(bool, signedIn);
        // Signing in has to come before the dialog is built, because whether the timer exists is
        // checked straight after construction.
        if (signedIn)
            signInWithRecord(QStringLiteral("Ann"), QString(), QStringLiteral("ann@example.org"));
        SettingDialog dialog(nullptr);
        // Looked for before the dialog shows: on a busy machine the hiding
        // may be due before the window is exposed.
        QPointer<QTimer> timer = hideAccountTimer(dialog);
        // The timer must exist exactly when nobody is signed in: for the signed-in row both sides
        // are false.
        QCOMPARE(!timer.isNull(), !signedIn);
        if (timer)
            QCOMPARE(timer->interval(), SettingDialog::kHideAccountDelayMs);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(button(dialog, QStringLiteral("settingsNavDownloadBtn"))->geometry(), QRect(0, 24, 172, 30));
        // The second slot follows from the first: top 24 plus height 30 plus a gap of 8 gives 62.
        QCOMPARE(button(dialog, QStringLiteral("settingsNotificationBtn"))->geometry(), QRect(0, 62, 172, 30));
        QVERIFY(button(dialog, QStringLiteral("settingsNavDownloadBtn"))->isVisible());
        QVERIFY(button(dialog, QStringLiteral("settingsNotificationBtn"))->isVisible());
        QVERIFY(button(dialog, QStringLiteral("settingsNavGeneralBtn"))->isHidden());
        QVERIFY(button(dialog, QStringLiteral("settingsNavAccountBtn"))->isHidden());
        // Without a layout nothing rearranges the buttons when one is hidden, so the fixed
        // geometries hold.
        QVERIFY(!dialog.findChild<QWidget *>(QStringLiteral("menuWd"))->layout());

        if (timer) {
            // Restarting with zero makes the hiding due on the next pass of the event loop,
            // instead of after the full delay.
            timer->start(0);
            QTRY_VERIFY(timer.isNull());
        }
        QVERIFY(button(dialog, QStringLiteral("settingsNavAccountBtn"))->isHidden());
        // Hiding the account button must not shift the buttons that stay.
        QCOMPARE(button(dialog, QStringLiteral("settingsNavDownloadBtn"))->geometry(), QRect(0, 24, 172, 30));
    }

    // Closed before the hiding is due: it goes with the dialog.
    void closedAtOnce()
    {
        // Declared outside the block so that it can still be asked after the dialog is destroyed.
        QPointer<QTimer> timer;
        {
            SettingDialog dialog(nullptr);
            timer = hideAccountTimer(dialog);
            QVERIFY(timer);
            // Queued before exec(), which runs it once its loop starts. With the dialog as
            // context, the shot is dropped if the dialog goes first.
            QTimer::singleShot(0, &dialog, [&dialog]() { button(dialog, QStringLiteral("closeBtn"))->click(); });
            dialog.exec();
        }
        QVERIFY(timer.isNull());
        // Waits until after the hiding would have been due, so a callback that outlived the dialog
        // would run within this test.
        QTest::qWait(SettingDialog::kHideAccountDelayMs + 50);
    }

    // The wheel over the download page does nothing, and no vertical scroll
    // bar shows however tall the page.
    void downloadPageDoesNotScroll()
    {
        SettingDialog dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *scroll = dialog.findChild<QWidget *>(QStringLiteral("stackDownloadPage"))
                           ->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
        // Far taller than the viewport, so there is a real range to scroll; without one, a value
        // of 0 would prove nothing.
        scroll->widget()->setMinimumHeight(3000);
        // The range is updated through posted layout events, hence the wait.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QVERIFY(!scroll->verticalScrollBar()->isVisible());

        QWidget *viewport = scroll->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        // An angle delta of -480 is four ordinary wheel notches of 120 each, turned towards the
        // end of the page.
        QWheelEvent wheel(at, viewport->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -480), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers before it returns, so the value can be checked at once.
        QCoreApplication::sendEvent(viewport, &wheel);
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);

        // The same wheel scrolls another page's area: the filter is the
        // download page's alone.
        auto *general = dialog.findChild<QWidget *>(QStringLiteral("stackGeneralPage"))
                            ->findChild<QScrollArea *>(QStringLiteral("scrollArea_2"));
        dialog.toGeneralPage();
        general->widget()->setMinimumHeight(3000);
        QTRY_VERIFY(general->verticalScrollBar()->maximum() > 0);
        QWheelEvent wheel2(at, general->viewport()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -480),
                           Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(general->viewport(), &wheel2);
        QVERIFY(general->verticalScrollBar()->value() > 0);
    }

    // Escape leaves the dialog open; the close button ends the run.
    void escapeLeavesItOpen()
    {
        SettingDialog dialog(nullptr);
        bool openAfterEscape = false;
        QTimer::singleShot(0, &dialog, [&]() {
            QTest::keyClick(&dialog, Qt::Key_Escape);
            // A key the button does not use passes on to its parents, so this covers Escape
            // arriving from a focused child as well as directly.
            QTest::keyClick(button(dialog, QStringLiteral("settingsNavDownloadBtn")), Qt::Key_Escape);
            // Read while the loop still runs, since the dialog is hidden by the time exec()
            // returns.
            openAfterEscape = dialog.isVisible();
            button(dialog, QStringLiteral("closeBtn"))->click();
        });
        // QDialog's usual Escape handling would also end with Rejected, so this result alone
        // cannot tell the two ways of closing apart; openAfterEscape does.
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(openAfterEscape);
        QVERIFY(!dialog.isVisible());
    }

    // Closing saves the download page, then the general page: a folder
    // chosen on the download page stays in effect (the general page, built
    // with the older folder, does not put it back), the choices made stay
    // stored, and nothing is written for the notification page.
    void closeSavesThePages()
    {
        const QString start = m_dir.path() + QStringLiteral("/start");
        const QString chosen = m_dir.path() + QStringLiteral("/chosen");
        QVERIFY(QDir().mkpath(start));
        QVERIFY(QDir().mkpath(chosen));
        // Set before the dialog is built, so that its pages start from the older folder.
        StoragePath::Instance()->useLocationAndGetId(start);
        const QString trayKey = QStringLiteral("settings_use_system_tray_when_close");
        const QString notifyKey = QStringLiteral("settings_show_notification_when_downloaded");

        SettingDialog dialog(nullptr);
        // No count can be -1, so the later comparison fails if the queued steps never ran.
        int trayWritesBeforeClose = -1;
        QTimer::singleShot(0, &dialog, [&]() {
            m_answer = chosen;
            dialog.findChild<QPushButton *>(QStringLiteral("changeBtn"))->click();
            button(dialog, QStringLiteral("settingsNotificationBtn"))->click();
            dialog.findChild<QCheckBox *>(QStringLiteral("systemTrayWhenCloseBtn"))->click();
            // Taken after the tray click, which stores its value at once, so the later comparison
            // counts only what closing writes.
            trayWritesBeforeClose = ConfigWrites::count(trayKey);
            button(dialog, QStringLiteral("closeBtn"))->click();
        });
        // The queued steps have not run yet, so this baseline covers the whole run of the dialog,
        // not only its closing.
        const int notifyWrites = ConfigWrites::count(notifyKey);
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        // Both sides go through QDir so that a trailing slash or similar difference in spelling
        // does not matter.
        QCOMPARE(QDir(StoragePath::Instance()->locationDirV2()).absolutePath(), QDir(chosen).absolutePath());
        QVERIFY(Config::Instance()->getSettingUseSystemTrayWhenClose());
        QCOMPARE(ConfigWrites::count(trayKey), trayWritesBeforeClose);
        QCOMPARE(ConfigWrites::count(notifyKey), notifyWrites);
        auto *general = dialog.findChild<GeneralSetting *>();
        auto *download = dialog.findChild<DownloadSetting *>();
        // The dialog lives on the stack, so its pages can still be asked after exec(); after
        // closing, neither may have a change left to save.
        QVERIFY(!general->isNeedSave());
        QVERIFY(!download->isNeedSave());
    }
};

SONGVANE_TEST_MAIN(TestSettingDialog)
#include "tst_settingdialog.moc"
