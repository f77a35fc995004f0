#pragma once

#include "downloads/LibraryTabWd.h"

class BallWd;

namespace Ui {
class MusicWd;
}

// The music tab of the downloaded library: the finished music records,
// newest first, windowed, searched and kept current as LibraryTabWd does;
// it reports its count as file type 1. Rows play through the play queue and
// carry the add-to-playlist report. GUI thread only; the record lists have
// no lock.
class MusicWd : public LibraryTabWd
{
    Q_OBJECT
public:
    explicit MusicWd(QWidget *parent = nullptr);
    ~MusicWd() override;

    // True when no row widget of the main list is visible (also when empty).
    bool isAllMusicItemHidden() const;

    void onLanguageChangedNotify() override;

public slots:
    void onMusicCountChange();

    void onPlayallClicked();

    void onPlayItem(int fileId);
    void onOperateWdRemoveItem(int fileId);
    void onOperateWdRemoveItem(int fileId, int row);
    void onAddPlaylist(int fileId);

protected:
    bool holds(const LibraryItem &item) const override;
    void fillRow(DownloadedOperateWd *row, const LibraryItemPtr &item, bool search) override;

private:
    Ui::MusicWd *ui;
    BallWd *m_ballWd = nullptr;
};
