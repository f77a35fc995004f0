#pragma once

#include "core/LanguageNotify.h"
#include "data/LibraryAtStart.h"
#include "data/LibraryItem.h"

#include <QButtonGroup>
#include <QJsonValue>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QVector>
#include <QWidget>

class BallWd;
class DataManage;
class DownloadedMainWd;
class DownloadingWd;
class EraseWatermarkWd;
class LinkWebBoard;
class MainMidWidget;
class MenuButton;
class MulLinkWebBrowser;
class MusicHomePage;
class OpenFrameWebview;
class Quarrioutil;
class SearchHome;
class SearchPages;

namespace Ui {
class MainMidWidget;
}

// The download client's middle area while it exists (set by its constructor,
// cleared by its destructor), null otherwise.
extern MainMidWidget *g_midWindow;

// The download client's middle area, placed in the main window's
// "downloader_page": a left column of menu buttons and a right area showing
// one page at a time (home page, search start page or result pages, site
// browser, downloading list, downloaded library, a board for links that web
// pages open and a board for the products page). Every switch goes through
// onSwitchToPage, whose page flags are also web-bridge page ids, so a switch
// tells the bridge which page is current; switches asked for by the user are
// recorded in a page list, and the title bar learns whether an earlier or a
// later entry exists.
//
// Its page is never shown in this build, but it is a live widget: it owns
// the download model (made by its constructor as its child, so the model
// dies with it), loads the download library at start, and is the only
// receiver of the answers to batch parse requests, through which every
// batch download and every pasted link reaches DataManage::download.
//
// Its start-up single shots (the products page after 5000 ms, loaded then
// only when its board is shown, else at the board's first show or the
// page's first use, and told its board when it is made; the account and the
// library after 500 ms) are children
// of the widget and never fire on a destroyed one; tests find them by name.
// GUI thread.
class MainMidWidget : public QWidget, public LanguageNotify
{
    Q_OBJECT
public:
    // Page flags; the values are also page ids of the web bridge.
    enum MidPage {
        Home = 0x1,
        Search = 0x2,
        Sites = 0x4,
        Downloading = 0x80,
        WebFrame = 0x100,
        Downloaded = 0x1000,
        Products = 0x2000,
        SearchAssociate = 0x10000,
        SearchHistory = 0x20000,
    };
    Q_ENUM(MidPage)
    // A switch to this value only closes the two float tips.
    static const int kTipsOnly = 0x10;
    // The user web page, told the country at start.
    static const int kUserPageId = 16;

    // When the pages of the right area are made. The main window's middle
    // area, never shown, makes them when needed (WhenNeeded): the two
    // download views (the downloading list and the downloaded library) when
    // the library is read at start, so before any report of the account or
    // the download model, which they follow from then on; the other pages
    // (home, search, sites, boards) at the area's first show or their first
    // use (a page switch, an accessor, a web page's message), hearing then
    // the language installed before; they cost some 0.5 s of the GUI thread
    // that no frame of the shown window needs.
    enum class PagesBuild { AtOnce, WhenNeeded };

    explicit MainMidWidget(QWidget *parent = nullptr, PagesBuild pagesBuild = PagesBuild::AtOnce);
    ~MainMidWidget() override;

    // 0: the search flag shows the search start page; 1: the search result
    // pages. The main window's search routing sets 1.
    int m_searchMode = 0;

    // The "key" of the home page's checked search type ("Videos" in this
    // build); empty when none is checked.
    QString getSearchType() const;

    // Shutdown of the download client's page: stops the search controller,
    // has the site browser drop its tabs, ends the web pages and schedules
    // this widget's deletion.
    void deleteLaters();
    // Forwarded to the downloading list.
    void startAll();
    void pauseAll();
    void reParseLogin();
    // Does nothing; nothing calls it.
    void initDownloadPlugunLayout();

