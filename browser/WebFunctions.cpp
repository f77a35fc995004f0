#include "browser/WebFunctions.h"

#include "browser/JsString.h"
#include "browser/LinkWebEnginePage.h"
#include "browser/WebBridge.h"
#include "core/AppInfo.h"

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>

namespace {

std::atomic<bool> s_searchPageReady{false};
std::atomic<bool> s_sitesPageReady{false};
std::atomic<bool> s_homePageReady{false};
std::atomic<bool> s_userPageReady{false};

QMutex s_heldBackMutex;
// The script waiting for a page's ready flag, by page id.
QHash<int, QString> s_heldBack;

void runIn(int pageId, const QString &script)
{
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->runJs(pageId, script);
}

// Whether the page exists and shows a document that is not one of our own
// pages (a page not made yet, or still blank, shows none). GUI thread; from
// another thread nothing is known, and the script's own check decides.
bool showsForeignDocument(int pageId)
{
    WebBridge *bridge = WebBridge::Instance();
    if (!bridge || QThread::currentThread() != bridge->thread())
        return false;
    const LinkWebEnginePage *page = bridge->getPage(pageId, false);
    if (!page)
        return false;
    const QUrl url = page->url();
    if (url.isEmpty() || url.scheme() == QLatin1String("about"))
        return false;
    return !WebBridge::isOwnPageUrl(url);
}

// Runs and forgets the script held back for the page, if any.
void runHeldBack(int pageId)
{
    QString script;
    {
        QMutexLocker locker(&s_heldBackMutex);
        script = s_heldBack.take(pageId);
    }
    if (!script.isEmpty())
        runIn(pageId, script);
}

// Runs the script at once when the page is ready, else keeps it for then.
void runOrHoldBack(int pageId, const std::atomic<bool> &ready, const QString &script)
{
    if (ready) {
        runIn(pageId, script);
        return;
    }
    QMutexLocker locker(&s_heldBackMutex);
    s_heldBack.insert(pageId, script);
}

QString heldBack(int pageId)
{
    QMutexLocker locker(&s_heldBackMutex);
    return s_heldBack.value(pageId);
}

void runWhen(const std::atomic<bool> &ready, int pageId, const QString &script)
{
    if (ready)
        runIn(pageId, script);
}

void logFlag(const char *name, bool ready)
{
    qDebug("[%s] %s", name, ready ? "true" : "false");
}

} // namespace

void WebFunctions::setSearchPageReady(bool ready)
{
    s_searchPageReady = ready;
    logFlag("setSearchPageReady", ready);
    if (ready)
        runHeldBack(kSearchPageId);
}

bool WebFunctions::isSearchPageReady()
{
    return s_searchPageReady;
}

void WebFunctions::setSitesPageReady(bool ready)
{
    s_sitesPageReady = ready;
    logFlag("setSitesPageReady", ready);
    if (ready)
        runHeldBack(kSitesPageId);
}

bool WebFunctions::isSitesPageReady()
{
    return s_sitesPageReady;
}

void WebFunctions::setHomePageReady(bool ready)
{
    s_homePageReady = ready;
    logFlag("setHomePageReady", ready);
}

bool WebFunctions::isHomePageReady()
{
    return s_homePageReady;
}

void WebFunctions::setUserPageReady(bool ready)
{
    s_userPageReady = ready;
    logFlag("setUserPageReady", ready);
}

bool WebFunctions::userPageReady()
{
    return s_userPageReady;
}

QString WebFunctions::heldBackSearchScript()
{
    return heldBack(kSearchPageId);
}

QString WebFunctions::heldBackSitesScript()
{
    return heldBack(kSitesPageId);
}

void WebFunctions::showLoginDialog()
{
    runWhen(s_userPageReady, kUserPageId, QStringLiteral("window.userDialog('login');"));
}

void WebFunctions::logout()
{
    runWhen(s_userPageReady, kUserPageId, QStringLiteral("window.userDialog('logout');"));
}

void WebFunctions::showAccountDialog()
{
    runWhen(s_userPageReady, kUserPageId, QStringLiteral("window.userDialog('userCenter');"));
}

void WebFunctions::showAboutDialog()
{
    runWhen(s_userPageReady, kUserPageId, QStringLiteral("window.userDialog('about');"));
}

