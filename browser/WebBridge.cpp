/*
 * Keeps web pages under numeric ids and loads, shows, scripts and observes them for the rest of
 * the program. Calls such as loadUrl() and runJs() travel as the bridge's own signals to its
 * slots, getPage() makes pages on demand, and page signals leave again with the page id added. A
 * page can be announced for first use before it exists; scripts and broadcasts for it wait in the
 * held lists until it is made or its first load finishes. m_mutex guards the registry, these lists
 * and the language state.
 */
#include "browser/WebBridge.h"

#include "browser/BridgeNotifyWorker.h"
#include "browser/JsString.h"
#include "browser/LinkWebEnginePage.h"
#include "browser/LinkWebView.h"
#include "core/AppInfo.h"
#include "core/AppUrl.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/FileHelpers.h"
#include "core/LinkHelpers.h"
#include "core/StoragePath.h"
#include "settings/Upgrade.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTimer>
#include <QVector>
#include <QWebChannel>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <utility>

// Set by initWebBridge() and cleared by the destructor. Instance() makes nothing, so callers get
// null before the one and after the other.
WebBridge *WebBridge::s_instance = nullptr;

namespace {

// While this is empty, now() reads the system time; a clock given to setClock() replaces it for
// the time stamp in getUrl().
std::function<QDateTime()> s_clock;

// The scripts kept for one page nobody made yet.
const int kMaxHeldScripts = 64;

QDateTime now()
{
    return s_clock ? s_clock() : QDateTime::currentDateTime();
}

// A URL's origin as a page's location.origin writes it; empty for anything
// but http and https addresses with a host.
QString originOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QString();
    // The encoded ASCII form in lower case, so that different spellings of one host name compare
    // equal.
    QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.isEmpty())
        return QString();
    // QUrl gives an IPv6 host without its brackets, but an origin has them, and the colons would
    // otherwise run into the port.
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    // An origin leaves out the scheme's own port: https with port 443 or with none gives scheme
    // and host alone, while port 8443 adds ":8443".
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    const int port = url.port(defaultPort);
    QString origin = scheme + QStringLiteral("://") + host;
    if (port != defaultPort)
        origin += QLatin1Char(':') + QString::number(port);
    return origin;
}

// Turns wheel events of page 32769 into WebBridge::pageScrolled.
const char kWheelListener[] = R"((function () {
    document.addEventListener('wheel', function (event) {
        var direction = event.deltaY > 0 ? -1 : 1;
        var scrollPosition = window.pageYOffset || document.documentElement.scrollTop;
        new QWebChannel(qt.webChannelTransport, function (channel) {
            channel.objects.qtObject.pageScrolled(direction, scrollPosition);
        });
    });
})();)";

// Hides only the bar; the page can still be scrolled.
const char kHideScrollbarStyle[] = R"((function () {
    var style = document.createElement('style');
    style.type = 'text/css';
    style.appendChild(document.createTextNode('body::-webkit-scrollbar { display: none; }'));
    document.getElementsByTagName('head')[0].appendChild(style);
})();)";

} // namespace

void WebBridge::initWebBridge(QObject *parent)
{
    // A second call changes nothing: the first bridge stays and the new parent is ignored.
    if (!s_instance)
        s_instance = new WebBridge(parent);
}

WebBridge *WebBridge::Instance()
{
    return s_instance;
}

namespace {
// Turns true in the first webProfile() call and decides whether work given to
// whenWebProfileStarts() runs at once or waits.
bool s_webProfileReady = false;

struct AtWebProfileStart
{
    // Reads null once the object is destroyed; its work is then skipped, as it may use that
    // object.
    QPointer<QObject> context;
    std::function<void()> work;
};

QVector<AtWebProfileStart> &atWebProfileStart()
{
    // A local static is built on first use, so work can be queued however early the first call
    // comes.
    static QVector<AtWebProfileStart> waiting;
    return waiting;
}
} // namespace

QWebEngineProfile *WebBridge::webProfile()
{
    QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
    if (!s_webProfileReady) {
        // Set before the queued work runs: work that calls webProfile() or whenWebProfileStarts()
        // then passes straight through instead of starting the setup again.
        s_webProfileReady = true;
        // Before any page: the engine keeps its storage (the cookie file
        // among it) where the cookie store and the web cache look for it.
        profile->setPersistentStoragePath(StoragePath::webEngineStoragePath());
        // For every page of the profile, a view's own page included: an
        // address of a scheme the engine does not know never goes to the
        // desktop (whose program for it would get the page's arguments),
        // and scripts open windows only when the user clicks. Our pages
        // set both again on their own (LinkWebEnginePage).
        QWebEngineSettings *settings = profile->settings();
        settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        // The queue is emptied before the work runs, so each item runs at most once.
        const QVector<AtWebProfileStart> waiting = std::exchange(atWebProfileStart(), {});
        for (const AtWebProfileStart &each : waiting) {
            if (each.context)
                each.work();
        }
    }
    return profile;
}

void WebBridge::whenWebProfileStarts(QObject *context, std::function<void()> work)
{
    // Queued work needs a context that is alive when the profile starts. Work given after the
    // start runs right here, without that check.
    if (s_webProfileReady) {
        work();
        return;
    }
    atWebProfileStart().append({QPointer<QObject>(context), std::move(work)});
}

