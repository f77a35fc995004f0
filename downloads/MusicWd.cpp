#include "downloads/MusicWd.h"

#include "ui_MusicWd.h"

#include "core/AppColor.h"
#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "core/StoragePath.h"
#include "downloads/DownloadBaseListWidget.h"
#include "downloads/DownloadedOperateWd.h"
#include "downloads/DownloadedRows.h"
#include "downloads/NoFilesYet.h"
#include "engine/DataManage.h"
#include "engine/Playlist.h"
#include "widgets/BallWd.h"

#include <QCursor>
#include <QDebug>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>

MusicWd::MusicWd(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MusicWd)
{
    ui->setupUi(this);

    m_notFindLabel = new QLabel(this);
    m_notFindLabel->setObjectName(QStringLiteral("notFoundLabel"));
    m_notFindLabel->setTextFormat(Qt::RichText);
    m_notFindLabel->hide();
    m_noFilesYet = new NoFilesYet(this);
    m_noFilesYet->hide();
    m_noFilesYet->initGoHome();

    ui->music_emptyallBtn->setStyleSheet(DownloadedRows::topBarButtonStyle(QStringLiteral("delete")));
    ui->music_openfolderBtn->setStyleSheet(DownloadedRows::topBarButtonStyle(QStringLiteral("open_folder")));
    ui->music_emptyallBtn->setToolTip(format_tooltip_text(tr("Delete All")));
    ui->music_openfolderBtn->setToolTip(format_tooltip_text(tr("Open File Location")));
    setStyleSheet(styleSheet()
                  + QStringLiteral("QPushButton#music_playallBtn{background:%1;color:%2;font-weight:460;"
                                   "font-size:14px;padding-left:4px;}"
                                   "QPushButton#music_playallBtn:hover{background:rgba(28, 141, 252, 0.7);}"
                                   "QPushButton#music_playallBtn:disabled{background:rgba(28, 141, 252, 0.3);}")
                        .arg(DownloadedRows::highlightColor(), AppColor::Instance()->appButtonText()));

    ui->music_tab->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ui->music_tab->verticalScrollBar()->setSingleStep(12);
    ui->music_tab->setStyleSheet(ui->music_tab->styleSheet() + QStringLiteral("QListWidget::item{ margin-right: 20px;}"));
    ui->music_searchEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    showClearSearchBtn(false);

    // A search keeps the row widgets of rows it no longer needs for the next.
    m_spareTimer.setObjectName(QStringLiteral("musicSpareRowTimer"));
    DownloadedRows::keepSpareRows(ui->music_search_tab, &m_spareTimer, this, [this] { return m_nShowCount; });
    for (DownloadBaseListWidget *list : {ui->music_tab, ui->music_search_tab}) {
        connect(list, &DownloadBaseListWidget::sScrollBarMax, this, &MusicWd::onScrollBarMax);
        connect(list, &DownloadBaseListWidget::sScrollBarMin, this, &MusicWd::onScrollBarMin);
    }
    connect(ui->music_playallBtn, &QPushButton::clicked, this, &MusicWd::onPlayallClicked);
    connect(ui->music_openfolderBtn, &QPushButton::clicked, this, &MusicWd::onOpenfolderClicked);
    connect(ui->music_emptyallBtn, &QPushButton::clicked, this, &MusicWd::onEmptyallClicked);
    connect(ui->music_searchEdit, &QLineEdit::textChanged, this, &MusicWd::onSearchEditChanged);
    connect(ui->music_searchEdit, &QLineEdit::textChanged, this, &MusicWd::sSearchTextChanged);
    connect(ui->music_clearSearchBtn, &QPushButton::clicked, this, &MusicWd::onClearSearchBtnClicked);

    DataManage *model = DataManage::Instance();
    connect(model, &DataManage::sArchivesLibraryItem, this, &MusicWd::onArchivesLibraryItem);
    connect(model, &DataManage::sRemoveLibraryItem, this, &MusicWd::onDbRemoveLibraryItem);
    connect(model, &DataManage::sRemoveLibraryItems, this, &MusicWd::onRemoveLibraryItems);
    connect(model, &DataManage::sChangeFileState, this, &MusicWd::onChangeFileState);
    connect(model, &DataManage::sPlayMusic, this, &MusicWd::onPlayMusic);
    connect(Playlist::Instance(), &Playlist::sAlreadyInPlaylist, this, &MusicWd::onAlreadyInPlaylist);
    connect(StoragePath::Instance(), &StoragePath::sUseLocation, this, &MusicWd::onUseLocation);
}

