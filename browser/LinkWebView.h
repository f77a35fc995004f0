#pragma once

#include <QPointer>
#include <QWebEngineView>

class NetworkError;
class QWebEnginePage;

// The application's web view. Takes its pages from the web bridge, shows a
// network-error page with a Retry button over itself when a load fails,
// keeps the page's context menu and drops away from the user, and reports
// every finished load to the site cookie store (a pending operation may
// wait for a log-in on that page).
//
// The network-error page is a sibling in the view's parent, placed exactly
// over the view; a view without a parent has none until it gets one.
// GUI thread.
class LinkWebView : public QWebEngineView
{
    Q_OBJECT
public:
    explicit LinkWebView(QWidget *parent);
    ~LinkWebView() override;

    // Shows the network-error page for failed pages from now on, and
    // connects the view's loads (finished, started, progress) and its
    // finished-load report to the cookie store. The constructor calls it;
    // calling it again changes nothing else.
    void init(QWidget *parent = nullptr);

    // Accepted and ignored: the web cache is the profile's, and the view
    // has no loading animation of its own.
    void setCacheEnable(bool) {}
    void showLoading(bool, int) {}

    // Drops the network-error page for good: the view never shows one
    // again. Safe when there is none.
    void removeNetworkError();
    // Shows this page (registered with the web bridge) in the view. For a
    // page of the bridge, the network-error page shows when its last load
    // failed and the loading state is shown, and hides otherwise.
    virtual void setCurrentPage(QWebEnginePage *page);
    // Whether setCurrentPage shows the network-error page of a failed page.
    void showLoadingState(bool shown);

    // The network-error page; null without one.
    NetworkError *networkError() const;

    // While true (from construction), the page's context menu is not shown.
    bool m_bNoContextMenu = true;

public slots:
    // After each finished load: a repaint 200 ms later, the cookie store's
    // report (sDownloadComplete), sLoadFinished, and the network-error page
    // shown on failure, hidden on success.
    void onLoadFinished(bool ok);
    // Retry: loads the page again and hides the network-error page until
    // that load has finished.
    void onReload();
    // Makes the web content lay itself out again.
    void onShow();
    void onLoadStarted() {}
    void onLoadProgress(int) {}

signals:
    // After every load; true on success.
    void sLoadFinished(bool ok);
    // After every load, with the view's URL.
    void sDownloadComplete(QString Url);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Makes the network-error page in the parent, when there is a parent
    // and the page was not removed.
    void ensureNetworkError();
    void setNetworkErrorWanted(bool wanted);
    // Shows the network-error page over the view while it is wanted and
    // the view is not hidden.
    void updateNetworkError();

    bool m_loadingStateShown = true;
    bool m_networkErrorWanted = false;
    bool m_networkErrorRemoved = false;
    QPointer<NetworkError> m_networkError;
};
