// The downloading row against the scriptable download library: request
// codes, the status line with its Retry, Report and Login actions, the live
// badge and End Download, the setters, and the bound on picture
// re-requests.
#include "browser/CookiesManage.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "downloads/DownloadingMenu.h"
#include "downloads/DownloadingOperateWd.h"
#include "downloads/ReportAnIssue.h"
#include "engine/DataManage.h"
#include "engine/Quarrioutil.h"
#include "mainwindow/MainWindow.h"
#include "tests/downloads/SuccessToastWatch.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/FeedbackRoute.h"
#include "widgets/ModalAnswer.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>

// Lets a PROGRESS_STATE travel inside a QVariant, which is what value<PROGRESS_STATE>() on a
// recorded signal argument needs. The macro has to stand at global scope, ahead of the anonymous
// namespace and of the first use of that type in a QVariant.
Q_DECLARE_METATYPE(PROGRESS_STATE)

namespace {
// One instance serves the whole run, so its call log carries over from test to test until init()
// clears it.
FakeQuarrioLibrary &fake()
{
    return FakeQuarrioLibrary::instance();
}

// Searches the row's whole widget tree by object name and gives nullptr when no QLabel has it.
// Callers dereference the result unchecked, so renaming a label in the row crashes these tests
// instead of failing a comparison.
QLabel *child(QWidget *row, const char *name)
{
    return row->findChild<QLabel *>(QString::fromLatin1(name));
}

// Same lookup and same null result as child(), for push buttons. With two buttons of one name
// below the row, which one comes back depends on the tree, so narrow the starting widget in that
// case.
QPushButton *button(QWidget *row, const char *name)
{
    return row->findChild<QPushButton *>(QString::fromLatin1(name));
}

// A task record the list would hold, known to the download model.
LibraryItemPtr task(int fileId)
{
    LibraryItemPtr item(new LibraryItem);
    item->fileId = fileId;
    item->format = QStringLiteral("mp4");
    item->quality = 720;
    item->sourceUrl = QStringLiteral("https://www.corvantis.example/watch?v=%1").arg(fileId);
    item->redirectUrl = QStringLiteral("https://login.corvantis.example/sign-in");
    // The offset keeps the callback id apart from the file id: file 7 gets 47, file 30 gets 70.
    // endDownload() can therefore tell whether the library was handed the right one of the two.
    item->setDownloadCallbackId(40 + fileId);
    // The record goes into the shared DataManage and is not taken out again by these tests, so a
    // test that needs an unknown id must pick one that task() was never given.
    DataManage::Instance()->saveDownloadingLibraryItem(item);
    return item;
}

// One downloading row with the list it lives in and its record. The row pointer is not deleted
// here because the owner list is its parent and destroys it. Nothing is shown on the screen; the
// tests call the row's methods or send it events directly.
struct Row
{
    QListWidget owner;
    LibraryItemPtr record;
    DownloadingOperateWd *row = nullptr;

    // The default file id 7 is the one requestCodes() expects back in the signal. The record is
    // saved through task() before the row is constructed, so the row can find it in the download
    // model from the start.
    explicit Row(int state, int fileId = 7)
    {
        owner.resize(1000, 400);
        record = task(fileId);
        row = new DownloadingOperateWd(fileId, state, nullptr, record, &owner);
        // The fixed width makes the title arithmetic repeatable: 978 - 330 leaves 648 pixels
        // before any badge is subtracted.
        row->resize(978, 96);
        row->setSourceUrl(record->sourceUrl);
    }
};
} // namespace

