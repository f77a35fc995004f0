/*
 * Shows the records of ID3DataManage as table rows and keeps each row's match state up to date.
 * addAllItemWidget collects the ids, and buildPendingRows turns them into rows over several turns
 * of the event loop. m_rows maps a record's id to its RowCells, which hold the state whether or
 * not the row has a widget; updateStateCells makes StateItemWidgets just for rows near the
 * viewport, and releaseStateCell writes their state back. m_rowsMutex guards m_rows, and store
 * calls are made outside that lock. Bulk changes must first drop the work still queued for the old
 * rows.
 */
#include "workspace/TableWidget.h"

#include "core/FileHelpers.h"
#include "downloads/CustomScrollBar.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Info.h"
#include "workspace/CoverThumbnails.h"
#include "workspace/FileTableMetrics.h"
#include "workspace/ListWidgetMenu.h"
#include "workspace/StateItemWidget.h"
#include "workspace/TableHeader.h"
#include "workspace/TableStateDelegate.h"
#include "workspace/TableTextDelegate.h"
#include "workspace/TableTitleDelegate.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMutexLocker>
#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

using namespace FileTableMetrics;

namespace {
// A single click waits this long so that a double click can cancel it. One reported after 150 ms
// stops the timer; one reported after 300 ms finds the click already handled.
const int kClickDelayMs = 200;
const int kRelayoutDelayMs = 100;
const int kStateColumn = 5;
const int kLastColumn = 6;
} // namespace

TableWidget::TableWidget(QWidget *parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
    m_ratios = columnRatios();

    m_view = new QTableWidget(this);
    m_view->installEventFilter(this);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setShowGrid(false);
    m_view->verticalHeader()->setVisible(false);
    m_view->setAlternatingRowColors(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The column count must come before the labels, as labels are set only for columns that exist.
    m_view->setColumnCount(7);
    m_view->setHorizontalHeader(new TableHeader(m_view));
    // Columns 0 to 5 fill the viewport exactly and the last column only
    // takes what is left: there is nothing to scroll to sideways. (With
    // nothing left, the header would give that column its default width.)
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalHeaderLabels({QStringLiteral("Title"), QStringLiteral("Time"), QStringLiteral("Artist"),
                                       QStringLiteral("Album"), QStringLiteral("Genre"), QStringLiteral("Lyrics"),
                                       QString()});
    // A view does not take ownership of its delegates; the parent given here is what frees them.
    m_view->setItemDelegateForColumn(0, new TableTitleDelegate(m_view));
    for (int column = 1; column <= 4; ++column)
        m_view->setItemDelegateForColumn(column, new TableTextDelegate(m_view));
    m_view->setItemDelegateForColumn(kStateColumn, new TableStateDelegate(m_view));
    m_view->setItemDelegateForColumn(kLastColumn, new TableStateDelegate(m_view));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);

    m_scrollBar = new CustomScrollBar(m_view);
    m_view->setVerticalScrollBar(m_scrollBar);
    // Connected after the view's own scrolling, so that the rows scrolled
    // into view have their state cells before the view is painted again.
    connect(m_scrollBar, &QScrollBar::valueChanged, this, &TableWidget::updateStateCells);
    m_view->viewport()->installEventFilter(this);

    connect(m_view, &QWidget::customContextMenuRequested, this, &TableWidget::onPopupMenu);
    connect(m_scrollBar, &CustomScrollBar::sSliderMoving, this, &TableWidget::onScrollSliderMoving);
    connect(m_scrollBar, &CustomScrollBar::visibilityChanged, this, &TableWidget::onScrollSliderVisible);

    // One timer serves the whole table, so a new click replaces a waiting one: a click on row 2
    // followed 100 ms later by one on row 7 reports row 7 only.
    m_clickTimer = new QTimer(this);
    m_clickTimer->setSingleShot(true);
    connect(m_clickTimer, &QTimer::timeout, this, [this] { onItemWidgetClicked(m_clickedRow, m_clickedColumn); });
    connect(m_view, &QTableWidget::cellClicked, this, [this](int row, int column) {
        m_clickedRow = row;
        m_clickedColumn = column;
        m_clickTimer->start(kClickDelayMs);
    });
    connect(m_view, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        m_clickTimer->stop();
        onCellDoubleClicked(row, column);
    });

    // A thumbnail decoded meanwhile shows at the next repaint.
    connect(CoverThumbnails::instance(), &CoverThumbnails::ready, m_view->viewport(),
            [viewport = m_view->viewport()]() { viewport->update(); });

    // The three timers below have interval 0 and fire once, on a later turn of the event loop. Any
    // number of starts before that turn lead to a single run, and user input is handled between
    // the runs.
    m_buildTimer = new QTimer(this);
    m_buildTimer->setSingleShot(true);
    m_buildTimer->setInterval(0);
    connect(m_buildTimer, &QTimer::timeout, this, &TableWidget::buildPendingRows);
    m_markTimer = new QTimer(this);
    m_markTimer->setSingleShot(true);
    m_markTimer->setInterval(0);
    connect(m_markTimer, &QTimer::timeout, this, &TableWidget::markPendingRows);
    m_cellTimer = new QTimer(this);
    m_cellTimer->setSingleShot(true);
    m_cellTimer->setInterval(0);
    connect(m_cellTimer, &QTimer::timeout, this, &TableWidget::updateStateCells);
}

