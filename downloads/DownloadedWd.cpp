#include "downloads/DownloadedWd.h"

#include "ui_DownloadedWd.h"

#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "core/StoragePath.h"
#include "downloads/DownloadBaseListWidget.h"
#include "downloads/DownloadedOperateWd.h"
#include "downloads/DownloadedRows.h"
#include "downloads/NoFilesYet.h"
#include "data/VanishedFileCheck.h"
#include "engine/DataManage.h"
#include "engine/Playlist.h"
#include "widgets/AutoCloseMessageBox.h"
#include "widgets/BallWd.h"

#include <QDebug>
#include <QLabel>
#include <QMutexLocker>
#include <QResizeEvent>
#include <QScrollBar>
#include <QtConcurrent>

#include <utility>

namespace {

int s_invalidFilePauseMs = 50;

} // namespace

void DownloadedWd::setInvalidFilePauseMs(int ms)
{
    s_invalidFilePauseMs = ms;
}

DownloadedWd::DownloadedWd(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::DownloadedWd)
{
    ui->setupUi(this);
    m_records.setLocks(&m_libraryMutex, &m_searchMutex);
    // The style sheets' white background is painted by the view itself.
    setAttribute(Qt::WA_StyledBackground, true);

    m_notFoundLabel = new QLabel(this);
    m_notFoundLabel->setObjectName(QStringLiteral("notFoundLabel"));
    m_notFoundLabel->setTextFormat(Qt::RichText);
    m_notFoundLabel->hide();
    m_noFilesYet = new NoFilesYet(this);
    m_noFilesYet->hide();
    m_noFilesYet->initGoHome();

    ui->downloaded_emptyallBtn->setStyleSheet(DownloadedRows::topBarButtonStyle(QStringLiteral("delete")));
    ui->downloaded_openfolderBtn->setStyleSheet(
        DownloadedRows::topBarButtonStyle(QStringLiteral("open_folder")));
    setTooltips();

    ui->downloaded_tab->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ui->downloaded_tab->verticalScrollBar()->setSingleStep(12);
    ui->downloaded_tab->setStyleSheet(ui->downloaded_tab->styleSheet()
                                      + QStringLiteral("QListWidget::item{ margin-right: 20px;}"));
    ui->downloaded_searchEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    showClearSearchBtn(false);

    // A search keeps the row widgets of rows it no longer needs for the next.
    m_spareTimer.setObjectName(QStringLiteral("downloadedSpareRowTimer"));
    DownloadedRows::keepSpareRows(ui->downloaded_search_tab, &m_spareTimer, this, [this] { return m_windowSize; });
    for (DownloadBaseListWidget *list : {ui->downloaded_tab, ui->downloaded_search_tab}) {
        connect(list, &DownloadBaseListWidget::sScrollBarMax, this, &DownloadedWd::onScrollBarMax);
        connect(list, &DownloadBaseListWidget::sScrollBarMin, this, &DownloadedWd::onScrollBarMin);
    }
    connect(ui->downloaded_openfolderBtn, &QPushButton::clicked, this, &DownloadedWd::onOpenfolderClicked);
    connect(ui->downloaded_emptyallBtn, &QPushButton::clicked, this, &DownloadedWd::onEmptyallClicked);
    connect(ui->downloaded_searchEdit, &QLineEdit::textChanged, this, &DownloadedWd::onSearchEditChanged);
    connect(ui->downloaded_searchEdit, &QLineEdit::textChanged, this, &DownloadedWd::sSearchTextChanged);
    connect(ui->downloaded_clearSearchBtn, &QPushButton::clicked, this,
            &DownloadedWd::onClearSearchBtnClicked);

    DataManage *model = DataManage::Instance();
    connect(model, &DataManage::sArchivesLibraryItem, this, &DownloadedWd::onArchivesLibraryItem);
    connect(model, &DataManage::sRemoveLibraryItem, this, &DownloadedWd::onDbRemoveLibraryItem);
    connect(model, &DataManage::sRemoveLibraryItems, this, &DownloadedWd::onRemoveLibraryItems);
    connect(model, &DataManage::sChangeFileState, this, &DownloadedWd::onChangeFileState);
    connect(model, &DataManage::sPlayMusic, this, &DownloadedWd::onPlayMusic);
    connect(StoragePath::Instance(), &StoragePath::sUseLocation, this, &DownloadedWd::onUseLocation);
    connect(Playlist::Instance(), &Playlist::sAlreadyInPlaylist, this, &DownloadedWd::onAlreadyInPlaylist);

    m_vanishedFiles = std::make_shared<VanishedFileCheck>();
    m_invalidTimer.setSingleShot(true);
    connect(&m_invalidTimer, &QTimer::timeout, this, &DownloadedWd::removeNextInvalidFile);
    connect(&m_invalidCheck, &QFutureWatcher<QVector<int>>::finished, this, &DownloadedWd::onInvalidFilesFound);

    updateDownloadedCount();
}

