// The three account pop-ups with a signed-in account model: what they show,
// their two actions, closing on focus loss, and that a closed pop-up is
// freed. Synthetic mouse clicks; the offscreen platform's window
// activation moves the focus.
#include "account/UcNormal.h"
#include "account/UcNormalLicense.h"
#include "account/UcPro.h"
#include "account/User.h"
#include "core/Config.h"
#include "core/InitSkin.h"
#include "tests/support/AccountRecord.h"
#include "tests/support/FifoProbe.h"
#include "tests/support/TestEnvironment.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QEventLoop>
#include <QtTest>

#include <functional>

namespace {

using Factory = std::function<AccountPopup *(QWidget *)>;

template <typename Popup>
Factory factory()
{
    return [](QWidget *parent) -> AccountPopup * { return new Popup(parent); };
}

QLabel *nameLabel(QWidget *popup)
{
    for (const char *name : {"ucNormalNameLabel", "ucProNameLabel"})
        if (auto *label = popup->findChild<QLabel *>(QLatin1String(name)))
            return label;
    return nullptr;
}

QLabel *emailLabel(QWidget *popup)
{
    for (const char *name : {"ucNormalEmailLabel", "ucProEmailLabel"})
        if (auto *label = popup->findChild<QLabel *>(QLatin1String(name)))
            return label;
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Factory)

class TestAccountPopups : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_owner;

    // A pop-up over an active window, as the title bar opens it.
    QPointer<AccountPopup> open(const Factory &make)
    {
        QPointer<AccountPopup> popup = make(m_owner.get());
        popup->show();
        QApplication::setActiveWindow(popup);
        if (!QTest::qWaitForWindowActive(popup))
            return nullptr;
        return popup;
    }

    static void addPopups()
    {
        QTest::newRow("UcNormal") << factory<UcNormal>();
        QTest::newRow("UcNormalLicense") << factory<UcNormalLicense>();
        QTest::newRow("UcPro") << factory<UcPro>();
    }

private slots:
    void initTestCase() { QVERIFY(InitSkin()); }

