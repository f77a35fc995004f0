// The two password-notice dialogs, the set-password dialog
// (ActivateAccountWindow) and the default-password dialog
// (ChangeDefaultPasswordWindow), against a loopback account server with the
// real configuration store and transport: their forms, what the
// set-password request carries, the checks, the resends and the time limit,
// which answers count, the success steps and the log.
#include "account/AccountProtocol.h"
#include "account/ActivateAccountWindow.h"
#include "account/ChangeDefaultPasswordWindow.h"
#include "account/User.h"
#include "core/AppColor.h"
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

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

namespace {

const QString kSetPasswordPath = QStringLiteral("/api/win/songvane/setPassword");
const QString kLoginPath = QStringLiteral("/api/win/songvane/login");
const QString kUserInfoPath = QStringLiteral("/api/win/songvane/getUserInfo");
const QString kNetworkError = QStringLiteral("Network error. Please try again.");
const QString kEnterPassword = QStringLiteral("Please enter your password.");
const QString kPasswordLength = QStringLiteral("Password must be 6-18 characters.");
const QString kNoticeEmail = QStringLiteral("notice@example.org");

HttpResponse done()
{
    return accountReply(QStringLiteral("00000"), QStringLiteral("success"));
}

// One of the two dialogs, driven through what both have: a password typed
// (into both fields of the default-password dialog), the submit, Return in
// the last field, and the line where answers show.
class NoticeDialog
{
public:
    explicit NoticeDialog(const QString &kind)
        : m_kind(kind)
    {
        if (isSetPassword())
            m_dialog.reset(new ActivateAccountWindow);
        else
            m_dialog.reset(new ChangeDefaultPasswordWindow);
    }

    bool isSetPassword() const { return m_kind == QLatin1String("set password"); }
    QDialog *dialog() const { return m_dialog.get(); }

    QLineEdit *edit(const char *name) const { return m_dialog->findChild<QLineEdit *>(QLatin1String(name)); }
    QString line(const char *name) const { return m_dialog->findChild<QLabel *>(QLatin1String(name))->text(); }
    QPushButton *button(const char *name) const
    {
        return m_dialog->findChild<QPushButton *>(QLatin1String(name));
    }

    void type(const QString &pwd)
    {
        if (isSetPassword()) {
            edit("activatePwdEdit")->setText(pwd);
        } else {
            edit("changePwdEdit")->setText(pwd);
            edit("changePwd2Edit")->setText(pwd);
        }
    }
    void submit() { button(isSetPassword() ? "activateNextBtn" : "submitBtn")->click(); }
    // Return in the field the user typed last; it is the submit.
    void pressReturn()
    {
        QTest::keyClick(edit(isSetPassword() ? "activatePwdEdit" : "changePwd2Edit"), Qt::Key_Return);
    }
    // Where a refusal and the network message show.
    QString answerLine() const { return line(isSetPassword() ? "activatePwdLabel" : "changePwd2Label"); }
    QString successToast() const
    {
        return isSetPassword() ? QStringLiteral("Set successfully.") : QStringLiteral("Changed successfully.");
    }
    bool loadingShown() const { return !m_dialog->findChild<LoadingWd *>()->isHidden(); }

private:
    QString m_kind;
    std::unique_ptr<QDialog> m_dialog;
};

void addKinds()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("set password") << "set password";
    QTest::newRow("default password") << "default password";
}

} // namespace