bool WebBridge::isWebProfileReady()
{
    return s_webProfileReady;
}

WebBridge::WebBridge(QObject *parent)
    : QObject(parent)
    , m_notifyWorker(new BridgeNotifyWorker(this))
    , m_sizeTimer(new QTimer(this))
    , m_channel(new QWebChannel(this))
{
    // The web engine starts with the first page made or the first web view
    // shown. Scripts for pages not made yet need no engine: they wait for
    // their page (onRunJs).

    m_sizeTimer->setSingleShot(true);
    m_sizeTimer->setInterval(m_contentsSizeDelayMs);
    connect(m_sizeTimer, &QTimer::timeout, this, &WebBridge::onTimeSizeChange);

    // The same object goes out under two names. kWheelListener reaches pageScrolled() through
    // "qtObject", so that name has to stay.
    m_channel->registerObject(QStringLiteral("bridge"), this);
    m_channel->registerObject(QStringLiteral("config"), Config::Instance());
    m_channel->registerObject(QStringLiteral("qtObject"), this);
    // runJs(), loadUrl() and reload() only emit. Qt's automatic connection runs the slot at once
    // for a caller in the bridge's thread and queues it there for a caller in another, which keeps
    // the pages in one thread.
    connect(this, &WebBridge::toRunJs, this, &WebBridge::onRunJs);
    connect(this, &WebBridge::toLoadUrl, this, &WebBridge::onLoadUrl);
    connect(this, &WebBridge::toReload, this, &WebBridge::onReload);
    connect(m_notifyWorker, &BridgeNotifyWorker::webJsNotify, this, &WebBridge::webJsNotify);
    // Started last, when its signal is already connected, so no notification goes unheard.
    m_notifyWorker->start();
}

WebBridge::~WebBridge()
{
    // The worker goes with the bridge as its child; its destructor joins it.
    m_notifyWorker->stop();
    // The pages go before the channel they are attached to.
    QList<QPointer<QObject>> pages;
    {
        // The registry is copied and emptied under the lock, but the pages are deleted after its
        // release, so nothing their destruction sets off runs while the lock is held.
        QMutexLocker locker(&m_mutex);
        pages = m_pages.values();
        m_pages.clear();
    }
    for (const QPointer<QObject> &page : qAsConst(pages)) {
        // A registered page with another parent belongs to that parent and is left alone. A page
        // already deleted reads null.
        if (page && page->parent() == this)
            delete page.data();
    }
    if (s_instance == this)
        s_instance = nullptr;
}

// ---- the channel rule --------------------------------------------------------

QString WebBridge::ownPageOrigin()
{
    return originOf(QUrl(AppUrl::Instance()->jsServer()));
}

bool WebBridge::isOwnPageUrl(const QUrl &url)
{
    // An address without an http or https origin gives an empty one. Without the test for empty,
    // an own address of that kind would match every other such address, files included.
    const QString own = ownPageOrigin();
    return !own.isEmpty() && originOf(url) == own;
}

bool WebBridge::isLoadableAddress(const QUrl &url)
{
    if (is_web_address(url))
        return true;
    // Any other file address is judged by its text: the file system is
    // never asked where a path a page chose leads (a link, a mounted share).
    if (!url.isLocalFile() || !url.host().isEmpty())
        return false;
    // cleanPath() works on the text alone: "/a/b/../play.html" compares as "/a/play.html" without
    // a look at the disk.
    const QString asked = QDir::cleanPath(url.toLocalFile());
    // The player page as we write its address, or by its real path, as the
    // engine may write the same file's address.
    const QString player = QDir::cleanPath(QUrl(playerPageUrl()).toLocalFile());
    if (asked == player)
        return true;
    // Only our own path is looked up on disk. canonicalFilePath() is empty when the file does not
    // exist, and then just the written form is accepted.
    const QString real = QFileInfo(player).canonicalFilePath();
    return !real.isEmpty() && asked == real;
}

void WebBridge::logRefusedAddress(const QUrl &url)
{
    // The scheme alone: the address may carry a token.
    qWarning() << "[WebBridge] a page loads only web addresses and our own pages; refused the scheme"
               << url.scheme().left(32);
}

bool WebBridge::loadChecked(QWebEnginePage *page, const QUrl &url)
{
    // A refused address leaves the page with what it was showing.
    if (!isLoadableAddress(url)) {
        logRefusedAddress(url);
        return false;
    }
    page->load(url);
    return true;
}

// ---- page registry -----------------------------------------------------------

