// The update checker against the fake download library: the version
// comparisons, the judgement of a manifest, the tip and "APP_VERSION", the
// end of a check (completion, failure, cancel, time-out, a newer check), the
// check dialog's faces and progress, and the upgrading flag. The download
// reports are emitted with chosen ids, as the wrapper emits them.
#include "core/AppInfo.h"
#include "core/InitSkin.h"
#include "core/LinkTranslatorManage.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/Quarrioutil.h"
#include "settings/CheckUpdateDlg.h"
#include "settings/Upgrade.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "tests/widgets/WidgetTestHelpers.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

namespace {

// The one shared fake keeps its recorded calls and its handlers between tests. init() clears the
// calls, and a test that installs a handler puts an empty one back itself.
FakeQuarrioLibrary &fake()
{
    return FakeQuarrioLibrary::instance();
}

// Nothing is fetched from here: the fake takes the download call and the tests write the file
// themselves. The address only has to be there, because a check without one fails instead of
// downloading (see noAddressFailsOnce).
const char *const kManifestAddress = "http://127.0.0.1:9/update/Songvane-mac.json";

// This has to be the very file the checker reads after a completion, since the tests put the
// manifest here in the library's place. No separator is added between the folder and the name.
QString manifestPath()
{
    return StoragePath::defaultDownloadingPath() + QStringLiteral("upgrade.json");
}

// Opening with WriteOnly truncates, so a short manifest leaves no tail of a longer one written
// before. The file is closed when the function returns, so the data is in place before the caller
// reports the download complete.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// QCOMPARE holds a null and an empty QString equal, so a missing row and a stored empty version
// look the same to the tests that use this.
QString storedVersion()
{
    return Database::Instance()->configValue(QStringLiteral("APP_VERSION"));
}

void setStoredVersion(const QString &version)
{
    // Null and empty differ here: a null string removes the row, as if no version had ever been
    // stored, while an empty but non-null one is written as a value.
    if (version.isNull())
        Database::Instance()->exec(QStringLiteral("DELETE FROM config WHERE param = ?"),
                                   {QStringLiteral("APP_VERSION")});
    else
        Database::Instance()->upsertConfig(QStringLiteral("APP_VERSION"), version);
}

// Every signal of the checker, in the order they came.
struct Outcomes
{
    // One word for each signal: "close", "need", "notNeed" or "404". Comparing the whole list also
    // proves that no further signal came.
    QStringList order;
    // One entry for each sNotNeedUpgrade, holding its two arguments. {true, "3.2.2"} means that
    // 3.2.2 is newer but the system is below its minimum; {false, ""} means that nothing newer was
    // offered.
    QList<QVariantList> notNeeded;
    QList<int> failures;
    // The lambdas capture this and are connected without a context object, so Qt would not drop
    // them when an Outcomes leaves its scope. The destructor cuts them, or a later signal of the
    // long-lived checker would write into a dead object.
    QList<QMetaObject::Connection> connections;

    Outcomes()
    {
        Upgrade *u = Upgrade::Instance();
        connections << QObject::connect(u, &Upgrade::sCloseUpgradeCheck, [this] { order << "close"; });
        connections << QObject::connect(u, &Upgrade::sNeedUpgrade, [this] { order << "need"; });
        connections << QObject::connect(u, &Upgrade::sNotNeedUpgrade, [this](bool os, const QString &version) {
            order << "notNeed";
            notNeeded << QVariantList{os, version};
        });
        connections << QObject::connect(u, &Upgrade::sUpgrade404, [this](int code) {
            order << "404";
            failures << code;
        });
    }
    ~Outcomes()
    {
        for (const QMetaObject::Connection &c : connections)
            QObject::disconnect(c);
    }
};

} // namespace

// Each test plays the library's part: it starts a check, takes the id of the download, writes the
// manifest file and emits the wrapper's report with that id. The checker is one instance for all
// tests, so what a test changes on it stays until init(), cleanup() or the test itself puts it
// back.
class TestUpgradeCheck : public QObject
{
    Q_OBJECT

private:
    // The tests emit this object's signals directly, in place of the library's callbacks. It lives
    // from initTestCase() to cleanupTestCase().
    Quarrioutil *m_wrapper = nullptr;
    // The checker gets this through the lambda set in initTestCase(), so a test can change it
    // between two checks. Empty stands for an unknown system version, which meets every minimum.
    QString m_systemVersion;

    Upgrade *upgrade() { return Upgrade::Instance(); }
    // Asked for anew at each use and not kept in a member: the dialog can be deleted, alone or
    // with its parent, and this then gives null until a check makes another.
    CheckUpdateDlg *dialog() { return upgrade()->checkDialog(); }
    QTimer *timeout() { return upgrade()->findChild<QTimer *>(QLatin1String(Upgrade::kTimeoutTimerName)); }