// Qt Test runs init() and cleanup() around each data row, not just around each function. That
// matters because the tests share process-wide state: the fake library, the Config, the
// CookiesManage, the endpoints and the dialog answerer. As the rows are never shown, visibility is
// checked with isHidden(), which tells whether a child was explicitly hidden; isVisible() would be
// false throughout.
class TestDownloadingOperateWd : public QObject
{
    Q_OBJECT

private:
    // Built in initTestCase() and kept for the whole run; pictureReRequestsAreBounded() emits its
    // signals by hand to play the library's reports.
    Quarrioutil *m_wrapper = nullptr;

private slots:
    void initTestCase()
    {
        // A failure here ends initTestCase(), and Qt Test then skips all the test functions.
        QVERIFY(InitSkin());
        // Registered under the name used in the signal's signature, so that QSignalSpy can copy
        // the argument when oprateBtnClicked is emitted.
        qRegisterMetaType<PROGRESS_STATE>("PROGRESS_STATE");
        fake().reset();
        // The fake's table goes in before the wrapper is constructed, so any library call made
        // from the constructor already lands in the fake.
        Quarrioutil::setLibraryFunctions(&fake().table());
        m_wrapper = new Quarrioutil;
    }

    void cleanupTestCase()
    {
        // Reverse of the set-up: the wrapper goes while the fake's functions are still installed,
        // and only then is the table withdrawn.
        delete m_wrapper;
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    // Counts such as count("stopDownload") are absolute, so each data row has to start with an
    // empty log.
    void init() { fake().clearCalls(); }
    // The answerers capture locals of the test by reference, and a failed QCOMPARE returns from
    // the test at once. Clearing here, which also runs after a failure, keeps a later dialog from
    // reaching variables that are gone.
    void cleanup() { ModalAnswer::setAnswerer({}); }

    // The requests are themselves state codes, so a click swaps the two halves of a pair: 0x1 and
    // 0x2, 0x20 and 0x200 (512), 0x10 and 0x100 (256). States are bit sets and the order of the
    // tests counts: 0x102 holds both 0x100 and 0x2 and must give 16, where testing 0x2 first would
    // give 1. The waiting bit 0x8 blocks the click even next to 0x1000, while 0, 0x40 and 0x2000
    // all give 1.
    void requestCodes_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("request"); // 0: nothing
        QTest::newRow("downloading") << 0x1 << 2;
        QTest::newRow("merge paused") << 0x200 << 32;
        QTest::newRow("merging") << 0x20 << 512;
        QTest::newRow("convert paused") << 0x100 << 16;
        QTest::newRow("paused music, the 0x100 test first") << 0x102 << 16;
        QTest::newRow("converting") << 0x10 << 256;
        QTest::newRow("paused") << 0x2 << 1;
        QTest::newRow("failed") << 0x40 << 1;
        QTest::newRow("nothing") << 0 << 1;
        QTest::newRow("stopped") << 0x2000 << 1;
        QTest::newRow("waiting") << 0x8 << 0;
        QTest::newRow("waiting for a parse") << 0x1008 << 0;
    }