    // The downloading list and the downloaded library, pages that follow the
    // download model's signals from the moment they are made (made first if
    // need be).
    DownloadingWd *downloadingWd() const;
    DownloadedMainWd *downloadedWd() const;
    // Whether the pages of the right area are made yet (all of them; the
    // download views alone).
    bool hasPages() const { return m_pages.made; }
    bool hasDownloadViews() const { return m_pages.downloadViewsMade; }
    // Makes the pages of the right area, once, the download views first.
    void makePages();
    // Makes the download views, once.
    void makeDownloadViews();

    // The flag of the page shown; 0 before the first switch.
    int currentPageId() const { return m_currentPageId; }
    // The recorded pages, each once, in the order of their latest visit.
    QVector<int> pageHistory() const { return m_pageQueue; }
    // How often the sites guide was asked for.
    int helpGuideRequests() const { return m_helpGuideRequests; }
    const QTimer &checkTimer() const { return m_checkTimer; }

    // The library read at start, split for the download views on the
    // calling thread (the model's reader splits it on its own).
    using LibraryAtStart = ::LibraryAtStart;
    static LibraryAtStart splitLibrary(const QVector<LibraryItemPtr> &vec);
    // The Downloading button's count badge: its text and its style sheet.
    static QString badgeText(int count);
    static QString badgeStyle(int count, const QString &appName, const QString &badgeColour);
    // The web frame's place: inside its parent's rectangle while it has one,
    // else at the main window's content corner with the middle area's width.
    static QRect openFrameGeometry(const QRect &parentRect, const QPoint &contentCorner, const QSize &midSize,
                                   bool hasParent, bool fullScreen);
    // The web frame; null before the first openFrame.
    OpenFrameWebview *openFrameWidget() const { return m_openFrame; }
    // Web page of the in-app web frame.
    static const int kFramePageId = 1024;

    // Test seam: the delay of the "page-frame" key's frame (1200 ms).
    static void setPageFrameDelay(int ms);

    // Test seams: the delay before the library is loaded at start (500 ms)
    // and before a loaded library is checked for missing files (1000 ms).
    static void setStartDelays(int loadMs, int checkMs);

    void onLanguageChangedNotify() override;

public slots:
    // Shows the page of the flag; with `insertQueue` the visit is recorded.
    // (The meta-object offers it with one argument too.)
    void onSwitchToPage(int pageId, bool insertQueue = false);
    // The same without recording.
    void onToPage(int pageId);
    void onSwitchBtnClicked();
    void onSitesBtnClicked();
    void onProductsBtnClicked();
    void onSwitchToHome();
    void onSwitchToDownloadView();
    void onSwitchToSitePage();
    void onGotoHome();
    void onGotoDownloading();
    void onGotoDownloaded();
    // Back and forward in the current web page.
    void onSwitchPrePage();
    void onSwitchNextPage();

    // Runs the settings dialog modally on its download page, 50 pixels above
    // the centre of the main window's size.
    void onSettingPageShow();
    // The title bar's removal of a search text; does nothing.
    void onKillSearchText();
    // The help centre.
    void toHelp();
    // The sites guide.
    void onHelpBtnClicked();
    // The how-to-download guide.
    void onShowHowToDownload();
    void onOpenFrameUrl(QString url);
    // Shows a web page over the window (urls under 10 characters are
    // ignored): with `backgroundTrans` a modal translucent copy that returns
    // when closed, else the reused frame as a window of its own.
    void openFrame(QString url, bool backgroundTrans);
    void openFrame(QString url);
    void onOpenHelpCenter();
    // Nothing calls it; does nothing.
    void onNotNewFile(int fileId);
    // Version and folder data for the home and user pages.
    void onHomeloadFinished();
    void onUserloadFinished();
    void onUpdateSoftVersionToJs();
    void resizeOpenFrame();
    // The products page did not load; nothing to do.
    void onProductsPageLoadFailed();
    void onUserInfoUpdate(int type);

