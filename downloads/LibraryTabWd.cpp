/*
 * Keeps the two list widgets of a library tab, one for all its records and one for the matches of
 * a title search, in step with one LibraryRecords. Model signals, scroll signals, typed text and
 * row actions arrive as slots, which change or query m_records, add or remove rows through
 * DownloadedRows and report the count. m_bSearching picks the page on show and the number
 * reported. m_listsGrow picks between rows made together with their widget and bare rows that
 * RowWidgetWindow gives widgets to. setForm has to run before any slot that touches a list, and
 * letListsGrow before setForm.
 */
#include "downloads/LibraryTabWd.h"

#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "core/StoragePath.h"
#include "downloads/DownloadBaseListWidget.h"
#include "downloads/DownloadedOperateWd.h"
#include "downloads/DownloadedRows.h"
#include "downloads/NoFilesYet.h"
#include "downloads/RecordListItem.h"
#include "downloads/RowWidgetWindow.h"
#include "engine/DataManage.h"
#include "engine/Playlist.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>

LibraryTabWd::LibraryTabWd(FILE_TYPE fileType, int LibraryItem::*position, int LibraryItem::*searchPosition,
                           bool withAddPlaylist, int window, QWidget *parent)
    : QWidget(parent)
    , m_records(position, searchPosition)
    , m_fileType(fileType)
    , m_countType(fileType)
    , m_withAddPlaylist(withAddPlaylist)
    , m_nShowCount(window)
{
}

// Defined here because the header only forward-declares RowWidgetWindow, and the unique_ptr
// members need the complete type to delete it.
LibraryTabWd::~LibraryTabWd() = default;

void LibraryTabWd::reportCountAs(int countType)
{
    m_countType = countType;
}

void LibraryTabWd::letListsGrow()
{
    // setForm reads this once to build the two RowWidgetWindow objects, while each insertion reads
    // it again. Set after setForm, it would give rows that no window supplies with widgets.
    m_listsGrow = true;
}

void LibraryTabWd::followPlayer()
{
    // Call it once per tab: these are plain connections, so a second call would run each slot
    // twice per signal.
    DataManage *model = DataManage::Instance();
    connect(model, &DataManage::sChangeFileState, this, &LibraryTabWd::onChangeFileState);
    connect(model, &DataManage::sPlayMusic, this, &LibraryTabWd::onPlayMusic);
    connect(Playlist::Instance(), &Playlist::sAlreadyInPlaylist, this, &LibraryTabWd::onAlreadyInPlaylist);
}

