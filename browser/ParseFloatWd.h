#pragma once

#include <QMutex>
#include <QPointer>
#include <QWidget>

class LinkWebView;
class QFrame;
class QResizeEvent;
class QTimer;

// A floating frame around a web view that keeps the discover-download page
// loaded in advance: load() hands out the page that has been loading since
// the previous call and starts the next one. parseUrl parses a link in a
// page it handed out, or passes search-list links on as searchUrl.
//
// A failed load is retried at most three times, 1 s, 2 s and 4 s after the
// failures (a child timer "retryTimer"); a successful load starts the count
// again. GUI thread; load() takes the frame's lock around the preloaded id.
class ParseFloatWd : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxRetries = 3;
    static constexpr int kRetryDelayMs = 1000;

    explicit ParseFloatWd(QWidget *parent = nullptr);

    // Loads the discover-download page into a new page of the view; its id.
    int loadNewPage();
    // The preloaded page's id; the next page starts loading.
    int load();
    void runJs(int page, const QString &js);
    // False (and searchUrl) for a search-list link; otherwise runs the
    // finder script in the page, asks the download library to parse the
    // link and returns true.
    bool parseUrl(int page, const QString &url);
    void setCurrentPage(int page);
    int currentPageId();
    int retriesMade() const { return m_retries; }
    LinkWebView *view() const { return m_view; }

public slots:
    void close(int page);
    void onLoadFinished(bool ok);

signals:
    void searchUrl(QString url);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QFrame *m_frame = nullptr;
    LinkWebView *m_view = nullptr;
    int m_preloadedId = -1;
    QMutex m_mutex;
    int m_retries = 0;
    QPointer<QTimer> m_retryTimer;
};