    // The answer to a batch parse request (the download library's answer to
    // a link sent with a library row id). A failure is reported against the
    // task; a parsed answer is the download request for that row.
    void onRequestFromRemoteWwebServer(int callbackId, int httperror, QString response);
    // The answer to a parse request of a web page.
    void onParseUtubedlUrl(int callbackId, int httpcode, QString response, int page, int downloadIdx);
    // The download library, read once at start.
    void onAllLibraryData(QVector<LibraryItemPtr> vec);
    // The views take their share; the vanished files leave the library
    // one at a time a while later.
    void onLibraryChecked(const LibraryAtStart &checked);
    // Flies the ball: from the cursor for a null point, else from `point`.
    void onShowBallAnimation(QPoint point);
    // Messages of the application's own web pages.
    void onWebJsNotify(QString key, QJsonValue value);
    // Opens a link in the built-in site browser.
    void onViewSourceLink(QString url, bool bNew);
    void onViewBrowserFirstPage();
    void onSearchKeyword(QString keyword);
    void onToWebLogin(QString url);
    // Every download is done.
    void onAllTaskFinished();
    // The count of unfinished downloads changed.
    void onDownloadingCountChanged(int count);
    // Drops library entries whose files vanished, while nothing downloads.
    void onCheckInvalidFiles();

signals:
    // After a switch: the page has pages before it, after it in the list.
    void hasPreQueue(bool has);
    void hasBackQueue(bool has);
    // A keyword or link searched from the home page.
    void searchKeyword(QString keyword);
    // A text for the title bar's search box.
    void updateSearchKeyWord(QString keyword);
    void searchTextUpdate(QString text);
    void changeLoginText(QString txt, int membertype);
    void sMidViewBallAnimation();
    void sChangeSearchText(QString text);
    void showAssociate(bool show, QString keyword, void *item, QRect rc);
    void sUpgradeActionVisible(bool visible);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Titles and icons of the menu buttons; with `first` also the group,
    // the badge's place and the initial check.
    void initMenuButtons(bool first);
    // Checks `button` alone; none for null.
    void checkMenuButton(MenuButton *button);
    // Web-page keys that ask the user something or open a guide.
    void showDownloadGuide();
    void savePicture(const QString &url);
    void chooseLocation(bool makeSaveLocation, int page);

    // The pages of the right area; all null until made.
    struct PageSet
    {
        // Every page.
        bool made = false;
        // The downloading list and the downloaded library.
        bool downloadViewsMade = false;
        MulLinkWebBrowser *sites = nullptr;
        SearchHome *searchHome = nullptr;
        SearchPages *searchPage = nullptr;
        DownloadingWd *downloading = nullptr;
        DownloadedMainWd *downloaded = nullptr;
        LinkWebBoard *toPage = nullptr;
        LinkWebBoard *products = nullptr;
        MusicHomePage *home = nullptr;
        EraseWatermarkWd *erase = nullptr;
    };
    // The pages, made first if need be: all of them; the download views.
    const PageSet &pages();
    const PageSet &downloadViews();
    // Shows the page of the current flag and hides the others.
    void showCurrentPage();
    // Fits the pages into the right area.
    void placePages();

    Ui::MainMidWidget *ui;
    PageSet m_pages;
    // The model is this widget's child; guarded all the same, since the
    // model can be deleted on its own (DataManage::DeleteInstance).
    QPointer<DataManage> m_dataManage;
    Quarrioutil *m_quarrio = nullptr;
    BallWd *m_ballWd = nullptr;
    OpenFrameWebview *m_openFrame = nullptr;
    QButtonGroup m_menuGroup;
    QVector<int> m_pageQueue;
    QString m_searchText;
    int m_downloadingCount = 0;
    int m_downloadIndex = -1;
    QTimer m_checkTimer;
    int m_currentPageId = 0;
    // The search mode of the latest switch, which the pages show.
    int m_shownSearchMode = 0;
    bool m_inConstructor = false;
    // deleteLaters ran: pages not made by then are not made for the loop.
    bool m_shuttingDown = false;
    // A language was installed before the pages were made: the download
    // views; the others.
    bool m_viewsMissedLanguage = false;
    bool m_pagesMissedLanguage = false;
    // The products page came due before its board was made.
    bool m_productsPageDue = false;
    int m_helpGuideRequests = 0;
};
