#pragma once

#include <QJsonValue>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSizeF>
#include <QString>

class BridgeNotifyWorker;
class QWebChannel;
class QWebEnginePage;
class QWebEngineView;

// The id under which the bridge registers a web page of the application.
using PAGE_TYPE = int;
// The kinds of usage event the application hands to its home web page.
using GA_EVENT_TYPE = int;

// Where the native application meets its own web pages: the web channel the
// pages talk through (objects "bridge", "qtObject" and "config"), the
// registry of page objects by page id, and the scripts the application runs
// in those pages.
//
// Threads: the bridge, its channel and its pages live in the GUI thread.
// runJs only emits a signal and so may be called from any thread; the page
// registry is guarded by the bridge's mutex.
class WebBridge : public QObject
{
    Q_OBJECT
public:
    // Creates the bridge on the first call (start-up passes no parent);
    // registering "config" on the channel creates the configuration store
    // and with it the database. Later calls do nothing.
    static void initWebBridge(QObject *parent);
    // The bridge made by initWebBridge; null before it.
    static WebBridge *Instance();

    ~WebBridge() override;

    QWebChannel *channel() const { return m_channel; }

    // Remembers the language of the web pages ("en" for an empty code) and
    // tells every registered page through window.languageChange.
    void changeLanguage(const QString &code);
    // Tells every registered page through window.hideAdult whether to hide
    // adult content.
    void hideAdult(bool hide);
    // The language the pages were last given; "en" before changeLanguage.
    QString lan() const;

    // Runs the script in the page with that id, in the GUI thread; nothing
    // for -1, the id of no page.
    void runJs(int pageId, const QString &script);

    // Shows the page of the id in the view (making the page, with the web
    // channel, when there is none yet) and loads the link into it unless
    // the link is empty. GUI thread.
    void loadUrl(QWebEngineView *view, int pageId, const QString &url);
    // Unregisters the page of the id and schedules it for deletion; nothing
    // happens for an id without a page.
    void closePage(int pageId);
    // Transparent (true) or white (false) page background; makes the page
    // when there is none yet.
    void setPageTranslucent(int pageId, bool translucent);

    // Schedules the deletion of every registered page and empties the
    // registry (shutdown).
    void deleteLaters();
    // Stops the notification worker (shutdown); later page messages are
    // dropped.
    void terminationAll();

    // Page id of the home web page, which receives the usage events.
    static constexpr int kHomePageId = 1;
    // Hands a usage event to the home web page as
    // window.gtagClientEvent(event, group, 'surface'): type 8 is group
    // "lib", event "lib_downloading"; 11 "play" / "play_video"; 12
    // "language" / `text`; any other type has both empty. Nothing without
    // a bridge.
    static void collectGaEvent(GA_EVENT_TYPE type, const QString &text = QString());
    // The group and the event text of a usage event type.
    static QPair<QString, QString> gaEventGroupAndEvent(GA_EVENT_TYPE type, const QString &text);

    // Records the page shown in front (and whether it is shown) and emits
    // sShowCurrentPageHistory.
    void setShowCurrentPageHistory(int pageId, bool show);
    // The page id last given to setShowCurrentPageHistory; 0 before.
    int currentPageId() const;
    // Steps back or forward in the history of the page of the id, then
    // emits sShowCurrentPageHistory; nothing when the id has no page.
    void back(int pageId);
    void forward(int pageId);
    // Whether the page's history can go back or forward; false when the id
    // has no page.
    bool canGoBack(int pageId) const;
    bool canGoForward(int pageId) const;

    // Adds a page object under its id; the page factory of the site
    // browser calls it when it makes a page. A page already registered
    // under the id is replaced, not deleted.
    void registerPage(int pageId, QObject *page);
    // Ids of the registered pages, ascending.
    QList<int> pageIds() const;

public slots:
    // The message a page sends through the channel object "bridge": one
    // JSON object with "key" and "value", handed to the worker to parse.
    void notifyWebView(const QString &param);
    // A page reports a scroll (the wheel listener of the site pages).
    void pageScrolled(int direction, int position);

signals:
    // Every page message with both fields, delivered in the GUI thread.
    void webJsNotify(QString key, QJsonValue value);
    // Asks the page with that id to run the script; the page host runs it
    // in the GUI thread.
    void toRunJs(int pageId, QString script);
    void toLoadUrl(QWebEngineView *view, int pageId, QString url, bool reload);
    // The page in front, and whether it is shown, after a switch or a step
    // in its history.
    void sShowCurrentPageHistory(int pageId, bool bShow);
    void pageActionChanged(int page, int pageaction);
    // The content size a page last reported.
    void sContentsSizeChanged(int pageId, QSizeF size);
    void sPageScrolled(int direction, int position);

private slots:
    void onLoadUrl(QWebEngineView *view, int pageId, const QString &url, bool reload);

private:
    explicit WebBridge(QObject *parent);
    // The web page registered under the id, made and registered when there
    // is none. GUI thread.
    QWebEnginePage *pageFor(int pageId);
    // The registered web page of the id; null when there is none.
    QWebEnginePage *existingPage(int pageId) const;
    void stepHistory(int pageId, bool forward);

    BridgeNotifyWorker *m_notifyWorker = nullptr;
    mutable QMutex m_mutex;
    QWebChannel *m_channel = nullptr;
    QMap<int, QPointer<QObject>> m_pages;
    QString m_language;
    int m_currentPageId = 0;
    bool m_currentPageShown = false;

    static WebBridge *s_instance;
};
