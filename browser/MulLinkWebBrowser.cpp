/*
 * Runs a tab strip over one shared web view, turning load requests, pages opened by sites and
 * strip events into tabs that take turns in that view. Paths that need a tab first make sure the
 * delayed first one exists, then use a blank current tab or ask for a new one, hand it an address
 * or a ready page, and allow full screen on its page. Titles and icons find their strip entry
 * through the signal's sender. A single pointer records the full-screen state and decides which
 * requests are accepted.
 */
#include "browser/MulLinkWebBrowser.h"

#include "browser/FullScreenWindow.h"
#include "browser/LinkWebBrowser.h"
#include "browser/LinkWebEnginePage.h"
#include "browser/LinkWebView.h"
#include "browser/TabWidget.h"
#include "browser/WebBridge.h"
#include "widgets/OwnedSingleShot.h"

#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QWebEngineSettings>

MulLinkWebBrowser::MulLinkWebBrowser(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MulLinkWebBrowser"));
    m_tabs = new TabWidget(this);
    connect(m_tabs, &TabWidget::newTab, this, &MulLinkWebBrowser::onNewTab);
    connect(m_tabs, &TabWidget::tabWdClosed, this, &MulLinkWebBrowser::onTabWdClosed);
    connect(m_tabs, &TabWidget::tabWidgetIsEmpty, this, &MulLinkWebBrowser::onTabWidgetIsEmpty);
    connect(m_tabs, &TabWidget::currentWidgetChanged, this, &MulLinkWebBrowser::onCurrentWidgetChanged);

    // The view lies above the tab container; the tabs' floating widgets,
    // made later as the browser's children, lie above the view. Scripts get
    // the clipboard only on the application's own pages (the page's rule),
    // not for whatever site the shared view shows.
    m_view = new LinkWebView(this);
    m_view->setObjectName(QStringLiteral("mulSharedView"));
    // With its overlay gone, the shared view ignores failed loads as far as the error page goes,
    // whichever tab they belong to.
    m_view->removeNetworkError();
    m_view->setVisible(true);

    if (WebBridge *bridge = WebBridge::Instance()) {
        // Taken now rather than with the first tab, so that makeFirstTab() can pass on whatever
        // was broadcast in between.
        m_broadcastMark = bridge->broadcastMark();
        connect(bridge, &WebBridge::fullScreenRequested, this, &MulLinkWebBrowser::onFullScreenRequested);
        connect(bridge, &WebBridge::createNewWebPage, this, &MulLinkWebBrowser::onCreateNewWebPage);
        // Full screen is a setting of each page: every page a tab shows
        // may ask for it.
        connect(bridge, &WebBridge::loadStarted, this, &MulLinkWebBrowser::allowFullScreen);
    }
}

MulLinkWebBrowser::~MulLinkWebBrowser()
{
    // The destructor's body runs before the child widgets are destroyed, so the view this window
    // was given still exists here.
    delete m_fullScreen;
}

void MulLinkWebBrowser::allowFullScreen(int pageId)
{
    WebBridge *bridge = WebBridge::Instance();
    if (!bridge || pageId == -1)
        return;
    for (int i = 0; i < m_tabs->count(); ++i) {
        // The bridge reports loads by page id alone, so the id is looked up among the tabs; a page
        // that no tab holds keeps its setting.
        auto *tab = qobject_cast<LinkWebBrowser *>(m_tabs->getTabWidget(i));
        if (tab && tab->pageId() == pageId) {
            if (LinkWebEnginePage *page = bridge->getPage(pageId, false))
                page->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
            return;
        }
    }
}

void MulLinkWebBrowser::makeFirstTab() const
{
    if (!m_firstTabPending)
        return;
    auto *self = const_cast<MulLinkWebBrowser *>(this);
    // Cleared before the load, because loadUrl(), newWebWd() and currentWebWd() all call back into
    // this method and would otherwise recurse without end.
    self->m_firstTabPending = false;
    self->loadUrl(WebBridge::getUrl(WebBridge::kSitesPageId), false);
    WebBridge *bridge = WebBridge::Instance();
    LinkWebBrowser *tab = currentWebWd();
    if (bridge && tab)
        bridge->deliverBroadcastsSince(tab->pageId(), m_broadcastMark);
}

