#pragma once

#include <QDateTime>
#include <QIcon>
#include <QJsonValue>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QWebEngineFullScreenRequest>

#include <functional>

class BridgeNotifyWorker;
class LinkWebEnginePage;
class QTimer;
class QWebChannel;
class QWebEngineHistory;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

// The id under which the bridge registers a web page of the application.
using PAGE_TYPE = int;
// The kinds of usage event the application hands to its home web page.
using GA_EVENT_TYPE = int;

// Where the native application meets its own web pages: the web channel the
// pages talk through (objects "bridge", "qtObject" and "config"), the
// registry of page objects by page id, the URL of every fixed page id, and
// the scripts the application runs in those pages.
//
// Page ids: the fixed ids of getUrl's table, and dynamic ids from two
// counters (web pages from 0x10000004, site-view pages from 0x08000004);
// -1 is no page. Pages are made on first use and belong to the bridge.
//
// A page nobody sees yet costs a renderer process all the same: views that
// are hidden at start (the preview view, the boards, the external page)
// hand their page to loadUrlOnFirstUse, and the bridge makes and loads it
// when it is first asked for: a script for it, a load, a switch of a view
// to it, a query that makes it, or loadIfWaiting from the view's first
// show. A script for a page that does not exist waits for it: one asked
// for a page waiting for its first use runs once that first load has
// finished; one asked for a page nobody made runs in it when it is made
// (before anything loads into it), and makes no page by itself.
//
// The channel reaches only documents of the application's own pages, as
// isOwnPageUrl says (see LinkWebEnginePage).
//
// Threads: the bridge, its channel and its pages live in the GUI thread.
// runJs, reload, the loadUrl overloads and the id allocations only emit
// signals or step a counter and so may be called from any thread; the page
// registry and the counters are guarded by the bridge's mutex.
class WebBridge : public QObject
{
    Q_OBJECT
public:
    // Fixed page ids.
    static constexpr int kHomePageId = 1;             // home page of the web client
    static constexpr int kSearchPageId = 2;           // search page
    static constexpr int kDiscoverPageId = 8;         // discover-download page
    static constexpr int kUserPageId = 16;            // user page (account dialogs)
    static constexpr int kHelpPageId = 19;            // help page
    static constexpr int kUpdatePageId = 512;         // update page
    static constexpr int kFullFramePageId = 1024;     // full-window web frames
    static constexpr int kProductPageId = 0x2000;     // product page
    static constexpr int kPlaylistPageId = 0x4000;    // playlist page
    static constexpr int kSitesPageId = 0x8000;       // sites page
    static constexpr int kSitesBlockPageId = 32769;   // sites block of the music home page
    static constexpr int kAssociatePageId = 0x10000;  // keyword suggestions
    static constexpr int kHistoryPageId = 0x20000;    // search history
    static constexpr int kPlayerPageId = 0x2000000;   // hidden player page
    static constexpr int kExternalPageId = 0x20000000; // the external page

    // Creates the bridge on the first call (start-up passes no parent);
    // registering "config" on the channel creates the configuration store
    // and with it the database. The web engine is not started here, nor by
    // the bridge on its own: it starts when the bridge makes its first page
    // or a web view is first shown. Later calls do nothing.
    static void initWebBridge(QObject *parent);
    // The default web profile, given its persistent storage folder
    // (StoragePath::webEngineStoragePath()) on the first call, before any
    // page uses it. The first call starts the web engine (some 0.1-0.5 s of
    // the GUI thread), so it is made only for a page or a view that is
    // needed; every use of the default profile goes through here. GUI
    // thread.
    static QWebEngineProfile *webProfile();
    // Whether webProfile() was called in this process.
    static bool isWebProfileReady();
    // Runs `work` right after the web engine starts (at once when it has),
    // before anything else uses the profile, unless `context` is gone by
    // then; what follows the engine's state waits for it this way instead
    // of starting it. GUI thread.
    static void whenWebProfileStarts(QObject *context, std::function<void()> work);
    // The bridge made by initWebBridge; null before it.
    static WebBridge *Instance();

    ~WebBridge() override;
    using QObject::deleteLater;

    QWebChannel *channel() const { return m_channel; }