TableWidget::~TableWidget()
{
    // ~QWidget hides the children once this object is a bare QWidget: the
    // scroll bar's reports and the viewport's events must not reach this
    // class then.
    disconnect(m_scrollBar, nullptr, this, nullptr);
    m_view->viewport()->removeEventFilter(this);
}

// Only puts the record into the store, and only while the store is below kMaxRecords; no row is
// made here. Rows come from addAllItemWidget or from paging.
void TableWidget::addItemWidget(ID3Info *id3)
{
    if (!id3)
        return;
    ID3DataManage *store = ID3DataManage::instance();
    if (store->size() < kMaxRecords)
        store->insertID3Item(id3);
}

void TableWidget::addAllItemWidget()
{
    // Stops the old timers before the ids are replaced, so that no queued turn works on rows of
    // the previous filling. The first batch is then built before this method returns.
    dropRowWork();
    {
        QMutexLocker locker(&m_rowsMutex);
        m_rows.clear();
    }
    m_view->setRowCount(0);
    m_cellIndexes.clear();
    m_pendingIds = ID3DataManage::instance()->getID3Map().keys().toVector();
    m_nextPending = 0;
    buildPendingRows();
}

// Builds one batch of rows and starts the timer again while ids remain. With 250 ids and, say, 100
// rows a turn, the turns end at 100, 200 and 250. Records are looked up only now, so an id that
// left the store since it was collected gets no row, and the table grows by the records found, not
// by the ids visited.
void TableWidget::buildPendingRows()
{
    ID3DataManage *store = ID3DataManage::instance();
    const int end = std::min(int(m_pendingIds.size()), m_nextPending + kRowsPerTurn);
    QVector<ID3Info *> records;
    for (int i = m_nextPending; i < end; ++i) {
        if (ID3Info *record = store->getID3Item(m_pendingIds[i]))
            records << record;
    }
    m_nextPending = end;
    int row = m_view->rowCount();
    m_view->setRowCount(row + records.size());
    for (ID3Info *record : qAsConst(records)) {
        fillRow(record, row);
        // The id was noted by loadingAllID3 or loadingIndexID3 before this row existed. fillRow
        // has just made its entry, so the mark can be applied and the note dropped.
        if (m_matchingIds.remove(record->id)) {
            QMutexLocker locker(&m_rowsMutex);
            setCellState(m_rows[record->id], StateMatching);
        }
        ++row;
    }
    updateStateCells();
    if (isBuildingRows())
        m_buildTimer->start();
    else
        stopBuildingRows();
}

void TableWidget::stopBuildingRows()
{
    m_buildTimer->stop();
    m_pendingIds.clear();
    m_nextPending = 0;
}

// Needed before all rows go at once: a build turn left running would append old ids to the emptied
// table, and ids left in m_matchingIds could mark rows built later. m_cellTimer may stay active,
// because updateStateCells does nothing for a table without rows.
void TableWidget::dropRowWork()
{
    stopBuildingRows();
    m_markTimer->stop();
    m_matchingIds.clear();
    m_checkedId = -1;
}

