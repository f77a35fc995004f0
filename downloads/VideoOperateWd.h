#pragma once

#include "downloads/LibraryMediaRow.h"

// A video row: no play state; play asks the owner to play the video.
class VideoOperateWd : public LibraryMediaRow
{
    Q_OBJECT
public:
    VideoOperateWd(int fileId, QListWidgetItem *item, QWidget *parent);

    void onLanguageChangedNotify() override;

signals:
    void playVideo(int fileId);

public slots:
    void onPlayBtnClicked() override;

protected:
    LibraryMoreWd *createMore() override;
    int playButtonX(int x, int width) const override;
};
