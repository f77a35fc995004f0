#include "downloads/VideoWd.h"

#include "ui_VideoWd.h"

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

VideoWd::VideoWd(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::VideoWd)
{
    ui->setupUi(this);

    m_notFindLabel = new QLabel(this);
    m_notFindLabel->setObjectName(QStringLiteral("notFoundLabel"));
    m_notFindLabel->setTextFormat(Qt::RichText);
    m_notFindLabel->hide();
    m_noFilesYet = new NoFilesYet(this);
    m_noFilesYet->hide();
    m_noFilesYet->initGoHome();

    ui->video_emptyallBtn->setStyleSheet(DownloadedRows::topBarButtonStyle(QStringLiteral("delete")));
    ui->video_openfolderBtn->setStyleSheet(DownloadedRows::topBarButtonStyle(QStringLiteral("open_folder")));
    ui->video_emptyallBtn->setToolTip(format_tooltip_text(tr("Delete All")));
    ui->video_openfolderBtn->setToolTip(format_tooltip_text(tr("Open File Location")));

    ui->video_tab->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ui->video_tab->verticalScrollBar()->setSingleStep(12);
    ui->video_tab->setStyleSheet(ui->video_tab->styleSheet() + QStringLiteral("QListWidget::item{ margin-right: 20px;}"));
    ui->video_searchEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    showClearSearchBtn(false);

    // A search keeps the row widgets of rows it no longer needs for the next.
    m_spareTimer.setObjectName(QStringLiteral("videoSpareRowTimer"));
    DownloadedRows::keepSpareRows(ui->video_search_tab, &m_spareTimer, this, [this] { return m_nShowCount; }, false);
    for (DownloadBaseListWidget *list : {ui->video_tab, ui->video_search_tab}) {
        connect(list, &DownloadBaseListWidget::sScrollBarMax, this, &VideoWd::onScrollBarMax);
        connect(list, &DownloadBaseListWidget::sScrollBarMin, this, &VideoWd::onScrollBarMin);
    }
    connect(ui->video_openfolderBtn, &QPushButton::clicked, this, &VideoWd::onOpenfolderClicked);
    connect(ui->video_emptyallBtn, &QPushButton::clicked, this, &VideoWd::onEmptyallClicked);
    connect(ui->video_searchEdit, &QLineEdit::textChanged, this, &VideoWd::onSearchEditChanged);
    connect(ui->video_searchEdit, &QLineEdit::textChanged, this, &VideoWd::sSearchTextChanged);
    connect(ui->video_clearSearchBtn, &QPushButton::clicked, this, &VideoWd::onClearSearchBtnClicked);

    DataManage *model = DataManage::Instance();
    connect(model, &DataManage::sArchivesLibraryItem, this, &VideoWd::onArchivesLibraryItem);
    connect(model, &DataManage::sRemoveLibraryItem, this, &VideoWd::onDbRemoveLibraryItem);
    connect(model, &DataManage::sRemoveLibraryItems, this, &VideoWd::onRemoveLibraryItems);
    connect(model, &DataManage::sChangeFileState, this, &VideoWd::onChangeFileState);
    connect(StoragePath::Instance(), &StoragePath::sUseLocation, this, &VideoWd::onUseLocation);
}

VideoWd::~VideoWd()
{
    delete ui;
}

DownloadBaseListWidget *VideoWd::listWidget() const
{
    return ui->video_tab;
}

DownloadBaseListWidget *VideoWd::searchListWidget() const
{
    return ui->video_search_tab;
}

// ---------------------------------------------------------------------------
// Records and rows

void VideoWd::takeRecords(const QList<LibraryItemPtr> &records)
{
    m_records.take(records, m_bSearching);
    resetLibraryItemVecIndex();
}

void VideoWd::setLibraryRecords(const QList<LibraryItemPtr> &records)
{
    m_records.set(records, m_bSearching);
    resetLibraryItemVecIndex();
    onVideoCountChange();
}

bool VideoWd::indexTitles(int records)
{
    return m_records.fold(records);
}

bool VideoWd::addWindowRows(int rows)
{
    return DownloadedRows::fillWindow(ui->video_tab, m_records.records(), m_nShowCount, rows,
                                      [this](const LibraryItemPtr &record) {
                                          insertLibraryItem(record, false, false, false);
                                      });
}

void VideoWd::loadDbLibraryItemVec(const QList<LibraryItemPtr> &records)
{
    takeRecords(records);
    const QList<LibraryItemPtr> window = m_records.records().mid(0, m_nShowCount);
    for (const LibraryItemPtr &record : window)
        insertLibraryItem(record, false, false, false);
    onVideoCountChange();
}

LibraryItemPtr VideoWd::getFreeLibraryItem(bool top, bool search)
{
    return search ? m_records.matchNeighbour(ui->video_search_tab, top) : m_records.neighbour(ui->video_tab, top);
}

void VideoWd::insertLibraryItem(const LibraryItemPtr &item, bool search, bool atTop, bool scrollTo)
{
    if (!item)
        return;
    DownloadBaseListWidget *list = search ? ui->video_search_tab : ui->video_tab;
    showRecord(DownloadedRows::insert(list, item->fileId, atTop, m_nShowCount, this), item, search, scrollTo);
}

