/*
 * Keeps lists of downloaded records in step with the library: inserts, finds, re-points and
 * removes rows, works out which record comes next at either end, and carries out the row actions.
 * A list may run with a RowWidgetWindow, in which case a row can lack its widget and its
 * RecordListItem answers for the file id and the new mark. Without one, widgets of removed rows
 * can be set aside as marked spares under the list's viewport, and showWindow() takes those before
 * it has new ones made. The functions hold no state of their own; it lives in the list, its items,
 * its delegate and the DataManage singleton.
 */
#include "downloads/DownloadedRows.h"

#include "browser/WebBridge.h"
#include "core/InitSkin.h"
#include "downloads/DownloadedOperateWd.h"
#include "downloads/RecordListItem.h"
#include "downloads/RowWidgetWindow.h"
#include "downloads/SpareRowDelegate.h"
#include "core/FileHelpers.h"
#include "engine/DataManage.h"
#include "widgets/AutoCloseMessageBox.h"
#include "widgets/OutsideText.h"

#include <QHash>

#include <algorithm>
#include <QLabel>
#include <QListWidget>
#include <QListWidgetItem>
#include <QTimer>
#include <QVector>
#include <QWidget>

namespace DownloadedRows {

QString highlightColor()
{
    return QStringLiteral("rgba(28, 141, 252, 1)");
}

QListWidgetItem *insertListItem(QListWidget *list, bool atTop, const LibraryItemPtr &record)
{
    return insertListItemAt(list, atTop ? 0 : list->count(), record);
}

QListWidgetItem *insertListItemAt(QListWidget *list, int row, const LibraryItemPtr &record)
{
    auto *item = new RecordListItem(record);
    list->insertItem(row, item);
    return item;
}

// Null when the row is out of range, has no widget at the moment, or carries a widget of another
// class, so callers have to test the result.
DownloadedOperateWd *rowWidget(const QListWidget *list, int row)
{
    QListWidgetItem *item = list->item(row);
    return item ? qobject_cast<DownloadedOperateWd *>(list->itemWidget(item)) : nullptr;
}

// The row widget's id wins over the item's record; the record is asked only when there is no
// widget. -1 stands for a missing row as well as for one with neither widget nor record.
int fileIdOfRow(const QListWidget *list, int row)
{
    QListWidgetItem *item = list->item(row);
    if (!item)
        return -1;
    if (const auto *widget = qobject_cast<DownloadedOperateWd *>(list->itemWidget(item)))
        return widget->fileId();
    const RecordListItem *record = RecordListItem::of(item);
    return record ? record->fileId() : -1;
}

void removeRow(QListWidget *list, int row)
{
    QListWidgetItem *item = list->item(row);
    if (!item)
        return;
    if (QWidget *widget = list->itemWidget(item)) {
        list->removeItemWidget(item);
        // Hidden at once because deleteLater() frees it only when control is back in the event
        // loop. That delay lets a row be removed while one of its own signals is still being
        // handled.
        widget->hide();
        widget->deleteLater();
    }
    // takeItem() hands the item over to the caller, so it has to be deleted here.
    delete list->takeItem(row);
}

void clearRows(QListWidget *list)
{
    if (RowWidgetWindow::of(list)) {
        // Rows of any number: the list lets its row widgets go as
        // removeRow does (hidden, freed from the event loop).
        RowWidgetWindow::Hold hold(list);
        list->clear();
        return;
    }
    for (int row = list->count() - 1; row >= 0; --row)
        removeRow(list, row);
}

// Searches from the bottom and stops at the first hit: with a file id listed twice, the lower copy
// goes and the upper one stays.
bool removeLastRowOf(QListWidget *list, int fileId)
{
    for (int row = list->count() - 1; row >= 0; --row) {
        if (fileIdOfRow(list, row) == fileId) {
            removeRow(list, row);
            return true;
        }
    }
    return false;
}

// Sorts ascending and drops duplicates, so {7, 3, 7} becomes {3, 7}. holdsId() and removeRowsOf()
// need their ids in this form.
QVector<int> sortedIds(QVector<int> fileIds)
{
    std::sort(fileIds.begin(), fileIds.end());
    fileIds.erase(std::unique(fileIds.begin(), fileIds.end()), fileIds.end());
    return fileIds;
}

// A binary search: an unsorted vector gives wrong answers without any error.
bool holdsId(const QVector<int> &sortedIds, int fileId)
{
    return std::binary_search(sortedIds.constBegin(), sortedIds.constEnd(), fileId);
}

void removeRowsOf(QListWidget *list, const QVector<int> &sortedIds)
{
    if (sortedIds.isEmpty())
        return;
    RowWidgetWindow::Hold hold(list);
    // From the bottom up, so that a removal does not shift the rows still to be checked. All
    // copies of an id go, unlike in removeLastRowOf().
    for (int row = list->count() - 1; row >= 0; --row) {
        if (holdsId(sortedIds, fileIdOfRow(list, row)))
            removeRow(list, row);
    }
}

// Takes a row out but keeps its widget for reuse. Without a row widget or a SpareRowDelegate, or
// with `spareRows` spares already kept, the row is removed for good instead. The function
// spareRows() is called by its qualified name because the parameter hides it.
void spareRow(QListWidget *list, int row, int spareRows)
{
    QListWidgetItem *item = list->item(row);
    DownloadedOperateWd *widget = rowWidget(list, row);
    if (!item || !widget || !qobject_cast<SpareRowDelegate *>(list->itemDelegate())
        || DownloadedRows::spareRows(list).size() >= spareRows) {
        removeRow(list, row);
        return;
    }
    // The list hides the widget as its row goes and leaves it to the
    // delegate, which keeps a spare one.
    SpareRowDelegate::markSpare(widget, true);
    // The spare mark has to be set before this, since the delegate decides about the widget while
    // the row goes.
    delete list->takeItem(row);
    widget->hide();
    // No record, no item, nothing on its way.
    widget->rebind(-1, nullptr);
}

// No separate list of spares is kept: they are the viewport's direct children with the spare mark.
// Row widgets in use sit under the viewport too, so the mark alone tells them apart.
QList<DownloadedOperateWd *> spareRows(const QListWidget *list)
{
    QList<DownloadedOperateWd *> spares;
    for (DownloadedOperateWd *widget :
         list->viewport()->findChildren<DownloadedOperateWd *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (SpareRowDelegate::isSpare(widget))
            spares.append(widget);
    }
    return spares;
}

// Makes one spare ahead of need. Here `spareRows` bounds rows and spares together, not spares
// alone as in spareRow(): with 30 rows and 20 spares, a bound of 50 makes nothing. False means
// there was nothing to add.
bool addSpareRow(QListWidget *list, int spareRows, QWidget *view, bool withAddPlaylist)
{
    if (!qobject_cast<SpareRowDelegate *>(list->itemDelegate())
        || list->count() + DownloadedRows::spareRows(list).size() >= spareRows)
        return false;
    auto *row = new DownloadedOperateWd(-1, nullptr, view);
    // Connected once here, since rebind() keeps the connections when the spare later becomes a
    // row.
    connectRow(row, view, withAddPlaylist);
    row->hide();
    // Moved from the view to the viewport, where spareRows() looks for spares.
    row->setParent(list->viewport());
    SpareRowDelegate::markSpare(row, true);
    row->rebind(-1, nullptr);
    row->ensurePolished();
    return true;
}

// Sets the list up for spares; the timer is not started here. At interval 0 it fires once per pass
// of the event loop and makes one row each time, so input is handled in between. The bound is
// asked for again on each pass and may change.
void keepSpareRows(QListWidget *list, QTimer *timer, QWidget *view, std::function<int()> spareRows,
                   bool withAddPlaylist)
{
    list->setItemDelegate(new SpareRowDelegate(list));
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, view,
                     [list, timer, view, withAddPlaylist, spareRows = std::move(spareRows)] {
        // Once stopped, by a hidden view or by enough rows, the timer has to be started again from
        // outside.
        if (!view->isVisible() || !addSpareRow(list, spareRows(), view, withAddPlaylist))
            timer->stop();
    });
}

