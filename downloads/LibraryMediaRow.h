#pragma once

#include "core/LanguageNotify.h"
#include "data/LibraryItem.h"
#include "engine/Playlist.h"

#include <QPointer>
#include <QVector>
#include <QWidget>

class LibraryMoreWd;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// What the music and video rows of the downloaded library share: one line
// per finished file carried by an item of a QListWidget, with its index
// (the item's row + 1, set on every paint), a new-entry dot, the title,
// duration, size and date columns (laid out on every resize), and the play
// and more buttons. The more button (or a right click) opens a pop-up at the
// cursor. The row asks the library model and the play queue, and tells its
// owning list what to do through signals; it never deletes itself. GUI
// thread.
class LibraryMediaRow : public QWidget, public LanguageNotify
{
    Q_OBJECT
public:
    ~LibraryMediaRow() override;

    int fileId() const { return m_fileId; }
    QListWidgetItem *listItem() const { return m_item; }
    // The list widget of the item; null without item or list.
    QListWidget *listWidget() const;

    void setTitle(const QString &title);
    void setDuration(const QString &duration);
    void setSize(const QString &size);
    void setDatatime(const QString &date);

    // Hides or shows the row's line in its list widget; nothing without one.
    void show(bool visible);

signals:
    // The owning list removes the row at `row` (-1: the item is in no list).
    void sRemoveItem(int fileId, int row);

public slots:
    void onStateChange(int fileId);
    virtual void onPlayBtnClicked() = 0;
    void onMoreBtnClicked();
    void onOpenFolder();
    void onViewLink();
    virtual void onRemove();

protected:
    LibraryMediaRow(int fileId, QListWidgetItem *item, QWidget *parent);

    // Builds the form shared by both rows; `prefix` is "music" or "video",
    // `titleName` the title label's object name, `top` and `height` the
    // columns' y and height.
    void buildForm(const QString &prefix, const QString &titleName, int top, int height);
    // Connects the buttons and the model, shows the dot and translates.
    void finishConstruction();
    // The colour of the secondary columns and the title.
    virtual void colourColumn(QLabel *label, bool title) { Q_UNUSED(label) Q_UNUSED(title) }
    // The row's pop-up, connected to the common entries.
    virtual LibraryMoreWd *createMore() = 0;
    // Where the play button goes after the columns, which end at `x`.
    virtual int playButtonX(int x, int width) const = 0;
    // Marks the entry seen.
    void markSeen();

    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    int m_fileId = 0;
    QListWidgetItem *m_item = nullptr;
    QPointer<QWidget> m_parent;
    QVector<QLabel *> m_columns; // title, duration, size, date
    QLabel *m_index = nullptr;
    QWidget *m_newDot = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_duration = nullptr;
    QLabel *m_size = nullptr;
    QLabel *m_date = nullptr;
    QPushButton *m_playBtn = nullptr;
    QPushButton *m_moreBtn = nullptr;
};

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