void VideoWd::insertRowAt(const LibraryItemPtr &item, bool search, int place)
{
    DownloadBaseListWidget *list = search ? ui->video_search_tab : ui->video_tab;
    showRecord(new DownloadedOperateWd(item->fileId, DownloadedRows::insertListItemAt(list, place), this), item,
               search, false);
}

void VideoWd::showRecord(DownloadedOperateWd *row, const LibraryItemPtr &item, bool search, bool scrollTo)
{
    DownloadBaseListWidget *list = search ? ui->video_search_tab : ui->video_tab;
    fillRow(row, item, search);
    DownloadedRows::place(list, row);
    DownloadedRows::connectRow(row, this, false);

    m_notFindLabel->hide();
    onVideoCountChange();
    if (scrollTo)
        list->scrollToItem(row->listItem(), QAbstractItemView::EnsureVisible);
}

void VideoWd::fillRow(DownloadedOperateWd *row, const LibraryItemPtr &item, bool search)
{
    row->setLibraryItemPtr(item);
    row->setIndex(search ? item->videoSearchIndex : item->videoListIndex);
    row->setIsNew(item->isNewFile());
    row->setDate(item->createtm);
    row->setSize(item->getFormatFileSize());
    row->setFormat(item->format);
    row->showQuality(item->quality > 0);
    row->setQuality(QString::number(item->quality) + QLatin1Char('P'));
    row->showCC(item->has_cc == 1);
    row->setDuration(item->duration);
    if (item->show_snapshot == 1)
        row->setSnapshot(item->snapshot);
    row->setFavicon(item->favicon);
    row->setTitle(item->title);
}

void VideoWd::onScrollEnd(bool top)
{
    const bool search = sender() == ui->video_search_tab;
    if (const LibraryItemPtr record = getFreeLibraryItem(top, search))
        insertLibraryItem(record, search, top, true);
}

void VideoWd::onScrollBarMax()
{
    onScrollEnd(false);
}

void VideoWd::onScrollBarMin()
{
    onScrollEnd(true);
}

void VideoWd::addFreeItem(bool search)
{
    if (const LibraryItemPtr after = getFreeLibraryItem(false, search)) {
        insertLibraryItem(after, search, false, false);
        return;
    }
    if (const LibraryItemPtr before = getFreeLibraryItem(true, search))
        insertLibraryItem(before, search, true, false);
}

void VideoWd::addFreeItem()
{
    addFreeItem(m_bSearching);
}

void VideoWd::resetLibraryItemVecIndex()
{
    m_records.showPositions(ui->video_tab);
}

int VideoWd::removeLibraryItemInVec(int fileId)
{
    // The record leaves the matches too.
    return m_records.removeOne(fileId);
}

void VideoWd::deleteListItem(int row, bool search)
{
    DownloadedRows::removeRow(search ? ui->video_search_tab : ui->video_tab, row);
}

bool VideoWd::isAllVideoItemHidden() const
{
    return DownloadedRows::noRowVisible(ui->video_tab);
}

// ---------------------------------------------------------------------------
// The model's signals

void VideoWd::onArchivesLibraryItem(LibraryItemPtr item)
{
    if (!item || item->isDownloading() || !item->isVideo())
        return;
    // Not one of the matches: the search shows it after the next text.
    m_records.prepend(item);
    onVideoCountChange();
    // A full window shows the new record once the user scrolls to the top.
    if (ui->video_tab->count() < m_nShowCount) {
        if (const LibraryItemPtr record = getFreeLibraryItem(true, false))
            insertLibraryItem(record, false, true, false);
    }
    resetLibraryItemVecIndex();
}

void VideoWd::onDbRemoveLibraryItem(LibraryItemPtr item)
{
    if (!item)
        return;
    removeLibraryItemInVec(item->fileId);
    // Each list that lost a row takes the next record of its own source.
    if (DownloadedRows::removeLastRowOf(ui->video_search_tab, item->fileId))
        addFreeItem(true);
    if (DownloadedRows::removeLastRowOf(ui->video_tab, item->fileId))
        addFreeItem(false);
    resetLibraryItemVecIndex();
    onVideoCountChange();
    if (m_bSearching && ui->video_search_tab->count() == 0)
        showCouldNotFindText(true, m_searchText);
}

void VideoWd::onRemoveLibraryItems(QVector<int> fileIds)
{
    // One pass over each list, the records, their titles and the matches.
    const QVector<int> ids = DownloadedRows::sortedIds(fileIds);
    DownloadedRows::removeRowsOf(ui->video_tab, ids);
    DownloadedRows::removeRowsOf(ui->video_search_tab, ids);
    m_records.removeMany(ids);
    resetLibraryItemVecIndex();
    onVideoCountChange();
}

void VideoWd::onVideoCountChange()
{
    int count = 0;
    if (m_bSearching) {
        count = m_records.matchCount();
    } else {
        count = m_records.size();
        m_noFilesYet->setVisible(count == 0);
        ui->widget->setEnabled(count != 0);
    }
    emit sUpdateTableWidgetCount(FILE_VIDEO, count);
}

