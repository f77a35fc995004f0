#pragma once

#include "core/LanguageNotify.h"
#include "data/LibraryItem.h"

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
    // A play or more button's sheet: transparent with a 1 px border that
    // grows on hover and press; `image` (a picture file name) when given.
    static QString buttonStyle(const QString &name, const QString &image);

    // The current music row's texts and the new-entry dot.
    static const char kBlue[];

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
