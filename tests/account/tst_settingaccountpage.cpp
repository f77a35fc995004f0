// The settings dialog's Account page with the real account model: the
// e-mail it shows across sign-ins and sign-outs, the password placeholder,
// and the two change dialogs it opens centred over itself (answered through
// the modal-answer seam).
#include "account/ChangeEmailWindow.h"
#include "account/ChangePasswordWindow.h"
#include "account/SettingAccountPage.h"
#include "account/User.h"
#include "core/InitSkin.h"
#include "data/Database.h"
#include "tests/support/AccountRecord.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/ModalAnswer.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

class TestSettingAccountPage : public QObject
{
    Q_OBJECT

private:
    static QLineEdit *edit(SettingAccountPage &page, const char *name)
    {
        return page.findChild<QLineEdit *>(QLatin1String(name));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        Database::Instance();
    }

    void cleanup()
    {
        ModalAnswer::setAnswerer({});
        User::Instance()->updateUserInfo(0, QString());
    }

    // Built while signed out: an empty e-mail field, no crash.
    void signedOut()
    {
        QVERIFY(!User::Instance()->isLogin());
        SettingAccountPage page(nullptr);
        QVERIFY(edit(page, "emailEdit")->text().isEmpty());
        QVERIFY(edit(page, "emailEdit")->isReadOnly());
        QVERIFY(edit(page, "lineEdit")->isReadOnly());
    }

    // Signed in it shows the account's address; a log-out keeps it; a
    // sign-in as another account shows the new one.
    void followsTheAccount()
    {
        signInWithRecord(QStringLiteral("Ann"), QString(), QStringLiteral("ann@example.org"));
        SettingAccountPage page(nullptr);
        QCOMPARE(edit(page, "emailEdit")->text(), QStringLiteral("ann@example.org"));

        User::Instance()->logout();
        QVERIFY(!User::Instance()->isLogin());
        QCOMPARE(edit(page, "emailEdit")->text(), QStringLiteral("ann@example.org"));

        signInWithRecord(QStringLiteral("Bo"), QString(), QStringLiteral("bo@example.org"));
        QCOMPARE(edit(page, "emailEdit")->text(), QStringLiteral("bo@example.org"));
    }

    // The password field only ever holds the six-character placeholder,
    // masked, whatever the account does.
    void passwordPlaceholder()
    {
        SettingAccountPage page(nullptr);
        QLineEdit *password = edit(page, "lineEdit");
        const QString placeholder = password->text();
        QCOMPARE(placeholder.size(), 6);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        signInWithRecord(QStringLiteral("Ann"), QString(), QStringLiteral("ann@example.org"));
        QCOMPARE(password->text(), placeholder);
        page.onLanguageChangedNotify();
        QCOMPARE(password->text(), placeholder);
        QCOMPARE(edit(page, "emailEdit")->text(), QStringLiteral("ann@example.org"));
    }

    // Each edit button opens its dialog centred over the page's whole
    // rectangle, not over the part its scroll area shows, within the
    // screen's available area (against the edge the page's middle lies
    // beyond); the page is as it was afterwards.
    void changeDialogsCentred_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialogClass");
        QTest::addColumn<QString>("place"); // where the page lies
        QTest::newRow("e-mail, on the screen")
            << QStringLiteral("changeEmailBtn") << QStringLiteral("ChangeEmailWindow") << "on the screen";
        QTest::newRow("password, scrolled above the screen")
            << QStringLiteral("changePwdBtn") << QStringLiteral("ChangePasswordWindow") << "scrolled";
        QTest::newRow("e-mail, off the left edge")
            << QStringLiteral("changeEmailBtn") << QStringLiteral("ChangeEmailWindow") << "off the left edge";
        QTest::newRow("password, off the bottom right")
            << QStringLiteral("changePwdBtn") << QStringLiteral("ChangePasswordWindow") << "off the bottom right";
    }

    void changeDialogsCentred()
    {
        QFETCH(QString, button);
        QFETCH(QString, dialogClass);
        QFETCH(QString, place);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        signInWithRecord(QStringLiteral("Ann"), QString(), QStringLiteral("ann@example.org"));
        QScrollArea area;
        area.setWidgetResizable(true);
        auto *page = new SettingAccountPage(nullptr);
        page->setMinimumSize(597, 654);
        area.setWidget(page);
        area.resize(320, 240);
        // The visible part and the whole page differ.
        if (place == QLatin1String("off the left edge"))
            area.move(available.left() - 500, available.top() + 30);
        else if (place == QLatin1String("off the bottom right"))
            area.move(available.bottomRight() - QPoint(120, 80));
        else
            area.move(available.topLeft() + QPoint(40, 0));
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        // Scrolled, the page's middle lies above the screen.
        if (place == QLatin1String("scrolled"))
            area.ensureVisible(0, 600);

        QString seenClass;
        QRect seenGeometry;
        QWidget *seenParent = nullptr;
        ModalAnswer::setAnswerer([&](QDialog *dialog) {
            seenClass = QString::fromLatin1(dialog->metaObject()->className());
            seenGeometry = QRect(dialog->pos(), dialog->size());
            seenParent = dialog->parentWidget();
            dialog->reject();
        });
        page->findChild<QPushButton *>(button)->click();
        QCOMPARE(seenClass, dialogClass);
        QCOMPARE(seenParent, page);
        const QString where = QStringLiteral("%1,%2 %3x%4")
                                  .arg(seenGeometry.x()).arg(seenGeometry.y())
                                  .arg(seenGeometry.width()).arg(seenGeometry.height());
        QVERIFY2(available.contains(seenGeometry), qPrintable(where));
        const QPoint centre = page->mapToGlobal(page->rect().center());
        if (place == QLatin1String("on the screen")) {
            QVERIFY2(qAbs(seenGeometry.center().x() - centre.x()) <= 1, qPrintable(where));
            QVERIFY2(qAbs(seenGeometry.center().y() - centre.y()) <= 1, qPrintable(where));
        } else if (place == QLatin1String("scrolled")) {
            QVERIFY2(centre.y() < available.top(), "the page's middle lies above the screen");
            QVERIFY2(qAbs(seenGeometry.center().x() - centre.x()) <= 1, qPrintable(where));
            QCOMPARE(seenGeometry.top(), available.top());
        } else if (place == QLatin1String("off the left edge")) {
            QCOMPARE(seenGeometry.left(), available.left());
        } else {
            QCOMPARE(seenGeometry.right(), available.right());
            QCOMPARE(seenGeometry.bottom(), available.bottom());
        }
        QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("emailEdit"))->text(), QStringLiteral("ann@example.org"));
        QVERIFY(page->findChildren<QDialog *>().isEmpty());
    }
};

SONGVANE_TEST_MAIN(TestSettingAccountPage)
#include "tst_settingaccountpage.moc"