// The row must already exist, since fillRow ignores a row number outside the table.
void TableWidget::addNewItem(ID3Info *id3, int row)
{
    fillRow(id3, row);
    updateStateCells();
}

// The order of steps matters: releaseStateCell finds the old record through the id on the title
// item, so it must run before that item is replaced. It also takes the row lock itself, which is
// why this method locks only at the very end.
void TableWidget::fillRow(ID3Info *id3, int row)
{
    if (!id3 || row < 0 || row >= m_view->rowCount())
        return;
    // The row's cell widget goes with the record it showed.
    releaseStateCell(row);
    // The cells read the cover again from its file, which may have changed.
    CoverThumbnails::instance()->forget(id3->localCover);

    // The view owns these items and RowCells only points to them. The title item also carries id,
    // path, order and cover, so that the menu, paging and the delegates can work from the row
    // alone.
    RowCells cells;
    cells.title = new QTableWidgetItem(id3->title);
    cells.title->setData(OrderRole, id3->order);
    cells.title->setData(CoverRole, id3->localCover);
    cells.title->setData(IdRole, id3->id);
    cells.title->setData(PathRole, id3->path);
    m_view->setItem(row, 0, cells.title);
    cells.duration = new QTableWidgetItem(id3->duration);
    cells.artist = new QTableWidgetItem(id3->artist);
    cells.album = new QTableWidgetItem(id3->album);
    cells.genre = new QTableWidgetItem(id3->genre);
    m_view->setItem(row, 1, cells.duration);
    m_view->setItem(row, 2, cells.artist);
    m_view->setItem(row, 3, cells.album);
    m_view->setItem(row, 4, cells.genre);

    // The cell starts from the lyrics path, then shows the record's state;
    // its widget comes with updateStateCells.
    cells.record = id3;
    cells.failedNote = StateItemWidget::failedNoteOf(*id3);
    setCellState(cells, id3->hasLyrics() ? StateMatched : StateMissing);
    setCellState(cells, shownState(id3));

    m_view->setItem(row, kLastColumn, new QTableWidgetItem());

    QMutexLocker locker(&m_rowsMutex);
    m_rows.insert(id3->id, cells);
}

void TableWidget::updateItemWidget(ID3Info *id3, bool flag)
{
    if (!id3)
        return;
    // A row still to be built or marked "Matching" shows this report.
    m_matchingIds.remove(id3->id);
    // Asked before the row map is locked: no store call under that lock.
    const ID3_MATCHSA_STATE state = flag ? (id3->hasLyrics() ? StateWritten : StateMissing) : shownState(id3);
    const QString failedNote = StateItemWidget::failedNoteOf(*id3);
    QMutexLocker locker(&m_rowsMutex);
    const auto found = m_rows.find(id3->id);
    // A record still waiting for its row needs nothing more, as fillRow reads its current fields
    // when the row is built.
    if (found == m_rows.end())
        return;
    RowCells &cells = found.value();
    cells.title->setText(id3->title);
    cells.title->setData(OrderRole, id3->order);
    cells.title->setData(CoverRole, id3->localCover);
    cells.title->setData(PathRole, id3->path);
    cells.artist->setText(id3->artist);
    cells.album->setText(id3->album);
    cells.genre->setText(id3->genre);
    cells.failedNote = failedNote;
    if (cells.state)
        cells.state->setFailedNote(failedNote);
    setCellState(cells, state);
}

ID3_MATCHSA_STATE TableWidget::shownState(const ID3Info *id3)
{
    // Lyrics found or saved are not the row's tick before they are in the
    // file: the row shows the file still being worked on.
    if (ID3DataManage::instance()->isWritePending(id3->id))
        return StateMatching;
    return id3->state;
}

