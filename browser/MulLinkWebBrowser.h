#pragma once

#include <QIcon>
#include <QString>
#include <QWebEngineFullScreenRequest>
#include <QWidget>

class FullScreenWindow;
class LinkWebBrowser;
class LinkWebView;
class QResizeEvent;
class QShowEvent;
class QWebEnginePage;
class TabWidget;

// The download client's multi-tab site browser: the tab strip (TabWidget)
// over one web view that every tab shares. A tab holds only a page id of the
// web bridge and shows its page in the shared view while it is current; a
// blank tab shows the sites page. The browser holds between 1 and 30 tabs:
// closing the last tab opens a new one on the home page, and a new tab asked
// for at 30 reuses the last one. Pages a site opens as new tabs become tabs;
// a page's full-screen request is accepted while no other page is in full
// screen (there is no full-screen presentation: the window kept meanwhile is
// never shown).
//
// The first tab, on the sites page, is made when the browser is first shown
// or first asked about its tabs (a load, a new tab, the current tab, the tab
// count or strip, a page a site opens): a browser nobody shows loads no
// page. Shutting down before then makes nothing. The first tab's page hears,
// once it has loaded, of the changes of language and adult filter the web
// bridge broadcast since the browser was made, as a page loaded then would
// have.
//
// A load into a new tab waits 500 ms (timer "deferredLoadTimer", a child of
// the browser) after the tab got its empty page. Without a web bridge the
// tabs only record what they are asked to load. GUI thread.
class MulLinkWebBrowser : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxTabs = 30;
    static constexpr int kDeferredLoadMs = 500;
    // The tab strip's and the address row's height above the shared view.
    static constexpr int kViewTop = 76;

    explicit MulLinkWebBrowser(QWidget *parent = nullptr);
    ~MulLinkWebBrowser() override;

    // Loads the address into the current tab when it is blank and no new
    // tab is asked for, else into a new tab (the last tab at the cap); a new
    // tab asked for gets an empty page now and the address 500 ms later. An
    // empty address makes a blank current tab and loads nothing.
    void loadUrl(const QString &url, bool newTab);
    // A new current tab, or the last tab (made current) when 30 exist, or
    // null when that is no tab.
    LinkWebBrowser *newWebWd();
    // The current tab; null without tabs.
    LinkWebBrowser *currentWebWd() const;
    int tabCount() const;
    // The browser owns no parse float page: always -1.
    int currentParseFloatPageId() const { return -1; }
    // Switches the current tab's parse layout; nothing without a tab.
    void parseShowFullScreen(bool full);
    // Shutdown: hides the current tab's parse panel; deletes nothing.
    void deleteLaters();

    TabWidget *tabWidget() const;
    LinkWebView *sharedView() const { return m_view; }
    // Non-null exactly while a page is in full screen.
    FullScreenWindow *fullScreenWindow() const { return m_fullScreen; }

public slots:
    // Shows the sites page in the shared view when `visible`.
    void setGuideWdVisible(bool visible);

signals:
    void switchToHome();
    void switchToDownloadView();
    void parseUrl(QString url);
    void sBallAnimation();
    void showHelp();
    void searchUrl(QString url);
    // A page opened a new tab.
    void switchToSitePage();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void onTitleChanged(int page, QString title);
    void onIconChanged(QIcon url);
    void onNewTab();
    void onTabWidgetIsEmpty();
    void onCurrentWidgetChanged(int index);
    void onPageLoaded();
    void onTabWdClosed(QWidget *wd);
    void onFullScreenRequested(QWebEngineFullScreenRequest request);
    void onCreateNewWebPage(QWebEnginePage *page);
    void onPageBackToBlank();

private:
    // Lets the page of a tab ask for full screen.
    void allowFullScreen(int pageId);
    // Makes the first tab, on the sites page, unless it was made.
    void makeFirstTab() const;

    TabWidget *m_tabs = nullptr;
    LinkWebView *m_view = nullptr;
    int m_currentIndex = 0;
    FullScreenWindow *m_fullScreen = nullptr;
    // Until the first tab is made.
    bool m_firstTabPending = true;
    // The web bridge's broadcasts when the browser was made.
    quint64 m_broadcastMark = 0;
};
