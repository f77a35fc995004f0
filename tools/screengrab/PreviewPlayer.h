#pragma once

// The preview player of the result-row screens: the search-page fixture's
// web view shows the application's player page, as the search page's does,
// and the markup given to a row plays the development server's sample video.

#include "browser/WebBridge.h"
#include "core/Endpoints.h"
#include "tests/support/SearchPageFixture.h"

#include <QSignalSpy>
#include <QString>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>

// Loads the player page into the page's web view; false, with a line on
// standard error, when it does not load.
inline bool loadPreviewPlayer(SearchPageFixture &page)
{
    QWebEngineView *view = page.webview();
    WebBridge *bridge = WebBridge::Instance();
    if (!view || !bridge) {
        std::fprintf(stderr, "songvane-screens: no web view or web bridge for the preview\n");
        return false;
    }
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    bridge->loadUrl(view, WebBridge::kPlayerPageId);
    if (!loaded.wait(10000) || !loaded.first().first().toBool()) {
        std::fprintf(stderr, "songvane-screens: the player page did not load\n");
        return false;
    }
    return true;
}

// The embed markup of the development server's sample video.
inline QString previewMarkup()
{
    const QString root = QUrl(Endpoints::origin(Endpoints::Api)).adjusted(QUrl::RemovePath).toString();
    return QStringLiteral("<video src=\"%1/media/sample.mp4\"></video>").arg(root);
}
