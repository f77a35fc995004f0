// The confirmation box: its answer per button, the keys that must not close
// it, its size, empty button texts, rich-text messages and dragging.
#include "core/Formatting.h"
#include "core/InitSkin.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/StdMessageBox.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// Runs `answer` on the box as soon as it runs modally.
void whenModal(QObject *context, std::function<void(StdMessageBox *)> answer)
{
    // StdMessageBox::show() blocks until the box is answered, so the answer has to be queued
    // before the call; the zero timer then fires inside the box's event loop. The lambda holds its
    // own copy of `answer`, but whatever `answer` captured by reference must live until show()
    // returns.
    QTimer::singleShot(0, context, [answer]() {
        auto *box = qobject_cast<StdMessageBox *>(QApplication::activeModalWidget());
        // On failure this returns from the lambda only, not from the test that queued it.
        QVERIFY(box);
        answer(box);
    });
}

QPushButton *button(QWidget *box, const QString &name)
{
    // The search goes through nested containers too. The tests depend on these object names, so
    // renaming a button in the box means changing them here.
    return box->findChild<QPushButton *>(name);
}

} // namespace

class TestStdMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitSkin()); }

    void answers_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirm") << "deleteMsgBox_deleteBtn" << true;
        QTest::newRow("cancel") << "cancelBtn" << false;
        QTest::newRow("close") << "closeBtn" << false;
    }

    void answers()
    {
        QFETCH(QString, pressed);
        QFETCH(bool, confirmed);
        QString confirmText;
        QString cancelText;
        // Both texts are read before the click, because the click ends the modal run and with it
        // the access to the box. The captured locals outlive the blocking show() below.
        whenModal(this, [&](StdMessageBox *box) {
            confirmText = button(box, QStringLiteral("deleteMsgBox_deleteBtn"))->text();
            cancelText = button(box, QStringLiteral("cancelBtn"))->text();
            button(box, pressed)->click();
        });
        QCOMPARE(StdMessageBox::show(QStringLiteral("Quit now?"), QStringLiteral("Yes"), QStringLiteral("No"), nullptr),
                 confirmed);
        QCOMPARE(confirmText, QStringLiteral("Yes"));
        QCOMPARE(cancelText, QStringLiteral("No"));
    }

    void dialogKeysDoNotClose()
    {
        QList<bool> stillOpen;
        whenModal(this, [&](StdMessageBox *box) {
            // At the box and at whichever button holds the focus.
            for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
                QTest::keyClick(box, key);
                stillOpen << box->isVisible();
                // Keys are also sent to the buttons themselves, since a focused button could
                // answer Return on its own even if the box ignores it. Hidden buttons are skipped,
                // as they cannot hold the focus.
                for (QPushButton *focused : box->findChildren<QPushButton *>()) {
                    if (!focused->isVisible())
                        continue;
                    focused->setFocus();
                    QTest::keyClick(focused, key);
                    stillOpen << box->isVisible();
                }
            }
            // If the keys do their part and close nothing, this click is what lets show() return.
            button(box, QStringLiteral("cancelBtn"))->click();
        });
        QVERIFY(!StdMessageBox::show(QStringLiteral("Remove?"), QStringLiteral("Remove"), QStringLiteral("Cancel"),
                                     nullptr));
        // Three keys, each tried at the box and at three or more buttons: 3 * (1 + 3) = 12. The
        // bound keeps the next check from passing on an empty list.
        QVERIFY(stillOpen.size() >= 12);
        QVERIFY(!stillOpen.contains(false));
    }

    void emptyButtonTextsStillWork()
    {
        // Starts non-empty, so the isEmpty() check fails if the callback never ran.
        QString confirmText = QStringLiteral("unset");
        whenModal(this, [&](StdMessageBox *box) {
            confirmText = button(box, QStringLiteral("deleteMsgBox_deleteBtn"))->text();
            button(box, QStringLiteral("deleteMsgBox_deleteBtn"))->click();
        });
        // An empty text stays empty; it does not fall back to the default "Delete" that form()
        // finds.
        QVERIFY(StdMessageBox::show(QStringLiteral("Sure?"), QString(), QString(), nullptr));
        QVERIFY(confirmText.isEmpty());
    }

    void form()
    {
        // Built directly instead of through show(), to see the defaults before a caller sets any
        // text.
        StdMessageBox box;
        QCOMPARE(box.size(), QSize(592, 236));
        // Window types share bits, so testing for Qt::Tool with & alone would also accept other
        // types; the mask allows an exact comparison.
        QCOMPARE(box.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(box.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(button(&box, QStringLiteral("cancelBtn"))->text(), QStringLiteral("Cancel"));
        QCOMPARE(button(&box, QStringLiteral("deleteMsgBox_deleteBtn"))->text(), QStringLiteral("Delete"));
        QCOMPARE(button(&box, QStringLiteral("closeBtn"))->pos(), QPoint(15, 15));
        QVERIFY(button(&box, QStringLiteral("deleteMsgBox_deleteBtn"))
                    ->styleSheet()
                    .contains(QStringLiteral("rgba(28, 141, 252, 1)")));
        QCOMPARE(box.findChild<QLabel *>(QStringLiteral("msgText"))->text(), QString());
    }

    void richTextMessage()
    {
        StdMessageBox box;
        const QString html = QStringLiteral("<p>Downloads are running. Quit <b>now</b>?</p>");
        box.setMsgText(html);
        auto *label = box.findChild<QLabel *>(QStringLiteral("msgText"));
        QCOMPARE(label->text(), html);
        // Rendered, the tags take no room.
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(label->sizeHint().width() < format_text_width(html, label->font()));
        QVERIFY(label->wordWrap());
    }

    void draggableByAnyPoint()
    {
        StdMessageBox box;
        box.move(50, 50);
        const QPointF local(400, 200);
        // The global point is the local one plus the box's position, as in a real event, in case
        // the drag works out its grab offset from the two.
        const QPointF global = local + QPointF(50, 50);
        QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&box, &press);
        const QPointF to = global + QPointF(30, 20);
        // A window that follows the cursor keeps the same local point, so only the global one
        // changes. NoButton is the button of a move event, while LeftButton is reported as held.
        QMouseEvent move(QEvent::MouseMove, local, local, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&box, &move);
        // (50, 50) moved by the cursor's (30, 20).
        QCOMPARE(box.pos(), QPoint(80, 70));
    }
};

SONGVANE_TEST_MAIN(TestStdMessageBox)
#include "tst_stdmessagebox.moc"
