// The account model's state and its start-up sign-in, and the account
// dialogs' ways out that the main window reads.
#include "account/ForgetpwdWindow.h"
#include "account/LoginWindow.h"
#include "account/SignupWindow.h"
#include "account/UcNormal.h"
#include "account/User.h"
#include "core/InitSkin.h"
#include "tests/support/TestEnvironment.h"

#include <QPushButton>
#include <QSignalSpy>

class TestUser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        User::setAnnounceDelay(20);
    }

    // tryLogin announces the state later; after a log-out it does nothing.
    void tryLoginAnnouncesUntilLoggedOut()
    {
        User *user = User::Instance();
        user->updateUserInfo(2, QStringLiteral("Ann"));
        QVERIFY(user->isLogin());
        QSignalSpy updates(user, &User::sUserInfoUpdate);
        user->tryLogin();
        QVERIFY(updates.isEmpty());
        QTRY_COMPARE(updates.count(), 1);
        QCOMPARE(updates.at(0).at(0).toInt(), 2);

        QSignalSpy info(user, &User::sUserInfo);
        user->logout();
        QVERIFY(!user->isLogin());
        QCOMPARE(info.count(), 1);
        QCOMPARE(info.at(0).at(0).toString(), QStringLiteral("{}"));
        updates.clear();
        const int tries = user->tryLoginCount();
        user->tryLogin();
        QCOMPARE(user->tryLoginCount(), tries + 1);
        QTest::qWait(100);
        QVERIFY(updates.isEmpty());

        // The sites page gets the cached information once it is ready.
        user->sitePageReady();
        QVERIFY(user->isSitePageReady());
        QCOMPARE(info.count(), 2);
    }

    // Each link sets its flag and ends the run as rejected.
    void dialogLinksSetTheirFlags_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("button");
        QTest::newRow("log-in: forgot") << "login" << "loginForgetBtn";
        QTest::newRow("log-in: sign up") << "login" << "loginSignupBtn";
        QTest::newRow("sign-up: log in") << "signup" << "signupToLoginBtn";
        QTest::newRow("forgotten: log in") << "forget" << "signupToLoginBtn";
    }

    void dialogLinksSetTheirFlags()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, button);
        LoginWindow login;
        SignupWindow signup;
        ForgetpwdWindow forget;
        QDialog *shown = dialog == QLatin1String("login")    ? static_cast<QDialog *>(&login)
                         : dialog == QLatin1String("signup") ? static_cast<QDialog *>(&signup)
                                                             : static_cast<QDialog *>(&forget);
        QSignalSpy rejected(shown, &QDialog::rejected);
        shown->show();
        shown->findChild<QPushButton *>(button)->click();
        QCOMPARE(rejected.count(), 1);
        QCOMPARE(login.m_bToForgetPwd, button == QLatin1String("loginForgetBtn"));
        QCOMPARE(login.m_bToSignup, button == QLatin1String("loginSignupBtn"));
        QCOMPARE(signup.m_bToLogin, dialog == QLatin1String("signup"));
        QCOMPARE(forget.m_bToLogin, dialog == QLatin1String("forget"));
    }

    void loginTakesAnEmail()
    {
        LoginWindow login;
        login.setEmail(QStringLiteral("a@example.org"));
        QCOMPARE(login.email(), QStringLiteral("a@example.org"));
    }

    void accountPopupAsksForThePasswordChange()
    {
        QWidget owner;
        auto *popup = new UcNormal(&owner);
        QSignalSpy change(popup, &UcNormal::sChangePwd);
        popup->show();
        popup->findChild<QPushButton *>(QStringLiteral("changePwdBtn"))->click();
        QCOMPARE(change.count(), 1);
        QVERIFY(!popup->isVisible());
        // Closed, not deleted.
        QCOMPARE(owner.findChild<UcNormal *>(), popup);
    }
};

SONGVANE_TEST_MAIN(TestUser)
#include "tst_user.moc"