DownloadedWd::~DownloadedWd()
{
    m_stopCheck = true;
    m_invalidCheck.waitForFinished();
    delete ui;
}

void DownloadedWd::setTooltips()
{
    ui->downloaded_emptyallBtn->setToolTip(format_tooltip_text(format_tooltip_text(tr("Delete All"))));
    ui->downloaded_openfolderBtn->setToolTip(
        format_tooltip_text(format_tooltip_text(tr("Open File Location"))));
}

// ---------------------------------------------------------------------------
// Records and rows

void DownloadedWd::takeRecords(const QList<LibraryItemPtr> &records)
{
    m_records.take(records, m_isSearching);
    resetLibraryItemVecIndex();
}

void DownloadedWd::setLibraryRecords(const QList<LibraryItemPtr> &records)
{
    m_records.set(records, m_isSearching);
    resetLibraryItemVecIndex();
    updateDownloadedCount();
}

bool DownloadedWd::addWindowRows(int rows)
{
    return DownloadedRows::fillWindow(ui->downloaded_tab, getDownloadedItems(), m_windowSize, rows,
                                      [this](const LibraryItemPtr &record) {
                                          insertLibraryItem(record, false, false, false);
                                      });
}

bool DownloadedWd::indexTitles(int records)
{
    return m_records.fold(records);
}

void DownloadedWd::loadDbLibraryItemVec(const QList<LibraryItemPtr> &records)
{
    takeRecords(records);
    const QList<LibraryItemPtr> window = m_records.copy().mid(0, m_windowSize);
    for (const LibraryItemPtr &record : qAsConst(window))
        insertLibraryItem(record, false, false, false);
    updateDownloadedCount();
}

QList<LibraryItemPtr> DownloadedWd::getDownloadedItems()
{
    return m_records.copy();
}

LibraryItemPtr DownloadedWd::getFreeLibraryItem(bool atTop, bool inSearch)
{
    DownloadBaseListWidget *list = inSearch ? ui->downloaded_search_tab : ui->downloaded_tab;
    const bool empty = list->count() == 0;
    int endId = -1;
    LibraryItemPtr next;
    if (inSearch)
        next = m_records.matchNeighbour(list, atTop, &endId);
    else
        next = m_records.neighbour(list, atTop, &endId);
    if (!empty) {
        qDebug() << "---------------";
        qDebug() << "cur id:" << endId;
    }
    if (next) {
        qDebug() << "next id:" << next->fileId;
        qDebug() << "---------------";
    }
    return next;
}

void DownloadedWd::insertLibraryItem(const LibraryItemPtr &record, bool inSearch, bool atTop, bool scrollTo)
{
    const DownloadBaseListWidget *list = inSearch ? ui->downloaded_search_tab : ui->downloaded_tab;
    insertRowAt(record, inSearch, atTop ? 0 : list->count(), scrollTo);
}

void DownloadedWd::insertRowAt(const LibraryItemPtr &record, bool inSearch, int place, bool scrollTo)
{
    if (!record)
        return;
    DownloadBaseListWidget *list = inSearch ? ui->downloaded_search_tab : ui->downloaded_tab;
    QListWidgetItem *listItem = DownloadedRows::insertListItemAt(list, place);

    auto *row = new DownloadedOperateWd(record->fileId, listItem, this);
    fillRow(row, record, inSearch);

    list->setItemWidget(listItem, row);

    DownloadedRows::connectRow(row, this, true);

    m_notFoundLabel->hide();
    if (scrollTo)
        list->scrollToItem(listItem, QAbstractItemView::EnsureVisible);
}

