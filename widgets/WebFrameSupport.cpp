/*
 * Gives web page dialogs their common behaviour as free functions without state of their own. Page
 * functions go through the WebBridge, which may not exist yet. The drag functions work as press,
 * move, release on a position and a flag that the dialog owns and passes in.
 */
#include "widgets/WebFrameSupport.h"

#include "browser/LinkWebView.h"

#include <QDialog>
#include <QMouseEvent>

namespace {
// The dialog's style sheet while its page is shown on the white card.
const char *const kWhiteCardStyle = "QFrame#frame{border-width: 1px 1px 1px 1px;background-color: #ffffff;"
                                    "border-style: solid;border-color: #cccccc;border-radius:6px;}";
} // namespace

namespace WebFrameSupport {

void makeFrameless(QDialog *dialog)
{
    // Replaces all flags, the dialog type included. Qt hides a visible window when its flags
    // change, so this belongs before showing.
    dialog->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    dialog->setAttribute(Qt::WA_TranslucentBackground);
}

void prepareView(LinkWebView *view)
{
    view->setCacheEnable(false);
    view->m_bNoContextMenu = false;
    view->removeNetworkError();
}

void showPage(LinkWebView *view, PAGE_TYPE pageId, const QString &url, bool translucent)
{
    if (WebBridge *bridge = WebBridge::Instance()) {
        // Set before the load, so that the page is loaded with its look already chosen.
        bridge->setPageTranslucent(pageId, translucent);
        bridge->loadUrl(view, pageId, url);
    }
}

void stopPage(LinkWebView *view, PAGE_TYPE pageId)
{
    if (pageId != 0) {
        if (WebBridge *bridge = WebBridge::Instance())
            bridge->closePage(pageId);
    }
    // Runs even without a page or a bridge.
    view->stop();
}

void applyCardStyle(QDialog *dialog, bool translucent)
{
    // The card rules match only a QFrame with the object name "frame".
    dialog->setStyleSheet(translucent ? QString() : QString::fromLatin1(kWhiteCardStyle));
}

void fitToSize(const QSize &size, QWidget *frame, QWidget *view, QWidget *strip)
{
    frame->setGeometry(0, 0, size.width(), size.height());
    view->setGeometry(0, 0, size.width(), size.height());
    strip->setGeometry(strip->x(), strip->y(), size.width(), strip->height());
}

void pressToDrag(const QMouseEvent *event, bool translucent, QPoint *pressPos, bool *pressed)
{
    if (translucent)
        return;
    *pressPos = event->localPos().toPoint();
    *pressed = true;
}

void dragTo(QWidget *dialog, const QMouseEvent *event, bool translucent, const QPoint &pressPos, bool pressed)
{
    // The page may have become translucent after the press, so both are tested.
    if (!pressed || translucent)
        return;
    // With the dialog at (100, 100), pressed at (20, 10) and the cursor now at (25, 12), it moves
    // to (105, 102). The cursor is then at (20, 10) in the dialog again, so the press position
    // stays valid for the next move.
    dialog->move(dialog->pos() + event->localPos().toPoint() - pressPos);
}

void releaseDrag(bool translucent, bool *pressed)
{
    if (!translucent)
        *pressed = false;
}

} // namespace WebFrameSupport