void TableWidget::deletedRow(int row)
{
    if (row < 0 || row >= m_view->rowCount())
        return;
    // The id must be read, and the state cell released, while the title item still exists, because
    // both find the record through it. The record itself stays in the store; removing it is up to
    // the caller.
    const int id = idOfRow(row);
    releaseStateCell(row);
    for (int column = 0; column <= 4; ++column)
        delete m_view->takeItem(row, column);
    m_view->removeRow(row);
    {
        QMutexLocker locker(&m_rowsMutex);
        m_rows.remove(id);
    }
    // The rows moving into view come from the margin, which has its widgets
    // made: a removal (or the many of a clear) makes the others afterwards.
    m_cellTimer->start();
}

// Empties the view and the row map but leaves the records in the store.
void TableWidget::clearTabel()
{
    dropRowWork();
    QMutexLocker locker(&m_rowsMutex);
    m_rows.clear();
    m_view->setRowCount(0);
    m_cellIndexes.clear();
}

int TableWidget::tableCount() const
{
    return m_view->rowCount();
}

void TableWidget::loadingAllID3()
{
    QVector<int> ids;
    {
        QMutexLocker locker(&m_rowsMutex);
        ids = m_rows.keys().toVector();
    }
    // Ids from m_nextPending on have no row yet. They are noted as well, and buildPendingRows
    // marks them when their rows are made.
    ids += m_pendingIds.mid(m_nextPending);
    ID3DataManage *store = ID3DataManage::instance();
    for (int id : qAsConst(ids)) {
        const ID3Info *record = store->getID3Item(id);
        if (record && (record->state == StateMissing || record->state == StateFailed))
            m_matchingIds.insert(id);
    }
    // Starting again from id 0 lets a call made during a running pass reach rows that pass has
    // already gone by.
    m_markFrom = 0;
    m_markTimer->stop();
    markPendingRows();
}

bool TableWidget::isMarkingRows() const
{
    return m_markTimer->isActive();
}

// Visits at most kMarksPerTurn rows in order of id, counting rows looked at and not only those
// marked, so that a turn stays short. The place to go on is kept as an id and not as an iterator,
// since the map may change between turns: if id 120 is next and its row is removed, lowerBound
// continues with the following id.
void TableWidget::markPendingRows()
{
    bool rowsLeft = false;
    {
        QMutexLocker locker(&m_rowsMutex);
        auto it = m_rows.lowerBound(m_markFrom);
        for (int seen = 0; it != m_rows.end() && seen < kMarksPerTurn; ++it, ++seen) {
            if (m_matchingIds.remove(it.key()))
                setCellState(it.value(), StateMatching);
        }
        rowsLeft = it != m_rows.end();
        if (rowsLeft)
            m_markFrom = it.key();
    }
    // Ids left over are those of rows still to be built.
    if (rowsLeft && !m_matchingIds.isEmpty())
        m_markTimer->start();
}

// A row already built changes at once; an id still waiting is noted for buildPendingRows. The
// search starts at m_nextPending, so an id whose turn has passed without a row is ignored.
void TableWidget::loadingIndexID3(int id)
{
    QMutexLocker locker(&m_rowsMutex);
    const auto found = m_rows.find(id);
    if (found != m_rows.end())
        setCellState(found.value(), StateMatching);
    else if (isBuildingRows() && m_pendingIds.indexOf(id, m_nextPending) >= 0)
        m_matchingIds.insert(id);
}

// Closes the gap after a removal and expects the removed row to be gone already. With orders 1, 2,
// 4, 5 left and order 3 given, 4 becomes 3 and 5 becomes 4. Numbers are handed out from top to
// bottom, and the store then gets the same starting order.
void TableWidget::resetOrder(int order)
{
    int next = order;
    for (int row = 0; row < m_view->rowCount(); ++row) {
        QTableWidgetItem *item = m_view->item(row, 0);
        if (item && item->data(OrderRole).toInt() > order)
            item->setData(OrderRole, next++);
    }
    ID3DataManage::instance()->resetOrder(order);
}

// Selecting a row from code emits no cellClicked, so the click handler is called directly and
// without the delay.
void TableWidget::selectItemIndex(int row)
{
    m_view->selectRow(row);
    onItemWidgetClicked(row, 0);
}

