// The installer download windows over the fake download library: what the
// download reports show, the failure and the two kinds of "Retry", the
// optional window's click debounce, background and front, closing, the
// checks before the disk image is opened, the opening itself (caught as the
// desktop would get it), a disk image that could not be opened (shown with
// its folder, opened again on "Retry"), the success rows and the quit, the
// required window's exit question, and the download page link. The reports
// are emitted with chosen ids, as the wrapper emits them.
#include "core/AppInfo.h"
#include "core/Config.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "engine/Quarrioutil.h"
#include "mainwindow/Pages.h"
#include "settings/InstallerDownload.h"
#include "settings/Upgrade.h"
#include "settings/UpgradeProgress10Dlg.h"
#include "settings/UpgradeProgressForce10Dlg.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/OutsideAddresses.h"
#include "tests/support/TestEnvironment.h"
#include "tests/widgets/WidgetTestHelpers.h"
#include "widgets/ModalAnswer.h"
#include "widgets/StdLabel.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

namespace {

// One instance serves the whole run, so a handler set in one test stays set until it is replaced.
// init() clears the recorded calls but not the handlers, which is why each test that sets one puts
// an empty handler back itself.
FakeQuarrioLibrary &fake()
{
    return FakeQuarrioLibrary::instance();
}

// All three addresses use the http scheme on the local host. A page handed to the desktop
// therefore lands in the handler registered in initTestCase(), and the installer address is just
// text the fake library records.
const QString kInstallerAddress = QStringLiteral("http://127.0.0.1:9/download/download-software/songvane-mac.dmg");
const QString kDownloadPage = QStringLiteral("http://127.0.0.1:9/site/download/lyric-finder-for-mac/");
const QString kPartnerPage = QStringLiteral("http://127.0.0.1:9/partner/product/");

// Configuration keys that init() sets to an empty string before each test, so a non-empty value
// read later was written by the window under test.
const char *const kSuccessRow = "version_upgrade_success_dialog";
const char *const kVersionRow = "version_before_upgrade";
const char *const kWebCacheRow = "cache/clear_web_cache_flag";

// Asks the program for the path instead of repeating it, so files the tests write lie where the
// windows look. downloadStartsWhenBuilt() is the place that pins the actual folder and name.
QString installerPath()
{
    return InstallerDownload::defaultInstallerPath();
}

// WriteOnly truncates, so a second call replaces the earlier content instead of adding to it. The
// file is closed when it goes out of scope, so its size on disk is right once this returns. Empty
// data succeeds as well, since 0 bytes written equals a size of 0; the "empty" case relies on
// that.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// An empty result means "not written since init()", which is how the tests below show that no
// success was recorded.
QString row(const char *key)
{
    return Config::Instance()->getConfigValue(QLatin1String(key));
}

// The two windows, built as their openers build them.
enum class Kind { Optional, Required };

// Owns the window through `widget`; `common` points at the same object and must not be deleted.
// The window dies with this struct at the end of a test function, before cleanup() checks that no
// instance and no upgrading flag are left.
struct Window
{
    std::unique_ptr<QWidget> widget;
    UpgradeProgressCommon *common = nullptr;

    // Looks the download up on each call, as does id(). A "Retry" that starts over changes the id,
    // so a test that needs the earlier one has to save it before the click.
    InstallerDownload *download() const { return common->installerDownload(); }
    int id() const { return download()->callbackId(); }
    // Finds a child by object name and type and gives null when either does not match. The helpers
    // below use the result directly, so their names and types have to follow the ones the windows
    // give their widgets.
    template <typename T>
    T *child(const char *name) const
    {
        return widget->findChild<T *>(QLatin1String(name));
    }
    QString percentText() const { return child<QLabel>("progressLabel")->text(); }
    int barValue() const { return child<QProgressBar>("progressBar")->value(); }
    // isVisibleTo() tells whether the label would show if the window did, so the answer depends on
    // the label's own state and not on whether the window is hidden at the moment.
    bool failedShown() const { return child<QLabel>("failedLabel")->isVisibleTo(widget.get()); }
    bool percentShown() const { return child<QLabel>("progressLabel")->isVisibleTo(widget.get()); }
    // Checks the message and the box with the file's path separately, because the state counts as
    // shown only with both; either one alone gives false.
    bool notOpenedShown() const
    {
        return child<QLabel>("notOpenedLabel")->isVisibleTo(widget.get())
            && child<QWidget>("installerWidget")->isVisibleTo(widget.get());
    }
    StdLabel *action() const { return child<StdLabel>("retryBtnLabel"); }
    bool actionShown() const { return action()->isVisibleTo(widget.get()); }
};

// Building the window already starts its download. Handlers for "downloadFile", configuration
// values and translators therefore have to be in place before this is called.
Window makeWindow(Kind kind)
{
    Window window;
    if (kind == Kind::Optional) {
        // The concrete pointer is kept for a moment because `widget` and `common` are different
        // base types of the same object, and QWidget alone does not lead to UpgradeProgressCommon.
        auto *optional = new UpgradeProgress10Dlg;
        window.widget.reset(optional);
        window.common = optional;
    } else {
        auto *required = new UpgradeProgressForce10Dlg;
        window.widget.reset(required);
        window.common = required;
    }
    window.widget->show();
    return window;
}

// What the desktop was handed, per scheme; for disk images also what the
// success row said at that moment.
class Desktop : public QObject
{
    Q_OBJECT
public:
    // Takes every file address, so the installer's folder opened by the folder button ends up here
    // beside the disk image itself.
    QList<QUrl> files;
    QStringList successRowWhenOpened;
    QList<QUrl> pages;

public slots:
    void openFile(const QUrl &url)
    {
        files << url;
        // Read at the moment of opening, since afterwards the row is set either way. One empty
        // entry proves the file was handed over before success was recorded.
        successRowWhenOpened << row(kSuccessRow);
    }
    void openPage(const QUrl &url) { pages << url; }
};

} // namespace

// QTest::addColumn and QFETCH need the type known to the meta-type system. The macro has to stand
// at global scope, which is why the unnamed namespace is closed before it and opened again after.
Q_DECLARE_METATYPE(Kind)

