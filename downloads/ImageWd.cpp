#include "downloads/ImageWd.h"

#include "ui_ImageWd.h"

#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "core/StoragePath.h"
#include "downloads/DownloadBaseListWidget.h"
#include "downloads/DownloadedOperateWd.h"
#include "downloads/DownloadedRows.h"
#include "downloads/NoFilesYet.h"
#include "engine/DataManage.h"

#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>

ImageWd::ImageWd(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::image_wdClass)
{
    ui->setupUi(this);

    m_notFoundLabel = new QLabel(this);
    m_notFoundLabel->setObjectName(QStringLiteral("notFoundLabel"));
    m_notFoundLabel->setTextFormat(Qt::RichText);
    m_notFoundLabel->hide();
    m_noFilesYet = new NoFilesYet(this);
    m_noFilesYet->hide();
    m_noFilesYet->initGoHome();

    ui->image_emptyallBtn->setStyleSheet(DownloadedRows::topBarButtonStyle(QStringLiteral("delete")));
    ui->image_openfolderBtn->setStyleSheet(DownloadedRows::topBarButtonStyle(QStringLiteral("open_folder")));
    ui->image_emptyallBtn->setToolTip(format_tooltip_text(format_tooltip_text(tr("Delete All"))));
    ui->image_openfolderBtn->setToolTip(format_tooltip_text(format_tooltip_text(tr("Open File Location"))));

    ui->image_tab->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ui->image_tab->verticalScrollBar()->setSingleStep(12);
    ui->image_tab->setStyleSheet(ui->image_tab->styleSheet()
                                 + QStringLiteral("QListWidget::item{ margin-right: 20px;}"));
    ui->image_searchEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    showClearSearchBtn(false);

    // A search keeps the row widgets of rows it no longer needs for the next.
    m_spareTimer.setObjectName(QStringLiteral("imageSpareRowTimer"));
    DownloadedRows::keepSpareRows(ui->image_search_tab, &m_spareTimer, this, [this] { return m_windowSize; }, false);
    for (DownloadBaseListWidget *list : {ui->image_tab, ui->image_search_tab}) {
        connect(list, &DownloadBaseListWidget::sScrollBarMax, this, &ImageWd::onScrollBarMax);
        connect(list, &DownloadBaseListWidget::sScrollBarMin, this, &ImageWd::onScrollBarMin);
    }
    connect(ui->image_openfolderBtn, &QPushButton::clicked, this, &ImageWd::onOpenfolderClicked);
    connect(ui->image_emptyallBtn, &QPushButton::clicked, this, &ImageWd::onEmptyallClicked);
    connect(ui->image_searchEdit, &QLineEdit::textChanged, this, &ImageWd::onSearchEditChanged);
    connect(ui->image_searchEdit, &QLineEdit::textChanged, this, &ImageWd::sSearchTextChanged);
    connect(ui->image_clearSearchBtn, &QPushButton::clicked, this, &ImageWd::onClearSearchBtnClicked);

    DataManage *model = DataManage::Instance();
    connect(model, &DataManage::sArchivesLibraryItem, this, &ImageWd::onArchivesLibraryItem);
    connect(model, &DataManage::sRemoveLibraryItem, this, &ImageWd::onDbRemoveLibraryItem);
    connect(model, &DataManage::sRemoveLibraryItems, this, &ImageWd::onRemoveLibraryItems);
    connect(model, &DataManage::sChangeFileState, this, &ImageWd::onChangeFileState);
    connect(StoragePath::Instance(), &StoragePath::sUseLocation, this, &ImageWd::onUseLocation);
    // No count yet: until the tab is loaded its empty-state panel stays
    // hidden.
}

ImageWd::~ImageWd()
{
    delete ui;
}

// ---------------------------------------------------------------------------
// Records and rows

void ImageWd::takeRecords(const QList<LibraryItemPtr> &records)
{
    m_records.take(records, m_isSearching);
    resetLibraryItemVecIndex();
}

void ImageWd::setLibraryRecords(const QList<LibraryItemPtr> &records)
{
    m_records.set(records, m_isSearching);
    resetLibraryItemVecIndex();
    onVideoCountChange();
}

bool ImageWd::indexTitles(int records)
{
    return m_records.fold(records);
}

bool ImageWd::addWindowRows(int rows)
{
    return DownloadedRows::fillWindow(ui->image_tab, m_records.records(), m_windowSize, rows,
                                      [this](const LibraryItemPtr &record) {
                                          insertLibraryItem(record, false, false, false);
                                      });
}

void ImageWd::loadDbLibraryItemVec(const QList<LibraryItemPtr> &records)
{
    takeRecords(records);
    const QList<LibraryItemPtr> window = m_records.records().mid(0, m_windowSize);
    for (const LibraryItemPtr &record : window)
        insertLibraryItem(record, false, false, false);
    onVideoCountChange();
}

LibraryItemPtr ImageWd::getFreeLibraryItem(bool atTop, bool inSearch)
{
    return inSearch ? m_records.matchNeighbour(ui->image_search_tab, atTop) : m_records.neighbour(ui->image_tab, atTop);
}