void LibraryTabWd::setForm(const Form &form, const QString &spareTimerName)
{
    m_form = form;

    // Both overlays are made before any signal is connected, since the slots use them without a
    // null check. They are hidden at once because a child widget would otherwise appear together
    // with its parent.
    m_notFindLabel = new QLabel(this);
    m_notFindLabel->setObjectName(QStringLiteral("notFoundLabel"));
    m_notFindLabel->setTextFormat(Qt::RichText);
    m_notFindLabel->hide();
    m_noFilesYet = new NoFilesYet(this);
    m_noFilesYet->hide();
    m_noFilesYet->initGoHome();

    m_form.emptyAllBtn->setStyleSheet(DownloadedRows::topBarButtonStyle(QStringLiteral("delete")));
    m_form.openFolderBtn->setStyleSheet(DownloadedRows::topBarButtonStyle(QStringLiteral("open_folder")));
    showTopBarTips();

    DownloadBaseListWidget *list = m_form.list;
    // With per-pixel scrolling the scroll bar counts pixels, so the single step of 12 below means
    // twelve pixels, not twelve rows.
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->verticalScrollBar()->setSingleStep(12);
    // Appended to the sheet the list already has, because setStyleSheet replaces the whole text
    // and the form's own rules would be lost.
    list->setStyleSheet(list->styleSheet() + QStringLiteral("QListWidget::item{ margin-right: 20px;}"));
    m_form.searchEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    showClearSearchBtn(false);

    // A search keeps the row widgets of rows it no longer needs for the next.
    m_spareTimer.setObjectName(spareTimerName);
    DownloadedRows::keepSpareRows(
        m_form.searchList, &m_spareTimer, this, [this] { return m_nShowCount; }, m_withAddPlaylist);
    if (m_listsGrow) {
        // The make callback connects a widget once; the fill callback only writes a record into
        // it, so a widget that is given another record is not connected a second time. `search` is
        // captured by value because the callbacks outlive this loop.
        for (const bool search : {false, true}) {
            auto rows = std::make_unique<RowWidgetWindow>(
                listOf(search), m_nShowCount,
                [this](RecordListItem *row) {
                    auto *widget = new DownloadedOperateWd(row->fileId(), row, this);
                    DownloadedRows::connectRow(widget, this, m_withAddPlaylist);
                    return widget;
                },
                [this, search](DownloadedOperateWd *widget, const LibraryItemPtr &record) {
                    fillRow(widget, record, search);
                });
            (search ? m_searchRows : m_listRows) = std::move(rows);
        }
    }
    // Both lists share the same two slots; onScrollEnd tells them apart by the sender.
    for (DownloadBaseListWidget *each : {m_form.list, m_form.searchList}) {
        connect(each, &DownloadBaseListWidget::sScrollBarMax, this, &LibraryTabWd::onScrollBarMax);
        connect(each, &DownloadBaseListWidget::sScrollBarMin, this, &LibraryTabWd::onScrollBarMin);
    }
    connect(m_form.openFolderBtn, &QPushButton::clicked, this, &LibraryTabWd::onOpenfolderClicked);
    connect(m_form.emptyAllBtn, &QPushButton::clicked, this, &LibraryTabWd::onEmptyallClicked);
    connect(m_form.searchEdit, &QLineEdit::textChanged, this, &LibraryTabWd::onSearchEditChanged);
    // Connected after onSearchEditChanged on purpose of order: Qt runs direct connections in the
    // order they were made, so the tab's own search is done when sSearchTextChanged goes out.
    connect(m_form.searchEdit, &QLineEdit::textChanged, this, &LibraryTabWd::sSearchTextChanged);
    connect(m_form.clearSearchBtn, &QPushButton::clicked, this, &LibraryTabWd::onClearSearchBtnClicked);

    DataManage *model = DataManage::Instance();
    connect(model, &DataManage::sArchivesLibraryItem, this, &LibraryTabWd::onArchivesLibraryItem);
    connect(model, &DataManage::sRemoveLibraryItem, this, &LibraryTabWd::onDbRemoveLibraryItem);
    connect(model, &DataManage::sRemoveLibraryItems, this, &LibraryTabWd::onRemoveLibraryItems);
    connect(StoragePath::Instance(), &StoragePath::sUseLocation, this, &LibraryTabWd::onUseLocation);
}

QString LibraryTabWd::tabText(const char *text) const
{
    // metaObject() is virtual, so the class name is that of the derived tab and its translation
    // context is searched. tr() would look under LibraryTabWd instead.
    return QCoreApplication::translate(metaObject()->className(), text);
}

void LibraryTabWd::showTopBarTips(int wraps)
{
    QString deleteAll = tabText("Delete All");
    QString openFolder = tabText("Open File Location");
    // Each pass wraps the result of the one before, so 2 gives format(format(text)) and 0 leaves
    // the plain translation. The lookup comes first because the unwrapped text is the translation
    // key.
    for (int i = 0; i < wraps; ++i) {
        deleteAll = format_tooltip_text(deleteAll);
        openFolder = format_tooltip_text(openFolder);
    }
    m_form.emptyAllBtn->setToolTip(deleteAll);
    m_form.openFolderBtn->setToolTip(openFolder);
}

// ---------------------------------------------------------------------------
// Records and rows

void LibraryTabWd::takeRecords(const QList<LibraryItemPtr> &records)
{
    m_records.take(records, m_bSearching);
    resetLibraryItemVecIndex();
}

