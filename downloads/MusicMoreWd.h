#pragma once

#include "downloads/LibraryMoreWd.h"

// The music row's pop-up: Play Music (or Pause), Add to Playlist, Open file
// Location, View source link, Delete.
class MusicMoreWd : public LibraryMoreWd
{
    Q_OBJECT
public:
    explicit MusicMoreWd(QWidget *parent = nullptr);

    // "Pause" with the pause icon, else "Play Music" with the music icon.
    void setPlaying(bool playing);

signals:
    void sMorePlaylist();

public slots:
    void onPlaylistBtnClick();

private:
    QPushButton *m_playlistBtn = nullptr;
};
