// The change-e-mail dialog against a loopback account server, with the real
// configuration store: the field checks, what the e-mail check and the change
// carry, the answers, the resends with their pause and the transfer
// time-out, the success steps, leaving while a request runs, the language
// change and the log.
#include "account/AccountProtocol.h"
#include "account/ChangeEmailWindow.h"
#include "account/User.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"
#include "tests/support/AccountReplies.h"
#include "tests/support/ClientConfigReply.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/HeldTimers.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "widgets/LoadingWd.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

namespace {

// These are the paths as the server sees them, with "/api" in front of what the configuration
// reply in initTestCase() carries.
const QString kCheckPath = QStringLiteral("/api/win/songvane/checkEmail");
const QString kChangePath = QStringLiteral("/api/win/songvane/changeEmail");
// Bounds a wait on what a fault would keep from ever coming.
const int kWaitMs = 60000;
// The dialog itself never calls these two; they belong to the account model, whose sign-in
// success() sets off.
const QString kLoginPath = QStringLiteral("/api/win/songvane/login");
const QString kUserInfoPath = QStringLiteral("/api/win/songvane/getUserInfo");
const QString kAccountEmail = QStringLiteral("ann@example.org");
const QString kAccountToken = QStringLiteral("account-token-0123456789abcdef");
const QString kNetworkError = QStringLiteral("Network error. Please try again.");
const QString kEnterPassword = QStringLiteral("Please enter your password.");
const QString kLength = QStringLiteral("Password must be 6-18 characters.");

// Builds the account server's answer. envelope("20001", "wrong") gives
// {"code":{"error":"20001","msg":"wrong"},"data":{}}; without a third argument "data" is still
// there, as an empty object.
HttpResponse envelope(const QString &error, const QString &msg, const QJsonObject &data = QJsonObject())
{
    return HttpResponse::json(
        QJsonDocument(QJsonObject{{QStringLiteral("code"), QJsonObject{{QStringLiteral("error"), error},
                                                                       {QStringLiteral("msg"), msg}}},
                                  {QStringLiteral("data"), data}})
            .toJson(QJsonDocument::Compact));
}

// Finds a field by object name at any depth below the dialog. An unknown name gives null, which
// the callers dereference, so a renamed field has to be renamed here as well.
QLineEdit *edit(ChangeEmailWindow &dialog, const char *name)
{
    return dialog.findChild<QLineEdit *>(QLatin1String(name));
}

// The text of a label; for the message lines an empty string means that no message is shown. The
// label must exist.
QString line(ChangeEmailWindow &dialog, const char *name)
{
    return dialog.findChild<QLabel *>(QLatin1String(name))->text();
}

// setText() moves no focus, so filling the form starts no check. The tests call the focus and
// submit handlers themselves, at the moment they choose.
void fill(ChangeEmailWindow &dialog, const QString &newEmail, const QString &pwd)
{
    edit(dialog, "changeNewEmailEdit")->setText(newEmail);
    edit(dialog, "changePwdEdit")->setText(pwd);
}

// isVisible() would be false for any child of a dialog that was never shown, and most tests here
// never show theirs; isHidden() reads the overlay's own state.
bool loadingShown(ChangeEmailWindow &dialog)
{
    // Shown over the form, whether or not the dialog itself is on screen.
    return !dialog.findChild<LoadingWd *>()->isHidden();
}

} // namespace

// QtTest runs initTestCase() once, init() before each test and each data row, and
// cleanupTestCase() at the end. The server, the configuration, the account model and the dialog's
// static waits are shared by all tests, so init() puts back what a test may have changed, except
// for the waits, which a test restores itself.
class TestChangeEmailWindow : public QObject
{
    Q_OBJECT

private:
    // Its request record is emptied by init(), so the counts in a test start at 0 for every data
    // row.
    TestHttpServer m_server;
    // The short waits, kept so that tests can work out how long to sleep and can put them back
    // after using others.
    ChangeEmailWindow::Waits m_waits;

