// The password dialog (blank passwords refused, the busy state, the grey and
// black text of its line edit) and the two pop-ups that close when they lose
// the focus, one of which follows a language switch.
#include "core/InitSkin.h"
#include "tests/support/TestEnvironment.h"
#include "tests/widgets/WidgetTestHelpers.h"
#include "widgets/NoValidUrlDetected.h"
#include "widgets/PasteTips.h"
#include "widgets/StdLabel.h"
#include "widgets/StdLoading.h"
#include "widgets/VimeoPwdDialog.h"

#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>

namespace {

// Matches by type and by name. The result is null if either differs, and the callers use it
// unchecked.
template <typename T>
T *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

QColor lineEditText(QLineEdit *edit)
{
    // Style sheet colours reach the palette only when the widget is polished, so reading it
    // earlier could give the default colour.
    edit->ensurePolished();
    return edit->palette().color(QPalette::Text);
}

} // namespace

class TestPasswordAndPasteTips : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitSkin()); }

    void passwordForm()
    {
        VimeoPwdDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Vimeo Password"));
        QCOMPARE(dialog.size(), QSize(448, 369));
        QCOMPARE(child<QLabel>(&dialog, "msgLabel")->text(), QString());
        // The dialog is not shown in this test, so only isHidden() says something about the
        // spinner itself.
        QVERIFY(child<StdLoading>(&dialog, "spinner")->isHidden());
        QCOMPARE(child<QPushButton>(&dialog, "closeBtn")->pos(), QPoint(20, 20));
        auto *edit = child<QLineEdit>(&dialog, "lineEdit");
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QCOMPARE(edit->placeholderText(), QStringLiteral("Enter password"));
        QCOMPARE(child<QPushButton>(&dialog, "okBtn")->text(), QStringLiteral("OK"));
        // Only the beginning is compared, so the rest of the label's text can change without
        // breaking this test.
        QVERIFY(child<StdLabel>(&dialog, "clickHereLabel")
                    ->text()
                    .startsWith(QStringLiteral("Password is required to access private videos.")));
    }

    void okButton_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");   // empty: refused
        QTest::newRow("nothing") << "" << "";
        QTest::newRow("blanks") << "   " << "";
        QTest::newRow("tab and blanks") << " \t " << "";
        QTest::newRow("password") << "secret" << "secret";
        // Blanks are cut off at both ends but kept inside: "  open sesame " becomes "open sesame".
        QTest::newRow("password in blanks") << "  open sesame " << "open sesame";
    }

    void okButton()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        VimeoPwdDialog dialog;
        // Needed for the isVisible() checks below, which would be false for every child of a
        // hidden dialog.
        dialog.show();
        auto *edit = child<QLineEdit>(&dialog, "lineEdit");
        auto *ok = child<QPushButton>(&dialog, "okBtn");
        edit->setText(typed);
        ok->click();

        // An empty `kept` stands for a refusal, and every expected state below follows from this
        // one flag.
        const bool refused = kept.isEmpty();
        QCOMPARE(dialog.password(), kept);
        QCOMPARE(child<QLabel>(&dialog, "msgLabel")->text(),
                 refused ? QStringLiteral("Please enter a password.") : QString());
        // After a refusal the button and the line edit stay usable for another try. An accepted
        // password locks both and shows the spinner.
        QCOMPARE(ok->isEnabled(), refused);
        QCOMPARE(edit->isEnabled(), refused);
        QCOMPARE(child<StdLoading>(&dialog, "spinner")->isVisible(), !refused);
        // OK never closes the dialog itself, whether the password was refused or accepted.
        QVERIFY(dialog.isVisible());

        // Busy or not, the close button still closes it.
        child<QPushButton>(&dialog, "closeBtn")->click();
        QVERIFY(!dialog.isVisible());
    }

    // A refusal, then a password: the message goes and the password is kept.
    void refusedThenAccepted()
    {
        VimeoPwdDialog dialog;
        dialog.show();
        child<QPushButton>(&dialog, "okBtn")->click();
        QCOMPARE(child<QLabel>(&dialog, "msgLabel")->text(), QStringLiteral("Please enter a password."));
        child<QLineEdit>(&dialog, "lineEdit")->setText(QStringLiteral("pw"));
        // click() does nothing on a disabled button, so this works only because the refusal left
        // OK enabled.
        child<QPushButton>(&dialog, "okBtn")->click();
        QCOMPARE(child<QLabel>(&dialog, "msgLabel")->text(), QString());
        QCOMPARE(dialog.password(), QStringLiteral("pw"));
    }

    void lineEditColour()
    {
        VimeoPwdDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *edit = child<QLineEdit>(&dialog, "lineEdit");
        const QColor grey(0x8B, 0x8B, 0x8B);
        const QColor black(0x00, 0x00, 0x00);
        // The colour depends on whether there is any text: grey while the edit is empty, black
        // from the first character on.
        QCOMPARE(lineEditText(edit), grey);
        QTest::keyClick(edit, Qt::Key_A);
        QCOMPARE(lineEditText(edit), black);
        QTest::keyClicks(edit, QStringLiteral("bc"));
        QCOMPARE(lineEditText(edit), black);
        // The edit holds three characters. Two deletions leave one, so the text stays black, and
        // the third empties it and brings the grey back.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(lineEditText(edit), black);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QString());
        QCOMPARE(lineEditText(edit), grey);
    }

    void popUpForms()
    {
        NoValidUrlDetected noLink;
        QCOMPARE(noLink.size(), QSize(361, 158));
        QVERIFY(noLink.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(noLink.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(child<QWidget>(&noLink, "widget")
                    ->styleSheet()
                    .contains(QStringLiteral(":/image/no_valid_url_detected.png")));
        // The picture is as large as the pop-up, so it fills it without scaling.
        QCOMPARE(QImage(QStringLiteral(":/image/no_valid_url_detected.png")).size(), QSize(361, 158));

        PasteTips tips;
        QCOMPARE(tips.size(), QSize(381, 174));
        // The blank at the end belongs to the text; the translated text further down has it too.
        QCOMPARE(child<QLabel>(&tips, "label")->text(), QStringLiteral("No valid URL detected. "));
        QCOMPARE(child<QLabel>(&tips, "label_2")->text(),
                 QStringLiteral("Copy a music or video link, and click \"+\" to paste."));
        QCOMPARE(child<QPushButton>(&tips, "pastetips_gotitBtn")->text(), QStringLiteral("Got it"));
        QVERIFY(!child<QLabel>(&tips, "background")->pixmap(Qt::ReturnByValue).isNull());
    }

    void closesOnFocusLoss_data()
    {
        QTest::addColumn<QString>("popUp");
        QTest::newRow("no valid link") << "NoValidUrlDetected";
        QTest::newRow("paste tips") << "PasteTips";
    }

    // Another window takes the focus, as when the user clicks outside.
    void closesOnFocusLoss()
    {
        QFETCH(QString, popUp);
        // A second window of the same program, needed so that something can take the activation
        // away from the pop-up.
        QWidget other;
        other.setGeometry(600, 400, 200, 100);
        other.show();
        std::unique_ptr<QDialog> dialog;
        if (popUp == QLatin1String("PasteTips"))
            dialog.reset(new PasteTips);
        else
            dialog.reset(new NoValidUrlDetected);
        dialog->show();
        dialog->activateWindow();
        // The pop-up must really be active first, because a window that never had the focus cannot
        // lose it.
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        // The pop-up itself holds the focus, not one of its children.
        QVERIFY(dialog->hasFocus());
        QVERIFY(dialog->isVisible());

        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Retried for a while, since the pop-up may close only after further events have been
        // handled.
        QTRY_VERIFY(!dialog->isVisible());
    }

    void pasteTipsFollowLanguage()
    {
        PasteTips tips;
        VimeoPwdDialog password;
        tips.show();
        password.show();
        // Each translator is made for the context of one class, so the two dialogs can be told
        // apart in the results.
        WidgetTestHelpers::MarkingTranslator language("PasteTips");
        WidgetTestHelpers::MarkingTranslator passwordLanguage("VimeoPwdDialog");
        WidgetTestHelpers::switchLanguage(&language);
        WidgetTestHelpers::switchLanguage(&passwordLanguage);
        // The texts are collected now and compared only after switching back. A failing QCOMPARE
        // leaves the function at once and would otherwise skip the switch back.
        const QStringList texts = {child<QLabel>(&tips, "label")->text(), child<QLabel>(&tips, "label_2")->text(),
                                   child<QPushButton>(&tips, "pastetips_gotitBtn")->text()};
        const QString passwordHint = child<QLineEdit>(&password, "lineEdit")->placeholderText();
        WidgetTestHelpers::switchBack(&passwordLanguage);
        WidgetTestHelpers::switchBack(&language);

        QCOMPARE(texts, (QStringList{"[tr] No valid URL detected. ",
                                     "[tr] Copy a music or video link, and click \"+\" to paste.", "[tr] Got it"}));
        // The password dialog keeps its text although a translator for its own context was
        // installed: it does not follow a switch while open, unlike the paste tips.
        QCOMPARE(passwordHint, QStringLiteral("Enter password"));
        QCOMPARE(child<QLabel>(&tips, "label")->text(), QStringLiteral("No valid URL detected. "));
    }

    void helpButtonPosition()
    {
        PasteTips tips;
        tips.move(300, 200);
        tips.setHelpBtnRect(QRect(350, 260, 24, 24));
        // The rectangle is given in the same coordinates as the window's position, and its top
        // left corner is what counts: 350 - 300 = 50 and 260 - 200 = 60. Its size of 24 x 24 plays
        // no part.
        QCOMPARE(tips.helpBtnPos(), QPoint(50, 60));
    }
};

SONGVANE_TEST_MAIN(TestPasswordAndPasteTips)
#include "tst_passwordandpastetips.moc"