// Makes the list show exactly `window`, in order. `keep` gets a row that already shows its record,
// `fill` a row just re-pointed, and `make` a place with no widget to reuse. Without a
// RowWidgetWindow, going from 5 rows and 1 spare to 7 records re-points up to five rows, uses the
// spare for place 5 and calls `make` for place 6.
void showWindow(QListWidget *list, const QList<LibraryItemPtr> &window,
                const std::function<void(DownloadedOperateWd *, const LibraryItemPtr &, int)> &keep,
                const std::function<void(DownloadedOperateWd *, const LibraryItemPtr &, int)> &fill,
                const std::function<void(const LibraryItemPtr &, int)> &make, int spareRows)
{
    // A new row costs far more than filling one that is there: the rows
    // stay where they are and show the records of their places, and the
    // row widgets of rows that go wait for the next window that grows.
    const bool windowed = RowWidgetWindow::of(list);
    RowWidgetWindow::Hold hold(list);
    for (int row = list->count() - 1; row >= window.size(); --row)
        spareRow(list, row, spareRows);
    // Looked up only when the list has to grow, and after the trimming above.
    QList<DownloadedOperateWd *> spares;
    if (window.size() > list->count())
        spares = DownloadedRows::spareRows(list);
    for (int place = 0; place < window.size(); ++place) {
        const LibraryItemPtr &record = window.at(place);
        DownloadedOperateWd *row = place < list->count() ? rowWidget(list, place) : nullptr;
        if (place < list->count() && !row) {
            RecordListItem *item = RecordListItem::of(list->item(place));
            if (windowed && item) {
                // Its widget comes with the window.
                item->setRecord(record);
                continue;
            }
            // A list item without its row widget: made again.
            removeRow(list, place);
        }
        // Compares the record pointers, not the file ids: another record object with the same id
        // is filled afresh.
        if (row && row->libraryItem() == record) {
            keep(row, record, place);
        } else if (row) {
            // rebind() empties the row, so it has to come before `fill`. The item's record
            // follows, because fileIdOfRow() falls back on it when the widget is gone.
            row->rebind(record->fileId, row->listItem());
            if (RecordListItem *item = RecordListItem::of(row->listItem()))
                item->setRecord(record);
            fill(row, record, place);
        } else if (windowed) {
            insertListItemAt(list, place, record);
        } else if (!spares.isEmpty()) {
            DownloadedOperateWd *spare = spares.takeLast();
            SpareRowDelegate::markSpare(spare, false);
            // The item must exist first, as the spare is bound to it; the widget is set on the
            // item only once it is filled.
            spare->rebind(record->fileId, insertListItemAt(list, place, record));
            fill(spare, record, place);
            list->setItemWidget(spare->listItem(), spare);
        } else {
            make(record, place);
        }
    }
    // Re-used rows would otherwise carry the selection and scroll position of the records shown
    // before.
    list->setCurrentItem(nullptr);
    list->clearSelection();
    list->scrollToTop();
}

