#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// Where the application's questions and dialogs open over the widget that
// asks them, one rule for all: centred over `parent` (its rectangle on the
// desktop), then moved as little as needed to lie wholly within the
// available area of the screen that holds the parent's centre (the parent's
// own screen when none does, a parent that lies off every screen). A dialog
// larger than that area keeps its top-left corner in it, so that its caption
// and close button can be reached. The top-left corner of the dialog's
// window is returned, for QWidget::move(). GUI thread.
QPoint placeOverParent(const QWidget *parent, const QSize &size);

// The same over a rectangle on the desktop, on `screen` when no screen
// holds the rectangle's centre (the primary screen when null).
QPoint placeOverArea(const QRect &area, const QSize &size, const QScreen *screen);
