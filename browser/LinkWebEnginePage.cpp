#include "browser/LinkWebEnginePage.h"

#include "browser/JsString.h"
#include "browser/WebBridge.h"

#include <QDebug>
#include <QMainWindow>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

const char kRelayScriptName[] = "songvane-channel-relay";
const char kTransportScriptName[] = "songvane-channel-transport";

// Both scripts run in the main frame when its document is created, before
// any script of the page, and do nothing unless the document is of the own
// origin (%1). Messages cross between the two script worlds as texts in
// events of the document.
//
// In the channel's world: hands the transport's messages to the page and
// the page's messages to the transport.
const char kRelayScript[] = R"((function () {
    if (window !== window.top || location.origin !== %1)
        return;
    var transport = window.qt && window.qt.webChannelTransport;
    if (!transport)
        return;
    transport.onmessage = function (message) {
        document.dispatchEvent(new CustomEvent('songvane-channel-in', { detail: String(message.data) }));
    };
    document.addEventListener('songvane-channel-out', function (event) {
        if (typeof event.detail === 'string')
            transport.send(event.detail);
    });
})();)";

// In the page's world: qt.webChannelTransport as the channel's web client
// expects it.
const char kTransportScript[] = R"((function () {
    if (window !== window.top || location.origin !== %1)
        return;
    var transport = {
        send: function (data) {
            document.dispatchEvent(new CustomEvent('songvane-channel-out', { detail: String(data) }));
        },
        onmessage: null
    };
    document.addEventListener('songvane-channel-in', function (event) {
        if (typeof transport.onmessage === 'function')
            transport.onmessage({ data: event.detail });
    });
    window.qt = window.qt || {};
    window.qt.webChannelTransport = transport;
})();)";

const char kClipboardGuardScriptName[] = "songvane-clipboard-guard";

// In every frame whose document is not of the own origin (%1): a copy or a
// cut is stopped before the page's own listeners see it and nothing is
// written, unless the user pressed the copy or cut keys. The engine lets a
// page copy in answer to any click, whatever the page's clipboard setting
// says. A listener of its own script world, added before any script of the
// page runs, comes first. The empty frames a page makes (about:blank) get
// no script of their own: the frame's load, which the page's insertion of
// it fires at once, hands them the same listeners.
const char kClipboardGuardScript[] = R"((function () {
    var own = %1;
    var guard = function (view) {
        try {
            if (view.location.origin === own || view.songvaneClipboardGuard)
                return;
        } catch (e) {
            return; // another origin: a script of its own guards it
        }
        view.songvaneClipboardGuard = true;
        var byKeys = false;
        view.addEventListener('keydown', function (event) {
            var key = String(event.key).toLowerCase();
            var code = String(event.code);
            var shortcut = ((event.ctrlKey || event.metaKey)
                            && (key === 'c' || key === 'x' || code === 'KeyC' || code === 'KeyX' || key === 'insert'))
                || (event.shiftKey && key === 'delete');
            if (event.isTrusted && shortcut) {
                byKeys = true;
                view.setTimeout(function () { byKeys = false; }, 0);
            }
        }, true);
        var refuse = function (event) {
            if (byKeys)
                return;
            event.stopImmediatePropagation();
            event.preventDefault();
        };
        view.addEventListener('copy', refuse, true);
        view.addEventListener('cut', refuse, true);
        view.document.addEventListener('load', function (event) {
            var frame = event.target;
            if (frame && frame.contentWindow)
                guard(frame.contentWindow);
        }, true);
    };
    guard(window);
})();)";

QWebEngineScript gateScript(const char *name, const char *source, quint32 worldId, const QString &origin,
                            bool subFrames = false)
{
    QWebEngineScript script;
    script.setName(QLatin1String(name));
    script.setSourceCode(QString::fromLatin1(source).arg(JsString::singleQuote(origin)));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(subFrames);
    script.setWorldId(worldId);
    return script;
}

// The empty documents of new pages, windows and frames.
bool isBlankDocument(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("about"), Qt::CaseInsensitive) != 0)
        return false;
    const QString what = url.path();
    return what == QLatin1String("blank") || what == QLatin1String("srcdoc");
}

void removeScript(QWebEngineScriptCollection &scripts, const char *name)
{
    for (const QWebEngineScript &script : scripts.findScripts(QLatin1String(name)))
        scripts.remove(script);
}

} // namespace

LinkWebEnginePage::LinkWebEnginePage(int pageId, QObject *parent)
    : QWebEnginePage(parent)
    , m_pageId(pageId)
{
    initSettings();
}

LinkWebEnginePage::LinkWebEnginePage(int pageId, QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_pageId(pageId)
{
    initSettings();
}

void LinkWebEnginePage::initSettings()
{
    // The page's own settings, whatever its profile says.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    updateClipboardGuard();
    connect(this, &QWebEnginePage::urlChanged, this, [this] { updateOwnPageRights(); });
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_loadedUrl = ok ? url() : QUrl();
        updateOwnPageRights();
    });
}

