#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

class LinkWebBrowser;
class QStackedWidget;

// The download client's multi-tab site browser. It holds at most 30 tabs
// and keeps one open at all times; its first tab shows the sites start page.
//
// First cut: tabs are kept in a stack and record the addresses they are
// asked to load; the tab strip, the shared view and the pages come with the
// site browser. GUI thread.
class MulLinkWebBrowser : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxTabs = 30;

    explicit MulLinkWebBrowser(QWidget *parent = nullptr);

    // Loads the address into the current tab when it is blank and no new
    // tab is asked for, else into a new tab (the last tab at the cap).
    void loadUrl(const QString &url, bool newTab);
    // A new current tab, or the last tab when 30 exist.
    LinkWebBrowser *newWebWd();
    // The current tab; null without tabs.
    LinkWebBrowser *currentWebWd() const;
    int tabCount() const { return m_tabs.size(); }
    // The browser owns no parse float page: always -1.
    int currentParseFloatPageId() const { return -1; }
    // Switches the current tab's parse layout; nothing without a tab.
    void parseShowFullScreen(bool full);
    // Shutdown: hides the current tab's parse panel; deletes nothing.
    void deleteLaters();

signals:
    void switchToHome();
    void switchToDownloadView();
    void switchToSitePage();
    void showHelp();
    void searchUrl(QString url);
    void parseUrl(QString url);
    void sBallAnimation();

private:
    QStackedWidget *m_stack = nullptr;
    QVector<LinkWebBrowser *> m_tabs;
};
