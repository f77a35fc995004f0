// The change-password dialog against a loopback account server, with the
// real configuration store and transport: the field checks, what the request
// carries, the resends, the answers it takes, the success steps, leaving
// while a request runs, the language change and the log.
#include "account/AccountProtocol.h"
#include "account/ChangePasswordWindow.h"
#include "account/User.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"
#include "tests/support/AccountReplies.h"
#include "tests/support/ClientConfigReply.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "widgets/LoadingWd.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

// Paths as the server receives them. The configuration reply in initTestCase names them without
// the leading /api, and the comparison there proves that the client puts it in front.
const QString kResetPath = QStringLiteral("/api/win/songvane/reset");
const QString kLoginPath = QStringLiteral("/api/win/songvane/login");
const QString kUserInfoPath = QStringLiteral("/api/win/songvane/getUserInfo");
const QString kAccountEmail = QStringLiteral("ann@example.org");
const QString kNetworkError = QStringLiteral("Network error. Please try again.");
const QString kEnterPassword = QStringLiteral("Please enter your password.");
const QString kLength = QStringLiteral("Password must be 6-18 characters.");
const QString kMismatch = QStringLiteral("The password does not match the previous one.");

// Builds the account server's reply form: envelope("20001", "wrong") gives
// {"code":{"error":"20001","msg":"wrong"},"data":{}}. The cases use "00000" for success and other
// codes for refusals, whose msg the dialog shows under the confirmation.
HttpResponse envelope(const QString &error, const QString &msg, const QJsonObject &data = QJsonObject())
{
    return HttpResponse::json(
        QJsonDocument(QJsonObject{{QStringLiteral("code"), QJsonObject{{QStringLiteral("error"), error},
                                                                       {QStringLiteral("msg"), msg}}},
                                  {QStringLiteral("data"), data}})
            .toJson(QJsonDocument::Compact));
}

// The three fields and their message lines, in form order.
const char *const kEdits[] = {"changePwdEdit", "changeNewPwdEdit", "changeNewPwd2Edit"};
// Runs parallel to kEdits: index 0 is the current password, 1 the new one, 2 the confirmation. The
// helpers and the data rows share this numbering.
const char *const kLines[] = {"changePwdLabel", "changeNewPwdLabel", "changeNewPwd2Label"};

QLineEdit *edit(ChangePasswordWindow &dialog, int field)
{
    return dialog.findChild<QLineEdit *>(QLatin1String(kEdits[field]));
}

QString line(ChangePasswordWindow &dialog, int field)
{
    return dialog.findChild<QLabel *>(QLatin1String(kLines[field]))->text();
}

QStringList lines(ChangePasswordWindow &dialog)
{
    return {line(dialog, 0), line(dialog, 1), line(dialog, 2)};
}

// Sets the texts from code, which moves no focus, so no focus-out check is set off by it.
void fill(ChangePasswordWindow &dialog, const QString &pwd, const QString &newPwd, const QString &newPwd2)
{
    edit(dialog, 0)->setText(pwd);
    edit(dialog, 1)->setText(newPwd);
    edit(dialog, 2)->setText(newPwd2);
}

// Also works for cases that submit without calling show(): isVisible() would be false for the
// overlay there, since a child is visible only when its parents are.
bool loadingShown(ChangePasswordWindow &dialog)
{
    // Shown over the form, whether or not the dialog itself is on screen.
    return !dialog.findChild<LoadingWd *>()->isHidden();
}

} // namespace