    // Answers the change with `answer`.
    void changeRoute(std::function<HttpResponse(const HttpRequest &)> answer)
    {
        // The handler runs once for every request, so the answer may differ from call to call, as
        // in refusalResetsTheCount().
        m_server.route("POST", kChangePath, [answer](const HttpRequest &request) { return answer(request); });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QVERIFY(m_server.listen(true));
        Endpoints::setAllOrigins(m_server.url());
        // The reply names paths without an origin. argSite comes back in requestBodies(), where
        // the e-mail check must send it as "site".
        LRCUrlConfig::Instance()->parseConfig(clientConfigReply(QJsonObject{
            {QStringLiteral("checkEmail"), QStringLiteral("/win/songvane/checkEmail")},
            {QStringLiteral("changeEmail"), QStringLiteral("/win/songvane/changeEmail")},
            {QStringLiteral("login"), QStringLiteral("/win/songvane/login")},
            {QStringLiteral("getUserInfo"), QStringLiteral("/win/songvane/getUserInfo")},
            {QStringLiteral("argSite"), 18},
            {QStringLiteral("argProduct"), 1},
            {QStringLiteral("argPlatformMac"), 2}}));
        // Shows that "/win/songvane/changeEmail" became the loopback address plus
        // "/api/win/songvane/changeEmail". Without this the later tests could wait for requests
        // that went elsewhere.
        QCOMPARE(LRCUrlConfig::Instance()->changeEmail(), m_server.url() + kChangePath);

        // The fixed waits, then the short ones of the tests.
        QCOMPARE(ChangeEmailWindow::waits().transferTimeout, 10000);
        // Both defaults have to be read before setWaits() below replaces them for the whole
        // process.
        QCOMPARE(ChangeEmailWindow::waits().resend, 1000);
        // A silent server costs seven time-outs and six pauses: 7 x 150 + 6 x 40 = 1290 ms with
        // these values, against 76 seconds with the defaults.
        m_waits.transferTimeout = 150;
        m_waits.resend = 40;
        ChangeEmailWindow::setWaits(m_waits);

        FakeQuarrioLibrary::instance().reset();
        // The fake function table is in place before the Quarrioutil below is built, and stays
        // until cleanupTestCase().
        Quarrioutil::setLibraryFunctions(&FakeQuarrioLibrary::instance().table());
        // Owned by the test object, so it outlives every dialog the tests create.
        new Quarrioutil(this);
        User::Waits waits;
        waits.announceState = 20;
        waits.tokenLogin = 2000;
        waits.userInfoRetry = 10;
        waits.loginRetry = 10;
        // Set before any test reaches the account model, so that its retries and announcements fit
        // into the short waits used here.
        User::setWaits(waits);
        installLogCapture();
    }

