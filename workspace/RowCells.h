#pragma once

class QTableWidgetItem;
class StateItemWidget;

// The cells of one file-table row, none owned (the view owns them): the items
// of columns 0 to 4 in column order, then the match-state cell.
struct RowCells {
    QTableWidgetItem *title = nullptr;
    QTableWidgetItem *duration = nullptr;
    QTableWidgetItem *artist = nullptr;
    QTableWidgetItem *album = nullptr;
    QTableWidgetItem *genre = nullptr;
    StateItemWidget *state = nullptr;
};
