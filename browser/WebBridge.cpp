#include "browser/WebBridge.h"

#include "browser/BridgeNotifyWorker.h"
#include "browser/JsString.h"
#include "browser/LinkWebView.h"
#include "core/Config.h"

#include <QMutexLocker>
#include <QUrl>
#include <QWebChannel>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

WebBridge *WebBridge::s_instance = nullptr;

void WebBridge::initWebBridge(QObject *parent)
{
    if (!s_instance)
        s_instance = new WebBridge(parent);
}

WebBridge *WebBridge::Instance()
{
    return s_instance;
}

WebBridge::WebBridge(QObject *parent)
    : QObject(parent)
    , m_notifyWorker(new BridgeNotifyWorker(this))
    , m_channel(new QWebChannel(this))
{
    m_channel->registerObject(QStringLiteral("bridge"), this);
    m_channel->registerObject(QStringLiteral("config"), Config::Instance());
    m_channel->registerObject(QStringLiteral("qtObject"), this);
    connect(m_notifyWorker, &BridgeNotifyWorker::webJsNotify, this, &WebBridge::webJsNotify);
    connect(this, &WebBridge::toLoadUrl, this, &WebBridge::onLoadUrl);
    m_notifyWorker->start();
}

WebBridge::~WebBridge()
{
    // The worker goes with the bridge as its child; its destructor joins it.
    m_notifyWorker->stop();
    if (s_instance == this)
        s_instance = nullptr;
}

void WebBridge::changeLanguage(const QString &code)
{
    QList<int> ids;
    QString script;
    {
        QMutexLocker locker(&m_mutex);
        m_language = code.isEmpty() ? QStringLiteral("en") : code;
        script = QStringLiteral("window.languageChange (%1);").arg(JsString::singleQuote(m_language));
        ids = m_pages.keys();
    }
    for (int id : qAsConst(ids))
        runJs(id, script);
}

void WebBridge::hideAdult(bool hide)
{
    const QString script = QStringLiteral("window.hideAdult(%1);")
                               .arg(JsString::singleQuote(hide ? QStringLiteral("true") : QStringLiteral("false")));
    for (int id : pageIds())
        runJs(id, script);
}

QString WebBridge::lan() const
{
    QMutexLocker locker(&m_mutex);
    return m_language.isEmpty() ? QStringLiteral("en") : m_language;
}

void WebBridge::runJs(int pageId, const QString &script)
{
    if (pageId == -1)
        return;
    emit toRunJs(pageId, script);
}

void WebBridge::deleteLaters()
{
    QMutexLocker locker(&m_mutex);
    for (const QPointer<QObject> &page : qAsConst(m_pages)) {
        if (page)
            page->deleteLater();
    }
    m_pages.clear();
}

void WebBridge::registerPage(int pageId, QObject *page)
{
    if (pageId == -1 || !page)
        return;
    QMutexLocker locker(&m_mutex);
    m_pages.insert(pageId, page);
}

QList<int> WebBridge::pageIds() const
{
    QMutexLocker locker(&m_mutex);
    return m_pages.keys();
}

void WebBridge::notifyWebView(const QString &param)
{
    m_notifyWorker->pushWebNotify(param);
}

void WebBridge::loadUrl(QWebEngineView *view, int pageId, const QString &url)
{
    emit toLoadUrl(view, pageId, url, false);
}

QWebEnginePage *WebBridge::pageFor(int pageId)
{
    {
        QMutexLocker locker(&m_mutex);
        if (auto *page = qobject_cast<QWebEnginePage *>(m_pages.value(pageId).data()))
            return page;
    }
    auto *page = new QWebEnginePage;
    page->setWebChannel(m_channel);
    registerPage(pageId, page);
    return page;
}

void WebBridge::onLoadUrl(QWebEngineView *view, int pageId, const QString &url, bool reload)
{
    Q_UNUSED(reload)
    QWebEnginePage *page = pageFor(pageId);
    if (view) {
        if (auto *linkView = qobject_cast<LinkWebView *>(view))
            linkView->setCurrentPage(page);
        else if (view->page() != page)
            view->setPage(page);
    }
    if (!url.isEmpty())
        page->load(QUrl(url));
}

void WebBridge::closePage(int pageId)
{
    QMutexLocker locker(&m_mutex);
    const auto found = m_pages.find(pageId);
    if (found == m_pages.end())
        return;
    if (found.value())
        found.value()->deleteLater();
    m_pages.erase(found);
}

void WebBridge::setPageTranslucent(int pageId, bool translucent)
{
    pageFor(pageId)->setBackgroundColor(translucent ? Qt::transparent : Qt::white);
}

void WebBridge::terminationAll()
{
    m_notifyWorker->stop();
}

QPair<QString, QString> WebBridge::gaEventGroupAndEvent(GA_EVENT_TYPE type, const QString &text)
{
    switch (type) {
    case 8:
        return {QStringLiteral("lib"), QStringLiteral("lib_downloading")};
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
    const QPair<QString, QString> groupAndEvent = gaEventGroupAndEvent(type, text);
    bridge->runJs(kHomePageId, QStringLiteral("window.gtagClientEvent(%1, %2, 'surface')")
                                   .arg(JsString::singleQuote(groupAndEvent.second),
                                        JsString::singleQuote(groupAndEvent.first)));
}

void WebBridge::setShowCurrentPageHistory(int pageId, bool show)
{
    {
        QMutexLocker locker(&m_mutex);
        m_currentPageId = pageId;
        m_currentPageShown = show;
    }
    emit sShowCurrentPageHistory(pageId, show);
}

int WebBridge::currentPageId() const
{
    QMutexLocker locker(&m_mutex);
    return m_currentPageId;
}

QWebEnginePage *WebBridge::existingPage(int pageId) const
{
    QMutexLocker locker(&m_mutex);
    return qobject_cast<QWebEnginePage *>(m_pages.value(pageId).data());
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
        shown = m_currentPageId == pageId && m_currentPageShown;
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

void WebBridge::pageScrolled(int direction, int position)
{
    emit sPageScrolled(direction, position);
}
