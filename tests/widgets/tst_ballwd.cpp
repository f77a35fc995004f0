// The fly-to-target ball: one animation however often it is set up, flights
// that restart it while each flight's own timer hides the ball, and the
// one-off balls of the static flight.
#include "tests/support/TestEnvironment.h"
#include "widgets/BallWd.h"

#include <QCursor>
#include <QMainWindow>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

namespace {

// Checks BallWd's flights mostly by inspecting them instead of waiting them out: start, end,
// duration and easing are read from its single QPropertyAnimation, and its timers are found as
// children by object name. Each flight adds a "hideTimer" of its own. Restarting a timer with 0
// makes it fire on the next pass of the event loop, which the QTRY checks then run. Flight points
// are given in global coordinates and compared in the host's.
QList<QTimer *> hideTimers(QObject *ball)
{
    return ball->findChildren<QTimer *>(QStringLiteral("hideTimer"));
}

} // namespace

class TestBallWd : public QObject
{
    Q_OBJECT

private slots:
    void initKeepsOneAnimation()
    {
        QWidget host;
        QWidget first(&host);
        QWidget second(&host);
        BallWd ball(&host);
        // The animation does not exist until it is needed: the first init creates it, and the
        // second one below must reuse the same object.
        QVERIFY(!ball.geometryAnimation());
        ball.init(&first);
        QPropertyAnimation *animation = ball.geometryAnimation();
        QVERIFY(animation);
        QCOMPARE(animation->propertyName(), QByteArray("geometry"));
        QCOMPARE(animation->targetObject(), &ball);
        ball.init(&second);
        QCOMPARE(ball.geometryAnimation(), animation);
        // init only prepares the flight; it gives the ball no place or size yet.
        QCOMPARE(ball.geometry(), QRect());
    }

    void noTargetNoFlight()
    {
        QWidget host;
        BallWd ball(&host);
        ball.animation();
        ball.animationV2(QPoint(10, 10));
        QVERIFY(!ball.isVisible());
        QVERIFY(hideTimers(&ball).isEmpty());
        // A null target still creates the animation, which is why its state can be read below, but
        // the flight does not start.
        ball.init(nullptr);
        ball.animation();
        QVERIFY(hideTimers(&ball).isEmpty());
        QCOMPARE(ball.geometryAnimation()->state(), QAbstractAnimation::Stopped);
    }

    void secondFlightRestartsWhileTheFirstTimerStillHides()
    {
        QWidget host;
        host.setGeometry(100, 100, 500, 400);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        auto *target = new QWidget(&host);
        target->setGeometry(400, 20, 40, 40);
        BallWd ball(&host);
        ball.init(target);

        ball.animationV2(host.mapToGlobal(QPoint(50, 300)));
        QPropertyAnimation *animation = ball.geometryAnimation();
        QVERIFY(ball.isVisible());
        QCOMPARE(animation->state(), QAbstractAnimation::Running);
        QCOMPARE(animation->duration(), 1500);
        QCOMPARE(animation->startValue().toRect(), QRect(50, 300, 20, 20));
        // The target lies at (400, 20), so the flight ends 10 pixels further in each direction, at
        // (410, 30), shrunk from 20 x 20 to 3 x 3.
        QCOMPARE(animation->endValue().toRect(), QRect(410, 30, 3, 3));
        QCOMPARE(animation->easingCurve().type(), QEasingCurve::OutInQuad);
        QCOMPARE(hideTimers(&ball).size(), 1);
        // The ball is hidden 600 ms after the 1500 ms flight ends.
        QCOMPARE(hideTimers(&ball).first()->interval(), 2100);

        // Lets the first flight run past 100 ms, so that a current time below 100 after the second
        // call proves a restart and not a continuation.
        QTest::qWait(120);
        ball.animationV2(host.mapToGlobal(QPoint(60, 310)));
        QCOMPARE(ball.geometryAnimation(), animation);
        QCOMPARE(animation->startValue().toRect(), QRect(60, 310, 20, 20));
        QVERIFY(animation->currentTime() < 100);
        const QList<QTimer *> timers = hideTimers(&ball);
        QCOMPARE(timers.size(), 2);
        // findChildren lists the children in the order they were added, so the first entry belongs
        // to the first flight and is due no later than the second.
        QVERIFY(timers.at(0)->remainingTime() <= timers.at(1)->remainingTime());

        // The first flight's timer hides the ball while the second flies on.
        timers.at(0)->start(0);
        QTRY_VERIFY(!ball.isVisible());
        QCOMPARE(animation->state(), QAbstractAnimation::Running);
        // The timer that fired is gone, and the second flight's own is left.
        QCOMPARE(hideTimers(&ball).size(), 1);

        // At the end the ball sits on the target, 3 x 3.
        animation->setCurrentTime(animation->duration());
        QCOMPARE(ball.geometry(), QRect(410, 30, 3, 3));
    }

