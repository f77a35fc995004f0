#pragma once

#include "core/LanguageNotify.h"

#include <QString>
#include <QWidget>

class Playlist;
class QLabel;
class QListWidgetItem;
class QPushButton;

// One row of the play-queue pop-up: number (or a music icon while the song
// plays), title, length, a play or pause button and a delete button. Its
// commands go to the play-queue model. GUI thread.
class PlaylistItemWd : public QWidget, public LanguageNotify
{
    Q_OBJECT

public:
    static const char *const kTitleColor;   // "#4f4f4f"
    static const char *const kGreyColor;    // "#b4b4b4", number and length
    static const char *const kAccentColor;  // "rgba(28, 141, 252, 1)"
    static constexpr int kTitleWidth = 240;

    PlaylistItemWd(int entryId, QListWidgetItem *item, QWidget *parent = nullptr);

    void setFileId(int fileId) { m_fileId = fileId; }
    int fileId() const { return m_fileId; }
    void setThird(int third) { m_third = third; }
    int entryId() const { return m_entryId; }
    bool isPlaying() const { return m_playing; }

    void onCurrentItemStateChanged(int fileId, bool playing);
    void refreshRowTxt(int idx);
    void setTitle(const QString &title);
    void setDuration(const QString &duration);
    void refreshPlayBtnState(bool playing);
    void setLabelColor(QWidget *label, const QString &colour);

    void onLanguageChangedNotify() override;

public slots:
    void onPlayBtnclicked();
    void onEraseBtnClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void setupForm();
    void retranslateForm();
    // Number, title and length in the row's colours.
    void paintLabels();

    bool m_playing = false;
    // The player's current song, playing or paused.
    bool m_current = false;
    int m_entryId;
    int m_fileId = -1;
    int m_third = 1;
    QListWidgetItem *m_item;
    Playlist *m_playlist;
    QString m_title;

    QLabel *m_index = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_time = nullptr;
    QPushButton *m_playBtn = nullptr;
    QPushButton *m_eraseBtn = nullptr;
    QWidget *m_icon = nullptr;
};