void DownloadedWd::fillRow(DownloadedOperateWd *row, const LibraryItemPtr &record, bool inSearch)
{
    row->setLibraryItemPtr(record);
    row->setIsNew(record->isNewFile());
    row->setDate(record->createtm);
    row->setSize(record->getFormatFileSize());
    row->setFormat(record->format);
    row->setFileType(record->medialocation);
    row->setIndex(inSearch ? record->allSearchIndex : record->allListIndex);
    row->showQuality(record->quality > 0);
    if (record->isImage() && !record->isVideo() && !record->isMusic())
        row->showQuality(false);
    else if (record->isVideo() || record->isMusic())
        row->setQuality(DownloadedRows::qualityText(*record));
    row->showCC(record->has_cc == 1);
    row->setDuration(record->duration);
    if (record->show_snapshot == 1)
        row->setSnapshot(record->medialocation == FILE_PHOTO ? record->filePath : record->snapshot);
    row->setFavicon(record->favicon);
    if (record->isMusic())
        row->setCCShowLrc();
    row->setTitle(record->title);
}

void DownloadedWd::onScrollEnd(bool atTop)
{
    const bool inSearch = sender() == ui->downloaded_search_tab;
    const LibraryItemPtr record = getFreeLibraryItem(atTop, inSearch);
    if (record)
        insertLibraryItem(record, inSearch, atTop, true);
}

void DownloadedWd::onScrollBarMax()
{
    onScrollEnd(false);
}

void DownloadedWd::onScrollBarMin()
{
    onScrollEnd(true);
}

void DownloadedWd::addFreeItem()
{
    const bool inSearch = ui->stackedWidget->currentIndex() == 1;
    LibraryItemPtr record = getFreeLibraryItem(false, inSearch);
    if (record) {
        insertLibraryItem(record, inSearch, false, false);
        return;
    }
    record = getFreeLibraryItem(true, inSearch);
    if (record)
        insertLibraryItem(record, inSearch, true, false);
}

void DownloadedWd::resetLibraryItemVecIndex()
{
    m_records.showPositions(ui->downloaded_tab);
}

int DownloadedWd::removeLibraryItemInVec(int fileId)
{
    // The record leaves the matches too.
    return m_records.removeOne(fileId);
}

void DownloadedWd::removeListItemFunc(DownloadBaseListWidget *list, const QVector<int> &sortedIds, bool inSearch)
{
    Q_UNUSED(inSearch)
    qDebug() << "removeListItemFunc:" << list->count();
    DownloadedRows::removeRowsOf(list, sortedIds);
}

void DownloadedWd::deleteListItem(int row, bool inSearch)
{
    DownloadedRows::removeRow(inSearch ? ui->downloaded_search_tab : ui->downloaded_tab, row);
}

bool DownloadedWd::isAllDownloadedItemHidden() const
{
    return DownloadedRows::noRowVisible(ui->downloaded_tab);
}

// ---------------------------------------------------------------------------
// The model's signals

void DownloadedWd::onArchivesLibraryItem(LibraryItemPtr item)
{
    if (!item || item->isDownloading() || !(item->isVideo() || item->isMusic() || item->isImage()))
        return;
    DataManage *model = DataManage::Instance();
    model->insertDownloadedItem(item);
    emit model->sUpdateRepeatDownState();
    // Not one of the matches: the search shows it after the next text; the
    // search rows stay as they are until then.
    m_records.prepend(item);
    updateDownloadedCount();
    if (ui->downloaded_tab->count() < m_windowSize) {
        const LibraryItemPtr record = getFreeLibraryItem(true, false);
        if (record)
            insertLibraryItem(record, false, true, false);
    }
    resetLibraryItemVecIndex();
}

void DownloadedWd::onDbRemoveLibraryItem(LibraryItemPtr item)
{
    if (!item)
        return;
    DataManage *model = DataManage::Instance();
    model->removeDownloadedItem(item);
    emit model->sUpdateRepeatDownState();
    removeLibraryItemInVec(item->fileId);
    if (DownloadedRows::removeLastRowOf(ui->downloaded_search_tab, item->fileId))
        addFreeItem();
    if (DownloadedRows::removeLastRowOf(ui->downloaded_tab, item->fileId))
        addFreeItem();
    resetLibraryItemVecIndex();
    updateDownloadedCount();
    if (m_isSearching && ui->downloaded_search_tab->count() == 0)
        showCouldNotFindText(true, m_searchText);
}

