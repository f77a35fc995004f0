#pragma once

#include <QVector>
#include <QWidget>

class MainMidWidget;

// The download client's middle area while it exists (set by its constructor,
// cleared by its destructor), null otherwise.
extern MainMidWidget *g_midWindow;

// The download client's middle area, placed in the main window's
// "downloader_page". So far it keeps only which page it was asked to show
// and the page history; the pages themselves come with the full area.
// GUI thread.
class MainMidWidget : public QWidget
{
    Q_OBJECT
public:
    // Page flags of the middle area's pages.
    enum PageId { DownloadedPage = 0x1000 };

    explicit MainMidWidget(QWidget *parent = nullptr);
    ~MainMidWidget() override;

    // The flag of the page shown; 0 before the first switch.
    int currentPageId() const { return m_currentPageId; }
    // The pages recorded for going back and forward, oldest first.
    QVector<int> pageHistory() const { return m_pageHistory; }

public slots:
    // Shows the middle-area page given by its page flag (0x1000 = the
    // downloaded list); with `insertQueue` the page enters the history.
    void onSwitchToPage(int pageId, bool insertQueue);

private:
    int m_currentPageId = 0;
    QVector<int> m_pageHistory;
};