void VideoWd::onChangeFileState(int fileId, FILE_STATE fileState)
{
    // The video rows keep the new mark they were built with; a click or
    // another tab's sNotNewFile clears it.
    Q_UNUSED(fileId)
    Q_UNUSED(fileState)
}

void VideoWd::onUseLocation(int locationId, const QString &location)
{
    // The rows keep the full paths of their records.
    Q_UNUSED(locationId)
    Q_UNUSED(location)
}

void VideoWd::onNotNewFile(LibraryItem *item)
{
    if (item && item->isVideo())
        DownloadedRows::clearNewMark(ui->video_tab, item->fileId);
}

// ---------------------------------------------------------------------------
// Row actions

void VideoWd::onPlayItem(int fileId)
{
    const LibraryItemPtr record = DownloadedRows::seenRecord(fileId);
    if (!record)
        return;
    DownloadedRows::reportPlayEvent();
    open_file(record->filePath);
}

void VideoWd::onPlayVideo(int fileId)
{
    const LibraryItemPtr record = DataManage::Instance()->getLibraryItemPtr(fileId, false);
    if (!record)
        return;
    DownloadedRows::reportPlayEvent();
    open_file(record->filePath);
    DataManage::Instance()->changeFileState(fileId, FILE_STATE_SEEN);
}

void VideoWd::onOpenFileLocation(int fileId)
{
    DownloadedRows::openFileLocation(fileId);
}

void VideoWd::onCopyLink(int fileId)
{
    DownloadedRows::copyLink(fileId);
}

void VideoWd::onOpenLinkInBrowser(int fileId)
{
    DownloadedRows::openLinkInBrowser(fileId);
}

void VideoWd::onOperateWdRemoveItem(int fileId)
{
    // The model's removal signal has taken the row out and refilled by the
    // time removeLibrary returns; one more refill moves the window on.
    if (DownloadedRows::removeRecord(fileId))
        addFreeItem();
}

void VideoWd::onOperateWdRemoveItem(int fileId, int row)
{
    DownloadedRows::removeRow(ui->video_tab, row);
    DownloadedRows::removeRecord(fileId);
}

void VideoWd::onClickedItem(int fileId)
{
    if (const LibraryItemPtr record = DownloadedRows::seenRecord(fileId))
        emit sNotNewFile(record.data());
}

void VideoWd::onRightClickedItem(int fileId)
{
    DownloadedRows::seenRecord(fileId);
}

// ---------------------------------------------------------------------------
// Top bar: Delete All, the folder, the search

void VideoWd::onOpenfolderClicked()
{
    StoragePath::openFileFolder(FILE_VIDEO);
}

void VideoWd::onEmptyallClicked()
{
    if (m_records.deleteAll(this, tr("Do you really want to delete the list?"), ui->video_tab))
        onVideoCountChange();
}

void VideoWd::showClearSearchBtn(bool show)
{
    DownloadedRows::showSearchButtons(ui->video_clearSearchBtn, ui->video_searchBtn, ui->video_emptyallBtn, show);
}

void VideoWd::onSearchEditChanged(const QString &text)
{
    m_notFindLabel->hide();
    m_searchText = text;
    showClearSearchBtn(!text.isEmpty());
    searchText(text);
}

void VideoWd::searchText(const QString &text)
{
    m_bSearching = !text.isEmpty();
    ui->stackedWidget->setCurrentIndex(m_bSearching ? 1 : 0);
    if (!m_bSearching)
        m_records.leaveSearch();
    else if (!m_records.search(
                 text, ui->video_search_tab, m_nShowCount,
                 [this](DownloadedOperateWd *row, const LibraryItemPtr &record, int) { fillRow(row, record, true); },
                 [this](const LibraryItemPtr &record, int place) { insertRowAt(record, true, place); }))
        showCouldNotFindText(true, text);
    onVideoCountChange();
}

void VideoWd::onClearSearchBtnClicked()
{
    m_searchText.clear();
    ui->video_searchEdit->setText(QString());
    showClearSearchBtn(false);
    searchText(QString());
}

void VideoWd::showCouldNotFindText(bool show, const QString &text)
{
    DownloadedRows::showNotFound(m_notFindLabel, ui->widget_2, show, tr("We couldn't find a match for "), text);
}

// ---------------------------------------------------------------------------
// Placement and language

void VideoWd::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_spareTimer.start();
}

void VideoWd::resizeEvent(QResizeEvent *event)
{
    DownloadedRows::centreOn(ui->widget_2, {m_notFindLabel, m_noFilesYet});
    QWidget::resizeEvent(event);
}

void VideoWd::onLanguageChangedNotify()
{
    ui->retranslateUi(this);
    ui->video_emptyallBtn->setToolTip(format_tooltip_text(tr("Delete All")));
    ui->video_openfolderBtn->setToolTip(format_tooltip_text(tr("Open File Location")));
    onVideoCountChange();
}