    // The channel rule: true when the URL is of the scheme, host and port
    // of the script server that serves the application's own pages
    // (AppUrl::jsServer()). Only documents of such URLs, in a page's main
    // frame, get the web channel.
    static bool isOwnPageUrl(const QUrl &url);
    // That origin as a page's location.origin writes it ("http://host:port");
    // empty when the script server is no http or https address.
    static QString ownPageOrigin();
    // The one rule for what a page of the application may show: a web
    // address (is_web_address), which the own pages are, or the hidden
    // player page, a file of the application's own. A local file, a
    // script address or another program's scheme is none of them: every
    // load the bridge makes and every navigation of a page asks here.
    static bool isLoadableAddress(const QUrl &url);

    // ---- page registry -------------------------------------------------

    // The page of the id: null for -1 and for an id registered with an
    // object that is no LinkWebEnginePage; for an id without a page a new
    // one when `create`, else null. GUI thread.
    LinkWebEnginePage *getPage(int pageId, bool create);
    // A new registered page under the next web-page id.
    LinkWebEnginePage *newWebPage();
    // The next id of the site-view counter (siteView) or the web-page
    // counter; makes no page.
    int newWebSiteViewPage(bool siteView);
    // The id of the page the view shows; -1 for a null view or one that
    // shows no page of the bridge.
    int currentPage(QWebEngineView *view) const;
    // Destroys the page of the id at once and unregisters it; nothing
    // happens for an id without a page.
    void closePage(int pageId);
    // Schedules the page of the id for deletion and unregisters it.
    void deleteLater(int pageId);
    // Shows the page of the id (made when there is none) in the view.
    void setCurrentWebPage(QWebEngineView *view, int pageId);
    // Whether the page's last load succeeded (true before any load); makes
    // the page. False for -1.
    bool isPageLoadFinished(int pageId);
    void setAudioMuted(int pageId, bool muted);
    // Transparent (true) or white (false) page background; makes the page
    // when there is none yet.
    void setPageTranslucent(int pageId, bool translucent);
    // The page's contents size in whole pixels; makes the page. (0, 0) for -1.
    QSize getPageContentSize(int pageId);
    // The page's current URL; empty when the id has no page.
    QUrl url(int pageId) const;
    // Requests the page's HTML and writes it to "a.html" in the temporary
    // folder when it arrives; makes the page. The text is not used.
    void toHtml(int pageId, const QString &unused);

    // Adds a page object under its id; the page factory of the site
    // browser calls it when it makes a page. A page already registered
    // under the id is replaced, not deleted.
    void registerPage(int pageId, QObject *page);
    // Ids of the registered pages, ascending.
    QList<int> pageIds() const;

    // ---- loading ---------------------------------------------------------

    // The address of the hidden player page, play.html beside the
    // application's resources.
    static QString playerPageUrl();
    // The URL of the page id's table entry (see the .cpp), with the query
    // language, time ("yyMMddHHmm" of the clock), version and product where
    // the table has it. Ids outside the table give the default sites URL.
    static QString getUrl(int pageId);
    // The script server's address followed by its web client folder.
    static QString clientUrl();
    // clientUrl(), followed by the language and "/" once one is set.
    QString lanUrl() const;
    // Test seam: the clock of getUrl's "dt" (null: the system clock).
    static void setClock(std::function<QDateTime()> clock);

    // Shows the page of the id in the view and loads the id's table URL.
    void loadUrl(QWebEngineView *view, int pageId);
    // Shows the page of the id in the view (making the page when there is
    // none yet) and loads the link into it unless the link is empty. A link
    // isLoadableAddress refuses loads nothing, with a log line.
    void loadUrl(QWebEngineView *view, int pageId, const QString &url);
    // Shows the page of the id in the view and loads the id's table URL
    // (the URL of that moment) when the page is first asked for, not now;
    // at once when the page exists already. Makes no page. `prepare` gets
    // the page once it is made and shown, before it loads (settings of the
    // view's page).
    void loadUrlOnFirstUse(QWebEngineView *view, int pageId,
                           std::function<void(QWebEnginePage *)> prepare = {});
    // Makes and loads the page of the id when it waits for its first use;
    // nothing otherwise. The view's first show calls it.
    void loadIfWaiting(int pageId);
    // Whether the id's page waits for its first use.
    bool isWaitingForFirstUse(int pageId) const;
    // Loads a free address under a new dynamic id (site-view counter when
    // siteView), clearing the page's history when asked; returns the id.
    // "\u003d" and "\u0026" written out in the address stand for "=" and
    // "&".
    int loadUrl(QWebEngineView *view, const QString &url, bool siteView, bool clearHistory);
    // Loads the id's table URL again, or its current URL when the table
    // has none or shows it already.
    void reload(int pageId);
    // Runs the script in the page with that id, in the GUI thread; nothing
    // for -1, the id of no page. For an id without a page the script waits
    // (see the class comment).
    void runJs(int pageId, const QString &script);

