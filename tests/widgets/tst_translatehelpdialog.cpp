// The translation help dialog: its texts with the application name, and the
// e-mail its one button opens, whatever the support address holds.
#include "core/InitSkin.h"
#include "tests/support/TestEnvironment.h"
#include "tests/widgets/WidgetTestHelpers.h"
#include "widgets/StdLabel.h"
#include "widgets/TranslateHelpDialog.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QTimer>
#include <QUrlQuery>

namespace {

// Compared letter for letter with the body of the mail, so this text and the dialog's have to
// change together. %1 takes the application name.
const QString kBody =
    QStringLiteral("I would like to translate %1 in { REPLACE THIS WITH LANGUAGE YOU WANT TO TRANLATE }");

// The result is null when either the object name or the type does not match, and the cases mostly
// use it unchecked.
template <typename T>
T *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

// The fields of a mail address as the mail program reads them.
QList<QPair<QString, QString>> fields(const QUrl &url)
{
    return QUrlQuery(url).queryItems(QUrl::FullyDecoded);
}

// Compared as a whole list, so the order of the fields counts and an additional field fails the
// case.
QList<QPair<QString, QString>> expectedFields(const QString &appName)
{
    return {{QStringLiteral("subject"), QStringLiteral("Help to translate %1").arg(appName)},
            {QStringLiteral("body"), kBody.arg(appName)}};
}

} // namespace