void TableWidget::setColumnWidthsByRatio(bool scrollBarShown)
{
    const QVector<int> widths = columnWidths(m_view->viewport()->width(), scrollBarShown);
    QHeaderView *header = m_view->horizontalHeader();
    for (int column = 0; column < widths.size(); ++column) {
        // A section in stretch mode cannot be resized from code, so the mode is set before the
        // width.
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        m_view->setColumnWidth(column, widths[column]);
    }
    header->setStretchLastSection(true);
}

// Moves the window of rows down by one record, and only when row kWindowRows - 1 is filled. With a
// full window of 100 rows, row 0 goes, the old row 99 becomes 98, and the next record fills the
// new row 99. The neighbour is looked up before anything is removed, so a return of -1 means an
// unchanged table.
int TableWidget::loadNextItemWidget()
{
    const int lastRow = kWindowRows - 1;
    if (!m_view->item(lastRow, 0))
        return -1;
    ID3Info *next = ID3DataManage::instance()->getNextItem(idOfRow(lastRow));
    if (!next)
        return -1;
    deletedRow(0);
    m_view->setRowCount(kWindowRows);
    addNewItem(next, lastRow);
    return 0;
}

int TableWidget::loadPreItemWidget()
{
    if (!m_view->item(0, 0))
        return -1;
    ID3Info *previous = ID3DataManage::instance()->getPreItem(idOfRow(0));
    if (!previous)
        return -1;
    deletedRow(kWindowRows - 1);
    m_view->setRowCount(kWindowRows);
    m_view->insertRow(0);
    addNewItem(previous, 0);
    return 0;
}

// After a mouse click this runs from the timer, so the row may be gone by now; recordOfRow then
// returns null and no signal is sent.
void TableWidget::onItemWidgetClicked(int row, int column)
{
    Q_UNUSED(column)
    markCheckedRow(row);
    if (ID3Info *record = recordOfRow(row))
        emit selectItem(record);
}

void TableWidget::onCellDoubleClicked(int row, int column)
{
    Q_UNUSED(column)
    markCheckedRow(row);
    if (ID3Info *record = recordOfRow(row))
        emit sDoubleClickedItem(record);
}

void TableWidget::onScrollSliderMoving()
{
    pageAtScrollEnd();
}

void TableWidget::onScrollSliderVisible(bool show)
{
    // The widths are derived from the viewport's width, which changes as the bar comes or goes;
    // the delay gives the view time to lay itself out first.
    QTimer::singleShot(kRelayoutDelayMs, this, [this, show] { setColumnWidthsByRatio(show); });
}

void TableWidget::onPopupMenu(QPoint pos)
{
    const QPoint cursor = QCursor::pos();
    QTableWidgetItem *item = m_view->itemAt(pos);
    if (!item)
        return;
    // The menu acts on the row as it stands when an entry is chosen; a row
    // removed meanwhile leaves the menu nothing to act on.
    const QPersistentModelIndex index(m_view->model()->index(item->row(), 0));
    auto rowOfMenu = [index] { return index.isValid() ? index.row() : -1; };

    auto *menu = new ListWidgetMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->move(cursor.x(), cursor.y() - 20);
    menu->show();
    menu->setFocus();

    connect(menu, &ListWidgetMenu::sMenuOpenFile, this, [this, rowOfMenu] {
        // For a removed row rowOfMenu() gives -1, for which item() returns null, so the path stays
        // empty.
        const QTableWidgetItem *title = m_view->item(rowOfMenu(), 0);
        const QString path = title ? title->data(PathRole).toString() : QString();
        if (!path.isEmpty())
            open_file_folder_and_select_file(path);
    });
    connect(menu, &ListWidgetMenu::sMenuDelete, this, [this, rowOfMenu] {
        const int row = rowOfMenu();
        const QTableWidgetItem *title = m_view->item(row, 0);
        if (!title || !recordOfRow(row))
            return;
        // Order and id are copied first because deletedRow destroys the title item that holds
        // them. The renumbering comes last, when both the row and the record are gone.
        const int order = title->data(OrderRole).toInt();
        const int id = title->data(IdRole).toInt();
        deletedRow(row);
        ID3DataManage::instance()->removeID3Item(id);
        resetOrder(order);
        const int current = m_view->currentRow();
        emit songCountChange(current >= 0 ? idOfRow(current) : -1);
    });
    connect(menu, &ListWidgetMenu::sMenuPlay, this, [this, rowOfMenu] {
        if (ID3Info *record = recordOfRow(rowOfMenu()))
            emit sDoubleClickedItem(record);
    });
    connect(menu, &ListWidgetMenu::sMenuAddToList, this, [this, rowOfMenu] {
        if (ID3Info *record = recordOfRow(rowOfMenu()))
            emit sAddPlayList(record);
    });
    connect(menu, &ListWidgetMenu::sMenuClear, this, [this] {
        dropRowWork();
        // Goes from the last row to the first, as each removal shifts the rows below it. The rows
        // go before the records, so that no row is left to look up a record already cleared.
        for (int row = m_view->rowCount() - 1; row >= 0; --row) {
            if (m_view->item(row, 0))
                deletedRow(row);
        }
        ID3DataManage::instance()->clearAll();
        emit songCountChange(-1);
    });
}

