#include "browser/WebFunctions.h"

#include "browser/JsString.h"
#include "browser/WebBridge.h"

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace {

std::atomic<bool> s_searchPageReady{false};
std::atomic<bool> s_sitesPageReady{false};
std::atomic<bool> s_homePageReady{false};

QMutex s_queueMutex;
// Script waiting for a page's ready flag, by page id.
QHash<int, QString> s_queuedScripts;

void runIn(int pageId, const QString &script)
{
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->runJs(pageId, script);
}

// Runs and forgets the script queued for the page, if any.
void flushQueued(int pageId)
{
    QString script;
    {
        QMutexLocker locker(&s_queueMutex);
        script = s_queuedScripts.take(pageId);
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
    QMutexLocker locker(&s_queueMutex);
    s_queuedScripts.insert(pageId, script);
}

void runInSearchPage(const QString &script)
{
    if (s_searchPageReady)
        runIn(WebFunctions::kSearchPageId, script);
}

} // namespace

void WebFunctions::setSearchPageReady(bool ready)
{
    s_searchPageReady = ready;
    qDebug("[setSearchPageReady] %s", ready ? "true" : "false");
    if (ready)
        flushQueued(kSearchPageId);
}

void WebFunctions::setSitesPageReady(bool ready)
{
    s_sitesPageReady = ready;
    qDebug("[setSitesPageReady] %s", ready ? "true" : "false");
    if (ready)
        flushQueued(kSitesPageId);
}

bool WebFunctions::isSitesPageReady()
{
    return s_sitesPageReady;
}

void WebFunctions::setHomePageReady(bool ready)
{
    s_homePageReady = ready;
    qDebug("[setHomePageReady] %s", ready ? "true" : "false");
}

bool WebFunctions::isHomePageReady()
{
    return s_homePageReady;
}

void WebFunctions::searchKeyword(QString text)
{
    runOrHoldBack(kSearchPageId, s_searchPageReady, QStringLiteral("window.searchResult(%1);").arg(JsString::quote(text)));
}

void WebFunctions::gaEvent(QString args)
{
    runOrHoldBack(kSitesPageId, s_sitesPageReady, QStringLiteral("window.gtagClientEvent(%1)").arg(args));
}

void WebFunctions::sitesPageSetUserInfo(QString json)
{
    if (!s_sitesPageReady || json.isEmpty())
        return;
    runIn(kSitesPageId, QStringLiteral("window.getUserInfo(%1)").arg(JsString::jsonOrQuote(json)));
}

void WebFunctions::setHideAdult(bool hide)
{
    if (!s_sitesPageReady)
        return;
    qDebug("[hideAdult]");
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->hideAdult(hide);
}

void WebFunctions::setUserReload()
{
    if (!s_searchPageReady)
        return;
    runIn(kUserPageId, QStringLiteral("window.userReload()"));
}

bool WebFunctions::isSearchPageReady()
{
    return s_searchPageReady;
}

void WebFunctions::setDownloadDefaultQuality(int quality)
{
    runInSearchPage(QStringLiteral("window.downloadDefaultQuality(\"%1\");").arg(quality));
}

void WebFunctions::setDownloadSubtitlesLanguage(QString language)
{
    runInSearchPage(QStringLiteral("window.downloadSubtitles(%1);").arg(JsString::quote(language)));
}