LinkWebEnginePage *WebBridge::getPage(int pageId, bool create)
{
    // -1 stands for "no page" throughout the bridge. registerPage() refuses it as well, so it
    // never gets an entry in the registry.
    if (pageId == -1)
        return nullptr;
    LinkWebEnginePage *page = nullptr;
    bool firstUse = false;
    FirstUse use;
    {
        // Lookup and insertion share one lock, so two callers asking for the same new id cannot
        // both make a page for it.
        QMutexLocker locker(&m_mutex);
        // A page deleted elsewhere leaves a null pointer under its id; that counts as missing, and
        // a new page replaces the entry. A registered object of another class is found but comes
        // back as null, and no page is made for it.
        const auto found = m_pages.constFind(pageId);
        if (found != m_pages.constEnd() && found.value())
            return qobject_cast<LinkWebEnginePage *>(found.value().data());
        if (!create)
            return nullptr;

        // The first page made sets up the profile through webProfile(). With the bridge as its
        // parent, the page is one of those the destructor deletes.
        page = new LinkWebEnginePage(pageId, webProfile(), this);
        page->offerChannel(m_channel);
        connect(page, &QWebEnginePage::loadFinished, this, &WebBridge::onLoadFinished);
        connect(page, &QWebEnginePage::loadProgress, this, &WebBridge::onLoadProgress);
        connect(page, &QWebEnginePage::loadStarted, this, &WebBridge::onLoadStarted);
        connect(page, &QWebEnginePage::iconChanged, this, &WebBridge::onIconChanged);
        connect(page, &QWebEnginePage::titleChanged, this, &WebBridge::onTitleChanged);
        connect(page, &QWebEnginePage::urlChanged, this, &WebBridge::onUrlChanged);
        connect(page, &LinkWebEnginePage::createNewWebPage, this, &WebBridge::createNewWebPage);
        connect(page, &QWebEnginePage::windowCloseRequested, this, &WebBridge::windowCloseRequested);
        connect(page, &QWebEnginePage::scrollPositionChanged, this, &WebBridge::onScrollPositionChanged);
        connect(page, &QWebEnginePage::contentsSizeChanged, this, &WebBridge::onContentsSizeChanged);
        connect(page, &QWebEnginePage::fullScreenRequested, this, &WebBridge::fullScreenRequested);
        m_pages.insert(pageId, page);
        // Asked before take(), which removes the record and returns a default one for an unknown
        // id, so that the two cases could no longer be told apart.
        firstUse = m_firstUse.contains(pageId);
        use = m_firstUse.take(pageId);
    }
    // After the lock is released, since both steps take it themselves. Scripts asked for before
    // the page existed run first; then the first-use load starts.
    runScriptsHeldForMaking(pageId, page);
    if (firstUse)
        loadFirstUse(page, use);
    return page;
}

void WebBridge::runScriptsHeldForMaking(int pageId, LinkWebEnginePage *page)
{
    QStringList scripts;
    {
        QMutexLocker locker(&m_mutex);
        // take() empties the entry, so each script runs once.
        scripts = m_heldForMaking.take(pageId);
    }
    for (const QString &script : qAsConst(scripts))
        page->runJavaScript(script, [](const QVariant &) {});
}

void WebBridge::loadFirstUse(LinkWebEnginePage *page, const FirstUse &use)
{
    const int pageId = page->getPageId();
    // Showing and preparing come before the load, so that whatever prepare sets on the page is in
    // place when loading begins.
    if (use.view)
        showIn(use.view, page);
    if (use.prepare)
        use.prepare(page);
    const QString url = getUrl(pageId);
    qDebug().noquote() << "[WebBridge LoadUrl]" << url;
    if (!url.isEmpty() && isLoadableAddress(QUrl(url))) {
        // Scripts asked for from now on wait for the load to finish, behind
        // the broadcasts the page missed while it waited.
        {
            QMutexLocker locker(&m_mutex);
            // The entry counts even when its list is empty: onRunJs() queues scripts as long as it
            // exists, and onLoadFinished() removes it. With one script already held and two
            // broadcasts missed, the broadcasts run first and the script third.
            QStringList &held = m_heldForLoad[pageId];
            held = broadcastsSinceLocked(use.mark) + held;
        }
        page->load(QUrl(url));
        return;
    }
    if (!url.isEmpty())
        logRefusedAddress(QUrl(url));
    // Nothing to load (a brand without a product page address, or one no
    // page may show): the page is shown, and whatever waited for it runs in
    // it now.
    QStringList scripts;
    {
        QMutexLocker locker(&m_mutex);
        // take() also ends the holding, so later scripts run directly in the page.
        scripts = broadcastsSinceLocked(use.mark) + m_heldForLoad.take(pageId);
    }
    for (const QString &script : qAsConst(scripts))
        page->runJavaScript(script, [](const QVariant &) {});
}

void WebBridge::loadUrlOnFirstUse(QWebEngineView *view, int pageId, std::function<void(QWebEnginePage *)> prepare)
{
    if (pageId == -1)
        return;
    if (LinkWebEnginePage *page = getPage(pageId, false)) {
        loadUrl(view, pageId);
        if (prepare)
            prepare(page);
        return;
    }
    QMutexLocker locker(&m_mutex);
    // The number of broadcasts so far serves as the mark: changes numbered above it are those the
    // page misses while it waits. A second call for the same id replaces the record.
    m_firstUse.insert(pageId, FirstUse{view, std::move(prepare), m_broadcasts});
}

void WebBridge::loadIfWaiting(int pageId)
{
    // Making the page is enough, as getPage() finds the first-use record and starts the load.
    if (isWaitingForFirstUse(pageId))
        getPage(pageId, true);
}

bool WebBridge::isWaitingForFirstUse(int pageId) const
{
    QMutexLocker locker(&m_mutex);
    return m_firstUse.contains(pageId);
}

void WebBridge::forgetWaiting(int pageId)
{
    // All three go together, or a page made later under the same id would receive scripts or a
    // load meant for the old one.
    QMutexLocker locker(&m_mutex);
    m_firstUse.remove(pageId);
    m_heldForLoad.remove(pageId);
    m_heldForMaking.remove(pageId);
}