void LibraryTabWd::setLibraryRecords(const QList<LibraryItemPtr> &records)
{
    m_records.set(records, m_bSearching);
    resetLibraryItemVecIndex();
    reportCount();
}

bool LibraryTabWd::addWindowRows(int rows)
{
    return DownloadedRows::fillWindow(m_form.list, m_records.records(), m_nShowCount, rows,
                                      [this](const LibraryItemPtr &record) {
                                          insertLibraryItem(record, false, false, false);
                                      });
}

bool LibraryTabWd::indexTitles(int records)
{
    return m_records.fold(records);
}

void LibraryTabWd::loadDbLibraryItemVec(const QList<LibraryItemPtr> &records)
{
    takeRecords(records);
    // mid() stops at the end of the list: with 3 records and a window of 20 it yields 3, and with
    // no records the loop does not run.
    const QList<LibraryItemPtr> window = m_records.records().mid(0, m_nShowCount);
    for (const LibraryItemPtr &record : window)
        insertLibraryItem(record, false, false, false);
    // Needed although showRecord reports for each row: an empty load makes no row, and a growing
    // list reports nothing on insertion.
    reportCount();
}

LibraryItemPtr LibraryTabWd::getFreeLibraryItem(bool top, bool search)
{
    // An override that also needs the file id of the end row can call neighbourOf itself; here it
    // is not wanted.
    return neighbourOf(top, search, nullptr);
}

LibraryItemPtr LibraryTabWd::neighbourOf(bool top, bool search, int *endRowFileId)
{
    return search ? m_records.matchNeighbour(m_form.searchList, top, endRowFileId)
                  : m_records.neighbour(m_form.list, top, endRowFileId);
}

void LibraryTabWd::insertLibraryItem(const LibraryItemPtr &item, bool search, bool atTop, bool scrollTo)
{
    if (!item)
        return;
    if (m_listsGrow) {
        // The row's widget comes with the window of the rows that show; a
        // growing list's rows change no count.
        DownloadBaseListWidget *list = listOf(search);
        QListWidgetItem *row = DownloadedRows::insertListItem(list, atTop, item);
        m_notFindLabel->hide();
        if (scrollTo)
            list->scrollToItem(row, QAbstractItemView::EnsureVisible);
        return;
    }
    showRecord(DownloadedRows::insert(listOf(search), item, atTop, m_nShowCount, this), item, search, scrollTo);
}

void LibraryTabWd::insertRowAt(const LibraryItemPtr &item, bool search, int place)
{
    if (m_listsGrow) {
        DownloadedRows::insertListItemAt(listOf(search), place, item);
        m_notFindLabel->hide();
        return;
    }
    // `item` is dereferenced without a check, unlike in insertLibraryItem, so callers must pass a
    // real record.
    showRecord(new DownloadedOperateWd(item->fileId, DownloadedRows::insertListItemAt(listOf(search), place, item),
                                       this),
               item, search, false);
}

void LibraryTabWd::showRecord(DownloadedOperateWd *row, const LibraryItemPtr &item, bool search, bool scrollTo)
{
    DownloadBaseListWidget *list = listOf(search);
    fillRow(row, item, search);
    DownloadedRows::place(list, row);
    DownloadedRows::connectRow(row, this, m_withAddPlaylist);

    m_notFindLabel->hide();
    // Goes out once per row made, so loading 20 records into an empty window of 20 emits the same
    // count 21 times, the load's own report included. Receivers have to cope with repeats.
    reportCount();
    if (scrollTo)
        list->scrollToItem(row->listItem(), QAbstractItemView::EnsureVisible);
}

void LibraryTabWd::onScrollEnd(bool top)
{
    // sender() is set only while a signal of that object is being handled. A direct call of
    // onScrollBarMax or onScrollBarMin therefore counts as the main list.
    const bool search = sender() == m_form.searchList;
    // Null at the end of the records or matches, and then the list stays as it is.
    if (const LibraryItemPtr record = getFreeLibraryItem(top, search))
        insertLibraryItem(record, search, top, true);
}

