/*
 * Turns a held drag into a steady run of signals. A press sets the flag, the first move to another
 * height starts the timer, and the release clears both; the timer's timeout is wired straight to
 * sSliderMoving.
 */
#include "downloads/CustomScrollBar.h"

#include <QMouseEvent>
#include <QTimer>

CustomScrollBar::CustomScrollBar(QWidget *parent)
    : QScrollBar(Qt::Vertical, parent)
    , m_movingTimer(new QTimer(this))
{
    setRange(0, 10000);
    m_movingTimer->setInterval(0);
    connect(m_movingTimer, &QTimer::timeout, this, &CustomScrollBar::sSliderMoving);
}

bool CustomScrollBar::isActiveTimer() const
{
    return m_movingTimer->isActive();
}

void CustomScrollBar::mousePressEvent(QMouseEvent *event)
{
    // Any button, on the handle or the track: the press counts once the
    // pointer moves vertically.
    m_pressPoint = event->localPos().toPoint();
    m_pressed = true;
    QScrollBar::mousePressEvent(event);
}

void CustomScrollBar::mouseMoveEvent(QMouseEvent *event)
{
    // A press at y 40 followed by a move to y 40 further right starts nothing; y 41 does. A timer
    // already running is left alone, since start() would restart it.
    if (m_pressed && event->localPos().toPoint().y() != m_pressPoint.y() && !m_movingTimer->isActive())
        m_movingTimer->start();
    QScrollBar::mouseMoveEvent(event);
}

void CustomScrollBar::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    m_movingTimer->stop();
    QScrollBar::mouseReleaseEvent(event);
}

void CustomScrollBar::showEvent(QShowEvent *event)
{
    emit visibilityChanged(true);
    QScrollBar::showEvent(event);
}

void CustomScrollBar::hideEvent(QHideEvent *event)
{
    QScrollBar::hideEvent(event);
    emit visibilityChanged(false);
}
