#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QLabel;

class BaseDialog;
class QBoxLayout;
class QPixmap;
class QPushButton;
class QWidget;

// What the download rows share for their pop-up menus and pictures. GUI
// thread.
namespace RowPopups {

// Width of the row menus, by which an anchor near the desktop's right edge
// moves left.
constexpr int kMenuWidth = 186;
// The thumbnail's canvas.
constexpr int kSnapshotWidth = 124;
constexpr int kSnapshotHeight = 70;
// A favicon is shown 16 x 16; its file is read at most twice that on a
// side, for screens of double density.
constexpr int kFaviconSide = 32;

// An anchor further right than the desktop's right edge - 186 moves 186 px
// to the left.
QPoint shiftFromRightEdge(const QPoint &anchor);

// The top-left of a rectangle of `size` at `topLeft`, moved left and up
// just enough to end inside `available` (whose right and bottom edges are
// its last pixel column and row).
QPoint keepInside(const QPoint &topLeft, const QSize &size, const QRect &available);

// The available area of the primary screen.
QRect availableArea();

// Moves a menu so that its visible card sits at `topLeft`, kept inside the
// available area, then shows it and gives it the focus.
void showMenuAt(BaseDialog *menu, const QPoint &topLeft);

// Gives a menu's visible card a fixed size; the dialog follows.
void setMenuCardSize(BaseDialog *menu, QWidget *card, int width, int height);

// A menu entry: a push button without focus, with the pointing hand.
QPushButton *addEntry(QBoxLayout *layout, QWidget *parent, const QString &objectName);

// The picture letterboxed (letterboxed_image) on the 124 x 70 canvas:
// scaled to 70 px high and centred on #F7F7F7, narrow pictures between grey
// bars, wide ones cut equally on both sides. A picture of height 0 gives a
// null pixmap. The QImage one runs on any thread.
QPixmap letterboxed(const QPixmap &picture);
QImage letterboxed(const QImage &picture);

// The same for a picture file (a site's, or a downloaded picture), read
// through OutsidePicture on the shared picture thread, no larger than it
// needs: `done` gets the canvas in the thread of `context` (null when the
// file does not load or is refused), unless `context` is gone by then. A
// file drawn before and unchanged since is not read again: `done` gets its
// canvas at once. GUI thread.
void letterboxedFileLater(const QString &path, QObject *context, std::function<void(const QPixmap &)> done);
// A small picture file (a favicon) read the same way, no larger than
// `shownAt`, and kept the same way (the rows show their favicon again at
// every progress report): unchanged since it was read at that size, it is
// not read again.
void pictureFileLater(const QString &path, const QSize &shownAt, QObject *context,
                      std::function<void(const QPixmap &)> done);
// Shows a picture file in `label` once it is read: letterboxed, or no
// larger than `shownAt` when that is valid (as the two above read it). Each
// call moves `*ticket` (the label owner's) on, and a read whose ticket was
// moved on since (the label got another picture, the row another record)
// shows nothing. A file that gives no picture runs `unreadable` instead,
// when given; a picture shown runs `shown` after it. GUI thread.
void showFileLater(QLabel *label, int *ticket, const QString &path, const QSize &shownAt,
                   std::function<void()> unreadable = {}, std::function<void()> shown = {});

// 20 ms later, unless `row` or `owner` is gone by then, runs the selection
// style step on the owner: `append` adds the rule to its style sheet,
// otherwise the rule replaces it.
void highlightSelectionLater(QWidget *row, QWidget *owner, bool append);

} // namespace RowPopups