    void requestCodes()
    {
        QFETCH(int, state);
        QFETCH(int, request);
        Row r(state);
        QSignalSpy requests(r.row, &DownloadingOperateWd::oprateBtnClicked);
        r.row->onOperateBtnClicked();
        if (request == 0) {
            QCOMPARE(requests.count(), 0);
            // A click on a waiting row must leave no trace: no signal, and the state keeps its
            // bits, 0x1008 included.
            QCOMPARE(r.row->state(), state);
            return;
        }
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.first().at(0).toInt(), 7);
        QCOMPARE(int(requests.first().at(1).value<PROGRESS_STATE>()), request);
        // The row adopts the requested code by itself. No library report is emitted in this test,
        // so a second click would already act on the new state.
        QCOMPARE(r.row->state(), request);
    }

    // The text comes from the constructor alone. A row built as failed still reads "Stop", because
    // the error line appears only once setStatusText() is called with its error flag. State 8 is
    // the one in the table whose operate button is disabled.
    void newRowReadsItsState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("paused") << 2 << "Paused";
        QTest::newRow("waiting") << 8 << "Waiting in queue";
        QTest::newRow("downloading") << 1 << "Stop";
        QTest::newRow("failed") << 0x40 << "Stop";
    }

    void newRowReadsItsState()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        Row r(state);
        QCOMPARE(child(r.row, "downloadingStatus")->text(), text);
        QCOMPARE(button(r.row, "downloading_op_btn")->isEnabled(), state != 8);
    }

    void retryLine()
    {
        Row r(0x40);
        // The code has to be set before the text, since the line that setStatusText() builds
        // depends on it: 35 gets the Retry action, where 404 in reportLine() gets Report.
        r.row->setErrorCode(35);
        r.row->setStatusText(r.record->getDownloadErrorString(), true);
        QCOMPARE(child(r.row, "downloadingStatus")->text(),
                 QStringLiteral("Error: 35 <a style='text-decoration:underline'>Retry</a> >"));
        QSignalSpy requests(r.row, &DownloadingOperateWd::oprateBtnClicked);
        // Without a position, mouseClick() hits the middle of the label; the click is not aimed at
        // the link. The request is then 1, the same that a failed row sends through its operate
        // button.
        QTest::mouseClick(child(r.row, "downloadingStatus"), Qt::LeftButton);
        QCOMPARE(requests.count(), 1);
        QCOMPARE(int(requests.first().at(1).value<PROGRESS_STATE>()), 1);
    }

    void loginRequiredAfterALogIn_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("log-in required") << 10003;
        QTest::newRow("private video") << 100032;
    }

    // Restarted after a site log-in (mark 0): waiting again, not failed.
    void loginRequiredAfterALogIn()
    {
        QFETCH(int, code);
        Row r(0x40);
        // The mark must be 0 before the error text arrives, because setStatusText() decides by it.
        // Using the mark up sets it to -1, so one log-in excuses one failure; with -1, as
        // privateVideoOffersTheLogIn() ends, the row offers the log-in instead.
        r.record->loginWaitMark = 0;
        r.row->setErrorCode(code);
        r.row->setStatusText(QStringLiteral("Error Code(%1): x").arg(code), true);
        auto *status = child(r.row, "downloadingStatus");
        QCOMPARE(status->text(), QStringLiteral("Waiting in queue"));
        QVERIFY(status->styleSheet().contains(QStringLiteral("#9C9C9C")));
        // The error code is cleared along with the line, so the row no longer counts as failed
        // with a log-in error.
        QCOMPARE(r.row->errorCode(), 0);
        QCOMPARE(r.record->loginWaitMark, -1);
        QVERIFY(button(r.row, "downloading_login_btn")->isHidden());
    }

    void privateVideoOffersTheLogIn()
    {
        Row r(0x40, 12);
        r.row->setErrorCode(100032);
        r.row->setStatusText(QStringLiteral("Error Code(100032): private"), true);
        auto *status = child(r.row, "downloadingStatus");
        QCOMPARE(status->text(), QStringLiteral("This is a private video."));
        QVERIFY(status->styleSheet().contains(QStringLiteral("#ff0000")));
        QVERIFY(!button(r.row, "downloading_login_btn")->isHidden());
        QCOMPARE(r.record->loginWaitMark, -1);

        QSignalSpy login(CookiesManage::Instance(), &CookiesManage::toWebLogin);
        button(r.row, "downloading_login_btn")->click();
        QCOMPARE(login.count(), 1);
        QCOMPARE(login.first().first().toString(), r.record->redirectUrl);
        // The same pending operation is filed under both the sign-in address and the source
        // address, so it can be found from either. It carries the file id as text, "12" here, and
        // the source address as the page to come back to.
        for (const QString &site : {r.record->redirectUrl, r.record->sourceUrl}) {
            const auto pending = CookiesManage::Instance()->getCookieInfo(site)->operation();
            QCOMPARE(pending.param, QStringLiteral("12"));
            QCOMPARE(int(pending.op), 16);
            QCOMPARE(pending.oldCallbackId, -1);
            QCOMPARE(pending.webUrl, r.record->sourceUrl);
        }
        // A status click leads nowhere: the Login button is the way on.
        QSignalSpy requests(r.row, &DownloadingOperateWd::oprateBtnClicked);
        QTest::mouseClick(status, Qt::LeftButton);
        QCOMPARE(requests.count(), 0);
    }

    // The text passed in is kept for 404 and 302, with the Report action appended, but replaced by
    // a fixed sentence for 30005 and 10003. The last column is separate from the text: of these
    // four codes, 404 is the one whose click opens the dialog.
    void reportLine_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error"); // what the list passes
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opens");
        const QString report = QStringLiteral(" <a style='text-decoration:underline'>Report</a> >");
        QTest::newRow("not found") << 404 << "Error Code(404): Not Found" << "Error Code(404): Not Found" + report
                                   << true;
        QTest::newRow("redirect") << 302 << "Error Code(302): Found" << "Error Code(302): Found" + report << false;
        QTest::newRow("no access") << 30005 << "Error Code(30005): x" << "No access to this content." << false;
        QTest::newRow("log-in required") << 10003 << "Error Code(10003): x"
                                         << "Download requires login to the source site." << false;
    }

    void reportLine()
    {
        QFETCH(int, code);
        QFETCH(QString, error);
        QFETCH(QString, text);
        QFETCH(bool, opens);
        Row r(0x40, 20);
        // Values unlike those from task(), mp4 and 720, so a match in the report proves that it
        // read this record at the time of the click.
        r.record->format = QStringLiteral("m4a");
        r.record->quality = 128;
        r.row->setErrorCode(code);
        r.row->setStatusText(error, true);
        QCOMPARE(child(r.row, "downloadingStatus")->text(), text);
        QStringList reports;
        // Runs while the dialog is open, inside the mouseClick() below. It must close whatever it
        // is handed, or that click would not return.
        ModalAnswer::setAnswerer([&](QDialog *shown) {
            // The four-argument arg() takes strings only, hence QString::number(), and fills all
            // places in one pass, so a percent sequence within the address cannot be mistaken for
            // a place marker.
            if (auto *report = qobject_cast<ReportAnIssue *>(shown))
                reports << QStringLiteral("%1|%2|%3|%4")
                               .arg(QString::number(report->errorCode()), report->url(), report->format(),
                                    QString::number(report->quality()));
            shown->reject();
        });
        QTest::mouseClick(child(r.row, "downloadingStatus"), Qt::LeftButton);
        if (opens)
            QCOMPARE(reports, QStringList(QStringLiteral("404|%1|m4a|128").arg(r.record->sourceUrl)));
        else
            QVERIFY(reports.isEmpty());
    }

    void reportStaysOnTheScreen_data()
    {
        QTest::addColumn<QString>("place"); // where the main window lies
        QTest::newRow("on the screen") << "on the screen";
        QTest::newRow("off the left edge") << "off the left edge";
        QTest::newRow("off the bottom right") << "off the bottom right";
    }

    // The report opens across the main window, its middle 280 pixels below
    // the window's top; with the window partly off the screen, it lies
    // wholly within the screen's available area. The report is a decorated
    // window: its position is its frame's corner, and the frame the window
    // system draws around it is not counted.
    void reportStaysOnTheScreen()
    {
        // The window is 700 wide. Moved 450 past the left edge, its middle lies 100 pixels off the
        // screen; placed 150 above the bottom, the point 280 below its top lies 130 under the
        // screen. In both cases a report that is merely centred would stick out.
        QFETCH(QString, place);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget window;
        window.resize(700, 560);
        if (place == QLatin1String("on the screen"))
            window.move(available.topLeft() + QPoint(50, 20));
        else if (place == QLatin1String("off the left edge"))
            window.move(available.left() - 450, available.top() + 20);
        else
            window.move(available.bottomRight() - QPoint(200, 150));
        g_mainWindow = &window;
        Row r(0x40, 23);
        r.row->setErrorCode(404);
        r.row->setStatusText(QStringLiteral("Error Code(404): Not Found"), true);
        QRect shown;
        ModalAnswer::setAnswerer([&](QDialog *open) {
            // Position and size are taken while the dialog is open; its geometry is out of reach
            // once the click has returned.
            if (qobject_cast<ReportAnIssue *>(open))
                shown = QRect(open->pos(), open->size());
            open->reject();
        });
        QTest::mouseClick(child(r.row, "downloadingStatus"), Qt::LeftButton);
        ModalAnswer::setAnswerer({});
        // The global points at a local widget and has to be reset before the first check, because
        // a failing QVERIFY leaves the function at once and would leave the pointer dangling.
        g_mainWindow = nullptr;

        // A default QRect is invalid, so this fails if no report opened at all.
        QVERIFY(shown.isValid());
        const QString where = QStringLiteral("%1,%2 %3x%4")
                                  .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height());
        QVERIFY2(available.contains(shown), qPrintable(where));
        const QRect main = window.geometry();
        if (place == QLatin1String("on the screen")) {
            // One pixel of slack for integer halving: QRect's right edge is left + width - 1, so a
            // 700 wide window at 50 has its centre at 399, not 400.
            QVERIFY2(qAbs(shown.center().x() - main.center().x()) <= 1, qPrintable(where));
            QVERIFY2(qAbs(shown.center().y() - (main.top() + 280)) <= 1, qPrintable(where));
        } else if (place == QLatin1String("off the left edge")) {
            QCOMPARE(shown.left(), available.left());
        } else {
            QCOMPARE(shown.right(), available.right());
            QCOMPARE(shown.bottom(), available.bottom());
        }
    }

    // The report a failed row opens is sent from there to the feedback
    // address with the row's values.
    void reportSentFromAFailedRow()
    {
        TestHttpServer server;
        installFeedbackRoute(server);
        QVERIFY(server.listen(true));
        // Must follow listen(), since the address to redirect to exists only once the server has
        // its port.
        Endpoints::setAllOrigins(server.url());
        Row r(0x40, 22);
        r.record->format = QStringLiteral("m4a");
        r.record->quality = 128;
        r.row->setErrorCode(404);
        r.row->setStatusText(QStringLiteral("Error Code(404): Not Found"), true);
        QStringList toasts;
        bool parentless = false;
        ModalAnswer::setAnswerer([&](QDialog *shown) {
            auto *report = qobject_cast<ReportAnIssue *>(shown);
            // The modal success toast comes here too; the watch closes it.
            if (!report)
                return;
            // Noted while the dialog exists and checked after the click, when the report may
            // already be destroyed.
            parentless = !report->parent();
            // Set up before the submit click, so a toast that appears quickly is not missed.
            SuccessToastWatch watch(report);
            report->findChild<QLineEdit *>(QStringLiteral("emailLineEdit"))->setText(QStringLiteral("me@example.org"));
            // The ampersand and the percent sign are special in form data. Sent unescaped, the
            // ampersand would split the description and the field count below would no longer be
            // 5.
            report->findChild<QPlainTextEdit *>(QStringLiteral("questionTextEdit"))
                ->setPlainText(QStringLiteral("It stops at 10% & never ends."));
            auto *submit = report->findChild<QPushButton *>(QStringLiteral("submitBtn"));
            submit->click();
            // Sending is asynchronous, so this keeps the event loop running for up to 20 seconds.
            // It waits for both signs of completion, the button enabled again and the toast seen,
            // as their order is not assumed.
            QTRY_VERIFY_WITH_TIMEOUT(submit->isEnabled() && !watch.toasts.isEmpty(), 20000);
            toasts = watch.texts();
            report->reject();
        });
        QTest::mouseClick(child(r.row, "downloadingStatus"), Qt::LeftButton);
        // Turns the endpoints away from the local server before the checks, any of which may
        // return early and destroy it.
        Endpoints::setAllOrigins(QStringLiteral("http://127.0.0.1:1"));
        QVERIFY(parentless);
        QCOMPARE(toasts, QStringList(QStringLiteral("Success")));

        const QList<HttpRequest> reports = server.requests(devServerFeedbackPath());
        QCOMPARE(reports.size(), 1);
        const QList<QPair<QString, QString>> fields = devServerFormFields(reports.first().body);
        // The fields are read by position, so their order is part of what is checked: the JSON
        // details first, then description, email, format and quality.
        QCOMPARE(fields.size(), 5);
        const QJsonObject info = QJsonDocument::fromJson(fields.at(0).second.toUtf8()).object();
        QCOMPARE(info.value("ErrorCode").toInt(-1), 404);
        QCOMPARE(info.value("Url").toString(), r.record->sourceUrl);
        QCOMPARE(fields.at(1), qMakePair(QStringLiteral("description"), QStringLiteral("It stops at 10% & never ends.")));
        QCOMPARE(fields.at(2), qMakePair(QStringLiteral("email"), QStringLiteral("me@example.org")));
        QCOMPARE(fields.at(3), qMakePair(QStringLiteral("format"), QStringLiteral("m4a")));
        QCOMPARE(fields.at(4), qMakePair(QStringLiteral("quality"), QStringLiteral("128")));
    }

    void reportForAGoneRecordOpensNothing()
    {
        QListWidget owner;
        // Unlike the records from task(), this one is never saved, so the download model knows
        // nothing under 987654. Report, Login and End Download must then each do nothing.
        LibraryItemPtr orphan(new LibraryItem);
        auto *row = new DownloadingOperateWd(987654, 0x40, nullptr, orphan, &owner);
        row->setErrorCode(404);
        row->setStatusText(QStringLiteral("Error Code(404): Not Found"), true);
        int opened = 0;
        ModalAnswer::setAnswerer([&](QDialog *shown) {
            ++opened;
            shown->reject();
        });
        QTest::mouseClick(child(row, "downloadingStatus"), Qt::LeftButton);
        QCOMPARE(opened, 0);
        row->setErrorCode(100032);
        row->setStatusText(QStringLiteral("Error Code(100032): private"), true);
        QSignalSpy login(CookiesManage::Instance(), &CookiesManage::toWebLogin);
        button(row, "downloading_login_btn")->click();
        QCOMPARE(login.count(), 0);
        // Not asked, and nothing to stop.
        Config::Instance()->setStopDownloadM3u8DontRemindMeAgain(1);
        row->onEndDownloadClicked();
        QCOMPARE(opened, 0);
        QCOMPARE(fake().count("stopDownload"), 0);
    }

    // The badge needs the live flag together with either a known streaming site or a duration. The
    // flag alone is not enough ("another site"), and site plus duration without the flag is not
    // either ("not live").
    void liveBadge_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("live");
        QTest::newRow("streaming site") << "https://www.twitch.tv/somebody" << "" << true << true;
        QTest::newRow("another site") << "https://www.corvantis.example/live" << "" << true << false;
        QTest::newRow("with a duration") << "https://www.corvantis.example/live" << "01:00" << true << true;
        QTest::newRow("not live") << "https://www.twitch.tv/somebody" << "01:00" << false << false;
    }

    void liveBadge()
    {
        QFETCH(QString, source);
        QFETCH(QString, duration);
        QFETCH(bool, flag);
        QFETCH(bool, live);
        Row r(1);
        // Address and duration go in before the flag, because the decision made in setHttpLive()
        // draws on both.
        r.row->setSourceUrl(source);
        r.row->setDuration(duration);
        r.row->setHttpLive(flag);
        QCOMPARE(!child(r.row, "downloading_live_lab")->isHidden(), live);
        QCOMPARE(child(r.row, "downloading_live_lab")->text(), QStringLiteral("LIVE"));
        QCOMPARE(!button(r.row, "download_end_btn")->isHidden(), live);
        // End Download takes the place of the operate button: exactly one of the two is hidden.
        QCOMPARE(button(r.row, "downloading_op_btn")->isHidden(), live);
    }

    void endDownload_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("answer"); // "" when no question comes
        QTest::addColumn<bool>("stops");
        QTest::newRow("never ask") << 1 << "" << true;
        QTest::newRow("confirmed") << 0 << "stopDlMsgBox_confirmBtn" << true;
        QTest::newRow("declined") << 0 << "cancelBtn" << false;
    }

    void endDownload()
    {
        QFETCH(int, setting);
        QFETCH(QString, answer);
        QFETCH(bool, stops);
        // The setting sits in the shared Config and outlives the test, so each data row writes its
        // own value instead of relying on a default.
        Config::Instance()->setStopDownloadM3u8DontRemindMeAgain(setting);
        Row r(1, 30);
        r.row->setSourceUrl(QStringLiteral("https://www.twitch.tv/somebody"));
        r.row->setHttpLive(true);
        QStringList asked;
        ModalAnswer::setAnswerer([&](QDialog *shown) {
            asked << QString::fromLatin1(shown->metaObject()->className());
            // In a lambda, QVERIFY returns from the lambda only; the test is marked as failed but
            // goes on to the comparisons below.
            QVERIFY(ModalAnswer::pressButton(shown, answer));
        });
        button(r.row, "download_end_btn")->click();
        QCOMPARE(asked, answer.isEmpty() ? QStringList() : QStringList(QStringLiteral("StopDownloadMessageBox")));
        const QList<FakeQuarrioCall> calls = fake().calls("stopDownload");
        QCOMPARE(calls.size(), stops ? 1 : 0);
        if (stops)
            QCOMPARE(calls.first().number(0), r.record->getCallbackId());
    }

    void contextMenuOffersEndOnlyWhenLive_data()
    {
        QTest::addColumn<bool>("live");
        QTest::newRow("live") << true;
        QTest::newRow("not live") << false;
    }

    void contextMenuOffersEndOnlyWhenLive()
    {
        QFETCH(bool, live);
        Row r(1);
        r.row->setSourceUrl(QStringLiteral("https://www.twitch.tv/somebody"));
        r.row->setHttpLive(live);
        // A sheet that differs from both the highlight and the empty string, so that replacing it
        // and clearing it can each be observed.
        r.owner.setStyleSheet(QStringLiteral("QListWidget { color: red; }"));
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), r.row->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(r.row, &event);
        auto *menu = r.row->findChild<DownloadingMenu *>();
        QVERIFY(menu);
        // The search starts at the menu because the row has a button with the same object name,
        // and the menu is itself a child of the row.
        QCOMPARE(menu->findChild<QPushButton *>(QStringLiteral("download_end_btn"))->isHidden(), !live);
        // The highlight replaces the owner's sheet; closing clears it.
        QTRY_COMPARE(r.owner.styleSheet(), QStringLiteral("QListWidget::item:selected { background: #f7f7f7; }"));
        // Losing the focus is what closes the menu, sent by hand here since no window is active.
        QFocusEvent focusOut(QEvent::FocusOut);
        QApplication::sendEvent(menu, &focusOut);
        QCOMPARE(r.owner.styleSheet(), QString());
    }

    // The 20 ms highlight never reaches a row or an owner that went.
    void highlightAfterTheRowWent()
    {
        // On the heap, because the test deletes it while a highlight is still pending. Each wait
        // of 40 ms outlasts the 20 ms delay. In the first half the owner survives and its sheet
        // must stay empty; in the second nothing is left to compare, and the check is that the
        // late timer does not touch freed memory.
        auto *owner = new QListWidget;
        auto *row = new DownloadingOperateWd(7, 1, nullptr, task(7), owner);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(10, 10));
        QApplication::sendEvent(row, &event);
        delete row;
        QTest::qWait(40);
        QCOMPARE(owner->styleSheet(), QString());
        auto *second = new DownloadingOperateWd(8, 1, nullptr, task(8), owner);
        QApplication::sendEvent(second, &event);
        delete owner; // the row goes with it
        QTest::qWait(40);
    }

    // Numbers are padded to two digits: 9 becomes "09" and 12 stays as it is.
    void setIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0") << 0 << "00";
        QTest::newRow("7") << 7 << "07";
        QTest::newRow("9") << 9 << "09";
        QTest::newRow("12") << 12 << "12";
    }

    void setIndex()
    {
        QFETCH(int, index);
        QFETCH(QString, shown);
        Row r(1);
        r.row->setIndex(index);
        QCOMPARE(child(r.row, "downloadingIndex")->text(), shown);
    }

    void durationAndFormat()
    {
        Row r(1);
        // An empty duration and "00:00" both count as unknown and hide the label; a real one must
        // bring it back.
        for (const QString &hidden : {QString(), QStringLiteral("00:00")}) {
            r.row->setDuration(hidden);
            QVERIFY(child(r.row, "downloadingDuration")->isHidden());
        }
        r.row->setDuration(QStringLiteral("03:15"));
        QVERIFY(!child(r.row, "downloadingDuration")->isHidden());
        QCOMPARE(child(r.row, "downloadingDuration")->text(), QStringLiteral("03:15"));

        // Taken before any setFormat() call as the reference: a video format must leave the
        // quality sheet as it was, an audio format must change it.
        const QString red = child(r.row, "downloadingQuality")->styleSheet();
        r.row->setFormat(QStringLiteral("webm"));
        QCOMPARE(child(r.row, "downloadingFormatLabel")->text(), QStringLiteral("WEBM"));
        QVERIFY(child(r.row, "label_6")->styleSheet().contains(QStringLiteral("video.png")));
        QCOMPARE(child(r.row, "downloadingQuality")->styleSheet(), red);
        r.row->setFormat(QStringLiteral("mp3"));
        QCOMPARE(child(r.row, "downloadingFormatLabel")->text(), QStringLiteral("MP3"));
        QVERIFY(child(r.row, "label_6")->styleSheet().contains(QStringLiteral("audio.png")));
        QVERIFY(child(r.row, "downloadingQuality")->styleSheet().contains(QStringLiteral("rgba(55, 157, 241, 1)")));
    }

    void titleElidedToTheFreeWidth_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("badges");
        QTest::newRow("empty") << 0 << false;
        QTest::newRow("short") << 10 << true;
        QTest::newRow("long") << 200 << false;
        QTest::newRow("long with badges") << 200 << true;
        QTest::newRow("10,000 characters") << 10000 << true;
    }

    void titleElidedToTheFreeWidth()
    {
        QFETCH(int, length);
        QFETCH(bool, badges);
        Row r(1);
        const QString title = QString(length, QLatin1Char('w'));
        // The badges are switched on before the title is set, since the width left for the title
        // depends on them.
        r.row->showQuality(badges);
        r.row->showCC(badges);
        r.row->setTitle(title);
        auto *label = child(r.row, "downloadingTitle");
        const QFontMetrics metrics(label->font());
        // At 978 pixels this gives 648, and with both badges 648 - 63 - 41 = 544. A title wider
        // than that is cut to 524, the extra 20 applying only once it is cut; one of, say, 530
        // pixels stays whole. The full title remains in the tooltip.
        int space = r.row->width() - 330;
        if (badges)
            space -= (52 + 11) + (30 + 11);
        const QString expected =
            metrics.horizontalAdvance(title) > space ? metrics.elidedText(title, Qt::ElideRight, space - 20) : title;
        QCOMPARE(label->text(), expected);
        QVERIFY(label->toolTip().contains(title));
    }

    // Failure reports of a picture download are answered with a new
    // request at most three times; the reports of one download count once.
    void pictureReRequestsAreBounded()
    {
        Row r(1);
        r.row->setFileType(FILE_VIDEO);
        r.row->setSnapshot(QStringLiteral("http://127.0.0.1:1/dead.jpg"));
        // Setting the picture starts the first download at once, so the total below is this one
        // plus three repeats.
        QCOMPARE(fake().count("downloadFile"), 1);
        for (int i = 0; i < 6; ++i) {
            // Read anew each round, because a repeat runs under a new call id, and kept for both
            // reports: the second still names the download that failed even if the first has
            // already started the next. Rounds one to three bring the count to 4; the other three
            // add nothing.
            const int id = r.row->snapshotCallId();
            emit m_wrapper->sDownloadBegin(id, 404, 0, false);
            emit m_wrapper->sDownloadOperateState(id, 64);
        }
        QCOMPARE(fake().count("downloadFile"), 4);
        // Foreign ids and a running download's codes do nothing.
        emit m_wrapper->sDownloadBegin(r.row->snapshotCallId() + 100, 302, 0, false);
        emit m_wrapper->sDownloadBegin(r.row->snapshotCallId(), 200, 10, false);
        QCOMPARE(fake().count("downloadFile"), 4);
    }
};

SONGVANE_TEST_MAIN(TestDownloadingOperateWd)
#include "tst_downloadingoperatewd.moc"
