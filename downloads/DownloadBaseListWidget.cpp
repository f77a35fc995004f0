/*
 * Puts a CustomScrollBar into the list and turns its position into end-of-list signals. Two paths
 * lead there: the bar's drag timer through onScrollSliderMoving, and the wheel through wheelEvent.
 */
#include "downloads/DownloadBaseListWidget.h"

#include "downloads/CustomScrollBar.h"

#include <QWheelEvent>

DownloadBaseListWidget::DownloadBaseListWidget(QWidget *parent)
    : QListWidget(parent)
    , m_scrollBar(new CustomScrollBar(this))
{
    setVerticalScrollBar(m_scrollBar);
    connect(m_scrollBar, &CustomScrollBar::sSliderMoving, this, &DownloadBaseListWidget::onScrollSliderMoving);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, &DownloadBaseListWidget::sValueChanged);
}

bool DownloadBaseListWidget::isActiveTimer() const
{
    return m_scrollBar->isActiveTimer();
}

void DownloadBaseListWidget::onScrollSliderMoving()
{
    // Read before either signal goes out, so a range the owner changes while handling it does not
    // alter the value set back afterwards.
    const int maximum = m_scrollBar->maximum();
    const int minimum = m_scrollBar->minimum();
    const int value = m_scrollBar->value();
    if (value == maximum) {
        emit sScrollBarMax();
        // The owner's rows changed beneath the slider; it stays at the end.
        m_scrollBar->setValue(maximum);
    } else if (value == minimum) {
        emit sScrollBarMin();
        m_scrollBar->setValue(minimum);
    }
}

void DownloadBaseListWidget::wheelEvent(QWheelEvent *event)
{
    // The position before the wheel is applied decides; the direction does
    // not count.
    const int maximum = m_scrollBar->maximum();
    const int minimum = m_scrollBar->minimum();
    const int value = m_scrollBar->value();
    // With a maximum of 10 and the value at 9, this event reports nothing and may scroll to 10;
    // the next one reports the end.
    if (value == maximum)
        emit sScrollBarMax();
    else if (value == minimum)
        emit sScrollBarMin();
    QListWidget::wheelEvent(event);
}
