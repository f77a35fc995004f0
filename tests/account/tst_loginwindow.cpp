// The log-in dialog against a loopback account server, with the real
// configuration store, the remembered e-mails of the database and the real
// account model, driven by synthetic mouse and key events: the cleaning of
// what is sent, the field checks, the remembered-e-mail list and its delete
// icon, the resends, refusals and outcomes, the e-mail check, the language
// change, the log, and a log-in with the development server's ready-made
// account.
#include "account/AccountProtocol.h"
#include "account/LoginItemDelegate.h"
#include "account/LoginWindow.h"
#include "account/User.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "data/Database.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"
#include "tests/support/AccountReplies.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/ClientConfigReply.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/FifoProbe.h"
#include "tests/support/HeldTimers.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerAccounts.h"
#include "widgets/LoadingWd.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// The paths as they arrive at the server. The configuration that initTestCase hands over names
// them without the leading "/api", and its comparison of checkEmail() shows that the prefix is
// there by the time a request is addressed.
const QString kLoginPath = QStringLiteral("/api/win/songvane/login");
const QString kUserInfoPath = QStringLiteral("/api/win/songvane/getUserInfo");
const QString kCheckEmailPath = QStringLiteral("/api/win/songvane/checkEmail");
// Bounds a wait on what a fault would keep from ever coming.
const int kWaitMs = 60000;

// The configuration outlives a single test, so init empties these keys before each one. A key that
// a test causes to be written and that is not listed here would carry its value into the tests
// after it.
const char *const kAccountKeys[] = {
    "user_info",     "account_token", "account_email", "member_type", "member_name", "member_remember_login",
    "member_remember_login_account", "member_remember_login_pwd", "register_email", "register_pwd_notice",
};

