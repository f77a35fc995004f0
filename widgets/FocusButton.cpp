/*
 * Turns focus changes into signals, except that a focus loss with the cursor over the user panel
 * is taken back without emitting sUnfocus().
 */
#include "widgets/FocusButton.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QTimer>

FocusButton::FocusButton(QWidget *parent)
    : QPushButton(parent)
{
}

void FocusButton::focusInEvent(QFocusEvent *event)
{
    emit sFocus();
    QPushButton::focusInEvent(event);
}

bool FocusButton::cursorOverUserPanel() const
{
    const QString userWidget = tr("mid_user_wd");
    const QString userFrame = tr("mid_user_frame");
    // Walks from the widget under the cursor up through its parents; where the application has no
    // widget, widgetAt() gives null and the answer is false.
    for (QWidget *widget = QApplication::widgetAt(QCursor::pos()); widget; widget = widget->parentWidget()) {
        const QString name = widget->objectName();
        if (name == userWidget || name == userFrame)
            return true;
    }
    return false;
}

void FocusButton::focusOutEvent(QFocusEvent *event)
{
    if (cursorOverUserPanel()) {
        setFocus(Qt::ActiveWindowFocusReason);
        event->accept();
        // The button is the timer's context: destroying it cancels the
        // activation.
        QTimer::singleShot(kReactivateDelayMs, this, [this] { activateWindow(); });
        return;
    }
    emit sUnfocus();
    QPushButton::focusOutEvent(event);
}
