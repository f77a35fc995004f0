/*
 * Opens one page per call: a partner's page, when useOemSitePage() says so, returns early, and
 * only otherwise is webDownloadPath() read from the client configuration.
 */
#include "settings/UpgradeDownloadPage.h"

#include "core/AppUrl.h"
#include "core/FileHelpers.h"
#include "lyrics/LRCUrlConfig.h"
#include "mainwindow/Pages.h"

void openUpgradeDownloadPage()
{
    AppUrl *urls = AppUrl::Instance();
    if (urls->useOemSitePage()) {
        const QString page = urls->oemProductPage();
        if (urls->useSysBrowseOemSitePage())
            open_url(page);
        else
            Pages::Instance()->browseUrl(page, false);
        return;
    }
    open_url(LRCUrlConfig::Instance()->webDownloadPath());
}
