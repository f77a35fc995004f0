// The disk-full warning: its answers, the process-wide open flag that keeps
// a second one from opening, and the never-show setting stored on every
// toggle, on a real settings database.
#include "core/Config.h"
#include "core/InitSkin.h"
#include "core/SystemHelpers.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/DiskFullDialog.h"
#include "widgets/ModalAnswer.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

const QString kNeverShowKey = QStringLiteral("disk_full_nevershow");

QCheckBox *neverShowBox(QWidget *dialog)
{
    return dialog->findChild<QCheckBox *>(QStringLiteral("neverShowThisBtn"));
}

// What every download start does when the save folder's volume is low.
// Returns whether a warning was opened.
bool warnIfAllowed()
{
    // Both conditions are looked at before a dialog is constructed, because the constructor itself
    // raises the flag. The returned value says that a warning was opened, not how it was answered.
    if (DiskFullDialog::m_bOpened || Config::Instance()->getDiskFullNeverShow())
        return false;
    DiskFullDialog dialog;
    ModalAnswer::exec(&dialog);
    return true;
}

} // namespace

class TestDiskFullDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitSkin()); }

    // The setting lives in the database and would carry over from one test or data row to the
    // next, where it would silence the warning.
    void init() { Config::Instance()->setDiskFullNeverShow(false); }

    void cleanup() { ModalAnswer::setAnswerer({}); }

    void answers_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<int>("result");
        QTest::newRow("ok") << "okBtn" << int(QDialog::Accepted);
        QTest::newRow("no") << "noBtn" << int(QDialog::Rejected);
        QTest::newRow("close") << "closeBtn" << int(QDialog::Rejected);
    }

    void answers()
    {
        QFETCH(QString, pressed);
        QFETCH(int, result);
        // Fails early if a former test left the flag raised, which would make the check after
        // construction meaningless.
        QVERIFY(!DiskFullDialog::m_bOpened);
        DiskFullDialog dialog;
        QVERIFY(DiskFullDialog::m_bOpened);
        // Copied while the dialog is up, since the answer lowers the flag before exec returns.
        bool openWhileShown = false;
        ModalAnswer::setAnswerer([&](QDialog *shown) {
            openWhileShown = DiskFullDialog::m_bOpened;
            QVERIFY(ModalAnswer::pressButton(shown, pressed));
        });
        QCOMPARE(ModalAnswer::exec(&dialog), result);
        QVERIFY(openWhileShown);
        // Cleared by the answer, before the dialog goes.
        QVERIFY(!DiskFullDialog::m_bOpened);
    }

    void destructorClearsTheFlag()
    {
        {
            // Never shown or answered, so only the destructor can lower the flag here.
            DiskFullDialog dialog;
            QVERIFY(DiskFullDialog::m_bOpened);
        }
        QVERIFY(!DiskFullDialog::m_bOpened);
    }

    void onlyOneAtATime()
    {
        int shown = 0;
        // Starts as true so that the test fails if the nested attempt never runs.
        bool secondOpened = true;
        ModalAnswer::setAnswerer([&](QDialog *dialog) {
            // The nested call is made during the first showing only. It finds the flag raised and
            // returns false without building a dialog, so the counter stays at 1. In the later
            // showing the counter reaches 2 and the nested call is skipped.
            if (++shown == 1)
                secondOpened = warnIfAllowed();   // another download starts meanwhile
            QVERIFY(ModalAnswer::pressButton(dialog, QStringLiteral("noBtn")));
        });
        QVERIFY(warnIfAllowed());
        QVERIFY(!secondOpened);
        QCOMPARE(shown, 1);
        // Answered, the next download may warn again.
        QVERIFY(warnIfAllowed());
        QCOMPARE(shown, 2);
    }

    void neverShowStoredOnEveryToggle_data()
    {
        QTest::addColumn<int>("toggles");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("checked, no") << 1 << "noBtn" << "yes";
        QTest::newRow("checked, ok") << 1 << "okBtn" << "yes";
        QTest::newRow("checked, closed") << 1 << "closeBtn" << "yes";
        // Unchecking stores an empty text rather than removing the effect only at the end: two
        // toggles leave "yes" and then "" in the list of seen values.
        QTest::newRow("checked and unchecked, no") << 2 << "noBtn" << "";
    }

    void neverShowStoredOnEveryToggle()
    {
        QFETCH(int, toggles);
        QFETCH(QString, pressed);
        QFETCH(QString, stored);
        Config *config = Config::Instance();
        QStringList seen;
        ModalAnswer::setAnswerer([&](QDialog *dialog) {
            for (int i = 0; i < toggles; ++i) {
                neverShowBox(dialog)->click();
                seen << config->getConfigValue(kNeverShowKey);   // stored at once
            }
            QVERIFY(ModalAnswer::pressButton(dialog, pressed));
        });
        QVERIFY(warnIfAllowed());
        // The box starts unchecked, so the first click always turns the setting on.
        QCOMPARE(seen.first(), QStringLiteral("yes"));
        QCOMPARE(seen.last(), stored);
        // The button that closes the dialog must leave the stored text as the last toggle set it,
        // whichever button it is.
        QCOMPARE(config->getConfigValue(kNeverShowKey), stored);
        QCOMPARE(config->getDiskFullNeverShow(), stored == QLatin1String("yes"));
        // Silenced, the warning no longer opens.
        if (config->getDiskFullNeverShow())
            QVERIFY(!warnIfAllowed());
    }

    void freeSpaceGate_data()
    {
        QTest::addColumn<int>("percentFree");
        QTest::addColumn<bool>("neverShow");
        QTest::addColumn<bool>("oneOpen");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("changeFolder");

        QTest::newRow("9 %, OK") << 9 << false << false << "okBtn" << true << true;
        QTest::newRow("9 %, No") << 9 << false << false << "noBtn" << true << false;
        QTest::newRow("9 %, closed") << 9 << false << false << "closeBtn" << true << false;
        // Exactly 10 % is enough, 9 % is not. In the rows where nothing is shown, the button name
        // is never used.
        QTest::newRow("10 %") << 10 << false << false << "okBtn" << false << false;
        QTest::newRow("9 %, never show") << 9 << true << false << "okBtn" << false << false;
        QTest::newRow("9 %, one open") << 9 << false << true << "okBtn" << false << false;
    }

    // The gate every download start passes, through the free-space seam:
    // only below 10 % free, with no warning open and the warning not turned
    // off, does it ask; only OK turns the download into a folder change.
    void freeSpaceGate()
    {
        QFETCH(int, percentFree);
        QFETCH(bool, neverShow);
        QFETCH(bool, oneOpen);
        QFETCH(QString, pressed);
        QFETCH(bool, shown);
        QFETCH(bool, changeFolder);
        const QString folder = QStringLiteral("/some/save folder/");
        QStringList asked;
        // Replaces the real volume query: the row's percentage is passed as free space out of 100,
        // so 9 stands for 9 of 100. The path is recorded to show which folder was asked about.
        set_free_space_check([&](const QString &path) {
            asked << path;
            return isFreeSpaceEnough(percentFree, 100);
        });
        Config::Instance()->setDiskFullNeverShow(neverShow);
        // Raised by hand to imitate an open warning without one, so no dialog's answer or
        // destructor will lower it again.
        DiskFullDialog::m_bOpened = oneOpen;
        int warnings = 0;
        ModalAnswer::setAnswerer([&](QDialog *dialog) {
            ++warnings;
            QVERIFY(qobject_cast<DiskFullDialog *>(dialog));
            QVERIFY(ModalAnswer::pressButton(dialog, pressed));
        });
        const bool answer = ask_change_folder_when_disk_full(folder);
        // The seam and the flag are put back before the first comparison. A failing check returns
        // from the function at once and would leave a callback with references to dead locals, and
        // a raised flag, to the tests that follow.
        set_free_space_check({});
        DiskFullDialog::m_bOpened = false;
        // Free space is asked for once, with the folder unchanged, even in the rows where the
        // setting or the open flag then keeps the warning away.
        QCOMPARE(asked, QStringList{folder});
        QCOMPARE(warnings, shown ? 1 : 0);
        QCOMPARE(answer, changeFolder);
    }

    void startsUncheckedWhateverIsStored()
    {
        // The dialog is built directly here, past the gate, since the stored setting would keep
        // the gate from opening it.
        Config::Instance()->setDiskFullNeverShow(true);
        DiskFullDialog dialog;
        QVERIFY(!neverShowBox(&dialog)->isChecked());
    }

    void form()
    {
        DiskFullDialog dialog;
        QCOMPARE(dialog.size(), QSize(550 + 40, 220 + 40));
        // Compares the window type alone, without the hints; the stay-on-top hint is tested
        // separately.
        QCOMPARE(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("closeBtn"))->pos(), QPoint(15, 15));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("msgText"))->text(),
                 QStringLiteral("Insufficient disk space. Continuing may cause a crash or download failure. Do you "
                                "want to change the download path?"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("okBtn"))->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("noBtn"))->text(), QStringLiteral("No"));
    }
};

SONGVANE_TEST_MAIN(TestDiskFullDialog)
#include "tst_diskfulldialog.moc"