    void flightToAPoint()
    {
        QWidget host;
        host.setGeometry(100, 100, 500, 400);
        BallWd ball(&host);
        // Read before the flight, because the ball starts from wherever the cursor is. No init is
        // needed here, since the end point is given directly.
        const QPoint cursor = host.mapFromGlobal(QCursor::pos());
        ball.animation(host.mapToGlobal(QPoint(300, 20)));
        QPropertyAnimation *animation = ball.geometryAnimation();
        QVERIFY(animation);
        QCOMPARE(animation->duration(), 1200);
        QCOMPARE(animation->startValue().toRect(), QRect(cursor, QSize(15, 15)));
        QCOMPARE(animation->endValue().toRect(), QRect(300, 20, 5, 5));
        QCOMPARE(animation->easingCurve().type(), QEasingCurve::OutInSine);
        QCOMPARE(hideTimers(&ball).first()->interval(), 1400);
        hideTimers(&ball).first()->start(0);
        // The host is never shown, so isVisible would be false during the flight too; isHidden
        // looks at the ball's own state.
        QTRY_VERIFY(ball.isHidden());
    }

    void staticFlightParents()
    {
        QMainWindow window;
        auto *inner = new QWidget(&window);
        window.setCentralWidget(inner);
        QCOMPARE(BallWd::topWindowParent(inner), &window);
        QWidget loose;
        // Only a main window counts as an enclosing one, so a plain top-level widget gives null,
        // as a null argument does.
        QVERIFY(!BallWd::topWindowParent(&loose));
        QVERIFY(!BallWd::topWindowParent(nullptr));

        BallWd::showAnimation(QPoint(20, 20), inner);
        QCOMPARE(window.findChildren<BallWd *>().size(), 1);

        // Without an enclosing main window the ball goes away after its
        // flight.
        const int before = QApplication::topLevelWidgets().size();
        BallWd::showAnimation(QPoint(20, 20), &loose);
        QList<BallWd *> balls;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *ball = qobject_cast<BallWd *>(w))
                balls << ball;
        // The ball of the earlier call is a child of the main window and so no top-level widget;
        // the scan finds just the new one.
        QCOMPARE(balls.size(), 1);
        // A QPointer turns null when its object is deleted, which is how the last check sees the
        // ball go.
        QPointer<BallWd> ball = balls.first();
        QCOMPARE(QApplication::topLevelWidgets().size(), before + 1);
        ball->findChild<QTimer *>(QStringLiteral("deleteTimer"))->start(0);
        QTRY_VERIFY(!ball);
    }

    void painting()
    {
        BallWd ball;
        ball.resize(20, 20);
        QImage image(ball.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground leaves out the widget's background, so the
        // corner pixel keeps its transparency unless the ball itself paints there.
        ball.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(image.pixelColor(9, 9), QColor(255, 0, 0));
        // In a 20 x 20 ball (9, 9) lies at the centre and (9, 0) on the top edge: a red middle
        // with a white rim.
        QCOMPARE(image.pixelColor(9, 0), QColor(Qt::white));
        QCOMPARE(image.pixelColor(19, 19).alpha(), 0);

        // An empty ball must come through painting as well; the call only has to return.
        ball.resize(0, 0);
        ball.render(&image);
    }
};

SONGVANE_TEST_MAIN(TestBallWd)
#include "tst_ballwd.moc"