LibraryItemPtr neighbour(const QListWidget *list, const QList<LibraryItemPtr> &records, bool atTop,
                         int *endRowFileId)
{
    const int place = neighbourPlace(
        list, records.size(), [&records](int i) { return records.at(i)->fileId; }, atTop, endRowFileId);
    return place < 0 ? LibraryItemPtr() : records.at(place);
}

// The place in the records just beyond the list's top or bottom row, or -1 when there is none.
// With ids 4, 7, 9 and a bottom row of 7 it gives 2; with a top row of 4 it gives -1. An empty
// list starts at place 0. `endRowFileId` may be null; otherwise it receives the end row's id even
// when the result is -1.
int neighbourPlace(const QListWidget *list, int count, const std::function<int(int)> &fileIdAt, bool atTop,
                   int *endRowFileId)
{
    if (endRowFileId)
        *endRowFileId = -1;
    if (list->count() == 0)
        return count > 0 ? 0 : -1;
    const int id = fileIdOfRow(list, atTop ? 0 : list->count() - 1);
    if (endRowFileId)
        *endRowFileId = id;
    if (id == -1)
        return -1;
    // With a file id listed twice, the first copy is the top end of the run
    // and the last copy its bottom end, so each end signal moves on.
    if (atTop) {
        for (int i = 0; i < count; ++i) {
            // For the first record this gives -1, which already means no neighbour.
            if (fileIdAt(i) == id)
                return i - 1;
        }
    } else {
        for (int i = count - 1; i >= 0; --i) {
            if (fileIdAt(i) == id)
                return i + 1 < count ? i + 1 : -1;
        }
    }
    return -1;
}

LibraryItemPtr nextWindowRecord(const QListWidget *list, const QList<LibraryItemPtr> &records)
{
    const int shown = list->count();
    if (shown == 0)
        return records.isEmpty() ? LibraryItemPtr() : records.first();
    // When both end rows match the records at their places, the next place follows from the row
    // count without a search. This also gets past duplicates: with ids 5, 8, 5 and one row shown
    // it gives 8, while neighbour() would match the last 5 and find nothing after it.
    if (shown < records.size() && fileIdOfRow(list, 0) == records.first()->fileId
        && fileIdOfRow(list, shown - 1) == records.at(shown - 1)->fileId)
        return records.at(shown);
    return neighbour(list, records, false);
}