    // Starts a check and hands back the id of the manifest download.
    int startCheck(bool showDialog)
    {
        // The count taken before the call shows that exactly one download was started. With two
        // calls on record there must be three afterwards; otherwise -1 comes back, and the callers
        // that require a positive id stop there.
        const int before = fake().count("downloadFile");
        upgrade()->checkUpdate(showDialog);
        const QList<FakeQuarrioCall> calls = fake().calls("downloadFile");
        if (calls.size() != before + 1)
            return -1;
        return calls.last().id;
    }

    // The library wrote the manifest and reported the download complete.
    void complete(int id, const QByteArray &manifest)
    {
        // The file has to be there before the report, because the completion leads to its being
        // read. A QVERIFY that fails in a helper leaves only the helper; the calling test is
        // marked as failed but runs on.
        QVERIFY(writeFile(manifestPath(), manifest));
        // Thread -1 stands for the download as a whole. A report with a thread number, such as 0,
        // is about one thread only and does not complete the check.
        emit m_wrapper->sDownloadDone(id, -1);
    }

    // Lets the zero-delay evaluation run.
    static void settle() { QTest::qWait(20); }

    // A whole check without the dialog, judged.
    void runCheck(const QByteArray &manifest, bool showDialog = false)
    {
        const int id = startCheck(showDialog);
        QVERIFY(id > 0);
        complete(id, manifest);
        settle();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        fake().reset();
        // The fake's table goes in before the wrapper is made and comes out after it is deleted,
        // so the wrapper spends its whole life on the fake.
        Quarrioutil::setLibraryFunctions(&fake().table());
        m_wrapper = new Quarrioutil;
        WidgetTestHelpers::setClientConfig(QJsonObject{{"upgradeJsonMac", QLatin1String(kManifestAddress)}});
        // The lambda captures the test object, so cleanupTestCase() replaces it with an empty
        // source before that object goes.
        Upgrade::setSystemVersionSource([this] { return m_systemVersion; });
    }

    void cleanupTestCase()
    {
        Upgrade::setSystemVersionSource({});
        Upgrade::setWaits(10000, 1000);
        fake().waitIdle();
        delete m_wrapper;
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void init()
    {
        fake().clearCalls();
        // The first value is the time-out of a check in milliseconds, the second the delay between
        // a completion and its judgement. Ten seconds keeps the time-out out of tests that do not
        // wait for it.
        Upgrade::setWaits(10000, 0);
        // The checker keeps the minimum system version of an earlier manifest, and init() does not
        // reset that. An empty system version meets any minimum, so a minimum left by another test
        // cannot change an outcome.
        m_systemVersion.clear();
        AppInfo::Instance()->setAppVersion(QStringLiteral("3.2.1"));
        setStoredVersion(QString());
        // disabledCompletionStopsOnlyTheTimeout() leaves this set, and while it is set a completed
        // check is not judged.
        upgrade()->setIsDisableUpdate(false);
    }

    void cleanup()
    {
        // Ends whatever check is left and closes the dialog.
        upgrade()->onCancelChekcUpdate();
        settle();
    }

    void isNeedUpdate_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("newer");
        QTest::newRow("patch newer") << "3.2.2" << "3.2.1" << true;
        // As text "3.10.0" would sort before "3.9.9"; as numbers 10 is greater than 9.
        QTest::newRow("parts compare as numbers") << "3.10.0" << "3.9.9" << true;
        QTest::newRow("equal") << "3.2.1" << "3.2.1" << false;
        // Versions with different numbers of parts are not compared at all: 3.3 is not taken as
        // newer than 3.2.1, nor 4.0.0 as newer than 3.2.
        QTest::newRow("fewer parts") << "3.3" << "3.2.1" << false;
        QTest::newRow("more parts") << "4.0.0" << "3.2" << false;
        QTest::newRow("older") << "3.2.0" << "3.2.1" << false;
        QTest::newRow("major decides") << "4.0.0" << "3.9.9" << true;
        QTest::newRow("empty offered") << "" << "3.2.1" << false;
        QTest::newRow("both empty") << "" << "" << false;
        // The "x" is read as 0, which makes the offer 3.0.1: newer than 3.0.0 here, older than
        // 3.1.0 in the next row. In the same way "3..2" is read as 3.0.2 and beats 3.0.1.
        QTest::newRow("not a number counts 0, newer") << "3.x.1" << "3.0.0" << true;
        QTest::newRow("not a number counts 0, older") << "3.x.1" << "3.1.0" << false;
        QTest::newRow("empty part counts 0") << "3..2" << "3.0.1" << true;
    }

    void isNeedUpdate()
    {
        QFETCH(QString, offered);
        QFETCH(QString, running);
        QFETCH(bool, newer);
        // The leading :: is needed because this slot has the same name and would hide the free
        // function.
        QCOMPARE(::isNeedUpdate(offered, running), newer);
    }