void LibraryTabWd::onScrollBarMax()
{
    onScrollEnd(false);
}

void LibraryTabWd::onScrollBarMin()
{
    onScrollEnd(true);
}

void LibraryTabWd::addFreeItem(bool search)
{
    // The record after the window is preferred, the one before it is the fallback. Say ten records
    // and a window of three on places 7 to 9: once one of them is gone, the other two stand at 7
    // and 8 of nine records, nothing follows, and the record at place 6 goes in at the top. With
    // neither neighbour the window stays short.
    if (const LibraryItemPtr after = getFreeLibraryItem(false, search)) {
        insertLibraryItem(after, search, false, false);
        return;
    }
    if (const LibraryItemPtr before = getFreeLibraryItem(true, search))
        insertLibraryItem(before, search, true, false);
}

void LibraryTabWd::resetLibraryItemVecIndex()
{
    // Only the main list: places among the matches are written by a search, not by a change of the
    // records.
    m_records.showPositions(m_form.list);
}

int LibraryTabWd::removeLibraryItemInVec(int fileId)
{
    // The record leaves the matches too.
    return m_records.removeOne(fileId);
}

void LibraryTabWd::deleteListItem(int row, bool search)
{
    DownloadedRows::removeRow(listOf(search), row);
}

// ---------------------------------------------------------------------------
// The model's signals

void LibraryTabWd::onArchivesLibraryItem(LibraryItemPtr item)
{
    // The null test has to come first, as the other two dereference the item.
    if (!item || item->isDownloading() || !holds(*item))
        return;
    recordArchived(item);
    // Not one of the matches: the search shows it after the next text.
    m_records.prepend(item);
    reportCount();
    // A full window shows the new record once the user scrolls to the top.
    if (m_form.list->count() < m_nShowCount) {
        // Asks for the neighbour above the first row instead of inserting `item`, since the window
        // may have slid down. If its first row is not the second record now, the record that
        // belongs above it is another one, and inserting `item` there would break the order.
        if (const LibraryItemPtr record = getFreeLibraryItem(true, false))
            insertLibraryItem(record, false, true, false);
    }
    // Prepending moved every older record one place down, so the rows that were already there need
    // their numbers again.
    resetLibraryItemVecIndex();
}

void LibraryTabWd::onDbRemoveLibraryItem(LibraryItemPtr item)
{
    if (!item)
        return;
    recordRemoved(item);
    // Must come before the refills below. With rows A, B, C and C leaving, the record after B
    // would still be C, and addFreeItem would put the removed record back.
    removeLibraryItemInVec(item->fileId);
    // Each list that lost a row takes the next record of its own source.
    if (DownloadedRows::removeLastRowOf(m_form.searchList, item->fileId))
        addFreeItem(true);
    if (DownloadedRows::removeLastRowOf(m_form.list, item->fileId))
        addFreeItem(false);
    resetLibraryItemVecIndex();
    reportCount();
    // Checked after the refill, which may have brought in another match, and after any new row has
    // hidden the label.
    if (m_bSearching && m_form.searchList->count() == 0)
        showCouldNotFindText(true, m_searchText);
}

void LibraryTabWd::onRemoveLibraryItems(QVector<int> fileIds)
{
    // One pass over each list, the records, their titles and the matches.
    const QVector<int> ids = DownloadedRows::sortedIds(fileIds);
    // The rows can go before the records here because this body does not refill;
    // onDbRemoveLibraryItem does, and needs the opposite order.
    removeListItemFunc(m_form.list, ids, false);
    removeListItemFunc(m_form.searchList, ids, true);
    m_records.removeMany(ids);
    // The hook gets the ids as the model sent them; the sorted copy is for the removals above.
    recordsRemoved(fileIds);
    resetLibraryItemVecIndex();
    reportCount();
}

void LibraryTabWd::removeListItemFunc(DownloadBaseListWidget *list, const QVector<int> &sortedIds, bool search)
{
    Q_UNUSED(search)
    DownloadedRows::removeRowsOf(list, sortedIds);
}

