/*
 * Turns four widget events into signals; a release is reported after QWidget has handled it, the
 * others before.
 */
#include "widgets/StdWidget.h"

StdWidget::StdWidget(QWidget *parent)
    : QWidget(parent)
{
}

void StdWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // QWidget ignores the event, so the parent receives the release too.
    QWidget::mouseReleaseEvent(event);
    emit sClicked();
}

void StdWidget::focusOutEvent(QFocusEvent *event)
{
    emit sFocusOut();
    QWidget::focusOutEvent(event);
}

void StdWidget::enterEvent(QEvent *event)
{
    emit sEnter();
    QWidget::enterEvent(event);
}

void StdWidget::leaveEvent(QEvent *event)
{
    emit sLeave();
    QWidget::leaveEvent(event);
}