int WebBridge::nextId(bool siteView)
{
    QMutexLocker locker(&m_mutex);
    // Each counter runs by itself and moves under the lock, so two callers do not get the same id
    // from one sequence. A counter at 10 hands out 14 and goes to 11.
    int &counter = siteView ? m_nextSiteViewPageCounter : m_nextWebPageCounter;
    return counter++ + 4;
}

LinkWebEnginePage *WebBridge::newWebPage()
{
    return getPage(nextId(false), true);
}

int WebBridge::newWebSiteViewPage(bool siteView)
{
    // Only reserves an id; the page is made when something first needs it. newWebPage() makes its
    // page at once.
    return nextId(siteView);
}

int WebBridge::currentPage(QWebEngineView *view) const
{
    if (!view)
        return -1;
    // A view showing a page that is not a LinkWebEnginePage also gives -1.
    auto *page = qobject_cast<LinkWebEnginePage *>(view->page());
    return page ? page->getPageId() : -1;
}

void WebBridge::closePage(int pageId)
{
    forgetWaiting(pageId);
    QPointer<QObject> page;
    {
        QMutexLocker locker(&m_mutex);
        const auto found = m_pages.find(pageId);
        if (found == m_pages.end())
            return;
        // Taken out of the registry under the lock and deleted after it. The page is gone on
        // return, so code running in one of that page's own signals should use deleteLater()
        // instead.
        page = found.value();
        m_pages.erase(found);
    }
    delete page.data();
}

void WebBridge::deleteLater(int pageId)
{
    forgetWaiting(pageId);
    QMutexLocker locker(&m_mutex);
    const auto found = m_pages.find(pageId);
    if (found == m_pages.end())
        return;
    // This only posts the deletion, so it can be done under the lock. The id is free at once, and
    // getPage() may make a new page for it while the old one still waits for the event loop.
    if (found.value())
        found.value()->deleteLater();
    m_pages.erase(found);
}

void WebBridge::showIn(QWebEngineView *view, QWebEnginePage *page)
{
    if (auto *linkView = qobject_cast<LinkWebView *>(view))
        linkView->setCurrentPage(page);
    else if (view->page() != page)
        view->setPage(page);
}

void WebBridge::setCurrentWebPage(QWebEngineView *view, int pageId)
{
    // Makes the page if there is none, and with it starts a waiting first-use load, even when the
    // view is null.
    LinkWebEnginePage *page = getPage(pageId, true);
    if (!page || !view)
        return;
    view->hide();
    showIn(view, page);
    view->show();
}

bool WebBridge::isPageLoadFinished(int pageId)
{
    // Asking makes the page when the id has none. The getters built on existingPage(), such as
    // url() and canGoBack(), do not.
    LinkWebEnginePage *page = getPage(pageId, true);
    return page && page->isLoadFinished();
}

void WebBridge::setAudioMuted(int pageId, bool muted)
{
    if (LinkWebEnginePage *page = getPage(pageId, true))
        page->setAudioMuted(muted);
}

void WebBridge::setPageTranslucent(int pageId, bool translucent)
{
    if (LinkWebEnginePage *page = getPage(pageId, true))
        page->setBackgroundColor(translucent ? QColor(0, 0, 0, 0) : QColor(Qt::white));
}

QSize WebBridge::getPageContentSize(int pageId)
{
    LinkWebEnginePage *page = getPage(pageId, true);
    return page ? page->contentsSize().toSize() : QSize(0, 0);
}

QUrl WebBridge::url(int pageId) const
{
    QWebEnginePage *page = existingPage(pageId);
    return page ? page->url() : QUrl();
}

void WebBridge::toHtml(int pageId, const QString &unused)
{
    Q_UNUSED(unused)
    LinkWebEnginePage *page = getPage(pageId, true);
    if (!page)
        return;
    // The HTML arrives later, in a callback that captures nothing and so does not need the bridge
    // to be alive. The file name is fixed, so each result replaces the one before.
    page->toHtml([](const QString &html) {
        save_file_atomically(QDir::temp().filePath(QStringLiteral("a.html")), html.toUtf8());
    });
}

void WebBridge::registerPage(int pageId, QObject *page)
{
    if (pageId == -1 || !page)
        return;
    QMutexLocker locker(&m_mutex);
    // Replaces an entry with the same id without deleting the old object. The page's signals are
    // not connected here, so it gets none of the forwarding that getPage() sets up.
    m_pages.insert(pageId, page);
}

QList<int> WebBridge::pageIds() const
{
    // A copy, so a caller can go through the ids and call runJs(), whose slot takes the lock, for
    // each of them.
    QMutexLocker locker(&m_mutex);
    return m_pages.keys();
}

QWebEnginePage *WebBridge::existingPage(int pageId) const
{
    QMutexLocker locker(&m_mutex);
    // Accepts any QWebEnginePage, while getPage() wants a LinkWebEnginePage, so the history
    // methods work for other registered pages too.
    return qobject_cast<QWebEnginePage *>(m_pages.value(pageId).data());
}

LinkWebEnginePage *WebBridge::senderPage() const
{
    // Gives a page only inside a slot called by a page's signal; otherwise it is null, and the
    // slots then do nothing.
    return qobject_cast<LinkWebEnginePage *>(sender());
}

