/*
 * Turns the toggled signal and several widget events into the class's own signals. Enter and leave
 * are reported only while the button is enabled, focus loss and enabled changes regardless, each
 * before the base handler runs.
 */
#include "widgets/Button.h"

#include <QEvent>

Button::Button(QWidget *parent)
    : QPushButton(parent)
{
    connect(this, &QPushButton::toggled, this, &Button::onToggled);
}

void Button::onToggled(bool checked)
{
    emit sToggled(checked);
}

bool Button::event(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        emit sEnable(isEnabled());
    return QWidget::event(event);
}

void Button::focusOutEvent(QFocusEvent *event)
{
    emit sFocusOut();
    QPushButton::focusOutEvent(event);
}

void Button::enterEvent(QEvent *event)
{
    if (isEnabled())
        emit sEnter();
    QWidget::enterEvent(event);
}

void Button::leaveEvent(QEvent *event)
{
    if (isEnabled())
        emit sLeave();
    QWidget::leaveEvent(event);
}
