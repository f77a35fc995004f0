#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class LinkWebView;
class QShowEvent;

// A widget hosting one web view on a transparent background: a page of the
// web bridge by its page id, or free addresses, each in a page of its own
// that the board remembers by address.
//
// The view is made on the first load (a board that never loads starts no
// web engine) and stays hidden until its first load has finished.
// GUI thread.
class LinkWebBoard : public QWidget
{
    Q_OBJECT
public:
    explicit LinkWebBoard(QWidget *parent = nullptr);

    // Shows the bridge's page of the id in the board's view and loads the
    // id's table URL (WebBridge::getUrl).
    void loadUrl(int pageId);
    // Like loadUrl(pageId), when the page is first used: at once when the
    // board is visible, else when it is first shown or the bridge is first
    // asked for the page (a script, a load, a switch to it).
    void loadUrlOnFirstUse(int pageId);
    // Shows the page id in the view and loads `url` into it.
    void loadUrl(int pageId, const QString &url);
    // Loads a free address: into the page the board opened for it before,
    // otherwise into a new page of the bridge, remembered under the address.
    void loadUrl(const QString &url);
    // Closes the page the view shows and forgets the addresses it held;
    // nothing when the view shows no page of the bridge.
    void closeCurrentPage();
    // Shows the page of the id in the view.
    void setCurrentWebPage(int pageId);

    // Repaints the view 200 ms later.
    void repaintLater();
    // Whether the view shows the network-error page for a failed page it is
    // switched to.
    void showLoadingState(bool shown);
    void stop();
    void reload();
    // A transparent background for the page the view shows.
    void setTransparent();

    // The page id the view shows (-1 when none) and the address last
    // loaded.
    int currentPageId() const;
    QString currentUrl() const { return m_url; }
    // The pages opened for free addresses, by address.
    QMap<QString, int> urlPages() const { return m_urlPages; }
    // Null until the first load.
    LinkWebView *view() const { return m_view; }

public slots:
    // Repaints the board now and its view 200 ms later.
    void repaintWd();

signals:
    void loadFinished();
    void loadFailed();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void onLoadFinished(bool ok);

private:
    void ensureView();
    // Has the bridge load the page waiting for the board's first show.
    void loadWaitingPage();

    LinkWebView *m_view = nullptr;
    bool m_loadingStateShown = true;
    QString m_url;
    QMap<QString, int> m_urlPages;
    // The page waiting for the board's first show; -1 for none.
    int m_firstUsePageId = -1;
};
