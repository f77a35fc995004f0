#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>

class QWebChannel;
class QWebEngineProfile;
class QWidget;

// A web page of the application, known to the web bridge by its page id.
//
// The web channel reaches only documents of the application's own pages
// (WebBridge::isOwnPageUrl): the channel's transport lives in a script world
// of its own that page scripts cannot see, and when a document of an own
// page is created in the main frame, before any of its scripts runs, the
// page gets qt.webChannelTransport in its main world, relayed to that
// transport. External sites, frames and the player page get nothing,
// whatever they load or probe; an own page gets the channel again at every
// navigation back to it. Pages (tabs and pop-ups) opened by a document that
// is not an own page's never get the channel.
//
// Scripts may use the clipboard (JavascriptCanAccessClipboard, a setting of
// the page, so of all its frames) only while the page shows an own page's
// document, loaded whole, that holds no frame of another origin: a site's
// scripts, in a tab or in a frame inside an own page, never write to the
// clipboard the application watches, nor read it. A new document in the
// main frame takes the clipboard away until it has loaded; a frame of
// another origin (any address but an own page's, about:blank and
// about:srcdoc) takes it away until the main frame shows a new document.
// The engine lets a script copy in answer to the user's click whatever that
// setting says: in every frame whose document is not of the own origin, a
// copy or a cut writes nothing unless the user pressed its keys (a script
// of its own world stops it before the page sees it).
// Opening windows without a click (JavascriptCanOpenWindows) follows the
// same rule: a site's scripts get a tab or a pop-up only in answer to the
// user's click (the engine refuses the others at once), and a page keeps
// at most kMaxOpenPopups pop-up windows open. The tabs a page opens while
// it shows a site's document (a link to a new window, a middle click,
// window.open from a click) count with them.
//
// A page shows only what WebBridge::isLoadableAddress allows, and the empty
// documents about:blank and about:srcdoc: a navigation to anything else (a
// local file, another program's scheme) is refused, and an address of a
// scheme the engine does not know is never handed to the desktop.
//
// GUI thread.
class LinkWebEnginePage : public QWebEnginePage
{
    Q_OBJECT
public:
    // The script world that holds the channel's transport.
    static constexpr quint32 kChannelWorldId = 64;
    // The script world that keeps a site's copies off the clipboard.
    static constexpr quint32 kClipboardWorldId = 65;
    // The most pop-up windows (and, for a site's document, tabs) a page
    // keeps open at once; past it, the page's requests for another get none.
    static constexpr int kMaxOpenPopups = 4;

    // On the default web profile; the web bridge makes its pages so.
    LinkWebEnginePage(int pageId, QObject *parent);
    LinkWebEnginePage(int pageId, QWebEngineProfile *profile, QObject *parent);

    int getPageId() const { return m_pageId; }
    // The outcome of the last finished load; true until a load fails.
    void setLoadFinished(bool ok) { m_loadFinished = ok; }
    bool isLoadFinished() const { return m_loadFinished; }

    // The channel the page offers to its own pages' documents; null
    // offers none. Nothing once the page refuses the channel.
    void offerChannel(QWebChannel *channel);
    // From now on the page offers no channel, whatever it shows: a page
    // opened by a document that is not an own page's.
    void refuseChannel();
    bool refusesChannel() const { return m_channelRefused; }

signals:
    // A page this page asked the engine to open as a tab.
    void createNewWebPage(QWebEnginePage *page);
    // The pop-up showing this page is to close (a script called
    // window.close()).
    void scloseFrame();

protected:
    // A new page of the bridge: a tab (createNewWebPage) for tab requests,
    // otherwise, and for every request of page 1024, a 700 x 580 pop-up
    // window over the view that shows this page; none (null) for a pop-up,
    // or a site's tab, while kMaxOpenPopups of this page's are open.
    QWebEnginePage *createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    void initSettings();
    // Grants or takes away the clipboard and the windows by the rule above.
    void updateOwnPageRights();
    // (Re)writes the scripts that hand own pages the channel when the own
    // origin has changed since they were written.
    void updateChannelGate();
    // (Re)writes the script that keeps the copies of documents of other
    // origins off the clipboard when the own origin has changed.
    void updateClipboardGuard();

    int m_pageId;
    bool m_loadFinished = true;
    QString m_gateOrigin;
    bool m_gateInstalled = false;
    QString m_guardOrigin;
    bool m_guardInstalled = false;
    bool m_channelRefused = false;
    // The main frame's document once it has loaded; empty while a new one
    // is on its way.
    QUrl m_loadedUrl;
    // A frame of another origin was asked for since the main frame's
    // document was.
    bool m_foreignFrame = false;
    // The pop-up windows this page opened; closed ones are null.
    QList<QPointer<QWidget>> m_popups;
    // The tabs this page opened while it showed a site's document; closed
    // ones are null.
    QList<QPointer<QWebEnginePage>> m_siteTabs;
};
