// The sign-up dialog against a loopback account server, with the real
// configuration store and transport: the field checks and the address
// pattern, what the e-mail check and the registration carry, the resends and
// the time limit, the success steps and the log.
#include "account/AccountProtocol.h"
#include "account/SignupWindow.h"
#include "account/User.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"
#include "tests/support/AccountReplies.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/ClientConfigReply.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "widgets/LoadingWd.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>

#include <algorithm>
#include <QTimer>

#include <memory>

namespace {

const QString kCheckPath = QStringLiteral("/api/win/songvane/checkEmail");
const QString kRegisterPath = QStringLiteral("/api/win/songvane/register");
const QString kUserInfoPath = QStringLiteral("/api/win/songvane/getUserInfo");
const QString kNetworkError = QStringLiteral("Network error. Please try again.");

HttpResponse envelope(const QString &error, const QString &msg, const QJsonObject &data = QJsonObject())
{
    return HttpResponse::json(
        QJsonDocument(QJsonObject{{QStringLiteral("code"), QJsonObject{{QStringLiteral("error"), error},
                                                                       {QStringLiteral("msg"), msg}}},
                                  {QStringLiteral("data"), data}})
            .toJson(QJsonDocument::Compact));
}

HttpResponse tokenReply(const QString &token)
{
    return envelope(QStringLiteral("00000"), QStringLiteral("success"),
                    token.isNull() ? QJsonObject() : QJsonObject{{QStringLiteral("token"), token}});
}

// The dialog's parts by object name.
QLineEdit *edit(SignupWindow &dialog, const char *name)
{
    return dialog.findChild<QLineEdit *>(QLatin1String(name));
}

QString line(SignupWindow &dialog, const char *name)
{
    return dialog.findChild<QLabel *>(QLatin1String(name))->text();
}

void fill(SignupWindow &dialog, const QString &email, const QString &pwd, const QString &name)
{
    edit(dialog, "signupEmailEdit")->setText(email);
    edit(dialog, "signupPwdEdit")->setText(pwd);
    edit(dialog, "signupNameEdit")->setText(name);
}

bool loadingShown(SignupWindow &dialog)
{
    // Shown over the form, whether or not the dialog itself is on screen.
    return !dialog.findChild<LoadingWd *>()->isHidden();
}

} // namespace

