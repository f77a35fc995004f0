/*
 * Lets QLabel handle the release first, then emits sClicked() for the left button.
 */
#include "widgets/StdLabel.h"

#include <QMouseEvent>

StdLabel::StdLabel(QWidget *parent)
    : QLabel(parent)
{
}

void StdLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit sClicked();
}
