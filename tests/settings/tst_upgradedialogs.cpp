// The update dialogs the main window opens: the checking dialog's modes, the
// installer window's one instance, and the offers' texts.
#include "core/InitSkin.h"
#include "engine/Quarrioutil.h"
#include "settings/Upgrade.h"
#include "settings/Upgrade10Dlg.h"
#include "settings/UpgradeChecking.h"
#include "settings/UpgradeForce10Dlg.h"
#include "settings/UpgradeProgress10Dlg.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

class TestUpgradeDialogs : public QObject
{
    Q_OBJECT

private:
    // The installer window's download goes to the fake library.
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

    // Any mode but 0 closes itself after 300 ms; mode 0 stays.
    void checkingClosesItselfOutsideMode0_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("check") << 0;
        QTest::newRow("bring forward") << 1;
    }

    void checkingClosesItselfOutsideMode0()
    {
        QFETCH(int, mode);
        UpgradeChecking checking(mode);
        auto *timer = checking.findChild<QTimer *>(QLatin1String(UpgradeChecking::kCloseTimerName));
        QCOMPARE(timer != nullptr, mode != 0);
        if (timer)
            QCOMPARE(timer->interval(), 300);
        QSignalSpy finished(&checking, &QDialog::finished);
        checking.show();
        QTest::qWait(450);
        QCOMPARE(finished.count(), mode != 0 ? 1 : 0);
    }

    void installerWindowIsKnownWhileItLives()
    {
        QVERIFY(!UpgradeProgress10Dlg::Instance());
        QVERIFY(!Upgrade::isUpgrading());
        FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
        fake.clearCalls();
        {
            UpgradeProgress10Dlg progress;
            QCOMPARE(UpgradeProgress10Dlg::Instance(), &progress);
            QVERIFY(Upgrade::isUpgrading());
            QCOMPARE(fake.count("downloadFile"), 1);
            progress.goToFront();
            QVERIFY(progress.isVisible());
        }
        QVERIFY(!UpgradeProgress10Dlg::Instance());
        QVERIFY(!Upgrade::isUpgrading());
        QCOMPARE(fake.count("cancelDownoad"), 1);
    }

    void offersShowTheirTexts()
    {
        Upgrade10Dlg offer;
        offer.setVersion(QStringLiteral("3.3.0"));
        offer.setRemark(QStringLiteral("Fixes."));
        QCOMPARE(offer.version(), QStringLiteral("3.3.0"));
        QCOMPARE(offer.remark(), QStringLiteral("Fixes."));
        UpgradeForce10Dlg forced;
        forced.setVersion(QStringLiteral("4.0.0"));
        forced.setRemark(QStringLiteral("Required."));
        QCOMPARE(forced.remark(), QStringLiteral("Required."));
        QCOMPARE(forced.version(), QStringLiteral("4.0.0"));
    }

    void checksAreRecorded()
    {
        Upgrade *upgrade = Upgrade::Instance();
        const int checks = upgrade->checkCount();
        upgrade->checkUpdate(true);
        QCOMPARE(upgrade->checkCount(), checks + 1);
        QVERIFY(upgrade->lastCheckShown());
        QCOMPARE(upgrade->getVersion(), QStringLiteral("3.2.1"));
    }
};

SONGVANE_TEST_MAIN(TestUpgradeDialogs)
#include "tst_upgradedialogs.moc"
