#pragma once

#include "data/LibraryAtStart.h"
#include "data/LibraryItem.h"

#include <QTimer>
#include <QVector>
#include <QWidget>

class DownloadedWd;
class ImageButton;
class ImageWd;
class MusicWd;
class VideoWd;

namespace Ui {
class downloaded_main_wd;
}

// The Downloaded page of the download client's middle area: four tab
// buttons (All, Music, Video, Image), each with its item count, over the
// four list views of the download library. It owns the views, hands them the
// library once it has been read, relays "seen" marks between the All view
// and the three kind views, and shows each view's count on its tab.
// Finished downloads and removals reach each view through its own
// connections to the download model, never through this page.
// GUI thread.
class DownloadedMainWd : public QWidget
{
    Q_OBJECT

public:
    explicit DownloadedMainWd(QWidget *parent = nullptr);
    ~DownloadedMainWd() override;

    // Drops the library entries whose files are gone (the All view's check).
    void CheckInvalidFiles();

    DownloadedWd *allPage() const { return m_allPage; }
    MusicWd *musicPage() const { return m_musicPage; }
    VideoWd *videoPage() const { return m_videoPage; }
    ImageWd *imagePage() const { return m_imagePage; }

signals:
    // Declared for the middle area; nothing sends it.
    void sUpdateRepeatDownState();

public slots:
    void onClickTabbar();
    void onUpdateTableWidgetCount(int fileType, int cnt);
    // Hands the library (newest first) to the four views: every entry that
    // is not downloading goes to All and to the one kind view it belongs to.
    void onAllLibraryData(QVector<LibraryItemPtr> allItems);
    // The same hand-over of the library's existing records, spread over
    // turns of the event loop for a library of any size: the four views take
    // their shares (numbered already) and counts at once, then their first
    // rows a few at a time, All first, then Music, Video and Image, and last
    // the Music and the All tab fold their titles for their searches. The rows end as
    // onAllLibraryData leaves them. A load in one go stops one under way; so
    // does the container's end. The rows of a container nobody sees wait
    // for its first show (a search folds what it needs itself). The All
    // view's check for vanished files takes over what the reader saw.
    void loadLibraryInSteps(const LibraryAtStart &checked);
    // While a stepped load is under way or waits for the first show.
    bool isLoadingInSteps() const { return m_rowTimer.isActive() || m_rowsWaitForShow; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void initTabbarUi();
    QList<ImageButton *> tabButtons() const;

    // Makes the next rows of a stepped load.
    void addLoadedRows();

    Ui::downloaded_main_wd *ui;
    DownloadedWd *m_allPage = nullptr;
    MusicWd *m_musicPage = nullptr;
    VideoWd *m_videoPage = nullptr;
    ImageWd *m_imagePage = nullptr;
    // The stepped load: the view whose rows are made next (0 All, 1 Music,
    // 2 Video, 3 Image; 4 the Music tab's titles, 5 the All tab's), one
    // batch per timeout.
    QTimer m_rowTimer;
    int m_rowView = 0;
    bool m_rowsWaitForShow = false;
};
