// The live-stream stop question: its answer and what it stores, on a real
// settings database.
#include "core/Config.h"
#include "core/InitSkin.h"
#include "downloads/StopDownloadMessageBox.h"
#include "mainwindow/MainWindow.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/ModalAnswer.h"
#include "widgets/StdWidget.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QTimer>

// Most tests run the real modal question: ModalAnswer's answerer is called with the open dialog
// while StopDownloadMessageBox::show() waits, clicks in it and ends it, and the test then compares
// the returned answer with the text left under the stored reminder key. What belongs to the dialog
// has to be read inside the answerer, because the dialog is gone once show() returns. Two tests
// build the box directly instead, to look at its tick without a modal wait.
class TestStopDownloadMessageBox : public QObject
{
    Q_OBJECT

private slots:
    // A failure here makes QtTest skip all the test functions, so no box is tried without its
    // skin.
    void initTestCase() { QVERIFY(InitSkin()); }

    // The answerers capture locals of their test function by reference, so one left installed
    // would point at dead variables in the next test. QtTest calls this after a failed test too.
    void cleanup() { ModalAnswer::setAnswerer({}); }

    void answers_data()
    {
        QTest::addColumn<QString>("before"); // the stored text, "" for no row
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("after");
        // Confirming stores the tick even if it was never touched: no stored text becomes "0".
        QTest::newRow("first use, confirm") << "" << 0 << "stopDlMsgBox_confirmBtn" << true << "0";
        QTest::newRow("tick and confirm") << "" << 1 << "stopDlMsgBox_confirmBtn" << true << "1";
        QTest::newRow("tick twice") << "" << 2 << "stopDlMsgBox_confirmBtn" << true << "0";
        // The click does tick the box, but cancel writes nothing, so the key stays empty.
        QTest::newRow("tick and cancel") << "" << 1 << "cancelBtn" << false << "";
        QTest::newRow("ticked before, untick") << "1" << 1 << "stopDlMsgBox_confirmBtn" << true << "0";
        // Text that is no number counts as unticked, and cancel leaves it as it was.
        QTest::newRow("not a number") << "x" << 0 << "cancelBtn" << false << "x";
    }

    void answers()
    {
        QFETCH(QString, before);
        QFETCH(int, ticks);
        QFETCH(QString, pressed);
        QFETCH(bool, confirmed);
        QFETCH(QString, after);
        // The raw text setter is used because the typed one takes a number and could not store ""
        // or "x".
        Config::Instance()->setConfigKeyValue(QStringLiteral("stop_download_m3u8_dont_remind_me_again"), before);
        bool tickedAtStart = false;
        ModalAnswer::setAnswerer([&](QDialog *shown) {
            auto *box = qobject_cast<StopDownloadMessageBox *>(shown);
            QVERIFY(box);
            tickedAtStart = box->dontRemind();
            auto *row = box->findChild<StdWidget *>(QStringLiteral("dontRemindMeAgain"));
            // Each click flips the tick, so two clicks end where they began.
            for (int i = 0; i < ticks; ++i)
                QTest::mouseClick(row, Qt::LeftButton);
            QVERIFY(ModalAnswer::pressButton(shown, pressed));
        });
        QWidget parent;
        QCOMPARE(StopDownloadMessageBox::show(&parent), confirmed);
        QCOMPARE(tickedAtStart, before == QLatin1String("1"));
        QCOMPARE(Config::Instance()->getConfigValue(QStringLiteral("stop_download_m3u8_dont_remind_me_again")), after);
        // Freed before show() returns.
        QVERIFY(parent.findChildren<StopDownloadMessageBox *>().isEmpty());
    }

    // Escape rejects: nothing is stored, whatever the tick shows.
    void escapeAnswersNo()
    {
        Config::Instance()->setConfigKeyValue(QStringLiteral("stop_download_m3u8_dont_remind_me_again"), QString());
        ModalAnswer::setAnswerer([](QDialog *shown) {
            // With the box ticked, a reject that saved anyway would leave "1" behind and be caught
            // below.
            QTest::mouseClick(shown->findChild<StdWidget *>(QStringLiteral("dontRemindMeAgain")), Qt::LeftButton);
            QTest::keyClick(shown, Qt::Key_Escape);
        });
        QWidget parent;
        QCOMPARE(StopDownloadMessageBox::show(&parent), false);
        QCOMPARE(Config::Instance()->getConfigValue(QStringLiteral("stop_download_m3u8_dont_remind_me_again")),
                 QString());
    }