void TableWidget::showEvent(QShowEvent *event)
{
    setColumnWidthsByRatio(false);
    QWidget::showEvent(event);
}

void TableWidget::resizeEvent(QResizeEvent *event)
{
    setColumnWidthsByRatio(false);
    QWidget::resizeEvent(event);
}

void TableWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag must be accepted on entering, or its move and drop events never arrive; the same test
    // for URLs serves both.
    dragMoveEvent(event);
}

// Anything that carries URLs (files, folders) is welcome; the receiver of
// the drop picks the audio files out.
void TableWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TableWidget::dropEvent(QDropEvent *event)
{
    // The event exists only during this call, so a receiver has to read it through a direct
    // connection.
    emit sFileDropped(event);
}

bool TableWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Rows come into view as the viewport grows or is first shown; the
    // style applied at the first show may change the row height, hence the
    // second look on the next turn.
    if (watched == m_view->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        updateStateCells();
        m_cellTimer->start();
        return false;
    }
    // A wheel event reaches the view itself only when its scrolling did not
    // take it, that is at either end of the scroll range.
    if (watched == m_view && event->type() == QEvent::Wheel) {
        pageAtScrollEnd();
        // Reports the wheel event as handled, so it does not travel on to the parent widgets.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

ID3Info *TableWidget::recordOfRow(int row) const
{
    if (!m_view->item(row, 0))
        return nullptr;
    return ID3DataManage::instance()->getID3Item(idOfRow(row));
}

// The value -1 means "no row"; m_checkedId and songCountChange use it in the same sense.
int TableWidget::idOfRow(int row) const
{
    const QTableWidgetItem *title = m_view->item(row, 0);
    return title ? title->data(IdRole).toInt() : -1;
}

// Drops the state widgets far from the view, then makes those missing near it. With rows 20 to 39
// visible and a margin of 10, rows 10 to 49 get widgets. kCellKeepRows must not be smaller than
// kCellMarginRows, or a pass would release widgets and make them again at once. In an empty table
// last stays -1 and neither loop finds a row.
void TableWidget::updateStateCells()
{
    m_cellTimer->stop();
    const int count = m_view->rowCount();
    int first = 0;
    int last = -1;
    if (count > 0) {
        first = std::max(0, m_view->rowAt(0));
        // rowAt gives -1 when the rows end above the bottom of the viewport; the last row then
        // counts as the last visible one.
        last = m_view->rowAt(m_view->viewport()->height() - 1);
        if (last < 0)
            last = count - 1;
    }
    // Persistent indexes follow their rows as others are inserted or removed, so no row numbers
    // need correcting here.
    QVector<QPersistentModelIndex> kept;
    kept.reserve(m_cellIndexes.size());
    for (const QPersistentModelIndex &index : qAsConst(m_cellIndexes)) {
        // A row removed or filled again took its widget with it.
        if (!index.isValid() || !m_view->cellWidget(index.row(), kStateColumn))
            continue;
        if (index.row() < first - kCellKeepRows || index.row() > last + kCellKeepRows)
            releaseStateCell(index.row());
        else
            kept << index;
    }
    m_cellIndexes = kept;
    const int to = std::min(count - 1, last + kCellMarginRows);
    for (int row = std::max(0, first - kCellMarginRows); row <= to; ++row) {
        if (!m_view->cellWidget(row, kStateColumn))
            makeStateCell(row);
    }
}

// Works on a copy of the row's entry, so that the store can be asked without holding the lock.
// setID3 applies the record's own state, so the state kept for the row has to be set after it.
void TableWidget::makeStateCell(int row)
{
    const int id = idOfRow(row);
    RowCells cells;
    {
        QMutexLocker locker(&m_rowsMutex);
        const auto found = m_rows.constFind(id);
        if (found == m_rows.constEnd())
            return;
        cells = found.value();
    }
    auto *cell = new StateItemWidget(m_view);
    cell->setChecked(cells.checked);
    cell->setFailedNote(cells.failedNote);
    // A record the store no longer holds may already be freed: the cell
    // then offers no retry, as the store would refuse it anyway.
    if (cells.record && ID3DataManage::instance()->getID3Item(id) == cells.record)
        cell->setID3(cells.record);
    // The picture goes first because a state without an icon of its own leaves the label
    // unchanged; the cell then shows the last real picture while currentState() returns the other
    // value.
    cell->setCurrentState(cells.picture);
    if (cells.cellState != cells.picture)
        cell->setCurrentState(cells.cellState);
    m_view->setCellWidget(row, kStateColumn, cell);
    {
        QMutexLocker locker(&m_rowsMutex);
        m_rows[id].state = cell;
    }
    m_cellIndexes << QPersistentModelIndex(m_view->model()->index(row, kStateColumn));
}

void TableWidget::releaseStateCell(int row)
{
    auto *cell = qobject_cast<StateItemWidget *>(m_view->cellWidget(row, kStateColumn));
    if (!cell)
        return;
    {
        QMutexLocker locker(&m_rowsMutex);
        const auto found = m_rows.find(idOfRow(row));
        if (found != m_rows.end() && found.value().state == cell) {
            // The pointer is cleared first, so that setCellState changes only the entry. The state
            // is read from the widget because a retry click sets "Matching" there without telling
            // the entry.
            found.value().state = nullptr;
            setCellState(found.value(), cell->currentState());
        }
    }
    m_view->removeCellWidget(row, kStateColumn);
    // Deletion waits for a later turn, so that a call begun by the cell's own click could still
    // finish; until then the cell must not be visible.
    cell->hide();
    cell->deleteLater();
}

// Stores the state for a widget made later and passes it to the present one. picture follows only
// values from StateHandled to StateFailed: for a row with lyrics whose record has state 6,
// cellState becomes 6 while picture stays StateMatched.
void TableWidget::setCellState(RowCells &cells, ID3_MATCHSA_STATE state)
{
    cells.cellState = state;
    if (state >= StateHandled && state <= StateFailed)
        cells.picture = state;
    if (cells.state)
        cells.state->setCurrentState(state);
}

void TableWidget::setCellChecked(RowCells &cells, bool checked)
{
    cells.checked = checked;
    if (cells.state)
        cells.state->setChecked(checked);
}

void TableWidget::markCheckedRow(int row)
{
    // Only the rows that change are touched: a table may hold thousands.
    const int id = idOfRow(row);
    // After row A, a click on row B unchecks A and checks B; a second click on B changes nothing.
    // A row without a title item has id -1, so the old mark is removed and none is set.
    QMutexLocker locker(&m_rowsMutex);
    if (m_checkedId != id) {
        const auto before = m_rows.find(m_checkedId);
        if (before != m_rows.end())
            setCellChecked(before.value(), false);
    }
    const auto now = m_rows.find(id);
    if (now != m_rows.end() && !now.value().checked)
        setCellChecked(now.value(), true);
    m_checkedId = now != m_rows.end() ? id : -1;
}

// If everything fits the view, minimum and maximum are equal and the value matches both; the
// maximum is tested first, so such a table pages forward only.
void TableWidget::pageAtScrollEnd()
{
    if (m_scrollBar->value() == m_scrollBar->maximum())
        loadNextItemWidget();
    else if (m_scrollBar->value() == m_scrollBar->minimum())
        loadPreItemWidget();
}