void MulLinkWebBrowser::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    makeFirstTab();
}

int MulLinkWebBrowser::tabCount() const
{
    makeFirstTab();
    return m_tabs->count();
}

TabWidget *MulLinkWebBrowser::tabWidget() const
{
    makeFirstTab();
    return m_tabs;
}

LinkWebBrowser *MulLinkWebBrowser::newWebWd()
{
    makeFirstTab();
    // Pages opened by sites pass through here too, so the cap holds for them as well. The reused
    // tab keeps its existing connections and gets no second set.
    if (m_tabs->count() >= kMaxTabs) {
        auto *last = qobject_cast<LinkWebBrowser *>(m_tabs->getLastTabWidget());
        if (!last)
            return nullptr;
        m_tabs->setCurrentTabWd(last);
        return last;
    }
    auto *tab = new LinkWebBrowser(m_view, nullptr, m_tabs);
    connect(tab, &LinkWebBrowser::titleChanged, this, &MulLinkWebBrowser::onTitleChanged);
    connect(tab, &LinkWebBrowser::iconChanged, this, &MulLinkWebBrowser::onIconChanged);
    connect(tab, &LinkWebBrowser::pageLoaded, this, &MulLinkWebBrowser::onPageLoaded);
    connect(tab, &LinkWebBrowser::backToBlank, this, &MulLinkWebBrowser::onPageBackToBlank);
    connect(tab, &LinkWebBrowser::showHelp, this, &MulLinkWebBrowser::showHelp);
    connect(tab, &LinkWebBrowser::searchUrl, this, &MulLinkWebBrowser::searchUrl);
    connect(this, &MulLinkWebBrowser::sBallAnimation, tab, &LinkWebBrowser::onBallAnimation);
    // Added last, so that the tab's signals are already connected when the strip can first make it
    // current.
    m_tabs->addNewTab(tab);
    return tab;
}

void MulLinkWebBrowser::loadUrl(const QString &url, bool newTab)
{
    makeFirstTab();
    LinkWebBrowser *tab = currentWebWd();
    // On a blank current tab, an address with newTab false loads in place; on a tab in use it goes
    // to newWebWd() and loads at once. With newTab true even a blank current tab is passed over.
    // An empty address also falls through, and stops once the tab exists.
    if (!url.isEmpty() && tab && tab->isBlank() && !newTab) {
        tab->loadUrl(url, false);
        allowFullScreen(tab->pageId());
        return;
    }
    tab = newWebWd();
    if (!tab || url.isEmpty())
        return;
    if (!newTab) {
        tab->loadUrl(url, false);
        allowFullScreen(tab->pageId());
        return;
    }
    tab->loadUrl(QString(), true);
    allowFullScreen(tab->pageId());
    // The second call has newTab false, so it takes the in-place branch if the tab current at that
    // moment is blank, and otherwise asks for another tab. The browser is the timer's parent, so a
    // load still waiting ends with it.
    startOwnedSingleShot(this, QStringLiteral("deferredLoadTimer"), kDeferredLoadMs,
                         [this, url] { loadUrl(url, false); });
}

LinkWebBrowser *MulLinkWebBrowser::currentWebWd() const
{
    makeFirstTab();
    return qobject_cast<LinkWebBrowser *>(m_tabs->currentWidget());
}

void MulLinkWebBrowser::parseShowFullScreen(bool full)
{
    if (LinkWebBrowser *tab = currentWebWd())
        tab->parseShowFullScreen(full);
}

void MulLinkWebBrowser::deleteLaters()
{
    // A browser never used has no tab to make now.
    if (m_firstTabPending)
        return;
    if (LinkWebBrowser *tab = currentWebWd())
        tab->showParseFloatWd(false);
}