MusicWd::~MusicWd()
{
    delete ui;
}

DownloadBaseListWidget *MusicWd::listWidget() const
{
    return ui->music_tab;
}

DownloadBaseListWidget *MusicWd::searchListWidget() const
{
    return ui->music_search_tab;
}

// ---------------------------------------------------------------------------
// Records and rows

void MusicWd::takeRecords(const QList<LibraryItemPtr> &records)
{
    m_records.take(records, m_bSearching);
    resetLibraryItemVecIndex();
}

void MusicWd::setLibraryRecords(const QList<LibraryItemPtr> &records)
{
    m_records.set(records, m_bSearching);
    resetLibraryItemVecIndex();
    onMusicCountChange();
}

bool MusicWd::addWindowRows(int rows)
{
    return DownloadedRows::fillWindow(ui->music_tab, m_records.records(), m_nShowCount, rows,
                                      [this](const LibraryItemPtr &record) {
                                          insertLibraryItem(record, false, false, false);
                                      });
}

bool MusicWd::indexTitles(int records)
{
    return m_records.fold(records);
}

void MusicWd::loadDbLibraryItemVec(const QList<LibraryItemPtr> &records)
{
    takeRecords(records);
    const QList<LibraryItemPtr> window = m_records.records().mid(0, m_nShowCount);
    for (const LibraryItemPtr &record : window)
        insertLibraryItem(record, false, false, false);
    onMusicCountChange();
}

LibraryItemPtr MusicWd::getFreeLibraryItem(bool top, bool search)
{
    return search ? m_records.matchNeighbour(ui->music_search_tab, top) : m_records.neighbour(ui->music_tab, top);
}

void MusicWd::insertLibraryItem(const LibraryItemPtr &item, bool search, bool atTop, bool scrollTo)
{
    if (!item)
        return;
    DownloadBaseListWidget *list = search ? ui->music_search_tab : ui->music_tab;
    showRecord(DownloadedRows::insert(list, item->fileId, atTop, m_nShowCount, this), item, search, scrollTo);
}

void MusicWd::insertRowAt(const LibraryItemPtr &item, bool search, int place)
{
    DownloadBaseListWidget *list = search ? ui->music_search_tab : ui->music_tab;
    showRecord(new DownloadedOperateWd(item->fileId, DownloadedRows::insertListItemAt(list, place), this), item,
               search, false);
}

void MusicWd::showRecord(DownloadedOperateWd *row, const LibraryItemPtr &item, bool search, bool scrollTo)
{
    DownloadBaseListWidget *list = search ? ui->music_search_tab : ui->music_tab;
    fillRow(row, item, search);
    DownloadedRows::place(list, row);
    DownloadedRows::connectRow(row, this, true);

    m_notFindLabel->hide();
    onMusicCountChange();
    if (scrollTo)
        list->scrollToItem(row->listItem(), QAbstractItemView::EnsureVisible);
}

void MusicWd::fillRow(DownloadedOperateWd *row, const LibraryItemPtr &item, bool search)
{
    row->setLibraryItemPtr(item);
    row->setIsNew(item->isNewFile());
    row->setDate(item->createtm);
    row->setSize(item->getFormatFileSize());
    row->setFormat(item->format);
    row->setFileType(item->medialocation);
    row->showQuality(item->quality > 0);
    row->setQuality(QString::number(item->quality) + QLatin1Char('K'));
    row->setIndex(search ? item->musicSearchIndex : item->musicListIndex);
    row->showCC(item->has_cc == 1);
    row->setDuration(item->duration);
    if (item->show_snapshot == 1)
        row->setSnapshot(item->snapshot);
    row->setFavicon(item->favicon);
    if (item->isMusic())
        row->setCCShowLrc();
    row->setTitle(item->title);
}

void MusicWd::onScrollEnd(bool top)
{
    const bool search = sender() == ui->music_search_tab;
    if (const LibraryItemPtr record = getFreeLibraryItem(top, search))
        insertLibraryItem(record, search, top, true);
}

void MusicWd::onScrollBarMax()
{
    onScrollEnd(false);
}

