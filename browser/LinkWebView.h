#pragma once

#include <QPointer>
#include <QWebEngineView>

class QWebEnginePage;

// The application's web view. Shows a network-error overlay with a retry
// button when a load fails, and swallows context-menu events unless told
// otherwise.
class LinkWebView : public QWebEngineView
{
    Q_OBJECT
public:
    explicit LinkWebView(QWidget *parent);

    // Kept for callers; the web cache is the profile's.
    void setCacheEnable(bool) {}
    // Drops the network-error overlay for views that must not show it; safe
    // when there is none.
    void removeNetworkError();
    // Shows this page (registered with the web bridge) in the view.
    void setCurrentPage(QWebEnginePage *page);

    // While true, context-menu events are swallowed.
    bool m_bNoContextMenu = true;

signals:
    // After every load; true on success.
    void sLoadFinished(bool ok);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void onLoadFinished(bool ok);

private:
    QPointer<QWidget> m_networkError;
};