void LibraryTabWd::recordArchived(const LibraryItemPtr &item)
{
    Q_UNUSED(item)
}

void LibraryTabWd::recordRemoved(const LibraryItemPtr &item)
{
    Q_UNUSED(item)
}

void LibraryTabWd::recordsRemoved(const QVector<int> &fileIds)
{
    Q_UNUSED(fileIds)
}

void LibraryTabWd::reportCount()
{
    int count = 0;
    // During a search, 0 means no match rather than an empty library, so the panel and the top bar
    // are left alone: 40 records without a match emit 0 and the panel stays hidden. Leaving the
    // search reports again, which brings both up to date with records that came or went meanwhile.
    if (m_bSearching) {
        count = m_records.matchCount();
    } else {
        count = m_records.size();
        m_noFilesYet->setVisible(count == 0);
        m_form.topBar->setEnabled(count != 0);
    }
    emit sUpdateTableWidgetCount(m_countType, count);
    countReported(count);
}

void LibraryTabWd::countReported(int count)
{
    Q_UNUSED(count)
}

void LibraryTabWd::onUseLocation(int locationId, const QString &location)
{
    // The rows keep the full paths of their records.
    Q_UNUSED(locationId)
    Q_UNUSED(location)
}

void LibraryTabWd::onNotNewFile(LibraryItem *item)
{
    // The signal reaches the tab for records of other kinds as well; holds() filters those out.
    if (item && holds(*item))
        DownloadedRows::clearNewMark(m_form.list, item->fileId);
}

void LibraryTabWd::onChangeFileState(int fileId, FILE_STATE fileState)
{
    Q_UNUSED(fileState)
    DownloadedRows::refreshNewMark(m_form.list, fileId);
}

void LibraryTabWd::onPlayMusic(int fileId)
{
    DownloadedRows::selectLastRowOf(m_form.list, fileId);
}

void LibraryTabWd::onAlreadyInPlaylist(int fileId)
{
    Q_UNUSED(fileId)
    DownloadedRows::showAlreadyInPlaylist(this, tabText("This song is already in your playlist."));
}

// ---------------------------------------------------------------------------
// Row actions

void LibraryTabWd::onOpenFileLocation(int fileId)
{
    DownloadedRows::openFileLocation(fileId);
}

void LibraryTabWd::onCopyLink(int fileId)
{
    DownloadedRows::copyLink(fileId);
}

void LibraryTabWd::onOpenLinkInBrowser(int fileId)
{
    DownloadedRows::openLinkInBrowser(fileId);
}

void LibraryTabWd::removeRecordAndRefill(int fileId)
{
    // The model's removal signal has taken the row out and refilled by the
    // time removeLibrary returns; one more refill moves the window on.
    if (DownloadedRows::removeRecord(fileId))
        addFreeItem(m_bSearching);
}

void LibraryTabWd::openRecord(int fileId)
{
    const LibraryItemPtr record = DownloadedRows::seenRecord(fileId);
    if (!record)
        return;
    DownloadedRows::reportPlayEvent();
    open_file(record->filePath);
}

void LibraryTabWd::playRecord(int fileId)
{
    const LibraryItemPtr record = DownloadedRows::seenRecord(fileId);
    if (!record)
        return;
    DownloadedRows::reportPlayEvent();
    // Passes the state on through the model, so that it reaches more than the record seenRecord
    // returned.
    DataManage::Instance()->changeFileState(fileId, FILE_STATE_SEEN);
    if (record->isMusic())
        Playlist::Instance()->playMusic(fileId, 1);
    else
        open_file(record->filePath);
}

void LibraryTabWd::openRecordAndMarkSeen(int fileId)
{
    // A plain lookup instead of seenRecord, because here the state changes only after the file has
    // been handed to open_file.
    const LibraryItemPtr record = DataManage::Instance()->getLibraryItemPtr(fileId, false);
    if (!record)
        return;
    DownloadedRows::reportPlayEvent();
    open_file(record->filePath);
    DataManage::Instance()->changeFileState(fileId, FILE_STATE_SEEN);
}