    // A release of any mouse button on the tick row, its picture or its
    // text flips the tick; a press alone does not.
    void anyReleaseOnTheRowTicks_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("button");
        QTest::newRow("row, left") << "dontRemindMeAgain" << int(Qt::LeftButton);
        QTest::newRow("picture, right") << "dontRemindCheck" << int(Qt::RightButton);
        QTest::newRow("text, middle") << "label" << int(Qt::MiddleButton);
    }

    void anyReleaseOnTheRowTicks()
    {
        QFETCH(QString, target);
        QFETCH(int, button);
        Config::Instance()->setStopDownloadM3u8DontRemindMeAgain(0);
        StopDownloadMessageBox box;
        box.show();
        auto *row = box.findChild<StdWidget *>(QStringLiteral("dontRemindMeAgain"));
        // findChild() looks only at descendants, so the row itself has to be picked by its name.
        QWidget *widget = row->objectName() == target ? row : row->findChild<QWidget *>(target);
        QVERIFY(widget);
        // Press and release are sent apart so that the tick can be read between them.
        QTest::mousePress(widget, Qt::MouseButton(button));
        QCOMPARE(box.dontRemind(), false);
        QTest::mouseRelease(widget, Qt::MouseButton(button));
        QCOMPARE(box.dontRemind(), true);
        QTest::mouseClick(widget, Qt::MouseButton(button));
        QCOMPARE(box.dontRemind(), false);
    }

    // The overlay is the main window's width and 22 pixels taller, centred
    // on it, so the card sits in the middle of the main window.
    void overlayCoversTheMainWindow_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::newRow("default size") << QRect(100, 80, 1280, 760);
        // Worked through: y is 41 - 11 = 30 and the height 577 + 22 = 599, while x and width stay
        // 33 and 901.
        QTest::newRow("odd size") << QRect(33, 41, 901, 577);
    }

    void overlayCoversTheMainWindow()
    {
        QFETCH(QRect, main);
        QWidget window;
        window.setGeometry(main);
        g_mainWindow = &window;
        QRect overlay;
        QRect card;
        ModalAnswer::setAnswerer([&](QDialog *shown) {
            overlay = shown->geometry();
            auto *frame = shown->findChild<QFrame *>(QStringLiteral("frame"));
            // The frame's own position is relative to its parent, so it is mapped to screen
            // coordinates to compare with the main window's.
            card = QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size());
            shown->reject();
        });
        const bool confirmed = StopDownloadMessageBox::show(&window);
        // Cleared before the first comparison, since a failing one returns at once and would leave
        // the global pointing at a dead stack widget.
        g_mainWindow = nullptr;
        QCOMPARE(confirmed, false);
        QCOMPARE(overlay, QRect(main.x(), main.y() - 11, main.width(), main.height() + 22));
        QCOMPARE(card.size(), QSize(342, 146));
        // One pixel of slack for integer halves: a 342 wide card in 901 pixels leaves 559, which
        // has no even split.
        QVERIFY(qAbs(card.center().x() - main.center().x()) <= 1);
        QVERIFY(qAbs(card.center().y() - main.center().y()) <= 1);
    }

    // The parent going while the question is open (as the downloading
    // list deletes a row whose live stream ended) takes the question with
    // it: the answer is no.
    void parentGoesDuringTheQuestion()
    {
        Config::Instance()->setStopDownloadM3u8DontRemindMeAgain(0);
        auto *parent = new QWidget;
        QPointer<QWidget> guard(parent);
        ModalAnswer::setAnswerer([parent](QDialog *shown) {
            // Deletion is put off to the event loop, so the answerer can finish before parent and
            // question go.
            parent->deleteLater();
            // Would confirm if the question outlived its parent.
            QTimer::singleShot(0, shown, [shown]() { ModalAnswer::pressButton(shown, "stopDlMsgBox_confirmBtn"); });
        });
        QCOMPARE(StopDownloadMessageBox::show(parent), false);
        // The guard turns null when the widget is destroyed, which proves that this happened
        // before show() returned.
        QVERIFY(!guard);
        QCOMPARE(Config::Instance()->getStopDownloadM3u8DontRemindMeAgain(), 0);
    }

    void tickPictureFollowsTheBox()
    {
        Config::Instance()->setStopDownloadM3u8DontRemindMeAgain(0);
        StopDownloadMessageBox box;
        auto *tick = box.findChild<QLabel *>(QStringLiteral("dontRemindCheck"));
        const QImage empty = tick->pixmap(Qt::ReturnByValue).toImage();
        // Both pictures are checked for null, because a missing one would also differ from the
        // other and let the last check pass.
        QVERIFY(!empty.isNull());
        box.onDontRemindMeAgain();
        const QImage ticked = tick->pixmap(Qt::ReturnByValue).toImage();
        QVERIFY(!ticked.isNull());
        QVERIFY(ticked != empty);
    }
};

SONGVANE_TEST_MAIN(TestStopDownloadMessageBox)
#include "tst_stopdownloadmessagebox.moc"