void LinkWebEnginePage::updateOwnPageRights()
{
    const bool allowed = !m_foreignFrame && WebBridge::isOwnPageUrl(m_loadedUrl) && WebBridge::isOwnPageUrl(url());
    settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, allowed);
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, allowed);
}

void LinkWebEnginePage::offerChannel(QWebChannel *channel)
{
    if (m_channelRefused)
        return;
    if (webChannel() != channel)
        setWebChannel(channel, kChannelWorldId);
    updateChannelGate();
}

void LinkWebEnginePage::refuseChannel()
{
    offerChannel(nullptr);
    m_channelRefused = true;
}

void LinkWebEnginePage::updateChannelGate()
{
    const QString origin = webChannel() ? WebBridge::ownPageOrigin() : QString();
    if (m_gateInstalled && origin == m_gateOrigin)
        return;
    QWebEngineScriptCollection &collection = scripts();
    removeScript(collection, kRelayScriptName);
    removeScript(collection, kTransportScriptName);
    m_gateOrigin = origin;
    m_gateInstalled = true;
    if (origin.isEmpty())
        return;
    collection.insert(gateScript(kRelayScriptName, kRelayScript, kChannelWorldId, origin));
    collection.insert(gateScript(kTransportScriptName, kTransportScript, QWebEngineScript::MainWorld, origin));
}

void LinkWebEnginePage::updateClipboardGuard()
{
    const QString origin = WebBridge::ownPageOrigin();
    if (m_guardInstalled && origin == m_guardOrigin)
        return;
    QWebEngineScriptCollection &collection = scripts();
    removeScript(collection, kClipboardGuardScriptName);
    collection.insert(gateScript(kClipboardGuardScriptName, kClipboardGuardScript, kClipboardWorldId, origin, true));
    m_guardOrigin = origin;
    m_guardInstalled = true;
}

bool LinkWebEnginePage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // A link, a script or a server's redirect may name anything; the page
    // stays as it is.
    if (!WebBridge::isLoadableAddress(url) && !isBlankDocument(url)) {
        // The scheme alone: the address may carry a token.
        qWarning() << "[LinkWebEnginePage] refused a navigation to the scheme" << url.scheme().left(32);
        return false;
    }
    // The own origin may have changed since the scripts were written (the
    // brand's URL table is replaced at start-up).
    if (isMainFrame) {
        updateChannelGate();
        updateClipboardGuard();
    }
    if (isMainFrame) {
        // A new document takes the clipboard away before it arrives; a
        // step to another fragment of the loaded one keeps the document
        // (and its frames).
        const bool sameDocument = type != NavigationTypeReload && url.hasFragment() && !m_loadedUrl.isEmpty()
            && url.adjusted(QUrl::RemoveFragment) == m_loadedUrl.adjusted(QUrl::RemoveFragment);
        if (!sameDocument) {
            m_loadedUrl = QUrl();
            m_foreignFrame = false;
            updateOwnPageRights();
        }
    } else if (!WebBridge::isOwnPageUrl(url) && url != QUrl(QStringLiteral("about:blank"))
               && url != QUrl(QStringLiteral("about:srcdoc"))) {
        // Before the frame's document arrives.
        m_foreignFrame = true;
        updateOwnPageRights();
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage *LinkWebEnginePage::createWindow(WebWindowType type)
{
    WebBridge *bridge = WebBridge::Instance();
    if (!bridge)
        return nullptr;
    const bool tab = (type == WebBrowserTab || type == WebBrowserBackgroundTab) && m_pageId != 1024;
    // A site's tabs (a link to a new window, a middle click, window.open
    // from a click) count with its pop-ups; an own page's tabs do not.
    const bool ownPage = WebBridge::isOwnPageUrl(url());
    m_popups.removeAll(QPointer<QWidget>());
    m_siteTabs.removeAll(QPointer<QWebEnginePage>());
    const int open = m_popups.size() + m_siteTabs.size();
    if ((!tab || !ownPage) && open >= kMaxOpenPopups) {
        qWarning() << "[LinkWebEnginePage] refused a new window:" << open << "of the page's are open";
        return nullptr;
    }
    LinkWebEnginePage *newPage = bridge->newWebPage();
    if (!newPage)
        return nullptr;
    if (!ownPage)
        newPage->refuseChannel();
    if (tab) {
        if (!ownPage)
            m_siteTabs.append(newPage);
        emit createNewWebPage(newPage);
        return newPage;
    }

    auto *popupView = new QWebEngineView;
    popupView->setPage(newPage);
    auto *window = new QMainWindow(view());
    window->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    window->setCentralWidget(popupView);
    window->resize(700, 580);
    window->setWindowTitle(QString());
    // A closed pop-up takes its page along, so nothing keeps playing or
    // running unseen.
    window->setAttribute(Qt::WA_DeleteOnClose);
    const int newPageId = newPage->getPageId();
    connect(window, &QObject::destroyed, bridge, [bridge, newPageId] { bridge->closePage(newPageId); });
    connect(newPage, &LinkWebEnginePage::scloseFrame, window, &QWidget::close, Qt::DirectConnection);
    m_popups.append(window);
    window->show();
    return newPage;
}
