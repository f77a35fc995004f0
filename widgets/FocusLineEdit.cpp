/*
 * Emits each signal before handing the event to QLineEdit, so directly connected slots run before
 * the line edit has dealt with it.
 */
#include "widgets/FocusLineEdit.h"

FocusLineEdit::FocusLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void FocusLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    emit clicked();
    QLineEdit::mouseReleaseEvent(event);
}

void FocusLineEdit::focusInEvent(QFocusEvent *event)
{
    emit sFocus();
    QLineEdit::focusInEvent(event);
}

void FocusLineEdit::focusOutEvent(QFocusEvent *event)
{
    emit sUnfocus();
    QLineEdit::focusOutEvent(event);
}