// ---- loading -----------------------------------------------------------------

void WebBridge::setClock(std::function<QDateTime()> clock)
{
    s_clock = std::move(clock);
}

QString WebBridge::clientUrl()
{
    AppUrl *urls = AppUrl::Instance();
    // The two parts are joined as they are, with no slash added between them.
    return urls->jsServer() + urls->jsServerDirectory();
}

QString WebBridge::lanUrl() const
{
    QString language;
    {
        QMutexLocker locker(&m_mutex);
        language = m_language;
    }
    return language.isEmpty() ? clientUrl() : clientUrl() + language + QLatin1Char('/');
}

// The page-id table. D is the download client's base, U the user pages'
// base, Q the query every page of the web client gets.
QString WebBridge::getUrl(int pageId)
{
    const QString client = clientUrl();
    const QString download = client + QStringLiteral("/download2");
    const QString user = client + QStringLiteral("/user2");
    // English until a bridge exists. lan() takes m_mutex, so the bridge calls getUrl() with the
    // lock released.
    const QString language = s_instance ? s_instance->lan() : QStringLiteral("en");
    // Inserted as they are, in one pass.
    const QString query = QStringLiteral("?language=%1&dt=%2&Version=%3&product=%4")
                              .arg(language, now().toString(QStringLiteral("yyMMddHHmm")),
                                   Upgrade::Instance()->getVersion(), AppInfo::Instance()->appName());

    switch (pageId) {
    case kHomePageId:
    case kSitesBlockPageId:
        return download + QStringLiteral("/#/index") + query;
    case kSearchPageId:
        return download + QStringLiteral("/#/search2") + query;
    case kDiscoverPageId:
        return download + QStringLiteral("/#/discover-download") + query;
    case kUserPageId:
        return user + QStringLiteral("/#/index") + query;
    case kHelpPageId:
        return user + QStringLiteral("/#/help-exe") + query;
    case kUpdatePageId:
        return QStringLiteral("%1/download-software/updates/%2-mac.json")
            .arg(AppUrl::Instance()->jsServer(), AppInfo::Instance()->appFileName());
    case kProductPageId:
        // An empty address makes loadFirstUse() and onLoadUrl() show the page without loading
        // anything.
        if (AppUrl::Instance()->useOemSitePage())
            return QString();
        return AppUrl::Instance()->productPageUrl() + query;
    case kPlaylistPageId:
        return download + QStringLiteral("/#/playlist-all?type=all");
    case kSitesPageId:
        if (AppInfo::Instance()->appName() == QLatin1String("Nuvotta"))
            return QStringLiteral("https://") + site_host(SiteHost::TikTokHost) + QStringLiteral("/explore");
        return download + QStringLiteral("/#/index") + query;
    case kAssociatePageId:
        return download + QStringLiteral("/#/search-associate") + query;
    case kHistoryPageId:
        return download + QStringLiteral("/#/search-history") + query;
    case kPlayerPageId:
        return playerPageUrl();
    case kExternalPageId:
        return Endpoints::origin(Endpoints::External) + QLatin1Char('/');
    default:
        // An id without a case above gets the default site address, so the table has an answer for
        // unknown ids as well.
        return AppUrl::Instance()->sitesDefaultUrl();
    }
}

QString WebBridge::playerPageUrl()
{
    // isLoadableAddress() reads this with toLocalFile(), which gives nothing for a bare path, so
    // it must stay a file address. The base has to end in a slash, as the name is added directly.
    return StoragePath::defaultPlayerHtmlPath() + QStringLiteral("play.html");
}

void WebBridge::loadUrl(QWebEngineView *view, int pageId)
{
    const QString url = getUrl(pageId);
    qDebug().noquote() << "[WebBridge LoadUrl]" << url;
    emit toLoadUrl(view, pageId, url, false);
}

void WebBridge::loadUrl(QWebEngineView *view, int pageId, const QString &url)
{
    emit toLoadUrl(view, pageId, url, false);
}

int WebBridge::loadUrl(QWebEngineView *view, const QString &url, bool siteView, bool clearHistory)
{
    QString text = url;
    text.replace(QLatin1String("\\u003d"), QLatin1String("="));
    text.replace(QLatin1String("\\u0026"), QLatin1String("&"));
    // As decoded as a whole address can be written.
    text = QUrl(text).toString();
    // Taken before the signal goes out, so the caller gets an id even if the load is queued or the
    // address is refused.
    const int pageId = nextId(siteView);
    emit toLoadUrl(view, pageId, text, clearHistory);
    return pageId;
}

void WebBridge::reload(int pageId)
{
    emit toReload(pageId);
}

void WebBridge::runJs(int pageId, const QString &script)
{
    if (pageId == -1)
        return;
    emit toRunJs(pageId, script);
}