    // ---- scripts of the bridge -----------------------------------------

    // Remembers the language of the web pages ("en" for an empty code) and
    // tells every registered page through window.languageChange; pages made
    // on their first use later hear of a change too (broadcastMark).
    void changeLanguage(const QString &code);
    // Tells every registered page through window.hideAdult whether to hide
    // adult content; pages made on their first use later hear of a change
    // too.
    void hideAdult(bool hide);
    // The language the pages were last given; "en" before changeLanguage.
    QString lan() const;

    // A page made on its first use stands in for one made earlier, which
    // would have heard the changes of language and of the adult filter
    // broadcast meanwhile. The bridge keeps the latest change of each kind,
    // numbered in the order they went out (a broadcast that repeats what
    // the pages were given last changes nothing and is not kept); a mark is
    // the number reached so far. A page waiting for its first use gets what
    // changed since it began to wait, once its first load has finished.
    quint64 broadcastMark() const;
    // The page of the id, whose load has just begun, stands in for one
    // loaded at `mark`: the latest change of each kind broadcast since then
    // runs in it, in the order they went out, once that load has finished
    // and before the scripts asked for it meanwhile. Nothing when nothing
    // changed since.
    void deliverBroadcastsSince(int pageId, quint64 mark);
    // Hands preview data (embed markup) to the hidden player page through
    // window.setVideoData; an empty text stops the preview.
    void playOnline(const QString &data);

    // Hands a usage event to the home web page as
    // window.gtagClientEvent(event, group, 'surface'): 1 "header" /
    // "previous_page", 2 "header" / "next_page", 4 "header" / "user_box",
    // 5 "lib" / "lib_music", 6 "lib" / "lib_video", 8 "lib" /
    // "lib_downloading", 10 "play" / "play_music", 11 "play" /
    // "play_video", 12 "language" / `text`; any other type has both empty.
    // Nothing without a bridge.
    static void collectGaEvent(GA_EVENT_TYPE type, const QString &text = QString());
    // The group and the event text of a usage event type.
    static QPair<QString, QString> gaEventGroupAndEvent(GA_EVENT_TYPE type, const QString &text);

    // ---- history -------------------------------------------------------

    // Records the page shown in front (and whether it is shown) and emits
    // sShowCurrentPageHistory.
    void setShowCurrentPageHistory(int pageId, bool show);
    // The page id last given to setShowCurrentPageHistory; -1 before.
    int currentPageId() const;
    // Steps back or forward in the history of the page of the id, then
    // emits sShowCurrentPageHistory; nothing when the id has no page.
    void back(int pageId);
    void forward(int pageId);
    // Whether the page's history can go back or forward; false when the id
    // has no page.
    bool canGoBack(int pageId) const;
    bool canGoForward(int pageId) const;
    // The page's history; null when the id has no page.
    QWebEngineHistory *getPageHistory(int pageId) const;

    // ---- shutdown ------------------------------------------------------

    // Schedules the deletion of every registered page and empties the
    // registry; pages waiting for their first use and scripts waiting for
    // a page are forgotten.
    void deleteLaters();
    // Stops the notification worker and waits for its thread to end (at
    // most kNotifyWorkerEndMs); later page messages are dropped. GUI thread.
    void terminationAll();
    static constexpr int kNotifyWorkerEndMs = 5000;

    // Test seam: the pause after the last contents-size change of page
    // 32769 before it is reported (1000 ms).
    void setContentsSizeDelay(int ms) { m_contentsSizeDelayMs = ms; }

public slots:
    // The message a page sends through the channel object "bridge": one
    // JSON object with "key" and "value", handed to the worker to parse.
    void notifyWebView(const QString &param);
    // A page reports a scroll (the wheel listener of page 32769).
    void pageScrolled(int direction, int position);

signals:
    // Every page message with both fields, delivered in the GUI thread.
    void webJsNotify(QString key, QJsonValue value);
    // Asks the page with that id to run the script; runs in the GUI thread.
    void toRunJs(int pageId, QString script);
    void toLoadUrl(QWebEngineView *view, int pageId, QString url, bool bnew = false);
    void toReload(int pageId);

    // The pages' own signals with their page id.
    void loadStarted(int pageId);
    void loadProgress(int pageId, int progress);
    void loadFinished(int pageId, bool ok);
    void iconChanged(int pageId, QIcon icon);
    void titleChanged(int pageId, QString title);
    void urlChanged(int pageId, QUrl url);
    // After every URL change: 2 when the page can go back, plus 1 when it
    // can go forward.
    void pageActionChanged(int page, int pageaction);