// One server, one transport object and the Config, Endpoints and User singletons serve all cases;
// init() sets routes, recorded requests and stored credentials back. A submit goes from the dialog
// through Quarrioutil to the server's handler, and the answer returns as sPerformRemoteUrl while
// events are processed, so a case has to wait before it reads the result. Handlers run on another
// thread while the test goes on, hence the atomics they share with it. Qt Test runs the slots in
// the order declared, and some counts rely on that.
class TestChangePasswordWindow : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        // The order matters: the server has to listen before its address is handed on, and the
        // origins are set before the reply with the paths is parsed. The comparison below checks
        // that a parsed path ends up on this server.
        QVERIFY(m_server.listen(true));
        Endpoints::setAllOrigins(m_server.url());
        LRCUrlConfig::Instance()->parseConfig(clientConfigReply(QJsonObject{
            {QStringLiteral("resetPassword"), QStringLiteral("/win/songvane/reset")},
            {QStringLiteral("login"), QStringLiteral("/win/songvane/login")},
            {QStringLiteral("getUserInfo"), QStringLiteral("/win/songvane/getUserInfo")},
            {QStringLiteral("argSite"), 18},
            {QStringLiteral("argProduct"), 1},
            {QStringLiteral("argPlatformMac"), 2}}));
        QCOMPARE(LRCUrlConfig::Instance()->resetPassword(), m_server.url() + kResetPath);

        FakeQuarrioLibrary::instance().reset();
        // Installed before Quarrioutil is made. That object is a child of the test object, which
        // frees it; the cases reach it through Instance().
        Quarrioutil::setLibraryFunctions(&FakeQuarrioLibrary::instance().table());
        new Quarrioutil(this);
        User::Waits waits;
        waits.announceState = 20;
        waits.loginRetry = 10;
        waits.userInfoRetry = 10;
        User::setWaits(waits);
        installLogCapture();
    }

    void cleanupTestCase()
    {
        // The User object goes while the transport still exists, since Quarrioutil is freed with
        // the test object, after this method.
        removeLogCapture();
        User::DeleteInstance();
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void init()
    {
        m_server.clearRoutes();
        m_server.clearRequests();
        // A successful change leads to these two paths. With refusals as standing answers, such a
        // background log-in gets a reply but no token to go on with.
        m_server.route("POST", kLoginPath, envelope(QStringLiteral("20001"), QStringLiteral("no")));
        m_server.route("POST", kUserInfoPath, envelope(QStringLiteral("20002"), QStringLiteral("unknown token")));
        Config *config = Config::Instance();
        // The dialog must send this e-mail. The remembered credentials start out empty, so a
        // getRememberUserPwd() that is still empty at the end of a case shows that the success
        // steps did not run.
        config->setAccountEmail(kAccountEmail);
        config->setRememberUserLogin(false);
        config->setRememberUserAccount(QString());
        config->setRememberUserPwd(QString());
        clearCapturedLog();
    }

    // The form, its window and its keys.
    void formAndWindow()
    {
        ChangePasswordWindow dialog;
        // The base dialog's frameless dialog with the bits of Qt::Popup added:
        // a frameless tool window.
        QCOMPARE(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        // In Qt's values Dialog is 0x3 and Popup 0x9; combined they give 0xb, which is Tool. The
        // frameless hint lies outside the type mask, so it needs a check of its own.
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dialog.findChild<QFrame *>(QStringLiteral("baseMainFrame"))->size(), QSize(416, 430));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("closeBtn"))->geometry(), QRect(20, 20, 12, 12));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("parseTipsLabel"))->text(), QStringLiteral("Change password"));
        QCOMPARE(edit(dialog, 0)->placeholderText(), QStringLiteral("Enter your current password"));
        QCOMPARE(edit(dialog, 2)->placeholderText(), QStringLiteral("Use 6 or more characters"));
        for (int field = 0; field < 3; ++field)
            QCOMPARE(edit(dialog, field)->echoMode(), QLineEdit::Password);
        QCOMPARE(lines(dialog), (QStringList{"", "", ""}));
        auto *submit = dialog.findChild<QPushButton *>(QStringLiteral("submitBtn"));
        QVERIFY(submit->styleSheet().contains(QLatin1String("rgba(28, 141, 252, 1)")));
        QVERIFY(submit->styleSheet().contains(QLatin1String("rgba(28, 141, 252, 0.7)")));
        QVERIFY(edit(dialog, 1)->styleSheet().contains(
            QLatin1String("QLineEdit:focus { border: 1px solid rgba(28, 141, 252, 1); }")));
        auto *eye = dialog.findChild<QPushButton *>(QStringLiteral("loginPwdEye"));
        QCOMPARE(eye->parentWidget(), edit(dialog, 2));
        // isHidden() asks for the button's own state. The dialog is not shown yet, so isVisible()
        // would be false here in any case.
        QVERIFY(eye->isHidden());

        // Escape rejects.
        dialog.show();
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(rejected.count(), 1);
        QVERIFY(!dialog.isVisible());
    }

    // Makes seven rows for each of the three fields, 21 in all. The lengths 5, 6, 18 and 19 lie on
    // both sides of the two bounds, so an off-by-one in either shows up.
    void passwordLengths_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        const char *const names[] = {"current", "new", "confirmation"};
        for (int field = 0; field < 3; ++field) {
            // Starts a row and streams the field number into it. The returned reference lets the
            // caller go on with the same row, so row("5") << "12345" << kLength fills the
            // remaining columns in the order they were added.
            const auto row = [&](const char *what) -> QTestData & {
                return QTest::addRow("%s, %s", names[field], what) << field;
            };
            row("empty") << "" << kEnterPassword;
            row("5") << "12345" << kLength;
            row("6") << "123456" << "";
            row("18") << QString(18, QLatin1Char('p')) << "";
            row("19") << QString(19, QLatin1Char('p')) << kLength;
            // The two rows with blanks pin down that the text is counted as typed: "abcdef  "
            // counts as 8, and six blanks count as 6 and pass, although nothing would be left of
            // them after trimming.
            row("6 and two trailing blanks") << "abcdef  " << "";
            row("6 blanks") << "      " << "";
        }
    }

    // Each field's check reads the text as typed, on focus out; focus in
    // clears that field's line only.
    void passwordLengths()
    {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        ChangePasswordWindow dialog;
        edit(dialog, field)->setText(typed);
        // The return value and the message have to agree: a check returns true exactly when it
        // leaves its line empty.
        const bool accepted = field == 0 ? dialog.checkPwd() : field == 1 ? dialog.checkNewPwd() : dialog.checkNewPwd2();
        QCOMPARE(accepted, shown.isEmpty());
        QCOMPARE(line(dialog, field), shown);

        // A second, untouched dialog, so the message seen below stems from the focus slots and not
        // from the direct check above.
        ChangePasswordWindow focused;
        edit(focused, field)->setText(typed);
        using Slot = void (ChangePasswordWindow::*)();
        const Slot focusOut[] = {&ChangePasswordWindow::onChangePwdEditFocusOut,
                                 &ChangePasswordWindow::onChangeNewPwdEditFocusOut,
                                 &ChangePasswordWindow::onChangeNewPwd2EditFocusOut};
        const Slot focusIn[] = {&ChangePasswordWindow::onChangePwdEditFocusIn,
                                &ChangePasswordWindow::onChangeNewPwdEditFocusIn,
                                &ChangePasswordWindow::onChangeNewPwd2EditFocusIn};
        // All three fields lose the focus, and the two empty ones get the empty-field message.
        // That is what later shows that the focus-in of one field leaves its neighbour alone. The
        // neighbour is (field + 1) % 3, so field 2 looks at field 0.
        for (int other = 0; other < 3; ++other)
            (focused.*focusOut[other])();
        QCOMPARE(line(focused, field), shown);
        (focused.*focusIn[field])();
        QCOMPARE(line(focused, field), QString());
        // The empty fields beside it keep their messages.
        QCOMPARE(line(focused, (field + 1) % 3), kEnterPassword);
    }

    void submitStopsAtTheFirstRefusal_data()
    {
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("newPwd");
        QTest::addColumn<QString>("newPwd2");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("all empty") << "" << "" << "" << QStringList{kEnterPassword, "", ""};
        // The confirmation is empty too and still has no message, since the checks run in form
        // order and stop at the new password.
        QTest::newRow("new too short") << "secret1" << "12345" << "" << QStringList{"", kLength, ""};
        QTest::newRow("confirmation too long") << "secret1" << "secret2" << QString(19, QLatin1Char('p'))
                                               << QStringList{"", "", kLength};
        QTest::newRow("differ") << "secret1" << "secret2" << "secret3" << QStringList{"", "", kMismatch};
        // Letter case and a blank inside a word count as differences. Blanks at the ends and the
        // length of a run of blanks do not, as a row of requestBody shows.
        QTest::newRow("differ in letter case") << "secret1" << "Secret2" << "secret2" << QStringList{"", "", kMismatch};
        QTest::newRow("differ by an inner blank") << "secret1" << "sec ret2" << "secret2"
                                                  << QStringList{"", "", kMismatch};
    }

    // Only the first field refused shows its message; a mismatch shows under
    // the confirmation. Nothing is sent.
    void submitStopsAtTheFirstRefusal()
    {
        QFETCH(QString, pwd);
        QFETCH(QString, newPwd);
        QFETCH(QString, newPwd2);
        QFETCH(QStringList, shown);
        // A success stands ready, so a request that got through would carry out the whole change
        // instead of ending in a transfer error.
        m_server.route("POST", kResetPath, envelope(QStringLiteral("00000"), QStringLiteral("never")));
        ChangePasswordWindow dialog;
        fill(dialog, pwd, newPwd, newPwd2);
        dialog.onSubmitBtnClicked();
        QCOMPARE(lines(dialog), shown);
        QVERIFY(!loadingShown(dialog));
        // Sending needs the event loop, so some time has to pass before a count of zero means
        // anything.
        QTest::qWait(50);
        QCOMPARE(m_server.requestCount(kResetPath), 0);
    }

    void requestBody_data()
    {
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("newPwd");
        QTest::addColumn<QString>("newPwd2");
        QTest::addColumn<QString>("sentPwd");
        QTest::addColumn<QString>("sentNewPwd");
        QTest::newRow("trailing blanks") << "abcdef  " << "ghijkl" << "ghijkl" << "abcdef" << "ghijkl";
        // The cleaning comes before the comparison: without its quotes the new password becomes
        // newpass and matches a confirmation typed without them.
        QTest::newRow("quotes removed, confirmation without them")
            << "ab\"cd\"ef" << "\"new\"pass" << "newpass" << "abcdef" << "newpass";
        // Runs of white space shrink to one blank and the ends are cut, so "  new   pass " and
        // "new pass" with a tab behind it both become "new pass" and count as equal.
        QTest::newRow("white space differs only") << "secret1" << "  new   pass " << "new pass\t" << "secret1"
                                                  << "new pass";
        // The literals double each backslash: the current password holds one and the new one two.
        // They have to survive the JSON escaping in both directions.
        QTest::newRow("backslashes arrive intact") << "back\\slash" << "new\\\\pass" << "new\\\\pass"
                                                   << "back\\slash" << "new\\\\pass";
        const QString cjk = QString::fromUtf8("\xe5\xaf\x86\xe7\xa0\x81").repeated(3);
        QTest::newRow("non-ASCII") << QString::fromUtf8("m\xc3\xb6tley1") << cjk << cjk
                                   << QString::fromUtf8("m\xc3\xb6tley1") << cjk;
    }

    // The request carries the stored account e-mail and the cleaned
    // passwords in a valid JSON body, whatever was typed.
    void requestBody()
    {
        QFETCH(QString, pwd);
        QFETCH(QString, newPwd);
        QFETCH(QString, newPwd2);
        QFETCH(QString, sentPwd);
        QFETCH(QString, sentNewPwd);
        m_server.route("POST", kResetPath, envelope(QStringLiteral("20001"), QStringLiteral("wrong")));
        ChangePasswordWindow dialog;
        fill(dialog, pwd, newPwd, newPwd2);
        // Enter in the confirmation submits like the button. The overlay is up when the call
        // returns, because the answer cannot be handled before events are processed again.
        dialog.onChangeNewPwd2EditEnter();
        QVERIFY(loadingShown(dialog));
        QVERIFY(m_server.waitForRequests(kResetPath, 1, 10000));
        // Compared as a whole object, so an extra key fails the row as well as a missing or wrong
        // one. The 18 comes from argSite in initTestCase.
        QCOMPARE(bodyOf(m_server.requests(kResetPath).first()),
                 (QJsonObject{{"email", kAccountEmail}, {"password", sentPwd}, {"new_password", sentNewPwd},
                              {"site", 18}}));
        QTRY_COMPARE(line(dialog, 2), QStringLiteral("wrong"));
        QVERIFY(!loadingShown(dialog));
        // A refusal is a complete answer and is not sent again; the resends are for failed
        // transfers.
        QCOMPARE(m_server.requestCount(kResetPath), 1);
    }

    void failedTransfers_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("connection dropped") << "drop";
        QTest::newRow("HTTP 500 with an HTML page") << "500";
        QTest::newRow("an HTML page with 200") << "html";
        QTest::newRow("a JSON array") << "array";
    }

    // Seven requests back to back, then the network error under the
    // confirmation. A refusal shows its "msg" there, and the next submit
    // again has its six resends.
    void failedTransfers()
    {
        QFETCH(QString, failure);
        HttpResponse failed = HttpResponse::text(500, "<html><body>Internal error</body></html>", "text/html");
        if (failure == QLatin1String("drop"))
            failed.dropConnection = true;
        if (failure == QLatin1String("html"))
            failed = HttpResponse::text(200, "<html><body>Maintenance</body></html>", "text/html");
        if (failure == QLatin1String("array"))
            failed = HttpResponse::json("[]");
        const QString refusal = QString::fromUtf8("Mot de passe erron\xc3\xa9 \xe2\x80\x94 \xe5\xaf\x86\xe7\xa0\x81\xe9\x94\x99\xe8\xaf\xaf");
        // Shared, because the route stays in m_server after this function returns, until the next
        // clearRoutes(), and must not refer to a local. Atomic, because the handler reads it on
        // another thread.
        const auto refuse = std::make_shared<QAtomicInt>(0);
        m_server.route("POST", kResetPath, [failed, refuse, refusal](const HttpRequest &) {
            return refuse->loadAcquire() ? envelope(QStringLiteral("20001"), refusal) : failed;
        });

        // The dialog's attempts are the transport's answers: on a connection
        // the server closed, Qt's network layer may send a request once more
        // by itself, which the server then sees twice.
        QSignalSpy attempts(Quarrioutil::Instance(), &Quarrioutil::sPerformRemoteUrl);
        // The spy counts answers to whatever the transport sends, so the numbers below hold only
        // while no log-in of the account model is running. success(), which starts one, is
        // declared further down and so runs later.
        const bool dropped = failure == QLatin1String("drop");
        ChangePasswordWindow dialog;
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        fill(dialog, QStringLiteral("secret1"), QStringLiteral("secret2"), QStringLiteral("secret2"));
        dialog.onSubmitBtnClicked();
        QVERIFY(loadingShown(dialog));
        QTRY_COMPARE_WITH_TIMEOUT(line(dialog, 2), kNetworkError, 15000);
        // One request and six resends. After dropped connections the server's own count may be
        // higher, so there it is merely a lower bound.
        QCOMPARE(attempts.count(), 7);
        QVERIFY(dropped ? m_server.requestCount(kResetPath) >= 7 : m_server.requestCount(kResetPath) == 7);
        QVERIFY(!loadingShown(dialog));
        QTest::qWait(100);
        QCOMPARE(attempts.count(), 7);

        refuse->storeRelease(1);
        dialog.onSubmitBtnClicked();
        QTRY_COMPARE_WITH_TIMEOUT(line(dialog, 2), refusal, 10000);
        QCOMPARE(attempts.count(), 8);
        QVERIFY(!loadingShown(dialog));

        refuse->storeRelease(0);
        dialog.onSubmitBtnClicked();
        // The refusal's text goes at once on submit, before an answer is in. The full seven
        // attempts follow, 8 + 7 = 15, so the refusal has put the resend count back to its start.
        QCOMPARE(line(dialog, 2), QString());
        QTRY_COMPARE_WITH_TIMEOUT(line(dialog, 2), kNetworkError, 15000);
        QCOMPARE(attempts.count(), 15);
        QVERIFY(rejected.isEmpty());
        QCOMPARE(Config::Instance()->getRememberUserPwd(), QString());
    }

    // A refusal in the middle of the resends starts the count again.
    void refusalResetsTheCount()
    {
        const auto calls = std::make_shared<QAtomicInt>(0);
        m_server.route("POST", kResetPath, [calls](const HttpRequest &) {
            // The value before the addition is returned, so calls are numbered from 0: calls 0, 1
            // and 2 fail and call 3 is refused, which makes four attempts. From call 4 on they
            // fail again.
            const int call = calls->fetchAndAddOrdered(1);
            if (call == 3)
                return envelope(QStringLiteral("20001"), QStringLiteral("wrong"));
            return HttpResponse::text(500, "busy");
        });
        QSignalSpy attempts(Quarrioutil::Instance(), &Quarrioutil::sPerformRemoteUrl);
        ChangePasswordWindow dialog;
        fill(dialog, QStringLiteral("secret1"), QStringLiteral("secret2"), QStringLiteral("secret2"));
        dialog.onSubmitBtnClicked();
        QTRY_COMPARE_WITH_TIMEOUT(line(dialog, 2), QStringLiteral("wrong"), 10000);
        QCOMPARE(attempts.count(), 4);
        dialog.onSubmitBtnClicked();
        QTRY_COMPARE_WITH_TIMEOUT(line(dialog, 2), kNetworkError, 15000);
        // The second submit gets its full seven attempts, 4 + 7 = 11. Had the three failures
        // before the refusal still counted, the error would have come after fewer.
        QCOMPARE(attempts.count(), 11);
    }

    // Every answer of the shared transport reaches the dialog: only the one
    // under its latest call id counts, and none before its first request.
    void answersUnderOtherIdsChangeNothing()
    {
        const QString success = QString::fromUtf8(envelope(QStringLiteral("00000"), QStringLiteral("ok")).body);
        TestSupport::ModalAnswerer toasts;
        ChangePasswordWindow dialog;
        dialog.show();
        // The dialog has sent nothing yet, so no id may match, not even -1 or 0, the usual start
        // values of an id.
        for (int id : {-1, 0, 1, 2, 3, 1000})
            emit Quarrioutil::Instance()->sPerformRemoteUrl(id, 200, success);
        QTest::qWait(50);
        QVERIFY(toasts.seen.isEmpty());
        QVERIFY(dialog.isVisible());
        QCOMPARE(lines(dialog), (QStringList{"", "", ""}));
        QCOMPARE(Config::Instance()->getRememberUserPwd(), QString());

        // The first request fails; while its resend waits for a slow
        // answer, a success under the first id changes nothing.
        const auto calls = std::make_shared<QAtomicInt>(0);
        // The delay keeps the resend unanswered for 300 ms. In that gap the first id is out of
        // date and the second still open, which is the state the emit below needs.
        m_server.route("POST", kResetPath, [calls](const HttpRequest &) {
            if (calls->fetchAndAddOrdered(1) == 0)
                return HttpResponse::text(500, "busy");
            HttpResponse later = envelope(QStringLiteral("20001"), QStringLiteral("wrong"));
            later.delayMs = 300;
            return later;
        });
        QList<int> failedIds;
        // The connection is bound to this object. Declared after failedIds, it is destroyed first,
        // so the lambda is not called with a dead reference.
        QObject listener;
        connect(Quarrioutil::Instance(), &Quarrioutil::sPerformRemoteUrl, &listener,
                [&failedIds](int id, int httperror, const QString &) {
                    if (httperror == 500)
                        failedIds << id;
                });
        fill(dialog, QStringLiteral("secret1"), QStringLiteral("secret2"), QStringLiteral("secret2"));
        dialog.onSubmitBtnClicked();
        QTRY_COMPARE_WITH_TIMEOUT(failedIds.size(), 1, 10000);
        emit Quarrioutil::Instance()->sPerformRemoteUrl(failedIds.first(), 200, success);
        QVERIFY(toasts.seen.isEmpty());
        QVERIFY(loadingShown(dialog));
        // The answer under the new id is still taken, so the stray success has neither ended the
        // request nor changed the id waited for.
        QTRY_COMPARE_WITH_TIMEOUT(line(dialog, 2), QStringLiteral("wrong"), 10000);
        QVERIFY(toasts.seen.isEmpty());
        QVERIFY(dialog.isVisible());
        QCOMPARE(Config::Instance()->getRememberUserPwd(), QString());
    }

    void success_data()
    {
        QTest::addColumn<bool>("remembered");
        QTest::newRow("nothing remembered before") << false;
        QTest::newRow("another account and password remembered") << true;
    }

    // The account e-mail and the new password become the remembered
    // credentials, the background log-in sends them, the toast shows and
    // the dialog closes. The log keeps its tag and no password.
    void success()
    {
        QFETCH(bool, remembered);
        Config *config = Config::Instance();
        if (remembered) {
            config->setRememberUserLogin(true);
            config->setRememberUserAccount(QStringLiteral("other@example.org"));
            config->setRememberUserPwd(QStringLiteral("old-secret"));
        }
        m_server.route("POST", kResetPath, envelope(QStringLiteral("00000"), QStringLiteral("success")));
        ChangePasswordWindow dialog;
        dialog.show();
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        int toastMs = 0;
        // This flag and the next start at the values that fail the checks below, so a toast that
        // does not appear cannot go unnoticed.
        bool loadingUnderToast = true;
        bool storedUnderToast = false;
        // The callback runs while the toast is open, in the middle of the success steps, and so
        // shows their order: the overlay is hidden and the password stored before the toast
        // appears.
        TestSupport::ModalAnswerer toasts([&](QWidget *toast) {
            toastMs = toast->findChild<QTimer *>(QStringLiteral("closeTimer"))->interval();
            loadingUnderToast = loadingShown(dialog);
            storedUnderToast = config->getRememberUserPwd() == QLatin1String("brand-new1");
        });
        fill(dialog, QStringLiteral("current-1"), QStringLiteral(" brand-new1 "), QStringLiteral("brand-new1"));
        dialog.onSubmitBtnClicked();
        // The dialog closes with rejected after a success too, so this signal marks the end of the
        // steps.
        QTRY_COMPARE_WITH_TIMEOUT(rejected.count(), 1, 10000);
        QVERIFY(!dialog.isVisible());

        QCOMPARE(toasts.seen, QStringList{"AutoCloseMessageBox"});
        QCOMPARE(toasts.texts, QStringList{"Your password has been changed."});
        QCOMPARE(toastMs, 2500);
        QVERIFY(!loadingUnderToast);
        QVERIFY(storedUnderToast);
        QCOMPARE(config->getRememberUserAccount(), kAccountEmail);
        QCOMPARE(config->getRememberUserPwd(), QStringLiteral("brand-new1"));
        QCOMPARE(m_server.requestCount(kResetPath), 1);

        // The background log-in with the new credentials.
        QVERIFY(m_server.waitForRequests(kLoginPath, 1, 10000));
        // init() has this log-in refused, so the check is on what it sends, not on its success.
        const QJsonObject login = bodyOf(m_server.requests(kLoginPath).first());
        QCOMPARE(login.value("email").toString(), kAccountEmail);
        QCOMPARE(login.value("password").toString(), QStringLiteral("brand-new1"));

        const QString log = capturedLog();
        QVERIFY(log.contains(QLatin1String("[Change password]")));
        // Covers the typed current password, the new one and the one remembered before. The second
        // argument names the one that was found if a check fails.
        for (const char *secret : {"current-1", "brand-new1", "old-secret"})
            QVERIFY2(!log.contains(QLatin1String(secret)), secret);
    }

    // A server that never answers keeps the overlay until the user leaves;
    // Escape then hides it, and an answer that comes after all acts on
    // nothing.
    void escapeWhileTheRequestRuns()
    {
        const auto answer = std::make_shared<QAtomicInt>(0);
        // The handler blocks its own thread, not the test, until the flag is set. The limit of ten
        // seconds lets the thread go even if the test ends before it sets the flag.
        m_server.route("POST", kResetPath, [answer](const HttpRequest &) {
            // Held until the test lets it go.
            QElapsedTimer held;
            held.start();
            while (!answer->loadAcquire() && held.elapsed() < 10000)
                QThread::msleep(5);
            return envelope(QStringLiteral("00000"), QStringLiteral("held"));
        });
        TestSupport::ModalAnswerer toasts;
        // The held answers only (the account model's log-ins of earlier
        // cases may still be answered meanwhile).
        int answered = 0;
        QObject listener;
        connect(Quarrioutil::Instance(), &Quarrioutil::sPerformRemoteUrl, &listener,
                [&answered](int, int, const QString &response) {
                    if (response.contains(QLatin1String("held")))
                        ++answered;
                });
        auto dialog = std::make_unique<ChangePasswordWindow>();
        dialog->show();
        QSignalSpy rejected(dialog.get(), &QDialog::rejected);
        fill(*dialog, QStringLiteral("secret1"), QStringLiteral("secret2"), QStringLiteral("secret2"));
        dialog->onSubmitBtnClicked();
        QVERIFY(m_server.waitForRequests(kResetPath, 1, 10000));
        QTest::qWait(100);
        QVERIFY(loadingShown(*dialog));

        // Escape does not stop the transfer: the answer still arrives afterwards, as the count of
        // one shows. The dialog object still exists then and has to ignore it, although it is a
        // success.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QCOMPARE(rejected.count(), 1);
        QVERIFY(!loadingShown(*dialog));
        answer->storeRelease(1);
        QTRY_COMPARE_WITH_TIMEOUT(answered, 1, 10000);
        QTest::qWait(50);
        QVERIFY(toasts.seen.isEmpty());
        QCOMPARE(Config::Instance()->getRememberUserPwd(), QString());
        QCOMPARE(Config::Instance()->getRememberUserAccount(), QString());
        // Log-ins from the case before may be in this list, so the bodies are searched for the new
        // password instead of expecting no request.
        for (const HttpRequest &login : m_server.requests(kLoginPath))
            QVERIFY(!login.body.contains("secret2"));

        // Gone while a request runs: its answer finds no receiver.
        answer->storeRelease(0);
        // The fields still hold their texts, so the same submit can run again. The counts go on
        // from the first half, to request 2 and answer 2.
        dialog->show();
        dialog->onSubmitBtnClicked();
        QVERIFY(m_server.waitForRequests(kResetPath, 2, 10000));
        // Freed with the request open. The answer is delivered all the same and the listener
        // counts it; a connection that outlived the dialog would then call into freed memory.
        dialog.reset();
        answer->storeRelease(1);
        QTRY_COMPARE_WITH_TIMEOUT(answered, 2, 10000);
        QTest::qWait(50);
        QVERIFY(toasts.seen.isEmpty());
        QCOMPARE(Config::Instance()->getRememberUserPwd(), QString());
    }

    void freedWhileAFieldHasTheFocus_data()
    {
        QTest::addColumn<int>("field");
        QTest::newRow("current") << 0;
        QTest::newRow("new") << 1;
        QTest::newRow("confirmation") << 2;
    }

    // A dialog freed while shown, with the focus in a field: the field loses
    // the focus on the way, and no check writes into a dialog that is going.
    void freedWhileAFieldHasTheFocus()
    {
        QFETCH(int, field);
        auto *dialog = new ChangePasswordWindow;
        dialog->show();
        // A widget has the keyboard focus only in the active window, so the window is activated
        // and waited for before the focus is set.
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QPointer<QLineEdit> focused = edit(*dialog, field);
        focused->setFocus();
        QTRY_VERIFY(focused->hasFocus());
        // The focused field is empty, so a focus-out check run during the destruction would have a
        // message to write, into a label that may already be gone.
        delete dialog;
        QVERIFY(focused.isNull());
    }

    // The form texts again, the message lines with theirs (two full stops
    // under the new password), and no check runs.
    void languageChange()
    {
        m_server.route("POST", kResetPath, envelope(QStringLiteral("00000"), QStringLiteral("never")));
        ChangePasswordWindow dialog;
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers at once, so the texts can be read on the next line. The length
        // message is the labels' form text, which is why it appears although nothing was typed.
        QCoreApplication::sendEvent(&dialog, &change);
        QCOMPARE(lines(dialog), (QStringList{kLength, QStringLiteral("Password must be 6-18 characters.."), kLength}));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("signupEmailLabel_5"))->text(),
                 QStringLiteral("Confirm new password"));
        QCOMPARE(edit(dialog, 1)->placeholderText(), QStringLiteral("Use 6 or more characters"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("submitBtn"))->text(), QStringLiteral("Submit"));
        // Focus in clears a line; the next submit clears them all.
        dialog.onChangeNewPwdEditFocusIn();
        QCOMPARE(line(dialog, 1), QString());
        fill(dialog, QStringLiteral("secret1"), QStringLiteral("secret2"), QStringLiteral("secret3"));
        // Puts the form texts back into all three lines, so that the submit has something to
        // clear; afterwards the mismatch alone is left.
        QCoreApplication::sendEvent(&dialog, &change);
        dialog.onSubmitBtnClicked();
        QCOMPARE(lines(dialog), (QStringList{"", "", kMismatch}));
        QTest::qWait(50);
        QCOMPARE(m_server.requestCount(kResetPath), 0);
    }
};

SONGVANE_TEST_MAIN(TestChangePasswordWindow)
#include "tst_changepasswordwindow.moc"