void WebBridge::onRunJs(int pageId, const QString &script)
{
    if (pageId == -1)
        return;
    // Looked up without making the page. The script then joins a first load in progress, waits for
    // a page not made yet, or runs now.
    LinkWebEnginePage *page = getPage(pageId, false);
    bool firstUse = false;
    {
        QMutexLocker locker(&m_mutex);
        // The script waits here even when the page exists, and goes to the end of the list, so
        // scripts run in the order they were asked for.
        const auto loading = m_heldForLoad.find(pageId);
        if (loading != m_heldForLoad.end()) {
            // The page's first load has not finished yet.
            loading.value().append(script);
            return;
        }
        if (!page) {
            firstUse = m_firstUse.contains(pageId);
            // A page nobody made yet: the script waits for it, and makes no
            // page (each page costs a renderer). The oldest go first past
            // the cap; they would have met an empty document all the same.
            QStringList &held = firstUse ? m_heldForLoad[pageId] : m_heldForMaking[pageId];
            held.append(script);
            // With 64 scripts held, the 65th is added and the first one dropped. A page waiting
            // for its first use has no cap, as the script makes it load right below.
            if (!firstUse && held.size() > kMaxHeldScripts)
                held.removeFirst();
        }
    }
    // Outside the lock, which getPage() takes. The script is already in m_heldForLoad, where
    // loadFirstUse() puts the missed broadcasts ahead of it.
    if (firstUse) {
        // The script is the page's first use: it runs once the page has
        // loaded.
        getPage(pageId, true);
        return;
    }
    if (page)
        page->runJavaScript(script, [](const QVariant &) {});
}

void WebBridge::onLoadUrl(QWebEngineView *view, int pageId, const QString &url, bool bnew)
{
    // A load asked for ends the wait for the page's first use.
    {
        QMutexLocker locker(&m_mutex);
        // Must come before getPage(), which would otherwise find the record and load the table's
        // address ahead of the one asked for.
        m_firstUse.remove(pageId);
    }
    LinkWebEnginePage *page = getPage(pageId, true);
    if (!page)
        return;
    page->offerChannel(m_channel);
    if (view)
        showIn(view, page);
    // A call without an address just shows the page, with the content it has.
    if (url.isEmpty())
        return;
    // Addresses reach here from our pages' notifications, the advertisement
    // server and the site browser: what no page may show is not loaded,
    // nor is the history cleared for it.
    const QUrl address(url);
    if (!isLoadableAddress(address)) {
        logRefusedAddress(address);
        return;
    }
    if (bnew)
        page->history()->clear();
    page->load(address);
}

void WebBridge::onReload(int pageId)
{
    LinkWebEnginePage *page = getPage(pageId, true);
    if (!page)
        return;
    const QUrl current = page->url();
    // Table addresses with the query carry the current minute in "dt", so a reload in a later
    // minute differs from the page's address and loads the table's. The page's own address is used
    // when the table has none or the two are equal.
    const QUrl table(getUrl(pageId));
    qDebug() << "[URL]" << current;
    qDebug() << "[URL]" << table;
    if (!table.isEmpty() && table != current)
        loadChecked(page, table);
    else if (!current.isEmpty())
        loadChecked(page, current);
}

// ---- the pages' signals --------------------------------------------------------

void WebBridge::onLoadStarted()
{
    if (LinkWebEnginePage *page = senderPage())
        emit loadStarted(page->getPageId());
}

void WebBridge::onLoadProgress(int progress)
{
    if (LinkWebEnginePage *page = senderPage())
        emit loadProgress(page->getPageId(), progress);
}

void WebBridge::onIconChanged(const QIcon &icon)
{
    if (LinkWebEnginePage *page = senderPage())
        emit iconChanged(page->getPageId(), icon);
}

void WebBridge::onTitleChanged(const QString &title)
{
    if (LinkWebEnginePage *page = senderPage())
        emit titleChanged(page->getPageId(), title);
}

void WebBridge::onLoadFinished(bool ok)
{
    LinkWebEnginePage *page = senderPage();
    if (!page)
        return;
    const int pageId = page->getPageId();
    // Recorded before loadFinished goes out, so a listener that asks isPageLoadFinished() gets the
    // new state.
    page->setLoadFinished(ok);
    // What waited for the page's first load runs before anyone hears of it.
    QStringList held;
    {
        QMutexLocker locker(&m_mutex);
        // Removing the entry ends the holding, whether the load succeeded or not, so scripts asked
        // for by loadFinished listeners run directly.
        held = m_heldForLoad.take(pageId);
    }
    for (const QString &script : qAsConst(held))
        page->runJavaScript(script, [](const QVariant &) {});
    emit loadFinished(pageId, ok);
    if (pageId != kSitesBlockPageId)
        return;
    qDebug("onLoadFinished");
    // Qt's web channel client goes in first, because the wheel listener creates a QWebChannel from
    // it.
    QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (client.open(QIODevice::ReadOnly))
        runJs(pageId, QString::fromUtf8(client.readAll()));
    runJs(pageId, QString::fromLatin1(kWheelListener));
}

void WebBridge::onContentsSizeChanged(const QSizeF &size)
{
    LinkWebEnginePage *page = senderPage();
    if (!page || page->getPageId() != kSitesBlockPageId)
        return;
    qDebug() << "Current date and time:" << QDateTime::currentDateTime();
    // A height of 8000 or more is not taken over; the last smaller size stays the one to report.
    if (size.height() < 8000) {
        m_lastContentsSize = size;
        // Setting the interval of a running timer starts it afresh, so the report comes once the
        // size has been quiet for the delay. With a delay of 100 ms, changes at 0 and 60 ms give
        // one report at 160 ms, with the later size.
        if (!m_sizeTimer->isActive())
            m_sizeTimer->start(m_contentsSizeDelayMs);
        else
            m_sizeTimer->setInterval(m_contentsSizeDelayMs);
    }
    if (!m_scrollbarStyleInjected) {
        m_scrollbarStyleInjected = true;
        runJs(kSitesBlockPageId, QString::fromLatin1(kHideScrollbarStyle));
    }
}

