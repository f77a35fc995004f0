#pragma once

#include "widgets/BaseDialog.h"

class QPushButton;

// The pop-up menu of a downloaded row: Play, Add to Playlist, Open File
// Location, Open Link in Browse, Copy Link, two promotion entries and
// Delete. A click emits the entry's signal and then closes the menu; losing
// the focus emits sClose() and closes it. The row decides what happens.
// Sizes are those of the visible card, inside the shadow border. GUI thread.
class DownloadedMenu : public BaseDialog
{
    Q_OBJECT
public:
    explicit DownloadedMenu(QWidget *parent = nullptr);

    // Each sets the card's height: the last call decides.
    void showPlayBtn(bool show);
    void showAddPlaylistBtn(bool show);
    void showShareID3AndLrc(bool show);

signals:
    void sPlay();
    void sAddPlaylist();
    void sFileLocation();
    void sOpenLink();
    void sCopyLink();
    void sOpenLinkID3();
    void sOpenLinkLrc();
    void sDelete();
    void sClose();

private slots:
    void onPlayClicked();
    void onAddPlaylistClicked();
    void onFileLocationClicked();
    void onOpenLinkClicked();
    void onCopyLinkClicked();
    void onOpenLinkId3Clicked();
    void onOpenLinkLrcClicked();
    void onDeleteClicked();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void retranslate();

    QPushButton *m_playBtn = nullptr;
    QPushButton *m_addPlaylistBtn = nullptr;
    QPushButton *m_fileLocationBtn = nullptr;
    QPushButton *m_openLinkBtn = nullptr;
    QPushButton *m_copyLinkBtn = nullptr;
    QPushButton *m_id3Btn = nullptr;
    QPushButton *m_copyLrcBtn = nullptr;
    QPushButton *m_deleteBtn = nullptr;
};