// Adds at most `rows` rows and returns whether the window still has room, so the work can be split
// over several calls. With a window of 50 and `rows` 10, 20 rows grow to 30 and give true; 45 grow
// to 50 and give false. `insert` must append a row, or the same record comes up again.
bool fillWindow(const QListWidget *list, const QList<LibraryItemPtr> &records, int window, int rows,
                const std::function<void(const LibraryItemPtr &)> &insert)
{
    for (int made = 0; made < rows; ++made) {
        if (list->count() >= window)
            return false;
        const LibraryItemPtr next = nextWindowRecord(list, records);
        if (!next)
            return false;
        insert(next);
    }
    return list->count() < window;
}

// When the window is full, one row at the opposite end makes way first. The returned widget is
// bound to its item but not yet shown in it; place() does that. `record` must not be null.
DownloadedOperateWd *insert(QListWidget *list, const LibraryItemPtr &record, bool atTop, int window,
                            QWidget *owner)
{
    if (list->count() >= window)
        removeRow(list, atTop ? list->count() - 1 : 0);
    return new DownloadedOperateWd(record->fileId, insertListItem(list, atTop, record), owner ? owner : list);
}

void place(QListWidget *list, DownloadedOperateWd *row)
{
    list->setItemWidget(row->listItem(), row);
}

// Both texts are escaped because the result is rich text. The three-argument arg() replaces in one
// pass, so a "%2" typed in the search stays as it is.
QString notFoundText(const QString &prefix, const QString &searchText)
{
    return QStringLiteral("%1<font style='color:%2'>\"%3\"</font>")
        .arg(OutsideText::escaped(prefix), highlightColor(), OutsideText::escaped(searchText));
}

// Each half is rounded down: an own width of 101 in an area of 400 gives x = 200 - 50 = 150.
// Something larger than the area gets a negative offset and sticks out on both sides.
QPoint centred(const QSize &area, const QSize &own)
{
    return QPoint(area.width() / 2 - own.width() / 2, area.height() / 2 - own.height() / 2);
}

QString topBarButtonStyle(const QString &name)
{
    const QString base = QStringLiteral(":/image/download_list_widget/") + name;
    return QStringLiteral("QPushButton{border:none;border-image:url(%1_n.png);}"
                          "QPushButton:hover{border-image:url(%1_h_%2.png);}"
                          "QPushButton:pressed{border-image:url(%1_h_%2.png);}"
                          "QPushButton:disabled{border-image:url(%1_d.png);}")
        .arg(base, brandKey());
}

// 1080 gives "1080P" for a video and 320 gives "320K" for music; other kinds give an empty text.
QString qualityText(const LibraryItem &record)
{
    if (record.isVideo())
        return QString::number(record.quality) + QLatin1Char('P');
    if (record.isMusic())
        return QString::number(record.quality) + QLatin1Char('K');
    return QString();
}

// Goes through the whole list, since a file id can be listed more than once.
void clearNewMark(const QListWidget *list, int fileId)
{
    for (int row = 0; row < list->count(); ++row) {
        DownloadedOperateWd *widget = rowWidget(list, row);
        if (widget) {
            if (widget->fileId() == fileId)
                widget->setIsNew(false);
        } else if (RecordListItem *item = RecordListItem::of(list->item(row))) {
            if (item->fileId() == fileId)
                item->setNewMark(false);
        }
    }
}

void refreshNewMark(const QListWidget *list, int fileId)
{
    // The model's record, looked up once for the rows without a widget.
    bool lookedUp = false;
    LibraryItemPtr record;
    for (int row = 0; row < list->count(); ++row) {
        DownloadedOperateWd *widget = rowWidget(list, row);
        if (widget) {
            if (widget->fileId() == fileId)
                widget->onStateChange(fileId);
            continue;
        }
        RecordListItem *item = RecordListItem::of(list->item(row));
        if (!item || item->fileId() != fileId)
            continue;
        // The flag is separate from the record so that a lookup that found nothing is not
        // repeated. The marks then stay as they are.
        if (!lookedUp) {
            record = DataManage::Instance()->getLibraryItemPtr(fileId, false);
            lookedUp = true;
        }
        if (record)
            item->setNewMark(record->isNewFile());
    }
}