namespace {
// A data row named after the window and the case, its first column the kind.
QTestData &kindRow(Kind kind, const char *what)
{
    // Returns the row so that callers can stream the remaining columns after the kind. "kind" must
    // therefore be the first column declared in each table that uses this.
    return QTest::addRow("%s: %s", kind == Kind::Optional ? "optional" : "required", what) << kind;
}
} // namespace

class TestUpgradeProgress : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests. The windows follow its signals, so emitting one here has the effect of
    // a report from the library without any transfer taking place.
    Quarrioutil *m_wrapper = nullptr;
    Desktop m_desktop;
    // Counts how often the program asked to quit. The quit step is replaced by this counter, so a
    // quit under test does not end the test run.
    int m_kills = 0;
    // Milliseconds of the clock the optional window reads. init() does not set it back, because
    // the time of the last accepted click outlives a window; a clock that jumped back would make
    // later clicks look too early.
    qint64 m_now = 0;

    // A thread index of -1 marks a report about the whole download, and the windows take their
    // percentage from such reports. A report for a single thread, such as index 3 in
    // progressShowsPercent(), must leave the display alone.
    void progress(int id, qlonglong total, qlonglong downloaded, int threadIdx = -1)
    {
        emit m_wrapper->sDownloading(id, 1, threadIdx, total, 65536, downloaded, 1000);
    }
    void done(int id, int threadIdx = -1) { emit m_wrapper->sDownloadDone(id, threadIdx); }
    // Sends a bare state code. Among the codes tried in reportsOfThisDownloadOnly(), 64 is the one
    // the windows treat as a failure.
    void state(int id, int code) { emit m_wrapper->sDownloadOperateState(id, code); }

    // A click on the action button, well after any earlier one.
    void clickAction(const Window &window)
    {
        // Moves the clock ten debounce spans ahead, 20000 ms for a span of 2000, so the click is
        // accepted whatever a test did before. Tests of the debounce itself move the clock by hand
        // instead.
        m_now += 10 * UpgradeProgress10Dlg::kClickDebounceMs;
        QTest::mouseClick(window.action(), Qt::LeftButton);
    }

    // The library wrote `size` bytes, announced `total` and reported the
    // download complete.
    void complete(const Window &window, int size, qlonglong total)
    {
        // The file has to be on disk and its total announced before the done report, because the
        // window checks one against the other while handling that report. A failed QVERIFY here
        // leaves just this helper; the calling test goes on and fails at its own checks.
        QVERIFY(writeFile(installerPath(), QByteArray(size, 'x')));
        progress(window.id(), total, size);
        done(window.id());
    }

    // The names of the library calls made since the last clearCalls().
    static QStringList callNames()
    {
        // Keeps the order of the calls, so comparing with a list also proves that a cancel came
        // before a new download and that nothing else was asked.
        QStringList names;
        for (const FakeQuarrioCall &call : fake().calls())
            names << QString::fromLatin1(call.name);
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        fake().reset();
        // The function table is set before the wrapper is built, and cleanupTestCase() goes the
        // other way round: the wrapper is deleted first and the table taken away after it.
        Quarrioutil::setLibraryFunctions(&fake().table());
        m_wrapper = new Quarrioutil;
        WidgetTestHelpers::setClientConfig(
            QJsonObject{{"downloadFileUrlMac", kInstallerAddress}, {"downloadPageMac", kDownloadPage}});
        // Qt calls the handler by its name as a string, so openFile and openPage have to stay
        // slots that take a QUrl. Renaming one without changing the string here still compiles but
        // no longer catches the address.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_desktop, "openFile");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_desktop, "openPage");
        Config::KillAppSteps steps;
        // Just this one step is filled in. It counts the request and returns, so the window under
        // test is still there afterwards and can be examined.
        steps.quitEventLoop = [this] { ++m_kills; };
        Config::Instance()->setKillAppSteps(steps);
        UpgradeProgress10Dlg::setClock([this] { return m_now; });
    }

    void cleanupTestCase()
    {
        // The clock function captures this test object, so it is taken out before the object goes
        // away.
        UpgradeProgress10Dlg::setClock({});
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        // Waits for the fake library to finish before the wrapper is deleted, so that nothing is
        // still running on its behalf.
        fake().waitIdle();
        delete m_wrapper;
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void init()
    {
        fake().clearCalls();
        m_kills = 0;
        m_desktop.files.clear();
        m_desktop.successRowWhenOpened.clear();
        m_desktop.pages.clear();
        // An empty opener brings back the normal way of opening, which ends in the desktop
        // handler. A test that refuses the opening replaces it after this point.
        InstallerDownload::setOpener({});
        // Configuration values survive from one test to the next, so a success written by an
        // earlier completion would otherwise be taken for the result of the current one.
        for (const char *key : {kSuccessRow, kVersionRow, kWebCacheRow})
            Config::Instance()->setConfigKeyValue(QLatin1String(key), QString());
        // The result is ignored because usually there is no file to remove. Cases such as
        // "missing" depend on none being there.
        QFile::remove(installerPath());
    }

    void cleanup()
    {
        // A failing check returns from the test at once, so its own tidying may not have run. The
        // answerer in particular holds references to local variables of the test that set it, and
        // must not outlive them.
        ModalAnswer::setAnswerer({});
        // Without these entries downloadPageLink() gets its "own page" result, so partner values
        // from one row must not reach the next.
        urlInfo.remove(QStringLiteral("useOemSitePage"));
        urlInfo.remove(QStringLiteral("useSysBrowseOemSitePage"));
        urlInfo.remove(QStringLiteral("oemProductPage"));
        // Windows that close themselves may be waiting for deferred deletion. They are deleted
        // here, so the two checks below see what is really left and not a window about to go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!UpgradeProgress10Dlg::Instance());
        QVERIFY(!Upgrade::isUpgrading());
    }

    // Both windows start their download when built: the installer address
    // into the downloading folder, a plain file, under the id the library
    // gave; the optional window holds the upgrading flag and is the instance.
    void downloadStartsWhenBuilt_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("optional") << Kind::Optional;
        QTest::newRow("required") << Kind::Required;
    }

    void downloadStartsWhenBuilt()
    {
        QFETCH(Kind, kind);
        // A file of the installer's name and a side file of an earlier
        // attempt go before the download starts.
        QVERIFY(writeFile(installerPath(), "an older installer"));
        QVERIFY(writeFile(installerPath() + QStringLiteral(".part"), "half of it"));
        bool leftovers = true;
        // Runs while the window is being built, at the moment the download is requested, so it
        // sees whether the old files were gone by then. `leftovers` starts as true, so the test
        // also fails if the handler is never called. Returning the call's id accepts the request.
        fake().setHandler("downloadFile", [&](const FakeQuarrioCall &call) {
            leftovers = QFile::exists(installerPath()) || QFile::exists(installerPath() + QStringLiteral(".part"));
            return call.id;
        });
        const Window window = makeWindow(kind);
        // The handler refers to a local variable, so it is removed as soon as the window stands.
        fake().setHandler("downloadFile", {});

        QCOMPARE(installerPath(), StoragePath::defaultDownloadingPath() + QStringLiteral("Songvane-mac.dmg"));
        const QList<FakeQuarrioCall> calls = fake().calls("downloadFile");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().text(0), kInstallerAddress.toUtf8());
        QCOMPARE(calls.first().text(1), installerPath().toLocal8Bit());
        QCOMPARE(calls.first().number(3), 0);
        QCOMPARE(window.id(), calls.first().id);
        QVERIFY(!leftovers);
        QCOMPARE(window.percentText(), QStringLiteral("0%"));
        QVERIFY(!window.failedShown());
        QCOMPARE(window.actionShown(), kind == Kind::Optional);
        if (kind == Kind::Optional)
            QCOMPARE(window.action()->text(), QStringLiteral("Run in Background"));
        const bool optional = kind == Kind::Optional;
        // The required window does not register as the instance, so for it this comparison must
        // come out false, just as the upgrading flag must stay unset.
        QCOMPARE(UpgradeProgress10Dlg::Instance() == window.widget.get(), optional);
        QCOMPARE(Upgrade::isUpgrading(), optional);
        QCOMPARE(window.widget->windowTitle(), optional ? QStringLiteral("Update") : QStringLiteral("Upgrade Dialog"));
        QCOMPARE(window.widget->size(), QSize(459, 506));
        QCOMPARE(window.child<QPushButton>("closeBtn")->pos(), QPoint(39, 52));
        // Only the optional window may have a "Cancel"; in the required one the lookup must give
        // null.
        QCOMPARE(window.child<StdLabel>("cancelBtnLabel") != nullptr, optional);
    }

    // Each report is preceded by one of 420 of 1000 bytes (42%).
    void progressShowsPercent_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("sameId");
        QTest::addColumn<int>("threadIdx");
        QTest::addColumn<qlonglong>("total");
        QTest::addColumn<qlonglong>("downloaded");
        QTest::addColumn<int>("percent");

        for (Kind kind : {Kind::Optional, Kind::Required}) {
            // This local name hides the function row() that reads the configuration. It builds a
            // table row with the kind already filled in, so the values that follow begin at the
            // second column.
            auto row = [kind](const char *what) -> QTestData & { return kindRow(kind, what); };
            row("0 of 1000") << true << -1 << 1000LL << 0LL << 0;
            // 999 of 1000 is 99.9 percent. It must show as 99, so that 100% does not appear while
            // a byte is still missing.
            row("999 of 1000 is truncated") << true << -1 << 1000LL << 999LL << 99;
            row("all of it") << true << -1 << 1000LL << 1000LL << 100;
            // 1500 of 1000 would be 150 percent and is held at 100; the next row, -5 of 1000, is
            // held at 0 in the same way.
            row("more than the total") << true << -1 << 1000LL << 1500LL << 100;
            row("a negative size") << true << -1 << 1000LL << -5LL << 0;
            // Nothing can be divided by a total of 0, so the 42% of the earlier report has to
            // stay, and likewise for a negative total.
            row("a total of 0 keeps the last") << true << -1 << 0LL << 500LL << 42;
            row("a negative total keeps the last") << true << -1 << -1LL << 500LL << 42;
            row("another id") << false << -1 << 1000LL << 900LL << 42;
            row("one thread's report") << true << 3 << 1000LL << 900LL << 42;
        }
    }

    void progressShowsPercent()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, sameId);
        QFETCH(int, threadIdx);
        QFETCH(qlonglong, total);
        QFETCH(qlonglong, downloaded);
        QFETCH(int, percent);

        const Window window = makeWindow(kind);
        progress(window.id(), 1000, 420);
        QCOMPARE(window.percentText(), QStringLiteral("42%"));
        // One above the window's own id stands for another download, as this test has a single
        // window.
        progress(sameId ? window.id() : window.id() + 1, total, downloaded, threadIdx);
        // Only "%1" is a placeholder; the percent sign after it is kept, so 42 gives "42%".
        QCOMPARE(window.percentText(), QStringLiteral("%1%").arg(percent));
        QCOMPARE(window.barValue(), percent);
    }

    // Only the failed state of this download shows "Failed"; done reports
    // of another id or of one thread change nothing either.
    void reportsOfThisDownloadOnly_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("failed");

        for (Kind kind : {Kind::Optional, Kind::Required}) {
            // The row's description is also its "report" value. The test function reads the report
            // to send out of that text, so the wording of these rows has meaning and cannot be
            // changed freely.
            auto row = [kind](const char *what) -> QTestData & { return kindRow(kind, what) << what; };
            row("state 64") << true;
            for (const char *other : {"state 1", "state 2", "state 4", "state 32", "state 128"})
                row(other) << false;
            row("state 64 of another id") << false;
            row("done of another id") << false;
            row("done of one thread") << false;
        }
    }

    void reportsOfThisDownloadOnly()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, report);
        QFETCH(bool, failed);

        const Window window = makeWindow(kind);
        // A whole file lies there: a done report that counted would open it.
        QVERIFY(writeFile(installerPath(), QByteArray(1000, 'x')));
        progress(window.id(), 1000, 420);
        const int id = window.id();
        // "state 64" is tested before the general "state" because "state 64 of another id" has
        // words after the number. In the general branch the text from position 6 on is the code:
        // "state 128" gives 128.
        if (report.startsWith(QLatin1String("state 64")))
            state(report.endsWith(QLatin1String("id")) ? id + 1 : id, 64);
        else if (report.startsWith(QLatin1String("state")))
            state(id, report.mid(6).toInt());
        else if (report == QLatin1String("done of another id"))
            done(id + 1);
        else
            done(id, 0);

        QCOMPARE(window.failedShown(), failed);
        QCOMPARE(window.percentShown(), !failed);
        // The text keeps its last value even when the failure hides it, which is what lets a
        // resumed download carry on from the same figure.
        QCOMPARE(window.percentText(), QStringLiteral("42%"));
        if (kind == Kind::Optional) {
            QCOMPARE(window.action()->text(), failed ? QStringLiteral("Retry") : QStringLiteral("Run in Background"));
            QCOMPARE(static_cast<UpgradeProgress10Dlg *>(window.widget.get())->isFailed(), failed);
        } else {
            QCOMPARE(window.actionShown(), failed);
            if (failed)
                QCOMPARE(window.action()->text(), QStringLiteral("Retry"));
        }
        // With a complete file on disk, an empty list shows that neither the failure nor a foreign
        // done report led to the opening.
        QVERIFY(m_desktop.files.isEmpty());
        QCOMPARE(m_kills, 0);
    }

    // Optional "Retry": the failed download is cancelled before its file
    // goes, and a new download starts under a new id.
    void optionalRetryStartsOver()
    {
        const Window window = makeWindow(Kind::Optional);
        const int old = window.id();
        progress(old, 1000, 600);
        QVERIFY(writeFile(installerPath(), QByteArray(600, 'x')));
        state(old, 64);
        fake().clearCalls();

        // Both flags start with the value that would fail, so a handler that is never called
        // cannot pass unnoticed. The cancel must still find the file and the new request must not,
        // which places the removal between the two calls.
        bool fileAtCancel = false;
        bool fileAtStart = true;
        fake().setHandler("cancelDownoad", [&](const FakeQuarrioCall &) {
            fileAtCancel = QFile::exists(installerPath());
            return 0;
        });
        fake().setHandler("downloadFile", [&](const FakeQuarrioCall &call) {
            fileAtStart = QFile::exists(installerPath());
            return call.id;
        });
        clickAction(window);
        fake().setHandler("cancelDownoad", {});
        fake().setHandler("downloadFile", {});

        QCOMPARE(callNames(), QStringList({"cancelDownoad", "downloadFile"}));
        QCOMPARE(fake().calls("cancelDownoad").first().number(0), old);
        QVERIFY(fileAtCancel);
        QVERIFY(!fileAtStart);
        QVERIFY(window.id() != old);
        QCOMPARE(window.id(), fake().calls("downloadFile").first().id);
        QVERIFY(!window.failedShown());
        QVERIFY(window.percentShown());
        QCOMPARE(window.percentText(), QStringLiteral("0%"));
        QCOMPARE(window.action()->text(), QStringLiteral("Run in Background"));

        // The old download's late reports count no more.
        progress(old, 1000, 900);
        // A late failure of the old download must not mark the new one as failed, so the window
        // has to compare ids after starting over.
        state(old, 64);
        QCOMPARE(window.percentText(), QStringLiteral("0%"));
        QVERIFY(!window.failedShown());
    }

    // Required "Retry": the library goes on with the same download; the
    // partial file stays.
    void requiredRetryResumes()
    {
        const Window window = makeWindow(Kind::Required);
        const int id = window.id();
        progress(id, 1000, 600);
        QVERIFY(writeFile(installerPath(), QByteArray(600, 'x')));
        state(id, 64);
        QVERIFY(window.actionShown());
        // Clears the call made while the window was built, so the list compared below holds just
        // what the click caused.
        fake().clearCalls();

        QTest::mouseClick(window.action(), Qt::LeftButton);

        QCOMPARE(callNames(), QStringList({"goonDownload"}));
        QCOMPARE(fake().calls().first().number(0), id);
        QCOMPARE(window.id(), id);
        QCOMPARE(QFileInfo(installerPath()).size(), 600);
        QVERIFY(!window.failedShown());
        QVERIFY(window.percentShown());
        QVERIFY(!window.actionShown());
        // 600 of 1000 bytes were reported before the failure. Resuming keeps that 60%, where
        // starting over goes back to 0%.
        QCOMPARE(window.percentText(), QStringLiteral("60%"));

        // It goes on to the end.
        QVERIFY(writeFile(installerPath(), QByteArray(1000, 'x')));
        progress(id, 1000, 1000);
        done(id);
        QCOMPARE(m_desktop.files, QList<QUrl>({QUrl::fromLocalFile(installerPath())}));
    }

    // One accepted click of the action button per 2000 ms, program-wide.
    void optionalClickDebounce()
    {
        const Window window = makeWindow(Kind::Optional);
        auto *optional = static_cast<UpgradeProgress10Dlg *>(window.widget.get());
        state(window.id(), 64);

        clickAction(window);  // "Retry": a new download
        const int second = window.id();
        state(second, 64);
        // The accepted click was at some time T and this one comes at T + 1999, one millisecond
        // too early, so it must change nothing.
        m_now += UpgradeProgress10Dlg::kClickDebounceMs - 1;
        QTest::mouseClick(window.action(), Qt::LeftButton);
        QCOMPARE(window.id(), second);
        QVERIFY(optional->isFailed());

        // Now it is T + 2000, and the span counts as over exactly at its end. That this click is
        // accepted also shows that the ignored one did not restart the span, as otherwise just 1
        // ms would have passed.
        m_now += 1;
        QTest::mouseClick(window.action(), Qt::LeftButton);
        QVERIFY(window.id() != second);
        QVERIFY(!optional->isFailed());

        // The time of the last click is one for all windows.
        const Window other = makeWindow(Kind::Optional);
        auto *otherWindow = static_cast<UpgradeProgress10Dlg *>(other.widget.get());
        // This window has never been clicked, yet 1 ms after the click on the other window its
        // button must not react. The click after a further 2000 ms is accepted and sends it to the
        // background.
        m_now += 1;
        QTest::mouseClick(other.action(), Qt::LeftButton);
        QVERIFY(!otherWindow->isSentToBackground());
        QVERIFY(otherWindow->isVisible());
        m_now += UpgradeProgress10Dlg::kClickDebounceMs;
        QTest::mouseClick(other.action(), Qt::LeftButton);
        QVERIFY(otherWindow->isSentToBackground());
    }

    // "Run in Background" hides the window while the download goes on;
    // goToFront() brings it back; the top-most tick does not show a window
    // sent to the background.
    void optionalRunsInBackground()
    {
        const Window window = makeWindow(Kind::Optional);
        auto *optional = static_cast<UpgradeProgress10Dlg *>(window.widget.get());
        // The flag is not there at once but comes with the top-most timer, so the test waits for
        // it. This also shows that the timer is running before the window is hidden.
        QTRY_VERIFY(optional->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(optional->isVisible());
        fake().clearCalls();

        clickAction(window);
        QVERIFY(!optional->isVisible());
        QVERIFY(optional->isSentToBackground());
        // The tick is called directly first, and then three intervals are waited out so the
        // window's own timer gets its chance as well. Neither may show the window again.
        optional->onTimerTopMostTimeOut();
        QTest::qWait(3 * UpgradeProgress10Dlg::kTopMostIntervalMs);
        QVERIFY(!optional->isVisible());
        // No library call at all means the download was neither paused nor cancelled by hiding the
        // window.
        QVERIFY(fake().calls().isEmpty());
        progress(window.id(), 1000, 730);
        QCOMPARE(window.percentText(), QStringLiteral("73%"));

        optional->goToFront();
        QVERIFY(optional->isVisible());
        QVERIFY(!optional->isMinimized());
        QVERIFY(!optional->isSentToBackground());
        QVERIFY(optional->isTopMostRequested());
        QCOMPARE(window.percentText(), QStringLiteral("73%"));
        optional->onNoTopMost();
        QVERIFY(!optional->isTopMostRequested());
        optional->onTopMost();
        QVERIFY(optional->isTopMostRequested());
    }

    // "Cancel" and the close cross free the window and cancel its download;
    // the upgrading flag and the instance go with it.
    void optionalClosing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("close cross") << "closeBtn";
        QTest::newRow("Cancel") << "cancelBtnLabel";
    }

    void optionalClosing()
    {
        QFETCH(QString, button);
        // A plain `new` without an owner, because the window deletes itself when closed and a
        // unique_ptr would delete it a second time. The QPointer turns null when the window is
        // gone.
        QPointer<UpgradeProgress10Dlg> window = new UpgradeProgress10Dlg;
        window->show();
        const int id = window->installerDownload()->callbackId();
        QCOMPARE(UpgradeProgress10Dlg::Instance(), window.data());
        QVERIFY(Upgrade::isUpgrading());
        QVERIFY(InstallerDownload::isAnyInstallerKept());
        fake().clearCalls();

        // Looked up as a QWidget because the two rows name widgets of different types, a push
        // button and a label.
        QTest::mouseClick(window->findChild<QWidget *>(button), Qt::LeftButton);
        // The deletion may need a turn of the event loop, so this waits for the pointer to clear.
        // The cancel call is checked afterwards, when it must have been made.
        QTRY_VERIFY(!window);
        QCOMPARE(callNames(), QStringList({"cancelDownoad"}));
        QCOMPARE(fake().calls().first().number(0), id);
        QVERIFY(!UpgradeProgress10Dlg::Instance());
        QVERIFY(!Upgrade::isUpgrading());
        QVERIFY(!InstallerDownload::isAnyInstallerKept());
    }

    // A second window's destructor leaves the live window's instance alone.
    void instanceClearedOnlyByItsWindow()
    {
        auto first = std::make_unique<UpgradeProgress10Dlg>();
        // The newer window takes over as the instance while the first is still alive.
        auto second = std::make_unique<UpgradeProgress10Dlg>();
        QCOMPARE(UpgradeProgress10Dlg::Instance(), second.get());
        // The first window is no longer the instance here, so its destructor may neither clear the
        // pointer nor drop the upgrading flag that the second window still needs.
        first.reset();
        QCOMPARE(UpgradeProgress10Dlg::Instance(), second.get());
        QVERIFY(Upgrade::isUpgrading());
        second.reset();
        QVERIFY(!UpgradeProgress10Dlg::Instance());
    }

    // The optional window opens the checked disk image, writes the success
    // rows only then, marks the web cache and quits.
    void optionalCompletionOpensAndQuits()
    {
        const Window window = makeWindow(Kind::Optional);
        complete(window, 1000, 1000);

        QCOMPARE(m_desktop.files, QList<QUrl>({QUrl::fromLocalFile(installerPath())}));
        // One entry, and that entry empty: the image was opened once, and the success row was not
        // yet written at that moment.
        QCOMPARE(m_desktop.successRowWhenOpened, QStringList({QString()}));
        QCOMPARE(row(kSuccessRow), QStringLiteral("1"));
        QCOMPARE(row(kVersionRow), QStringLiteral("1000"));
        QCOMPARE(row(kWebCacheRow), QStringLiteral("0"));
        QCOMPARE(m_kills, 1);
        QCOMPARE(window.percentText(), QStringLiteral("100%"));
        QCOMPARE(window.barValue(), 100);
    }

    // The required window opens it and stays; 2000 ms later "Install" opens
    // it again.
    void requiredCompletionOffersInstall()
    {
        const Window window = makeWindow(Kind::Required);
        auto *required = static_cast<UpgradeProgressForce10Dlg *>(window.widget.get());
        complete(window, 1000, 1000);

        QCOMPARE(m_desktop.files, QList<QUrl>({QUrl::fromLocalFile(installerPath())}));
        QCOMPARE(row(kSuccessRow), QStringLiteral("1"));
        QCOMPARE(row(kVersionRow), QStringLiteral("1000"));
        // The web cache mark belongs to the optional window's way out. The required window neither
        // quits nor writes it.
        QCOMPARE(row(kWebCacheRow), QString());
        QCOMPARE(m_kills, 0);
        QVERIFY(required->isVisible());
        QVERIFY(!window.actionShown());
        QVERIFY(!required->isDone());

        auto *timer = required->findChild<QTimer *>(QLatin1String(UpgradeProgressForce10Dlg::kInstallTimerName));
        QVERIFY(timer);
        // The real interval is checked first, since start(0) on the next line replaces it with 0
        // to spare the test a wait of two seconds.
        QCOMPARE(timer->interval(), 2000);
        timer->start(0);
        QTRY_VERIFY(required->isDone());
        QVERIFY(window.actionShown());
        QCOMPARE(window.action()->text(), QStringLiteral("Install"));

        QTest::mouseClick(window.action(), Qt::LeftButton);
        // "Install" hands over the same file a second time, and the checks after it show that this
        // neither quits the program nor closes the window.
        QCOMPARE(m_desktop.files.size(), 2);
        QCOMPARE(m_desktop.files.last(), QUrl::fromLocalFile(installerPath()));
        QCOMPARE(m_kills, 0);
        QVERIFY(required->isVisible());
    }

    // A file that does not check out: "Failed" with "Retry", no success
    // rows, no quit.
    void openingNeedsAWholeFile_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("size");      // -1: no file
        QTest::addColumn<qlonglong>("total");
        QTest::addColumn<bool>("opened");

        for (Kind kind : {Kind::Optional, Kind::Required}) {
            auto row = [kind](const char *what) -> QTestData & { return kindRow(kind, what); };
            row("whole") << 1000 << 1000LL << true;
            // A total of -1 gives nothing to compare with, so a file that is there and not empty
            // is enough.
            row("whole, size not announced") << 1000 << -1LL << true;
            row("short") << 999 << 1000LL << false;
            // The size must match exactly: 1001 bytes against an announced 1000 is refused just as
            // 999 is.
            row("longer than announced") << 1001 << 1000LL << false;
            row("empty, size not announced") << 0 << -1LL << false;
            row("missing") << -1 << 1000LL << false;
        }
    }

    void openingNeedsAWholeFile()
    {
        QFETCH(Kind, kind);
        QFETCH(int, size);
        QFETCH(qlonglong, total);
        QFETCH(bool, opened);

        const Window window = makeWindow(kind);
        // A size of -1 writes nothing, and init() has removed any earlier file, so the path is
        // really empty for the "missing" row.
        if (size >= 0)
            QVERIFY(writeFile(installerPath(), QByteArray(size, 'x')));
        // For the missing file the size of -1 becomes 0 downloaded bytes; the total is passed on
        // as the row gives it, -1 included.
        progress(window.id(), total, qMax(size, 0));
        done(window.id());

        QCOMPARE(m_desktop.files.size(), opened ? 1 : 0);
        QCOMPARE(window.failedShown(), !opened);
        QVERIFY(!window.notOpenedShown());
        QCOMPARE(row(kSuccessRow), opened ? QStringLiteral("1") : QString());
        QCOMPARE(row(kVersionRow), opened ? QStringLiteral("1000") : QString());
        // The condition as a whole decides between 1 and 0: a quit is expected only for the
        // optional window and only when the file was opened.
        QCOMPARE(m_kills, kind == Kind::Optional && opened ? 1 : 0);
        // What follows concerns a refused file, so the rows that opened end here.
        if (opened)
            return;
        QCOMPARE(row(kWebCacheRow), QString());
        QVERIFY(window.widget->isVisible());
        QCOMPARE(window.action()->text(), QStringLiteral("Retry"));
        QVERIFY(window.actionShown());
        if (kind == Kind::Optional)
            QCOMPARE(UpgradeProgress10Dlg::Instance(), window.widget.get());

        // There is nothing to go on with: "Retry" downloads anew, in both
        // windows.
        const int old = window.id();
        // This matters most for the required window: after a failure reported by the library its
        // "Retry" resumes with "goonDownload", but here the library has already finished, so it
        // has to cancel and request again.
        fake().clearCalls();
        clickAction(window);
        QCOMPARE(callNames(), QStringList({"cancelDownoad", "downloadFile"}));
        QVERIFY(window.id() != old);
        QVERIFY(!QFile::exists(installerPath()));
        QVERIFY(!window.failedShown());
    }

    // A whole disk image the desktop cannot open is no failed download:
    // the window says so and shows where the file is, with a button that
    // opens its folder; "Retry" opens it again, never downloads it again.
    // Once opened, the window goes on as after any opening. A file gone
    // meanwhile is a failed download again.
    void openingRefusedKeepsTheFile_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("fileGone");
        for (Kind kind : {Kind::Optional, Kind::Required}) {
            kindRow(kind, "opened at the second try") << false;
            kindRow(kind, "file gone meanwhile") << true;
        }
    }

    void openingRefusedKeepsTheFile()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, fileGone);
        const Window window = makeWindow(kind);
        QList<QUrl> offered;
        bool refuse = true;
        // Takes the place of the desktop for the installer, so `offered` and not m_desktop.files
        // records the attempts. `refuse` is captured by reference, and changing it later lets the
        // same opener succeed.
        InstallerDownload::setOpener([&offered, &refuse](const QUrl &url) {
            offered << url;
            return !refuse;
        });
        complete(window, 1000, 1000);

        const QUrl installer = QUrl::fromLocalFile(installerPath());
        QCOMPARE(offered, QList<QUrl>({installer}));
        QCOMPARE(window.download()->state(), InstallerDownload::State::NotOpened);
        QVERIFY(window.notOpenedShown());
        QVERIFY(!window.failedShown());
        // The usual text and progress area have to give way, so the message about the file does
        // not stand beside the texts of a running download.
        QVERIFY(!window.child<QWidget>("textBrowser")->isVisibleTo(window.widget.get()));
        QVERIFY(!window.child<QWidget>("widget_2")->isVisibleTo(window.widget.get()));
        QCOMPARE(window.child<QLabel>("notOpenedLabel")->text(),
                 QStringLiteral("The installer was downloaded but could not be opened. You can open it yourself "
                                "from its folder, or click Retry to try again."));
        QCOMPARE(window.child<QLabel>("notOpenedLabel")->textFormat(), Qt::PlainText);
        QCOMPARE(window.child<QLineEdit>("installerPathEdit")->text(), installerPath());
        QVERIFY(window.child<QLineEdit>("installerPathEdit")->isReadOnly());
        QCOMPARE(window.child<QPushButton>("openFolderBtn")->text(), QStringLiteral("Open the installer's folder >"));
        QVERIFY(window.actionShown());
        QCOMPARE(window.action()->text(), QStringLiteral("Retry"));
        QCOMPARE(row(kSuccessRow), QString());
        QCOMPARE(m_kills, 0);
        QVERIFY(QFile::exists(installerPath()));
        if (kind == Kind::Optional)
            QCOMPARE(UpgradeProgress10Dlg::Instance(), window.widget.get());

        // The folder button opens the folder that holds the file.
        fake().clearCalls();
        QTest::mouseClick(window.child<QPushButton>("openFolderBtn"), Qt::LeftButton);
        // The folder goes to the desktop directly and not through the opener, so it is the first
        // entry in this list while `offered` still holds one.
        QCOMPARE(m_desktop.files, QList<QUrl>({QUrl::fromLocalFile(QFileInfo(installerPath()).path())}));

        // "Retry" opens the same file again and asks the library nothing.
        clickAction(window);
        // Two equal entries show a second attempt with the same file, refused again, after which
        // the window must be back in the same state.
        QCOMPARE(offered, QList<QUrl>({installer, installer}));
        QVERIFY(fake().calls().isEmpty());
        QVERIFY(window.notOpenedShown());
        QCOMPARE(window.action()->text(), QStringLiteral("Retry"));

        if (fileGone) {
            // With the file removed, the next click must notice this before opening: `offered`
            // stays at 2. That click only turns the window to "Failed" and asks the library
            // nothing; it takes a further "Retry" to start the new download.
            QVERIFY(QFile::remove(installerPath()));
            clickAction(window);
            QCOMPARE(offered.size(), 2);
            QVERIFY(window.failedShown());
            QVERIFY(!window.notOpenedShown());
            QVERIFY(window.child<QWidget>("textBrowser")->isVisibleTo(window.widget.get()));
            QVERIFY(fake().calls().isEmpty());
            clickAction(window);
            QCOMPARE(callNames(), QStringList({"cancelDownoad", "downloadFile"}));
            return;
        }
        // From here the opener succeeds, and the third attempt must have the same results as an
        // opening that worked the first time: the success row, the quit for the optional window
        // and the later "Install" for the required one.
        refuse = false;
        clickAction(window);
        QCOMPARE(offered.size(), 3);
        QVERIFY(fake().calls().isEmpty());
        QCOMPARE(row(kSuccessRow), QStringLiteral("1"));
        QCOMPARE(m_kills, kind == Kind::Optional ? 1 : 0);
        QVERIFY(!window.notOpenedShown());
        QVERIFY(!window.failedShown());
        QCOMPARE(window.percentText(), QStringLiteral("100%"));
        if (kind == Kind::Required) {
            auto *required = static_cast<UpgradeProgressForce10Dlg *>(window.widget.get());
            auto *timer =
                required->findChild<QTimer *>(QLatin1String(UpgradeProgressForce10Dlg::kInstallTimerName));
            QVERIFY(timer);
            // Brings the wait for "Install" down to nothing. The timer must also have been set up
            // by this late opening, not just by a done report.
            timer->start(0);
            QTRY_VERIFY(required->isDone());
            QCOMPARE(window.action()->text(), QStringLiteral("Install"));
        }
    }

    // Without a library to ask, the download fails at once; with a request
    // the library refuses, too.
    void noDownloadLibraryFails()
    {
        // An id of -1 is the library's refusal. The handler has to be in place before the window
        // is built, because that is when the request is made.
        fake().setHandler("downloadFile", [](const FakeQuarrioCall &) { return -1; });
        const Window window = makeWindow(Kind::Optional);
        fake().setHandler("downloadFile", {});
        // The failure must not show yet while the constructor has only just returned; it arrives
        // through the event loop, which the next line lets run.
        QVERIFY(!window.failedShown());
        QTRY_VERIFY(window.failedShown());
        QCOMPARE(window.action()->text(), QStringLiteral("Retry"));
        QCOMPARE(m_kills, 0);
    }

    // The required window is left only by quitting: the system's close
    // request and Escape are ignored.
    void requiredIgnoresCloseAndEscape()
    {
        const Window window = makeWindow(Kind::Required);
        // close() gives false when the window ignores the close event, so both the answer and the
        // window's visibility are checked.
        QVERIFY(!window.widget->close());
        QVERIFY(window.widget->isVisible());
        QTest::keyClick(window.widget.get(), Qt::Key_Escape);
        QVERIFY(window.widget->isVisible());
        QCOMPARE(static_cast<QDialog *>(window.widget.get())->result(), 0);
        QCOMPARE(m_kills, 0);
    }

    // The close cross asks; "NO" returns to the window, "YES" and the
    // question's own close button quit.
    void requiredExitQuestion_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("quits");
        // The object names do not follow the captions: "NO" is the button named
        // deleteMsgBox_deleteBtn and "YES" is the one named cancelBtn. The tests go by object name
        // and check the captions separately.
        QTest::newRow("NO") << "deleteMsgBox_deleteBtn" << false;
        QTest::newRow("YES") << "cancelBtn" << true;
        QTest::newRow("the question's close button") << "closeBtn" << true;
    }

    void requiredExitQuestion()
    {
        QFETCH(QString, button);
        QFETCH(bool, quits);
        const Window window = makeWindow(Kind::Required);
        QString message;
        QString no;
        QString yes;
        bool noOnTheRight = false;
        // Has to be set before the click, since the question is answered while the click is still
        // being handled. The texts are copied out because the box may be gone once the click
        // returns, and the checks are made after that.
        ModalAnswer::setAnswerer([&](QDialog *box) {
            message = box->findChild<QLabel *>(QStringLiteral("msgText"))->text();
            auto *noButton = box->findChild<QPushButton *>(QStringLiteral("deleteMsgBox_deleteBtn"));
            auto *yesButton = box->findChild<QPushButton *>(QStringLiteral("cancelBtn"));
            no = noButton->text();
            yes = yesButton->text();
            // Compared in screen coordinates, so the result holds even if the two buttons have
            // different parents.
            noOnTheRight = noButton->mapToGlobal(QPoint()).x() > yesButton->mapToGlobal(QPoint()).x();
            // A failure here leaves only this function, not the test; the checks after the click
            // still run.
            QVERIFY(ModalAnswer::pressButton(box, button));
        });
        fake().clearCalls();
        QTest::mouseClick(window.child<QPushButton>("closeBtn"), Qt::LeftButton);

        QCOMPARE(message, QStringLiteral("Exit will close Songvane and stop update. \nAre you sure you want to exit?"));
        QCOMPARE(no, QStringLiteral("NO"));
        QCOMPARE(yes, QStringLiteral("YES"));
        QVERIFY(noOnTheRight);
        QCOMPARE(m_kills, quits ? 1 : 0);
        // The window stays until the application ends; the download too.
        QVERIFY(window.widget->isVisible());
        QVERIFY(fake().calls("cancelDownoad").isEmpty());
    }

    // The link opens the download page and leaves the window and its
    // download alone.
    void downloadPageLink_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("partner");  // "", "system browser", "built-in browser"
        for (Kind kind : {Kind::Optional, Kind::Required}) {
            // The empty string is the case without a partner. It gets a readable row name, while
            // the column keeps the empty value the test function looks at.
            for (const char *partner : {"", "system browser", "built-in browser"})
                kindRow(kind, *partner ? partner : "own page") << partner;
        }
    }

    void downloadPageLink()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, partner);
        if (!partner.isEmpty()) {
            // Set before the window is built, so the partner's page is in force for the window's
            // whole life. cleanup() takes the entries out again.
            urlInfo.insert(QStringLiteral("useOemSitePage"), true);
            urlInfo.insert(QStringLiteral("useSysBrowseOemSitePage"), partner == QLatin1String("system browser"));
            urlInfo.insert(QStringLiteral("oemProductPage"), kPartnerPage);
        }
        const Window window = makeWindow(kind);
        QSignalSpy browsed(Pages::Instance(), &Pages::sBrowseUrl);
        fake().clearCalls();
        QTest::mouseClick(window.child<QPushButton>("clickHereDownloadBtn"), Qt::LeftButton);

        // The built-in browser is reached through the Pages signal and the system browser through
        // the desktop. Each branch checks that the other way stayed unused.
        if (partner == QLatin1String("built-in browser")) {
            QCOMPARE(browsed.count(), 1);
            QCOMPARE(browsed.first(), (QVariantList{kPartnerPage, false}));
            QVERIFY(m_desktop.pages.isEmpty());
        } else {
            QCOMPARE(browsed.count(), 0);
            QCOMPARE(m_desktop.pages, QList<QUrl>({QUrl(partner.isEmpty() ? kDownloadPage : kPartnerPage)}));
        }
        QVERIFY(window.widget->isVisible());
        QVERIFY(fake().calls().isEmpty());
    }

    void downloadPageLinkTakesWebAddressesOnly_data() { TestSupport::outsideAddressRows(); }

    // The page comes from the server's configuration: only a web address
    // reaches the desktop.
    void downloadPageLinkTakesWebAddressesOnly()
    {
        QFETCH(QString, address);
        QFETCH(bool, reaches);
        WidgetTestHelpers::setClientConfig(
            QJsonObject{{"downloadFileUrlMac", kInstallerAddress}, {"downloadPageMac", address}});
        // Records what reaches the desktop in this test, so the result is read from it and not
        // from m_desktop.
        TestSupport::DesktopRecorder desktop;
        {
            // The inner block ends the window's life before the configuration is put back.
            const Window window = makeWindow(Kind::Optional);
            QTest::mouseClick(window.child<QPushButton>("clickHereDownloadBtn"), Qt::LeftButton);
        }
        // Restored before the comparison, because a failed QCOMPARE returns at once and would
        // leave the row's address in the configuration for the tests that follow.
        WidgetTestHelpers::setClientConfig(
            QJsonObject{{"downloadFileUrlMac", kInstallerAddress}, {"downloadPageMac", kDownloadPage}});
        QCOMPARE(desktop.opened, reaches ? QList<QUrl>{QUrl(address)} : QList<QUrl>());
    }

    // Texts translate in the context of each window's class.
    void textsInTheirOwnContext_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("optional") << Kind::Optional;
        QTest::newRow("required") << Kind::Required;
    }

    void textsInTheirOwnContext()
    {
        QFETCH(Kind, kind);
        // Adds "[tr] " to texts looked up under the given class name. A text taken from the other
        // window's context, or from a shared base class, would come out without the mark and fail
        // below.
        WidgetTestHelpers::MarkingTranslator marking(kind == Kind::Optional ? "UpgradeProgress10Dlg"
                                                                            : "UpgradeProgressForce10Dlg");
        QCoreApplication::installTranslator(&marking);
        const Window window = makeWindow(kind);
        // Sent while the translator is still installed, because "Retry" is set at the moment of
        // failure and not when the window is built.
        state(window.id(), 64);
        // Taken out before the first comparison, so a failed one cannot leave it installed. The
        // labels keep the marked texts they already have.
        QCoreApplication::removeTranslator(&marking);
        QCOMPARE(window.child<QLabel>("label")->text(), QStringLiteral("[tr] Downloading Updates"));
        QCOMPARE(window.child<QLabel>("failedLabel")->text(), QStringLiteral("[tr] Failed"));
        QCOMPARE(window.action()->text(), QStringLiteral("[tr] Retry"));
        QVERIFY(window.child<QLabel>("notOpenedLabel")->text().startsWith(QStringLiteral("[tr] The installer")));
        QCOMPARE(window.child<QPushButton>("openFolderBtn")->text(),
                 QStringLiteral("[tr] Open the installer's folder >"));
    }
};

// The moc output has to be included after this, because Desktop and TestUpgradeProgress declare
// Q_OBJECT in a source file and not in a header.
SONGVANE_TEST_MAIN(TestUpgradeProgress)
#include "tst_upgradeprogress.moc"
