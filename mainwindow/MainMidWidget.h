#pragma once

#include <QWidget>

class MainMidWidget;

// The download client's middle area while it exists (set by its constructor,
// cleared by its destructor), null otherwise.
extern MainMidWidget *g_midWindow;

// The download client's middle area, placed in the main window's
// "downloader_page". GUI thread.
class MainMidWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MainMidWidget(QWidget *parent = nullptr);
    ~MainMidWidget() override;

public slots:
    // Shows the middle-area page given by its page flag (0x1000 = the
    // downloaded list); with `insertQueue` the page enters the history.
    void onSwitchToPage(int pageId, bool insertQueue);
};
