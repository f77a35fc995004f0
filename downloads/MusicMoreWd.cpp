/*
 * Fills a music row's pop-up menu on top of the shared library menu, adding a playlist entry to
 * the common ones and giving them all their music wording. The entries have to exist before their
 * texts are set, and finish() runs once they are all in place.
 */
#include "downloads/MusicMoreWd.h"

#include <QLabel>
#include <QPushButton>

MusicMoreWd::MusicMoreWd(QWidget *parent)
    : LibraryMoreWd(parent, QStringLiteral("MusicMoreWd"), QStringLiteral("rgba(238,238,238,1)"))
{
    resize(238, 170);
    addCommonEntries(240, QStringLiteral(":/image/mid_operate_more_music.png"), 2 * kEntryHeight, 240);
    m_playlistBtn = addEntry("playlistBtn", "playlistIcon", QStringLiteral(":/image/mid_operate_more_playlist.png"),
                             kEntryHeight, 240);
    m_playBtn->setText(tr("Play Music"));
    m_playlistBtn->setText(tr("Add to Playlist"));
    m_folderBtn->setText(tr("Open file Location"));
    m_linkBtn->setText(tr("View source link"));
    m_deleteBtn->setText(tr("Delete"));
    finish();
    connect(m_playlistBtn, &QPushButton::clicked, this, &MusicMoreWd::onPlaylistBtnClick);
}

void MusicMoreWd::setPlaying(bool playing)
{
    // Text and icon follow the same flag and must change together. The constructor leaves the menu
    // in the not-playing form, so a menu opened on a playing row needs this call first.
    m_playBtn->setText(playing ? tr("Pause") : tr("Play Music"));
    m_playIcon->setPixmap(QPixmap(playing ? QStringLiteral(":/image/mid_operate_more_pause.png")
                                          : QStringLiteral(":/image/mid_operate_more_music.png")));
}

void MusicMoreWd::onPlaylistBtnClick()
{
    emitAndClose([this]() { emit sMorePlaylist(); });
}