void ImageWd::insertLibraryItem(const LibraryItemPtr &record, bool inSearch, bool atTop, bool scrollTo)
{
    if (!record)
        return;
    DownloadBaseListWidget *list = inSearch ? ui->image_search_tab : ui->image_tab;
    if (list->count() >= m_windowSize)
        DownloadedRows::removeRow(list, atTop ? list->count() - 1 : 0);
    insertRowAt(record, inSearch, atTop ? 0 : list->count(), scrollTo);
}

void ImageWd::insertRowAt(const LibraryItemPtr &record, bool inSearch, int place, bool scrollTo)
{
    DownloadBaseListWidget *list = inSearch ? ui->image_search_tab : ui->image_tab;
    QListWidgetItem *listItem = DownloadedRows::insertListItemAt(list, place);
    auto *row = new DownloadedOperateWd(record->fileId, listItem, this);
    fillRow(row, record, inSearch);

    list->setItemWidget(listItem, row);

    DownloadedRows::connectRow(row, this, false);

    m_notFoundLabel->hide();
    onVideoCountChange();
    if (scrollTo)
        list->scrollToItem(listItem, QAbstractItemView::EnsureVisible);
}

void ImageWd::fillRow(DownloadedOperateWd *row, const LibraryItemPtr &record, bool inSearch)
{
    row->setLibraryItemPtr(record);
    row->setIndex(inSearch ? record->videoSearchIndex : record->videoListIndex);
    row->setIsNew(record->isNewFile());
    row->setDate(record->createtm);
    row->setSize(record->getFormatFileSize());
    row->setFormat(record->format);
    row->showQuality(false);
    row->setQuality(QString::number(record->quality) + QLatin1Char('P'));
    row->setFileType(FILE_PHOTO);
    row->showCC(record->has_cc == 1);
    row->setDuration(record->duration);
    if (record->show_snapshot == 1)
        row->setSnapshot(record->filePath);
    row->setFavicon(record->favicon);
    if (record->isMusic())
        row->setCCShowLrc();
    row->setTitle(record->title);
}

void ImageWd::onScrollEnd(bool atTop)
{
    const bool inSearch = sender() == ui->image_search_tab;
    const LibraryItemPtr record = getFreeLibraryItem(atTop, inSearch);
    if (record)
        insertLibraryItem(record, inSearch, atTop, true);
}

void ImageWd::onScrollBarMax()
{
    onScrollEnd(false);
}

void ImageWd::onScrollBarMin()
{
    onScrollEnd(true);
}

void ImageWd::addFreeItem()
{
    // The search list widget itself is never hidden (only its page is), so
    // every refill goes to the search list.
    const bool inSearch = !ui->image_search_tab->isHidden();
    LibraryItemPtr record = getFreeLibraryItem(false, inSearch);
    if (record) {
        insertLibraryItem(record, inSearch, false, false);
        return;
    }
    record = getFreeLibraryItem(true, inSearch);
    if (record)
        insertLibraryItem(record, inSearch, true, false);
}

void ImageWd::resetLibraryItemVecIndex()
{
    m_records.showPositions(ui->image_tab);
}

int ImageWd::removeLibraryItemInVec(int fileId)
{
    // The record leaves the matches too.
    return m_records.removeOne(fileId);
}

void ImageWd::deleteListItem(int row, bool inSearch)
{
    DownloadedRows::removeRow(inSearch ? ui->image_search_tab : ui->image_tab, row);
}

bool ImageWd::isAllVideoItemHidden() const
{
    return DownloadedRows::noRowVisible(ui->image_tab);
}

// ---------------------------------------------------------------------------
// The model's signals

void ImageWd::onArchivesLibraryItem(LibraryItemPtr item)
{
    if (!item || item->isDownloading() || !item->isImage())
        return;
    // Not one of the matches: the search shows it after the next text.
    m_records.prepend(item);
    onVideoCountChange();
    if (ui->image_tab->count() < m_windowSize) {
        const LibraryItemPtr record = getFreeLibraryItem(true, false);
        if (record)
            insertLibraryItem(record, false, true, false);
    }
    resetLibraryItemVecIndex();
}

void ImageWd::onDbRemoveLibraryItem(LibraryItemPtr item)
{
    if (!item)
        return;
    removeLibraryItemInVec(item->fileId);
    if (DownloadedRows::removeLastRowOf(ui->image_search_tab, item->fileId))
        addFreeItem();
    if (DownloadedRows::removeLastRowOf(ui->image_tab, item->fileId))
        addFreeItem();
    resetLibraryItemVecIndex();
    if (m_isSearching && ui->image_search_tab->count() == 0)
        showCouldNotFindText(true, m_searchText);
    onVideoCountChange();
}

void ImageWd::onRemoveLibraryItems(QVector<int> fileIds)
{
    // One pass over each list, the records, their titles and the matches.
    const QVector<int> ids = DownloadedRows::sortedIds(fileIds);
    DownloadedRows::removeRowsOf(ui->image_tab, ids);
    DownloadedRows::removeRowsOf(ui->image_search_tab, ids);
    m_records.removeMany(ids);
    resetLibraryItemVecIndex();
    onVideoCountChange();
}