bool LibraryTabWd::noRowShows() const
{
    return DownloadedRows::noRowVisible(m_form.list);
}

void LibraryTabWd::onClickedItem(int fileId)
{
    const LibraryItemPtr record = DownloadedRows::seenRecord(fileId);
    if (!record)
        return;
    markListedSeen(fileId);
    // `record` holds its reference until the emit returns, so directly connected receivers can use
    // the raw pointer during the call but must not keep it.
    emit sNotNewFile(record.data());
}

void LibraryTabWd::markListedSeen(int fileId)
{
    Q_UNUSED(fileId)
}

void LibraryTabWd::onRightClickedItem(int fileId)
{
    // Called only for its effect of marking the record seen; the returned record is not needed.
    DownloadedRows::seenRecord(fileId);
}

// ---------------------------------------------------------------------------
// Top bar: Delete All, the folder, the search

void LibraryTabWd::onOpenfolderClicked()
{
    // The constructor's file type, not m_countType, which reportCountAs may have changed to a
    // value meant only for the count.
    StoragePath::openFileFolder(m_fileType);
}

void LibraryTabWd::onEmptyallClicked()
{
    // The tab's records are already gone when this returns true, so the count is right at once,
    // without waiting for the model's removal signals.
    if (m_records.deleteAll(this, tabText("Do you really want to delete the list?"), m_form.list))
        reportCount();
}

void LibraryTabWd::showClearSearchBtn(bool show)
{
    DownloadedRows::showSearchButtons(m_form.clearSearchBtn, m_form.searchBtn, m_form.emptyAllPart, show);
}

void LibraryTabWd::onSearchEditChanged(const QString &text)
{
    // Hidden before each search because only a failing one shows it again; otherwise the message
    // for the previous text would stay. The text is kept so that onDbRemoveLibraryItem can name it
    // when the last match disappears later.
    m_notFindLabel->hide();
    m_searchText = text;
    showClearSearchBtn(!text.isEmpty());
    searchText(text);
}

void LibraryTabWd::searchText(const QString &text)
{
    // Set before the search runs, as the rows it makes call reportCount, which reads this flag.
    m_bSearching = !text.isEmpty();
    m_form.stack->setCurrentIndex(m_bSearching ? 1 : 0);
    if (!m_bSearching)
        m_records.leaveSearch();
    else if (!m_records.search(
                 text, m_form.searchList, m_nShowCount,
                 [this](DownloadedOperateWd *row, const LibraryItemPtr &record, int) { fillRow(row, record, true); },
                 [this](const LibraryItemPtr &record, int place) { insertRowAt(record, true, place); }))
        showCouldNotFindText(true, text);
    // Needed even after a successful search: one that only re-points existing rows makes none
    // through insertRowAt, so nothing has reported the new number of matches.
    reportCount();
}

void LibraryTabWd::onClearSearchBtnClicked()
{
    m_searchText.clear();
    // Clearing a filled field emits textChanged and already runs onSearchEditChanged. QLineEdit
    // emits nothing when the text was empty before, so the two calls below restore the view in
    // that case too; after a real change they merely repeat it.
    m_form.searchEdit->setText(QString());
    showClearSearchBtn(false);
    searchText(QString());
}

void LibraryTabWd::showCouldNotFindText(bool show, const QString &text)
{
    DownloadedRows::showNotFound(m_notFindLabel, m_form.listArea, show, tabText("We couldn't find a match for "),
                                 text);
}

// ---------------------------------------------------------------------------
// Placement

void LibraryTabWd::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Starting a running QTimer restarts it, so repeated show events still leave a single timer.
    m_spareTimer.start();
}

void LibraryTabWd::resizeEvent(QResizeEvent *event)
{
    // The two overlays are positioned by hand, so each resize has to centre them again. The
    // pointers are null until setForm has run.
    DownloadedRows::centreOn(m_form.listArea, {m_notFindLabel, m_noFilesYet});
    QWidget::resizeEvent(event);
}
