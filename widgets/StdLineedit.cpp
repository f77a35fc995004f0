/*
 * Turns key and focus events into signals, letting QLineEdit handle a focus change before it is
 * reported.
 */
#include "widgets/StdLineedit.h"

#include <QKeyEvent>

StdLineedit::StdLineedit(QWidget *parent)
    : QLineEdit(parent)
{
}

void StdLineedit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Accepted and not passed on, so a surrounding dialog does not press its default button.
        event->accept();
        emit sEnter();
        return;
    case Qt::Key_Escape:
        // Sends the focus-out, and so sStdLineeditFocusOut(), before QLineEdit sees the key.
        clearFocus();
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void StdLineedit::keyReleaseEvent(QKeyEvent *event)
{
    QWidget::keyReleaseEvent(event);
}

void StdLineedit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    emit sStdLineeditFocusIn();
}

void StdLineedit::detachFieldsFrom(QWidget *form)
{
    // The search is recursive; connections to other receivers stay.
    for (StdLineedit *field : form->findChildren<StdLineedit *>())
        field->disconnect(form);
}

void StdLineedit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    emit sStdLineeditFocusOut();
}
