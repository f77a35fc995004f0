#pragma once

#include "downloads/LibraryTabWd.h"

namespace Ui {
class image_wdClass;
}

// The "Image" tab of the downloaded library: the finished pictures, newest
// first, as downloaded rows, windowed, searched and kept current as
// LibraryTabWd does with a window of at most 10 rows: an end signal adds the
// row of the next record and drops the row at the far end. The count (file
// type 8) is published after every change; the model's downloaded cache is
// left alone. GUI thread only; the record lists have no lock.
class ImageWd : public LibraryTabWd
{
    Q_OBJECT

public:
    explicit ImageWd(QWidget *parent = nullptr);
    ~ImageWd() override;

    // True when no row widget of the main list widget is visible.
    bool isAllVideoItemHidden() const;

    void onLanguageChangedNotify() override;

public slots:
    void onChangeFileState(int fileId, FILE_STATE fileState) override;

    void onPlayItem(int fileId);
    void onOperateWdRemoveItem(int fileId);
    void onOperateWdRemoveItem(int fileId, int row);
    void onPlayVideo(int fileId);

    void onVideoCountChange();

protected:
    bool holds(const LibraryItem &item) const override;
    void fillRow(DownloadedOperateWd *row, const LibraryItemPtr &record, bool inSearch) override;
    // The search list widget itself is never hidden (only its page is), so
    // every refill goes to the search list.
    void addFreeItem(bool search) override;

private:
    Ui::image_wdClass *ui;
};