    void isNeedUpdateByOs_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<bool>("meets");
        QTest::newRow("10.15.7 / 10.15") << "10.15.7" << "10.15" << true;
        QTest::newRow("11.0.1 / 10.15") << "11.0.1" << "10.15" << true;
        // Unlike isNeedUpdate(), this comparison accepts different numbers of parts: 10.15.0 meets
        // 10.15, while 10.15.0 falls short of 10.15.1.
        QTest::newRow("10.15.0 / 10.15") << "10.15.0" << "10.15" << true;
        QTest::newRow("10.14.6 / 10.15") << "10.14.6" << "10.15" << false;
        QTest::newRow("10.15.0 / 10.15.1") << "10.15.0" << "10.15.1" << false;
        QTest::newRow("no system version") << "" << "10.15" << true;
        QTest::newRow("no minimum") << "10.14.6" << "" << true;
        // "10.x" is read as 10.0, which is below 10.1.
        QTest::newRow("not a number counts 0") << "10.x" << "10.1" << false;
    }

    void isNeedUpdateByOs()
    {
        QFETCH(QString, system);
        QFETCH(QString, minimum);
        QFETCH(bool, meets);
        QCOMPARE(::isNeedUpdateByOs(system, minimum), meets);
    }

    // What a judged manifest emits and stores, for an application at 3.2.1.
    void outcome_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<QVariantList>("notNeeded");
        QTest::addColumn<QString>("stored");

        // An offered update leaves "APP_VERSION" at the 3.2.0 that outcome() stored. Every
        // "notNeed" row replaces it with the manifest's version, even when that version is empty
        // or too new for the system.
        QTest::newRow("newer, only a version")
            << QByteArray(R"({"version":"3.2.2"})") << "" << QStringList{"close", "need"} << QVariantList()
            << "3.2.0";
        QTest::newRow("equal") << QByteArray(R"({"version":"3.2.1"})") << "" << QStringList{"notNeed"}
                               << QVariantList{false, QString()} << "3.2.1";
        QTest::newRow("newer, system below the minimum")
            << QByteArray(R"({"version":"3.2.2","osVersion":"10.15"})") << "10.14.6" << QStringList{"notNeed"}
            << QVariantList{true, QStringLiteral("3.2.2")} << "3.2.2";
        QTest::newRow("newer, system meets the minimum")
            << QByteArray(R"({"version":"3.2.2","osVersion":"10.15"})") << "11.0.1"
            << QStringList{"close", "need"} << QVariantList() << "3.2.0";
        // The JSON number 3.3 is not taken as a version but read as an empty one. Empty is never
        // newer, so the check ends with "notNeed" and the empty string overwrites the stored
        // 3.2.0.
        QTest::newRow("version as a number") << QByteArray(R"({"version":3.3})") << "" << QStringList{"notNeed"}
                                             << QVariantList{false, QString()} << "";
        QTest::newRow("version missing") << QByteArray(R"({"date":"2025/09/01"})") << ""
                                         << QStringList{"notNeed"} << QVariantList{false, QString()} << "";
        QTest::newRow("fewer parts") << QByteArray(R"({"version":"3.3"})") << "" << QStringList{"notNeed"}
                                     << QVariantList{false, QString()} << "3.3";
    }

    void outcome()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(QString, system);
        QFETCH(QStringList, emitted);
        QFETCH(QVariantList, notNeeded);
        QFETCH(QString, stored);
        setStoredVersion(QStringLiteral("3.2.0"));
        m_systemVersion = system;
        Outcomes outcomes;
        runCheck(manifest);
        QCOMPARE(outcomes.order, emitted);
        // value(0) gives an empty list when the signal did not come, which is what the rows with
        // an offered update expect.
        QCOMPARE(outcomes.notNeeded.value(0), notNeeded);
        QVERIFY(!upgrade()->m_bForceUpdate);
        QCOMPARE(storedVersion(), stored);
    }

    // The manifest's fields, read leniently; "forceUpdate" only as a boolean.
    void manifestFields_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("remark");
        QTest::newRow("all") << QByteArray(R"({"version":"4.0.0","forceUpdate":true,"date":"2025/09/01",)"
                                           R"("remark":"<p>Notes</p>","other":1})")
                             << true << "4.0.0" << "<p>Notes</p>";
        // Only a JSON boolean forces the update. The text "true" leaves the flag down, but the
        // manifest is still accepted and the update offered.
        QTest::newRow("forceUpdate as text") << QByteArray(R"({"version":"4.0.0","forceUpdate":"true"})") << false
                                             << "4.0.0" << "";
        QTest::newRow("remark as a number") << QByteArray(R"({"version":"4.0.0","remark":5})") << false << "4.0.0"
                                            << "";
    }

    void manifestFields()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(bool, forced);
        QFETCH(QString, version);
        QFETCH(QString, remark);
        Outcomes outcomes;
        runCheck(manifest);
        QCOMPARE(outcomes.order, (QStringList{"close", "need"}));
        QCOMPARE(upgrade()->m_bForceUpdate, forced);
        QCOMPARE(upgrade()->getUpdateVersion(), version);
        QCOMPARE(upgrade()->getUpdateRemark(), remark);
        // The flag belongs to the shared checker, so it is put down again for the tests that
        // follow.
        upgrade()->m_bForceUpdate = false;
    }

    // The application's release date is its own, whatever the manifest says.
    void releaseDateIsTheApplications()
    {
        runCheck(R"({"version":"3.2.1","date":"2030/01/01"})");
        // getUpdatetime() gives the date from the manifest, getUpdateDatetime() the application's
        // own. The two names are easy to confuse.
        QCOMPARE(upgrade()->getUpdatetime(), QStringLiteral("2030/01/01"));
        QCOMPARE(upgrade()->getUpdateDatetime(), QStringLiteral("2025/07/01"));
        QCOMPARE(upgrade()->getVersion(), QStringLiteral("3.2.1"));
        QCOMPARE(upgrade()->currentVersion(), 1000);
    }

    // A manifest without "osVersion" keeps the minimum of the last one that
    // had it; an empty one clears it.
    void minimumIsKeptUntilAManifestNamesOne()
    {
        m_systemVersion = QStringLiteral("10.14.6");
        // The offer equals the running 3.2.1, so no update is due, yet the minimum 10.15 is taken
        // over and outlives this check.
        runCheck(R"({"version":"3.2.1","osVersion":"10.15"})");
        QVERIFY(!upgrade()->isNeedUpdateByOs());
        Outcomes outcomes;
        // This manifest names no minimum, so 10.14.6 is measured against the remembered 10.15 and
        // the newer 3.2.2 is refused because of the system.
        runCheck(R"({"version":"3.2.2"})");
        QCOMPARE(outcomes.order, QStringList{"notNeed"});
        QCOMPARE(outcomes.notNeeded.value(0), (QVariantList{true, QStringLiteral("3.2.2")}));
        runCheck(R"({"version":"3.2.2","osVersion":""})");
        // The list still begins with the "notNeed" of the check before, since one Outcomes spans
        // both. The empty "osVersion" removed the minimum, so the same 3.2.2 is now offered.
        QCOMPARE(outcomes.order, (QStringList{"notNeed", "close", "need"}));
        QVERIFY(upgrade()->isNeedUpdateByOs());
    }

    // When the tip shows, and that "APP_VERSION" follows the manifest.
    void tip_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("running");
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<bool>("withDialog");
        QTest::addColumn<bool>("shown");

        // With no stored version there is nothing to tell an update by, so a silent check stays
        // silent. In the next row the stored 3.2.0 differs from the 3.2.1 that is running and
        // offered, and the tip appears without being asked for.
        QTest::newRow("first silent check, up to date") << QString() << "3.2.1"
                                                        << QByteArray(R"({"version":"3.2.1"})") << false << false;
        QTest::newRow("silent check after an update") << "3.2.0" << "3.2.1" << QByteArray(R"({"version":"3.2.1"})")
                                                      << false << true;
        QTest::newRow("silent check, running newer than stored")
            << "3.2.1" << "3.2.2" << QByteArray(R"({"version":"3.2.2"})") << false << true;
        QTest::newRow("check with the dialog, up to date")
            << "3.2.1" << "3.2.1" << QByteArray(R"({"version":"3.2.1"})") << true << true;
        // An offered update never shows the tip, even when the user asked for the check: the
        // dialog closes and sNeedUpgrade takes over.
        QTest::newRow("check with the dialog, update offered")
            << "3.2.1" << "3.2.1" << QByteArray(R"({"version":"3.2.2"})") << true << false;
    }

    void tip()
    {
        QFETCH(QString, stored);
        QFETCH(QString, running);
        QFETCH(QByteArray, manifest);
        QFETCH(bool, withDialog);
        QFETCH(bool, shown);
        setStoredVersion(stored);
        AppInfo::Instance()->setAppVersion(running);
        runCheck(manifest, withDialog);
        QCOMPARE(dialog()->isVisible(), shown);
        if (shown) {
            QVERIFY(dialog()->isTipShown());
            QVERIFY(!dialog()->isProgressShown());
            QCOMPARE(dialog()->tip(), QStringLiteral("You're on the latest version %1").arg(running));
        }
        // Later silent checks of the same manifest show nothing.
        upgrade()->onCancelChekcUpdate();
        // The rows that ended up to date have stored the manifest's version by now, so there is no
        // change left to announce. In the last row the update is offered again, and that shows no
        // tip either.
        runCheck(manifest);
        QVERIFY(!dialog()->isVisible());
    }

    // Every failure ends the check with one sUpgrade404(28), however long
    // the time goes on; a cancel ends it without any.
    void failureIsReportedOnce_data()
    {
        // The word is either a key of the files map in the test or one of its special branches.
        // "silence" is neither, so nothing is reported and only the time-out can end that check.
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("failures");
        QTest::newRow("not JSON") << "garbage" << 1;
        QTest::newRow("an array") << "array" << 1;
        QTest::newRow("truncated") << "truncated" << 1;
        QTest::newRow("empty file") << "empty" << 1;
        QTest::newRow("1 MB of garbage") << "megabyte" << 1;
        // Parsed, this manifest would offer 3.2.2 to an application at 3.2.1. The failure
        // therefore comes from its size alone, a little over 5 MB.
        QTest::newRow("valid but past the cap") << "oversized" << 1;
        QTest::newRow("missing file") << "missing" << 1;
        QTest::newRow("failed state") << "state64" << 1;
        QTest::newRow("no answer") << "silence" << 1;
        QTest::newRow("cancelled") << "cancel" << 0;
    }

    void failureIsReportedOnce()
    {
        QFETCH(QString, how);
        QFETCH(int, failures);
        const int timeoutMs = 50;
        Upgrade::setWaits(timeoutMs, 0);
        Outcomes outcomes;
        const int id = startCheck(true);
        QVERIFY(id > 0);
        QVERIFY(dialog()->isVisible());
        const QMap<QString, QByteArray> files{
            {"garbage", "not json at all"},
            {"array", R"([{"version":"3.2.2"}])"},
            {"truncated", "{\"version\":\"3.2.2\",\"forceUpd"},
            {"empty", ""},
            {"megabyte", QByteArray(1024 * 1024, '\xa7')},
            // A newer version, padded with blanks past the cap.
            {"oversized", "{" + QByteArray(5 * 1024 * 1024, ' ') + R"("version":"3.2.2"})"},
        };
        if (files.contains(how)) {
            complete(id, files.value(how));
        } else if (how == QLatin1String("missing")) {
            // No file is written in this branch. One left by an earlier row does not count,
            // because a new check removes the old manifest before it starts the download.
            emit m_wrapper->sDownloadDone(id, -1);
        } else if (how == QLatin1String("state64")) {
            // State 64 fails the check. The download is cancelled and the dialog closed within the
            // emit itself, so both are tested without letting the event loop run.
            emit m_wrapper->sDownloadOperateState(id, 64);
            QCOMPARE(fake().calls("cancelDownoad").value(0).number(0), id);
            QVERIFY(!dialog()->isVisible());
        } else if (how == QLatin1String("cancel")) {
            // The click goes through the dialog's own button, so the path from the button to the
            // cancel is tested too.
            QTest::mouseClick(dialog()->findChild<QAbstractButton *>(QStringLiteral("progress_btn")), Qt::LeftButton);
            QCOMPARE(fake().calls("cancelDownoad").value(0).number(0), id);
            QVERIFY(!dialog()->isVisible());
        }
        // For "cancel" this holds at once with 0 failures. The proof that no failure follows lies
        // in the wait below, 500 ms against a time-out of 50 ms.
        QTRY_COMPARE(outcomes.failures.size(), failures);
        // Well beyond the time-out, and a late report of the same download.
        QTest::qWait(10 * timeoutMs);
        emit m_wrapper->sDownloadDone(id, -1);
        emit m_wrapper->sDownloadOperateState(id, 64);
        settle();
        QList<int> expected;
        for (int i = 0; i < failures; ++i)
            expected << 28;
        QCOMPARE(outcomes.failures, expected);
        // As many signals as failures means that no "close", "need" or "notNeed" came besides
        // them.
        QCOMPARE(outcomes.order.size(), failures);
        QVERIFY(!timeout()->isActive());
        QVERIFY(!dialog()->isVisible());
        // The dialog's flag went with the check: a later silent check that
        // finds nothing new shows no tip.
        runCheck(R"({"version":"3.2.1"})");
        QVERIFY(!dialog()->isVisible());
    }

    // Without a manifest address (the configuration is not loaded) nothing
    // is downloaded and the check fails once.
    void noAddressFailsOnce()
    {
        WidgetTestHelpers::setClientConfig(QJsonObject{});
        Outcomes outcomes;
        upgrade()->checkUpdate(true);
        QCOMPARE(fake().count("downloadFile"), 0);
        // The failure comes through the event loop, so whoever calls checkUpdate() gets control
        // back before sUpgrade404 arrives.
        QCOMPARE(outcomes.failures.size(), 0);  // not inside the call
        QTRY_COMPARE(outcomes.failures, QList<int>{28});
        QVERIFY(!dialog()->isVisible());
        QTest::qWait(50);
        QCOMPARE(outcomes.order, QStringList{"404"});
        // The configuration is set once for the whole class and init() does not restore it, so the
        // later tests need the address back.
        WidgetTestHelpers::setClientConfig(QJsonObject{{"upgradeJsonMac", QLatin1String(kManifestAddress)}});
    }

    // Reports of other downloads, or of one thread of the manifest's, change
    // nothing; nor does a completion once the check has ended.
    void otherReportsChangeNothing()
    {
        Outcomes outcomes;
        const int id = startCheck(true);
        // A newer version lies ready, so if one of the foreign completions were taken for the
        // check's own, "close" and "need" would show up in the list.
        QVERIFY(writeFile(manifestPath(), R"({"version":"3.2.2"})"));
        emit m_wrapper->sDownloadDone(id + 100, -1);
        emit m_wrapper->sDownloadDone(id, 0);
        emit m_wrapper->sDownloadOperateState(id + 100, 64);
        // With the right id this report would move the bar to 35, and the next one, 50 of 100
        // bytes, would move it to 50 if it spoke for the whole download. The bar must stay at 0.
        emit m_wrapper->sDownloadBegin(id + 100, 200, 10, false);
        emit m_wrapper->sDownloading(id, 1, 0, 100, 50, 50, 10);
        settle();
        QVERIFY(outcomes.order.isEmpty());
        QVERIFY(timeout()->isActive());
        QVERIFY(dialog()->isProgressShown());
        QCOMPARE(dialog()->progress(), 0);
        emit m_wrapper->sDownloadDone(id, -1);
        settle();
        QCOMPARE(outcomes.order, (QStringList{"close", "need"}));
        emit m_wrapper->sDownloadDone(id, -1);
        settle();
        QCOMPARE(outcomes.order, (QStringList{"close", "need"}));
    }

    // While the how-to guide is open a completion only stops the time-out.
    void disabledCompletionStopsOnlyTheTimeout()
    {
        upgrade()->setIsDisableUpdate(true);
        Outcomes outcomes;
        const int id = startCheck(true);
        QVERIFY(timeout()->isActive());
        complete(id, R"({"version":"3.2.2"})");
        settle();
        QVERIFY(!timeout()->isActive());
        QVERIFY(outcomes.order.isEmpty());
        // The check is left open rather than ended: the dialog keeps its progress face and no
        // version is stored. cleanup() ends it.
        QVERIFY(dialog()->isVisible());
        QVERIFY(dialog()->isProgressShown());
        QCOMPARE(storedVersion(), QString());
    }

    // A second check cancels the first download before it removes the file,
    // follows only the new id and starts the time-out again.
    void secondCheckSupersedesTheFirst()
    {
        Upgrade::setWaits(2000, 0);
        Outcomes outcomes;
        const int first = startCheck(false);
        QVERIFY(writeFile(manifestPath(), "partial"));
        // Lets more than 500 ms of the 2000 pass. The test after the second start asks for over
        // 1800 ms left, which only a restarted timer can have.
        QTRY_VERIFY(timeout()->remainingTime() < 1500);
        // Whether the old file was there when the library was called.
        QStringList seen;
        // The handlers run inside the library calls, so they record whether the file was there at
        // that very moment. arg() writes the bool as 1 or 0.
        fake().setHandler("cancelDownoad", [&seen](const FakeQuarrioCall &call) {
            seen << QStringLiteral("cancel %1 file %2").arg(call.number(0)).arg(QFile::exists(manifestPath()));
            return 0;
        });
        fake().setHandler("downloadFile", [&seen](const FakeQuarrioCall &call) {
            seen << QStringLiteral("download file %1").arg(QFile::exists(QString::fromLocal8Bit(call.text(1))));
            return call.id;
        });
        const int second = startCheck(false);
        // The handlers hold a reference to the local list, so they have to go before this function
        // returns.
        fake().setHandler("cancelDownoad", {});
        fake().setHandler("downloadFile", {});
        QVERIFY(second > first);
        QCOMPARE(seen, (QStringList{QStringLiteral("cancel %1 file 1").arg(first), "download file 0"}));
        QVERIFY(timeout()->remainingTime() > 1800);

        // The file now names a newer version, but the report carries the first id, so it is
        // ignored. The second completion overwrites the file before it is judged.
        complete(first, R"({"version":"3.2.2"})");
        settle();
        QVERIFY(outcomes.order.isEmpty());
        complete(second, R"({"version":"3.2.1"})");
        settle();
        QCOMPARE(outcomes.order, QStringList{"notNeed"});
    }

    // A completed check whose evaluation is still waiting is skipped when a
    // new check starts; only the new one is judged.
    void waitingEvaluationOfASupersededCheckIsSkipped()
    {
        // With a delay of 100 seconds the first judgement is still waiting when the second check
        // starts. The delay is set to 0 before the second completion so that this one is judged at
        // once.
        Upgrade::setWaits(10000, 100000);
        Outcomes outcomes;
        const int first = startCheck(false);
        complete(first, R"({"version":"3.2.2"})");
        Upgrade::setWaits(10000, 0);
        const int second = startCheck(false);
        complete(second, R"({"version":"3.2.1"})");
        settle();
        QCOMPARE(outcomes.order, QStringList{"notNeed"});
    }

    void progress_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<qlonglong>("total");
        QTest::addColumn<qlonglong>("downloaded");
        QTest::addColumn<int>("shown");
        QTest::newRow("begin 200") << "begin200" << 0LL << 0LL << 35;
        QTest::newRow("begin 404") << "begin404" << 0LL << 0LL << 0;
        QTest::newRow("half") << "progress" << 1000LL << 500LL << 50;
        // 999 of 1000 bytes is 99.9 percent and shows as 99, so the bar does not look full before
        // the end.
        QTest::newRow("truncated toward zero") << "progress" << 1000LL << 999LL << 99;
        // A negative total is replaced by 102400 bytes, and 51200 of those is 50 percent.
        QTest::newRow("negative total counts 102400") << "progress" << -1LL << 51200LL << 50;
        // No percentage can be formed from a total of 0, so the bar keeps the value it had, here
        // 0.
        QTest::newRow("total 0 leaves it") << "progress" << 0LL << 500LL << 0;
        // 1500 of 1000 would be 150 percent; the bar stops at 100.
        QTest::newRow("more than the total") << "progress" << 1000LL << 1500LL << 100;
    }

    void progress()
    {
        QFETCH(QString, report);
        QFETCH(qlonglong, total);
        QFETCH(qlonglong, downloaded);
        QFETCH(int, shown);
        const int id = startCheck(true);
        QCOMPARE(dialog()->progress(), 0);
        if (report == QLatin1String("begin200"))
            emit m_wrapper->sDownloadBegin(id, 200, 100, false);
        else if (report == QLatin1String("begin404"))
            emit m_wrapper->sDownloadBegin(id, 404, 0, false);
        else
            emit m_wrapper->sDownloading(id, 1, -1, total, total, downloaded, 100);
        // No waiting is needed, because a progress report reaches the bar within the emit.
        QCOMPARE(dialog()->progress(), shown);
    }

    // The completion fills the bar and hides the dialog until the judgement.
    void completionHidesTheDialog()
    {
        // The long delay keeps the judgement from running, so what is tested below is the work of
        // the completion alone.
        Upgrade::setWaits(10000, 100000);
        const int id = startCheck(true);
        complete(id, R"({"version":"3.2.1"})");
        QCOMPARE(dialog()->progress(), 100);
        QVERIFY(!dialog()->isVisible());
        QCOMPARE(dialog()->result(), int(QDialog::Accepted));
    }

    // A silent check makes the dialog but leaves its picture undecoded; the
    // first show puts it in, once.
    void pictureWaitsForTheFirstShow()
    {
        delete upgrade()->checkDialog();   // the next check makes it afresh
        // The checker notices the deletion and gives null, not a dangling pointer; the next check
        // relies on that to make a new dialog.
        QVERIFY(!dialog());
        runCheck(R"({"version":"3.2.1"})", false);
        QVERIFY(dialog());
        auto *picture = dialog()->findChild<QLabel *>(QStringLiteral("label"));
        QVERIFY(picture);
        QVERIFY(picture->pixmap(Qt::ReturnByValue).isNull());

        runCheck(R"({"version":"3.2.1"})", true);
        QVERIFY(dialog()->isVisible());
        const QPixmap shown = picture->pixmap(Qt::ReturnByValue);
        QCOMPARE(shown.size(), QSize(600, 240));
        dialog()->hide();
        dialog()->show();
        // An equal cache key means the label still holds the same pixmap, so the second show did
        // not load the picture again.
        QCOMPARE(picture->pixmap(Qt::ReturnByValue).cacheKey(), shown.cacheKey());
        dialog()->hide();
    }

    // The dialog's window is a frameless dialog with the minimise hint, on
    // top of a dialog's usual hints.
    void dialogFlags()
    {
        QDialog plain;
        // A dialog's default flags come from Qt, so they are taken from a plain QDialog and not
        // written out here.
        const Qt::WindowFlags expected =
            plain.windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint;
        CheckUpdateDlg made(nullptr);
        QCOMPARE(made.windowFlags(), expected);
        QVERIFY(made.isModal());
        QVERIFY(made.testAttribute(Qt::WA_TranslucentBackground));
    }

    void showStates_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("progressFace");
        QTest::addColumn<bool>("tipFace");
        QTest::newRow("1") << 1 << true << false;
        QTest::newRow("2") << 2 << false << true;
        // State 3 and state 0 show neither face.
        QTest::newRow("3") << 3 << false << false;
        QTest::newRow("0") << 0 << false << false;
    }

    void showStates()
    {
        QFETCH(int, state);
        QFETCH(bool, progressFace);
        QFETCH(bool, tipFace);
        CheckUpdateDlg check;
        check.setShowState(CheckUpdateDlg::SHOW_STATE(state));
        QCOMPARE(check.isProgressShown(), progressFace);
        QCOMPARE(check.isTipShown(), tipFace);
    }

    // The form's texts come again from the language; the tip line stays.
    void languageChangeRetranslatesAndKeepsTheTip()
    {
        CheckUpdateDlg check;
        check.setShowTip(QStringLiteral("You're on the latest version 3.2.1"));
        // Two texts are involved: the heading tip_lab belongs to the form and is translated with
        // it, while the line given to setShowTip() is set at run time and must survive a
        // retranslation.
        QCOMPARE(check.findChild<QLabel *>(QStringLiteral("tip_lab"))->text(), QStringLiteral("You're up to date!"));
        WidgetTestHelpers::MarkingTranslator language("checkupdatedlg");
        QCoreApplication::installTranslator(&language);
        // The dialog renews its texts on this notice, so it has to follow the installation of the
        // translator. After the removal below the notice is sent again.
        LinkTranslatorManage::Instance()->notify();
        QCOMPARE(check.windowTitle(), QStringLiteral("[tr] check update"));
        QCOMPARE(check.findChild<QLabel *>(QStringLiteral("progress_lab"))->text(),
                 QStringLiteral("[tr] Checking for Updates ..."));
        QCOMPARE(check.findChild<QAbstractButton *>(QStringLiteral("progress_btn"))->text(),
                 QStringLiteral("[tr] Cancel"));
        QCOMPARE(check.findChild<QLabel *>(QStringLiteral("tip_lab"))->text(),
                 QStringLiteral("[tr] You're up to date!"));
        QCOMPARE(check.tip(), QStringLiteral("You're on the latest version 3.2.1"));
        QCoreApplication::removeTranslator(&language);
        LinkTranslatorManage::Instance()->notify();
    }

    // The tip's cross closes the dialog by itself and ends nothing that
    // still runs; the dialog follows the mouse while the left button is down.
    void tipCloseAndDragging()
    {
        runCheck(R"({"version":"3.2.1"})", true);
        QVERIFY(dialog()->isVisible());
        QTest::mouseClick(dialog()->findChild<QAbstractButton *>(QStringLiteral("tip_closebtn")), Qt::LeftButton);
        QVERIFY(!dialog()->isVisible());
        // The check had already ended, so closing its tip has no download to cancel.
        QCOMPARE(fake().count("cancelDownoad"), 0);

        CheckUpdateDlg check;
        check.move(100, 100);
        check.show();
        QVERIFY(QTest::qWaitForWindowExposed(&check));
        const QPoint start = check.pos();
        QTest::mousePress(&check, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // The event is built by hand so that its buttons() still hold the left button, as in a
        // real drag. The mouse goes from (5, 5) to (35, 25), so the window must move by (30, 20).
        QMouseEvent move(QEvent::MouseMove, QPoint(35, 25), check.mapToGlobal(QPoint(35, 25)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&check, &move);
        QCOMPARE(check.pos(), start + QPoint(30, 20));
        QTest::mouseRelease(&check, Qt::LeftButton, Qt::NoModifier, QPoint(35, 25));
        // Without a pressed button in the event the window must stay where the drag left it.
        QMouseEvent after(QEvent::MouseMove, QPoint(60, 60), check.mapToGlobal(QPoint(60, 60)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&check, &after);
        QCOMPARE(check.pos(), start + QPoint(30, 20));
    }

    // The flag counts its holders: it stays up until the last one goes.
    void upgradingFlagCountsHolders()
    {
        QVERIFY(!Upgrade::isUpgrading());
        Upgrade::setIsUpgrading(true);
        Upgrade::setIsUpgrading(true);
        // Two holders came and one goes, so the count falls from 2 to 1 and the flag stays up.
        Upgrade::setIsUpgrading(false);
        QVERIFY(Upgrade::isUpgrading());
        Upgrade::setIsUpgrading(false);
        QVERIFY(!Upgrade::isUpgrading());
        // A release without a holder does not go below nobody.
        Upgrade::setIsUpgrading(false);
        Upgrade::setIsUpgrading(true);
        // Had the extra release taken the count to -1, this one holder would only bring it back to
        // 0 and the flag would be down here.
        QVERIFY(Upgrade::isUpgrading());
        Upgrade::setIsUpgrading(false);
        QVERIFY(!Upgrade::isUpgrading());
    }

    // A check's dialog goes with the window it was parented to; the next
    // check makes a new one.
    void dialogIsMadeAgainAfterItsParentWent()
    {
        {
            // The parent lives only in this inner block. When it is destroyed at the closing
            // brace, Qt deletes the dialog with it as its child.
            QWidget parent;
            upgrade()->m_dialogParent = &parent;
            upgrade()->onCancelChekcUpdate();
            // An existing dialog would be used again with its old parent, so it is removed to make
            // the next check build one under the new parent.
            delete upgrade()->checkDialog();
            startCheck(true);
            QCOMPARE(dialog()->parentWidget(), &parent);
        }
        QVERIFY(!dialog());
        // The check started in the block was never completed. This one takes its place and has to
        // make a new dialog.
        runCheck(R"({"version":"3.2.1"})", true);
        QVERIFY(dialog());
        QVERIFY(dialog()->isVisible());
        // The checker has also let go of the destroyed parent: the new dialog is a window of its
        // own.
        QCOMPARE(dialog()->parentWidget(), nullptr);
    }
};

SONGVANE_TEST_MAIN(TestUpgradeCheck)
#include "tst_upgradecheck.moc"
