// End to end: the client configuration and the update manifest come from the
// development server's routes, our download library fetches the manifest,
// and the checker judges it; the "Check for Updates" dialog shows the
// outcome.
#include "core/AppInfo.h"
#include "core/ClientConfigCipher.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"
#include "settings/CheckUpdateDlg.h"
#include "settings/Upgrade.h"
#include "settings/UpgradeChecking.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"
#include "tools/devserver/UpdateManifestRoute.h"
#include "widgets/ModalAnswer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

// The enum travels through test columns and QFETCH, which need it known as a metatype. The
// declaration has to stand at file scope, ahead of the first use in the class below.
Q_DECLARE_METATYPE(DevServerOptions::UpdateManifest)

class TestUpgradeDownload : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    Quarrioutil *m_wrapper = nullptr;
    // The version that the lambda set in initTestCase hands to Upgrade. The lambda reads the
    // member on each call, so a test changes the reported system by assigning here before it
    // starts a check.
    QString m_systemVersion;

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QVERIFY2(QFile::exists(QuarrioFunctions::defaultLibraryPath()), "the download library is not built");
        m_wrapper = new Quarrioutil;
        QVERIFY(m_wrapper->isLibraryLoaded());
        // One string carries two paths with a double quote between them: the data folder inside
        // the temporary directory, then the Python archive beside the application.
        m_wrapper->CheckUpdateYoutbueDl(m_dir.filePath("data") + "\"" + QCoreApplication::applicationDirPath()
                                        + "/../Resources/python3.zip");
        // The first value is the time-out in milliseconds. It holds for the whole class, except
        // where silentServerFailsOnce shortens it and then puts it back.
        Upgrade::setWaits(30000, 0);
        Upgrade::setSystemVersionSource([this] { return m_systemVersion; });
    }

    void cleanupTestCase()
    {
        // The installed lambda captures this, so it is replaced before the test object goes away.
        Upgrade::setSystemVersionSource({});
        Upgrade::setWaits(10000, 1000);
        m_wrapper->TerminationAll();
        delete m_wrapper;
    }

    void manifestFromTheDevelopmentServer_data()
    {
        QTest::addColumn<DevServerOptions::UpdateManifest>("kind");
        QTest::addColumn<QString>("osVersion");
        // The system version to report, set against the minimum in osVersion. Rows that test no
        // minimum leave both empty.
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("outcome");
        // Compared only in the "offer" branch; for the other outcomes the value has no effect.
        QTest::addColumn<bool>("forced");

        using M = DevServerOptions::UpdateManifest;
        QTest::newRow("up to date") << M::UpToDate << "" << "" << "up to date" << false;
        QTest::newRow("optional") << M::Optional << "" << "" << "offer" << false;
        QTest::newRow("required") << M::Required << "" << "" << "offer" << true;
        QTest::newRow("minimum met") << M::Optional << "10.15" << "11.0.1" << "offer" << false;
        // The parts compare as numbers: 10.14.6 falls short of 10.15 because 14 is less than 15,
        // while 11.0.1 in the row above passes on its first part.
        QTest::newRow("below the minimum") << M::Required << "10.15" << "10.14.6" << "unsupported" << true;
        QTest::newRow("broken") << M::Broken << "" << "" << "failed" << false;
        QTest::newRow("missing") << M::Missing << "" << "" << "failed" << false;
    }

    void manifestFromTheDevelopmentServer()
    {
        QFETCH(DevServerOptions::UpdateManifest, kind);
        QFETCH(QString, osVersion);
        QFETCH(QString, system);
        QFETCH(QString, outcome);
        QFETCH(bool, forced);

        DevServerOptions options;
        options.updateManifest = kind;
        options.updateOsVersion = osVersion;
        TestHttpServer server;
        installDevServerRoutes(server, options);
        QVERIFY(server.listen(true));
        // The order matters: the origins must point at this row's server before getUrlConfig asks
        // for the configuration, and the reset drops what an earlier row's server left in the
        // shared instance.
        Endpoints::setAllOrigins(server.url());
        LRCUrlConfig::Instance()->resetForTest();
        QVERIFY(LRCUrlConfig::Instance()->getUrlConfig());
        QCOMPARE(LRCUrlConfig::Instance()->upgradeJsonUrl(), server.url() + devServerUpdateManifestPath());
        m_systemVersion = system;

        Upgrade *upgrade = Upgrade::Instance();
        // The spies are attached before the check starts, so an early answer is counted too. Being
        // new for each row, they start at zero although Upgrade is shared.
        QSignalSpy need(upgrade, &Upgrade::sNeedUpgrade);
        QSignalSpy notNeed(upgrade, &Upgrade::sNotNeedUpgrade);
        QSignalSpy failed(upgrade, &Upgrade::sUpgrade404);
        upgrade->checkUpdate(true);
        // The sum reaches 1 when any of the three outcomes arrives, so a wrong outcome ends the
        // wait at once and is caught by the branches below.
        QTRY_COMPARE_WITH_TIMEOUT(need.count() + notNeed.count() + failed.count(), 1, 30000);
        QCOMPARE(server.requests(devServerUpdateManifestPath()).size(), 1);

        const QString newer = devServerNewerVersion();
        if (outcome == QLatin1String("offer")) {
            QCOMPARE(need.count(), 1);
            QCOMPARE(upgrade->getUpdateVersion(), newer);
            QCOMPARE(upgrade->m_bForceUpdate, forced);
            QVERIFY(!upgrade->getUpdateRemark().isEmpty());
        } else if (outcome == QLatin1String("up to date")) {
            QCOMPARE(notNeed.count(), 1);
            // The two arguments tell the cases of this signal apart: false with an empty string
            // when nothing newer exists, true with the newer version when the system is too old
            // for it.
            QCOMPARE(notNeed.first(), (QVariantList{false, QString()}));
            QCOMPARE(upgrade->getUpdateVersion(), AppInfo::Instance()->appVersion());
            QVERIFY(upgrade->checkDialog()->isVisible());
            QVERIFY(upgrade->checkDialog()->isTipShown());
        } else if (outcome == QLatin1String("unsupported")) {
            QCOMPARE(notNeed.count(), 1);
            QCOMPARE(notNeed.first(), (QVariantList{true, newer}));
        } else {
            QCOMPARE(failed.count(), 1);
            // A broken manifest and a missing one both end here, and both must report the same
            // code.
            QCOMPARE(failed.first().first().toInt(), 28);
        }
        // Upgrade outlives the row, so the check is ended and the forced flag cleared; otherwise
        // the "required" row would leave the flag set for the next one.
        upgrade->onCancelChekcUpdate();
        upgrade->m_bForceUpdate = false;
    }

    // The "Check for Updates" dialog over a real check of each manifest the
    // development server offers, and of a server that is not there: the
    // up-to-date dialog, the failed dialog, or (an update offered) the
    // dialog closed before the offer.
    void checkingDialogAgainstTheDevelopmentServer_data()
    {
        QTest::addColumn<DevServerOptions::UpdateManifest>("kind");
        QTest::addColumn<bool>("serverUp");
        // Either "offer" or the class name of the one result dialog expected to appear.
        QTest::addColumn<QString>("outcome");

        using M = DevServerOptions::UpdateManifest;
        QTest::newRow("up to date") << M::UpToDate << true << "UpgradeLatestVersion";
        QTest::newRow("optional") << M::Optional << true << "offer";
        QTest::newRow("required") << M::Required << true << "offer";
        QTest::newRow("broken") << M::Broken << true << "UpgradeFailed10Dlg";
        QTest::newRow("missing") << M::Missing << true << "UpgradeFailed10Dlg";
        QTest::newRow("server stopped") << M::Optional << false << "UpgradeFailed10Dlg";
    }

    void checkingDialogAgainstTheDevelopmentServer()
    {
        QFETCH(DevServerOptions::UpdateManifest, kind);
        QFETCH(bool, serverUp);
        QFETCH(QString, outcome);

        DevServerOptions options;
        options.updateManifest = kind;
        // Held by pointer so that the server can be destroyed partway through the test.
        auto server = std::make_unique<TestHttpServer>();
        installDevServerRoutes(*server, options);
        QVERIFY(server->listen(true));
        Endpoints::setAllOrigins(server->url());
        LRCUrlConfig::Instance()->resetForTest();
        QVERIFY(LRCUrlConfig::Instance()->getUrlConfig());
        // The server stops only after the configuration has been read. The manifest's address is
        // therefore known, and it is the manifest download that fails.
        if (!serverUp)
            server.reset();
        m_systemVersion.clear();

        Upgrade *upgrade = Upgrade::Instance();
        QSignalSpy need(upgrade, &Upgrade::sNeedUpgrade);
        QStringList seen;
        // Starts as true, so the check at the end passes only if the handler ran and found the
        // dialog already hidden.
        bool checkingShownAtTheOffer = true;
        QString versionLine;
        UpgradeChecking checking(0, nullptr);
        // Visibility is sampled while the signal is being delivered. After exec returns the dialog
        // is closed in any case, and the order of closing and offering could no longer be seen.
        const QMetaObject::Connection offer = connect(upgrade, &Upgrade::sNeedUpgrade, this, [&] {
            checkingShownAtTheOffer = checking.isVisible();
        });
        // Only the results are listed: the check's answer may arrive before
        // the checking dialog's own turn at the answerer, and the dialog is
        // hidden under its result by then.
        ModalAnswer::setAnswerer([&](QDialog *dialog) {
            if (dialog == &checking)
                return;
            seen << QString::fromLatin1(dialog->metaObject()->className());
            // Looked up by object name; a result dialog without such a label leaves versionLine
            // empty.
            if (auto *line = dialog->findChild<QLabel *>(QStringLiteral("versionLabel")))
                versionLine = line->text();
            dialog->reject();
        });
        // Should nothing come back, the dialog ends all the same.
        QTimer::singleShot(60000, &checking, [&checking] { checking.reject(); });
        ModalAnswer::exec(&checking);
        // The answerer and the offer handler refer to locals of this function, so both are removed
        // before it returns.
        ModalAnswer::setAnswerer({});
        disconnect(offer);

        if (outcome == QLatin1String("offer")) {
            QCOMPARE(seen, QStringList());
            QCOMPARE(need.count(), 1);
            QVERIFY(!checkingShownAtTheOffer);
        } else {
            QCOMPARE(seen, QStringList({outcome}));
            QCOMPARE(need.count(), 0);
            if (outcome == QLatin1String("UpgradeLatestVersion"))
                QCOMPARE(versionLine,
                         QStringLiteral("You're on the latest version %1").arg(AppInfo::Instance()->appVersion()));
        }
        QVERIFY(!Upgrade::isUpgrading());
        upgrade->m_bForceUpdate = false;
    }

    // A server that takes the request and never answers: the time-out
    // cancels the download and reports one failure, however long it goes on.
    void silentServerFailsOnce()
    {
        TestHttpServer server;
        HttpResponse silence;
        silence.neverAnswer = true;
        server.route("GET", QStringLiteral("/manifest.json"), silence);
        QVERIFY(server.listen(true));
        LRCUrlConfig::Instance()->resetForTest();
        // The configuration is built by hand in its wrapped form: the inner JSON is enciphered,
        // then placed as a string under "data". parseConfig takes it directly, so no configuration
        // request is needed.
        const QString data = ClientConfigCipher::encipher(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"upgradeJsonMac", server.url() + "/manifest.json"}}).toJson()));
        LRCUrlConfig::Instance()->parseConfig(
            QString::fromUtf8(QJsonDocument(QJsonObject{{"data", data}}).toJson()));

        const int timeoutMs = 300;
        Upgrade::setWaits(timeoutMs, 0);
        Upgrade *upgrade = Upgrade::Instance();
        QSignalSpy failed(upgrade, &Upgrade::sUpgrade404);
        QSignalSpy notNeed(upgrade, &Upgrade::sNotNeedUpgrade);
        upgrade->checkUpdate(true);
        // Waiting for the request to arrive first shows that the failure comes from a silent
        // server and not from a connection that was never made.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests(QStringLiteral("/manifest.json")).size(), 1, 10000);
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(!upgrade->checkDialog()->isVisible());
        // Waits five more time-out periods, 5 * 300 = 1500 ms, so that a repeated time-out would
        // have shown up as a second failure.
        QTest::qWait(5 * timeoutMs);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(notNeed.count(), 0);
        Upgrade::setWaits(30000, 0);
    }
};

SONGVANE_TEST_MAIN(TestUpgradeDownload)
#include "tst_upgradedownload.moc"