    // The page in front, and whether it is shown, after a switch or a step
    // in its history.
    void sShowCurrentPageHistory(int pageId, bool bShow);
    // The contents size of page 32769, 1000 ms after its last change.
    void sContentsSizeChanged(int pageId, QSizeF size);
    void sPageScrolled(int direction, int position);

    // Passed on from the pages: a page to open as a tab, and full-screen
    // requests.
    void createNewWebPage(QWebEnginePage *page);
    void fullScreenRequested(QWebEngineFullScreenRequest fullScreenRequest);

private slots:
    void onRunJs(int pageId, const QString &script);
    void onLoadUrl(QWebEngineView *view, int pageId, const QString &url, bool bnew);
    void onReload(int pageId);
    void onLoadStarted();
    void onLoadProgress(int progress);
    void onLoadFinished(bool ok);
    void onIconChanged(const QIcon &icon);
    void onTitleChanged(const QString &title);
    void onUrlChanged(const QUrl &url);
    void onContentsSizeChanged(const QSizeF &size);
    void onScrollPositionChanged(const QPointF &position);
    void onTimeSizeChange();
    void windowCloseRequested();

private:
    explicit WebBridge(QObject *parent);
    // The registered web page of the id; null when there is none.
    QWebEnginePage *existingPage(int pageId) const;
    // The page that sent the signal being handled; null for other senders.
    LinkWebEnginePage *senderPage() const;
    void stepHistory(int pageId, bool forward);
    // The product page of a brand with its own site page stays on the
    // partner's recommendation page: another address it reaches opens in
    // the system browser and the page steps back. Once per change.
    void keepProductPage(const QUrl &url);
    int nextId(bool siteView);
    // Shows the page in the view.
    static void showIn(QWebEngineView *view, QWebEnginePage *page);
    // Loads the address into the page when isLoadableAddress allows it;
    // false, with a log line, when it refuses it.
    static bool loadChecked(QWebEnginePage *page, const QUrl &url);
    // The log line of an address isLoadableAddress refused.
    static void logRefusedAddress(const QUrl &url);
    // Runs the scripts that waited for the page of the id to be made.
    void runScriptsHeldForMaking(int pageId, LinkWebEnginePage *page);
    // What a page waiting for its first use is shown in and prepared with.
    struct FirstUse
    {
        QPointer<QWebEngineView> view;
        std::function<void(QWebEnginePage *)> prepare;
        // The broadcasts since this mark reach the page after its load.
        quint64 mark = 0;
    };
    // The latest change of one kind of broadcast and its number.
    struct Broadcast
    {
        quint64 number = 0;
        QString script;
    };
    // The latest changes numbered above `mark`, in the order they went
    // out. Called with the mutex held.
    QStringList broadcastsSinceLocked(quint64 mark) const;
    // A new page was made under a waiting id: shows it in its view and
    // loads the id's table URL.
    void loadFirstUse(LinkWebEnginePage *page, const FirstUse &use);
    // Forgets what waits for the id (its first use and its scripts).
    void forgetWaiting(int pageId);

    BridgeNotifyWorker *m_notifyWorker = nullptr;
    QTimer *m_sizeTimer = nullptr;
    int m_contentsSizeDelayMs = 1000;
    QSizeF m_lastContentsSize = QSizeF(-1, -1);
    bool m_scrollbarStyleInjected = false;
    mutable QMutex m_mutex;
    int m_nextWebPageCounter = 0x10000000;
    int m_nextSiteViewPageCounter = 0x08000000;
    QWebChannel *m_channel = nullptr;
    QMap<int, QPointer<QObject>> m_pages;
    // Ids waiting for their first use, with the view to show them in.
    QMap<int, FirstUse> m_firstUse;
    // Scripts for a page loaded on its first use, run when that load has
    // finished; scripts for a page nobody made yet, run when it is made.
    QMap<int, QStringList> m_heldForLoad;
    QMap<int, QStringList> m_heldForMaking;
    bool m_showCurrentPageHistory = false;
    int m_currentPageId = -1;
    QString m_language;
    quint64 m_broadcasts = 0;
    Broadcast m_languageChange;
    Broadcast m_hideAdultChange;
    // The adult filter the pages were last told of: -1 none yet, 0 or 1.
    int m_hideAdult = -1;

    static WebBridge *s_instance;
};