    void cleanupTestCase()
    {
        removeLogCapture();
        // The account model goes while the fake library functions are still set; only then are
        // they taken away.
        User::DeleteInstance();
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void init()
    {
        m_server.clearRoutes();
        m_server.clearRequests();
        m_server.route("POST", kCheckPath, envelope(QStringLiteral("00000"), QStringLiteral("success")));
        // Sign-in and user info are both refused, so a sign-in started by success() cannot replace
        // the stored account e-mail that the test compares afterwards.
        m_server.route("POST", kLoginPath, envelope(QStringLiteral("20001"), QStringLiteral("no")));
        m_server.route("POST", kUserInfoPath, envelope(QStringLiteral("20002"), QStringLiteral("unknown token")));
        Config *config = Config::Instance();
        // Stored before a test builds its dialog: the dialog shows this address as the current one
        // and sends this token with the change.
        config->setAccountEmail(kAccountEmail);
        config->setAccountToken(kAccountToken);
        config->setRememberUserLogin(false);
        // The store outlives each test. Starting from an empty remembered account lets a test see
        // whether a change was recorded: only a successful one may fill it.
        config->setRememberUserAccount(QString());
        config->setRememberUserPwd(QString());
        // Last, so that the log a test reads holds nothing from the set-up or from the test
        // before.
        clearCapturedLog();
    }

    // The form, its window and its keys.
    void formAndWindow()
    {
        ChangeEmailWindow dialog;
        // The flags mix a window type with hints, and the bits of Qt::Tool include those of
        // Qt::Dialog. Masking out the type first makes this an exact comparison, not a test for
        // some shared bits.
        QCOMPARE(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dialog.findChild<QFrame *>(QStringLiteral("baseMainFrame"))->size(), QSize(416, 479));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("closeBtn"))->geometry(), QRect(20, 20, 12, 12));
        QCOMPARE(dialog.findChild<QTimer *>(QStringLiteral("changeEmailRestyleTimer"))->interval(), 10);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("changeTitle"))->text(),
                 QStringLiteral("Change email address"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("signupEmailLabel_2"))->text(),
                 QStringLiteral("You can only change your email address once a \nmonth. Password is required for "
                                "verification."));
        QLineEdit *current = edit(dialog, "changeEmailEdit");
        QCOMPARE(current->text(), kAccountEmail);
        QVERIFY(current->isReadOnly());
        QCOMPARE(edit(dialog, "changeNewEmailEdit")->placeholderText(), QStringLiteral("New email"));
        QCOMPARE(edit(dialog, "changePwdEdit")->echoMode(), QLineEdit::Password);
        // The three message lines under the fields start empty; the checks write into them later.
        for (const char *name : {"changeEmailLabel", "changeNewEmailLabel", "changePwdLabel"})
            QCOMPARE(line(dialog, name), QString());
        auto *submit = dialog.findChild<QPushButton *>(QStringLiteral("submitBtn"));
        QVERIFY(submit->styleSheet().contains(QLatin1String("rgba(28, 141, 252, 1)")));
        QVERIFY(submit->styleSheet().contains(QLatin1String("rgba(28, 141, 252, 0.7)")));
        QVERIFY(edit(dialog, "changeNewEmailEdit")->styleSheet().contains(
            QLatin1String("QLineEdit:focus { border: 1px solid rgba(28, 141, 252, 1); }")));
        auto *eye = dialog.findChild<QPushButton *>(QStringLiteral("loginPwdEye"));
        // The button is a child of the password field, so it lies inside the field and moves with
        // it.
        QCOMPARE(eye->parentWidget(), edit(dialog, "changePwdEdit"));
        QVERIFY(eye->isHidden());

        // Escape rejects.
        dialog.show();
        // The dialog is shown before this because a dialog that was never open would pass the
        // visibility check below without Escape doing anything.
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(rejected.count(), 1);
        QVERIFY(!dialog.isVisible());
    }

    // Both limits, 6 and 18, with their neighbours 5 and 19. An empty "shown" means that the
    // password is accepted, and passwordLengths() picks its branch by that.
    void passwordLengths_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << kEnterPassword;
        QTest::newRow("5") << "12345" << kLength;
        QTest::newRow("6") << "123456" << "";
        QTest::newRow("18") << QString(18, QLatin1Char('p')) << "";
        QTest::newRow("19") << QString(19, QLatin1Char('p')) << kLength;
        // Eight characters as typed and six without the blanks; both lie within 6 to 18.
        QTest::newRow("6 and two trailing blanks") << "abcdef  " << "";
    }

    // The check reads the text as typed, on focus out and on submit; focus
    // in clears the line.
    void passwordLengths()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // The refusal is the sign that a password got through: "wrong" can only appear after the
        // change was sent and answered.
        m_server.route("POST", kChangePath, envelope(QStringLiteral("20001"), QStringLiteral("wrong")));
        ChangeEmailWindow dialog;
        fill(dialog, QStringLiteral("new@example.org"), typed);
        dialog.onChangePwdEditFocusOut();
        QCOMPARE(line(dialog, "changePwdLabel"), shown);
        // Clears the line before the submit, so that the message compared further down was written
        // by the submit and not left over from the focus-out check.
        dialog.onChangePwdEditFocusIn();
        QCOMPARE(line(dialog, "changePwdLabel"), QString());

        dialog.onSubmitBtnClicked();
        if (shown.isEmpty()) {
            // Read straight after the call, with no event processed in between: the submit itself
            // puts up the overlay, without waiting for the network.
            QVERIFY(loadingShown(dialog));
            QTRY_COMPARE(line(dialog, "changePwdLabel"), QStringLiteral("wrong"));
        } else {
            QCOMPARE(line(dialog, "changePwdLabel"), shown);
            QVERIFY(!loadingShown(dialog));
            // Lets the event loop run, so that a request sent by mistake would reach the server
            // before the count is read.
            QTest::qWait(50);
            QCOMPARE(m_server.requestCount(kChangePath), 0);
        }
    }

    // An empty new e-mail stops the submit before the password is looked
    // at; nothing is sent.
    void emptyNewEmail()
    {
        ChangeEmailWindow dialog;
        dialog.onSubmitBtnClicked();
        QCOMPARE(line(dialog, "changeNewEmailLabel"), QStringLiteral("Please enter your email."));
        // The password is empty too and would have its own message. That this line stays blank
        // shows that the submit stopped at the e-mail.
        QCOMPARE(line(dialog, "changePwdLabel"), QString());
        dialog.onChangeNewEmailEditFocusIn();
        QCOMPARE(line(dialog, "changeNewEmailLabel"), QString());
        dialog.onChangeNewEmailEditFocusOut();
        QCOMPARE(line(dialog, "changeNewEmailLabel"), QStringLiteral("Please enter your email."));
        QVERIFY(!loadingShown(dialog));
        QTest::qWait(50);
        // Looks at the requests on all paths, so it covers the e-mail check as well as the change:
        // the focus out above must not send one for an empty field.
        QVERIFY(m_server.requests().isEmpty());
    }

    // The typed values stand beside those the change must carry. The e-mail check is compared with
    // the typed e-mail, not with the cleaned one.
    void requestBodies_data()
    {
        QTest::addColumn<QString>("typedEmail");
        QTest::addColumn<QString>("typedPwd");
        QTest::addColumn<QString>("sentEmail");
        QTest::addColumn<QString>("sentPwd");
        QTest::newRow("plain") << "new@example.org" << "secret1" << "new@example.org" << "secret1";
        // Double quotes are dropped wherever they stand: se"cr"et1 is nine characters as typed and
        // goes out as the seven of secret1.
        QTest::newRow("quotes") << "\"new\"@example.org" << "se\"cr\"et1" << "new@example.org" << "secret1";
        // Blanks at both ends go and a run inside shrinks to one, so "  abc   def " is sent as
        // "abc def".
        QTest::newRow("blank runs") << "  new   one@example.org " << "  abc   def " << "new one@example.org"
                                    << "abc def";
        QTest::newRow("no @: the server decides") << "newaddress" << "abcdef  " << "newaddress" << "abcdef";
        // Backslashes are kept. JSON escapes them on the way, so the comparison is made on the
        // parsed body.
        QTest::newRow("backslashes") << "new\\@example.org" << "back\\slash" << "new\\@example.org" << "back\\slash";
        // The password is two characters three times over, which makes 6, the shortest length
        // allowed. The e-mail holds a character outside the 16-bit range, which a QString stores
        // as two units.
        QTest::newRow("non-ASCII") << QString::fromUtf8("z\xc3\xb6\xf0\x9f\x98\x80@example.org")
                                   << QString::fromUtf8("\xe5\xaf\x86\xe7\xa0\x81").repeated(3)
                                   << QString::fromUtf8("z\xc3\xb6\xf0\x9f\x98\x80@example.org")
                                   << QString::fromUtf8("\xe5\xaf\x86\xe7\xa0\x81").repeated(3);
    }

    // The check on focus out carries the new e-mail as typed (action
    // "store"); the change the cleaned e-mail and password and the stored
    // token. A refused change shows its message under the password, not
    // under the new e-mail.
    void requestBodies()
    {
        QFETCH(QString, typedEmail);
        QFETCH(QString, typedPwd);
        QFETCH(QString, sentEmail);
        QFETCH(QString, sentPwd);
        // Refusing the change keeps the dialog open, so its lines and overlay can still be
        // examined after the answer.
        m_server.route("POST", kChangePath, envelope(QStringLiteral("20001"), QStringLiteral("The password is wrong.")));
        ChangeEmailWindow dialog;
        fill(dialog, typedEmail, typedPwd);
        dialog.onChangeNewEmailEditFocusOut();
        QVERIFY(m_server.waitForRequests(kCheckPath, 1, 30000));
        // Whole objects are compared, so a missing field fails the test and so does an additional
        // one.
        QCOMPARE(bodyOf(m_server.requests(kCheckPath).first()),
                 (QJsonObject{{"email", typedEmail}, {"site", 18}, {"action", "store"}}));

        // Enter in the password field has to submit just as the button does.
        dialog.onChangePwdEditEnter();
        QVERIFY(loadingShown(dialog));
        QVERIFY(m_server.waitForRequests(kChangePath, 1, 30000));
        QCOMPARE(bodyOf(m_server.requests(kChangePath).first()),
                 (QJsonObject{{"email", sentEmail}, {"password", sentPwd}, {"token", kAccountToken}}));
        QCOMPARE(m_server.requests(kChangePath).first().header("content-type"), QByteArray("application/json"));
        // Runs the event loop until the answer has been handled; the checks below rely on that.
        QTRY_COMPARE(line(dialog, "changePwdLabel"), QStringLiteral("The password is wrong."));
        QCOMPARE(line(dialog, "changeNewEmailLabel"), QString());
        QVERIFY(!loadingShown(dialog));
        // Submit itself sends no check.
        QCOMPARE(m_server.requestCount(kCheckPath), 1);
        // A refused change must leave the remembered account as it was.
        QCOMPARE(Config::Instance()->getRememberUserAccount(), QString());
    }

    // "answer" is either an error code for the envelope or one of the words html, array, 500 and
    // silent, which checkAnswers() turns into other kinds of response.
    void checkAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("free") << "00000" << "";
        QTest::newRow("taken") << "20004" << "This email is already registered.";
        QTest::newRow("taken, message not in English")
            << "20004" << QString::fromUtf8("Adresse d\xc3\xa9j\xc3\xa0 prise \xe2\x80\x94 \xe7\x99\xbb\xe9\x8c\xb2\xe6\xb8\x88");
        QTest::newRow("not JSON") << "html" << "";
        QTest::newRow("a JSON array") << "array" << "";
        QTest::newRow("HTTP 500") << "500" << "";
        QTest::newRow("never answers") << "silent" << "";
    }

    // A refusal shows under the new e-mail; everything else shows nothing,
    // and never sends a change the user did not submit.
    void checkAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        // Made for every row and then replaced for the four words. In the "free" row the server's
        // message is "ok", and the test expects it not to be shown.
        HttpResponse response = envelope(answer, shown.isEmpty() ? QStringLiteral("ok") : shown);
        if (answer == QLatin1String("html"))
            response = HttpResponse::text(200, "<html><body>Maintenance</body></html>", "text/html");
        if (answer == QLatin1String("array"))
            response = HttpResponse::json("[]");
        if (answer == QLatin1String("500"))
            response = HttpResponse::text(500, "<html>busy</html>", "text/html");
        if (answer == QLatin1String("silent"))
            response.neverAnswer = true;
        // Takes the place of the success route from init(), so it has to be set before the focus
        // out sends the check.
        m_server.route("POST", kCheckPath, response);
        // Would answer a change with success. None may be sent, and the request count below
        // verifies that.
        changeRoute([](const HttpRequest &) { return envelope(QStringLiteral("00000"), QStringLiteral("never")); });

        QSignalSpy answers(Quarrioutil::Instance(), &Quarrioutil::sPerformRemoteUrl);
        ChangeEmailWindow dialog;
        fill(dialog, QStringLiteral("new@example.org"), QStringLiteral("secret1"));
        dialog.onChangeNewEmailEditFocusOut();
        QVERIFY(m_server.waitForRequests(kCheckPath, 1, 30000));
        if (!shown.isEmpty()) {
            QTRY_COMPARE(line(dialog, "changeNewEmailLabel"), shown);
        } else {
            // Past the transfer time-out and a resend's pause.
            QTest::qWait(m_waits.transferTimeout + 3 * m_waits.resend);
            // Read after 150 + 3 x 40 = 270 ms, when the silent request has timed out and a resend
            // would have gone out.
            QCOMPARE(line(dialog, "changeNewEmailLabel"), QString());
        }
        QCOMPARE(line(dialog, "changePwdLabel"), QString());
        QVERIFY(!loadingShown(dialog));
        QCOMPARE(m_server.requestCount(kChangePath), 0);
        // Still one request: a failed check is not repeated, unlike a failed change.
        QCOMPARE(m_server.requestCount(kCheckPath), 1);
        QVERIFY(dialog.findChild<QTimer *>(QStringLiteral("changeEmailResendTimer")) == nullptr);
    }

    void failedTransfers_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("HTTP 500 with an HTML page") << "500";
        QTest::newRow("an HTML page with 200") << "html";
        QTest::newRow("accepts and never answers") << "silent";
    }

    // Seven requests, each after the previous one failed and the pause
    // passed (a silent server fails at the transfer time-out), with the
    // overlay shown throughout, then the network error under the password.
    // A new submit counts from 0 again.
    void failedTransfers()
    {
        QFETCH(QString, failure);
        HttpResponse response = HttpResponse::text(500, "<html><body>Internal error</body></html>", "text/html");
        if (failure == QLatin1String("html"))
            response = HttpResponse::text(200, "<html><body>Maintenance</body></html>", "text/html");
        if (failure == QLatin1String("silent"))
            response.neverAnswer = true;
        // The response is captured by value because the route stays in the server after this
        // function returns, until the next init().
        changeRoute([response](const HttpRequest &) { return response; });

        ChangeEmailWindow dialog;
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        fill(dialog, QStringLiteral("new@example.org"), QStringLiteral("secret1"));
        // The resend waiting for its pause, if one does.
        const auto waitingResend = [&dialog]() -> QTimer * {
            // Timers of earlier resends may still be children of the dialog, so finding one by
            // name is not enough; only a running one stands for a resend to come.
            for (QTimer *timer : dialog.findChildren<QTimer *>(QStringLiteral("changeEmailResendTimer"))) {
                if (timer->isActive())
                    return timer;
            }
            return nullptr;
        };
        dialog.onSubmitBtnClicked();
        // Collects every moment at which the overlay was seen missing. The polling lambda has to
        // return a bool and so cannot use QVERIFY itself; the result is checked after the loop.
        bool overlayLeft = false;
        // Rounds 1 to 6 each see one request fail and release the next; round 7 only waits for the
        // last request, so there are six pauses for seven requests.
        for (int sent = 1; sent <= 7; ++sent) {
            // The request reaches the server before this thread's timers run
            // again: the shortened transfer limit ends only a request that
            // was sent, however long a busy machine took to send it.
            QVERIFY2(holdTimersUntil([&] { return m_server.requestCount(kChangePath) >= sent; }, kWaitMs),
                     qPrintable(QStringLiteral("request %1 never came").arg(sent)));
            // The last one's failure may be in already: the error, below.
            if (sent == 7)
                break;
            overlayLeft = overlayLeft || !loadingShown(dialog);
            // It failed, and the next one waits for the pause, which passes
            // now: the machine's pace is not the dialog's.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    // Sampled on every poll, so the time between a failure and its resend is
                    // covered too.
                    overlayLeft = overlayLeft || !loadingShown(dialog);
                    return waitingResend() != nullptr;
                },
                kWaitMs));
            QTimer *resend = waitingResend();
            QCOMPARE(resend->interval(), m_waits.resend);
            // While the pause runs, the next request must not have left yet.
            QCOMPARE(m_server.requestCount(kChangePath), sent);
            // Stopped before its signal is raised by hand; otherwise the timer could also fire by
            // itself and cause a second resend.
            resend->stop();
            // timeout is a private signal of QTimer, so it is invoked by name. The direct call
            // runs the dialog's handler before it returns.
            QVERIFY(QMetaObject::invokeMethod(resend, "timeout", Qt::DirectConnection));
        }
        QTRY_COMPARE_WITH_TIMEOUT(line(dialog, "changePwdLabel"), kNetworkError, kWaitMs);
        QVERIFY(!overlayLeft);
        QVERIFY(!loadingShown(dialog));
        QVERIFY(!waitingResend());
        // Nothing more is sent.
        const int gap = m_waits.resend + (failure == QLatin1String("silent") ? m_waits.transferTimeout : 0);

        // Three times the longest gap between two requests: 3 x 40 = 120 ms, or 3 x (40 + 150) =
        // 570 ms for the silent server.
        QTest::qWait(3 * gap);
        QCOMPARE(m_server.requestCount(kChangePath), 7);
        dialog.onSubmitBtnClicked();
        // The old error has to go at once. If it stayed, the wait on the next line would match it
        // before the new round had even begun.
        QCOMPARE(line(dialog, "changePwdLabel"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(line(dialog, "changePwdLabel"), kNetworkError, kWaitMs);
        // This round ran on the real timers. 7 + 7 = 14 shows that the count of the first submit
        // was not carried over.
        QCOMPARE(m_server.requestCount(kChangePath), 14);
        QVERIFY(rejected.isEmpty());
        QCOMPARE(Config::Instance()->getRememberUserAccount(), QString());
    }

    // A refusal after a few failures shows the server's message under the
    // password and starts the count again.
    void refusalResetsTheCount()
    {
        const QString message = QString::fromUtf8("Mot de passe erron\xc3\xa9 \xe2\x80\x94 \xe5\xaf\x86\xe7\xa0\x81\xe9\x94\x99\xe8\xaf\xaf");
        // Shared with the handler, because the route outlives this function, and atomic, so it
        // counts correctly whichever thread the handler runs on.
        const auto calls = std::make_shared<QAtomicInt>(0);
        changeRoute([calls, message](const HttpRequest &) {
            // fetchAndAddOrdered() returns the value before the addition. Calls 1 to 3 see 0, 1
            // and 2 and get HTTP 500, call 4 sees 3 and is refused, and all later calls fail
            // again.
            if (calls->fetchAndAddOrdered(1) == 3)
                return envelope(QStringLiteral("20001"), message);
            return HttpResponse::text(500, "busy");
        });
        ChangeEmailWindow dialog;
        fill(dialog, QStringLiteral("new@example.org"), QStringLiteral("secret1"));
        dialog.onSubmitBtnClicked();
        QTRY_COMPARE_WITH_TIMEOUT(line(dialog, "changePwdLabel"), message, 10000);
        QCOMPARE(line(dialog, "changeNewEmailLabel"), QString());
        QVERIFY(!loadingShown(dialog));
        // Three failures and the refusal. A refusal is a proper answer, so nothing is sent after
        // it.
        QCOMPARE(m_server.requestCount(kChangePath), 4);
        dialog.onSubmitBtnClicked();
        QTRY_COMPARE_WITH_TIMEOUT(line(dialog, "changePwdLabel"), kNetworkError, 20000);
        // 4 + 7 = 11. Had the three earlier failures still counted, the second submit would have
        // given up sooner.
        QCOMPARE(m_server.requestCount(kChangePath), 11);
    }

    // A pending resend goes with the dialog; leaving (Escape) ends it too,
    // and hides the overlay.
    void leavingEndsTheResends()
    {
        ChangeEmailWindow::Waits waits = m_waits;
        // Longer than the usual 40 ms, so that the dialog can be caught and left while the resend
        // is still pending.
        waits.resend = 200;
        ChangeEmailWindow::setWaits(waits);
        changeRoute([](const HttpRequest &) { return HttpResponse::text(500, "busy"); });
        {
            ChangeEmailWindow dialog;
            fill(dialog, QStringLiteral("new@example.org"), QStringLiteral("secret1"));
            dialog.onSubmitBtnClicked();
            QVERIFY(m_server.waitForRequests(kChangePath, 1, 30000));
            // The timer appears only once the failure has been handled; from here on the dialog is
            // destroyed in the middle of the pause.
            QTRY_VERIFY(dialog.findChild<QTimer *>(QStringLiteral("changeEmailResendTimer")));
            QCOMPARE(dialog.findChild<QTimer *>(QStringLiteral("changeEmailResendTimer"))->interval(), 200);
        }
        // Twice the pause of 200 ms, enough for a resend that had survived the dialog to show up.
        QTest::qWait(400);
        QCOMPARE(m_server.requestCount(kChangePath), 1);

        ChangeEmailWindow dialog;
        dialog.show();
        fill(dialog, QStringLiteral("new@example.org"), QStringLiteral("secret1"));
        dialog.onSubmitBtnClicked();
        // The server still counts the request of the first dialog, so this dialog's own is number
        // 2.
        QVERIFY(m_server.waitForRequests(kChangePath, 2, 30000));
        QTRY_VERIFY(dialog.findChild<QTimer *>(QStringLiteral("changeEmailResendTimer")));
        QVERIFY(loadingShown(dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QVERIFY(!loadingShown(dialog));
        QTest::qWait(400);
        // The waits are static, so the short ones are put back for the tests that follow.
        ChangeEmailWindow::setWaits(m_waits);
        QCOMPARE(m_server.requestCount(kChangePath), 2);
        // Leaving is not a failure: no network error is written.
        QCOMPARE(line(dialog, "changePwdLabel"), QString());
    }

    // A dialog freed while shown, with the focus in the new e-mail field:
    // the field loses the focus on the way, and no check runs on a dialog
    // that is going.
    void freedWhileAFieldHasTheFocus()
    {
        // On the heap, so that the test can choose the moment of destruction.
        auto *dialog = new ChangeEmailWindow;
        dialog->show();
        // A field has keyboard focus only in the active window, so the window is activated before
        // setFocus().
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QLineEdit *field = edit(*dialog, "changeNewEmailEdit");
        field->setText(QStringLiteral("new@example.org"));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // The field holds a filled-in address here, so a focus out handled as usual would send the
        // e-mail check.
        delete dialog;
        QTest::qWait(50);
        QCOMPARE(m_server.requestCount(kCheckPath), 0);
    }

    // Escape while the change runs: the request is dropped, its answer (a
    // success) stores nothing, and no toast comes.
    void escapeWhileTheChangeRuns()
    {
        HttpResponse late = envelope(QStringLiteral("00000"), QStringLiteral("success"));
        // The delay leaves time to press Escape after the request has arrived and before its
        // answer goes out.
        late.delayMs = 100;
        changeRoute([late](const HttpRequest &) { return late; });
        TestSupport::ModalAnswerer toasts;
        // The account model lives through all tests, so its count is compared with this starting
        // value and not with 0.
        const int tryLogins = User::Instance()->tryLoginCount();
        ChangeEmailWindow dialog;
        dialog.show();
        fill(dialog, QStringLiteral("new@example.org"), QStringLiteral("secret1"));
        dialog.onSubmitBtnClicked();
        QVERIFY(m_server.waitForRequests(kChangePath, 1, 30000));
        QVERIFY(loadingShown(dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!loadingShown(dialog));
        // Well past the 100 ms delay, so an answer that still got through would have done its work
        // by now.
        QTest::qWait(300);
        QVERIFY(toasts.seen.isEmpty());
        QCOMPARE(Config::Instance()->getRememberUserAccount(), QString());
        QCOMPARE(User::Instance()->tryLoginCount(), tryLogins);
        QCOMPARE(m_server.requestCount(kChangePath), 1);
    }

    // The new e-mail becomes the remembered account (also when none was
    // remembered), the account model signs in again with it, the toast
    // shows and the dialog closes. The log keeps its tags, and no password
    // or token.
    void success_data()
    {
        // Both rows expect one more sign-in attempt; only the one with a remembered password also
        // expects a login request at the server.
        QTest::addColumn<QString>("rememberedPwd");
        QTest::newRow("nothing remembered") << "";
        QTest::newRow("a password remembered") << "remembered-1";
    }

    void success()
    {
        QFETCH(QString, rememberedPwd);
        Config *config = Config::Instance();
        config->setRememberUserPwd(rememberedPwd);
        changeRoute([](const HttpRequest &) { return envelope(QStringLiteral("00000"), QStringLiteral("success")); });
        const int tryLogins = User::Instance()->tryLoginCount();

        ChangeEmailWindow dialog;
        dialog.show();
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        // These three are filled in while the toast is up, since the state at that moment cannot
        // be read once the dialog has closed.
        int toastMs = 0;
        bool loadingUnderToast = true;
        int tryLoginsUnderToast = 0;
        TestSupport::ModalAnswerer toasts([&](QWidget *toast) {
            toastMs = toast->findChild<QTimer *>(QStringLiteral("closeTimer"))->interval();
            loadingUnderToast = loadingShown(dialog);
            tryLoginsUnderToast = User::Instance()->tryLoginCount();
        });
        // The blanks around the address must be gone from what is remembered and from what the
        // sign-in sends.
        fill(dialog, QStringLiteral(" moved@example.org "), QStringLiteral("secret-1"));
        // Sends the e-mail check as well, because the log is searched for the tags of both
        // requests at the end.
        dialog.onChangeNewEmailEditFocusOut();
        dialog.onSubmitBtnClicked();
        // A successful change closes the dialog through reject(), so callers cannot take rejection
        // as a sign of failure.
        QTRY_COMPARE_WITH_TIMEOUT(rejected.count(), 1, 10000);
        QVERIFY(!dialog.isVisible());

        QCOMPARE(toasts.seen, QStringList{"AutoCloseMessageBox"});
        QCOMPARE(toasts.texts, QStringList{"Your email has been changed."});
        QCOMPARE(toastMs, 2500);
        QVERIFY(!loadingUnderToast);
        // The sign-in has already been started when the toast appears; it does not wait for the
        // toast to close.
        QCOMPARE(tryLoginsUnderToast, tryLogins + 1);
        QCOMPARE(config->getRememberUserAccount(), QStringLiteral("moved@example.org"));
        // The account's own e-mail changes only through the new sign-in.
        QCOMPARE(config->getAccountEmail(), kAccountEmail);
        QCOMPARE(m_server.requestCount(kChangePath), 1);
        if (!rememberedPwd.isEmpty()) {
            // The sign-in went out with the new address.
            QVERIFY(m_server.waitForRequests(kLoginPath, 1, 30000));
            const QJsonObject login = bodyOf(m_server.requests(kLoginPath).first());
            QCOMPARE(login.value("email").toString(), QStringLiteral("moved@example.org"));
            QCOMPARE(login.value("password").toString(), rememberedPwd);
        }

        const QString log = capturedLog();
        for (const char *tag : {"[Check email]", "processResponseEmailCheck", "[Change email]",
                                "processResponseEmailChange"})
            QVERIFY2(log.contains(QLatin1String(tag)), tag);
        QVERIFY(!log.contains(QLatin1String("secret-1")));
        QVERIFY(!log.contains(kAccountToken));
        // Every string contains the empty one, so without this condition the row with nothing
        // remembered would always fail.
        if (!rememberedPwd.isEmpty())
            QVERIFY(!log.contains(rememberedPwd));
    }

    // The form texts again, the message lines with theirs, then both checks:
    // a typed new e-mail is checked once more.
    void languageChange()
    {
        ChangeEmailWindow dialog;
        fill(dialog, QStringLiteral("new@example.org"), QStringLiteral("secret1"));
        QEvent change(QEvent::LanguageChange);
        // sendEvent() handles the event before it returns, so the labels can be read without
        // waiting. It does not take ownership, which is why the same event on the stack can serve
        // for the second dialog.
        QCoreApplication::sendEvent(&dialog, &change);
        QCOMPARE(line(dialog, "changeEmailLabel"), QString());
        QCOMPARE(line(dialog, "changeNewEmailLabel"), QStringLiteral("Email is not registered."));
        // "secret1" has 7 characters and passes the length check, so this text comes from the
        // renewed form texts; a check that passes leaves the line alone.
        QCOMPARE(line(dialog, "changePwdLabel"), kLength);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("signupEmailLabel_4"))->text(), QStringLiteral("New email"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("submitBtn"))->text(), QStringLiteral("Submit"));
        QVERIFY(m_server.waitForRequests(kCheckPath, 1, 30000));
        QCOMPARE(bodyOf(m_server.requests(kCheckPath).first()).value("email").toString(),
                 QStringLiteral("new@example.org"));

        // Empty fields: their checks write their messages, and no check goes
        // out.
        ChangeEmailWindow empty;
        QCoreApplication::sendEvent(&empty, &change);
        // Here the checks, which run after the texts are renewed, replace the default messages
        // with those for empty fields.
        QCOMPARE(line(empty, "changeNewEmailLabel"), QStringLiteral("Please enter your email."));
        QCOMPARE(line(empty, "changePwdLabel"), kEnterPassword);
        QTest::qWait(50);
        // The one request is that of the first dialog; the empty one added none.
        QCOMPARE(m_server.requestCount(kCheckPath), 1);
        QCOMPARE(m_server.requestCount(kChangePath), 0);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc file is included after it, at the very
// end.
SONGVANE_TEST_MAIN(TestChangeEmailWindow)
#include "tst_changeemailwindow.moc"
