/*
 * Hosts one lazily made web view and turns page ids or free addresses into loads on the shared web
 * bridge. The load methods note the address, make the view through ensureView() and hand view and
 * page to the bridge; the view's loadFinished then reveals it and is passed on as the board's own
 * signal. A page asked for on first use is held by id until the board is shown. Free addresses are
 * mapped to the page ids the bridge returned.
 */
#include "browser/LinkWebBoard.h"

#include "browser/LinkWebView.h"
#include "browser/WebBridge.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>
#include <QWebEnginePage>

namespace {
// The pause before the view is repainted.
const int kRepaintDelayMs = 200;
} // namespace

LinkWebBoard::LinkWebBoard(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("LinkWebBoard"));
    resize(400, 300);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    setWindowTitle(tr("LinkWebBoard"));
    setAttribute(Qt::WA_TranslucentBackground);
}

void LinkWebBoard::ensureView()
{
    if (m_view)
        return;
    m_view = new LinkWebView(this);
    m_view->setObjectName(QStringLiteral("linkWebView"));
    // showLoadingState() may have been called before there was a view; its stored value is applied
    // here.
    m_view->showLoadingState(m_loadingStateShown);
    layout()->addWidget(m_view);
    m_view->hide();
    connect(m_view, &QWebEngineView::loadFinished, this, &LinkWebBoard::onLoadFinished);
}

void LinkWebBoard::onLoadFinished(bool ok)
{
    // A failed load reveals the view too.
    m_view->show();
    if (ok)
        emit loadFinished();
    else
        emit loadFailed();
}

void LinkWebBoard::loadUrlOnFirstUse(int pageId)
{
    // Without a bridge nothing is recorded, so currentUrl() keeps its former value.
    WebBridge *bridge = WebBridge::Instance();
    if (!bridge)
        return;
    m_url = WebBridge::getUrl(pageId);
    ensureView();
    m_firstUsePageId = pageId;
    bridge->loadUrlOnFirstUse(m_view, pageId);
    if (isVisible())
        loadWaitingPage();
}

void LinkWebBoard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadWaitingPage();
}

void LinkWebBoard::loadWaitingPage()
{
    const int pageId = m_firstUsePageId;
    // Cleared before the bridge is called, so each request is passed on once and later shows ask
    // for nothing.
    m_firstUsePageId = -1;
    if (pageId != -1) {
        if (WebBridge *bridge = WebBridge::Instance())
            bridge->loadIfWaiting(pageId);
    }
}

void LinkWebBoard::loadUrl(int pageId)
{
    // An explicit load replaces a page still waiting for the first show.
    m_firstUsePageId = -1;
    m_url = WebBridge::getUrl(pageId);
    ensureView();
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->loadUrl(m_view, pageId);
}

void LinkWebBoard::loadUrl(int pageId, const QString &url)
{
    m_firstUsePageId = -1;
    m_url = url;
    ensureView();
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->loadUrl(m_view, pageId, url);
}

void LinkWebBoard::loadUrl(const QString &url)
{
    WebBridge *bridge = WebBridge::Instance();
    if (!bridge)
        return;
    m_url = url;
    ensureView();
    // Page ids start at 0 here: -1 stands for an address not opened before, and a known one is
    // loaded again into its own page.
    const int known = m_urlPages.value(url, -1);
    if (known >= 0) {
        bridge->loadUrl(m_view, known, url);
        return;
    }
    m_urlPages.insert(url, bridge->loadUrl(m_view, url, false, false));
}

int LinkWebBoard::currentPageId() const
{
    WebBridge *bridge = WebBridge::Instance();
    return bridge && m_view ? bridge->currentPage(m_view) : -1;
}

void LinkWebBoard::closeCurrentPage()
{
    // An id other than -1 also proves that the bridge exists, which the last line relies on.
    const int pageId = currentPageId();
    if (pageId == -1)
        return;
    // The addresses are forgotten along with the page; otherwise a later load of the same address
    // would go to the id of a closed page.
    for (auto it = m_urlPages.begin(); it != m_urlPages.end();) {
        if (it.value() == pageId)
            it = m_urlPages.erase(it);
        else
            ++it;
    }
    m_url.clear();
    WebBridge::Instance()->closePage(pageId);
}

void LinkWebBoard::setCurrentWebPage(int pageId)
{
    WebBridge *bridge = WebBridge::Instance();
    if (!bridge)
        return;
    ensureView();
    bridge->setCurrentWebPage(m_view, pageId);
}

void LinkWebBoard::repaintLater()
{
    if (!m_view)
        return;
    // The view is the timer's context and is also held weakly, so deleting it within the 200 ms
    // drops the repaint.
    QPointer<LinkWebView> view = m_view;
    QTimer::singleShot(kRepaintDelayMs, m_view, [view] {
        if (view)
            view->repaint();
    });
}

void LinkWebBoard::repaintWd()
{
    repaint();
    repaintLater();
}

void LinkWebBoard::showLoadingState(bool shown)
{
    m_loadingStateShown = shown;
    if (m_view)
        m_view->showLoadingState(shown);
}

void LinkWebBoard::stop()
{
    if (m_view)
        m_view->stop();
}

void LinkWebBoard::reload()
{
    if (m_view)
        m_view->reload();
}

void LinkWebBoard::setTransparent()
{
    if (m_view && m_view->page())
        m_view->page()->setBackgroundColor(Qt::transparent);
}