void MusicWd::onScrollBarMin()
{
    onScrollEnd(true);
}

void MusicWd::addFreeItem(bool search)
{
    if (const LibraryItemPtr after = getFreeLibraryItem(false, search)) {
        insertLibraryItem(after, search, false, false);
        return;
    }
    if (const LibraryItemPtr before = getFreeLibraryItem(true, search))
        insertLibraryItem(before, search, true, false);
}

void MusicWd::addFreeItem()
{
    addFreeItem(m_bSearching);
}

void MusicWd::resetLibraryItemVecIndex()
{
    m_records.showPositions(ui->music_tab);
}

int MusicWd::removeLibraryItemInVec(int fileId)
{
    // The record leaves the matches too.
    return m_records.removeOne(fileId);
}

void MusicWd::removeListItemFunc(QListWidget *list, const QVector<int> &sortedIds, bool search)
{
    Q_UNUSED(search)
    qDebug() << "removeListItemFunc:" << list->count();
    DownloadedRows::removeRowsOf(list, sortedIds);
}

void MusicWd::deleteListItem(int row, bool search)
{
    DownloadedRows::removeRow(search ? ui->music_search_tab : ui->music_tab, row);
}

bool MusicWd::isAllMusicItemHidden() const
{
    return DownloadedRows::noRowVisible(ui->music_tab);
}

// ---------------------------------------------------------------------------
// The model's signals

void MusicWd::onArchivesLibraryItem(LibraryItemPtr item)
{
    if (!item || item->isDownloading() || !item->isMusic())
        return;
    // Not one of the matches: the search shows it after the next text.
    m_records.prepend(item);
    onMusicCountChange();
    // A full window shows the new record once the user scrolls to the top.
    if (ui->music_tab->count() < m_nShowCount) {
        if (const LibraryItemPtr record = getFreeLibraryItem(true, false))
            insertLibraryItem(record, false, true, false);
    }
    resetLibraryItemVecIndex();
}

void MusicWd::onDbRemoveLibraryItem(LibraryItemPtr item)
{
    if (!item)
        return;
    removeLibraryItemInVec(item->fileId);
    // Each list that lost a row takes the next record of its own source.
    if (DownloadedRows::removeLastRowOf(ui->music_search_tab, item->fileId))
        addFreeItem(true);
    if (DownloadedRows::removeLastRowOf(ui->music_tab, item->fileId))
        addFreeItem(false);
    resetLibraryItemVecIndex();
    onMusicCountChange();
    if (m_bSearching && ui->music_search_tab->count() == 0)
        showCouldNotFindText(true, m_searchText);
}

void MusicWd::onRemoveLibraryItems(QVector<int> fileIds)
{
    // One pass over each list, the records, their titles and the matches.
    const QVector<int> ids = DownloadedRows::sortedIds(fileIds);
    removeListItemFunc(ui->music_tab, ids, false);
    removeListItemFunc(ui->music_search_tab, ids, true);
    m_records.removeMany(ids);
    resetLibraryItemVecIndex();
    onMusicCountChange();
}

void MusicWd::onMusicCountChange()
{
    int count = 0;
    if (m_bSearching) {
        count = m_records.matchCount();
    } else {
        count = m_records.size();
        m_noFilesYet->setVisible(count == 0);
        ui->topbar->setEnabled(count != 0);
    }
    emit sUpdateTableWidgetCount(FILE_MUSIC, count);
}

void MusicWd::onChangeFileState(int fileId, FILE_STATE fileState)
{
    Q_UNUSED(fileState)
    DownloadedRows::refreshNewMark(ui->music_tab, fileId);
}

void MusicWd::onPlayMusic(int fileId)
{
    DownloadedRows::selectLastRowOf(ui->music_tab, fileId);
}

void MusicWd::onAlreadyInPlaylist(int fileId)
{
    Q_UNUSED(fileId)
    DownloadedRows::showAlreadyInPlaylist(this, tr("This song is already in your playlist."));
}

void MusicWd::onUseLocation(int locationId, const QString &location)
{
    // The rows keep the full paths of their records.
    Q_UNUSED(locationId)
    Q_UNUSED(location)
}

void MusicWd::onNotNewFile(LibraryItem *item)
{
    if (item && item->isMusic())
        DownloadedRows::clearNewMark(ui->music_tab, item->fileId);
}

// ---------------------------------------------------------------------------
// Row actions