// The test object registers itself as the handler for mailto links. Links the dialog opens through
// QDesktopServices therefore end up in m_mails, and no mail program is started.
class TestTranslateHelpDialog : public QObject
{
    Q_OBJECT

public slots:
    // Called by name through the meta-object system, so it must stay a slot taking one QUrl. It is
    // public because Qt Test runs private slots as test cases.
    void recordMail(const QUrl &url) { m_mails << url; }

private:
    QList<QUrl> m_mails;

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "recordMail");
    }

    // Without this the handler would still refer to the test object after its cases have ended.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("mailto")); }

    // Runs before each data row as well, so the counts in supportAddress() cover one address at a
    // time.
    void init() { m_mails.clear(); }

    void texts()
    {
        TranslateHelpDialog dialog;
        QCOMPARE(child<QLabel>(&dialog, "label_2")->text(), QStringLiteral("Can you help us translate Songvane?"));
        QVERIFY(child<StdLabel>(&dialog, "clickHereLabel_3")
                    ->text()
                    .startsWith(QStringLiteral("Thank you for your interest in Songvane. ")));
        QVERIFY(child<StdLabel>(&dialog, "clickHereLabel")->text().contains(QStringLiteral("to see Songvane in your")));
        QCOMPARE(child<StdLabel>(&dialog, "clickHereLabel_4")->text(), QStringLiteral("How to join us?"));
        QCOMPARE(child<StdLabel>(&dialog, "clickHereLabel_5")->text().split(QLatin1Char('\n')).size(), 2);
        const QString reward = child<StdLabel>(&dialog, "clickHereLabel_6")->text();
        QVERIFY(reward.contains(QStringLiteral("Songvane")));
        // A "%1" left in the text would mean that the name was never filled in.
        QVERIFY(!reward.contains(QStringLiteral("%1")));
        QCOMPARE(child<QPushButton>(&dialog, "sendEmailBtn")->text(), QStringLiteral("Send Email"));
        QVERIFY(child<QWidget>(&dialog, "widget_2")->styleSheet().contains(QStringLiteral("rgb(81,177,243)")));
        QCOMPARE(child<QPushButton>(&dialog, "closeBtn")->pos(), QPoint(20, 20));
        // The 636 x 490 form in its 20-pixel shadow.
        QCOMPARE(dialog.size(), QSize(676, 530));
    }

    void supportAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("ordinary") << "support@songvane.example.org" << true;
        QTest::newRow("plus") << "help+translate@songvane.example.org" << true;
        // Only a plain address is handed on: some mail programs attach the
        // files a link's fields name.
        QTest::newRow("none") << "" << false;
        QTest::newRow("extra fields") << "help@songvane.example.org?subject=x&cc=y" << false;
        QTest::newRow("attachment") << "help@songvane.example.org?attach=/etc/passwd" << false;
        // Taken as part of a link, "%41" would decode to "A" and "#" would start a fragment, so
        // the address would no longer be what was configured.
        QTest::newRow("fragment and percent") << "a%41b#c@songvane.example.org" << false;
        QTest::newRow("spaces") << "first last@songvane.example.org" << false;
        // A comma separates recipients in a mailto link, so this would address two people.
        QTest::newRow("two addresses") << "a@songvane.example.org,b@other.example" << false;
    }

    // Pressed twice while the dialog runs: two messages, each with the
    // address as its one recipient and only the subject and body fields;
    // none for an address that is not a plain address.
    void supportAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        // Set before the dialog is constructed, so the address is in place whenever the dialog
        // reads it.
        WidgetTestHelpers::setClientConfig(QJsonObject{{"supportEmail", address}});
        bool stillOpen = false;
        // exec() blocks, so the clicks come from a zero timer that fires inside its event loop,
        // when the dialog is the active modal widget.
        QTimer::singleShot(0, this, [&]() {
            auto *dialog = qobject_cast<TranslateHelpDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            child<QPushButton>(dialog, "sendEmailBtn")->click();
            child<QPushButton>(dialog, "sendEmailBtn")->click();
            // Read before the close button is pressed: sending a mail, or refusing to, must leave
            // the dialog open.
            stillOpen = dialog->isVisible();
            child<QPushButton>(dialog, "closeBtn")->click();
        });
        TranslateHelpDialog dialog;
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(stillOpen);

        QCOMPARE(m_mails.size(), opens ? 2 : 0);
        for (const QUrl &mail : qAsConst(m_mails)) {
            QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
            // The whole decoded path has to equal the address, which rules out a second recipient
            // or a part lost to the query.
            QCOMPARE(mail.path(QUrl::FullyDecoded), address);
            QVERIFY(!mail.hasFragment());
            QCOMPARE(fields(mail), expectedFields(QStringLiteral("Songvane")));
            // As the mail program receives it.
            const QUrl received = QUrl::fromEncoded(mail.toEncoded());
            // Encoding and parsing again shows whether escaping changed the address or the fields
            // on the way out.
            QCOMPARE(received.path(QUrl::FullyDecoded), address);
            QCOMPARE(fields(received), expectedFields(QStringLiteral("Songvane")));
        }
        // One row also spells out the complete link. The list holds two mails here, since the
        // count was compared above and a mismatch would have ended the case.
        if (address == QLatin1String("support@songvane.example.org")) {
            QCOMPARE(QUrl::fromPercentEncoding(m_mails.first().toEncoded()),
                     QStringLiteral("mailto:support@songvane.example.org?subject=Help to translate Songvane&body=") +
                         kBody.arg(QStringLiteral("Songvane")));
        }
    }

    void applicationNameInSubjectAndBody_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Songvane";
        // Left unescaped, "&" would end the field, "=" could be taken for a separator and "#"
        // would cut the rest off as a fragment.
        QTest::newRow("delimiters") << "Tom & Jerry = #1?";
        // A bare "%" could be read as the start of an escape, and a "+" must come back as a plus
        // and not as a space.
        QTest::newRow("percent and plus") << "100% Lyrics+";
    }

    void applicationNameInSubjectAndBody()
    {
        QFETCH(QString, name);
        // Static, so names other than the running application's can be tried without a dialog.
        const QUrl mail = TranslateHelpDialog::helpMailUrl(QStringLiteral("support@songvane.example.org"), name);
        const QUrl received = QUrl::fromEncoded(mail.toEncoded());
        QCOMPARE(fields(received), expectedFields(name));
        QCOMPARE(received.path(), QStringLiteral("support@songvane.example.org"));
    }
};

SONGVANE_TEST_MAIN(TestTranslateHelpDialog)
#include "tst_translatehelpdialog.moc"
