#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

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

// Keeps `window` where `where` puts it (given the window's size): placed at
// once, again each time it is shown (its layout has run then and it is not
// yet mapped), whenever its size changes while it is up, and when the
// window manager moves it before anyone has touched it. A move the program
// makes itself (the window placed elsewhere, dragged) ends the keeping until
// keepPlaced is called again; a press in the window ends it until the next
// show. A later call replaces `where`. GUI thread.
void keepPlaced(QWidget *window, std::function<QPoint(const QSize &)> where);

// Whether keepPlaced still keeps `window`.
bool isKeptPlaced(const QWidget *window);

// keepPlaced centred over `parent` (placeOverParent), for as long as the
// parent lives; a null parent places nothing.
void keepOverParent(QWidget *window, const QWidget *parent);

// keepPlaced over the rectangle `area` gives each time (placeOverArea).
void keepOverArea(QWidget *window, std::function<QRect()> area);

// keepPlaced in the middle of the primary screen's available area.
void keepOnScreen(QWidget *window);
