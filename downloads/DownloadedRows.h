#pragma once

#include "data/LibraryItem.h"

#include <QList>

class DownloadedOperateWd;
class QListWidget;

// The window of downloaded rows that the downloaded tabs show of their
// records: at most `window` rows, each a DownloadedOperateWd found by its
// record's id. GUI thread.
namespace DownloadedRows {

// The record next to the window in `records`: before its first row with
// `top`, after its last row otherwise; the first record when the list is
// empty; null when there is none.
LibraryItemPtr neighbour(const QListWidget *list, const QList<LibraryItemPtr> &records, bool top);

// A new row for `fileId` at the top or the bottom of the list; when the
// list holds `window` rows already, the row at the other end goes first.
// The caller fills the row, then places it with place().
DownloadedOperateWd *insert(QListWidget *list, int fileId, bool atTop, int window);
void place(QListWidget *list, DownloadedOperateWd *row);

// Every row shows the position of its record again, read from `position`.
void showPositions(const QListWidget *list, const QList<LibraryItemPtr> &records, int LibraryItem::*position);

// Clears the new mark of the rows of that record.
void clearNewMark(const QListWidget *list, int fileId);

} // namespace DownloadedRows
