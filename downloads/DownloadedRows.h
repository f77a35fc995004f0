#pragma once

#include "data/LibraryItem.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVector>

#include <functional>

class DownloadedOperateWd;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QTimer;
class QWidget;

// What the downloaded-library tabs share: their rows are list items that
// know their records (RecordListItem) and carry a DownloadedOperateWd, found
// by its record's file id, over a record list of the tab's own of which each
// list widget shows a contiguous run. A list whose rows keep widgets only
// while they show (RowWidgetWindow) has rows without one as well.
// GUI thread.
namespace DownloadedRows {

// Height of every row.
constexpr int kRowHeight = 100;

// The colour of the searched text in the not-found line and of the new mark.
QString highlightColor();

// A new list item for a row of `record`, inserted first (atTop) or last.
QListWidgetItem *insertListItem(QListWidget *list, bool atTop, const LibraryItemPtr &record);
// A new list item for a row of `record`, inserted at `row`.
QListWidgetItem *insertListItemAt(QListWidget *list, int row, const LibraryItemPtr &record);

// The row widget at `row`; null when there is none.
DownloadedOperateWd *rowWidget(const QListWidget *list, int row);
// The file id of the row at `row`: its row widget's, or its record's for a
// row without one; -1 for a list item that is neither.
int fileIdOfRow(const QListWidget *list, int row);

// Takes the row out of its list widget and frees it. The row widget is only
// hidden and handed to deferred deletion, so a removal that runs inside the
// row's own signal, or inside a model signal sent back during the same
// call, never frees a widget whose code is still on the stack.
void removeRow(QListWidget *list, int row);
// Removes every row (all at once in a list with a RowWidgetWindow).
void clearRows(QListWidget *list);
// Removes the first row with that file id, scanning from the last row
// upwards; false when there is none.
bool removeLastRowOf(QListWidget *list, int fileId);

// The file ids, each once, in ascending order: a set removeRowsOf and
// LibraryRecords::removeMany look ids up in.
QVector<int> sortedIds(QVector<int> fileIds);
// Whether `sortedIds` (sortedIds()) holds the id.
bool holdsId(const QVector<int> &sortedIds, int fileId);
// Removes every row whose file id `sortedIds` (sortedIds()) holds, from the
// last row upwards, in one pass.
void removeRowsOf(QListWidget *list, const QVector<int> &sortedIds);

// Makes the rows of `list` show `window`, in its order, as if they were
// made afresh for it, with the row widgets it has: the row at each place
// that shows that place's record already (the same record, not only the
// same file id) is brought up to date for its place by `keep`; any other
// row there is re-pointed at the place's record (DownloadedOperateWd::
// rebind, then `fill` fills it as a new row). Where the list has no row
// yet, a spare row widget of the list (spareRow) is put on a new row and
// filled so; without one, `make` makes the row of the record at that place
// (inserting it at that row). The rows beyond the window go, up to
// `spareRows` of them kept as spares.
// In a list with a RowWidgetWindow, a row without a widget is re-pointed
// at its place's record and a missing row is made without one: the window
// puts widgets on the rows that show once the rows are done.
// Afterwards no row is current or selected and the list is at its top.
void showWindow(QListWidget *list, const QList<LibraryItemPtr> &window,
                const std::function<void(DownloadedOperateWd *, const LibraryItemPtr &, int)> &keep,
                const std::function<void(DownloadedOperateWd *, const LibraryItemPtr &, int)> &fill,
                const std::function<void(const LibraryItemPtr &, int)> &make, int spareRows);

// Takes the row out of its list widget like removeRow, but keeps its row
// widget, hidden, as a spare for another row of the list, as long as the
// list has fewer than `spareRows` spares and its item delegate is a
// SpareRowDelegate (otherwise the row widget goes as with removeRow).
void spareRow(QListWidget *list, int row, int spareRows);
// The spare row widgets of `list`.
QList<DownloadedOperateWd *> spareRows(const QListWidget *list);
// While `list` (its item delegate a SpareRowDelegate) has fewer rows and
// spares together than `spareRows`: makes one more spare row widget of
// `view` (connected to it, on no row, styled already) and returns true;
// otherwise false. A shown view makes its search list's spares this way a
// turn of the event loop at a time, so that the first search of a library
// types as fast as the next ones.
// `withAddPlaylist` as for connectRow.
bool addSpareRow(QListWidget *list, int spareRows, QWidget *view, bool withAddPlaylist = true);
// Sets up `list`, the search list of `view`, to keep spare rows: gives it a
// SpareRowDelegate and makes each `timer` tick add one spare (addSpareRow,
// up to `spareRows()`) until `view` is hidden or has enough. The view starts
// the timer when it shows.
void keepSpareRows(QListWidget *list, QTimer *timer, QWidget *view, std::function<int()> spareRows,
                   bool withAddPlaylist = true);

// The record next to the run of `records` that `list` shows: the first
// record when the list is empty, else the record before its first row
// (atTop) or after its last row. Null when the run already reaches that end,
// when the end row has no row widget or when its record is not in the list.
// A file id listed twice counts at its first place for the top end and at
// its last place for the bottom end.
// `endRowFileId` receives the end row's file id (-1 without a row widget or
// for an empty list).
LibraryItemPtr neighbour(const QListWidget *list, const QList<LibraryItemPtr> &records, bool atTop,
                         int *endRowFileId = nullptr);
// neighbour() over a sequence of `count` records whose record at place i
// has the file id fileIdAt(i): the neighbour's place, -1 when there is none.
int neighbourPlace(const QListWidget *list, int count, const std::function<int(int)> &fileIdAt, bool atTop,
                   int *endRowFileId = nullptr);

// The record the main list's first window shows next at its bottom, as a
// load fills it: the first record for an empty list, the record after the
// last row (neighbour()) otherwise; found at once while the rows show the
// first records in order. Null when the records are all shown.
LibraryItemPtr nextWindowRecord(const QListWidget *list, const QList<LibraryItemPtr> &records);
// Makes up to `rows` rows of the first window of `window` rows with
// `insert` (which appends the record's row); false once the window is full
// or no record is left for it.
bool fillWindow(const QListWidget *list, const QList<LibraryItemPtr> &records, int window, int rows,
                const std::function<void(const LibraryItemPtr &)> &insert);

// A new row for `record` at the top or the bottom of the list; when the
// list holds `window` rows already, the row at the other end goes first.
// `owner` (the list when null) is the view whose area the row's own tips
// cover. The caller fills the row, then places it with place().
DownloadedOperateWd *insert(QListWidget *list, const LibraryItemPtr &record, bool atTop, int window,
                            QWidget *owner = nullptr);
void place(QListWidget *list, DownloadedOperateWd *row);

// The not-found line: `prefix` (already translated) and the searched text
// in straight double quotes, escaped and coloured. Filled in one pass, so a
// search for "%1" or for markup is shown as typed.
QString notFoundText(const QString &prefix, const QString &searchText);

// The top-left point that centres a widget of size `own` in an area of
// size `area` (each half truncated).
QPoint centred(const QSize &area, const QSize &own);

// The style sheet of a top-bar button with the images "<name>_n.png",
// "<name>_h_<brand>.png" (hover and pressed) and "<name>_d.png" (disabled)
// of ":/image/download_list_widget/".
QString topBarButtonStyle(const QString &name);

// The quality badge text of a record: "<n>P" for a video, "<n>K" for
// music, empty for any other kind.
QString qualityText(const LibraryItem &record);

// Clears the new mark of every row with that file id (kept on the row for
// a row without its widget).
void clearNewMark(const QListWidget *list, int fileId);
// Every row with that file id reads its record's new mark again (as the
// model has it).
void refreshNewMark(const QListWidget *list, int fileId);
// Makes the lowest row with that file id current; false when no row shows
// it (the list does not scroll).
bool selectLastRowOf(QListWidget *list, int fileId);
// True when no row widget is visible (also for an empty list).
bool noRowVisible(const QListWidget *list);
// Connects a row's requests to the list view's slots of the same names;
// `withAddPlaylist` adds the add-to-playlist report.
void connectRow(QWidget *row, QObject *view, bool withAddPlaylist);

// The library record of a row action, marked seen; null when the library
// has no such record (the action then does nothing).
LibraryItemPtr seenRecord(int fileId);

// Row actions both lists carry out alike; each does nothing when the
// library has no record of the id, and marks the record seen first.
// The folder of the record's file opens.
void openFileLocation(int fileId);
// The record's source link goes to the clipboard.
void copyLink(int fileId);
// The record's source link opens in the application's browser.
void openLinkInBrowser(int fileId);
// The model removes the record and deletes its file (its removal signal
// comes back at once); false when there is no record. Not marked seen.
bool removeRecord(int fileId);

// The not-found line `label`: hidden, or shown with notFoundText() and
// centred on `area`.
void showNotFound(QLabel *label, const QWidget *area, bool show, const QString &prefix,
                  const QString &searchText);
// Centres each widget on `area` (in the coordinates of the widgets' parent).
void centreOn(const QWidget *area, const QList<QWidget *> &widgets);
// While searching the clear button shows in place of the search icon and
// Delete All; otherwise the reverse.
void showSearchButtons(QWidget *clearButton, QWidget *searchIcon, QWidget *deleteAll, bool searching);

// The success toast `text` (the translated "This song is already in your
// playlist.") over `view`, modal; nothing while the view is not visible.
void showAlreadyInPlaylist(QWidget *view, const QString &text);

// Reports the analytics event of a played file (category "play", action
// "play_video").
void reportPlayEvent();

} // namespace DownloadedRows