void DownloadedWd::onRemoveLibraryItems(QVector<int> fileIds)
{
    DataManage *model = DataManage::Instance();
    // One pass over each list, the records, their titles and the matches.
    const QVector<int> ids = DownloadedRows::sortedIds(fileIds);
    removeListItemFunc(ui->downloaded_tab, ids, false);
    removeListItemFunc(ui->downloaded_search_tab, ids, true);
    m_records.removeMany(ids);
    for (int fileId : qAsConst(fileIds))
        model->removeDownloadedItem(fileId);
    emit model->sUpdateRepeatDownState();
    resetLibraryItemVecIndex();
    updateDownloadedCount();
}

void DownloadedWd::onChangeFileState(int fileId, FILE_STATE fileState)
{
    Q_UNUSED(fileState)
    DownloadedRows::refreshNewMark(ui->downloaded_tab, fileId);
}

void DownloadedWd::onPlayMusic(int fileId)
{
    DownloadedRows::selectLastRowOf(ui->downloaded_tab, fileId);
}

void DownloadedWd::onAlreadyInPlaylist(int fileId)
{
    Q_UNUSED(fileId)
    DownloadedRows::showAlreadyInPlaylist(this, tr("This song is already in your playlist."));
}

void DownloadedWd::onUseLocation(int locationId, QString location)
{
    Q_UNUSED(locationId)
    m_location = location;
}

// ---------------------------------------------------------------------------
// Row actions

void DownloadedWd::onPlayItem(int fileId)
{
    const LibraryItemPtr record = DownloadedRows::seenRecord(fileId);
    if (!record)
        return;
    DownloadedRows::reportPlayEvent();
    DataManage::Instance()->changeFileState(fileId, FILE_STATE_SEEN);
    if (record->isMusic())
        Playlist::Instance()->playMusic(fileId, 1);
    else
        open_file(record->filePath);
}

void DownloadedWd::onOpenFileLocation(int fileId)
{
    DownloadedRows::openFileLocation(fileId);
}

void DownloadedWd::onCopyLink(int fileId)
{
    DownloadedRows::copyLink(fileId);
}

void DownloadedWd::onOpenLinkInBrowser(int fileId)
{
    DownloadedRows::openLinkInBrowser(fileId);
}

void DownloadedWd::onOperateWdRemoveItem(int fileId)
{
    if (DownloadedRows::removeRecord(fileId))
        addFreeItem();
}

void DownloadedWd::onClickedItem(int fileId)
{
    const LibraryItemPtr record = DownloadedRows::seenRecord(fileId);
    if (!record)
        return;
    const LibraryItemPtr listed = m_records.recordWithId(fileId);
    if (listed)
        listed->setNotNewFile();
    // The matches are places in the view's list, usually the very record
    // just marked; one of a list loaded since is marked too.
    const LibraryItemPtr matched = m_records.matchWithId(fileId);
    if (matched && matched != listed)
        matched->setNotNewFile();
    emit sNotNewFile(record.data());
}

void DownloadedWd::onRightClickedItem(int fileId)
{
    DownloadedRows::seenRecord(fileId);
}

void DownloadedWd::onAddPlaylist(int fileId)
{
    if (!DataManage::Instance()->getLibraryItemPtr(fileId, false))
        return;
    const QRect area = rect();
    BallWd::showAnimation(mapToGlobal(QPoint(area.right() - 50, area.bottom() + 30)), this);
}

void DownloadedWd::onPlayVideo(int fileId)
{
    const LibraryItemPtr record = DataManage::Instance()->getLibraryItemPtr(fileId, false);
    if (record)
        open_file(record->filePath);
}

void DownloadedWd::onNotNewFile(LibraryItem *_item)
{
    if (_item)
        DownloadedRows::clearNewMark(ui->downloaded_tab, _item->fileId);
}

// ---------------------------------------------------------------------------
// Top bar: Delete All, the folder, the search

void DownloadedWd::onOpenfolderClicked()
{
    StoragePath::openFileFolder(FILE_DOWNLOADING);
}

void DownloadedWd::onEmptyallClicked()
{
    // The model's sRemoveLibraryItems empties the record lists before the
    // call returns.
    if (m_records.deleteAll(this, tr("Do you really want to delete the list?"), ui->downloaded_tab))
        updateDownloadedCount();
}

