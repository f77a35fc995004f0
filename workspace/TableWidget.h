#pragma once

#include "workspace/RowCells.h"

#include <QMap>
#include <QMutex>
#include <QPersistentModelIndex>
#include <QSet>
#include <QVector>
#include <QWidget>

class CustomScrollBar;
class ID3Info;
class QDropEvent;
class QTableWidget;
class QTimer;
class StateItemWidget;

// The file table of the lyrics workspace: one row per record of the match
// store, in ascending id, with order number, cover, title, duration, artist,
// album, genre and a live match-state cell. Rows are built from the store
// once an import has finished, a few at a time: the first ones at once, the
// others on later turns of the event loop, so that the GUI thread never
// spends a time on them that grows with the number of files. The match-state
// cells' widgets are made only for the rows in view and a few either side,
// as rows come into view, and given up once their rows are far from it: the
// view lays out and scrolls every cell widget it holds, so that a widget per
// row would make every batch of rows and every scroll step cost in
// proportion to the whole table. Single rows are refreshed as matches and
// writes report. It reports clicks, the row menu's choices, row changes and
// dropped files by signals. GUI thread.
class TableWidget : public QWidget
{
    Q_OBJECT
public:
    // The store takes no more records than this from the table.
    static constexpr int kMaxRecords = 5001;
    // The rows the table pages over the store at most.
    static constexpr int kWindowRows = 100000;
    // The rows built in one turn of the event loop.
    static constexpr int kRowsPerTurn = 25;
    // The rows loadingAllID3 turns to "Matching" in one turn of the event
    // loop.
    static constexpr int kMarksPerTurn = 250;
    // The rows either side of the view whose state cells have their widget
    // made, and the distance from the view beyond which a row gives its
    // widget up.
    static constexpr int kCellMarginRows = 10;
    static constexpr int kCellKeepRows = 30;

    explicit TableWidget(QWidget *parent = nullptr);
    ~TableWidget() override;

    // Stores the record while the store holds fewer than 5001 records; builds
    // no row.
    void addItemWidget(ID3Info *id3);
    // One row per stored record, in ascending id: the first kRowsPerTurn at
    // once, the others kRowsPerTurn per later turn of the event loop. A
    // record gone from the store meanwhile gets no row.
    void addAllItemWidget();
    // Whether rows of the last addAllItemWidget are still to be built.
    bool isBuildingRows() const { return m_nextPending < m_pendingIds.size(); }
    // Fills the row with the record (its state cell gets its widget when the
    // row is in view or near it).
    void addNewItem(ID3Info *id3, int row);
    // Refreshes the row of the record's id (not its duration). The state
    // cell shows the record's state ("Matching" while a write of it is
    // pending); with `flag`, 2 or 4 by the lyrics path instead.
    void updateItemWidget(ID3Info *id3, bool flag);
    void deletedRow(int row);
    void clearTabel();
    int tableCount() const;
    // "Matching" in every row whose record is missing or failed: the first
    // kMarksPerTurn rows at once, the others on later turns of the event
    // loop (a row whose record reports meanwhile shows its report instead).
    void loadingAllID3();
    // Whether rows are still to be turned to "Matching".
    bool isMarkingRows() const;
    void loadingIndexID3(int id);
    // Renumbers the rows (and the store's records) after the removal of the
    // row numbered `order`.
    void resetOrder(int order);
    void selectItemIndex(int row);
    void setColumnWidthsByRatio(bool scrollBarShown);
    int loadNextItemWidget();
    int loadPreItemWidget();

public slots:
    void onItemWidgetClicked(int row, int column);
    void onCellDoubleClicked(int row, int column);
    void onScrollSliderMoving();
    void onScrollSliderVisible(bool show);
    void onPopupMenu(QPoint pos);

signals:
    void selectItem(ID3Info *id3);
    void sDoubleClickedItem(ID3Info *id3);
    void sAddPlayList(ID3Info *id3);
    // The id of the current row after a removal, or -1.
    void songCountChange(int order);
    void sFileDropped(QDropEvent *event);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Appends the rows of the next kRowsPerTurn pending records; asks for
    // another turn while some are left.
    void buildPendingRows();
    // addNewItem without making the state cell's widget.
    void fillRow(ID3Info *id3, int row);
    void stopBuildingRows();
    // Drops the rows still to be built or marked and the clicked row.
    void dropRowWork();
    // Turns the next kMarksPerTurn built rows of m_matchingIds to
    // "Matching", from the row of id m_markFrom on; asks for another turn
    // while rows are left.
    void markPendingRows();
    // The record of the row's column-0 item, when the store still holds it.
    ID3Info *recordOfRow(int row) const;
    // The id of the row's column-0 item, or -1 without one.
    int idOfRow(int row) const;
    // Makes the state cell widgets of the rows in view and kCellMarginRows
    // either side, and gives up those of the rows further than
    // kCellKeepRows from the view.
    void updateStateCells();
    void makeStateCell(int row);
    // Keeps what the row's state cell widget shows (a retry may have
    // changed it) and lets the widget go.
    void releaseStateCell(int row);
    // The state a row of the record shows: its state, or "Matching" while a
    // write of the record is pending.
    static ID3_MATCHSA_STATE shownState(const ID3Info *id3);
    // What the row's state cell shows, its widget's too when it has one.
    // Both are called with the row-map mutex held.
    static void setCellState(RowCells &cells, ID3_MATCHSA_STATE state);
    static void setCellChecked(RowCells &cells, bool checked);
    void markCheckedRow(int row);
    void pageAtScrollEnd();

    QTableWidget *m_view = nullptr;
    CustomScrollBar *m_scrollBar = nullptr;
    QTimer *m_clickTimer = nullptr;
    QVector<int> m_ratios;
    QMap<int, RowCells> m_rows; // by record id
    QMutex m_rowsMutex;
    // Rows still to be built: the record ids of the last addAllItemWidget
    // from m_nextPending on.
    QVector<int> m_pendingIds;
    int m_nextPending = 0;
    QTimer *m_buildTimer = nullptr;
    // The ids of rows to show "Matching" that do not yet (rows still to be
    // built or marked; a report for the record takes its id out), and the
    // id from which the marking goes on.
    QSet<int> m_matchingIds;
    int m_markFrom = 0;
    QTimer *m_markTimer = nullptr;
    // The state column's index of every row with a state cell widget.
    QVector<QPersistentModelIndex> m_cellIndexes;
    // Updates the state cells on the next turn: after removals, and after
    // the viewport's show or resize.
    QTimer *m_cellTimer = nullptr;
    // The id of the row shown as clicked, or -1.
    int m_checkedId = -1;
    int m_clickedRow = -1;
    int m_clickedColumn = -1;
};
