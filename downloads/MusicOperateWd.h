#pragma once

#include "downloads/LibraryMediaRow.h"
#include "engine/Playlist.h"

// A music row. It follows the play queue: the row whose file is current and
// playing shows a music icon instead of its index and a pause button; the
// current row's texts are blue, paused or not.
class MusicOperateWd : public LibraryMediaRow
{
    Q_OBJECT
public:
    MusicOperateWd(int fileId, QListWidgetItem *item, QWidget *parent);

    bool isPlaying() const { return m_playing; }

    static void setLabelColor(QWidget *label, const QString &colour);
    // Sets the widget's style sheet unless it has that one already.
    static void setSheet(QWidget *widget, const QString &sheet);
    void setIsPlaying(bool isCurrent, bool isPlaying);
    void refreshOperateBtn(bool playing);

    void onLanguageChangedNotify() override;

signals:
    void sAddPlaylist(int fileId);

public slots:
    void onMediaStateChanged(int fileId, Playlist::PlaylistState state);
    void onPlayBtnClicked() override;
    void onAddToPlaylist();
    void onRemove() override;

protected:
    void colourColumn(QLabel *label, bool title) override;
    LibraryMoreWd *createMore() override;
    int playButtonX(int x, int width) const override;

private:
    QWidget *m_musicIcon = nullptr;
    bool m_playing = false;
};
