#pragma once

#include "lyrics/ID3Info.h"

#include <QString>

class QTableWidgetItem;
class StateItemWidget;

// The cells of one file-table row, none owned (the view owns them): the items
// of columns 0 to 4 in column order, then the match-state cell. The state
// cell's widget exists only while the row is in view or near it; what the
// cell shows is kept here all along, so that the widget made when the row
// comes into view shows the cell as it was left.
struct RowCells {
    QTableWidgetItem *title = nullptr;
    QTableWidgetItem *duration = nullptr;
    QTableWidgetItem *artist = nullptr;
    QTableWidgetItem *album = nullptr;
    QTableWidgetItem *genre = nullptr;
    StateItemWidget *state = nullptr; // null while the row is far from the view
    ID3Info *record = nullptr;        // the row's record, for a retry
    // The state the cell shows, and the last of the states 0 to 5 it showed:
    // its picture, which a state beyond them leaves in place.
    ID3_MATCHSA_STATE cellState = StateMissing;
    ID3_MATCHSA_STATE picture = StateMissing;
    bool checked = false; // the clicked row's cell
    // What the cell's failed state says instead of "Failed. Retry>" (empty:
    // that), as StateItemWidget::failedNoteOf gives it for the record.
    QString failedNote;
};
