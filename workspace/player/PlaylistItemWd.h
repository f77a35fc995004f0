#pragma once

#include "core/LanguageNotify.h"

#include <QString>
#include <QWidget>

class Playlist;
class QLabel;
class QPushButton;

// One row of the play-queue pop-up: number (or a music icon while the song
// plays), title, length, a play or pause button and a delete button. Its
// commands go to the play-queue model. The pop-up makes rows only for the
// songs in view and hands a row another song as the list scrolls; every row
// takes its look from the one sheet of rowsStyleSheet(), which the pop-up
// holds. GUI thread.
class PlaylistItemWd : public QWidget, public LanguageNotify
{
    Q_OBJECT

public:
    static const char *const kTitleColor;   // "#4f4f4f"
    static const char *const kGreyColor;    // "#b4b4b4", number and length
    static const char *const kAccentColor;  // "rgba(28, 141, 252, 1)"
    static constexpr int kTitleWidth = 240;

    // The rows' look: labels, buttons and icon in each state. Built once;
    // set on a widget that holds the rows.
    static const QString &rowsStyleSheet();

    explicit PlaylistItemWd(QWidget *parent = nullptr);

    void setEntryId(int entryId) { m_entryId = entryId; }
    int entryId() const { return m_entryId; }
    void setFileId(int fileId) { m_fileId = fileId; }
    int fileId() const { return m_fileId; }
    void setThird(int third) { m_third = third; }
    int third() const { return m_third; }
    bool isPlaying() const { return m_playing; }
    // The player's current song, playing or paused: marked in the accent.
    bool isCurrent() const { return m_current; }
    int rowNumber() const { return m_number; }

    // The player's current song and whether it plays: this row is marked when
    // it is that song.
    void onCurrentItemStateChanged(int fileId, bool playing);
    // The number shown.
    void refreshRowTxt(int idx);
    void setTitle(const QString &title);
    void setDuration(const QString &duration);
    // The play button shows pause while the song plays.
    void refreshPlayBtnState(bool playing);

    void onLanguageChangedNotify() override;

public slots:
    void onPlayBtnclicked();
    void onEraseBtnClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void setupForm();
    void retranslateForm();

    bool m_playing = false;
    bool m_current = false;
    int m_entryId = -1;
    int m_fileId = -1;
    int m_third = 1;
    int m_number = 0;
    Playlist *m_playlist;
    QString m_title;

    QLabel *m_index = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_time = nullptr;
    QPushButton *m_playBtn = nullptr;
    QPushButton *m_eraseBtn = nullptr;
    QWidget *m_icon = nullptr;
};
