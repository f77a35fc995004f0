#pragma once

#include "data/LibraryItem.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class DownloadedOperateWd;
class QListWidget;
class QListWidgetItem;
class RecordListItem;

// Keeps row widgets on a window of a downloaded list's rows only: the rows
// that show and a margin of one row on either side, at least `window` rows
// (the first ones while the list sits at its top). The list may hold any
// number of rows (RecordListItems, each knowing its record); a row costs
// its widget only while it is inside the window. A row that comes into the
// window gets a widget, filled for its record as a new row is; one that
// leaves it gives its widget up, hidden and kept as a spare for the next
// row that comes in (SpareRowDelegate), its new mark kept on the row. The
// window moves as little as the rows that show ask: one row in, one row out
// per row scrolled.
//
// It follows the list at once: its scrolling, its size and its rows coming
// and going. A change of many rows holds it (Hold), so that it follows them
// once, when they are done. A row widget with a pop-up of its own open (its
// menu) keeps its row until the pop-up closes. Every row is as high as the
// next (QListView::setUniformItemSizes), so that the list lays its rows out
// without asking each for its size. GUI thread; destroyed before its list.
class RowWidgetWindow : public QObject
{
    Q_OBJECT
public:
    // A new row widget for the row, connected to the view; the window fills
    // it.
    using Make = std::function<DownloadedOperateWd *(RecordListItem *row)>;
    // Fills a row widget (new, or re-pointed at the row) with the record.
    using Fill = std::function<void(DownloadedOperateWd *widget, const LibraryItemPtr &record)>;

    RowWidgetWindow(QListWidget *list, int window, Make make, Fill fill);
    ~RowWidgetWindow() override;

    // The window that keeps the row widgets of `list`; null for a list
    // whose rows all keep theirs.
    static RowWidgetWindow *of(const QListWidget *list);

    // Puts widgets on the rows of the window and takes them off the rest,
    // now (once the holds end, while held).
    void update();

    // While one lives, the window of its list waits; it follows the list
    // once the last ends. Nothing for a list without one.
    class Hold
    {
    public:
        explicit Hold(const QListWidget *list);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        QPointer<RowWidgetWindow> m_window;
    };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void changed();
    void place();
    // The height of a row with the space between two.
    int rowPitch() const;
    // The row leaves the window: its widget becomes a spare.
    void takeOff(QListWidgetItem *row, DownloadedOperateWd *widget);
    // The row comes into the window with a spare from `spares`, or a new one.
    void putOn(RecordListItem *row, QList<DownloadedOperateWd *> &spares);

    QListWidget *m_list;
    const int m_window;
    Make m_make;
    Fill m_fill;
    // The first row of the window.
    int m_first = 0;
    int m_holds = 0;
    bool m_placing = false;
    bool m_pending = false;
    // The rows that have a widget, with it.
    QHash<QListWidgetItem *, QPointer<DownloadedOperateWd>> m_widgets;
};
