#pragma once

#include "core/LanguageNotify.h"
#include "engine/Playlist.h"

#include <QString>
#include <QVector>
#include <QWidget>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

// The play-queue pop-up "Play Queue": the songs of the model's category 1
// with number, title and length, the playing one marked; play, pause and
// delete per row and "Empty the List". It works on the model alone; the
// player bar follows the model's notices. Nothing in it takes the keyboard
// focus, so the player bar's play-queue button keeps it while the user
// clicks here. GUI thread.
class PlaylistWd : public QWidget, public LanguageNotify
{
    Q_OBJECT

public:
    explicit PlaylistWd(QWidget *parent = nullptr);

    void refreshPlaylists(int categoryId);
    void refrehHeadeLabels();
    // Renumbers every row from its position.
    void refreshRowTxt();
    void addNewMusic(int third, int fileId, int entryId, const QString &path, const QString &title,
                     const QString &duration);

    QListWidget *list() const { return m_list; }

    void onLanguageChangedNotify() override;

public slots:
    // Empties the list and the model's category 1.
    void onClearBtnClicked();
    void onHide();
    void onMediaStateChanged(int fileId, Playlist::PlaylistState state);
    void onAddMusic(int fileId, int playlistId);
    void onRefreshMusics(int categoryId);
    void onRemoveMusic(int fileId);
    void onRemoveMusics(const QVector<int> &fileIds);

signals:
    void currentItemStateChanged(int fileId, bool playing);

private:
    void setupForm();
    void retranslateForm();

    QFrame *m_frame = nullptr;
    QFrame *m_head = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_closeBtn = nullptr;
    QLabel *m_countLabel = nullptr;
    QPushButton *m_clearBtn = nullptr;
    QListWidget *m_list = nullptr;
};