bool selectLastRowOf(QListWidget *list, int fileId)
{
    for (int row = list->count() - 1; row >= 0; --row) {
        if (fileIdOfRow(list, row) == fileId) {
            list->setCurrentRow(row);
            return true;
        }
    }
    return false;
}

// isVisible() is also false while a parent is hidden, so a hidden list gives true, as does an
// empty one.
bool noRowVisible(const QListWidget *list)
{
    for (int row = 0; row < list->count(); ++row) {
        QWidget *widget = list->itemWidget(list->item(row));
        if (widget && widget->isVisible())
            return false;
    }
    return true;
}

// The slots are looked up by name at run time: a view without one of them still compiles, and its
// signal goes nowhere. Call it once per widget, as a second call would run each slot twice.
void connectRow(QWidget *row, QObject *view, bool withAddPlaylist)
{
    QObject::connect(row, SIGNAL(sPlayItem(int)), view, SLOT(onPlayItem(int)));
    QObject::connect(row, SIGNAL(sOpenFileLocation(int)), view, SLOT(onOpenFileLocation(int)));
    QObject::connect(row, SIGNAL(sCopyLink(int)), view, SLOT(onCopyLink(int)));
    QObject::connect(row, SIGNAL(sOpenLinkInBrowser(int)), view, SLOT(onOpenLinkInBrowser(int)));
    QObject::connect(row, SIGNAL(sRemoveItem(int)), view, SLOT(onOperateWdRemoveItem(int)));
    QObject::connect(row, SIGNAL(sClickedItem(int)), view, SLOT(onClickedItem(int)));
    QObject::connect(row, SIGNAL(sRightClickedItem(int)), view, SLOT(onRightClickedItem(int)));
    if (withAddPlaylist)
        QObject::connect(row, SIGNAL(sAddPlaylist(int)), view, SLOT(onAddPlaylist(int)));
}

// Looking a record up here also ends its time as a new file. The marks in the rows are not
// touched; clearNewMark() and refreshNewMark() see to those.
LibraryItemPtr seenRecord(int fileId)
{
    const LibraryItemPtr record = DataManage::Instance()->getLibraryItemPtr(fileId, false);
    if (record)
        record->setNotNewFile();
    return record;
}

void openFileLocation(int fileId)
{
    if (const LibraryItemPtr record = seenRecord(fileId))
        open_file_folder_and_select_file(record->filePath);
}

void copyLink(int fileId)
{
    if (seenRecord(fileId))
        DataManage::Instance()->copySourceLink(fileId);
}

void openLinkInBrowser(int fileId)
{
    if (!seenRecord(fileId))
        return;
    DataManage::Instance()->changeFileState(fileId, FILE_STATE_SEEN);
    DataManage::Instance()->viewSourceLink(fileId);
}

// Removes the record from the library only; the list rows are left to the caller. False when the
// id is unknown.
bool removeRecord(int fileId)
{
    const LibraryItemPtr record = DataManage::Instance()->getLibraryItemPtr(fileId, false);
    if (!record)
        return false;
    DataManage::Instance()->removeLibrary(record);
    return true;
}

void showNotFound(QLabel *label, const QWidget *area, bool show, const QString &prefix,
                  const QString &searchText)
{
    label->setVisible(show);
    if (!show)
        return;
    label->setText(notFoundText(prefix, searchText));
    // The label has to take the size of its new text before the move, because the centring uses
    // that size.
    label->adjustSize();
    label->move(centred(area->size(), label->size()));
}

void centreOn(const QWidget *area, const QList<QWidget *> &widgets)
{
    // move() counts from the widget's parent, so the result is centred on `area` only when the
    // parent's origin is the area's.
    for (QWidget *widget : widgets)
        widget->move(centred(area->size(), widget->size()));
}

void showSearchButtons(QWidget *clearButton, QWidget *searchIcon, QWidget *deleteAll, bool searching)
{
    clearButton->setVisible(searching);
    searchIcon->setVisible(!searching);
    deleteAll->setVisible(!searching);
}

void showAlreadyInPlaylist(QWidget *view, const QString &text)
{
    if (!view->isVisible())
        return;
    AutoCloseMessageBox::show(text, QRect(view->mapToGlobal(view->pos()), view->size()), view, 0, 0, false, true);
}

void reportPlayEvent()
{
    // Event type 11: "play" / "play_video".
    WebBridge::collectGaEvent(11, QString());
}

} // namespace DownloadedRows
