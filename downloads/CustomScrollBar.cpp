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

void CustomScrollBar::mousePressEvent(QMouseEvent *event)
{
    QScrollBar::mousePressEvent(event);
    // The base handling puts the slider down only when the press hit the handle.
    m_dragging = event->button() == Qt::LeftButton && isSliderDown();
    m_pressY = event->pos().y();
}

void CustomScrollBar::mouseMoveEvent(QMouseEvent *event)
{
    QScrollBar::mouseMoveEvent(event);
    if (m_dragging && event->pos().y() != m_pressY && !m_movingTimer->isActive())
        m_movingTimer->start();
}

void CustomScrollBar::mouseReleaseEvent(QMouseEvent *event)
{
    QScrollBar::mouseReleaseEvent(event);
    m_dragging = false;
    m_movingTimer->stop();
}

void CustomScrollBar::showEvent(QShowEvent *event)
{
    QScrollBar::showEvent(event);
    emit visibilityChanged(true);
}

void CustomScrollBar::hideEvent(QHideEvent *event)
{
    QScrollBar::hideEvent(event);
    emit visibilityChanged(false);
}
