// The general message box and the Yes / No question: answers per button and
// entry point, placement with and without a parent, the message-click link,
// switching pages on an open box, and bad input (empty button texts, long
// and HTML messages, links that are not addresses).
#include "core/InitSkin.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/MessageDialog.h"
#include "widgets/ModalAnswer.h"
#include "widgets/QuestionDialog.h"
#include "widgets/StdLabel.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>

#include <type_traits>

namespace {

// Stands in for the system browser: records every address handed to it.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Addresses in the order they were opened. cleanup() empties the list, so each test and each
    // data row starts with none.
    QList<QUrl> opened;
public slots:
    // Has to stay a slot taking one QUrl: QDesktopServices finds it at run time by the name
    // "open", so the compiler would not notice a rename.
    void open(const QUrl &url) { opened << url; }
};

// No recorder for "http": an address of that scheme that is not valid
// cannot be opened at all.
// Schemes a link must never reach the desktop with are recorded too, so that
// a fault shows here instead of starting a program.
const QStringList kRecordedSchemes = {QStringLiteral("https"), QStringLiteral("about"),  QStringLiteral("mailto"),
                                      QStringLiteral("file"),  QStringLiteral("smb"),    QStringLiteral("songvane-test")};

QPushButton *button(QWidget *box, const char *name)
{
    return box->findChild<QPushButton *>(QLatin1String(name));
}

// findChild matches type and name together, so a plain QLabel called msgLabel would not be found.
StdLabel *messageLabel(QWidget *box)
{
    return box->findChild<StdLabel *>(QStringLiteral("msgLabel"));
}

// Page 0 holds the try and cancel buttons, page 1 the OK button.
int stackPage(QWidget *box)
{
    return box->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentIndex();
}

// Answers the next modal box by pressing `name`, after `look` has seen it.
void answerWith(const char *name, std::function<void(QDialog *)> look = {})
{
    // Only the pointer `name` is captured, not its characters, so the string must live until the
    // box has been answered. The callers pass literals or the data of a QByteArray that lasts as
    // long as the test function.
    ModalAnswer::setAnswerer([name, look](QDialog *dialog) {
        if (look)
            look(dialog);
        // Inside the lambda QVERIFY returns from the lambda only. A failure is recorded, but the
        // test function goes on.
        QVERIFY(ModalAnswer::pressButton(dialog, QLatin1String(name)));
    });
}

// Uses the whole geometry of the first screen, not the part left over by task bars.
QPoint screenCentre()
{
    return QGuiApplication::screens().first()->geometry().center();
}

// Allows for rounding, since the centre of an even-sized rectangle falls between two pixels. The
// two differences are added: (1, 1) gives 2 and passes, (2, 1) gives 3 and fails.
bool near(const QPoint &a, const QPoint &b)
{
    return (a - b).manhattanLength() <= 2;
}

} // namespace