void WebBridge::onUrlChanged(const QUrl &url)
{
    LinkWebEnginePage *page = senderPage();
    if (!page)
        return;
    emit urlChanged(page->getPageId(), url);
    int action = 0;
    // Two bits in one number: 2 for back and 1 for forward, so 3 means both and 0 neither.
    if (QWebEngineHistory *history = page->history())
        action = (history->canGoBack() ? 2 : 0) + (history->canGoForward() ? 1 : 0);
    emit pageActionChanged(page->getPageId(), action);
    if (page->getPageId() == kProductPageId)
        keepProductPage(url);
}

void WebBridge::keepProductPage(const QUrl &url)
{
    // Applies to brands with a site page of their own; for others the product page may go where
    // its links lead.
    if (!AppUrl::Instance()->useOemSitePage() || url.isEmpty())
        return;
    const QString text = url.toString();
    if (text == AppUrl::Instance()->oemProductsRecommendPage())
        return;
    // Only web addresses go to the system browser: a page does not pick a
    // file or a program to open.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        open_url(text);
    // The page itself steps back whether or not the address was opened outside. Stepping back
    // changes the address and leads here again, until the recommended page is reached and the
    // method returns above.
    back(kProductPageId);
}

void WebBridge::onScrollPositionChanged(const QPointF &position)
{
    Q_UNUSED(position)
}

void WebBridge::onTimeSizeChange()
{
    emit sContentsSizeChanged(kSitesBlockPageId, m_lastContentsSize);
}

void WebBridge::windowCloseRequested()
{
    if (LinkWebEnginePage *page = senderPage())
        emit page->scloseFrame();
}

// ---- scripts of the bridge -------------------------------------------------------

void WebBridge::changeLanguage(const QString &code)
{
    QList<int> ids;
    QString script;
    {
        QMutexLocker locker(&m_mutex);
        // An empty language counts as English, so choosing English at the start is no change and
        // gets no broadcast number.
        const QString before = m_language.isEmpty() ? QStringLiteral("en") : m_language;
        m_language = code.isEmpty() ? QStringLiteral("en") : code;
        script = QStringLiteral("window.languageChange (%1);").arg(JsString::singleQuote(m_language));
        // Only the latest change is kept, as it replaces the earlier ones. A page with mark 3 has
        // missed a change numbered 4; a page with mark 4 has not.
        if (m_language != before)
            m_languageChange = Broadcast{++m_broadcasts, script};
        ids = m_pages.keys();
    }
    // Registered pages get the script on every call, changed language or not. A page still waiting
    // for first use gets it from the stored broadcast instead. runJs() leads to a slot that takes
    // the lock, so this comes after it.
    for (int id : qAsConst(ids))
        runJs(id, script);
}

void WebBridge::hideAdult(bool hide)
{
    // The page receives the word true or false as a string, not as a boolean.
    const QString script = QStringLiteral("window.hideAdult(%1);")
                               .arg(JsString::singleQuote(hide ? QStringLiteral("true") : QStringLiteral("false")));
    {
        QMutexLocker locker(&m_mutex);
        if (m_hideAdult != int(hide)) {
            m_hideAdult = int(hide);
            m_hideAdultChange = Broadcast{++m_broadcasts, script};
        }
    }
    for (int id : pageIds())
        runJs(id, script);
}

quint64 WebBridge::broadcastMark() const
{
    // Take the mark first and give it to deliverBroadcastsSince() later, to make up for the
    // changes in between.
    QMutexLocker locker(&m_mutex);
    return m_broadcasts;
}

QStringList WebBridge::broadcastsSinceLocked(quint64 mark) const
{
    // The caller must hold m_mutex: these pointers lead into the bridge's own members, which the
    // next broadcast overwrites.
    QList<const Broadcast *> since;
    for (const Broadcast *each : {&m_languageChange, &m_hideAdultChange}) {
        if (each->number > mark)
            since << each;
    }
    // Put back in the order they were sent: with mark 3, hide change 4 and language change 5, the
    // hide script comes first. With mark 5 there is nothing to send.
    std::sort(since.begin(), since.end(),
              [](const Broadcast *a, const Broadcast *b) { return a->number < b->number; });
    QStringList scripts;
    for (const Broadcast *each : qAsConst(since))
        scripts << each->script;
    return scripts;
}

void WebBridge::deliverBroadcastsSince(int pageId, quint64 mark)
{
    if (pageId == -1)
        return;
    QMutexLocker locker(&m_mutex);
    const QStringList missed = broadcastsSinceLocked(mark);
    // Leaves before the lookup below, which would create an empty entry and make onRunJs() hold
    // scripts although nothing was missed.
    if (missed.isEmpty())
        return;
    // These run when the page's next load finishes, so call this while that load is still ahead.
    QStringList &held = m_heldForLoad[pageId];
    held = missed + held;
}

