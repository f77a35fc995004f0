// The development server's account server, driven by the real account model
// and by bare requests: the ready-made account signs in and its user info
// arrives; the two notice accounts bring up the password dialogs, which set
// their password; refusals carry the server's own codes; the store and the
// log keep no password or token.
#include "account/AccountProtocol.h"
#include "account/ActivateAccountWindow.h"
#include "account/ChangeDefaultPasswordWindow.h"
#include "account/ChangeEmailWindow.h"
#include "account/ChangePasswordWindow.h"
#include "account/User.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"
#include "tests/support/AccountReplies.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerAccounts.h"
#include "tools/devserver/DevServerRoutes.h"

#include <QFile>
#include <QLineEdit>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QTemporaryDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

namespace {

} // namespace

// The cases talk to one server whose accounts live in the store at the default path. Nothing is
// reset in between: accounts, recorded requests and the captured log carry over, so cases register
// addresses of their own and take a request count as a difference where earlier requests matter.
// post() sends bare requests past the client's transport, while the account model and the dialogs
// go through Quarrioutil. Cases that make the User object delete it at their end, so that the next
// one starts with a fresh object.
class TestDevServerAccounts : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    QNetworkAccessManager m_network;

    // POSTs the body to the account path and reads the reply.
    AccountProtocol::Reply post(const QString &path, const QByteArray &body)
    {
        QNetworkRequest request(QUrl(m_server.url() + QStringLiteral("/api/win/songvane/") + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = m_network.post(request, body);
        // finished is emitted from the event loop and not from within post(), so a spy made after
        // the call misses nothing. After ten seconds the caller gets a default-made Reply instead
        // of a hang.
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!finished.wait(10000))
            return AccountProtocol::Reply();
        // Takes effect when the event loop runs again, so the body can still be read on the next
        // line. The HTTP status is not looked at: callers judge by the code in the body.
        reply->deleteLater();
        return AccountProtocol::readReply(QString::fromUtf8(reply->readAll()));
    }

    // Goes past the account model and leaves the configuration alone. A refused log-in carries no
    // token, so the cases read an empty result as a refusal.
    QString logIn(const QString &email, const QString &password)
    {
        return post(QStringLiteral("login"), AccountProtocol::loginBody(email, password)).token();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        // Installed before the server's routes and not cleared between the cases, so a check that
        // a password is absent from the log covers everything run so far.
        installLogCapture();
        // The store has to be new: one left by an earlier run would hold moved addresses and
        // changed passwords. Installing the routes creates the file, as the check after it shows.
        QVERIFY(!QFile::exists(DevServerAccounts::defaultStorePath()));
        installDevServerRoutes(m_server);
        QVERIFY(QFile::exists(DevServerAccounts::defaultStorePath()));
        QVERIFY(m_server.listen(true));
        // Set before the configuration is fetched, since the fetch itself has to reach this
        // server. The paths then come from the server's own reply and not from the test.
        Endpoints::setAllOrigins(m_server.url());
        // The account paths and numbers from the server's client configuration.
        QVERIFY(LRCUrlConfig::Instance()->getUrlConfig());
        QCOMPARE(LRCUrlConfig::Instance()->login(), m_server.url() + QStringLiteral("/api/win/songvane/login"));

        FakeQuarrioLibrary::instance().reset();
        // In place before Quarrioutil is made. That object is a child of the test object and is
        // freed with it, so no pointer is kept here.
        Quarrioutil::setLibraryFunctions(&FakeQuarrioLibrary::instance().table());
        new Quarrioutil(this);
        User::Waits waits;
        waits.announceState = 20;
        waits.loginRetry = 10;
        waits.userInfoRetry = 10;
        User::setWaits(waits);
    }

    void cleanupTestCase()
    {
        removeLogCapture();
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    // The account model's background log-in and its user-info request
    // against the ready-made account.
    void readyMadeAccountSignsIn()
    {
        User *user = User::Instance();
        QSignalSpy success(user, &User::sTokenLoginSuccess);
        user->login(DevServerAccounts::readyMadeEmail(), DevServerAccounts::readyMadePassword());
        QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, 10000);
        QVERIFY(success.at(0).at(0).toBool());
        QCOMPARE(user->accountState(), 2);
        QCOMPARE(user->userName(), QStringLiteral("Demo Listener"));
        QCOMPARE(user->email(), DevServerAccounts::readyMadeEmail());
        // Absolute counts work because this is the first case and nothing has asked for these
        // paths yet. One request each means that no retry was needed.
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/win/songvane/login")), 1);
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/win/songvane/getUserInfo")), 1);

        const QString token = Config::Instance()->getAccountToken();
        QVERIFY(token.size() >= 32);
        QFile store(DevServerAccounts::defaultStorePath());
        QVERIFY(store.open(QIODevice::ReadOnly));
        const QByteArray kept = store.readAll();
        // Finding the address shows that this is the right file and that it has been written;
        // without it the two negative checks would also pass on an empty file.
        QVERIFY(kept.contains(DevServerAccounts::readyMadeEmail().toUtf8()));
        QVERIFY(!kept.contains(DevServerAccounts::readyMadePassword().toUtf8()));
        QVERIFY(!kept.contains(token.toUtf8()));

        const QString log = capturedLog();
        QVERIFY(log.contains(QLatin1String("[devserver] login")));
        QVERIFY(log.contains(QLatin1String("[devserver] getUserInfo")));
        QVERIFY(!log.contains(DevServerAccounts::readyMadePassword()));
        QVERIFY(!log.contains(token));
        QVERIFY(!log.contains(AccountProtocol::encryptionKey()));
        User::DeleteInstance();
    }

    void eachLogInDrawsItsOwnToken()
    {
        const QString first = logIn(DevServerAccounts::readyMadeEmail(), DevServerAccounts::readyMadePassword());
        const QString second = logIn(DevServerAccounts::readyMadeEmail(), DevServerAccounts::readyMadePassword());
        QVERIFY(!first.isEmpty());
        QVERIFY(first != second);
        // The first token is tried after the second was drawn, so this also shows that a new
        // log-in does not end an earlier one.
        for (const QString &token : {first, second}) {
            const AccountProtocol::Reply info = post(QStringLiteral("getUserInfo"), AccountProtocol::userInfoBody(token));
            QVERIFY(info.isSuccess());
            QCOMPARE(info.data.value("email").toString(), DevServerAccounts::readyMadeEmail());
            QCOMPARE(info.data.value("username").toString(), QStringLiteral("Demo"));
            QCOMPARE(info.data.value("pwd_notice").toString(), QStringLiteral("none"));
        }
        // Read again from its file, the store still knows the tokens.
        DevServerAccounts reread;
        // The handler is called directly on a second object that reads the default store, past the
        // server. It accepts the token although the file does not contain it as text, so what is
        // kept there is enough to recognise it.
        HttpRequest request;
        request.body = AccountProtocol::userInfoBody(second);
        QVERIFY(AccountProtocol::readReply(QString::fromUtf8(reread.userInfo(request).body)).isSuccess());
    }

    // A new address registers, is signed in by the token of the reply, logs
    // in with its password afterwards and is then taken; a reset mail for it
    // is only noted in the log.
    void newAccountRegistersAndLogsIn()
    {
        // The quote in the address has to be escaped in the request and again in the reply; the
        // comparison of the e-mail below fails if either loses it.
        const QString email = QStringLiteral("fresh\"one@example.org");
        const QString password = QStringLiteral("fresh-secret-42");
        const AccountProtocol::Reply registered =
            post(QStringLiteral("register"), AccountProtocol::registerBody(email, QStringLiteral("Fresh"), password));
        QVERIFY(registered.isSuccess());
        const QString token = registered.token();
        QVERIFY(token.size() >= 32);

        const AccountProtocol::Reply info = post(QStringLiteral("getUserInfo"), AccountProtocol::userInfoBody(token));
        QVERIFY(info.isSuccess());
        QCOMPARE(info.data.value("email").toString(), email);
        QCOMPARE(info.data.value("username").toString(), QStringLiteral("Fresh"));
        QCOMPARE(info.data.value("lastname").toString(), QString());
        QCOMPARE(info.data.value("pwd_notice").toString(), QStringLiteral("none"));
        QVERIFY(info.data.value("id").toInt() > 1);

        // The local variable hides the method of the same name, hence this->. Its token has to
        // differ from the one handed out at registration.
        const QString logIn = this->logIn(email, password);
        QVERIFY(!logIn.isEmpty());
        QVERIFY(logIn != token);
        // With "store" the request asks whether an address is free to register, so 20004 is the
        // right answer now that it is taken.
        QCOMPARE(post(QStringLiteral("checkEmail"), AccountProtocol::checkEmailBody(email, "store")).error,
                 QStringLiteral("20004"));
        QVERIFY(post(QStringLiteral("password/email"), AccountProtocol::resetMailBody(email)).isSuccess());

        QFile store(DevServerAccounts::defaultStorePath());
        QVERIFY(store.open(QIODevice::ReadOnly));
        const QByteArray kept = store.readAll();
        QVERIFY(!kept.contains(password.toUtf8()));
        QVERIFY(!kept.contains(token.toUtf8()));
        const QString log = capturedLog();
        QVERIFY(log.contains(QLatin1String("[devserver] register")));
        QVERIFY(log.contains(QLatin1String("a password-reset mail would go out to")));
        QVERIFY(!log.contains(password));
        QVERIFY(!log.contains(token));
        QVERIFY(!log.contains(logIn));
    }

    // A signed-in account takes a free address with its password, then a
    // new password with its (new) address; each holds for later log-ins and
    // the user info, and neither the store nor the log shows a password.
    void changeEmailThenPassword()
    {
        const QString oldEmail = QStringLiteral("mover@example.org");
        const QString newEmail = QStringLiteral("moved@example.org");
        const QString password = QStringLiteral("mover-secret");
        // Holds a backslash and a quote, both of which JSON escapes. The searches at the end of
        // the case depend on how the text looks with and without that escaping.
        const QString newPassword = QStringLiteral("new\\pa\"ss");
        const QString token =
            post(QStringLiteral("register"), AccountProtocol::registerBody(oldEmail, QStringLiteral("Mover"), password))
                .token();
        QVERIFY(!token.isEmpty());

        // Refused: a wrong password, a taken address, no address.
        const auto change = [&](const QString &email, const QString &pwd) {
            return post(QStringLiteral("changeEmail"), AccountProtocol::changeEmailBody(email, pwd, token)).error;
        };
        // None of the four refusals may change anything: the real change further down still works
        // with the old password and the same token. The address in capitals shows that case is
        // ignored in the comparison, and the call after it that an account's own address counts as
        // taken.
        QCOMPARE(change(newEmail, QStringLiteral("wrong-one")), QStringLiteral("20001"));
        QCOMPARE(change(DevServerAccounts::readyMadeEmail().toUpper(), password), QStringLiteral("20004"));
        QCOMPARE(change(oldEmail, password), QStringLiteral("20004"));
        QCOMPARE(change(QString(), password), QStringLiteral("20005"));

        QVERIFY(post(QStringLiteral("changeEmail"), AccountProtocol::changeEmailBody(newEmail, password, token))
                    .isSuccess());
        // The token was handed out before the change and is still valid, so it belongs to the
        // account and not to the address.
        const AccountProtocol::Reply info = post(QStringLiteral("getUserInfo"), AccountProtocol::userInfoBody(token));
        QCOMPARE(info.data.value("email").toString(), newEmail);
        // The old address no longer logs in and is free again: "store" gives 00000 for it and
        // 20004 for the new one.
        QVERIFY(logIn(oldEmail, password).isEmpty());
        QVERIFY(!logIn(newEmail, password).isEmpty());
        QCOMPARE(post(QStringLiteral("checkEmail"), AccountProtocol::checkEmailBody(oldEmail, "store")).error,
                 QStringLiteral("00000"));
        QCOMPARE(post(QStringLiteral("checkEmail"), AccountProtocol::checkEmailBody(newEmail, "store")).error,
                 QStringLiteral("20004"));

        // Unlike changeEmail, this request carries no token. The address and the current password
        // identify the account, so the new address has to be used here.
        QVERIFY(post(QStringLiteral("reset"), AccountProtocol::resetPasswordBody(newEmail, password, newPassword))
                    .isSuccess());
        QVERIFY(logIn(newEmail, password).isEmpty());
        const QString afterReset = logIn(newEmail, newPassword);
        QVERIFY(!afterReset.isEmpty());
        // The store read again from its file knows the new password.
        DevServerAccounts reread;
        HttpRequest request;
        request.body = AccountProtocol::loginBody(newEmail, newPassword);
        QVERIFY(AccountProtocol::readReply(QString::fromUtf8(reread.login(request).body)).isSuccess());

        QFile store(DevServerAccounts::defaultStorePath());
        QVERIFY(store.open(QIODevice::ReadOnly));
        const QByteArray kept = store.readAll();
        QVERIFY(!kept.contains(oldEmail.toUtf8()));
        QVERIFY(!kept.contains(password.toUtf8()));
        // JSON writes one backslash as two, so a password kept as text would stand in the file as
        // new\\pa. The log would show it unescaped, so there the search is for a single backslash.
        QVERIFY(!kept.contains("new\\\\pa"));
        const QString log = capturedLog();
        QVERIFY(log.contains(QLatin1String("[devserver] changeEmail")));
        QVERIFY(log.contains(QLatin1String("[devserver] reset")));
        QVERIFY(!log.contains(password));
        QVERIFY(!log.contains(QLatin1String("new\\pa")));
        QVERIFY(!log.contains(token));
    }

    // The two change dialogs as a signed-in user runs them: the new address,
    // then a new password; after each the account model signs in again and
    // the server knows only the new data.
    void changeDialogsAgainstTheServer()
    {
        const QString email = QStringLiteral("dialog.user@example.org");
        const QString newEmail = QStringLiteral("dialog.moved@example.org");
        const QString password = QStringLiteral("first-pass1");
        const QString newPassword = QStringLiteral("second-pass2");
        const QString token =
            post(QStringLiteral("register"), AccountProtocol::registerBody(email, QStringLiteral("Dia"), password))
                .token();
        QVERIFY(!token.isEmpty());
        // Made first: it restores the cached record of an earlier sign-in.
        User *user = User::Instance();
        Config *config = Config::Instance();
        // Puts the client into the state of a signed-in user without a log-in: the stored e-mail
        // and token identify the account to the dialogs, and the remembered pair is there to be
        // replaced.
        config->setAccountEmail(email);
        config->setAccountToken(token);
        config->setRememberUserLogin(true);
        config->setRememberUserAccount(email);
        config->setRememberUserPwd(password);

        {
            // The block frees the first dialog and its answerer before the second pair is made, so
            // the two lists of toasts stay apart.
            TestSupport::ModalAnswerer toasts;
            ChangeEmailWindow dialog;
            dialog.show();
            QSignalSpy rejected(&dialog, &QDialog::rejected);
            dialog.findChild<QLineEdit *>(QStringLiteral("changeNewEmailEdit"))->setText(newEmail);
            dialog.findChild<QLineEdit *>(QStringLiteral("changePwdEdit"))->setText(password);
            dialog.onSubmitBtnClicked();
            QTRY_COMPARE_WITH_TIMEOUT(rejected.count(), 1, 15000);
            QCOMPARE(toasts.texts, QStringList{"Your email has been changed."});
        }
        // The dialog has written the remembered address by the time it closes, so this is compared
        // at once. The account e-mail and the model follow only when the background log-in and its
        // user info are through, hence the waits.
        QCOMPARE(config->getRememberUserAccount(), newEmail);
        // Signed in again with the new address.
        QTRY_COMPARE_WITH_TIMEOUT(config->getAccountEmail(), newEmail, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(user->email(), newEmail, 10000);
        QVERIFY(logIn(email, password).isEmpty());

        {
            TestSupport::ModalAnswerer toasts;
            // This dialog sends the account e-mail from the configuration, so it depends on the
            // wait above. With the old address still stored, the server would find no such account
            // and refuse with 20001.
            ChangePasswordWindow dialog;
            dialog.show();
            QSignalSpy rejected(&dialog, &QDialog::rejected);
            dialog.findChild<QLineEdit *>(QStringLiteral("changePwdEdit"))->setText(password);
            dialog.findChild<QLineEdit *>(QStringLiteral("changeNewPwdEdit"))->setText(newPassword);
            dialog.findChild<QLineEdit *>(QStringLiteral("changeNewPwd2Edit"))->setText(newPassword);
            dialog.onSubmitBtnClicked();
            QTRY_COMPARE_WITH_TIMEOUT(rejected.count(), 1, 15000);
            QCOMPARE(toasts.texts, QStringList{"Your password has been changed."});
        }
        QCOMPARE(config->getRememberUserAccount(), newEmail);
        QCOMPARE(config->getRememberUserPwd(), newPassword);
        QVERIFY(logIn(newEmail, password).isEmpty());
        QVERIFY(!logIn(newEmail, newPassword).isEmpty());
        const QString log = capturedLog();
        QVERIFY(log.contains(QLatin1String("[devserver] changeEmail")));
        QVERIFY(!log.contains(password));
        QVERIFY(!log.contains(newPassword));
        User::DeleteInstance();
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        const QString email = DevServerAccounts::readyMadeEmail();
        QTest::newRow("wrong password") << "login" << AccountProtocol::loginBody(email, "nope") << "20001";
        // An unknown address gets the same code as a wrong password, so the answer does not tell
        // whether the address is registered. The two change-password rows below are alike in the
        // same way.
        QTest::newRow("unknown address") << "login"
                                         << AccountProtocol::loginBody("nobody@example.org", "songvane-demo")
                                         << "20001";
        // Address and password are right here. What is missing is the key that loginBody() adds,
        // so 10002 shows that good credentials alone are not enough.
        QTest::newRow("without the client's key")
            << "login"
            << QJsonDocument(QJsonObject{{"email", email}, {"password", DevServerAccounts::readyMadePassword()}}).toJson()
            << "10002";
        QTest::newRow("not JSON") << "login" << QByteArray("email=a&password=b") << "10001";
        QTest::newRow("unknown token") << "getUserInfo" << AccountProtocol::userInfoBody("0123456789abcdef") << "20002";
        QTest::newRow("empty token") << "getUserInfo" << AccountProtocol::userInfoBody(QString()) << "20002";
        // The action turns the question round: "reset" needs a known address and gives 20003
        // without one, while "store" needs a free one and gives 20004 otherwise. The rows with
        // 00000 are the two good cases.
        QTest::newRow("reset, unknown address")
            << "checkEmail" << AccountProtocol::checkEmailBody("nobody@example.org", "reset") << "20003";
        QTest::newRow("store, taken address") << "checkEmail" << AccountProtocol::checkEmailBody(email, "store")
                                              << "20004";
        QTest::newRow("unknown action") << "checkEmail" << AccountProtocol::checkEmailBody(email, "drop") << "10001";
        QTest::newRow("reset, known address") << "checkEmail" << AccountProtocol::checkEmailBody(email, "reset")
                                              << "00000";
        QTest::newRow("store, free address")
            << "checkEmail" << AccountProtocol::checkEmailBody("new@example.org", "store") << "00000";
        // Given in capitals, so the row also checks that the same address in another letter case
        // is not taken for a new one.
        QTest::newRow("register, taken address")
            << "register" << AccountProtocol::registerBody(email.toUpper(), "Someone", "secret1") << "20004";
        QTest::newRow("register, empty password")
            << "register" << AccountProtocol::registerBody("other@example.org", "Other", "") << "20005";
        QTest::newRow("register, empty address")
            << "register" << AccountProtocol::registerBody("", "Other", "secret1") << "20005";
        QTest::newRow("register, not JSON") << "register" << QByteArray("email=a") << "10001";
        QTest::newRow("reset mail, unknown address")
            << "password/email" << AccountProtocol::resetMailBody("nobody@example.org") << "20003";
        QTest::newRow("reset mail, not JSON") << "password/email" << QByteArray("{") << "10001";
        const QString pwd = DevServerAccounts::readyMadePassword();
        // The address is free and the password right, so it is the token that gets refused.
        QTest::newRow("change e-mail, unknown token")
            << "changeEmail" << AccountProtocol::changeEmailBody("new@example.org", pwd, "0123456789abcdef") << "20002";
        QTest::newRow("change e-mail, not JSON") << "changeEmail" << QByteArray("email=a") << "10001";
        QTest::newRow("change password, wrong current password")
            << "reset" << AccountProtocol::resetPasswordBody(email, "nope-nope", "another1") << "20001";
        // The code depends on the request: here and in a log-in an unknown address gives 20001,
        // but for a reset mail or a set-password request it gives 20003.
        QTest::newRow("change password, unknown address")
            << "reset" << AccountProtocol::resetPasswordBody("nobody@example.org", pwd, "another1") << "20001";
        QTest::newRow("change password, empty new password")
            << "reset" << AccountProtocol::resetPasswordBody(email, pwd, "") << "20005";
        QTest::newRow("change password, not JSON") << "reset" << QByteArray("email=a") << "10001";
        // setPassword asks for no current password, so it is open only to accounts with a notice.
        // The ready-made account has none.
        QTest::newRow("set password, an account without a notice")
            << "setPassword" << AccountProtocol::setPasswordBody(email, "another1") << "20006";
        QTest::newRow("set password, unknown address")
            << "setPassword" << AccountProtocol::setPasswordBody("nobody@example.org", "another1") << "20003";
        // Being refused, this leaves the account its notice and its password for the dialog case
        // that runs later against the same server.
        QTest::newRow("set password, empty password")
            << "setPassword" << AccountProtocol::setPasswordBody(DevServerAccounts::noPasswordEmail(), "") << "20005";
        QTest::newRow("set password, not JSON") << "setPassword" << QByteArray("email=a") << "10001";
    }

    void refusals()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        const AccountProtocol::Reply reply = post(path, body);
        QVERIFY(reply.isObject);
        QCOMPARE(reply.error, code);
        // This and the token check hold for the 00000 rows too: they come with a message, and
        // checkEmail hands out no token even when it succeeds.
        QVERIFY(!reply.msg.isEmpty());
        QCOMPARE(reply.isSuccess(), code == QLatin1String("00000"));
        QVERIFY(reply.token().isEmpty());
    }

    // A set-password request makes the password the account's own and
    // clears its notice; the store keeps only the hash.
    void setPasswordClearsTheNotice()
    {
        // A store of its own in a temporary folder: the case uses up the notice of the
        // default-password account, which the dialog case further down still needs on the shared
        // server.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("accounts.json"));
        DevServerAccounts accounts(path);
        // Takes a pointer to one of the handlers and calls it with nothing but a body, so no
        // server or network is involved.
        auto call = [&accounts](HttpResponse (DevServerAccounts::*route)(const HttpRequest &), const QByteArray &body) {
            HttpRequest request;
            request.body = body;
            return AccountProtocol::readReply(QString::fromUtf8((accounts.*route)(request).body));
        };
        // Logs in and asks for the user info with the token it got. After a failed log-in the
        // token would be empty, userInfo would refuse it and the value could not equal the
        // expected text.
        auto notice = [&](const QString &email, const QString &password) {
            const QString token = call(&DevServerAccounts::login, AccountProtocol::loginBody(email, password)).token();
            return call(&DevServerAccounts::userInfo, AccountProtocol::userInfoBody(token)).data.value("pwd_notice");
        };
        const QString email = DevServerAccounts::defaultPasswordEmail();
        QCOMPARE(notice(DevServerAccounts::noPasswordEmail(), DevServerAccounts::noPasswordPassword()),
                 QJsonValue("password"));
        QCOMPARE(notice(email, DevServerAccounts::defaultPasswordPassword()), QJsonValue("reset"));

        // QZX is a mark without characters that JSON escapes. The quotes would be escaped in the
        // file, so a search for the whole password could miss it, while the mark would be found
        // either way.
        const QString chosen = QStringLiteral("my \"own\" QZX pass");
        // The address is given in capitals here and as it was in the log-ins, so setPassword has
        // to find the same account in spite of the letter case.
        QVERIFY(call(&DevServerAccounts::setPassword, AccountProtocol::setPasswordBody(email.toUpper(), chosen))
                    .isSuccess());
        QCOMPARE(call(&DevServerAccounts::login, AccountProtocol::loginBody(email, DevServerAccounts::defaultPasswordPassword()))
                     .error,
                 QStringLiteral("20001"));
        QCOMPARE(notice(email, chosen), QJsonValue("none"));
        // Once set, the password is changed elsewhere.
        QCOMPARE(call(&DevServerAccounts::setPassword, AccountProtocol::setPasswordBody(email, "again-123")).error,
                 QStringLiteral("20006"));
        // The new password holds in the store read again.
        DevServerAccounts reread(path);
        HttpRequest request;
        request.body = AccountProtocol::loginBody(email, chosen);
        QVERIFY(AccountProtocol::readReply(QString::fromUtf8(reread.login(request).body)).isSuccess());
        QFile store(path);
        QVERIFY(store.open(QIODevice::ReadOnly));
        QVERIFY(!store.readAll().contains("QZX"));
        QVERIFY(!capturedLog().contains(QLatin1String("QZX")));
    }

    void noticeAccountsBringUpTheirDialog_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no password yet") << DevServerAccounts::noPasswordEmail()
                                         << DevServerAccounts::noPasswordPassword() << "password";
        QTest::newRow("default password") << DevServerAccounts::defaultPasswordEmail()
                                          << DevServerAccounts::defaultPasswordPassword() << "reset";
    }

    // After a log-in the account model stores the notice and asks for its
    // dialog; the dialog, as the main window opens it, sets the password on
    // the server, and the log-in that follows brings no notice back.
    void noticeAccountsBringUpTheirDialog()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, notice);
        // The names run crosswise: the notice "password" leads to sUserResetPwd and
        // ActivateAccountWindow, the notice "reset" to sUserChangePwd and
        // ChangeDefaultPasswordWindow.
        const bool setPassword = notice == QLatin1String("password");
        // Made without a cached record: a new model announces a cached one a
        // while later, which on a slow run would pass for the log-in below.
        Config::Instance()->setUserInfo(QString());
        User *user = User::Instance();
        QSignalSpy resetPwd(user, &User::sUserResetPwd);
        QSignalSpy changePwd(user, &User::sUserChangePwd);
        QSignalSpy &asked = setPassword ? resetPwd : changePwd;
        user->login(email, password);
        QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 1, 10000);
        QVERIFY((setPassword ? changePwd : resetPwd).isEmpty());
        Config *config = Config::Instance();
        QCOMPARE(config->getRegisterPwdNotice(), notice);
        QCOMPARE(config->getRegisterEmail(), email);
        // Requests of earlier cases are still counted, so the number is taken here, after the
        // first user info has been answered, and compared as infos + 1 below.
        const int infos = m_server.requestCount(QStringLiteral("/api/win/songvane/getUserInfo"));

        const QString chosen = QStringLiteral("chosen-") + notice;
        // Made after the first log-in, so the one signal expected below belongs to the log-in that
        // the dialog sets off.
        QSignalSpy recordTaken(user, &User::sTokenLoginSuccess);
        TestSupport::ModalAnswerer toasts;
        QScopedPointer<QDialog> dialog;
        if (setPassword) {
            dialog.reset(new ActivateAccountWindow);
            // The dialog has filled in the address from the stored notice data; the test types the
            // password alone.
            QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("activateEmailEdit"))->text(), email);
            dialog->findChild<QLineEdit *>(QStringLiteral("activatePwdEdit"))->setText(chosen);
            dialog->show();
            dialog->findChild<QPushButton *>(QStringLiteral("activateNextBtn"))->click();
        } else {
            dialog.reset(new ChangeDefaultPasswordWindow);
            dialog->findChild<QLineEdit *>(QStringLiteral("changePwdEdit"))->setText(chosen);
            dialog->findChild<QLineEdit *>(QStringLiteral("changePwd2Edit"))->setText(chosen);
            dialog->show();
            dialog->findChild<QPushButton *>(QStringLiteral("submitBtn"))->click();
        }
        // The dialog goes once the server has accepted the password. By then the toast has been
        // shown, the stored notice cleared and the new password remembered, so the next lines
        // compare without waiting.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 10000);
        QCOMPARE(toasts.seen, QStringList{"AutoCloseMessageBox"});
        QCOMPARE(config->getRegisterPwdNotice(), QString());
        QCOMPARE(config->getRememberUserPwd(), chosen);

        // The account model's log-in with the new password and its user
        // info, which carries no notice now.
        QTRY_COMPARE_WITH_TIMEOUT(recordTaken.count(), 1, 10000);
        QVERIFY(recordTaken.at(0).at(0).toBool());
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/win/songvane/getUserInfo")), infos + 1);
        // Still the 1 of the first log-in. A notice left on the server would come back with the
        // new user info, raise this count and ask for the dialog again.
        QCOMPARE(asked.count(), 1);
        QCOMPARE(config->getRegisterPwdNotice(), QString());
        // Bare log-ins, independent of what the client has stored, show that the server dropped
        // the old password and took the new one.
        QCOMPARE(logIn(email, password), QString());
        QVERIFY(!logIn(email, chosen).isEmpty());
        QVERIFY(!capturedLog().contains(chosen));
        User::DeleteInstance();
    }

    // A notice kept for an account the server no longer knows: the
    // server's message, and the dialog stays for another try.
    void noticeForAnUnknownAccount()
    {
        // The dialog takes the address from this stored value. The server has no such account, and
        // setPassword refuses an unknown address with 20003.
        Config::Instance()->setRegisterEmail(QStringLiteral("gone@songvane.example.org"));
        ActivateAccountWindow dialog;
        dialog.findChild<QLineEdit *>(QStringLiteral("activatePwdEdit"))->setText(QStringLiteral("secret1"));
        dialog.show();
        dialog.onActivateNextBtnClicked();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.findChild<QLabel *>(QStringLiteral("activatePwdLabel"))->text(),
                                  QStringLiteral("This email is not registered."), 10000);
        QVERIFY(dialog.isVisible());
    }
};

SONGVANE_TEST_MAIN(TestDevServerAccounts)
#include "tst_devserveraccounts.moc"