class TestMessageDialog : public QObject
{
    Q_OBJECT

private:
    UrlRecorder m_browser;

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        // Registered before any test can click a link, so that these schemes end in the recorder
        // and not in a real program.
        for (const QString &scheme : kRecordedSchemes)
            QDesktopServices::setUrlHandler(scheme, &m_browser, "open");
    }

    void cleanupTestCase()
    {
        // The handlers refer to m_browser, so they are removed while it still exists.
        for (const QString &scheme : kRecordedSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    // Runs after every test function and data row, including failed ones. The answerer goes first,
    // as its lambda may hold references to locals of the test that has just ended.
    void cleanup()
    {
        ModalAnswer::setAnswerer({});
        m_browser.opened.clear();
        const QWidgetList windows = QApplication::topLevelWidgets();
        // A failed check leaves the test function early and can leave a box open. The cast gives
        // null for other windows, and deleting null does nothing.
        for (QWidget *window : windows)
            delete qobject_cast<MessageDialog *>(window);
    }

    void sevenArgumentAnswers_data()
    {
        QTest::addColumn<QByteArray>("pressed");
        QTest::addColumn<QString>("tryText");
        QTest::addColumn<QString>("cancelText");
        QTest::addColumn<bool>("answer");
        QTest::newRow("try") << QByteArray("tryBtn") << "Yes" << "Cancel" << true;
        QTest::newRow("cancel") << QByteArray("cancelBtn") << "Change" << "Exit Program" << false;
        // Closing the box counts as cancelling.
        QTest::newRow("close") << QByteArray("closeBtn") << "Yes" << "Cancel" << false;
        // Empty texts are shown as they are, with no default put in their place, and the buttons
        // keep their meaning.
        QTest::newRow("empty texts, try") << QByteArray("tryBtn") << "" << "" << true;
        QTest::newRow("empty texts, cancel") << QByteArray("cancelBtn") << "" << "" << false;
    }

    void sevenArgumentAnswers()
    {
        QFETCH(QByteArray, pressed);
        QFETCH(QString, tryText);
        QFETCH(QString, cancelText);
        QFETCH(bool, answer);
        // Turns null when the box is deleted, which is how the end of the test sees that it is
        // gone.
        QPointer<QDialog> seen;
        QStringList texts;
        // These two start with the opposite of the expected value, so the checks fail if the
        // answerer never runs.
        bool applicationModal = false;
        bool onTop = true;
        QString name;
        answerWith(pressed.constData(), [&](QDialog *box) {
            // Everything of interest is copied out here, since the box deletes itself after
            // closing and cannot be asked once information() has returned.
            seen = box;
            texts << button(box, "tryBtn")->text() << button(box, "cancelBtn")->text();
            applicationModal = box->windowModality() == Qt::ApplicationModal;
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            name = box->objectName();
            QCOMPARE(stackPage(box), 0);
            QVERIFY(button(box, "tryBtn")->isVisible());
            QVERIFY(!button(box, "okBtn")->isVisible());
        });
        QCOMPARE(MessageDialog::information(QStringLiteral("Lyrics changed. Save them?"), tryText, nullptr, 0,
                                            QStringLiteral("firstChangePathDlg"), cancelText, false),
                 answer);
        QCOMPARE(texts, (QStringList{tryText, cancelText}));
        QVERIFY(applicationModal);
        QVERIFY(!onTop);
        QCOMPARE(name, QStringLiteral("firstChangePathDlg"));
        // The box freed itself on closing.
        QTRY_VERIFY(!seen);
    }

    void placement()
    {
        QPoint withoutParent;
        answerWith("cancelBtn", [&](QDialog *box) { withoutParent = box->geometry().center(); });
        MessageDialog::information(QStringLiteral("Stop matching?"), QStringLiteral("Yes"), nullptr, 0, QString(),
                                   QStringLiteral("Cancel"), false);
        QVERIFY2(near(withoutParent, screenCentre()), qPrintable(QStringLiteral("%1,%2").arg(withoutParent.x()).arg(withoutParent.y())));

        QWidget parent;
        parent.setGeometry(40, 30, 700, 500);
        parent.show();
        // The parent must really be on the screen before the box is placed against it.
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QPoint withParent;
        answerWith("cancelBtn", [&](QDialog *box) { withParent = box->geometry().center(); });
        MessageDialog::information(QStringLiteral("Stop matching?"), QStringLiteral("Yes"), &parent, 0, QString(),
                                   QStringLiteral("Cancel"), false);
        // The requested geometry has its centre at (389, 279), but it is read back from the parent
        // because a window manager may have moved the window.
        QVERIFY(near(withParent, parent.geometry().center()));
    }

    void okBoxes_data()
    {
        QTest::addColumn<QByteArray>("pressed");
        QTest::addColumn<bool>("answer");
        QTest::newRow("ok") << QByteArray("okBtn") << true;
        QTest::newRow("close") << QByteArray("closeBtn") << false;
    }

    void okBoxes()
    {
        QFETCH(QByteArray, pressed);
        QFETCH(bool, answer);
        // decltype does not evaluate its operand, so no box opens here. The build breaks if this
        // overload starts to return something.
        static_assert(std::is_void<decltype(MessageDialog::information(QString(), static_cast<QWidget *>(nullptr)))>::value,
                      "the plain OK box answers nothing");
        // Matches neither page, so it shows if the answerer never ran.
        int page = -1;
        answerWith(pressed.constData(), [&](QDialog *box) { page = stackPage(box); });
        MessageDialog::information(QStringLiteral("Saved."), nullptr);
        QCOMPARE(page, 1);

        QString okText;
        // Replaces the answerer set above; only the latest one is asked.
        answerWith(pressed.constData(), [&](QDialog *box) { okText = button(box, "okBtn")->text(); });
        QCOMPARE(MessageDialog::information(QStringLiteral("Saved."), QStringLiteral("Got it"), nullptr), answer);
        QCOMPARE(okText, QStringLiteral("Got it"));
    }

    void messageClick_data()
    {
        QTest::addColumn<QUrl>("link");
        QTest::addColumn<QList<QUrl>>("opened");
        // An empty link and an invalid one are different cases: this one opens nothing, while the
        // invalid ones below open the blank page.
        QTest::newRow("no link") << QUrl() << QList<QUrl>();
        QTest::newRow("address") << QUrl(QStringLiteral("https://help.example.org/path"))
                                 << QList<QUrl>{QUrl(QStringLiteral("https://help.example.org/path"))};
        // The bare address goes out unchanged; the same address with an ?attach= part is among the
        // refused rows below.
        QTest::newRow("mail") << QUrl(QStringLiteral("mailto:support@example.org"))
                              << QList<QUrl>{QUrl(QStringLiteral("mailto:support@example.org"))};
        // Nothing can open it, so the blank page opens instead.
        QTest::newRow("not an address") << QUrl(QStringLiteral("http://exa mple.org/<>"))
                                        << QList<QUrl>{QUrl(QStringLiteral("about:blank"))};
        QTest::newRow("no scheme") << QUrl(QStringLiteral("::not a link::"))
                                   << QList<QUrl>{QUrl(QStringLiteral("about:blank"))};
        // Only web addresses and plain mail addresses leave the program;
        // the rest is refused and gives the blank page.
        for (const char *refused : {"file:///etc/passwd", "smb://share.example/music", "songvane-test:run",
                                    "mailto:support@example.org?attach=/etc/passwd"})
            QTest::newRow(refused) << QUrl(QString::fromLatin1(refused))
                                   << QList<QUrl>{QUrl(QStringLiteral("about:blank"))};
    }

    void messageClick()
    {
        QFETCH(QUrl, link);
        QFETCH(QList<QUrl>, opened);

        // This overload returns while the box is still open, so no answerer is needed and the test
        // closes the box itself.
        QPointer<MessageDialog> box = MessageDialog::information(
            QStringLiteral("See <a href=\"https://help.example.org/\">the help</a> <b>first</b>."), link, nullptr, 1);
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QVERIFY(box->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        StdLabel *label = messageLabel(box);
        QCOMPARE(label->textFormat(), Qt::RichText);
        // The click lands in the corner of the label, and what opens is `link`, not the href in
        // the text: the "address" row expects the address ending in /path, which the text does not
        // contain.
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QCOMPARE(m_browser.opened, opened);
        // Other buttons do not click.
        m_browser.opened.clear();
        QTest::mouseClick(label, Qt::RightButton, Qt::NoModifier, QPoint(2, 2));
        QVERIFY(m_browser.opened.isEmpty());

        // WA_DeleteOnClose deletes the box through the event loop, not within close(), hence the
        // retrying check below.
        box->close();
        QTRY_VERIFY(!box);
    }

    void plainBoxLabelClickOpensNothing()
    {
        MessageDialog box(QStringLiteral("Nothing to open."), nullptr, 1, false);
        box.show();
        // Without a position QTest clicks the centre of the widget.
        QTest::mouseClick(messageLabel(&box), Qt::LeftButton);
        QVERIFY(m_browser.opened.isEmpty());
    }

    // Page 0 asks for a choice, so the box blocks the other windows even though information()
    // returns at once.
    void linkBoxOfPageZeroIsApplicationModal()
    {
        QPointer<MessageDialog> box =
            MessageDialog::information(QStringLiteral("Read this"), QUrl(QStringLiteral("https://example.org")),
                                       nullptr, 0);
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
        QCOMPARE(QApplication::activeModalWidget(), box.data());
        box->close();
        QTRY_VERIFY(!box);
    }

    void switchingPagesRefitsTheMessage()
    {
        QPointer<MessageDialog> box =
            MessageDialog::information(QStringLiteral("Short."), QUrl(), nullptr, 0);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        // Lets pending layout work finish, because the sizes read next are the baseline for
        // everything below.
        QCoreApplication::processEvents();
        StdLabel *label = messageLabel(box);
        const int shortLabel = label->height();
        const int shortBox = box->height();
        const QPoint centre = box->geometry().center();
        QCOMPARE(stackPage(box), 0);

        // 26 characters times 20 gives 520, enough for more than four lines at the fixed label
        // width.
        const QString longer = QString(QStringLiteral("a lyric line that goes on ")).repeated(20);
        box->setCurrentPage(1, longer);
        QCOMPARE(stackPage(box), 1);
        QCOMPARE(label->text(), longer);
        QCOMPARE(label->width(), 328);   // it wraps rather than widening the box
        QVERIFY(label->height() > 4 * shortLabel);
        // The box has to grow by exactly what the label gains: a label going from 20 to 140 makes
        // the box 120 higher.
        QCOMPARE(box->height(), shortBox + label->height() - shortLabel);
        QTRY_VERIFY(near(box->geometry().center(), centre));
        QVERIFY(button(box, "okBtn")->isVisible());
        QVERIFY(!button(box, "tryBtn")->isVisible());

        // Going back must restore the first sizes exactly; anything left over from the long text
        // would add up with each switch.
        box->setCurrentPage(0, QStringLiteral("Short again."));
        QCOMPARE(stackPage(box), 0);
        QCOMPARE(label->height(), shortLabel);
        QCOMPARE(box->height(), shortBox);
        QTRY_VERIFY(near(box->geometry().center(), centre));
        box->close();
        QTRY_VERIFY(!box);
    }

    void longMessageWraps()
    {
        const QString longText = QString(QStringLiteral("a lyric line that goes on ")).repeated(200);   // 5,200
        QSize label;
        int lineHeight = 0;
        answerWith("okBtn", [&](QDialog *box) {
            label = messageLabel(box)->size();
            // Read inside the answerer, while the label still exists.
            lineHeight = messageLabel(box)->fontMetrics().lineSpacing();
        });
        QVERIFY(MessageDialog::information(longText, QStringLiteral("OK"), nullptr));
        QCOMPARE(label.width(), 328);
        // 5,200 characters on 100 lines would be 52 a line, so this holds as long as fewer than
        // that fit into a width of 328.
        QVERIFY(label.height() > 100 * lineHeight);
    }

    void htmlMessage()
    {
        const QString html = QStringLiteral("<h1>Title</h1><p>Line <i>one</i><br>Line two</p><table><tr><td>x</td></tr></table>");
        // text() gives back the markup as it was passed in, not the rendered words.
        answerWith("okBtn", [&](QDialog *box) { QCOMPARE(messageLabel(box)->text(), html); });
        QVERIFY(MessageDialog::information(html, QStringLiteral("OK"), nullptr));
    }

    void formTexts()
    {
        MessageDialog box(QStringLiteral("Text"), nullptr, 0, true);
        QCOMPARE(button(&box, "cancelBtn")->text(), QStringLiteral("Cancel"));
        QCOMPARE(button(&box, "tryBtn")->text(), QStringLiteral("Try again"));
        QCOMPARE(button(&box, "okBtn")->text(), QStringLiteral("OK"));
        QCOMPARE(box.getTryBtn(), button(&box, "tryBtn"));
        box.setCancelText(QStringLiteral("Exit Program"));
        QCOMPARE(button(&box, "cancelBtn")->text(), QStringLiteral("Exit Program"));
        QVERIFY(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Qt::Tool combines the bits of Qt::Popup and Qt::Dialog, so testFlag(Qt::Dialog) would be
        // true for it as well. Comparing all the type bits tells them apart.
        QCOMPARE(box.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        // A literal search in the style sheet, so the blanks inside rgba() count too.
        QVERIFY(button(&box, "tryBtn")->styleSheet().contains(QStringLiteral("rgba(28, 141, 252, 1)")));
    }

    void question_data()
    {
        QTest::addColumn<QByteArray>("pressed");
        QTest::addColumn<int>("result");
        QTest::newRow("yes") << QByteArray("yesBtn") << int(QDialog::Accepted);
        QTest::newRow("no") << QByteArray("noBtn") << int(QDialog::Rejected);
    }

    void question()
    {
        QFETCH(QByteArray, pressed);
        QFETCH(int, result);
        QuestionDialog dialog;
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("label"));
        QCOMPARE(label->text(), QStringLiteral("Question Text?"));
        QCOMPARE(dialog.size(), QSize(572, 216));
        QVERIFY(dialog.windowTitle().isEmpty());
        auto *icon = dialog.findChild<QLabel *>(QStringLiteral("icon"));
        // Kept as an image before the icon changes, so that the next check can compare the pixels.
        const QImage question = icon->pixmap(Qt::ReturnByValue).toImage();
        dialog.setIconOk();
        QVERIFY(icon->pixmap(Qt::ReturnByValue).toImage() != question);
        dialog.setContent(QStringLiteral("Remove the file from the list?"));
        QCOMPARE(label->text(), QStringLiteral("Remove the file from the list?"));
        answerWith(pressed.constData());
        // The answerer presses the button while exec() runs, and exec() then returns the dialog's
        // result code.
        QCOMPARE(ModalAnswer::exec(&dialog), result);
    }
};

SONGVANE_TEST_MAIN(TestMessageDialog)
#include "tst_messagedialog.moc"