QString WebBridge::lan() const
{
    QMutexLocker locker(&m_mutex);
    return m_language.isEmpty() ? QStringLiteral("en") : m_language;
}

void WebBridge::playOnline(const QString &data)
{
    runJs(kPlayerPageId, QStringLiteral("window.setVideoData(%1)").arg(JsString::singleQuote(data)));
}

QPair<QString, QString> WebBridge::gaEventGroupAndEvent(GA_EVENT_TYPE type, const QString &text)
{
    // The first string is the group and the second the event. Type 12 uses the given text as its
    // event, and a type without a case gives two empty strings.
    switch (type) {
    case 1:
        return {QStringLiteral("header"), QStringLiteral("previous_page")};
    case 2:
        return {QStringLiteral("header"), QStringLiteral("next_page")};
    case 4:
        return {QStringLiteral("header"), QStringLiteral("user_box")};
    case 5:
        return {QStringLiteral("lib"), QStringLiteral("lib_music")};
    case 6:
        return {QStringLiteral("lib"), QStringLiteral("lib_video")};
    case 8:
        return {QStringLiteral("lib"), QStringLiteral("lib_downloading")};
    case 10:
        return {QStringLiteral("play"), QStringLiteral("play_music")};
    case 11:
        return {QStringLiteral("play"), QStringLiteral("play_video")};
    case 12:
        return {QStringLiteral("language"), text};
    default:
        return {};
    }
}

void WebBridge::collectGaEvent(GA_EVENT_TYPE type, const QString &text)
{
    WebBridge *bridge = Instance();
    if (!bridge)
        return;
    // The script takes the pair the other way round, event first and group second.
    const QPair<QString, QString> groupAndEvent = gaEventGroupAndEvent(type, text);
    bridge->runJs(kHomePageId, QStringLiteral("window.gtagClientEvent(%1, %2, 'surface')")
                                   .arg(JsString::singleQuote(groupAndEvent.second),
                                        JsString::singleQuote(groupAndEvent.first)));
}

// ---- history -----------------------------------------------------------------

void WebBridge::setShowCurrentPageHistory(int pageId, bool show)
{
    {
        QMutexLocker locker(&m_mutex);
        m_currentPageId = pageId;
        m_showCurrentPageHistory = show;
    }
    // Sent after the lock is released, so that a listener can call currentPageId() or the history
    // methods.
    emit sShowCurrentPageHistory(pageId, show);
}

int WebBridge::currentPageId() const
{
    QMutexLocker locker(&m_mutex);
    return m_currentPageId;
}

void WebBridge::stepHistory(int pageId, bool forward)
{
    QWebEnginePage *page = existingPage(pageId);
    if (!page)
        return;
    if (forward)
        page->history()->forward();
    else
        page->history()->back();
    bool shown = false;
    {
        QMutexLocker locker(&m_mutex);
        // True only for the page last given to setShowCurrentPageHistory(), and with show set.
        // With page 5 current and shown, a step in page 6 reports false.
        shown = m_currentPageId == pageId && m_showCurrentPageHistory;
    }
    emit sShowCurrentPageHistory(pageId, shown);
}

void WebBridge::back(int pageId)
{
    stepHistory(pageId, false);
}

void WebBridge::forward(int pageId)
{
    stepHistory(pageId, true);
}

bool WebBridge::canGoBack(int pageId) const
{
    QWebEnginePage *page = existingPage(pageId);
    return page && page->history()->canGoBack();
}

bool WebBridge::canGoForward(int pageId) const
{
    QWebEnginePage *page = existingPage(pageId);
    return page && page->history()->canGoForward();
}

QWebEngineHistory *WebBridge::getPageHistory(int pageId) const
{
    QWebEnginePage *page = existingPage(pageId);
    // The history belongs to the page, so the pointer must not be kept beyond the page's life.
    return page ? page->history() : nullptr;
}

// ---- page messages and shutdown -------------------------------------------------

void WebBridge::notifyWebView(const QString &param)
{
    // Hands the message to the worker, whose webJsNotify signal the constructor passes on as the
    // bridge's own.
    m_notifyWorker->pushWebNotify(param);
}

void WebBridge::pageScrolled(int direction, int position)
{
    // Called from the page by kWheelListener: -1 when deltaY is above 0, which is scrolling down,
    // and 1 otherwise.
    emit sPageScrolled(direction, position);
}

void WebBridge::deleteLaters()
{
    QMutexLocker locker(&m_mutex);
    // The waiting records go under the same lock as the pages, so a late runJs() finds no
    // first-use record that would make a page again.
    m_firstUse.clear();
    m_heldForLoad.clear();
    m_heldForMaking.clear();
    for (const QPointer<QObject> &page : qAsConst(m_pages)) {
        // Unlike the destructor, this takes registered pages too, whoever their parent is.
        if (page)
            page->deleteLater();
    }
    m_pages.clear();
}

void WebBridge::terminationAll()
{
    // The request to stop comes before the wait; the other way round, the wait would use up its
    // whole bound.
    m_notifyWorker->stop();
    // Its work is reading a page's message: it ends at once. The bound
    // only keeps a quit from hanging on a thread that never does.
    if (!m_notifyWorker->wait(QDeadlineTimer(kNotifyWorkerEndMs)))
        qWarning() << "[WebBridge] the notification worker did not end in time";
}
