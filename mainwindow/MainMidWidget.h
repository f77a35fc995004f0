#pragma once

#include "data/LibraryItem.h"

#include <QJsonValue>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class BallWd;
class DownloadedMainWd;
class DataManage;
class DownloadingWd;
class MainMidWidget;

// The download client's middle area while it exists (set by its constructor,
// cleared by its destructor), null otherwise.
extern MainMidWidget *g_midWindow;

// The download client's middle area, placed in the main window's
// "downloader_page". Its page is never shown in this build, but it is a live
// widget: it owns the download model (made by its constructor as its child,
// so the model dies with it), loads the download library at start, and is the
// only receiver of the answers to batch parse requests, through which every
// batch download and every pasted link reaches DataManage::download. Of
// its pages it keeps so far only which one it was asked to show and the page
// history.
// GUI thread.
class MainMidWidget : public QWidget
{
    Q_OBJECT
public:
    // Page flags of the middle area's pages.
    enum PageId { DownloadedPage = 0x1000 };

    explicit MainMidWidget(QWidget *parent = nullptr);
    ~MainMidWidget() override;

    // The downloading list, kept on the hidden page; it follows the download
    // model's signals from the start.
    DownloadingWd *downloadingWd() const { return mid_downloadingwd; }

    // 0: the search flag shows the search start page; 1: the search result
    // pages. The main window's search routing sets 1.
    int m_searchMode = 0;

    // The "key" of the home page's checked search type ("Videos" in this
    // build); empty when none is checked.
    QString getSearchType() const;

    // Shutdown, from the main window's close sequence: the thumbnail loader
    // stops, the web pages end, and the area is deleted later.
    void deleteLaters();
    // Forwarded to the downloading list.
    void startAll();
    void pauseAll();

    // The downloaded library ("main_downloadedwd"), which follows the
    // download model's signals from the start.
    DownloadedMainWd *downloadedWd() const { return m_downloadedWd; }

    // The flag of the page shown; 0 before the first switch.
    int currentPageId() const { return m_currentPageId; }
    // The pages recorded for going back and forward, oldest first.
    QVector<int> pageHistory() const { return m_pageHistory; }

    // Test seams: the delay before the library is loaded at start (500 ms)
    // and before a loaded library is checked for missing files (1000 ms).
    static void setStartDelays(int loadMs, int checkMs);

public slots:
    // Shows the middle-area page given by its page flag (0x1000 = the
    // downloaded list); with `insertQueue` the page enters the history.
    void onSwitchToPage(int pageId, bool insertQueue);
    // The same without recording history.
    void onToPage(int pageId);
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

    // The answer to a batch parse request (the download library's answer to
    // a link sent with a library row id). A failure is reported against the
    // task; a parsed answer is the download request for that row.
    void onRequestFromRemoteWwebServer(int callbackId, int httperror, QString response);
    // The download library, read once at start.
    void onAllLibraryData(QVector<LibraryItemPtr> vec);
    // Flies the ball: from the cursor for a null point, else from `point`.
    void onShowBallAnimation(QPoint point);
    // Messages of the application's own web pages.
    void onWebJsNotify(QString key, QJsonValue value);
    // Opens a link in the built-in site browser.
    void onViewSourceLink(QString url, bool bNew);
    // Every download is done.
    void onAllTaskFinished();

signals:
    // After a switch: the page has pages before it, after it in the history.
    void hasPreQueue(bool has);
    void hasBackQueue(bool has);
    // A keyword searched on the middle area's own pages.
    void searchKeyword(QString keyword);
    // A text for the title bar's search box.
    void updateSearchKeyWord(QString keyword);

private:
    // The model is this widget's child; guarded all the same, since the
    // model can be deleted on its own (DataManage::DeleteInstance).
    QPointer<DataManage> m_dataManage;
    BallWd *m_ballWd = nullptr;
    DownloadedMainWd *m_downloadedWd = nullptr;
    DownloadingWd *mid_downloadingwd = nullptr;
    int m_currentPageId = 0;
    QVector<int> m_pageHistory;
};
