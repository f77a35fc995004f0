#pragma once

#include <QString>

// Calls from the application into functions of its own web pages. A page's
// functions exist only once the page has said it is ready, so most calls
// are guarded by a page's ready flag and are dropped while it is false; the
// search keyword and the sites page's events are held back instead (one
// script per page, the last one wins) and run when the page becomes ready.
// Every text argument is quoted (JsString), so no text becomes script code.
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
    // runs, and forgets, the script held back for it.
    static void setSearchPageReady(bool ready);
    static bool isSearchPageReady();
    // The same for the sites page.
    static void setSitesPageReady(bool ready);
    static bool isSitesPageReady();
    // The home page's ready flag.
    static void setHomePageReady(bool ready);
    static bool isHomePageReady();
    // The user page's ready flag (nothing sets it in this build).
    static void setUserPageReady(bool ready);
    static bool userPageReady();
    // The scripts held back for the search and the sites page; empty when
    // none waits.
    static QString heldBackSearchScript();
    static QString heldBackSitesScript();

    // Once the user page is ready: its dialogs ("login", "logout",
    // "userCenter", "about") and its account reload.
    static void showLoginDialog();
    static void logout();
    static void showAccountDialog();
    static void showAboutDialog();
    static void reloadAccountStatus();

    // Once the search page is ready, asks the user page to reload its user.
    static void setUserReload();
    // Once the search page is ready: tells it the default download
    // quality, the default subtitle language code, the download folder, the
    // folder of temporary pictures and the version code.
    static void setDownloadDefaultQuality(int quality);
    static void setDownloadSubtitlesLanguage(QString language);
    static void setDownloadLocation(QString path);
    static void setTempImageLocation(QString path);
    static void setVersionCode();
    // The save folder, to the search page when it is ready and, on its
    // own, to the home page when that is ready.
    static void setSaveLocation(QString path);
    // Once the search page is ready, tells the page in front
    // (WebBridge::currentPageId) the changed folder; no page before the
    // main area has reported one.
    static void setChangeLocation(QString path, int n);
    // Once the search page is ready, tells the sites page about adult
    // content.
    static void setAdultContent();

    // Passes the hide-adult switch to every application web page, but only
    // once the sites page is ready.
    static void setHideAdult(bool hide);

    // Shows the search result of `text` in the search page; held back
    // (the last one wins) until the page is ready.
    static void searchKeyword(QString text);
    // Sends window.gtagClientEvent(args) to the sites page; held back (the
    // last one wins) until the page is ready. `args` is the complete
    // argument list, written by the caller.
    static void gaEvent(QString args);
    // Asks the update page to show a pop-up with the two texts.
    static void upgradePopupDialog(QString a, QString b);
    // Once the sites page is ready, hands the user's information (a JSON
    // text) to the home page's sites block and then to the help page; only
    // a document of the own script server (WebBridge::isOwnPageUrl) that
    // the script finds there gets it. Nothing for an empty text.
    static void sitesPageSetUserInfo(QString info);
};
