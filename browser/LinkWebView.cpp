/*
 * Keeps a sibling overlay for failed loads in step with a web view. Load results, retries and page
 * switches set one wanted flag, and a single method turns that flag and the view's own hidden
 * state into placing, showing or hiding the overlay. Resize, move, show, hide and parent-change
 * events are caught because a sibling does not follow the view by itself. The overlay is held by a
 * guarded pointer, since the parent owns it and may delete it first.
 */
#include "browser/LinkWebView.h"

#include "browser/CookiesManage.h"
#include "browser/LinkWebEnginePage.h"
#include "browser/WebBridge.h"
#include "widgets/NetworkError.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QTimer>
#include <QWebEnginePage>

namespace {
// The pause before the view is repainted after a load.
const int kRepaintDelayMs = 200;
} // namespace

LinkWebView::LinkWebView(QWidget *parent)
    : QWebEngineView(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("LinkWebView"));
    resize(400, 300);
    setWindowTitle(tr("LinkWebView"));
    init(parent);
    ensureNetworkError();
}

LinkWebView::~LinkWebView()
{
    // The page lives in the parent, which may outlive the view.
    delete m_networkError.data();
}

void LinkWebView::init(QWidget *)
{
    m_loadingStateShown = true;
    // Unique connections let init() run again without a slot being called twice for one load.
    connect(this, &QWebEngineView::loadFinished, this, &LinkWebView::onLoadFinished, Qt::UniqueConnection);
    connect(this, &QWebEngineView::loadStarted, this, &LinkWebView::onLoadStarted, Qt::UniqueConnection);
    connect(this, &QWebEngineView::loadProgress, this, &LinkWebView::onLoadProgress, Qt::UniqueConnection);
    connect(this, &LinkWebView::sDownloadComplete, CookiesManage::Instance(), &CookiesManage::onDownloadComplete,
            Qt::UniqueConnection);
}

void LinkWebView::ensureNetworkError()
{
    // The removed flag is what makes a removal last: a later change of parent comes here again,
    // and a null pointer alone would bring a new overlay.
    if (m_networkError || m_networkErrorRemoved || !parentWidget())
        return;
    auto *overlay = new NetworkError(parentWidget());
    overlay->setObjectName(QStringLiteral("networkError"));
    overlay->hide();
    connect(overlay, &NetworkError::sRetry, this, &LinkWebView::onReload);
    m_networkError = overlay;
}

NetworkError *LinkWebView::networkError() const
{
    return m_networkError.data();
}

void LinkWebView::removeNetworkError()
{
    m_networkErrorRemoved = true;
    if (m_networkError) {
        m_networkError->hide();
        // Deletion waits for the event loop, so the overlay may be removed from a slot it is
        // calling itself. Clearing the pointer makes the other methods treat it as gone at once.
        m_networkError->deleteLater();
    }
    m_networkError.clear();
}

void LinkWebView::setNetworkErrorWanted(bool wanted)
{
    m_networkErrorWanted = wanted;
    updateNetworkError();
}

void LinkWebView::updateNetworkError()
{
    if (!m_networkError)
        return;
    // isHidden() asks about the view itself, not its ancestors: inside a window not yet on screen
    // the overlay is still marked shown and appears together with its parent.
    if (m_networkErrorWanted && !isHidden()) {
        m_networkError->setGeometry(geometry());
        m_networkError->show();
        m_networkError->raise();
    } else {
        m_networkError->hide();
    }
}

void LinkWebView::setCurrentPage(QWebEnginePage *page)
{
    if (!page)
        return;
    if (page != this->page())
        setPage(page);
    auto *linkPage = qobject_cast<LinkWebEnginePage *>(page);
    // A failed page gives true && !false, so the overlay shows; after showLoadingState(false) the
    // same page hides it. A page of another class leaves the overlay as it was.
    if (m_networkError && linkPage)
        setNetworkErrorWanted(m_loadingStateShown && !linkPage->isLoadFinished());
}

void LinkWebView::showLoadingState(bool shown)
{
    m_loadingStateShown = shown;
}

void LinkWebView::onLoadFinished(bool ok)
{
    // The view is the timer's context, so a view destroyed within the delay is not repainted.
    QTimer::singleShot(kRepaintDelayMs, this, [this] { repaint(); });
    // A receiver may close the window the view is in.
    QPointer<LinkWebView> self(this);
    emit sDownloadComplete(url().toString());
    if (!self)
        return;
    emit sLoadFinished(ok);
    if (!self)
        return;
    setNetworkErrorWanted(!ok);
}

void LinkWebView::onReload()
{
    reload();
    setNetworkErrorWanted(false);
}

void LinkWebView::onShow()
{
    const QRect own = geometry();
    // Setting an unchanged geometry does nothing, so the size really has to change: 400 x 300
    // becomes 401 x 301 and then goes back.
    setGeometry(own.adjusted(0, 0, 1, 1));
    setGeometry(own);
}

bool LinkWebView::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        // The network-error page moves with the view to its new parent.
        delete m_networkError.data();
        // The event arrives once the new parent is in place. Deleting the overlay cleared its
        // pointer, so a new one is made there, and the wanted flag, which survived, decides
        // whether it shows.
        ensureNetworkError();
        updateNetworkError();
    }
    return QWebEngineView::event(event);
}

void LinkWebView::resizeEvent(QResizeEvent *event)
{
    QWebEngineView::resizeEvent(event);
    if (m_networkError)
        m_networkError->setGeometry(geometry());
}

void LinkWebView::moveEvent(QMoveEvent *event)
{
    QWebEngineView::moveEvent(event);
    if (m_networkError)
        m_networkError->setGeometry(geometry());
}

void LinkWebView::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_bNoContextMenu) {
        event->accept();
        return;
    }
    QWebEngineView::contextMenuEvent(event);
}

// Nothing is dropped onto a page: a dropped file would replace the page
// with itself.
void LinkWebView::dragEnterEvent(QDragEnterEvent *event)
{
    event->ignore();
}

void LinkWebView::dropEvent(QDropEvent *event)
{
    event->ignore();
}

void LinkWebView::showEvent(QShowEvent *event)
{
    // A view shown makes its page, from the default profile when none was
    // set: the profile gets its storage folder first.
    WebBridge::webProfile();
    QWebEngineView::showEvent(event);
    // A load that failed while the view was hidden only set the flag; its overlay appears here.
    updateNetworkError();
}

void LinkWebView::hideEvent(QHideEvent *event)
{
    QWebEngineView::hideEvent(event);
    // Hide events also come when an ancestor is hidden; the overlay then disappears with the
    // shared parent. The wanted flag stays untouched, so the next show brings the overlay back.
    if (m_networkError && isHidden())
        m_networkError->hide();
}
