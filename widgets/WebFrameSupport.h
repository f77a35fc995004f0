#pragma once

#include "browser/WebBridge.h"

#include <QPoint>

class LinkWebView;
class QDialog;
class QMouseEvent;
class QString;
class QSize;
class QWidget;

// What the frameless dialogs that show one of the application's web pages
// share: their page ids, window set-up, look and dragging. GUI thread.
namespace WebFrameSupport {

// The page id of the movable web frame.
constexpr PAGE_TYPE kFramePageId = 1024;
// The default page id of the full-frame page and of the exit page.
constexpr PAGE_TYPE kFullFramePageId = 8388608;

// Exactly a frameless window with a minimise hint and no window type, so a
// dialog with a parent lies over it as a child widget and one without is a
// frameless top-level window; translucent background.
void makeFrameless(QDialog *dialog);

// The view shows the standard web context menu, never the network-error
// overlay, and does not cache.
void prepareView(LinkWebView *view);

// Shows the bridge's page `pageId` in the view, transparent or white, and
// loads `url` into it (nothing to load for an empty link). Nothing happens
// before start-up made the bridge.
void showPage(LinkWebView *view, PAGE_TYPE pageId, const QString &url, bool translucent);
// Drops the page `pageId` from the bridge unless it is 0 (nothing loaded
// yet), then stops the view loading.
void stopPage(LinkWebView *view, PAGE_TYPE pageId);

// The white card, or no style at all for a translucent page.
void applyCardStyle(QDialog *dialog, bool translucent);

// The frame and the view fill the dialog's new size; the drag strip keeps
// its place and height and spans the whole width.
void fitToSize(const QSize &size, QWidget *frame, QWidget *view, QWidget *strip);

// Dragging by the mouse, off while the page is translucent. The dialog keeps
// the press position (its own coordinates) and whether a drag is under way.
void pressToDrag(const QMouseEvent *event, bool translucent, QPoint *pressPos, bool *pressed);
void dragTo(QWidget *dialog, const QMouseEvent *event, bool translucent, const QPoint &pressPos, bool pressed);
void releaseDrag(bool translucent, bool *pressed);

} // namespace WebFrameSupport