void ImageWd::onChangeFileState(int fileId, FILE_STATE fileState)
{
    Q_UNUSED(fileId)
    Q_UNUSED(fileState)
}

void ImageWd::onUseLocation(int locationId, QString location)
{
    Q_UNUSED(locationId)
    Q_UNUSED(location)
}

// ---------------------------------------------------------------------------
// Row actions

void ImageWd::onPlayItem(int fileId)
{
    const LibraryItemPtr record = DownloadedRows::seenRecord(fileId);
    if (!record)
        return;
    DownloadedRows::reportPlayEvent();
    open_file(record->filePath);
}

void ImageWd::onPlayVideo(int fileId)
{
    const LibraryItemPtr record = DataManage::Instance()->getLibraryItemPtr(fileId, false);
    if (!record)
        return;
    DownloadedRows::reportPlayEvent();
    open_file(record->filePath);
    DataManage::Instance()->changeFileState(fileId, FILE_STATE_SEEN);
}

void ImageWd::onOpenFileLocation(int fileId)
{
    DownloadedRows::openFileLocation(fileId);
}

void ImageWd::onCopyLink(int fileId)
{
    DownloadedRows::copyLink(fileId);
}

void ImageWd::onOpenLinkInBrowser(int fileId)
{
    DownloadedRows::openLinkInBrowser(fileId);
}

void ImageWd::onOperateWdRemoveItem(int fileId)
{
    if (DownloadedRows::removeRecord(fileId))
        addFreeItem();
}

void ImageWd::onOperateWdRemoveItem(int fileId, int row)
{
    DownloadedRows::removeRow(ui->image_tab, row);
    DataManage::Instance()->removeLibrary(fileId);
}

void ImageWd::onClickedItem(int fileId)
{
    const LibraryItemPtr record = DownloadedRows::seenRecord(fileId);
    if (record)
        emit sNotNewFile(record.data());
}

void ImageWd::onRightClickedItem(int fileId)
{
    DownloadedRows::seenRecord(fileId);
}

void ImageWd::onNotNewFile(LibraryItem *item)
{
    if (item && item->isImage())
        DownloadedRows::clearNewMark(ui->image_tab, item->fileId);
}

// ---------------------------------------------------------------------------
// Top bar: Delete All, the folder, the search

void ImageWd::onOpenfolderClicked()
{
    StoragePath::openFileFolder(FILE_PHOTO);
}

void ImageWd::onEmptyallClicked()
{
    if (m_records.deleteAll(this, tr("Do you really want to delete the list?"), ui->image_tab))
        onVideoCountChange();
}

void ImageWd::showClearSearchBtn(bool show)
{
    DownloadedRows::showSearchButtons(ui->image_clearSearchBtn, ui->image_searchBtn,
                                      ui->image_emptyallBtn, show);
}

void ImageWd::onSearchEditChanged(QString text)
{
    m_notFoundLabel->hide();
    m_searchText = text;
    showClearSearchBtn(!text.isEmpty());
    searchText(text);
}

void ImageWd::searchText(QString text)
{
    m_isSearching = !text.isEmpty();
    ui->stackedWidget->setCurrentIndex(m_isSearching ? 1 : 0);
    if (!m_isSearching)
        m_records.leaveSearch();
    else if (!m_records.search(
                 text, ui->image_search_tab, m_windowSize,
                 [this](DownloadedOperateWd *row, const LibraryItemPtr &record, int) { fillRow(row, record, true); },
                 [this](const LibraryItemPtr &record, int place) { insertRowAt(record, true, place, false); }))
        showCouldNotFindText(true, text);
    onVideoCountChange();
}

void ImageWd::onClearSearchBtnClicked()
{
    m_searchText.clear();
    ui->image_searchEdit->setText(QString());
    showClearSearchBtn(false);
    searchText(QString());
}

void ImageWd::showCouldNotFindText(bool show, QString text)
{
    DownloadedRows::showNotFound(m_notFoundLabel, ui->widget_2, show,
                                 tr("We couldn't find a match for "), text);
}

void ImageWd::onVideoCountChange()
{
    int count = 0;
    if (m_isSearching) {
        count = m_records.matchCount();
    } else {
        count = m_records.size();
        m_noFilesYet->setVisible(count == 0);
        ui->widget->setEnabled(count != 0);
    }
    emit sUpdateTableWidgetCount(FILE_PHOTO, count);
}

// ---------------------------------------------------------------------------
// Placement and language

void ImageWd::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_spareTimer.start();
}

void ImageWd::resizeEvent(QResizeEvent *event)
{
    DownloadedRows::centreOn(ui->widget_2, {m_notFoundLabel, m_noFilesYet});
    QWidget::resizeEvent(event);
}

void ImageWd::onLanguageChangedNotify()
{
    ui->retranslateUi(this);
    onVideoCountChange();
}