void MulLinkWebBrowser::setGuideWdVisible(bool visible)
{
    if (!visible)
        return;
    makeFirstTab();
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->setCurrentWebPage(m_view, WebBridge::kSitesPageId);
}

void MulLinkWebBrowser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_tabs->setGeometry(QRect(0, 0, width(), height()));
    // At 800 x 600 the strip's container fills the whole area, while the view starts at y 76 and
    // is 524 high.
    m_view->setGeometry(QRect(0, kViewTop, width(), height() - kViewTop));
}

void MulLinkWebBrowser::onTitleChanged(int, QString title)
{
    // The page number is not used: the sender names the tab, so a background tab's title reaches
    // its own entry. Called directly, without a sender, the slot does nothing.
    if (auto *tab = qobject_cast<LinkWebBrowser *>(sender()))
        m_tabs->setTabTitle(tab, title);
}

void MulLinkWebBrowser::onIconChanged(QIcon url)
{
    if (auto *tab = qobject_cast<LinkWebBrowser *>(sender()))
        m_tabs->setTabIcon(tab, url);
}

void MulLinkWebBrowser::onNewTab()
{
    loadUrl(WebBridge::getUrl(WebBridge::kHomePageId), true);
}

void MulLinkWebBrowser::onTabWidgetIsEmpty()
{
    // The replacement tab is made during this call with an empty page, so the strip is refilled
    // before the home address arrives 500 ms later.
    loadUrl(WebBridge::getUrl(WebBridge::kHomePageId), true);
}

void MulLinkWebBrowser::onCurrentWidgetChanged(int index)
{
    // Kept even for a tab in use, because onPageBackToBlank() repeats this slot with it when that
    // tab loses its page.
    m_currentIndex = index;
    auto *tab = qobject_cast<LinkWebBrowser *>(m_tabs->getTabWidget(index));
    if (!tab || !tab->isBlank())
        return;
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->setCurrentWebPage(m_view, WebBridge::kSitesPageId);
    tab->parseButton()->hide();
}

void MulLinkWebBrowser::onPageLoaded()
{
}

void MulLinkWebBrowser::onTabWdClosed(QWidget *wd)
{
    if (auto *tab = qobject_cast<LinkWebBrowser *>(wd)) {
        // Loading stops at once, but deletion waits for the event loop, since the strip is still
        // in the middle of emitting its signal.
        tab->stop();
        tab->deleteLater();
    }
}

void MulLinkWebBrowser::onFullScreenRequested(QWebEngineFullScreenRequest request)
{
    if (request.toggleOn()) {
        // The pointer works as the lock: a second request to enter is left unaccepted while it is
        // set, and a request to leave is ignored while it is null.
        if (m_fullScreen)
            return;
        request.accept();
        m_fullScreen = new FullScreenWindow(m_view, nullptr);
        return;
    }
    if (!m_fullScreen)
        return;
    request.accept();
    delete m_fullScreen;
    m_fullScreen = nullptr;
}

void MulLinkWebBrowser::onCreateNewWebPage(QWebEnginePage *page)
{
    if (!page)
        return;
    emit switchToSitePage();
    LinkWebBrowser *tab = currentWebWd();
    // A blank current tab takes the page, so no empty tab is left beside it.
    if (!tab || !tab->isBlank())
        tab = newWebWd();
    if (!tab)
        return;
    tab->loadWebPage(page);
    if (auto *linkPage = qobject_cast<LinkWebEnginePage *>(page))
        allowFullScreen(linkPage->getPageId());
}

void MulLinkWebBrowser::onPageBackToBlank()
{
    // The tab is now blank without the current index having changed, so the strip's slot is run by
    // hand to put the sites page in the view. The title and icon of the page left behind are
    // cleared after it.
    onCurrentWidgetChanged(m_currentIndex);
    if (LinkWebBrowser *tab = currentWebWd()) {
        m_tabs->setTabTitle(tab, QString());
        m_tabs->setTabIcon(tab, QIcon());
    }
}
