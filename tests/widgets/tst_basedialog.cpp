// The frameless base dialog: sizing around its content frame, centring,
// dragging by the caption band with its screen limits, edge resizing with
// its cursors and minimum, the mask layer, the key filter and maximising;
// and where the questions built on it and beside it open over a parent.
#include "core/InitSkin.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/BaseDialog.h"
#include "widgets/CloseTipDialog.h"
#include "widgets/DeleteMessageBox.h"
#include "widgets/MessageDialog.h"
#include "widgets/ModalAnswer.h"
#include "widgets/StdMessageBox.h"
#include "widgets/WindowShadow.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>

namespace {

class ProbeDialog : public BaseDialog
{
public:
    using BaseDialog::BaseDialog;
    QFrame *frame() const { return baseMainFrame; }
    void setHandleKeys(bool on) { m_bHandleDialogKeys = on; }
};

// Sends a mouse event at a global position; the local position follows from
// the dialog's geometry.
void sendMouse(QWidget *w, QEvent::Type type, QPoint global, Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF local = QPointF(global - w->geometry().topLeft());
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                         ? Qt::MouseButtons(type == QEvent::MouseMove ? button : Qt::NoButton)
                                         : Qt::MouseButtons(button);
    QMouseEvent event(type, local, local, QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : button,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A dialog as the usual subclass makes it: caption hidden, draggable.
void makeDraggable(ProbeDialog &d, int captionHeight)
{
    d.showCaption(false);
    d.enableCaptionCanMove(true);
    d.setCaptionHeight(captionHeight);
}

} // namespace

class TestBaseDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitSkin()); }

    void withoutShadowNothingMovesOrResizes()
    {
        ProbeDialog d(nullptr, false);
        makeDraggable(d, 500);
        d.enableStretch(true);
        d.enableCaptionCanDBClick(true);
        d.frame()->resize(300, 200);
        d.useFrameSize();
        QCOMPARE(d.size(), QSize(300, 200));
        d.move(100, 100);
        const QRect before = d.geometry();
        QCOMPARE(d.frameGeometry(), QRect(QPoint(100, 100), d.frame()->size()));

        QSignalSpy maximised(&d, &BaseDialog::windowShowState);
        // Inside the top-left resize band and the drag band.
        sendMouse(&d, QEvent::MouseButtonPress, before.topLeft() + QPoint(5, 5));
        sendMouse(&d, QEvent::MouseMove, before.topLeft() + QPoint(65, 45));
        sendMouse(&d, QEvent::MouseButtonRelease, before.topLeft() + QPoint(65, 45));
        sendMouse(&d, QEvent::MouseButtonDblClick, before.topLeft() + QPoint(5, 5));
        QCOMPARE(d.geometry(), before);
        QCOMPARE(maximised.count(), 0);

        d.setBorderRadius(8);
        QVERIFY(!d.graphicsEffect());
        QVERIFY(d.styleSheet().contains(
            QStringLiteral("border-image: url(:/image/main_window_shadow.png) 20")));
    }

    void shadowFramesTheContent()
    {
        ProbeDialog d(nullptr, true);
        d.frame()->resize(300, 200);
        d.useFrameSize();
        // The shown caption counts too.
        QCOMPARE(d.size(), QSize(340, 270));
        d.move(10, 10);
        QCOMPARE(d.frameGeometry(), QRect(30, 30, 300, 200));
        d.setBorderRadius(8);
        QVERIFY(qobject_cast<QGraphicsDropShadowEffect *>(d.graphicsEffect()));
    }

    // Where translucency does not show, the shadowed dialog has no margin
    // at all: it is opaque and its content frame starts at its corner, so
    // that it is drawn where it takes its clicks; where it shows, it keeps
    // its translucent margin. Nothing is cut by a mask either way.
    void shadowFollowsTheScreen_data()
    {
        QTest::addColumn<bool>("compositing");
        QTest::addColumn<bool>("shadow");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("translucent");
        QTest::newRow("no compositing manager") << false << true << QSize(300, 200) << false;
        QTest::newRow("compositing manager") << true << true << QSize(340, 240) << true;
        QTest::newRow("no shadow, no compositing manager") << false << false << QSize(300, 200) << false;
    }

    void shadowFollowsTheScreen()
    {
        QFETCH(bool, compositing);
        QFETCH(bool, shadow);
        QFETCH(QSize, size);
        QFETCH(bool, translucent);
        WindowShadow::setCompositing(compositing ? WindowShadow::Compositing::Running
                                                 : WindowShadow::Compositing::NotRunning);
        ProbeDialog d(nullptr, shadow);
        d.showCaption(false);
        d.frame()->resize(300, 200);
        d.setBorderRadius(0);
        d.useFrameSize();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.size(), size);
        QCOMPARE(d.testAttribute(Qt::WA_TranslucentBackground), translucent);
        QVERIFY(d.mask().isEmpty());
        const QPoint margin = d.frameGeometry().topLeft() - d.pos();
        QCOMPARE(margin, compositing && shadow ? QPoint(20, 20) : QPoint(0, 0));
        // The shadow drawn around the whole dialog only where it shows.
        QCOMPARE(d.graphicsEffect() != nullptr, compositing && shadow);
        // Grown while shown: the frame still fills the dialog inside its
        // margin.
        d.frame()->setMinimumSize(400, 260);
        d.resize(size + QSize(100, 60));
        QTRY_COMPARE(d.frame()->size(), QSize(400, 260));
        QCOMPARE(d.frame()->mapTo(&d, QPoint(0, 0)), margin);
        WindowShadow::setCompositing(WindowShadow::Compositing::AskTheScreen);
    }

    void useFrameSizeCentresOnParent()
    {
        QWidget parent;
        parent.setGeometry(50, 40, 1000, 800);
        ProbeDialog d(&parent, true);
        d.showCaption(false);
        d.frame()->resize(300, 200);
        d.move(7, 9);
        d.useFrameSize();
        QCOMPARE(d.size(), QSize(340, 240));
        const QPoint parentTopLeft = parent.mapToGlobal(QPoint(0, 0));
        QCOMPARE(d.pos(), parentTopLeft + QPoint((1000 - 340) / 2, (800 - 240) / 2));

        // In the first screen's available area instead of over the parent.
        d.centerWindow(true);
        const QRect available = QGuiApplication::screens().first()->availableGeometry();
        QVERIFY(qAbs(d.geometry().center().x() - available.center().x()) <= 1);
        QVERIFY(qAbs(d.geometry().center().y() - available.center().y()) <= 1);

        d.setWindowSize(100, 50);
        QCOMPARE(d.size(), QSize(140, 90));
    }

    // The questions open over the widget that asks, on its screen: centred
    // over it where the screen's available area allows, else pushed in
    // against the edge the widget lies near or beyond (a box that fits
    // itself to its message afterwards keeps its centre, within a pixel or
    // two of that edge).
    void questionsStayOnTheScreen_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("place"); // where the asking window lies
        for (const char *question : {"StdMessageBox", "MessageDialog", "CloseTipDialog", "DeleteMessageBox"}) {
            for (const char *place : {"middle", "left edge", "off the left edge", "off the top", "off the bottom right"})
                QTest::addRow("%s, %s", question, place) << QString::fromLatin1(question) << QString::fromLatin1(place);
        }
    }

    void questionsStayOnTheScreen()
    {
        QFETCH(QString, question);
        QFETCH(QString, place);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // Narrower than the questions, as the update windows are.
        const QSize size(300, 420);
        QPoint at = available.topLeft() + QPoint((available.width() - size.width()) / 2, 40);
        if (place == QLatin1String("left edge"))
            at.setX(available.left());
        else if (place == QLatin1String("off the left edge"))
            at.setX(available.left() - size.width() / 2 - 40);
        else if (place == QLatin1String("off the top"))
            at.setY(available.top() - size.height() / 2 - 40);
        else if (place == QLatin1String("off the bottom right"))
            at = available.bottomRight() - QPoint(size.width() / 3, size.height() / 3);
        QWidget asker;
        asker.setGeometry(QRect(at, size));
        asker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&asker));

        QRect shown;
        ModalAnswer::setAnswerer([&](QDialog *box) {
            shown = box->geometry();
            box->reject();
        });
        if (question == QLatin1String("StdMessageBox")) {
            StdMessageBox::show(QStringLiteral("Exit?"), QStringLiteral("NO"), QStringLiteral("YES"), &asker);
        } else if (question == QLatin1String("MessageDialog")) {
            MessageDialog::information(QStringLiteral("Stop matching?"), QStringLiteral("Yes"), &asker, 0, QString(),
                                       QStringLiteral("Cancel"), false);
        } else if (question == QLatin1String("CloseTipDialog")) {
            CloseTipDialog reminder(&asker);
            ModalAnswer::exec(&reminder);
        } else {
            DeleteMessageBox::show(QStringLiteral("Delete?"), &asker);
        }
        ModalAnswer::setAnswerer({});

        QVERIFY(shown.isValid());
        QVERIFY2(shown.width() > size.width(), "the question is wider than the window that asks");
        QVERIFY2(available.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                           .arg(shown.x()).arg(shown.y())
                                                           .arg(shown.width()).arg(shown.height())));
        const QPoint centre = asker.geometry().center();
        if (place == QLatin1String("off the bottom right")) {
            QVERIFY(shown.right() >= available.right() - 2);
            QVERIFY(shown.bottom() >= available.bottom() - 2);
            return;
        }
        if (place == QLatin1String("off the top")) {
            QVERIFY(shown.top() <= available.top() + 2);
            QVERIFY(qAbs(shown.center().x() - centre.x()) <= 1);
            return;
        }
        if (place == QLatin1String("middle"))
            QVERIFY(qAbs(shown.center().x() - centre.x()) <= 1);
        else
            QVERIFY(shown.left() <= available.left() + 2);
        QVERIFY(qAbs(shown.center().y() - centre.y()) <= 1);
    }

    // Caption hidden with height 500: the drag band is the top 520 pixels.
    // The left column is the local y of the press, the target is where the
    // window would go without limits.
    void dragLimits_data()
    {
        QTest::addColumn<int>("pressY");
        QTest::addColumn<QPoint>("target");
        QTest::addColumn<QPoint>("expected");

        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        int totalWidth = 0;
        for (QScreen *screen : QGuiApplication::screens())
            totalWidth += screen->geometry().width();

        QTest::newRow("plain move") << 519 << QPoint(120, 80) << QPoint(120, 80);
        QTest::newRow("below the band") << 520 << QPoint(120, 80) << QPoint(100, 100);
        QTest::newRow("top above the screen") << 10 << QPoint(120, -60) << QPoint(120, -40);
        QTest::newRow("top just inside the limit") << 10 << QPoint(120, -49) << QPoint(120, -49);
        QTest::newRow("past the right end") << 10 << QPoint(totalWidth + 100, 50)
                                            << QPoint(totalWidth - 50, 50);
        QTest::newRow("below the available area") << 10 << QPoint(50, available.bottom() + 100)
                                                  << QPoint(50, available.bottom() - 50);
    }

    void dragLimits()
    {
        QFETCH(int, pressY);
        QFETCH(QPoint, target);
        QFETCH(QPoint, expected);

        ProbeDialog d(nullptr, true);
        makeDraggable(d, 500);
        d.setGeometry(100, 100, 300, 600);
        const QPoint press = d.pos() + QPoint(10, pressY);
        sendMouse(&d, QEvent::MouseButtonPress, press);
        sendMouse(&d, QEvent::MouseMove, press + (target - QPoint(100, 100)));
        QCOMPARE(d.pos(), expected);

        // The release ends the drag.
        sendMouse(&d, QEvent::MouseButtonRelease, press);
        sendMouse(&d, QEvent::MouseMove, press + QPoint(30, 30));
        QCOMPARE(d.pos(), expected);
    }

    void stretchFromTheTopRightCorner()
    {
        ProbeDialog d(nullptr, true);
        d.frame()->setMinimumSize(200, 150);
        d.enableStretch(true);
        d.setGeometry(100, 100, 400, 300);
        const QRect g = d.geometry();
        const QPoint corner(g.right() - 10, g.top() + 10);

        // The cursor follows without a button.
        sendMouse(&d, QEvent::MouseMove, corner, Qt::NoButton);
        QCOMPARE(d.cursor().shape(), Qt::SizeBDiagCursor);
        sendMouse(&d, QEvent::MouseMove, g.center(), Qt::NoButton);
        QCOMPARE(d.cursor().shape(), Qt::ArrowCursor);
        sendMouse(&d, QEvent::MouseMove, QPoint(g.right() - 14, g.center().y()), Qt::NoButton);
        QCOMPARE(d.cursor().shape(), Qt::SizeHorCursor);

        // Right and top edges move together (edge code 9).
        sendMouse(&d, QEvent::MouseButtonPress, corner);
        sendMouse(&d, QEvent::MouseMove, corner + QPoint(30, -20));
        QCOMPARE(d.geometry(), QRect(100, 80, 430, 320));
        sendMouse(&d, QEvent::MouseButtonRelease, corner + QPoint(30, -20));
    }

    void shrinkFromTheLeftStopsAtTheFrameMinimum()
    {
        ProbeDialog d(nullptr, true);
        d.showCaption(false);
        d.frame()->setMinimumSize(200, 150);
        d.enableStretch(true);
        d.setGeometry(100, 100, 400, 300);
        const QPoint leftEdge(105, 250);
        sendMouse(&d, QEvent::MouseButtonPress, leftEdge);
        sendMouse(&d, QEvent::MouseMove, leftEdge + QPoint(50, 0));
        QCOMPARE(d.geometry(), QRect(150, 100, 350, 300));
        sendMouse(&d, QEvent::MouseMove, leftEdge + QPoint(600, 0));
        QCOMPARE(d.geometry(), QRect(500 - 240, 100, 240, 300));
    }

    void maskLayer()
    {
        ProbeDialog d(nullptr, true);
        d.resize(300, 200);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QPoint inside(150, 100);
        d.setMaskLayer(false, false);
        QCOMPARE(d.childAt(inside), d.frame());

        d.setMaskLayer(true, true);
        QWidget *mask = d.childAt(inside);
        QVERIFY(mask && mask != d.frame());
        QCOMPARE(mask->parentWidget()->objectName(), QStringLiteral("mainCentralWidget"));
        QVERIFY(mask->isVisibleTo(&d));
        QCOMPARE(mask->geometry(), QRect(0, 0, 300, 200));
        QVERIFY(mask->styleSheet().contains(QStringLiteral("rgba(16, 20, 23, 0)")));

        // Invisible: the dialog looks the same with and without it.
        d.setMaskLayer(false, false);
        const QImage plain = d.grab().toImage();
        d.setMaskLayer(true, true);
        QCOMPARE(d.grab().toImage(), plain);
        d.setMaskLayer(true, false);
        QVERIFY(mask->styleSheet().contains(QStringLiteral("rgba(16, 20, 23, 0.5)")));
        QVERIFY(d.grab().toImage() != plain);

        d.setMaskLayer(false, false);
        QCOMPARE(d.childAt(inside), d.frame());
    }

    void dialogKeys_data()
    {
        QTest::addColumn<bool>("handleKeys");
        QTest::newRow("swallowed") << false;
        QTest::newRow("passed on") << true;
    }

    void dialogKeys()
    {
        QFETCH(bool, handleKeys);
        ProbeDialog d(nullptr, true);
        d.setHandleKeys(handleKeys);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTest::keyClick(&d, Qt::Key_Escape);
        QCOMPARE(d.isVisible(), !handleKeys);
        if (handleKeys)
            QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    void maximiseAndRestore()
    {
        ProbeDialog d(nullptr, true);
        d.setGeometry(100, 100, 300, 200);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QSignalSpy state(&d, &BaseDialog::windowShowState);

        d.maximizedOrNormalWindow();
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toBool(), true);
        bool fillsAScreen = false;
        for (QScreen *screen : QGuiApplication::screens())
            fillsAScreen = fillsAScreen || d.geometry() == screen->availableGeometry();
        QVERIFY(fillsAScreen);
        // No shadow margin while maximised.
        QCOMPARE(d.frameGeometry().topLeft(), d.pos() + QPoint(20, 20));
        QCOMPARE(d.frame()->mapTo(&d, QPoint(0, 0)).x(), 0);

        d.maximizedOrNormalWindow();
        QCOMPARE(state.count(), 2);
        QCOMPARE(state.at(1).at(0).toBool(), false);
        QTRY_COMPARE(d.geometry(), QRect(100, 100, 300, 200));
        QTRY_COMPARE(d.frame()->mapTo(&d, QPoint(0, 0)).x(), 20);

        // The toggle keeps working after the round trip.
        d.maximizedOrNormalWindow();
        QCOMPARE(state.last().at(0).toBool(), true);
        d.maximizedOrNormalWindow();
        QCOMPARE(state.last().at(0).toBool(), false);
    }

    void doubleClickInTheCaptionBandMaximises()
    {
        ProbeDialog d(nullptr, true);
        d.enableCaptionCanDBClick(true);
        d.setGeometry(100, 100, 300, 200);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QSignalSpy state(&d, &BaseDialog::windowShowState);
        // Below the 30-pixel caption and its 20-pixel margin: nothing.
        sendMouse(&d, QEvent::MouseButtonDblClick, d.pos() + QPoint(100, 50));
        QCOMPARE(state.count(), 0);
        sendMouse(&d, QEvent::MouseButtonDblClick, d.pos() + QPoint(100, 49));
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toBool(), true);
        // While maximised the band is the caption alone.
        sendMouse(&d, QEvent::MouseButtonDblClick, d.pos() + QPoint(100, 30));
        QCOMPARE(state.count(), 1);
        sendMouse(&d, QEvent::MouseButtonDblClick, d.pos() + QPoint(100, 29));
        QCOMPARE(state.count(), 2);
        QCOMPARE(state.at(1).at(0).toBool(), false);
    }

    void zeroSize()
    {
        ProbeDialog d(nullptr, true);
        d.useFrameSize();
        d.resize(0, 0);
        d.setMaskLayer(true, false);
        d.setBorderRadius(0);
        d.setShadowEffect(d.frame(), 3.0);
        QVERIFY(!d.grab().isNull() || d.size().isEmpty());
    }
};

SONGVANE_TEST_MAIN(TestBaseDialog)
#include "tst_basedialog.moc"
