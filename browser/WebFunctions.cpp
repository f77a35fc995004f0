#include "browser/WebFunctions.h"

#include "browser/WebBridge.h"

#include <QDebug>

#include <atomic>

namespace {

std::atomic<bool> s_searchPageReady{false};

void runInSearchPage(const QString &script)
{
    if (!s_searchPageReady)
        return;
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->runJs(WebFunctions::kSearchPageId, script);
}

} // namespace

void WebFunctions::setSearchPageReady(bool ready)
{
    s_searchPageReady = ready;
    qDebug("[setSearchPageReady] %s", ready ? "true" : "false");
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
    runInSearchPage(QStringLiteral("window.downloadSubtitles(\"%1\");").arg(language));
}
