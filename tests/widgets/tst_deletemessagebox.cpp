// The delete question: its answer in the blocking and the non-blocking use,
// the box laid over the main window, its placement without one, and that the
// blocking use frees its box.
#include "core/InitSkin.h"
#include "mainwindow/MainWindow.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/DeleteMessageBox.h"
#include "widgets/ModalAnswer.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace {

QPoint availableCentre()
{
    return QGuiApplication::primaryScreen()->availableGeometry().center();
}

// Centres are whole pixels, so halving an odd and an even size can differ by one in each
// direction. The sum of both distances may be 2 at most: an offset of (1, 1) passes, (2, 1) does
// not.
bool near(const QPoint &a, const QPoint &b)
{
    return (a - b).manhattanLength() <= 2;
}

// Takes the centre in the frame's own coordinates and maps it to the screen, so it can be compared
// with window geometry. The box needs a child named "frame"; a null result is not caught.
QPoint centreOfPanel(QWidget *box)
{
    auto *frame = box->findChild<QFrame *>(QStringLiteral("frame"));
    return frame->mapToGlobal(frame->rect().center());
}

} // namespace

class TestDeleteMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitSkin()); }

    // The answerers capture locals by reference, so none may be left behind for the next test.
    void cleanup() { ModalAnswer::setAnswerer({}); }

    void blockingAnswer_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("delete") << "deleteMsgBox_deleteBtn" << "Delete the selected files?" << true;
        QTest::newRow("cancel") << "cancelBtn" << "Delete the selected files?" << false;
        // QLabel::text() gives back the markup as it was set, so the comparison with the shown
        // text holds for HTML too.
        QTest::newRow("html") << "deleteMsgBox_deleteBtn" << "<b>Delete</b> <i>3</i> files?" << true;
        QTest::newRow("empty text") << "cancelBtn" << "" << false;
    }

    void blockingAnswer()
    {
        QFETCH(QString, pressed);
        QFETCH(QString, text);
        QFETCH(bool, deleted);
        QWidget parent;
        // Filled from inside the answerer, since the box is already gone when the static show()
        // returns.
        QString shownText;
        QList<bool> clicked;
        ModalAnswer::setAnswerer([&](QDialog *box) {
            QVERIFY(box->isModal());
            shownText = box->findChild<QLabel *>(QStringLiteral("title"))->text();
            // Connected before the button is pressed, or the signal would be missed. The cast
            // relies on the only dialog shown here being the delete question.
            QObject::connect(static_cast<DeleteMessageBox *>(box), &DeleteMessageBox::sClicked,
                             [&](bool ok) { clicked << ok; });
            QVERIFY(ModalAnswer::pressButton(box, pressed));
        });
        QCOMPARE(DeleteMessageBox::show(text, &parent), deleted);
        QCOMPARE(shownText, text);
        // Comparing the whole list also catches a signal sent twice: one answer must give exactly
        // one entry.
        QCOMPARE(clicked, QList<bool>{deleted});
        // Freed on return rather than kept as a hidden child.
        QVERIFY(parent.findChildren<DeleteMessageBox *>().isEmpty());
    }

    void nonBlockingAnswer_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("result");
        QTest::newRow("delete") << "deleteMsgBox_deleteBtn" << true << int(QDialog::Accepted);
        QTest::newRow("cancel") << "cancelBtn" << false << int(QDialog::Rejected);
    }

    void nonBlockingAnswer()
    {
        QFETCH(QString, pressed);
        QFETCH(bool, ok);
        QFETCH(int, result);
        QWidget list;
        auto *box = new DeleteMessageBox(QStringLiteral("Delete this task?"), &list);
        QList<QPair<bool, int>> seen;
        // The result is read inside the slot, which requires the box to have set it before it
        // emits. For "delete" the one pair seen is true with Accepted.
        connect(box, &DeleteMessageBox::sClicked, this, [&](bool answer) { seen << qMakePair(answer, box->result()); });
        box->show();
        QVERIFY(box->isVisible());
        box->findChild<QPushButton *>(pressed)->click();
        QCOMPARE(seen, (QList<QPair<bool, int>>{qMakePair(ok, result)}));
        // The box is still used after its own click, so answering may hide it but must not delete
        // it on the spot.
        QVERIFY(!box->isVisible());
    }

    void coversTheMainWindow()
    {
        MainWindow window;
        window.setGeometry(60, 90, 1300, 760);
        // Lies off the main window's centre, so a box placed by its parent would fail the geometry
        // check below.
        QWidget elsewhere;   // whatever parent the caller gives
        elsewhere.setGeometry(900, 500, 120, 80);

        QRect shown;
        QPoint panel;
        ModalAnswer::setAnswerer([&](QDialog *box) {
            shown = box->geometry();
            panel = centreOfPanel(box);
            QVERIFY(ModalAnswer::pressButton(box, QStringLiteral("cancelBtn")));
        });
        QVERIFY(!DeleteMessageBox::show(QStringLiteral("Delete?"), &elsewhere));
        const QRect main = window.geometry();
        // The box reaches 11 pixels beyond the window above and below, which keeps both centres
        // together. With y 90 and height 760 it starts at 79 and is 782 high.
        QCOMPARE(shown, QRect(main.x(), main.y() - 11, main.width(), main.height() + 22));
        QVERIFY(near(panel, shown.center()));

        // Shown by the caller itself, it keeps the main window's position.
        DeleteMessageBox own(QStringLiteral("Delete?"), &elsewhere);
        // Construction alone gives the enlarged size but not the shift upwards by 11; that is seen
        // only with the static show().
        QCOMPARE(own.pos(), window.pos());
        QCOMPARE(own.size(), QSize(1300, 760 + 22));
        QCOMPARE(own.minimumSize(), own.maximumSize());
    }

    void withoutMainWindow()
    {
        // Holds only if the main window of an earlier test cleared this pointer when it was
        // destroyed.
        QVERIFY(!g_mainWindow);
        QRect shown;
        ModalAnswer::setAnswerer([&](QDialog *box) {
            shown = box->geometry();
            QVERIFY(ModalAnswer::pressButton(box, QStringLiteral("deleteMsgBox_deleteBtn")));
        });
        QVERIFY(DeleteMessageBox::show(QStringLiteral("Delete?"), nullptr));
        QCOMPARE(shown.size(), QSize(360 + 2 * 11, 126 + 2 * 11));   // the panel and its margins
        QVERIFY(near(shown.center(), availableCentre()));

        QWidget parent;
        parent.setGeometry(100, 120, 600, 400);
        parent.show();
        // The parent has to be on screen first, so that its geometry is final when the box is
        // centred on it.
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // The same answerer is still set, and it overwrites the rectangle from the first showing.
        QVERIFY(DeleteMessageBox::show(QStringLiteral("Delete?"), &parent));
        QVERIFY(near(shown.center(), parent.geometry().center()));
    }

    void parentGoneWhileAsking()
    {
        // On the heap because the answerer deletes it. That takes the child box along while its
        // own blocking call is still running.
        auto *parent = new QWidget;
        ModalAnswer::setAnswerer([&](QDialog *box) {
            QPointer<QDialog> guard(box);
            delete parent;
            QVERIFY(!guard);
        });
        // No button was pressed, so the call must come back with false, and without touching the
        // box that has gone.
        QVERIFY(!DeleteMessageBox::show(QStringLiteral("Delete?"), parent));
    }
};

SONGVANE_TEST_MAIN(TestDeleteMessageBox)
#include "tst_deletemessagebox.moc"
