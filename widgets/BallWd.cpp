/*
 * Flies a small red ball from a start point to an end point, shrinking it on the way and hiding it
 * shortly after it lands. The flight methods turn global points into the parent's coordinates and
 * hand a start and an end rectangle to one shared routine, which restarts the geometry animation
 * and sets a hide timer. Flights to a stored target need init() first, while a flight to a given
 * point calls init() itself.
 */
#include "widgets/BallWd.h"
#include "ui_BallWd.h"

#include "widgets/OwnedSingleShot.h"

#include <QCursor>
#include <QDebug>
#include <QMainWindow>
#include <QPainter>
#include <QPropertyAnimation>

namespace {
// Both hide times outlast their flights, so the ball rests on its end point before it vanishes:
// 600 ms after a target flight, 200 ms after a point flight.
const int kTargetFlightMs = 1500;
const int kTargetHideMs = 2100;
const int kPointFlightMs = 1200;
const int kPointHideMs = 1400;
} // namespace

BallWd::BallWd(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::BallWd)
{
    ui->setupUi(this);
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // Hidden until its first flight, also when its parent shows.
    hide();
}

BallWd::~BallWd()
{
    if (m_animation)
        m_animation->stop();
    m_animation.reset();
    delete ui;
}

void BallWd::init(QWidget *target)
{
    setGeometry(QRect());
    m_target = target;
    if (!m_animation)
        m_animation.reset(new QPropertyAnimation(this, "geometry"));
}

// The animation sets the geometry in parent coordinates, so under a parent at global (100, 50) the
// point (300, 200) becomes (200, 150).
QPoint BallWd::fromGlobal(const QPoint &global) const
{
    QWidget *parent = parentWidget();
    return parent ? parent->mapFromGlobal(global) : global;
}

void BallWd::animation()
{
    flyToTarget(QCursor::pos());
}

void BallWd::animationV2(QPoint startPt)
{
    flyToTarget(startPt);
}

void BallWd::flyToTarget(const QPoint &startGlobal)
{
    if (!m_target || !m_animation)
        return;
    const QPoint start = fromGlobal(startGlobal);
    const QPoint end = fromGlobal(m_target->mapToGlobal(QPoint(10, 10)));
    show();
    fly(QRect(start, QSize(20, 20)), QRect(end, QSize(3, 3)), kTargetFlightMs, QEasingCurve::OutInQuad, kTargetHideMs);
}

void BallWd::fly(const QRect &from, const QRect &to, int duration, QEasingCurve::Type easing, int hideAfter)
{
    // A running animation ignores start(); a new flight begins afresh.
    m_animation->stop();
    m_animation->setDuration(duration);
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    m_animation->setEasingCurve(easing);
    m_animation->start();
    // Each flight hides the ball on its own time, also while a later one runs.
    startOwnedSingleShot(this, QStringLiteral("hideTimer"), hideAfter, [this]() { hide(); });
}

void BallWd::animation(QPoint targetPt)
{
    const QPoint start = fromGlobal(QCursor::pos());
    const QPoint end = fromGlobal(targetPt);
    qDebug("[animation] %d, %d, %d, %d", start.x(), start.y(), end.x(), end.y());
    move(start);
    // Makes sure the animation exists and drops a stored target, so animation() and animationV2()
    // do nothing afterwards until init() gets a target again.
    init(nullptr);
    show();
    fly(QRect(start, QSize(15, 15)), QRect(end, QSize(5, 5)), kPointFlightMs, QEasingCurve::OutInSine, kPointHideMs);
}

void BallWd::showAnimation(const QPoint &targetPt, QWidget *widget)
{
    QWidget *parent = topWindowParent(widget);
    auto *ball = new BallWd(parent);
    ball->animation(targetPt);
    // A ball with a parent is freed with it; one without would never be.
    if (!parent)
        startOwnedSingleShot(ball, QStringLiteral("deleteTimer"), kPointHideMs, [ball]() { ball->deleteLater(); });
}

void BallWd::showAnimation(const QWidget *widget)
{
    if (!widget)
        return;
    // The null widget leaves the ball without a parent, so it is a window of its own that is
    // deleted by timer.
    showAnimation(widget->mapToGlobal(QPoint(10, 10)), nullptr);
}

QWidget *BallWd::topWindowParent(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<QMainWindow *>(w))
            return w;
    }
    return nullptr;
}

void BallWd::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(QColor(255, 0, 0));
    // Two pixels are held back for the outline, so a 20-pixel ball gets an 18-pixel ellipse.
    painter.drawEllipse(QRect(0, 0, width() - 2, height() - 2));
}
