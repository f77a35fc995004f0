// The disk-full warning: its answers, the process-wide open flag that keeps
// a second one from opening, and the never-show setting stored on every
// toggle, on a real settings database.
#include "core/Config.h"
#include "core/InitSkin.h"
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
        QVERIFY(!DiskFullDialog::m_bOpened);
        DiskFullDialog dialog;
        QVERIFY(DiskFullDialog::m_bOpened);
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
            DiskFullDialog dialog;
            QVERIFY(DiskFullDialog::m_bOpened);
        }
        QVERIFY(!DiskFullDialog::m_bOpened);
    }

    void onlyOneAtATime()
    {
        int shown = 0;
        bool secondOpened = true;
        ModalAnswer::setAnswerer([&](QDialog *dialog) {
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
        QCOMPARE(seen.first(), QStringLiteral("yes"));
        QCOMPARE(seen.last(), stored);
        QCOMPARE(config->getConfigValue(kNeverShowKey), stored);
        QCOMPARE(config->getDiskFullNeverShow(), stored == QLatin1String("yes"));
        // Silenced, the warning no longer opens.
        if (config->getDiskFullNeverShow())
            QVERIFY(!warnIfAllowed());
    }

    void startsUncheckedWhateverIsStored()
    {
        Config::Instance()->setDiskFullNeverShow(true);
        DiskFullDialog dialog;
        QVERIFY(!neverShowBox(&dialog)->isChecked());
    }

    void form()
    {
        DiskFullDialog dialog;
        QCOMPARE(dialog.size(), QSize(550 + 40, 220 + 40));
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
