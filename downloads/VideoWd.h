#pragma once

#include "downloads/LibraryTabWd.h"

namespace Ui {
class VideoWd;
}

// The video tab of the downloaded library: the music tab's design without
// the play queue. The finished video records, newest first, windowed,
// searched and kept current as LibraryTabWd does; it reports its count as
// file type 2. Rows play by opening the file. GUI thread only; the record
// lists have no lock.
class VideoWd : public LibraryTabWd
{
    Q_OBJECT
public:
    explicit VideoWd(QWidget *parent = nullptr);
    ~VideoWd() override;

    // True when no row widget of the main list is visible (also when empty).
    bool isAllVideoItemHidden() const;

    void onLanguageChangedNotify() override;

public slots:
    void onVideoCountChange();

    void onPlayItem(int fileId);
    void onOperateWdRemoveItem(int fileId);
    void onOperateWdRemoveItem(int fileId, int row);
    // Opens the file and marks it seen everywhere; nothing connects it.
    void onPlayVideo(int fileId);

    void onChangeFileState(int fileId, FILE_STATE fileState) override;

protected:
    bool holds(const LibraryItem &item) const override;
    void fillRow(DownloadedOperateWd *row, const LibraryItemPtr &item, bool search) override;

private:
    Ui::VideoWd *ui;
};