// Builds the reply form the account calls share: {"code":{"error":...,"msg":...},"data":{...}}.
// The error code is a string, not a number, and "data" is present even when nothing is given for
// it, as an empty object.
QByteArray envelope(const QString &error, const QString &msg, const QJsonObject &data = QJsonObject())
{
    return QJsonDocument(QJsonObject{{QStringLiteral("code"),
                                      QJsonObject{{QStringLiteral("error"), error}, {QStringLiteral("msg"), msg}}},
                                     {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}

// With no data this is a well-formed success that carries no token. The e-mail check takes it as
// passed, while the log-in counts it as a failed transfer; transportFailures uses it for just
// that.
HttpResponse success(const QJsonObject &data = QJsonObject())
{
    return HttpResponse::json(envelope(QStringLiteral("00000"), QStringLiteral("ok"), data));
}

// An answer that arrives intact but whose code is not "00000". The dialog shows msg on the
// password line and sends nothing again, unlike a failed transfer, which is resent.
HttpResponse refusal(const QString &msg)
{
    return HttpResponse::json(envelope(QStringLiteral("20001"), msg));
}

// The first half of a log-in. The account model goes on with the token to ask for the user record,
// so a test that wants to end signed in must route kUserInfoPath as well.
HttpResponse tokenReply(const QString &token)
{
    return success(QJsonObject{{QStringLiteral("token"), token}});
}

// The second half of a log-in: the user record fetched with the token. Only the e-mail varies, so
// that a test can hand back the address it expects the log-in to have used.
HttpResponse recordReply(const QString &email)
{
    return success(QJsonObject{{QStringLiteral("id"), 7},
                               {QStringLiteral("username"), QStringLiteral("Ann")},
                               {QStringLiteral("lastname"), QString()},
                               {QStringLiteral("email"), email},
                               {QStringLiteral("isAllowChangeEmail"), true},
                               {QStringLiteral("pwd_notice"), QStringLiteral("none")}});
}

Config *config()
{
    return Config::Instance();
}

// Reads the raw stored text, past the typed accessors. A switch therefore reads as "0" or "1", and
// a forgotten value as an empty string.
QString stored(const char *key)
{
    return config()->getConfigValue(QLatin1String(key));
}

// A translation of the dialog's texts, for the language change.
class GermanLogin : public QTranslator
{
public:
    // A null string tells Qt that this translator has no answer, and the source text is used
    // instead. That happens here for other contexts and for source texts missing from the table,
    // such as the messages of the field checks.
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        if (qstrcmp(context, "LoginWindow") != 0)
            return QString();
        // Filled on the first call and kept. The keys must equal the source texts to the
        // character, including the two spaces before ">" in the sign-up link, or the lookup yields
        // a null string.
        static const QHash<QString, QString> words = {{"Login", "Anmelden"},
                                                      {"Email", "E-Mail"},
                                                      {"Password", "Passwort"},
                                                      {"Remember password", "Passwort merken"},
                                                      {"Forgot password >", "Passwort vergessen >"},
                                                      {"New here? Sign up  >", "Neu hier? Registrieren  >"}};
        return words.value(QString::fromUtf8(sourceText));
    }
    // A QTranslator with no file loaded reports itself empty, and Qt then announces no language
    // change when it is installed. Since the words come from translate() and not from a file, the
    // class has to say that it is not empty.
    bool isEmpty() const override { return false; }
};

} // namespace

// Each test builds its own dialog on top of process-wide state: the configuration, the database,
// the account model and the Quarrioutil object. init brings that state back to a known start, so
// tests do not depend on their order. The static helpers find widgets by object name or type,
// which makes those names part of what the tests rely on.
class TestLoginWindow : public QObject
{
    Q_OBJECT

private:
    // One server serves the whole run, because its address is handed to Endpoints once. Between
    // tests just its routes and recorded requests are cleared.
    TestHttpServer m_server;

    // The helpers return null when no child has the name, and most callers use the result without
    // asking. Renaming an object in the dialog thus shows up as a crash here and not as a failed
    // comparison.
    static QComboBox *combo(LoginWindow &w) { return w.findChild<QComboBox *>(QStringLiteral("loginEmailComboBox")); }
    // In an editable combo box the line edit passes its keyboard focus to the box. That is why the
    // tests click on the line edit but send their keys to combo().
    static QLineEdit *emailEdit(LoginWindow &w) { return combo(w)->lineEdit(); }
    static QLineEdit *pwdEdit(LoginWindow &w) { return w.findChild<QLineEdit *>(QStringLiteral("loginPwdEdit")); }
    static QLabel *emailLine(LoginWindow &w) { return w.findChild<QLabel *>(QStringLiteral("loginEmailLabel")); }
    static QLabel *pwdLine(LoginWindow &w) { return w.findChild<QLabel *>(QStringLiteral("loginPwdLabel")); }
    static LoadingWd *overlay(LoginWindow &w) { return w.findChild<LoadingWd *>(); }
    // The plain QWidget default is enough for a click; a test that reads a text or a checked state
    // names the concrete class.
    template <typename Widget = QWidget>
    static Widget *child(LoginWindow &w, const char *name)
    {
        return w.findChild<Widget *>(QLatin1String(name));
    }
    // The armed resend, if any (a fired one may linger until it is freed).
    static QTimer *resendTimer(LoginWindow &w)
    {
        // Fetch the timer anew after each firing instead of keeping the pointer, since a fired
        // timer is freed later on and the next resend may use another object.
        for (QTimer *timer : w.findChildren<QTimer *>(QLatin1String(LoginWindow::kResendTimerName)))
            if (timer->isActive())
                return timer;
        // Null doubles as the statement that no resend is pending, so callers use the result as a
        // truth value.
        return nullptr;
    }

    // A resend's time has come: its timer fires now, on this thread.
    static void fireNow(QTimer *timer)
    {
        // Stopped first so that the event loop does not fire it a second time, and so that
        // resendTimer() no longer takes it for an armed one.
        timer->stop();
        // The timeout signal is private to QTimer and cannot be emitted from here, so it is called
        // by name. With a direct call, slots connected on this thread have run by the time it
        // returns.
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
    }

    // The dialog must be the active window, because a widget in an inactive one does not report
    // focus and the checks on entering and leaving a field depend on it. A failed QVERIFY in a
    // helper records the failure but leaves only the helper, not the calling test.
    static void showActive(LoginWindow &w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }

    // Key presses for each character; those beyond ASCII as text alone.
    static void typeText(QWidget *widget, const QString &text)
    {
        // QTest's char overload maps a plain character to its key, which works for ASCII. In "zoë"
        // the z and the o go as key clicks, while "ë" goes as an event with an unknown key and its
        // text.
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(widget, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    // Types into the e-mail field and the password field as a user does,
    // the focus moving by mouse clicks.
    static void typeCredentials(LoginWindow &w, const QString &email, const QString &pwd)
    {
        // The e-mail comes first for a reason: typing in that field clears the password, so
        // filling them the other way round would lose what was typed.
        QTest::mouseClick(emailEdit(w), Qt::LeftButton);
        // A remembered address may already be in the field. Selecting and deleting it makes the
        // typed text the whole content.
        emailEdit(w)->selectAll();
        QTest::keyClick(combo(w), Qt::Key_Delete);
        typeText(combo(w), email);
        QTest::mouseClick(pwdEdit(w), Qt::LeftButton, {}, QPoint(20, pwdEdit(w)->height() / 2));
        // The move into the password field is also what takes the focus out of the e-mail field
        // and so starts the e-mail check. Without it the tests that wait for that request would
        // wait in vain.
        QVERIFY(pwdEdit(w)->hasFocus());
        pwdEdit(w)->selectAll();
        QTest::keyClick(pwdEdit(w), Qt::Key_Delete);
        // An empty password types nothing and leaves the field empty, which the e-mail check tests
        // use.
        typeText(pwdEdit(w), pwd);
    }

    // The key goes straight to the password field, so it needs no click that the overlay could
    // catch. oneRequestAtATime depends on this for its second submit.
    static void submitWithReturn(LoginWindow &w) { QTest::keyClick(pwdEdit(w), Qt::Key_Return); }

    // The row's rectangle of `text` in the open list.
    static QRect rowRect(LoginWindow &w, const QString &text)
    {
        // The rectangle is in the coordinates of the list's viewport, so points from it can be
        // passed to mouse events on that viewport. A text that is not listed gives a null
        // rectangle.
        QComboBox *box = combo(w);
        const int row = box->findText(text, Qt::MatchExactly);
        return row < 0 ? QRect() : box->view()->visualRect(box->model()->index(row, 0));
    }

    // Two forms: a fixed answer for each request, or a handler that makes the answer when a
    // request comes.
    void routeCheckEmail(const HttpResponse &answer) { m_server.route("POST", kCheckEmailPath, answer); }
    void routeCheckEmail(TestHttpServer::Handler answer) { m_server.route("POST", kCheckEmailPath, answer); }

private slots:
    // Qt Test runs this once before the tests, and a failure in it keeps them from running. That
    // makes it the place to check what they share.
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QVERIFY(m_server.listen(true));
        // Points the client's addresses at the loopback server, so that no test leaves the
        // machine.
        Endpoints::setAllOrigins(m_server.url());
        // The site number 18 given here is the one that cleaning() later expects to find in the
        // body of the e-mail check.
        LRCUrlConfig::Instance()->parseConfig(clientConfigReply(QJsonObject{
            {QStringLiteral("login"), QStringLiteral("/win/songvane/login")},
            {QStringLiteral("getUserInfo"), QStringLiteral("/win/songvane/getUserInfo")},
            {QStringLiteral("checkEmail"), QStringLiteral("/win/songvane/checkEmail")},
            {QStringLiteral("argSite"), 18},
            {QStringLiteral("argProduct"), 1},
            {QStringLiteral("argPlatformMac"), 2}}));
        // If the origin or the configuration had not been taken over, the run would end here with
        // a clear message instead of in many tests waiting for requests that never arrive.
        QCOMPARE(LRCUrlConfig::Instance()->checkEmail(), m_server.url() + kCheckEmailPath);

        // The fake's function table is set before the Quarrioutil is built, so that anything
        // called during construction already goes to the fake. The test object is its parent and
        // deletes it.
        FakeQuarrioLibrary::instance().reset();
        Quarrioutil::setLibraryFunctions(&FakeQuarrioLibrary::instance().table());
        new Quarrioutil(this);

        // The waits are set on the class and not on an object, because init drops the User before
        // each test and a new one is made on demand.
        User::Waits waits;
        waits.announceRestored = 30;
        waits.notice = 30;
        waits.tokenLogin = 400;
        waits.announceState = 60;
        waits.userInfoTimeout = 2000;
        waits.userInfoRetry = 10;
        waits.loginRetry = 10;
        User::setWaits(waits);
        // Capturing runs from here to the end of the class; init merely empties what has been
        // gathered, so a test sees its own log lines.
        installLogCapture();
    }

    void cleanupTestCase()
    {
        removeLogCapture();
        // The account model goes before the library functions are taken away, the reverse of the
        // order in which they were set up.
        User::DeleteInstance();
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    // Runs before each test function and again before each row of its data, so rows do not see
    // what earlier rows stored or sent.
    void init()
    {
        // The old account model is dropped before its keys are emptied, so the next one starts
        // from empty keys and carries no signed-in state over.
        User::DeleteInstance();
        // Puts the default waits back after the stalled-transfer row, which shortens the transfer
        // limit for the whole class.
        LoginWindow::setWaits(LoginWindow::Waits());
        for (const char *key : kAccountKeys)
            config()->setConfigKeyValue(QLatin1String(key), QString());
        // The remembered addresses live in the database, apart from the configuration keys above,
        // and need their own clearing.
        for (const QString &email : Database::Instance()->allLoginEmailList())
            Database::Instance()->deleteLoginEmail(email);
        m_server.clearRoutes();
        m_server.clearRequests();
        // Nearly every test that types an address sets off an e-mail check, so a passing answer is
        // in place from the start. A test about the check itself routes another answer over it.
        routeCheckEmail(success());
        clearCapturedLog();
    }

    // --- what is sent ---------------------------------------------------------------

    // Destroyed while shown with the focus in a field: the field's focus-out
    // on the way out reaches no form that is gone (seen under valgrind).
    void destroyedWhileFocused()
    {
        // Held by pointer so that the dialog can be destroyed at a chosen moment, while it is
        // visible and the field has the focus.
        auto dialog = std::make_unique<LoginWindow>();
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("loginPwdEdit"));
        QVERIFY(field);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // Nothing is compared afterwards: destroying the focused field makes it lose the focus
        // midway, and the test passes when that runs through without touching freed memory.
        dialog.reset();
    }

    // Each row gives the address as typed, as the e-mail check must carry it, and as the log-in
    // must carry and remember it. The last two differ only in the row with a double quote.
    void cleaning_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("loggedIn");
        QTest::newRow("spaces around") << " ann@x.com " << "ann@x.com" << "ann@x.com";
        // Simplifying drops blanks at the ends and shortens inner runs to one blank. The two
        // blanks after "@" become one, but the blank before it stays.
        QTest::newRow("inner spaces") << "ann @  x.com" << "ann @ x.com" << "ann @ x.com";
        QTest::newRow("double quote") << "a\"nn@x.com" << "a\"nn@x.com" << "ann@x.com";
        // The "%1" would be replaced if the address were passed through QString::arg as part of a
        // pattern, and the "ë" would be damaged by a wrong encoding. Both must come through
        // unchanged.
        QTest::newRow("apostrophe, %1, non-ASCII") << "o'brien%1@zoë.example" << "o'brien%1@zoë.example"
                                                   << "o'brien%1@zoë.example";
    }

    // The e-mail check carries the address simplified, quotes and all, in a
    // valid JSON body; the log-in request and the remembered e-mail carry
    // it without quotes; the log holds no password, token or cookie value.
    void cleaning()
    {
        QFETCH(QString, typed);
        QFETCH(QString, checked);
        QFETCH(QString, loggedIn);
        // The password, the token and the cookie each contain a distinctive fragment. The end of
        // the test searches the log for those fragments, so even a shortened copy of a value that
        // still holds its fragment would be found.
        const QString password = QStringLiteral("Zq7x-pass");
        const QString token = QStringLiteral("tok-Kp3w9");
        m_server.route("POST", kLoginPath,
                       tokenReply(token).withHeader("Set-Cookie", "sid=Cv8y-cookie; Path=/; HttpOnly"));
        m_server.route("POST", kUserInfoPath, recordReply(loggedIn));
        // Switched on so that the password is stored as well and can be compared at the end.
        config()->setRememberUserLogin(true);

        LoginWindow login;
        showActive(login);
        // The dialog ends through reject() after a successful log-in too, so the signal marks its
        // closing and not a failure.
        QSignalSpy rejected(&login, &QDialog::rejected);
        // The toasts are modal and would hold up the test. The answerer must exist before the
        // submit; it deals with them and keeps their texts.
        TestSupport::ModalAnswerer answerer;
        // Two blanks before and one after the nine characters make twelve, which passes the length
        // check. What is sent and stored is the nine characters.
        typeCredentials(login, typed, QStringLiteral("  ") + password + QStringLiteral(" "));
        QVERIFY(m_server.waitForRequests(kCheckEmailPath));
        submitWithReturn(login);
        // Checked right after the key event, before the event loop has run again: the overlay has
        // to be up from the moment of the submit, not from the reply.
        QVERIFY(overlay(login)->isVisible());
        QTRY_COMPARE(rejected.count(), 1);

        const QList<HttpRequest> checks = m_server.requests(kCheckEmailPath);
        // Exactly one check for the whole run: it came from leaving the e-mail field, and the
        // submit added none.
        QCOMPARE(checks.size(), 1);
        // The parse error is examined on its own, because a quote pasted into the body unescaped
        // would break the JSON in the "double quote" row.
        QJsonParseError error;
        const QJsonObject check = QJsonDocument::fromJson(checks.first().body, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(check.value(QStringLiteral("email")).toString(), checked);
        QCOMPARE(check.value(QStringLiteral("action")).toString(), QStringLiteral("reset"));
        QCOMPARE(check.value(QStringLiteral("site")).toInt(), 18);

        const QList<HttpRequest> logins = m_server.requests(kLoginPath);
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins.first().header("content-type"), QByteArray("application/json"));
        const QJsonObject body = bodyOf(logins.first());
        QCOMPARE(body.value(QStringLiteral("email")).toString(), loggedIn);
        QCOMPARE(body.value(QStringLiteral("password")).toString(), password);
        QCOMPARE(stored("member_remember_login_account"), loggedIn);
        QCOMPARE(stored("member_remember_login_pwd"), password);
        // State 2 is where the account model stands after a successful log-in;
        // readyMadeAccountLogsIn expects the same.
        QCOMPARE(User::Instance()->accountState(), 2);
        QCOMPARE(answerer.texts, QStringList{QStringLiteral("Logged in successfully")});
        QVERIFY(analyticsEvents().contains(QStringLiteral("user_login")));

        // The tags are looked for first. With an empty log the searches for forbidden fragments
        // below would pass without proving anything.
        const QString log = capturedLog();
        for (const char *tag : {"[URL] login_url: [ARG]", "[Login] http return header", "[Login]", "[Check Email]",
                                "[CallbackId]"})
            QVERIFY2(log.contains(QLatin1String(tag)), tag);
        QVERIFY(!log.contains(QLatin1String("Zq7x")));
        QVERIFY(!log.contains(QLatin1String("Kp3w9")));
        QVERIFY(!log.contains(QLatin1String("Cv8y")));
        // The key used for the log-in data is kept out of the log along with the data itself.
        QVERIFY(!log.contains(AccountProtocol::encryptionKey()));
    }

    // --- the field checks -----------------------------------------------------------

    void checks_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("emailMessage");
        QTest::addColumn<QString>("pwdMessage");
        QTest::addColumn<QString>("sent"); // the password sent; "-" for nothing sent

        QTest::newRow("6 characters") << "a@x.com" << "abcdef" << "" << "" << "abcdef";
        QTest::newRow("18 characters") << "a@x.com" << QString(18, 'p') << "" << "" << QString(18, 'p');
        QTest::newRow("5 characters") << "a@x.com" << "abcde" << "" << "Password must be 6-18 characters." << "-";
        QTest::newRow("19 characters") << "a@x.com" << QString(19, 'p') << ""
                                       << "Password must be 6-18 characters." << "-";
        QTest::newRow("empty password") << "a@x.com" << "" << "" << "Please enter your password." << "-";
        // The length is measured on the text as typed and the blanks are removed afterwards. Six
        // blanks therefore pass the check and are sent as an empty password.
        QTest::newRow("six spaces") << "a@x.com" << "      " << "" << "" << "";
        // The same order of steps: " abcd " counts as six characters and passes, then goes out as
        // the four characters "abcd".
        QTest::newRow("counted with its spaces") << "a@x.com" << " abcd " << "" << "" << "abcd";
        // The e-mail is checked first and a failure ends the submit there. "abc" would be too
        // short, yet the password line stays empty.
        QTest::newRow("empty e-mail, password unchecked") << "" << "abc" << "Please enter your email." << ""
                                                          << "-";
        // Three blanks simplify to nothing, so they get the message for an empty address.
        QTest::newRow("blank e-mail") << "   " << "abcdef" << "Please enter your email." << "" << "-";
    }

    void checks()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, emailMessage);
        QFETCH(QString, pwdMessage);
        QFETCH(QString, sent);
        m_server.route("POST", kLoginPath, refusal(QStringLiteral("Incorrect email or password.")));

        LoginWindow login;
        showActive(login);
        // The texts are set directly, so no focus moves from one field to the other while they are
        // being filled and the messages come from the submit.
        emailEdit(login)->setText(email);
        pwdEdit(login)->setText(password);
        QTest::mouseClick(child(login, "loginBtn"), Qt::LeftButton);

        QCOMPARE(emailLine(login)->text(), emailMessage);
        if (sent == QLatin1String("-")) {
            QCOMPARE(pwdLine(login)->text(), pwdMessage);
            // The line is hidden when it has nothing to say, so its visibility must match the
            // presence of a message.
            QCOMPARE(pwdLine(login)->isVisible(), !pwdMessage.isEmpty());
            QVERIFY(!overlay(login)->isVisible());
            // Proving that nothing was sent takes time: a request sent by mistake gets 50 ms to
            // arrive before the count is read.
            QTest::qWait(50);
            QCOMPARE(m_server.requestCount(kLoginPath), 0);
            return;
        }
        QVERIFY(m_server.waitForRequests(kLoginPath));
        QCOMPARE(bodyOf(m_server.requests(kLoginPath).first()).value(QStringLiteral("password")).toString(), sent);
        // The refusal's text on the password line, nothing resent.
        QTRY_COMPARE(pwdLine(login)->text(), QStringLiteral("Incorrect email or password."));
        QVERIFY(pwdLine(login)->isVisible());
        QVERIFY(!overlay(login)->isVisible());
        // A refusal is a complete answer from the server, so no resend may be armed for it.
        QVERIFY(!resendTimer(login));
        QTest::qWait(50);
        QCOMPARE(m_server.requestCount(kLoginPath), 1);
    }

    // Leaving a field runs its check; entering it clears its line.
    void checksOnFocus()
    {
        LoginWindow login;
        showActive(login);
        // The e-mail field is entered and left empty, which is enough to bring up its message
        // without a submit.
        QTest::mouseClick(emailEdit(login), Qt::LeftButton);
        QTest::mouseClick(pwdEdit(login), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(emailLine(login)->text(), QStringLiteral("Please enter your email."));
        QTest::keyClicks(pwdEdit(login), QStringLiteral("abc"));
        // Escape in the password field has the effect of leaving it: the three characters are
        // checked and the message appears. The dialog stays open.
        QTest::keyClick(pwdEdit(login), Qt::Key_Escape);
        QCOMPARE(pwdLine(login)->text(), QStringLiteral("Password must be 6-18 characters."));
        QVERIFY(pwdLine(login)->isVisible());
        // Entering the e-mail field clears only its own line. The password message remains until
        // the password field is entered in turn.
        QTest::mouseClick(emailEdit(login), Qt::LeftButton);
        QCOMPARE(emailLine(login)->text(), QString());
        QTest::mouseClick(pwdEdit(login), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!pwdLine(login)->isVisible());
        QCOMPARE(pwdLine(login)->text(), QString());
        // Return in the e-mail field submits.
        QTest::mouseClick(emailEdit(login), Qt::LeftButton);
        // The field is still empty, so the submit shows itself by the e-mail message coming back
        // and needs no server.
        QTest::keyClick(combo(login), Qt::Key_Return);
        QCOMPARE(emailLine(login)->text(), QStringLiteral("Please enter your email."));
        QCOMPARE(combo(login)->count(), 0);
    }

    // --- the remembered e-mails --------------------------------------------------------

    void rememberedPassword()
    {
        // The list comes from the database, while the one remembered address and its password are
        // in the configuration. Both have to be set up for the dialog to fill its fields.
        Database::Instance()->insertLoginEmail(QStringLiteral("bob@x.com"), QString());
        Database::Instance()->insertLoginEmail(QStringLiteral("ann@x.com"), QString());
        config()->setRememberUserAccount(QStringLiteral("ann@x.com"));
        config()->setRememberUserPwd(QStringLiteral("secret1"));

        LoginWindow login;
        showActive(login);
        QCOMPARE(login.email(), QStringLiteral("ann@x.com"));
        QCOMPARE(pwdEdit(login)->text(), QStringLiteral("secret1"));
        QCOMPARE(combo(login)->count(), 2);

        // Opens the list and picks a row. The press is 10 pixels from the row's left edge, far
        // from the delete icon at the right, so it selects and does not delete. The list closes
        // after a choice, which the last wait checks.
        auto choose = [&](const QString &text) {
            combo(login)->showPopup();
            QWidget *viewport = combo(login)->view()->viewport();
            QTRY_VERIFY(viewport->isVisible());
            const QRect row = rowRect(login, text);
            QTest::mousePress(viewport, Qt::LeftButton, {}, row.topLeft() + QPoint(10, row.height() / 2));
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, row.topLeft() + QPoint(10, row.height() / 2));
            QTRY_VERIFY(!viewport->isVisible());
        };
        choose(QStringLiteral("bob@x.com"));
        QCOMPARE(login.email(), QStringLiteral("bob@x.com"));
        QCOMPARE(pwdEdit(login)->text(), QString());
        choose(QStringLiteral("ann@x.com"));
        QCOMPARE(login.email(), QStringLiteral("ann@x.com"));
        // Going back to the remembered address brings its password back, so emptying the field did
        // not touch the stored one.
        QCOMPARE(pwdEdit(login)->text(), QStringLiteral("secret1"));
        // Typing clears the password.
        QTest::mouseClick(emailEdit(login), Qt::LeftButton);
        QTest::keyClick(combo(login), Qt::Key_End);
        QTest::keyClick(combo(login), Qt::Key_M);
        QCOMPARE(login.email(), QStringLiteral("ann@x.comm"));
        QCOMPARE(pwdEdit(login)->text(), QString());
    }

    void listedButNoneRemembered()
    {
        Database::Instance()->insertLoginEmail(QStringLiteral("bob@x.com"), QString());
        // The dialog is never shown here: the list, the fields and the arrow are ready once it has
        // been constructed.
        LoginWindow login;
        QCOMPARE(combo(login)->count(), 1);
        // A combo box that gets its first item makes it the current one, and an editable box would
        // show its text. With no remembered address the field must still start empty.
        QCOMPARE(login.email(), QString());
        QCOMPARE(pwdEdit(login)->text(), QString());
        QVERIFY(combo(login)->styleSheet().contains(QLatin1String("std_dropdown.png")));
        // Nothing to list: no arrow.
        Database::Instance()->deleteLoginEmail(QStringLiteral("bob@x.com"));
        // A second dialog is needed because the first one filled its list while the address was
        // still there.
        LoginWindow empty;
        QVERIFY(!combo(empty)->styleSheet().contains(QLatin1String("std_dropdown.png")));
        QVERIFY(!combo(empty)->styleSheet().contains(QLatin1String("std_dropup.png")));
    }

    // The rows place presses on and just beside the edges of the square that deletes. That square
    // lies slightly lower than the painted icon, so the two must not be taken for one another.
    void delegateGeometry_data()
    {
        QTest::addColumn<QRect>("row");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<bool>("deletes");
        // For this row the icon covers x 270 to 281 and y 6 to 17. A press at y 18 still deletes
        // although it is below the icon, while one at y 6, on the icon's top line, does not.
        const QRect even(0, 0, 300, 24);
        QTest::newRow("inside") << even << QPoint(275, 12) << true;
        QTest::newRow("hit square's lowest line") << even << QPoint(275, 18) << true;
        QTest::newRow("left of it") << even << QPoint(269, 12) << false;
        QTest::newRow("right of it") << even << QPoint(282, 12) << false;
        QTest::newRow("icon's top line, above the square") << even << QPoint(275, 6) << false;
        // At 25 lines the icon's top is still 6, as (24 - 11) / 2 is rounded down. The press
        // square moves down one more line than in the even row: y 7 no longer deletes, and 8 to 19
        // do.
        const QRect odd(0, 0, 300, 25);
        QTest::newRow("odd: two below the icon's top") << odd << QPoint(275, 8) << true;
        QTest::newRow("odd: one below the icon's top") << odd << QPoint(275, 7) << false;
        QTest::newRow("odd: lowest line") << odd << QPoint(275, 19) << true;
        // A row that does not begin at the origin shows that both squares follow it. With its top
        // at 48 the icon starts at y 54, so 55 deletes and 54 does not.
        const QRect lower(10, 48, 300, 24);
        QTest::newRow("a lower row") << lower << QPoint(285, 55) << true;
        QTest::newRow("a lower row, above") << lower << QPoint(285, 54) << false;
    }

    // The icon's square and the press square of a row, and presses around
    // them; the icon is painted inside its square.
    void delegateGeometry()
    {
        QFETCH(QRect, row);
        QFETCH(QPoint, press);
        QFETCH(bool, deletes);
        // QRect's bottom() is the last line inside, one less than top plus height, and 11 is
        // likewise the icon's height of 12 less one. For 24 lines: (23 - 0 - 11) / 2 = 6.
        const int half = (row.bottom() - row.top() - 11) / 2;
        QCOMPARE(LoginItemDelegate::iconRect(row), QRect(row.right() - 29, row.top() + half, 12, 12));
        // The formula above could repeat a mistake of the delegate, so the plain row is compared
        // with corners written out as numbers too.
        if (row == QRect(0, 0, 300, 24))
            QCOMPARE(LoginItemDelegate::iconRect(row), QRect(QPoint(270, 6), QPoint(281, 17)));

        // The delegate hands out the index it was pressed on, and a valid index needs a model with
        // at least one row.
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("ann@x.com")));
        const QModelIndex index = model.index(0, 0);
        LoginItemDelegate delegate;
        QSignalSpy deleted(&delegate, &LoginItemDelegate::deleteItem);
        QStyleOptionViewItem option;
        option.rect = row;
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(press), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // QStyledItemDelegate makes editorEvent protected, while its base class has it public.
        // Calling through the base reference still reaches the delegate's own version.
        static_cast<QAbstractItemDelegate &>(delegate).editorEvent(&event, &model, option, index);
        QCOMPARE(deleted.count(), deletes ? 1 : 0);
        if (deletes)
            QCOMPARE(deleted.first().first().value<QModelIndex>(), index);

        // What the delegate paints beyond the standard row lies in the
        // icon's square.
        auto paint = [&](QStyledItemDelegate &painter) {
            // The image reaches 20 pixels past the row to the right and below, so that anything
            // painted outside the row there is seen as well and not cut off.
            QImage image(row.right() + 20, row.bottom() + 20, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            painter.paint(&p, option, index);
            return image;
        };
        // The same row is painted by the standard delegate and by the one under test. Background
        // and text cancel out, and the differing pixels are what the icon adds.
        QStyledItemDelegate plain;
        const QImage standard = paint(plain);
        const QImage withIcon = paint(delegate);
        QRect drawn;
        for (int y = 0; y < standard.height(); ++y)
            for (int x = 0; x < standard.width(); ++x)
                if (standard.pixel(x, y) != withIcon.pixel(x, y))
                    drawn |= QRect(x, y, 1, 1);
        // An icon that failed to load would leave both images equal, so the difference must not be
        // empty.
        QVERIFY(!drawn.isEmpty());
        QVERIFY2(LoginItemDelegate::iconRect(row).contains(drawn),
                 qPrintable(QStringLiteral("drawn at %1,%2 %3x%4")
                                .arg(drawn.x())
                                .arg(drawn.y())
                                .arg(drawn.width())
                                .arg(drawn.height())));
    }

    // The addresses contain what tends to break a database statement or a text pattern put
    // together by hand: quotes of both kinds, a place marker and letters beyond ASCII.
    void deleting_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("plain") << "ann@x.com";
        QTest::newRow("apostrophe") << "o'brien@x.com";
        QTest::newRow("place marker") << "%1@x.com";
        QTest::newRow("non-ASCII") << "zoë@bücher.example";
        QTest::newRow("double quote") << "a\"b@x.com";
    }

    // A refusal's text is the server's, shown as written: an image in it
    // names a file that is never read (a FIFO would block the window for
    // good), and the markup shows as text.
    void refusalTextIsPlain()
    {
        // The folder removes itself and its content when the test ends.
        QTemporaryDir folder;
        TestSupport::FifoProbe fifo(folder.path());
        QVERIFY(fifo.made());
        const QString msg = QStringLiteral("<img src=\"%1\"><b>Wrong</b> password").arg(fifo.path());
        m_server.route("POST", kLoginPath, refusal(msg));

        LoginWindow login;
        showActive(login);
        typeCredentials(login, QStringLiteral("ann@x.com"), QStringLiteral("secret1"));
        submitWithReturn(login);
        QTRY_COMPARE(pwdLine(login)->text(), msg);
        QVERIFY(pwdLine(login)->isVisible());
        // Comparing text() is not enough, since a label returns its markup unchanged in rich text
        // too. Measuring and painting it are the moments when a rich text label would open the
        // image.
        pwdLine(login)->sizeHint();
        pwdLine(login)->grab();
        QVERIFY(!fifo.opened());
        QCOMPARE(pwdLine(login)->textFormat(), Qt::PlainText);
    }

    // Pressing the delete icon of the remembered address: its row goes from
    // the list and from login_emails, the remembered e-mail and password
    // are emptied, the list stays open and the field keeps its text while
    // the password field is cleared; the last row takes the arrow and the
    // open list with it.
    void deleting()
    {
        QFETCH(QString, address);
        Database::Instance()->insertLoginEmail(QStringLiteral("bob@x.com"), QString());
        Database::Instance()->insertLoginEmail(address, QString());
        config()->setRememberUserAccount(address);
        config()->setRememberUserPwd(QStringLiteral("secret1"));

        LoginWindow login;
        showActive(login);
        QCOMPARE(login.email(), address);
        QCOMPARE(combo(login)->itemText(0), address);
        QCOMPARE(pwdEdit(login)->text(), QStringLiteral("secret1"));

        combo(login)->showPopup();
        QWidget *viewport = combo(login)->view()->viewport();
        QTRY_VERIFY(viewport->isVisible());
        QRect row = rowRect(login, address);
        QPoint onIcon = LoginItemDelegate::hitRect(row).center();
        // The pointing hand shows over the press square alone. The second move goes a quarter of
        // the row's width left of its centre, where the normal arrow must return.
        QTest::mouseMove(viewport, onIcon);
        QCOMPARE(viewport->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(viewport, row.center() - QPoint(row.width() / 4, 0));
        QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
        // The press deletes. The release follows because a combo box closes its list when the
        // mouse is released on a row, and that must not happen after a deletion.
        QTest::mousePress(viewport, Qt::LeftButton, {}, onIcon);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, onIcon);

        QCOMPARE(Database::Instance()->allLoginEmailList(), QStringList{QStringLiteral("bob@x.com")});
        QCOMPARE(combo(login)->count(), 1);
        QCOMPARE(combo(login)->itemText(0), QStringLiteral("bob@x.com"));
        QCOMPARE(stored("member_remember_login_account"), QString());
        QCOMPARE(stored("member_remember_login_pwd"), QString());
        QCOMPARE(login.email(), address);
        // The forgotten password goes with its address: it is not stored
        // again by the next log-in.
        QCOMPARE(pwdEdit(login)->text(), QString());
        QVERIFY(viewport->isVisible());
        QVERIFY(combo(login)->styleSheet().contains(QLatin1String("url(:/image/std_dropdown.png)")));

        // The last one: no arrow is left.
        row = rowRect(login, QStringLiteral("bob@x.com"));
        // The remaining address has moved up, so its rectangle was fetched again after the
        // deletion; the old one belonged to the removed row.
        onIcon = LoginItemDelegate::hitRect(row).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, onIcon);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, onIcon);
        QCOMPARE(combo(login)->count(), 0);
        QVERIFY(Database::Instance()->allLoginEmailList().isEmpty());
        const QString style = combo(login)->styleSheet();
        QVERIFY(!style.contains(QLatin1String("std_dropdown.png")));
        QVERIFY(!style.contains(QLatin1String("std_dropup.png")));
        QVERIFY(style.contains(QLatin1String("image: none")));
        QCOMPARE(login.email(), address);
        // The closing is waited for and not expected at once, since the list may go in a later
        // turn of the event loop.
        QTRY_VERIFY(!viewport->isVisible());
    }

    // Deleting another address leaves the remembered one alone.
    void deletingAnotherAddress()
    {
        Database::Instance()->insertLoginEmail(QStringLiteral("bob@x.com"), QString());
        Database::Instance()->insertLoginEmail(QStringLiteral("ann@x.com"), QString());
        config()->setRememberUserAccount(QStringLiteral("ann@x.com"));
        config()->setRememberUserPwd(QStringLiteral("secret1"));
        LoginWindow login;
        showActive(login);
        combo(login)->showPopup();
        QWidget *viewport = combo(login)->view()->viewport();
        QTRY_VERIFY(viewport->isVisible());
        const QPoint onIcon = LoginItemDelegate::hitRect(rowRect(login, QStringLiteral("bob@x.com"))).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, onIcon);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, onIcon);
        QCOMPARE(Database::Instance()->allLoginEmailList(), QStringList{QStringLiteral("ann@x.com")});
        QCOMPARE(stored("member_remember_login_account"), QStringLiteral("ann@x.com"));
        QCOMPARE(stored("member_remember_login_pwd"), QStringLiteral("secret1"));
        // Unlike in deleting(), the password field is left filled, because the address it belongs
        // to is still remembered.
        QCOMPARE(pwdEdit(login)->text(), QStringLiteral("secret1"));
        // One address is left, so the list is still open and is closed before the dialog goes.
        combo(login)->hidePopup();
    }

    // --- resends, refusals, outcomes ---------------------------------------------------------

    void transportFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("server error") << "500";
        QTest::newRow("not JSON") << "text";
        QTest::newRow("success without a token") << "no token";
        QTest::newRow("transfer stalls") << "stall";
    }

    // Seven failed transfers: seven log-in requests, each sent only when
    // the 1000 ms resend fires, then "Network error. Please try again.".
    // Each request reaches the server before this thread's timers run
    // again: a stalled transfer's shortened limit ends only a request that
    // was sent, however long the machine took to send it.
    void transportFailures()
    {
        QFETCH(QString, failure);
        HttpResponse answer;
        if (failure == QLatin1String("500")) {
            // The body says "00000", the code for success, and still the request counts as failed:
            // the HTTP status comes first.
            answer = HttpResponse::json(envelope(QStringLiteral("00000"), QString()), 500);
        } else if (failure == QLatin1String("text")) {
            answer = HttpResponse::text(200, "<html>busy</html>");
        } else if (failure == QLatin1String("no token")) {
            answer = success();
        } else {
            // The server accepts the request and stays silent, so only the dialog's own limit can
            // end it. That is cut to 100 ms to let seven such transfers pass quickly.
            answer.neverAnswer = true;
            LoginWindow::Waits waits;
            waits.transferTimeout = 100;
            LoginWindow::setWaits(waits);
        }
        m_server.route("POST", kLoginPath, answer);

        LoginWindow login;
        showActive(login);
        typeCredentials(login, QStringLiteral("ann@x.com"), QStringLiteral("secret1"));
        // Waits for the given number of requests while this thread's timers are held. The count is
        // a total since the requests were last cleared.
        const auto arrived = [this](int count) {
            return holdTimersUntil([this, count] { return m_server.requestCount(kLoginPath) >= count; }, kWaitMs);
        };
        QTest::mouseClick(child(login, "loginBtn"), Qt::LeftButton);
        // Six rounds each find an armed timer and fire it, giving one first request and six
        // resends. The seventh failure arms none, so the loop leaves before looking for a timer.
        for (int sent = 1; sent <= 7; ++sent) {
            QVERIFY(arrived(sent));
            if (sent == 7)
                break;
            QTRY_VERIFY_WITH_TIMEOUT(resendTimer(login), kWaitMs);
            QTimer *timer = resendTimer(login);
            QCOMPARE(timer->interval(), 1000);
            // Still the old count with the timer armed: the resend waits for the timer and does
            // not go out with the failure.
            QCOMPARE(m_server.requestCount(kLoginPath), sent);
            QVERIFY(overlay(login)->isVisible());
            QVERIFY(!pwdLine(login)->isVisible());
            // Firing by hand spares the test six real seconds; the interval was compared above
            // instead.
            fireNow(timer);
        }
        QTRY_COMPARE_WITH_TIMEOUT(pwdLine(login)->text(), QStringLiteral("Network error. Please try again."), kWaitMs);
        QVERIFY(pwdLine(login)->isVisible());
        QVERIFY(!overlay(login)->isVisible());
        QVERIFY(!resendTimer(login));
        // A resend must carry the password the user typed. If a resend worked on an already
        // converted value, later requests would differ from the first.
        for (const HttpRequest &request : m_server.requests(kLoginPath))
            QCOMPARE(bodyOf(request).value(QStringLiteral("password")).toString(), QStringLiteral("secret1"));

        // The count starts again with the next submit.
        m_server.clearRequests();
        // Had the old count been kept, the first failure here would bring the network error at
        // once. An armed timer shows that the count began anew.
        QTest::mouseClick(child(login, "loginBtn"), Qt::LeftButton);
        QVERIFY(arrived(1));
        QTRY_VERIFY_WITH_TIMEOUT(resendTimer(login), kWaitMs);
    }

    // A submit while a request runs under the overlay sends nothing more.
    void oneRequestAtATime()
    {
        // With no answer coming, the first request stays open and the overlay up for the rest of
        // the test.
        HttpResponse answer;
        answer.neverAnswer = true;
        m_server.route("POST", kLoginPath, answer);
        LoginWindow login;
        showActive(login);
        typeCredentials(login, QStringLiteral("ann@x.com"), QStringLiteral("secret1"));
        submitWithReturn(login);
        QVERIFY(m_server.waitForRequests(kLoginPath));
        // The second key press really reaches the field, so it is the dialog that has to turn the
        // submit down.
        submitWithReturn(login);
        QTest::qWait(100);
        QCOMPARE(m_server.requestCount(kLoginPath), 1);
    }

    // A reply with a token keeps the resend count: after two resends and a
    // token that does not sign in, the next submit is resent at most four
    // times. The failure toast shows, the fields stay, the overlay goes.
    void tokenReplyKeepsTheResendCount()
    {
        // Atomic, so the handler may run on another thread than the test. It refers to these
        // locals, so its route must not be used after this function ends; init clears it before
        // the next test.
        std::atomic<int> logins{0};
        std::atomic<bool> failAll{false};
        m_server.route("POST", kLoginPath, [&](const HttpRequest &) {
            // The counter is raised before it is compared: requests 1 and 2 fail, request 3 gets
            // the token. Setting failAll later makes each further request fail.
            return (++logins <= 2 || failAll) ? HttpResponse::text(503, "busy") : tokenReply(QStringLiteral("tok-1"));
        });
        // The token is delivered, but the user record is refused, so the account model reports a
        // failed log-in.
        m_server.route("POST", kUserInfoPath, refusal(QStringLiteral("expired")));

        LoginWindow login;
        showActive(login);
        QSignalSpy rejected(&login, &QDialog::rejected);
        TestSupport::ModalAnswerer answerer([](QWidget *toast) {
            // The interval is read while the toast exists; a value of 2500 marks the one for
            // failure.
            QCOMPARE(toast->findChild<QTimer *>(QStringLiteral("closeTimer"))->interval(), 2500);
        });
        typeCredentials(login, QStringLiteral("ann@x.com"), QStringLiteral("secret1"));
        submitWithReturn(login);
        for (int sent = 1; sent <= 2; ++sent) {
            QVERIFY(m_server.waitForRequests(kLoginPath, sent));
            QTRY_VERIFY(resendTimer(login));
            // Restarted with no delay, the timer fires in the next turn of the event loop, so the
            // resend takes its normal way without the wait of a second.
            resendTimer(login)->start(0);
        }
        QTRY_COMPARE(answerer.texts, QStringList{QStringLiteral("Failed to login.")});
        QCOMPARE(answerer.seen, QStringList{QStringLiteral("AutoCloseFailedBox")});
        QTRY_VERIFY(!overlay(login)->isVisible());
        QVERIFY(login.isVisible());
        QCOMPARE(rejected.count(), 0);
        QCOMPARE(login.email(), QStringLiteral("ann@x.com"));
        QCOMPARE(pwdEdit(login)->text(), QStringLiteral("secret1"));
        // The reply wrote the remember keys before the failure.
        QCOMPARE(stored("member_remember_login_account"), QStringLiteral("ann@x.com"));

        // From here on the log-in fails as a transfer again, which makes the number of resends
        // still allowed visible.
        failAll = true;
        m_server.clearRequests();
        submitWithReturn(login);
        const QString networkError = QStringLiteral("Network error. Please try again.");
        // Seven is only an upper bound, the number a fresh count would allow. The loop ends as
        // soon as no timer is armed, which is when the error text has appeared.
        for (int sent = 1; sent <= 7; ++sent) {
            QVERIFY(m_server.waitForRequests(kLoginPath, sent));
            QTRY_VERIFY(resendTimer(login) || pwdLine(login)->text() == networkError);
            if (!resendTimer(login))
                break;
            resendTimer(login)->start(0);
        }
        QCOMPARE(pwdLine(login)->text(), networkError);
        // Six resends are allowed and two were used before the token came, so four are left: one
        // request plus four resends make five.
        QCOMPARE(m_server.requestCount(kLoginPath), 5);
    }

    void outcome_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed in") << true;
        QTest::newRow("not signed in") << false;
    }

    // The account model's answer: a modal toast ("Logged in successfully"
    // for 800 ms, then the dialog closes; "Failed to login." for 2500 ms and
    // the dialog stays).
    void outcome()
    {
        QFETCH(bool, signedIn);
        LoginWindow login;
        showActive(login);
        QSignalSpy rejected(&login, &QDialog::rejected);
        // The toast is gone once it has been answered, so its properties are noted in the callback
        // and compared afterwards.
        int interval = 0;
        bool modal = false;
        TestSupport::ModalAnswerer answerer([&](QWidget *toast) {
            interval = toast->findChild<QTimer *>(QStringLiteral("closeTimer"))->interval();
            modal = toast->isModal();
        });
        // The signal is emitted directly, without a server or a real log-in, so just the dialog's
        // reaction is tested. Its handling, toast included, is over when the emit returns, and the
        // comparisons need no waiting.
        emit User::Instance()->sTokenLoginSuccess(signedIn);
        QCOMPARE(answerer.texts,
                 QStringList{signedIn ? QStringLiteral("Logged in successfully") : QStringLiteral("Failed to login.")});
        QCOMPARE(interval, signedIn ? 800 : 2500);
        QVERIFY(modal);
        QCOMPARE(rejected.count(), signedIn ? 1 : 0);
        QCOMPARE(login.isVisible(), !signedIn);
        QVERIFY(!overlay(login)->isVisible());
    }

    // "Remember password" is written at once, by the box and by its label.
    void rememberSwitch()
    {
        config()->setRememberUserLogin(true);
        LoginWindow login;
        showActive(login);
        auto *box = child<QPushButton>(login, "rememberCheck");
        QVERIFY(box->isChecked());
        // The dialog is still open and nothing has been submitted, yet the stored value must
        // already have changed.
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(stored("member_remember_login"), QStringLiteral("0"));
        QTest::mouseClick(child(login, "rememberBtn"), Qt::LeftButton);
        QVERIFY(box->isChecked());
        QCOMPARE(stored("member_remember_login"), QStringLiteral("1"));
        QTest::mouseClick(child(login, "rememberBtn"), Qt::LeftButton);
        QCOMPARE(stored("member_remember_login"), QStringLiteral("0"));
        // Closing must not write the switch back to what it was when the dialog opened.
        login.close();
        QCOMPARE(stored("member_remember_login"), QStringLiteral("0"));

        // Off when the dialog opens: the password is not remembered.
        m_server.route("POST", kLoginPath, tokenReply(QStringLiteral("tok-2")));
        m_server.route("POST", kUserInfoPath, recordReply(QStringLiteral("ann@x.com")));
        LoginWindow again;
        // A new dialog takes the switch from the stored value, left at "0" by the first one.
        QVERIFY(!child<QPushButton>(again, "rememberCheck")->isChecked());
        showActive(again);
        TestSupport::ModalAnswerer answerer;
        typeCredentials(again, QStringLiteral("ann@x.com"), QStringLiteral("secret1"));
        submitWithReturn(again);
        QTRY_VERIFY(!again.isVisible());
        // The switch governs the password alone; the address is remembered even when it is off.
        QCOMPARE(stored("member_remember_login_account"), QStringLiteral("ann@x.com"));
        QCOMPARE(stored("member_remember_login_pwd"), QString());
    }

    void showPassword()
    {
        LoginWindow login;
        showActive(login);
        // The same button shows the password and hides it again.
        QTest::mouseClick(child(login, "loginPwdEye"), Qt::LeftButton);
        QCOMPARE(pwdEdit(login)->echoMode(), QLineEdit::Normal);
        QTest::mouseClick(child(login, "loginPwdEye"), Qt::LeftButton);
        QCOMPARE(pwdEdit(login)->echoMode(), QLineEdit::Password);
    }

    void links_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("forgot") << "loginForgetBtn";
        QTest::newRow("sign up") << "loginSignupBtn";
        QTest::newRow("close") << "closeBtn";
    }

    void links()
    {
        QFETCH(QString, link);
        LoginWindow login;
        showActive(login);
        QSignalSpy rejected(&login, &QDialog::rejected);
        // Each of the three closes the dialog in the same way. The caller learns from the two
        // flags where to go next, and with the close button both stay false.
        QTest::mouseClick(login.findChild<QWidget *>(link), Qt::LeftButton);
        QCOMPARE(rejected.count(), 1);
        QCOMPARE(login.m_bToForgetPwd, link == QLatin1String("loginForgetBtn"));
        QCOMPARE(login.m_bToSignup, link == QLatin1String("loginSignupBtn"));
        // Escape reaching the dialog does not close it.
        LoginWindow other;
        showActive(other);
        QSignalSpy otherRejected(&other, &QDialog::rejected);
        // The key goes to the dialog itself and not to a field. A plain QDialog would reject on
        // it, so the dialog has to swallow it.
        QTest::keyClick(&other, Qt::Key_Escape);
        QCOMPARE(otherRejected.count(), 0);
    }

    void languageChange()
    {
        LoginWindow login;
        showActive(login);
        QCOMPARE(child<QLabel>(login, "parseTipsLabel")->text(), QStringLiteral("Log in"));
        // Both messages are put up before the language changes, to see that renewing the texts
        // does not wipe them.
        login.checkEmail(false);
        pwdEdit(login)->setText(QStringLiteral("abc"));
        login.checkPwd();

        GermanLogin german;
        QCoreApplication::installTranslator(&german);
        // Qt posts the change to the windows. Delivering the posted events here renews the texts
        // now, without a run of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        // The texts are copied while the translation is installed and compared after its removal,
        // so a failed comparison does not leave the test with German still active.
        const QString title = child<QLabel>(login, "parseTipsLabel")->text();
        const QString button = child<QPushButton>(login, "loginBtn")->text();
        const QString forget = child<QLabel>(login, "loginForgetBtn")->text();
        const QString placeholder = emailEdit(login)->placeholderText();
        QCoreApplication::removeTranslator(&german);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);

        QCOMPARE(title, QStringLiteral("Anmelden"));
        QCOMPARE(button, QStringLiteral("Anmelden"));
        QCOMPARE(forget, QStringLiteral("Passwort vergessen >"));
        QCOMPARE(placeholder, QStringLiteral("E-Mail"));
        // The translation has no entry for either message, so the source texts are expected even
        // though they were renewed.
        QCOMPARE(emailLine(login)->text(), QStringLiteral("Please enter your email."));
        QCOMPARE(pwdLine(login)->text(), QStringLiteral("Password must be 6-18 characters."));
        QVERIFY(pwdLine(login)->isVisible());
        // Back to the source texts, "Login" now where the form said "Log in".
        QCOMPARE(child<QLabel>(login, "parseTipsLabel")->text(), QStringLiteral("Login"));
    }

    // --- the e-mail check ----------------------------------------------------------------------

    void emailCheckAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("refused") << "refused" << "This email is not registered.";
        QTest::newRow("passed") << "passed" << "";
        QTest::newRow("not JSON") << "text" << "";
        QTest::newRow("another status") << "500" << "";
        QTest::newRow("another id") << "id" << "";
        QTest::newRow("an older check") << "older" << "";
    }

    void emailCheckAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        // The same refusal body serves several rows. Sent with status 500 it must be ignored,
        // which shows that the status is examined before the body.
        const QByteArray refused = envelope(QStringLiteral("20003"), QStringLiteral("This email is not registered."));
        if (answer == QLatin1String("passed"))
            routeCheckEmail(success());
        else if (answer == QLatin1String("text"))
            routeCheckEmail(HttpResponse::text(200, "not json"));
        else if (answer == QLatin1String("500"))
            routeCheckEmail(HttpResponse::json(refused, 500));
        else if (answer == QLatin1String("older"))
            routeCheckEmail([] {
                // The lambda is called on the spot, so this routes a fixed answer that comes 100
                // ms late, not a handler. The delay keeps the checks pending while the test slips
                // in its own answer.
                HttpResponse slow = success();
                slow.delayMs = 100;
                return slow;
            }());
        else
            routeCheckEmail(HttpResponse::json(refused));

        LoginWindow login;
        showActive(login);
        // The signal carries the call's id, the HTTP status and the body. It reaches every
        // listener, so the dialog has to tell its own answers by the id.
        QSignalSpy answers(Quarrioutil::Instance(), &Quarrioutil::sPerformRemoteUrl);
        if (answer == QLatin1String("id")) {
            typeCredentials(login, QStringLiteral("ann@x.com"), QString());
            QTRY_COMPARE(answers.count(), 1);
            // The real refusal has arrived and put its text up. Clearing the line makes any
            // further reaction visible.
            emailLine(login)->clear();
            emit Quarrioutil::Instance()->sPerformRemoteUrl(answers.first().first().toInt() + 1000, 200,
                                                            QString::fromUtf8(refused));
            // The right id this time, but its answer has already been taken, so a repeat must do
            // nothing.
            emit Quarrioutil::Instance()->sPerformRemoteUrl(answers.first().first().toInt(), 200,
                                                            QString::fromUtf8(refused));
            QCOMPARE(emailLine(login)->text(), QString());
            return;
        }
        if (answer == QLatin1String("older")) {
            // Call ids count up: the two checks get the next two.
            const int before = Quarrioutil::Instance()->PerformRemoteUrl(m_server.url() + kCheckEmailPath,
                                                                         QStringLiteral("{}"), true);
            // If the extra call above got id n, these two checks get n + 1 and n + 2. The refusal
            // emitted next bears n + 1, and by then the dialog waits only for n + 2.
            typeCredentials(login, QStringLiteral("first@x.com"), QString());
            typeCredentials(login, QStringLiteral("second@x.com"), QString());
            // A refusal of the first while the second is pending.
            emit Quarrioutil::Instance()->sPerformRemoteUrl(before + 1, 200, QString::fromUtf8(refused));
            QCOMPARE(emailLine(login)->text(), QString());
            // Four signals: the answer to the extra call, the one emitted by hand, and the answers
            // to the two checks. Only the server's three appear in the request count.
            QTRY_COMPARE(answers.count(), 4);
            QCOMPARE(m_server.requestCount(kCheckEmailPath), 3);
        } else {
            typeCredentials(login, QStringLiteral("ann@x.com"), QString());
            QTRY_COMPARE(answers.count(), 1);
        }
        QCOMPARE(emailLine(login)->text(), shown);
        // Never repeated; the overlay is not touched.
        QTest::qWait(50);
        QCOMPARE(m_server.requestCount(kCheckEmailPath), answer == QLatin1String("older") ? 3 : 1);
        QVERIFY(!overlay(login)->isVisible());
    }

    // Answers, resends and transfers that come after the dialog reach
    // nothing.
    void nothingReachesAGoneDialog()
    {
        m_server.route("POST", kLoginPath, HttpResponse::text(503, "busy"));
        HttpResponse slow = success();
        // The delay keeps the e-mail check unanswered until after the dialog has been deleted.
        slow.delayMs = 200;
        routeCheckEmail(slow);

        auto *login = new LoginWindow;
        showActive(*login);
        QSignalSpy answers(Quarrioutil::Instance(), &Quarrioutil::sPerformRemoteUrl);
        typeCredentials(*login, QStringLiteral("ann@x.com"), QStringLiteral("secret1"));
        submitWithReturn(*login);
        QTRY_VERIFY(resendTimer(*login));
        // The guarded pointer turns null when the timer is destroyed, which proves that the armed
        // resend went with the dialog. A full second of waiting is not needed.
        QPointer<QTimer> timer = resendTimer(*login);
        delete login;
        QVERIFY(timer.isNull());
        // The slow answer arrives with nobody left to take it. The same id is then sent once more
        // with a refusal, and a failed log-in is reported, neither of which may reach the deleted
        // dialog.
        QTRY_COMPARE(answers.count(), 1);
        emit Quarrioutil::Instance()->sPerformRemoteUrl(answers.first().first().toInt(), 200,
                                                        QString::fromUtf8(refusal(QStringLiteral("x")).body));
        emit User::Instance()->sTokenLoginSuccess(false);
        QTest::qWait(50);
        QCOMPARE(m_server.requestCount(kLoginPath), 1);

        // A transfer still running when the dialog goes.
        HttpResponse stalled;
        stalled.neverAnswer = true;
        m_server.route("POST", kLoginPath, stalled);
        auto *waiting = new LoginWindow;
        showActive(*waiting);
        typeCredentials(*waiting, QStringLiteral("ann@x.com"), QStringLiteral("secret1"));
        submitWithReturn(*waiting);
        // Two, because the request of the first dialog is still in the list.
        QVERIFY(m_server.waitForRequests(kLoginPath, 2));
        delete waiting;
        // Gives the broken-off transfer time to report its end. The test passes if nothing of the
        // deleted dialog is used by then.
        QTest::qWait(50);
    }

    // --- end to end ---------------------------------------------------------------------------------

    // The development server's ready-made account, typed in and sent with
    // the Login button: the account model signs in.
    void readyMadeAccountLogsIn()
    {
        // Removes the passing e-mail check put in by init, so that the answers come from the
        // development server's own routes.
        m_server.clearRoutes();
        installDevServerAccountRoutes(m_server);
        LoginWindow login;
        showActive(login);
        QSignalSpy rejected(&login, &QDialog::rejected);
        TestSupport::ModalAnswerer answerer;
        typeCredentials(login, DevServerAccounts::readyMadeEmail(), DevServerAccounts::readyMadePassword());
        // The check is sent on leaving the e-mail field. Waiting for it before the click makes
        // sure that it really takes part in the run.
        QTRY_COMPARE(m_server.requestCount(kCheckEmailPath), 1);
        QTest::mouseClick(child(login, "loginBtn"), Qt::LeftButton);
        QTRY_COMPARE(rejected.count(), 1);
        QCOMPARE(answerer.texts, QStringList{QStringLiteral("Logged in successfully")});
        QCOMPARE(emailLine(login)->text(), QString());
        User *user = User::Instance();
        QCOMPARE(user->accountState(), 2);
        // The address comes from the model and not from the dialog, so the user record was fetched
        // and taken over.
        QCOMPARE(user->email(), DevServerAccounts::readyMadeEmail());
        // A successful log-in adds the address to the list that the next dialog offers.
        QVERIFY(Database::Instance()->allLoginEmailList().contains(DevServerAccounts::readyMadeEmail()));
        QCOMPARE(stored("member_remember_login_account"), DevServerAccounts::readyMadeEmail());
        QVERIFY(!capturedLog().contains(DevServerAccounts::readyMadePassword()));
    }
};

// The class is declared in a source file, so the code that moc makes for it has to be included
// below the class, as the next line does.
SONGVANE_TEST_MAIN(TestLoginWindow)
#include "tst_loginwindow.moc"