void DownloadedWd::CheckInvalidFiles()
{
    if (m_checkingFiles)
        return;
    m_checkingFiles = true;
    // The worker reads this copy (paths and kinds of finished records, which
    // stay as they are) and holds no record of its own, so none ends on its
    // thread; the copy stays untouched here until it answers. It looks only
    // at the files of new records and of folders that changed since.
    m_checkedRecords = getDownloadedItems();
    const QList<LibraryItemPtr> *records = &m_checkedRecords;
    const std::atomic_bool *stop = &m_stopCheck;
    VanishedFileCheck *check = m_vanishedFiles.get();
    m_invalidCheck.setFuture(
        QtConcurrent::run([records, stop, check] { return check->goneFiles(*records, *stop); }));
}

void DownloadedWd::takeFilesSeen(const std::shared_ptr<VanishedFileCheck> &check)
{
    // The worker holds the present check by its address until it answers.
    if (check && !m_checkingFiles)
        m_vanishedFiles = check;
}

void DownloadedWd::onInvalidFilesFound()
{
    m_invalidWaiting = m_invalidCheck.result();
    m_checkedRecords.clear();
    removeNextInvalidFile();
}

void DownloadedWd::removeNextInvalidFile()
{
    while (!m_invalidWaiting.isEmpty()) {
        const int fileId = m_invalidWaiting.takeFirst();
        const LibraryItemPtr record = m_records.recordWithId(fileId);
        // Gone from the list meanwhile, or its file is back: no removal and
        // no pause.
        if (!record || !VanishedFileCheck::isCheckedKind(*record) || !record->fileVanished())
            continue;
        DataManage::Instance()->removeLibrary(record);
        m_invalidTimer.start(qMax(0, s_invalidFilePauseMs));
        return;
    }
    m_checkingFiles = false;
}

void DownloadedWd::showClearSearchBtn(bool show)
{
    DownloadedRows::showSearchButtons(ui->downloaded_clearSearchBtn, ui->downloaded_searchBtn,
                                      ui->downloaded_emptyallBtn, show);
}

void DownloadedWd::onSearchEditChanged(QString text)
{
    m_notFoundLabel->hide();
    m_searchText = text;
    showClearSearchBtn(!text.isEmpty());
    searchText(text);
}

void DownloadedWd::searchText(QString text)
{
    m_isSearching = !text.isEmpty();
    ui->stackedWidget->setCurrentIndex(m_isSearching ? 1 : 0);
    if (!m_isSearching)
        m_records.leaveSearch();
    else if (!m_records.search(
                 text, ui->downloaded_search_tab, m_windowSize,
                 [this](DownloadedOperateWd *row, const LibraryItemPtr &record, int) { fillRow(row, record, true); },
                 [this](const LibraryItemPtr &record, int place) { insertRowAt(record, true, place, false); }))
        showCouldNotFindText(true, text);
    updateDownloadedCount();
}

void DownloadedWd::onClearSearchBtnClicked()
{
    m_searchText.clear();
    ui->downloaded_searchEdit->setText(QString());
    showClearSearchBtn(false);
    searchText(QString());
}

void DownloadedWd::showCouldNotFindText(bool show, QString text)
{
    DownloadedRows::showNotFound(m_notFoundLabel, ui->widget_2, show,
                                 tr("We couldn't find a match for "), text);
}

void DownloadedWd::updateDownloadedCount()
{
    m_count = m_isSearching ? m_records.matchCount() : m_records.size();
    if (!m_isSearching) {
        m_noFilesYet->setVisible(m_count == 0);
        ui->widget->setEnabled(m_count != 0);
    }
    emit sUpdateTableWidgetCount(0, m_count);
    emit sDownloadedCountChange(m_count);
}

// ---------------------------------------------------------------------------
// Placement and language

void DownloadedWd::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_spareTimer.start();
}

void DownloadedWd::resizeEvent(QResizeEvent *event)
{
    DownloadedRows::centreOn(ui->widget_2, {m_notFoundLabel, m_noFilesYet});
    QWidget::resizeEvent(event);
}

void DownloadedWd::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        setTooltips();
        updateDownloadedCount();
        return;
    }
    QWidget::changeEvent(event);
}

void DownloadedWd::onLanguageChangedNotify()
{
    ui->retranslateUi(this);
}
