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

    // Set when the search page reports that it is ready.
    static void setSearchPageReady(bool ready);
    static bool isSearchPageReady();

    // Tells the search page the default download quality.
    static void setDownloadDefaultQuality(int quality);
    // Tells the search page the default subtitle language code.
    static void setDownloadSubtitlesLanguage(QString language);
};