    void init()
    {
        User::DeleteInstance();
        signInWithRecord(QStringLiteral("Ada"), QStringLiteral("Lovelace"), QStringLiteral("ada@example.org"));
        m_owner.reset(new QWidget);
        m_owner->resize(600, 400);
        m_owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_owner.get()));
    }

    void cleanup() { m_owner.reset(); }

    void cleanupTestCase() { User::DeleteInstance(); }

    void focusLossCloses_data()
    {
        QTest::addColumn<Factory>("make");
        addPopups();
    }

    // Another window taking the focus closes the pop-up without any action;
    // the closed pop-up is freed.
    void focusLossCloses()
    {
        QFETCH(Factory, make);
        QPointer<AccountPopup> popup = open(make);
        QVERIFY(popup);
        QVERIFY(popup->hasFocus());
        QSignalSpy change(popup.data(), &AccountPopup::sChangePwd);
        QSignalSpy updates(User::Instance(), &User::sUserInfoUpdate);
        QApplication::setActiveWindow(m_owner.get());
        m_owner->activateWindow();
        QTRY_VERIFY(popup.isNull());
        QCOMPARE(change.count(), 0);
        QCOMPARE(updates.count(), 0);
        QCOMPARE(User::Instance()->accountState(), 2);
    }

    void changePassword_data()
    {
        QTest::addColumn<Factory>("make");
        addPopups();
    }

    // "Change Password" asks once and closes.
    void changePassword()
    {
        QFETCH(Factory, make);
        QPointer<AccountPopup> popup = open(make);
        QVERIFY(popup);
        QSignalSpy change(popup.data(), &AccountPopup::sChangePwd);
        QTest::mouseClick(popup->findChild<QPushButton *>(QStringLiteral("changePwdBtn")), Qt::LeftButton);
        QCOMPARE(change.count(), 1);
        QTRY_VERIFY(popup.isNull());
        QCOMPARE(change.count(), 1);
        QCOMPARE(User::Instance()->accountState(), 2);
    }

    void changePasswordOpensAModalDialog_data()
    {
        QTest::addColumn<Factory>("make");
        addPopups();
    }

    // The opener answers "Change Password" with a modal dialog, run inside
    // the click; the pop-up loses the focus to it and is freed meanwhile.
    // The click then ends without touching the freed pop-up.
    void changePasswordOpensAModalDialog()
    {
        QFETCH(Factory, make);
        QPointer<AccountPopup> popup = open(make);
        QVERIFY(popup);
        bool freedDuringTheDialog = false;
        connect(popup.data(), &AccountPopup::sChangePwd, m_owner.get(), [&popup, &freedDuringTheDialog] {
            QEventLoop dialog;
            QTimer::singleShot(0, popup.data(), [&popup] { popup->close(); });
            QTimer::singleShot(50, &dialog, &QEventLoop::quit);
            dialog.exec();
            freedDuringTheDialog = popup.isNull();
        });
        QTest::mouseClick(popup->findChild<QPushButton *>(QStringLiteral("changePwdBtn")), Qt::LeftButton);
        QVERIFY(freedDuringTheDialog);
        QVERIFY(popup.isNull());
        QCOMPARE(User::Instance()->accountState(), 2);
    }

    void logOut_data()
    {
        QTest::addColumn<Factory>("make");
        addPopups();
    }

    // "Log out" signs the account out and closes.
    void logOut()
    {
        QFETCH(Factory, make);
        QPointer<AccountPopup> popup = open(make);
        QVERIFY(popup);
        QSignalSpy updates(User::Instance(), &User::sUserInfoUpdate);
        QSignalSpy change(popup.data(), &AccountPopup::sChangePwd);
        QTest::mouseClick(popup->findChild<QPushButton *>(QStringLiteral("logoutBtn")), Qt::LeftButton);
        QCOMPARE(User::Instance()->accountState(), 0);
        QCOMPARE(updates.count(), 1);
        QCOMPARE(updates.first().first().toInt(), 0);
        QCOMPARE(Config::Instance()->getConfigValue(QStringLiteral("member_type")), QStringLiteral("0"));
        QTRY_VERIFY(popup.isNull());
        QCOMPARE(change.count(), 0);
    }

    void shownAccount_data()
    {
        QTest::addColumn<Factory>("make");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("shownName");
        QTest::newRow("UcNormal, last name") << factory<UcNormal>() << "Lovelace" << "Ada Lovelace";
        QTest::newRow("UcNormal, no last name") << factory<UcNormal>() << "" << "Ada";
        QTest::newRow("UcNormalLicense, no last name") << factory<UcNormalLicense>() << "" << "Ada";
        QTest::newRow("UcPro, last name") << factory<UcPro>() << "Lovelace" << "Ada Lovelace";
        QTest::newRow("UcPro, no last name") << factory<UcPro>() << "" << "Ada";
    }

    // The name and e-mail of the account, read once: a pop-up open while
    // the account changes keeps them.
    void shownAccount()
    {
        QFETCH(Factory, make);
        QFETCH(QString, lastName);
        QFETCH(QString, shownName);
        signInWithRecord(QStringLiteral("Ada"), lastName, QStringLiteral("o'a%1@zoë.org"));
        QPointer<AccountPopup> popup = make(m_owner.get());
        QCOMPARE(nameLabel(popup)->text(), shownName);
        QCOMPARE(emailLabel(popup)->text(), QStringLiteral("o'a%1@zoë.org"));
        QCOMPARE(emailLabel(popup)->toolTip(), QString());
        signInWithRecord(QStringLiteral("Bea"), QString(), QStringLiteral("bea@example.org"));
        QCOMPARE(nameLabel(popup)->text(), shownName);
        QCOMPARE(popup->width(), 261 + 2 * 20);
        delete popup;
    }

    // A long address keeps its start and end in the label; the whole of it
    // is the tool tip. The pop-up keeps its width.
    void longAddress()
    {
        const QString address = QStringLiteral("a.rather.long.mailbox.name@songvane.example.org");
        signInWithRecord(QStringLiteral("Ada"), QString(), address);
        std::unique_ptr<AccountPopup> popup(new UcNormal(m_owner.get()));
        const QString shown = emailLabel(popup.get())->text();
        QVERIFY(shown != address);
        QVERIFY(shown.startsWith(QLatin1String("a.r")));
        QVERIFY(shown.endsWith(QLatin1String(".org")));
        QVERIFY(shown.contains(QChar(0x2026)));
        QCOMPARE(emailLabel(popup.get())->toolTip(), address);
        QCOMPARE(popup->width(), 261 + 2 * 20);
    }

    // The record is the server's: markup in the name or the address shows
    // as text in the labels and their tool tips, and an image in it names a
    // file that is never read (a FIFO would block the window for good).
    void recordTextIsPlain_data()
    {
        QTest::addColumn<Factory>("make");
        addPopups();
    }

    void recordTextIsPlain()
    {
        QFETCH(Factory, make);
        QTemporaryDir folder;
        TestSupport::FifoProbe fifo(folder.path());
        QVERIFY(fifo.made());
        const QString name = QStringLiteral("<b>Ada</b><img src=\"%1\">").arg(fifo.path());
        const QString address = QStringLiteral("<img src=\"%1\">ada@songvane.example.org").arg(fifo.path());
        signInWithRecord(name, QString(), address);
        std::unique_ptr<AccountPopup> popup(make(m_owner.get()));
        popup->show();
        QVERIFY(QTest::qWaitForWindowExposed(popup.get()));
        for (QLabel *label : {nameLabel(popup.get()), emailLabel(popup.get())}) {
            label->grab();
            QVERIFY(!fifo.opened());
            QCOMPARE(label->textFormat(), Qt::PlainText);
            // Both are wider than the label: the whole text is the tool tip,
            // which reads as the text itself.
            QVERIFY(label->text().contains(QChar(0x2026)));
            QCOMPARE(QTextDocumentFragment::fromHtml(label->toolTip()).toPlainText(),
                     label == emailLabel(popup.get()) ? address : name);
        }
        // The markup shows as written.
        QVERIFY(nameLabel(popup.get())->text().startsWith(QLatin1String("<b>Ad")));
        QVERIFY(!fifo.opened());
    }

    void looks_data()
    {
        QTest::addColumn<Factory>("make");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<QString>("border");
        QTest::addColumn<QString>("nameLabel");
        QTest::newRow("UcNormal") << factory<UcNormal>() << ":/image/uc_normal@2x.png" << "#EFEFEF"
                                  << "ucNormalNameLabel";
        QTest::newRow("UcNormalLicense") << factory<UcNormalLicense>() << ":/image/uc_normal@2x.png" << "#EFEFEF"
                                         << "ucNormalNameLabel";
        QTest::newRow("UcPro") << factory<UcPro>() << ":/image/uc_pro@2x.png" << "#F7DBAE" << "ucProNameLabel";
    }

    // Each class carries its own look.
    void looks()
    {
        QFETCH(Factory, make);
        QFETCH(QString, avatar);
        QFETCH(QString, border);
        QFETCH(QString, nameLabel);
        std::unique_ptr<AccountPopup> popup(make(m_owner.get()));
        const QPixmap *shown = popup->findChild<QLabel *>(QStringLiteral("label_5"))->pixmap();
        QVERIFY(shown);
        QCOMPARE(shown->toImage(), QPixmap(avatar).toImage());
        QFrame *frame = popup->findChild<QFrame *>(QStringLiteral("baseMainFrame"));
        QVERIFY(frame->styleSheet().contains(QStringLiteral("border: 1px solid %1;").arg(border)));
        QVERIFY(popup->findChild<QLabel *>(nameLabel));
        QCOMPARE(popup->findChild<QFrame *>(QStringLiteral("frame"))->frameShape(), QFrame::NoFrame);
    }
};

SONGVANE_TEST_MAIN(TestAccountPopups)
#include "tst_accountpopups.moc"