class TestSignupWindow : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;

    // Every request of the transport has been answered.
    static bool transportIdle()
    {
        const QList<QNetworkReply *> replies = Quarrioutil::Instance()->findChildren<QNetworkReply *>();
        return std::none_of(replies.begin(), replies.end(), [](QNetworkReply *reply) { return reply->isRunning(); });
    }

    // Sends one submit and waits until the server has seen `registrations`
    // registration requests in all.
    void waitForRegistrations(int registrations)
    {
        QVERIFY(m_server.waitForRequests(kRegisterPath, registrations, 10000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QVERIFY(m_server.listen(true));
        Endpoints::setAllOrigins(m_server.url());
        LRCUrlConfig::Instance()->parseConfig(clientConfigReply(QJsonObject{
            {QStringLiteral("checkEmail"), QStringLiteral("/win/songvane/checkEmail")},
            {QStringLiteral("registerUser"), QStringLiteral("/win/songvane/register")},
            {QStringLiteral("getUserInfo"), QStringLiteral("/win/songvane/getUserInfo")},
            {QStringLiteral("argSite"), 18},
            {QStringLiteral("argProduct"), 1},
            {QStringLiteral("argPlatformMac"), 2}}));
        QCOMPARE(LRCUrlConfig::Instance()->registerUser(), m_server.url() + kRegisterPath);

        FakeQuarrioLibrary::instance().reset();
        Quarrioutil::setLibraryFunctions(&FakeQuarrioLibrary::instance().table());
        new Quarrioutil(this);
        User::Waits waits;
        waits.announceState = 20;
        waits.userInfoRetry = 10;
        User::setWaits(waits);
        installLogCapture();
    }

    void cleanupTestCase()
    {
        removeLogCapture();
        User::DeleteInstance();
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void init()
    {
        // The transport's answers to an earlier test (a check sent with a
        // submit whose dialog closed on the registration's answer) come
        // before this one's spies: they count only what this test causes.
        QTRY_VERIFY_WITH_TIMEOUT(transportIdle(), 60000);
        m_server.clearRoutes();
        m_server.clearRequests();
        m_server.route("POST", kCheckPath, envelope(QStringLiteral("00000"), QStringLiteral("success")));
        m_server.route("POST", kUserInfoPath, envelope(QStringLiteral("20002"), QStringLiteral("unknown token")));
        AccountProtocol::setRequestBoundMs(0);
        Config *config = Config::Instance();
        config->setRememberUserLogin(false);
        config->setRememberUserAccount(QString());
        config->setRememberUserPwd(QString());
        config->setAccountToken(QString());
        clearCapturedLog();
    }

    // A test's sign-in may still retry its user-info request (the server
    // refuses the token); it ends with the test and reaches no later one.
    void cleanup() { User::DeleteInstance(); }

    // The form, its window and its keys.
    // Destroyed while shown with the focus in a field: the field's focus-out
    // on the way out reaches no form that is gone (seen under valgrind).
    void destroyedWhileFocused()
    {
        auto dialog = std::make_unique<SignupWindow>();
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("signupPwdEdit"));
        QVERIFY(field);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        dialog.reset();
    }

    void formAndWindow()
    {
        SignupWindow dialog;
        // The base dialog's frameless dialog with the bits of Qt::Popup added:
        // a frameless tool window.
        QCOMPARE(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dialog.findChild<QFrame *>(QStringLiteral("baseMainFrame"))->size(), QSize(416, 476));
        auto *close = dialog.findChild<QPushButton *>(QStringLiteral("closeBtn"));
        QCOMPARE(close->geometry(), QRect(20, 20, 12, 12));
        QCOMPARE(dialog.findChild<QTimer *>(QStringLiteral("signupRestyleTimer"))->interval(), 10);
        QCOMPARE(edit(dialog, "signupEmailEdit")->placeholderText(), QStringLiteral("Email"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("signupBtn"))->text(), QStringLiteral("Sign up for Free"));

        // The eye shows and hides the password.
        QLineEdit *pwd = edit(dialog, "signupPwdEdit");
        QCOMPARE(pwd->echoMode(), QLineEdit::Password);
        auto *eye = dialog.findChild<QPushButton *>(QStringLiteral("loginPwdEye"));
        QCOMPARE(eye->parentWidget(), pwd);
        eye->click();
        QCOMPARE(pwd->echoMode(), QLineEdit::Normal);
        eye->click();
        QCOMPARE(pwd->echoMode(), QLineEdit::Password);

        // Escape reaching the dialog does not close it; the close button does.
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        close->click();
        QCOMPARE(rejected.count(), 1);
        QVERIFY(!dialog.m_bToLogin);
    }

    void emailPattern_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("dot before the @") << "ann.lee@x.com" << false;
        QTest::newRow("three labels") << "annlee@mail.example.com" << true;
        QTest::newRow("two labels") << "Ann2@x.co" << true;
        QTest::newRow("leading blank, read as typed") << " ann@x.com" << false;
        QTest::newRow("trailing blank") << "ann@x.com " << false;
        QTest::newRow("one label") << "ann@ab" << false;
        QTest::newRow("CJK ideographs before the @") << QString::fromUtf8("\xe6\x9d\x8e\xe5\xb0\x8f\xe9\xbe\x99@x.com")
                                                     << true;
        QTest::newRow("plus before the @") << "ann+1@x.com" << false;
        QTest::newRow("emoji before the @") << QString::fromUtf8("\xf0\x9f\x98\x80@x.com") << false;
        QTest::newRow("backslash before the @") << "an\\n@x.com" << false;
        // The "." between labels matches any character.
        QTest::newRow("any character between labels") << "ann@x\\com" << true;
        QTest::newRow("300 letters before the @") << QString(300, QLatin1Char('a')) + "@example.org" << true;
    }

    // The address pattern, and the message of a refused address.
    void emailPattern()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        SignupWindow dialog;
        QCOMPARE(dialog.isValidEmail(typed), accepted);
        edit(dialog, "signupEmailEdit")->setText(typed);
        QCOMPARE(dialog.checkEmail(false), accepted);
        QCOMPARE(line(dialog, "signupEmailLabel"),
                 accepted ? QString() : QStringLiteral("Please enter a valid email address."));
    }

    void submitChecksEveryField_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("messages");   // e-mail, password, name lines
        QTest::addColumn<bool>("checkSent");
        const QString valid = QStringLiteral("ann@example.org");
        QTest::newRow("empty password") << valid << "" << "Ann" << QStringList{"", "Please enter your password.", ""}
                                        << true;
        QTest::newRow("all empty") << "" << "" << ""
                                   << QStringList{"Please enter your email.", "Please enter your password.",
                                                  "Please enter your name."}
                                   << false;
        QTest::newRow("bad address, short password, no name")
            << "ann.lee@x.com" << "12345" << ""
            << QStringList{"Please enter a valid email address.", "Password must be 6-18 characters.",
                           "Please enter your name."}
            << false;
        QTest::newRow("19 characters") << valid << QString(19, QLatin1Char('p')) << "Ann"
                                       << QStringList{"", "Password must be 6-18 characters.", ""} << true;
    }

    // Every failing field shows its message at once; a valid address is
    // still checked, and nothing is registered.
    void submitChecksEveryField()
    {
        QFETCH(QString, email);
        QFETCH(QString, pwd);
        QFETCH(QString, name);
        QFETCH(QStringList, messages);
        QFETCH(bool, checkSent);
        m_server.route("POST", kRegisterPath, tokenReply(QStringLiteral("never")));
        SignupWindow dialog;
        fill(dialog, email, pwd, name);
        dialog.onSignupBtnClicked();
        QCOMPARE((QStringList{line(dialog, "signupEmailLabel"), line(dialog, "signupPwdLabel"),
                              line(dialog, "signupNameLabel")}),
                 messages);
        QVERIFY(!loadingShown(dialog));
        if (checkSent) {
            QVERIFY(m_server.waitForRequests(kCheckPath, 1, 10000));
            QCOMPARE(bodyOf(m_server.requests(kCheckPath).first()).value("email").toString(), email);
        }
        // Whatever was sent has been answered, the server has seen it.
        QTRY_VERIFY_WITH_TIMEOUT(transportIdle(), 60000);
        QCOMPARE(m_server.requestCount(kCheckPath), checkSent ? 1 : 0);
        QCOMPARE(m_server.requestCount(kRegisterPath), 0);
    }

    void focusRunsTheFieldCheck()
    {
        SignupWindow dialog;
        dialog.onSignupPwdEditFocusOut();
        QCOMPARE(line(dialog, "signupPwdLabel"), QStringLiteral("Please enter your password."));
        dialog.onSignupNameEditFocusOut();
        QCOMPARE(line(dialog, "signupNameLabel"), QStringLiteral("Please enter your name."));
        // Focus in clears that field's line only.
        dialog.onSignupPwdEditFocusIn();
        QCOMPARE(line(dialog, "signupPwdLabel"), QString());
        QCOMPARE(line(dialog, "signupNameLabel"), QStringLiteral("Please enter your name."));
        edit(dialog, "signupEmailEdit")->setText(QStringLiteral("ann@example.org"));
        dialog.onSignupEmailEditFocusOut();
        QVERIFY(m_server.waitForRequests(kCheckPath, 1, 10000));
    }

    void requestBodies_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sentEmail");
        QTest::addColumn<QString>("sentPwd");
        QTest::addColumn<QString>("sentName");
        QTest::newRow("quotes in every field") << "ann@x\"com" << "pa\"ss wo\"rd" << "  \"Ann\"   Lee "
                                               << "ann@xcom" << "pass word" << "Ann Lee";
        QTest::newRow("backslashes stay") << "ann@x\\com" << "back\\slash" << "a\\b"
                                          << "ann@x\\com" << "back\\slash" << "a\\b";
        QTest::newRow("a name of blanks, inner blank runs")
            << "ann@example.org" << "  abc   def " << "    " << "ann@example.org" << "abc def" << "";
        QTest::newRow("a password of six blanks") << "ann@example.org" << "      " << "Ann"
                                                  << "ann@example.org" << "" << "Ann";
        const QString longAddress = QString(300, QLatin1Char('a')) + "@example.org";
        QTest::newRow("300 letters before the @") << longAddress << "secret1" << QString::fromUtf8("Zo\xc3\xab")
                                                  << longAddress << "secret1" << QString::fromUtf8("Zo\xc3\xab");
    }

    // The check carries the address as typed, the registration the cleaned
    // texts; both are valid JSON whatever was typed.
    void requestBodies()
    {
        QFETCH(QString, email);
        QFETCH(QString, pwd);
        QFETCH(QString, name);
        QFETCH(QString, sentEmail);
        QFETCH(QString, sentPwd);
        QFETCH(QString, sentName);
        m_server.route("POST", kRegisterPath, envelope(QStringLiteral("20004"), QStringLiteral("taken")));
        SignupWindow dialog;
        fill(dialog, email, pwd, name);
        dialog.onSignupBtnClicked();
        QVERIFY(loadingShown(dialog));
        waitForRegistrations(1);
        QVERIFY(m_server.waitForRequests(kCheckPath, 1, 10000));

        const QJsonObject check = bodyOf(m_server.requests(kCheckPath).first());
        QCOMPARE(check, (QJsonObject{{"email", email}, {"site", 18}, {"action", "store"}}));
        const QJsonObject registration = bodyOf(m_server.requests(kRegisterPath).first());
        QCOMPARE(registration, (QJsonObject{{"email", sentEmail},
                                            {"username", sentName},
                                            {"lastname", ""},
                                            {"password", sentPwd},
                                            {"site", 18},
                                            {"product", 1},
                                            {"platform", 2}}));
        QTRY_COMPARE(line(dialog, "signupNameLabel"), QStringLiteral("taken"));
    }

    void failedTransfers_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("HTTP 500") << "500";
        QTest::newRow("not JSON") << "not JSON";
        QTest::newRow("a JSON array") << "array";
        QTest::newRow("a server that never answers") << "silent";
    }

    // Seven requests back to back, then the network error on the name line;
    // a later submit counts from 0 again.
    void failedTransfers()
    {
        QFETCH(QString, failure);
        // A JSON array is no reply object.
        HttpResponse response = HttpResponse::json("[]");
        if (failure == QLatin1String("500")) {
            response = envelope(QStringLiteral("00000"), QStringLiteral("ok"));
            response.status = 500;
        }
        if (failure == QLatin1String("not JSON"))
            response = HttpResponse::text(200, "<html>busy</html>");
        if (failure == QLatin1String("silent"))
            response.neverAnswer = true;
        m_server.route("POST", kRegisterPath, response);
        // A silent server is ended by the request's bound, shortened here.
        // The transfers are counted as the dialog's transport answers them:
        // with so short a bound a request may be given up before it reaches
        // the server, so the server's count says nothing there.
        const bool silent = failure == QLatin1String("silent");
        if (silent)
            AccountProtocol::setRequestBoundMs(100);
        QSignalSpy answers(Quarrioutil::Instance(), &Quarrioutil::sPerformRemoteUrl);
        // The sign-up's own transfers: every submit first checks the e-mail
        // address, one transfer answered once, whatever its answer (with the
        // shortened bound a slow run may give it up too).
        const auto registerAnswers = [&answers](int submits) { return answers.count() - submits; };

        SignupWindow dialog;
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        fill(dialog, QStringLiteral("ann@example.org"), QStringLiteral("secret1"), QStringLiteral("Ann"));
        for (int round = 1; round <= 2; ++round) {
            dialog.onSignupBtnClicked();
            QVERIFY(loadingShown(dialog));
            QTRY_COMPARE_WITH_TIMEOUT(line(dialog, "signupNameLabel"), kNetworkError, 30000);
            QCOMPARE(registerAnswers(round), 7 * round);
            if (!silent)
                QCOMPARE(m_server.requestCount(kRegisterPath), 7 * round);
            QVERIFY(!loadingShown(dialog));
            QVERIFY(rejected.isEmpty());
        }
        // Nothing further once the message is shown: a resend would be
        // sent as the last answer came, and answered too.
        QTRY_VERIFY_WITH_TIMEOUT(transportIdle(), 60000);
        QCOMPARE(registerAnswers(2), 14);
        if (!silent)
            QCOMPARE(m_server.requestCount(kRegisterPath), 14);
        QCOMPARE(line(dialog, "signupNameLabel"), kNetworkError);
    }

    // A refusal shows the server's message as received and starts the
    // resend count again.
    void refusalShowsTheServersMessage()
    {
        const QString message = QString::fromUtf8("Adresse d\xc3\xa9j\xc3\xa0 prise \xe2\x80\x94 \xe7\x99\xbb\xe9\x8c\xb2\xe6\xb8\x88");
        const auto calls = std::make_shared<QAtomicInt>(0);
        m_server.route("POST", kRegisterPath, [calls, message](const HttpRequest &) {
            if (calls->fetchAndAddOrdered(1) < 3)
                return HttpResponse::text(500, "busy");
            return envelope(QStringLiteral("20004"), message);
        });
        SignupWindow dialog;
        fill(dialog, QStringLiteral("ann@example.org"), QStringLiteral("secret1"), QStringLiteral("Ann"));
        dialog.onSignupBtnClicked();
        QTRY_COMPARE_WITH_TIMEOUT(line(dialog, "signupNameLabel"), message, 10000);
        QVERIFY(!loadingShown(dialog));
        QCOMPARE(m_server.requestCount(kRegisterPath), 4);
        QVERIFY(analyticsEvents().contains(QStringLiteral("user_sign_up_20004")));

        // Seven transfers again, not four.
        m_server.route("POST", kRegisterPath, HttpResponse::text(500, "busy"));
        dialog.onSignupBtnClicked();
        QTRY_COMPARE_WITH_TIMEOUT(line(dialog, "signupNameLabel"), kNetworkError, 10000);
        QCOMPARE(m_server.requestCount(kRegisterPath), 4 + 7);
    }

    // After a resend, an answer under the earlier call id is ignored.
    void answerUnderAnOlderIdIsIgnored()
    {
        const auto calls = std::make_shared<QAtomicInt>(0);
        m_server.route("POST", kRegisterPath, [calls](const HttpRequest &) {
            if (calls->fetchAndAddOrdered(1) == 0)
                return HttpResponse::text(500, "busy");
            HttpResponse later = tokenReply(QStringLiteral("real-token"));
            later.delayMs = 300;
            return later;
        });
        QList<int> failedIds;
        QObject listener;
        connect(Quarrioutil::Instance(), &Quarrioutil::sPerformRemoteUrl, &listener,
                [&failedIds](int id, int httperror, const QString &) {
                    if (httperror == 500)
                        failedIds << id;
                });
        TestSupport::ModalAnswerer toasts;
        QSignalSpy tokens(User::Instance(), &User::sUseUserToken);
        SignupWindow dialog;
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        fill(dialog, QStringLiteral("ann@example.org"), QStringLiteral("secret1"), QStringLiteral("Ann"));
        dialog.onSignupBtnClicked();
        QTRY_COMPARE_WITH_TIMEOUT(failedIds.size(), 1, 10000);

        // A success under the old id, while the resend is out.
        emit Quarrioutil::Instance()->sPerformRemoteUrl(
            failedIds.first(), 200, QString::fromUtf8(tokenReply(QStringLiteral("old-token")).body));
        QVERIFY(toasts.seen.isEmpty());
        QVERIFY(rejected.isEmpty());
        QVERIFY(tokens.isEmpty());
        QVERIFY(loadingShown(dialog));

        QTRY_COMPARE_WITH_TIMEOUT(rejected.count(), 1, 10000);
        QCOMPARE(tokens.count(), 1);
        QCOMPARE(tokens.at(0).at(0).toString(), QStringLiteral("real-token"));
        QCOMPARE(toasts.seen, QStringList{"AutoCloseMessageBox"});
    }

    void success_data()
    {
        QTest::addColumn<bool>("rememberLogin");
        QTest::addColumn<QString>("token");
        QTest::newRow("remember password on") << true << "new-token";
        QTest::newRow("remember password off") << false << "new-token";
    }

    // The new account is signed in and remembered, the toast shows for
    // 800 ms, and only then does the dialog close.
    void success()
    {
        QFETCH(bool, rememberLogin);
        QFETCH(QString, token);
        m_server.route("POST", kRegisterPath, tokenReply(token));
        Config *config = Config::Instance();
        config->setRememberUserLogin(rememberLogin);
        config->setAccountToken(QStringLiteral("before"));
        const int events = analyticsEvents().count(QStringLiteral("user_sign_up_00000"));
        QSignalSpy tokens(User::Instance(), &User::sUseUserToken);

        SignupWindow dialog;
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        int toastMs = 0;
        bool openUnderToast = false;
        bool loadingUnderToast = true;
        TestSupport::ModalAnswerer toasts([&](QWidget *toast) {
            toastMs = toast->findChild<QTimer *>(QStringLiteral("closeTimer"))->interval();
            openUnderToast = rejected.isEmpty();
            loadingUnderToast = loadingShown(dialog);
        });
        fill(dialog, QStringLiteral("new@example.org"), QStringLiteral("  new secret "), QStringLiteral("New"));
        dialog.onSignupBtnClicked();
        QTRY_COMPARE_WITH_TIMEOUT(rejected.count(), 1, 10000);

        QCOMPARE(toasts.seen, QStringList{"AutoCloseMessageBox"});
        QCOMPARE(toasts.texts, QStringList{"Sign up successfully."});
        QCOMPARE(toastMs, 800);
        QVERIFY(openUnderToast);
        QVERIFY(!loadingUnderToast);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.m_bToLogin);
        QCOMPARE(dialog.m_registeredEmail, QStringLiteral("new@example.org"));

        QCOMPARE(tokens.count(), 1);
        QCOMPARE(tokens.at(0).at(0).toString(), token);
        QCOMPARE(config->getAccountToken(), token);
        QCOMPARE(config->getRememberUserAccount(), QStringLiteral("new@example.org"));
        QCOMPARE(config->getRememberUserPwd(), rememberLogin ? QStringLiteral("new secret") : QString());
        QCOMPARE(analyticsEvents().count(QStringLiteral("user_sign_up_00000")), events + 1);
        QCOMPARE(m_server.requestCount(kRegisterPath), 1);
    }

    // A success that carries no token signs nobody in: the stored token
    // stays and no user-info request goes out; the log-in failure toast
    // shows and the user goes on to the log-in dialog with the new address,
    // which is remembered as a success remembers it.
    void successWithoutAToken()
    {
        m_server.route("POST", kRegisterPath, tokenReply(QString()));
        Config *config = Config::Instance();
        config->setRememberUserLogin(true);
        config->setAccountToken(QStringLiteral("before"));
        QSignalSpy tokens(User::Instance(), &User::sUseUserToken);

        SignupWindow dialog;
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        bool loadingUnderToast = true;
        TestSupport::ModalAnswerer toasts([&](QWidget *) { loadingUnderToast = loadingShown(dialog); });
        fill(dialog, QStringLiteral("new@example.org"), QStringLiteral("secret1"), QStringLiteral("New"));
        dialog.onSignupBtnClicked();
        QTRY_COMPARE_WITH_TIMEOUT(rejected.count(), 1, 10000);

        QCOMPARE(toasts.seen, QStringList{"AutoCloseFailedBox"});
        QCOMPARE(toasts.texts, QStringList{"Failed to login."});
        QVERIFY(!loadingUnderToast);
        QVERIFY(tokens.isEmpty());
        QCOMPARE(config->getAccountToken(), QStringLiteral("before"));
        QVERIFY(dialog.m_bToLogin);
        QCOMPARE(dialog.email(), QStringLiteral("new@example.org"));
        QCOMPARE(config->getRememberUserAccount(), QStringLiteral("new@example.org"));
        QCOMPARE(config->getRememberUserPwd(), QStringLiteral("secret1"));
        QCOMPARE(m_server.requestCount(kRegisterPath), 1);
    }

    // The server may take the registration before the check sent with the
    // submit and then refuse the address as taken: that answer, and checks
    // of fields losing focus afterwards, do not show under the success.
    void successIsNotContradictedByTheEmailCheck()
    {
        HttpResponse taken = envelope(QStringLiteral("20004"), QStringLiteral("This email is already registered."));
        taken.delayMs = 200;
        m_server.route("POST", kCheckPath, taken);
        m_server.route("POST", kRegisterPath, tokenReply(QStringLiteral("new-token")));
        QSignalSpy answers(Quarrioutil::Instance(), &Quarrioutil::sPerformRemoteUrl);
        TestSupport::ModalAnswerer toasts;
        SignupWindow dialog;
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        fill(dialog, QStringLiteral("new@example.org"), QStringLiteral("secret1"), QStringLiteral("New"));
        dialog.onSignupBtnClicked();
        QTRY_COMPARE_WITH_TIMEOUT(rejected.count(), 1, 10000);
        // The registration's answer, then the check's.
        QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 2, 10000);
        QCOMPARE(line(dialog, "signupEmailLabel"), QString());
        // A check would be sent at once, as the field loses its focus.
        dialog.onSignupEmailEditFocusOut();
        QVERIFY(transportIdle());
        QCOMPARE(m_server.requestCount(kCheckPath), 1);
        QCOMPARE(dialog.m_registeredEmail, QStringLiteral("new@example.org"));
    }

    void emailCheckAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        const QString nonAscii = QString::fromUtf8("\xe3\x81\x93\xe3\x81\xae\xe3\x82\xa2\xe3\x83\x89\xe3\x83\xac\xe3\x82\xb9 d\xc3\xa9j\xc3\xa0");
        QTest::newRow("taken") << 200 << envelope("20004", "This email is already registered.").body
                               << "This email is already registered.";
        QTest::newRow("non-ASCII message") << 200 << envelope("20004", nonAscii).body << nonAscii;
        QTest::newRow("free") << 200 << envelope("00000", "ok").body << "";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "";
        QTest::newRow("refusal with HTTP 500") << 500 << envelope("20004", "taken").body << "";
        QTest::newRow("a number as the code") << 200 << QByteArray("{\"code\":{\"error\":0,\"msg\":\"zero\"}}")
                                              << "zero";
    }

    // Only a 200 answer that is a JSON object and refuses the address shows
    // its message; nothing else changes.
    void emailCheckAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        m_server.route("POST", kCheckPath, HttpResponse::text(status, body, "application/json"));
        QSignalSpy answers(Quarrioutil::Instance(), &Quarrioutil::sPerformRemoteUrl);
        SignupWindow dialog;
        edit(dialog, "signupEmailEdit")->setText(QStringLiteral("ann@example.org"));
        dialog.onSignupEmailEditFocusOut();
        QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 1, 10000);
        QCOMPARE(line(dialog, "signupEmailLabel"), shown);
        QVERIFY(!loadingShown(dialog));
        QCOMPARE(m_server.requestCount(kCheckPath), 1);
        QCOMPARE(m_server.requestCount(kRegisterPath), 0);
    }

    // The log carries the tags, never the password or the token.
    void logLinesHideSecrets()
    {
        m_server.route("POST", kRegisterPath, tokenReply(QStringLiteral("tok-1234567890")));
        TestSupport::ModalAnswerer toasts;
        SignupWindow dialog;
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        fill(dialog, QStringLiteral("log@example.org"), QStringLiteral("hush-hush"), QStringLiteral("Log"));
        dialog.onSignupEmailEditFocusOut();
        QTRY_VERIFY(capturedLog().contains(QLatin1String("[Check Email]")));
        dialog.onSignupBtnClicked();
        QTRY_COMPARE_WITH_TIMEOUT(rejected.count(), 1, 10000);
        const QString log = capturedLog();
        QVERIFY(log.contains(QLatin1String("[Register]")));
        QVERIFY(!log.contains(QLatin1String("tok-1234567890")));
        QVERIFY(!log.contains(QLatin1String("hush-hush")));
    }

    // A language change sets the texts again and keeps the messages.
    void languageChangeKeepsMessages()
    {
        SignupWindow dialog;
        dialog.onSignupBtnClicked();
        edit(dialog, "signupEmailEdit")->setPlaceholderText(QString());
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&dialog, &change);
        QCOMPARE(edit(dialog, "signupEmailEdit")->placeholderText(), QStringLiteral("Email"));
        QCOMPARE(line(dialog, "signupEmailLabel"), QStringLiteral("Please enter your email."));
        QCOMPARE(line(dialog, "signupPwdLabel"), QStringLiteral("Please enter your password."));
        QCOMPARE(line(dialog, "signupNameLabel"), QStringLiteral("Please enter your name."));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("signupToLoginBtn"))->text(),
                 QStringLiteral("Already have an account? Log in >"));
    }
};

SONGVANE_TEST_MAIN(TestSignupWindow)
#include "tst_signupwindow.moc"