class TestPasswordNoticeDialogs : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;

    // The remembered log-in, the switch and the notice, in one list.
    static QStringList remembered()
    {
        Config *config = Config::Instance();
        return {config->getRememberUserAccount(), config->getRememberUserPwd(),
                config->getRememberUserLogin() ? QStringLiteral("1") : QStringLiteral("0"),
                config->getRegisterPwdNotice()};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QVERIFY(m_server.listen(true));
        Endpoints::setAllOrigins(m_server.url());
        LRCUrlConfig::Instance()->parseConfig(clientConfigReply(QJsonObject{
            {QStringLiteral("setPassword"), QStringLiteral("/win/songvane/setPassword")},
            {QStringLiteral("login"), QStringLiteral("/win/songvane/login")},
            {QStringLiteral("getUserInfo"), QStringLiteral("/win/songvane/getUserInfo")},
            {QStringLiteral("argSite"), 18},
            {QStringLiteral("argProduct"), 1},
            {QStringLiteral("argPlatformMac"), 2}}));
        QCOMPARE(LRCUrlConfig::Instance()->setPassword(), m_server.url() + kSetPasswordPath);

        FakeQuarrioLibrary::instance().reset();
        Quarrioutil::setLibraryFunctions(&FakeQuarrioLibrary::instance().table());
        new Quarrioutil(this);
        User::Waits waits;
        waits.announceState = 20;
        waits.userInfoRetry = 10;
        waits.loginRetry = 10;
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
        m_server.clearRoutes();
        m_server.clearRequests();
        // The background log-in after a success is taken; the user info of
        // its token is refused, which ends the account model's part.
        m_server.route("POST", kLoginPath,
                       HttpResponse::json(R"({"code":{"error":"00000","msg":"ok"},"data":{"token":"tok"}})"));
        m_server.route("POST", kUserInfoPath, accountReply(QStringLiteral("20002"), QStringLiteral("unknown token")));
        AccountProtocol::setRequestBoundMs(0);
        Config *config = Config::Instance();
        config->setRegisterEmail(kNoticeEmail);
        config->setRegisterPwdNotice(QStringLiteral("password"));
        config->setAccountEmail(QString());
        config->setRememberUserLogin(false);
        config->setRememberUserAccount(QStringLiteral("before@example.org"));
        config->setRememberUserPwd(QStringLiteral("before-pwd"));
        clearCapturedLog();
    }

    void formAndWindow_data() { addKinds(); }

    // The window, the form, the eyes and the keys of each dialog.
    void formAndWindow()
    {
        QFETCH(QString, kind);
        NoticeDialog notice(kind);
        QDialog *dialog = notice.dialog();
        // The base dialog's frameless dialog with the bits of Qt::Popup added:
        // a frameless tool window.
        QCOMPARE(dialog->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(dialog->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!dialog->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(dialog->findChild<QFrame *>(QStringLiteral("baseMainFrame"))->size(), QSize(650, 409));
        QCOMPARE(notice.button("closeBtn")->geometry(), QRect(20, 20, 12, 12));
        // The picture beside the fields is one of ours.
        QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("label_2"))->pixmap(Qt::ReturnByValue).isNull());

        const QString restyle = notice.isSetPassword() ? QStringLiteral("activateRestyleTimer")
                                                       : QStringLiteral("changeDefaultRestyleTimer");
        QCOMPARE(dialog->findChild<QTimer *>(restyle)->interval(), 10);
        const QString buttonStyle = dialog->findChild<QWidget *>(QStringLiteral("widget_5"))->styleSheet();
        if (notice.isSetPassword()) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Activate Your Account"));
            QCOMPARE(notice.button("activateNextBtn")->text(), QStringLiteral("Next"));
            QVERIFY(buttonStyle.contains(QLatin1String("background: rgba(28, 141, 252, 1)")));
            QVERIFY(notice.edit("activatePwdEdit")->styleSheet().contains(
                QLatin1String("QLineEdit:focus { border: 1px solid rgba(28, 141, 252, 1); }")));
        } else {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Change Default Password"));
            QCOMPARE(notice.button("submitBtn")->text(), QStringLiteral("Submit"));
            QVERIFY(buttonStyle.contains(AppColor::Instance()->appGradientButtonBegin()));
            QVERIFY(notice.edit("changePwd2Edit")->styleSheet().contains(
                QStringLiteral("QLineEdit:focus { border: 1px solid %1; }").arg(AppColor::Instance()->appButton())));
        }

        // Each eye shows and hides its own field.
        const QList<QPair<const char *, const char *>> eyes =
            notice.isSetPassword()
                ? QList<QPair<const char *, const char *>>{{"activatePwdEdit", "activatePwdEye"}}
                : QList<QPair<const char *, const char *>>{{"changePwdEdit", "changePwdEye"},
                                                           {"changePwd2Edit", "changePwd2Eye"}};
        for (const auto &pair : eyes) {
            QLineEdit *field = notice.edit(pair.first);
            QPushButton *eye = notice.button(pair.second);
            QCOMPARE(eye->parentWidget(), field);
            QCOMPARE(eye->geometry(), QRect(307, 10, 20, 20));
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            eye->click();
            QCOMPARE(field->echoMode(), QLineEdit::Normal);
            eye->click();
            QCOMPARE(field->echoMode(), QLineEdit::Password);
        }

        // Escape reaching the dialog closes neither.
        dialog->show();
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QCOMPARE(notice.button("closeBtn")->isVisible(), !notice.isSetPassword());
    }

    void destroyedWhileFocused_data() { addKinds(); }

    // A dialog going away while shown hides itself on the way, which takes
    // the focus from its field: the field's focus-out must not reach the
    // form that is already gone.
    void destroyedWhileFocused()
    {
        QFETCH(QString, kind);
        auto notice = std::make_unique<NoticeDialog>(kind);
        QDialog *dialog = notice->dialog();
        dialog->show();
        QApplication::setActiveWindow(dialog);
        QLineEdit *field = notice->edit(notice->isSetPassword() ? "activatePwdEdit" : "changePwd2Edit");
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        notice.reset();
    }

    void passwordSentSimplified_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        for (const char *kind : {"set password", "default password"}) {
            const QString k = QLatin1String(kind);
            // The length check reads the text as typed, 8 characters here.
            QTest::newRow(qPrintable(k + ", two trailing blanks")) << k << "abcdef  " << "abcdef";
            // 6 as typed, 5 sent.
            QTest::newRow(qPrintable(k + ", five letters and a blank")) << k << "abcde " << "abcde";
            QTest::newRow(qPrintable(k + ", an inner run of blanks")) << k << " ab \t cd  ef" << "ab cd ef";
            QTest::newRow(qPrintable(k + ", quote and backslash")) << k << "pa\"ss\\wd\"" << "pa\"ss\\wd\"";
            QTest::newRow(qPrintable(k + ", non-ASCII")) << k << QString::fromUtf8("m\xc3\xb6tley\xe2\x82\xac")
                                                         << QString::fromUtf8("m\xc3\xb6tley\xe2\x82\xac");
        }
    }

    // What the request carries: a valid JSON body, the password simplified
    // and otherwise exactly as typed, the notice's address and the site.
    void passwordSentSimplified()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        m_server.route("POST", kSetPasswordPath, accountReply(QStringLiteral("20009"), QStringLiteral("refused")));
        NoticeDialog notice(kind);
        notice.type(typed);
        notice.submit();
        QVERIFY(notice.loadingShown());
        QVERIFY(m_server.waitForRequests(kSetPasswordPath, 1, 10000));
        QCOMPARE(bodyOf(m_server.requests(kSetPasswordPath).first()),
                 (QJsonObject{{"email", kNoticeEmail}, {"password", sent}, {"site", 18}}));
        QTRY_COMPARE(notice.answerLine(), QStringLiteral("refused"));
        QVERIFY(!notice.loadingShown());
    }

    void passwordRefusedBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        for (const char *kind : {"set password", "default password"}) {
            const QString k = QLatin1String(kind);
            QTest::newRow(qPrintable(k + ", empty")) << k << "" << kEnterPassword;
            QTest::newRow(qPrintable(k + ", five")) << k << "abcde" << kPasswordLength;
            QTest::newRow(qPrintable(k + ", nineteen")) << k << QString(19, QLatin1Char('p')) << kPasswordLength;
            // Blanks count as typed: 19 characters, although 17 would be sent.
            QTest::newRow(qPrintable(k + ", nineteen with blanks"))
                << k << QStringLiteral(" ") + QString(17, QLatin1Char('p')) + QStringLiteral(" ") << kPasswordLength;
        }
    }

    // A password outside 6 to 18 characters as typed never reaches the server.
    void passwordRefusedBeforeAnyRequest()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        m_server.route("POST", kSetPasswordPath, done());
        NoticeDialog notice(kind);
        notice.type(typed);
        notice.submit();
        // The new-password field's message; the confirmation is not checked.
        QCOMPARE(notice.line(notice.isSetPassword() ? "activatePwdLabel" : "changePwdLabel"), message);
        if (!notice.isSetPassword())
            QCOMPARE(notice.line("changePwd2Label"), QString());
        QVERIFY(!notice.loadingShown());
        // Leaving the field runs the same check.
        notice.edit(notice.isSetPassword() ? "activatePwdEdit" : "changePwdEdit")->clear();
        QMetaObject::invokeMethod(notice.dialog(), notice.isSetPassword() ? "onActivatePwdEditFocusOut"
                                                                          : "onChangePwdEditFocusOut");
        QCOMPARE(notice.line(notice.isSetPassword() ? "activatePwdLabel" : "changePwdLabel"), kEnterPassword);
        QTest::qWait(50);
        QCOMPARE(m_server.requestCount(kSetPasswordPath), 0);
        QCOMPARE(remembered(), (QStringList{"before@example.org", "before-pwd", "0", "password"}));
    }

    void setPasswordAddress_data()
    {
        QTest::addColumn<QString>("registerEmail");
        QTest::addColumn<QString>("accountEmail");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("sent");
        QTest::newRow("the notice's address") << "notice@example.org" << "signed@example.org"
                                              << "notice@example.org" << "notice@example.org";
        QTest::newRow("the signed-in address without one") << "" << "signed@example.org"
                                                           << "signed@example.org" << "signed@example.org";
        QTest::newRow("quotes and blanks") << "  \"ann\" @example.org" << "" << "  \"ann\" @example.org"
                                           << "ann @example.org";
    }

    // The disabled address field shows the notice's address (else the
    // signed-in one); the request and the remembered log-in carry it
    // simplified and without double quotes.
    void setPasswordAddress()
    {
        QFETCH(QString, registerEmail);
        QFETCH(QString, accountEmail);
        QFETCH(QString, shown);
        QFETCH(QString, sent);
        Config::Instance()->setRegisterEmail(registerEmail);
        Config::Instance()->setAccountEmail(accountEmail);
        m_server.route("POST", kSetPasswordPath, done());
        TestSupport::ModalAnswerer toasts;
        NoticeDialog notice(QStringLiteral("set password"));
        QLineEdit *email = notice.edit("activateEmailEdit");
        QVERIFY(!email->isEnabled());
        QCOMPARE(email->text(), shown);
        QVERIFY(notice.button("closeBtn")->isHidden());
        notice.dialog()->show();
        notice.type(QStringLiteral("secret1"));
        notice.submit();
        QTRY_VERIFY_WITH_TIMEOUT(!notice.dialog()->isVisible(), 10000);
        QCOMPARE(bodyOf(m_server.requests(kSetPasswordPath).first()).value("email").toString(), sent);
        QCOMPARE(remembered(), (QStringList{sent, "secret1", "1", ""}));
    }

    // Without any address the form could never be sent: the close button is
    // the way out, and the notice stays for a later sign-in.
    void setPasswordWithoutAddress()
    {
        Config::Instance()->setRegisterEmail(QString());
        m_server.route("POST", kSetPasswordPath, done());
        NoticeDialog notice(QStringLiteral("set password"));
        QDialog *dialog = notice.dialog();
        QCOMPARE(notice.edit("activateEmailEdit")->text(), QString());
        dialog->show();
        QVERIFY(notice.button("closeBtn")->isVisible());
        notice.type(QStringLiteral("secret1"));
        notice.submit();
        QCOMPARE(notice.line("activateEmailLabel"), QStringLiteral("Please enter your email."));
        // The password is not checked after the address failed.
        QCOMPARE(notice.line("activatePwdLabel"), QString());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QSignalSpy rejected(dialog, &QDialog::rejected);
        notice.button("closeBtn")->click();
        QCOMPARE(rejected.count(), 1);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(m_server.requestCount(kSetPasswordPath), 0);
        QCOMPARE(remembered(), (QStringList{"before@example.org", "before-pwd", "0", "password"}));
    }

    void defaultPasswordEntries_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");   // under the confirmation; empty: sent
        QTest::newRow("blanks around and between") << " abc  def" << "abc def  " << "";
        QTest::newRow("the same") << "secret1" << "secret1" << "";
        QTest::newRow("letter case") << "Secret1" << "secret1" << "The password does not match the previous one.";
        QTest::newRow("another word") << "secret1" << "secret2" << "The password does not match the previous one.";
        QTest::newRow("a short confirmation") << "secret1" << "sec" << "Password must be 6-18 characters.";
        QTest::newRow("no confirmation") << "secret1" << "" << "Please enter your password.";
    }

    // The two entries are compared simplified and case-sensitively.
    void defaultPasswordEntries()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, message);
        m_server.route("POST", kSetPasswordPath, accountReply(QStringLiteral("20009"), QStringLiteral("refused")));
        NoticeDialog notice(QStringLiteral("default password"));
        notice.edit("changePwdEdit")->setText(first);
        notice.edit("changePwd2Edit")->setText(second);
        notice.submit();
        if (message.isEmpty()) {
            QVERIFY(m_server.waitForRequests(kSetPasswordPath, 1, 10000));
            QCOMPARE(bodyOf(m_server.requests(kSetPasswordPath).first()).value("password").toString(),
                     first.simplified());
            QTRY_COMPARE(notice.answerLine(), QStringLiteral("refused"));
        } else {
            QCOMPARE(notice.answerLine(), message);
            QCOMPARE(notice.line("changePwdLabel"), QString());
            QVERIFY(!notice.loadingShown());
            QTest::qWait(50);
            QCOMPARE(m_server.requestCount(kSetPasswordPath), 0);
        }
    }

    // The stored address goes as it is, an empty one as an empty "email".
    void defaultPasswordSendsTheStoredAddress_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << "";
        QTest::newRow("with a quote and blanks") << " a\"b@example.org ";
    }

    void defaultPasswordSendsTheStoredAddress()
    {
        QFETCH(QString, stored);
        Config::Instance()->setRegisterEmail(stored);
        Config::Instance()->setAccountEmail(QStringLiteral("signed@example.org"));
        m_server.route("POST", kSetPasswordPath, accountReply(QStringLiteral("20003"), QStringLiteral("unknown")));
        NoticeDialog notice(QStringLiteral("default password"));
        notice.type(QStringLiteral("secret1"));
        notice.submit();
        QVERIFY(m_server.waitForRequests(kSetPasswordPath, 1, 10000));
        QCOMPARE(bodyOf(m_server.requests(kSetPasswordPath).first()).value("email").toString(), stored);
        QTRY_COMPARE(notice.answerLine(), QStringLiteral("unknown"));
    }

    // Closing drops the notice and nothing else; nothing is sent.
    void defaultPasswordClose()
    {
        Config::Instance()->setRegisterPwdNotice(QStringLiteral("reset"));
        Config::Instance()->setRememberUserLogin(true);
        m_server.route("POST", kSetPasswordPath, done());
        NoticeDialog notice(QStringLiteral("default password"));
        notice.dialog()->show();
        notice.type(QStringLiteral("typed but not sent"));
        QSignalSpy rejected(notice.dialog(), &QDialog::rejected);
        notice.button("closeBtn")->click();
        QCOMPARE(rejected.count(), 1);
        QTest::qWait(50);
        QCOMPARE(m_server.requestCount(kSetPasswordPath), 0);
        QCOMPARE(remembered(), (QStringList{"before@example.org", "before-pwd", "1", ""}));
    }

    // A language change sets the texts again and checks both fields.
    void defaultPasswordLanguageChange()
    {
        NoticeDialog notice(QStringLiteral("default password"));
        notice.edit("changePwdEdit")->setPlaceholderText(QString());
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(notice.dialog(), &change);
        QCOMPARE(notice.edit("changePwdEdit")->placeholderText(), QStringLiteral("Password must be 6-18 characters"));
        QCOMPARE(notice.line("changePwdLabel"), kEnterPassword);
        QCOMPARE(notice.line("changePwd2Label"), kEnterPassword);
        // A well-sized entry clears its line at the next change.
        notice.edit("changePwdEdit")->setText(QStringLiteral("secret1"));
        QCoreApplication::sendEvent(notice.dialog(), &change);
        QCOMPARE(notice.line("changePwdLabel"), QString());
        QCOMPARE(notice.line("changePwd2Label"), kEnterPassword);
    }

    // The set-password dialog's messages stay through a language change.
    void setPasswordLanguageChange()
    {
        NoticeDialog notice(QStringLiteral("set password"));
        notice.submit();
        notice.edit("activatePwdEdit")->setPlaceholderText(QString());
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(notice.dialog(), &change);
        QCOMPARE(notice.edit("activatePwdEdit")->placeholderText(), QStringLiteral("Password must be 6-18 characters"));
        QCOMPARE(notice.line("activatePwdLabel"), kEnterPassword);
        QCOMPARE(notice.dialog()->windowTitle(), QStringLiteral("Activate Your Account"));
    }

    void failedAttempts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("failure");
        for (const char *kind : {"set password", "default password"}) {
            const QString k = QLatin1String(kind);
            QTest::newRow(qPrintable(k + ", HTTP 500")) << k << "500";
            QTest::newRow(qPrintable(k + ", not JSON")) << k << "not JSON";
            QTest::newRow(qPrintable(k + ", a server that never answers")) << k << "silent";
        }
    }

    // Seven requests back to back, then the network message under the
    // dialog's answer line; the next submit again has six resends.
    void failedAttempts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, failure);
        HttpResponse response = HttpResponse::text(200, "<html>busy</html>");
        if (failure == QLatin1String("500")) {
            response = done();
            response.status = 500;
        }
        if (failure == QLatin1String("silent"))
            response.neverAnswer = true;
        m_server.route("POST", kSetPasswordPath, response);
        // A silent server is ended by the request's bound, shortened here.
        // The transfers are counted as the dialog's transport answers them:
        // with so short a bound a request may be given up before it reaches
        // the server, so the server's count says nothing there.
        const bool silent = failure == QLatin1String("silent");
        if (silent)
            AccountProtocol::setRequestBoundMs(100);
        QSignalSpy answered(Quarrioutil::Instance(), &Quarrioutil::sPerformRemoteUrl);

        NoticeDialog notice(kind);
        notice.dialog()->show();
        notice.type(QStringLiteral("secret1"));
        for (int round = 1; round <= 2; ++round) {
            notice.submit();
            QVERIFY(notice.loadingShown());
            QTRY_COMPARE_WITH_TIMEOUT(notice.answerLine(), kNetworkError, 30000);
            QCOMPARE(answered.count(), 7 * round);
            if (!silent)
                QCOMPARE(m_server.requestCount(kSetPasswordPath), 7 * round);
            QVERIFY(!notice.loadingShown());
            QVERIFY(notice.dialog()->isVisible());
        }
        QTest::qWait(250);
        QCOMPARE(answered.count(), 14);
        if (!silent)
            QCOMPARE(m_server.requestCount(kSetPasswordPath), 14);
        QCOMPARE(remembered(), (QStringList{"before@example.org", "before-pwd", "0", "password"}));
    }

    void refusalShowsTheServersMessage_data() { addKinds(); }

    // A refusal shows its message as received and starts the count again.
    void refusalShowsTheServersMessage()
    {
        QFETCH(QString, kind);
        const QString message =
            QString::fromUtf8("Mot de passe refus\xc3\xa9 \xe2\x80\x94 \xe3\x83\x91\xe3\x82\xb9\xe3\x83\xaf\xe3\x83\xbc\xe3\x83\x89");
        const auto calls = std::make_shared<QAtomicInt>(0);
        m_server.route("POST", kSetPasswordPath, [calls, message](const HttpRequest &) {
            if (calls->fetchAndAddOrdered(1) < 3)
                return HttpResponse::text(500, "busy");
            return accountReply(QStringLiteral("20003"), message);
        });
        NoticeDialog notice(kind);
        notice.type(QStringLiteral("secret1"));
        notice.submit();
        QTRY_COMPARE_WITH_TIMEOUT(notice.answerLine(), message, 10000);
        QVERIFY(!notice.loadingShown());
        QCOMPARE(m_server.requestCount(kSetPasswordPath), 4);

        // Seven transfers again, not four.
        m_server.route("POST", kSetPasswordPath, HttpResponse::text(500, "busy"));
        notice.submit();
        QTRY_COMPARE_WITH_TIMEOUT(notice.answerLine(), kNetworkError, 10000);
        QCOMPARE(m_server.requestCount(kSetPasswordPath), 4 + 7);
        QCOMPARE(remembered(), (QStringList{"before@example.org", "before-pwd", "0", "password"}));
    }

    void answersUnderOtherIdsAreIgnored_data() { addKinds(); }

    // Answers of other senders, before the first request and after it, and
    // the answer to a request that Return replaced, change nothing.
    void answersUnderOtherIdsAreIgnored()
    {
        QFETCH(QString, kind);
        const QByteArray success = done().body;
        const QByteArray lateSuccess = accountReply(QStringLiteral("00000"), QStringLiteral("late")).body;
        const auto calls = std::make_shared<QAtomicInt>(0);
        m_server.route("POST", kSetPasswordPath, [calls, lateSuccess](const HttpRequest &) {
            // The first request's success comes late; the second is refused.
            if (calls->fetchAndAddOrdered(1) == 0) {
                HttpResponse late = HttpResponse::json(lateSuccess);
                late.delayMs = 300;
                return late;
            }
            return accountReply(QStringLiteral("20009"), QStringLiteral("newest"));
        });
        int lateAnswers = 0;
        QObject listener;
        connect(Quarrioutil::Instance(), &Quarrioutil::sPerformRemoteUrl, &listener,
                [&lateAnswers, lateSuccess](int, int, const QString &response) {
                    if (response == QString::fromUtf8(lateSuccess))
                        ++lateAnswers;
                });
        TestSupport::ModalAnswerer toasts;
        NoticeDialog notice(kind);
        notice.dialog()->show();

        // Before any request: ids no request of the dialog has.
        for (int id : {0, 1, 99999})
            emit Quarrioutil::Instance()->sPerformRemoteUrl(id, 200, QString::fromUtf8(success));
        QVERIFY(toasts.seen.isEmpty());
        QVERIFY(notice.dialog()->isVisible());

        notice.type(QStringLiteral("secret1"));
        notice.submit();
        QVERIFY(m_server.waitForRequests(kSetPasswordPath, 1, 10000));
        // Return while the first request is out sends a second one.
        notice.pressReturn();
        QVERIFY(m_server.waitForRequests(kSetPasswordPath, 2, 10000));
        QTRY_COMPARE_WITH_TIMEOUT(notice.answerLine(), QStringLiteral("newest"), 10000);
        // The first request's late success arrives and is ignored.
        QTRY_COMPARE_WITH_TIMEOUT(lateAnswers, 1, 10000);
        QTest::qWait(50);
        QVERIFY(toasts.seen.isEmpty());
        QVERIFY(notice.dialog()->isVisible());
        QCOMPARE(notice.answerLine(), QStringLiteral("newest"));
        QCOMPARE(m_server.requestCount(kLoginPath), 0);
        QCOMPARE(remembered(), (QStringList{"before@example.org", "before-pwd", "0", "password"}));
    }

    void success_data() { addKinds(); }

    // The remembered log-in, the notice emptied, the background log-in,
    // the toast for 800 ms, and only then the close; the log keeps the
    // password out.
    void success()
    {
        QFETCH(QString, kind);
        const QString pwd = QStringLiteral("hush \"hush\"");
        m_server.route("POST", kSetPasswordPath, done());
        NoticeDialog notice(kind);
        QDialog *dialog = notice.dialog();
        int toastMs = 0;
        bool openUnderToast = false;
        bool loadingUnderToast = true;
        QStringList storedUnderToast;
        TestSupport::ModalAnswerer toasts([&](QWidget *toast) {
            toastMs = toast->findChild<QTimer *>(QStringLiteral("closeTimer"))->interval();
            openUnderToast = dialog->isVisible();
            loadingUnderToast = notice.loadingShown();
            storedUnderToast = remembered();
        });
        QSignalSpy finished(dialog, &QDialog::finished);
        dialog->show();
        notice.type(QStringLiteral("  hush  \"hush\" "));
        notice.submit();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);

        QCOMPARE(toasts.seen, QStringList{"AutoCloseMessageBox"});
        QCOMPARE(toasts.texts, QStringList{notice.successToast()});
        QCOMPARE(toastMs, 800);
        QVERIFY(openUnderToast);
        QVERIFY(!loadingUnderToast);
        QVERIFY(!dialog->isVisible());
        const QStringList expected{kNoticeEmail, pwd, "1", ""};
        QCOMPARE(storedUnderToast, expected);
        QCOMPARE(remembered(), expected);

        // The account model signs in with the new password.
        QVERIFY(m_server.waitForRequests(kLoginPath, 1, 10000));
        const QJsonObject login = bodyOf(m_server.requests(kLoginPath).first());
        QCOMPARE(login.value("email").toString(), kNoticeEmail);
        QCOMPARE(login.value("password").toString(), pwd);
        QCOMPARE(m_server.requestCount(kSetPasswordPath), 1);

        const QString log = capturedLog();
        QVERIFY(log.contains(notice.isSetPassword() ? QLatin1String("[Set Password]")
                                                    : QLatin1String("[Change Default Pwd]")));
        QVERIFY(!log.contains(QLatin1String("hush")));
    }
};

SONGVANE_TEST_MAIN(TestPasswordNoticeDialogs)
#include "tst_passwordnoticedialogs.moc"