void WebFunctions::reloadAccountStatus()
{
    runWhen(s_userPageReady, kUserPageId, QStringLiteral("window.userReload();"));
}

void WebFunctions::setUserReload()
{
    runWhen(s_searchPageReady, kUserPageId, QStringLiteral("window.userReload()"));
}

void WebFunctions::setDownloadDefaultQuality(int quality)
{
    runWhen(s_searchPageReady, kSearchPageId,
            QStringLiteral("window.downloadDefaultQuality(\"%1\");").arg(quality));
}

void WebFunctions::setDownloadSubtitlesLanguage(QString language)
{
    runWhen(s_searchPageReady, kSearchPageId,
            QStringLiteral("window.downloadSubtitles(%1);").arg(JsString::quote(language)));
}

void WebFunctions::setDownloadLocation(QString path)
{
    runWhen(s_searchPageReady, kSearchPageId,
            QStringLiteral("window.downloadLocation(%1);").arg(JsString::singleQuote(path)));
}

void WebFunctions::setTempImageLocation(QString path)
{
    runWhen(s_searchPageReady, kSearchPageId, QStringLiteral("window.imageTip(%1);").arg(JsString::quote(path)));
}

void WebFunctions::setVersionCode()
{
    runWhen(s_searchPageReady, kSearchPageId,
            QStringLiteral("window.versionCode(%1)").arg(AppInfo::Instance()->appVersionForWeb()));
}

void WebFunctions::setSaveLocation(QString path)
{
    const QString script = QStringLiteral("window.saveLocation(%1);").arg(JsString::quote(path));
    runWhen(s_searchPageReady, kSearchPageId, script);
    runWhen(s_homePageReady, WebBridge::kHomePageId, script);
}

void WebFunctions::setChangeLocation(QString path, int n)
{
    if (!s_searchPageReady)
        return;
    WebBridge *bridge = WebBridge::Instance();
    if (!bridge)
        return;
    bridge->runJs(bridge->currentPageId(), QStringLiteral("window.changeLocation(%1, %2);")
                                               .arg(JsString::singleQuote(path), QString::number(n)));
}

void WebFunctions::setAdultContent()
{
    runWhen(s_searchPageReady, kSitesPageId, QStringLiteral("window.adultContent();"));
}

void WebFunctions::setHideAdult(bool hide)
{
    if (!s_sitesPageReady)
        return;
    qDebug("[hideAdult]");
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->hideAdult(hide);
}

void WebFunctions::searchKeyword(QString text)
{
    runOrHoldBack(kSearchPageId, s_searchPageReady,
                  QStringLiteral("window.searchResult(%1);").arg(JsString::quote(text)));
}

void WebFunctions::gaEvent(QString args)
{
    runOrHoldBack(kSitesPageId, s_sitesPageReady, QStringLiteral("window.gtagClientEvent(%1)").arg(args));
}

void WebFunctions::upgradePopupDialog(QString a, QString b)
{
    runIn(WebBridge::kUpdatePageId,
          QStringLiteral("window.popup(%1,%2);").arg(JsString::quote(a), JsString::quote(b)));
}

void WebFunctions::sitesPageSetUserInfo(QString info)
{
    if (!s_sitesPageReady || info.isEmpty())
        return;
    const QString own = WebBridge::ownPageOrigin();
    if (own.isEmpty())
        return;
    // The record holds the account token: only a document of the own
    // script server gets it. The script checks the document it runs in
    // itself, as the page may show another by the time it runs (a load
    // under way); location.origin is the same rule as
    // WebBridge::isOwnPageUrl, and a page cannot fake it.
    const QString script = QStringLiteral("if (location.origin === %1) window.getUserInfo(%2)")
                               .arg(JsString::singleQuote(own), JsString::jsonOrQuote(info));
    for (const int pageId : {WebBridge::kSitesBlockPageId, WebBridge::kHelpPageId}) {
        // A page that shows another site's document now does not even get
        // the text: its renderer would hold the token.
        if (showsForeignDocument(pageId)) {
            qDebug() << "[WebFunctions] no user record for page" << pageId << ": it shows another site";
            continue;
        }
        runIn(pageId, script);
    }
}
