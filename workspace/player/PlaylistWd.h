#pragma once

#include "core/LanguageNotify.h"
#include "engine/Playlist.h"

#include <QString>
#include <QVector>
#include <QWidget>

class PlaylistItemWd;
class PlaylistRowsModel;
class QFrame;
class QLabel;
class QListView;
class QPushButton;

// The play-queue pop-up "Play Queue": the songs of the model's category 1
// with number, title and length, the playing one marked; play, pause and
// delete per row and "Empty the List". It works on the model alone; the
// player bar follows the model's notices. Nothing in it takes the keyboard
// focus, so the player bar's play-queue button keeps it while the user
// clicks here. GUI thread.
//
// It pays for what it shows: the queue is read when the pop-up is first shown
// (or when a removal needs to know whether anything is left), its rows are
// kept as plain fields (PlaylistRowsModel), and row widgets exist only for
// the rows in view, handed other songs as the list scrolls. A change of the
// player's state reaches the rows of the two songs it concerns.
class PlaylistWd : public QWidget, public LanguageNotify
{
    Q_OBJECT

public:
    explicit PlaylistWd(QWidget *parent = nullptr);

    // Shows the category's songs in the model's order, in place of any rows.
    void refreshPlaylists(int categoryId);
    void refrehHeadeLabels();
    // Renumbers the rows in view from their positions.
    void refreshRowTxt();
    void addNewMusic(int third, int fileId, int entryId, const QString &path, const QString &title,
                     const QString &duration);

    QListView *list() const { return m_list; }
    PlaylistRowsModel *rows() const { return m_rows; }
    // The row widget that shows row `row` of the list; null when that row is
    // not in view (or the pop-up not shown).
    PlaylistItemWd *rowWidget(int row) const;
    // Whether the rows mirror the model's queue (false until first needed).
    bool isLoaded() const { return m_loaded; }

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
    void onClearMusics(int categoryId);

signals:
    void currentItemStateChanged(int fileId, bool playing);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupForm();
    void retranslateForm();
    void ensureLoaded();
    // Puts a row widget over every row in view, each showing its song.
    void placeRows();
    void placeRowsOnce();
    void showRow(PlaylistItemWd *widget, int row);
    // The widget of that row, when it is in view, shows the player's state.
    void onRowStateChanged(int row);

    QFrame *m_frame = nullptr;
    QFrame *m_head = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_closeBtn = nullptr;
    QLabel *m_countLabel = nullptr;
    QPushButton *m_clearBtn = nullptr;
    QListView *m_list = nullptr;
    PlaylistRowsModel *m_rows = nullptr;
    bool m_loaded = false;
    // Row widgets: those in view and those waiting for a row.
    QVector<PlaylistItemWd *> m_pool;
    bool m_placing = false;
    bool m_placeAgain = false;
};
