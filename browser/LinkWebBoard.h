#pragma once

#include <QString>
#include <QWidget>

class LinkWebView;

// A widget hosting one web view on a transparent background: either a page
// of the web bridge by its page id, or a given address shown under a page id.
//
// It records what it is asked to load and makes its view on the first load.
// GUI thread.
class LinkWebBoard : public QWidget
{
    Q_OBJECT
public:
    explicit LinkWebBoard(QWidget *parent = nullptr);

    // Shows the bridge's page of the id in the board's view and loads the
    // id's table URL (WebBridge::getUrl).
    void loadUrl(int pageId);
    // Shows the page id in the view and loads `url` into it.
    void loadUrl(int pageId, const QString &url);
    // Closes the page the board shows; nothing when none.
    void closeCurrentPage();

    // The page id shown (-1 when none) and the address last loaded.
    int currentPageId() const { return m_pageId; }
    QString currentUrl() const { return m_url; }
    // Null until the first load.
    LinkWebView *view() const { return m_view; }

signals:
    void loadFinished();
    void loadFailed();

private:
    void ensureView();

    LinkWebView *m_view = nullptr;
    int m_pageId = -1;
    QString m_url;
};
