#pragma once

#include <QString>

// Calls from the application into functions of its own web pages. A page's
// functions exist only once the page has said it is ready, so each call is
// guarded by that page's ready flag and is dropped while the flag is false.
//
// Threads: the flags are atomic; the scripts travel through the web bridge
// and run in the GUI thread, in the order they were issued.
class WebFunctions
{
public:
    // Page id of the search page.
    static constexpr int kSearchPageId = 2;
    // Page id of the sites page.
    static constexpr int kSitesPageId = 0x8000;
    // Page id of the user page.
    static constexpr int kUserPageId = 16;

    // Set when the search page reports that it is ready. Becoming ready
    // runs, and forgets, the script queued for it.
    static void setSearchPageReady(bool ready);
    static bool isSearchPageReady();
    // The same for the sites page.
    static void setSitesPageReady(bool ready);
    static bool isSitesPageReady();
    // The home page's ready flag.
    static void setHomePageReady(bool ready);
    static bool isHomePageReady();

    // Shows the search result of `text` in the search page; held back
    // (the last one wins) until the page is ready.
    static void searchKeyword(QString text);
    // Sends window.gtagClientEvent(args) to the sites page; held back (the
    // last one wins) until the page is ready. `args` is the complete
    // argument list.
    static void gaEvent(QString args);

    // Hands the user info record (JSON text) to the sites page as
    // window.getUserInfo(record), once the sites page is ready and when the
    // record is not empty; otherwise does nothing.
    static void sitesPageSetUserInfo(QString json);
    // Passes the hide-adult switch to every application web page, but only
    // once the sites page is ready.
    static void setHideAdult(bool hide);
    // Once the search page is ready, asks the user page to reload its user.
    static void setUserReload();

    // Tells the search page the default download quality.
    static void setDownloadDefaultQuality(int quality);
    // Tells the search page the default subtitle language code.
    static void setDownloadSubtitlesLanguage(QString language);
};
