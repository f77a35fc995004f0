/*
 * Turns a window's mouse events into its movement; press() has to come first, since move() does
 * nothing outside a drag.
 */
#include "settings/UpgradeWindowDrag.h"

#include <QMouseEvent>
#include <QWidget>

UpgradeWindowDrag::UpgradeWindowDrag(QWidget *window)
    : m_window(window)
{
}

void UpgradeWindowDrag::press(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_bDragging || m_window->isMaximized())
        return;
    m_bDragging = true;
    m_dragOffset = event->globalPos() - m_window->pos();
}

void UpgradeWindowDrag::move(QMouseEvent *event)
{
    if (!m_bDragging)
        return;
    m_window->move(event->globalPos() - m_dragOffset);
    // Measured afresh, as the window may not stand exactly where it was asked to.
    m_dragOffset = event->globalPos() - m_window->pos();
}

void UpgradeWindowDrag::release(QMouseEvent *event)
{
    Q_UNUSED(event)
    m_bDragging = false;
}