void MusicWd::onPlayItem(int fileId)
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

void MusicWd::onOpenFileLocation(int fileId)
{
    DownloadedRows::openFileLocation(fileId);
}

void MusicWd::onCopyLink(int fileId)
{
    DownloadedRows::copyLink(fileId);
}

void MusicWd::onOpenLinkInBrowser(int fileId)
{
    DownloadedRows::openLinkInBrowser(fileId);
}

void MusicWd::onOperateWdRemoveItem(int fileId)
{
    // The model's removal signal has taken the row out and refilled by the
    // time removeLibrary returns; one more refill moves the window on.
    if (DownloadedRows::removeRecord(fileId))
        addFreeItem();
}

void MusicWd::onOperateWdRemoveItem(int fileId, int row)
{
    DownloadedRows::removeRow(ui->music_tab, row);
    DownloadedRows::removeRecord(fileId);
    onMusicCountChange();
}

void MusicWd::onClickedItem(int fileId)
{
    if (const LibraryItemPtr record = DownloadedRows::seenRecord(fileId))
        emit sNotNewFile(record.data());
}

void MusicWd::onRightClickedItem(int fileId)
{
    DownloadedRows::seenRecord(fileId);
}

void MusicWd::onAddPlaylist(int fileId)
{
    Q_UNUSED(fileId)
    if (!m_ballWd)
        m_ballWd = new BallWd(this);
    m_ballWd->animation(mapToGlobal(QPoint(width() - 51, height() + 29)));
}

// ---------------------------------------------------------------------------
// Top bar: Play All, Delete All, the folder, the search

void MusicWd::onPlayallClicked()
{
    Playlist::Instance()->playAllLibraryMusic(1);
}

void MusicWd::onOpenfolderClicked()
{
    StoragePath::openFileFolder(FILE_MUSIC);
}

void MusicWd::onEmptyallClicked()
{
    if (m_records.deleteAll(this, tr("Do you really want to delete the list?"), ui->music_tab))
        onMusicCountChange();
}

void MusicWd::showClearSearchBtn(bool show)
{
    DownloadedRows::showSearchButtons(ui->music_clearSearchBtn, ui->music_searchBtn, ui->emptyallWidget, show);
}

void MusicWd::onSearchEditChanged(const QString &text)
{
    m_notFindLabel->hide();
    m_searchText = text;
    showClearSearchBtn(!text.isEmpty());
    searchText(text);
}

void MusicWd::searchText(const QString &text)
{
    m_bSearching = !text.isEmpty();
    ui->stackedWidget->setCurrentIndex(m_bSearching ? 1 : 0);
    if (!m_bSearching)
        m_records.leaveSearch();
    else if (!m_records.search(
                 text, ui->music_search_tab, m_nShowCount,
                 [this](DownloadedOperateWd *row, const LibraryItemPtr &record, int) { fillRow(row, record, true); },
                 [this](const LibraryItemPtr &record, int place) { insertRowAt(record, true, place); }))
        showCouldNotFindText(true, text);
    onMusicCountChange();
}

void MusicWd::onClearSearchBtnClicked()
{
    m_searchText.clear();
    ui->music_searchEdit->setText(QString());
    showClearSearchBtn(false);
    searchText(QString());
}

void MusicWd::showCouldNotFindText(bool show, const QString &text)
{
    DownloadedRows::showNotFound(m_notFindLabel, ui->listwidget, show, tr("We couldn't find a match for "), text);
}

// ---------------------------------------------------------------------------
// Placement and language

void MusicWd::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_spareTimer.start();
}

void MusicWd::resizeEvent(QResizeEvent *event)
{
    DownloadedRows::centreOn(ui->listwidget, {m_notFindLabel, m_noFilesYet});
    QWidget::resizeEvent(event);
}

void MusicWd::onLanguageChangedNotify()
{
    ui->retranslateUi(this);
    ui->music_emptyallBtn->setToolTip(format_tooltip_text(tr("Delete All")));
    ui->music_openfolderBtn->setToolTip(format_tooltip_text(tr("Open File Location")));
    const int textWidth = format_text_width(ui->music_playallBtn->text(), ui->music_playallBtn->font());
    ui->music_playallBtn->setFixedWidth(textWidth < 69 ? 96 : textWidth + 40);
    onMusicCountChange();
}
