/*
 * Fits the shared library tab to finished pictures. The constructor hands the base the generated
 * form's widgets, and the overrides decide which records belong here and how a record fills a row.
 * Row actions arrive as file ids and go on to the base's helpers or to the model. setupUi() has to
 * run before the form is filled in, because the widget pointers copied into it exist only from
 * then on.
 */
#include "downloads/ImageWd.h"

#include "ui_ImageWd.h"

#include "downloads/DownloadBaseListWidget.h"
#include "downloads/DownloadedOperateWd.h"
#include "downloads/DownloadedRows.h"
#include "engine/DataManage.h"

ImageWd::ImageWd(QWidget *parent)
    : LibraryTabWd(FILE_PHOTO, &LibraryItem::videoListIndex, &LibraryItem::videoSearchIndex, false, 10, parent)
    , ui(new Ui::image_wdClass)
{
    ui->setupUi(this);

    Form form;
    form.list = ui->image_tab;
    form.searchList = ui->image_search_tab;
    form.listArea = ui->widget_2;
    form.stack = ui->stackedWidget;
    form.searchEdit = ui->image_searchEdit;
    form.searchBtn = ui->image_searchBtn;
    form.clearSearchBtn = ui->image_clearSearchBtn;
    form.emptyAllPart = ui->image_emptyallBtn;
    form.topBar = ui->widget;
    form.emptyAllBtn = ui->image_emptyallBtn;
    form.openFolderBtn = ui->image_openfolderBtn;
    setForm(form, QStringLiteral("imageSpareRowTimer"));
    showTopBarTips(2);

    connect(DataManage::Instance(), &DataManage::sChangeFileState, this, &ImageWd::onChangeFileState);
    // No count yet: until the tab is loaded its empty-state panel stays
    // hidden.
}

ImageWd::~ImageWd()
{
    delete ui;
}

bool ImageWd::holds(const LibraryItem &item) const
{
    return item.isImage();
}

// The row's place is read from the record itself: videoSearchIndex for a search row, otherwise
// videoListIndex, the same two fields the constructor names to the base. They must be up to date
// before a row is filled.
void ImageWd::fillRow(DownloadedOperateWd *row, const LibraryItemPtr &record, bool inSearch)
{
    row->setLibraryItemPtr(record);
    row->setIndex(inSearch ? record->videoSearchIndex : record->videoListIndex);
    row->setIsNew(record->isNewFile());
    row->setDate(record->createtm);
    row->setSize(record->getFormatFileSize());
    row->setFormat(record->format);
    row->showQuality(false);
    // A quality of 1080 gives the text "1080P".
    row->setQuality(QString::number(record->quality) + QLatin1Char('P'));
    row->setFileType(FILE_PHOTO);
    row->showCC(record->has_cc == 1);
    row->setDuration(record->duration);
    // The picture file itself serves as the snapshot; with any other flag value the row's snapshot
    // is not set here.
    if (record->show_snapshot == 1)
        row->setSnapshot(record->filePath);
    row->setFavicon(record->favicon);
    if (record->isMusic())
        row->setCCShowLrc();
    row->setTitle(record->title);
}

void ImageWd::addFreeItem(bool search)
{
    Q_UNUSED(search)
    LibraryTabWd::addFreeItem(!searchListWidget()->isHidden());
}

bool ImageWd::isAllVideoItemHidden() const
{
    return noRowShows();
}

void ImageWd::onVideoCountChange()
{
    reportCount();
}

void ImageWd::onChangeFileState(int fileId, FILE_STATE fileState)
{
    Q_UNUSED(fileId)
    Q_UNUSED(fileState)
}

// ---------------------------------------------------------------------------
// Row actions

void ImageWd::onPlayItem(int fileId)
{
    openRecord(fileId);
}

void ImageWd::onPlayVideo(int fileId)
{
    openRecordAndMarkSeen(fileId);
}

void ImageWd::onOperateWdRemoveItem(int fileId)
{
    removeRecordAndRefill(fileId);
}

// For a caller that already knows the row: the line leaves the list widget by its position, then
// the model is told by file id.
void ImageWd::onOperateWdRemoveItem(int fileId, int row)
{
    DownloadedRows::removeRow(ui->image_tab, row);
    DataManage::Instance()->removeLibrary(fileId);
}

void ImageWd::onLanguageChangedNotify()
{
    ui->retranslateUi(this);
    // retranslateUi() puts the form's own texts back, so the count is reported after it.
    onVideoCountChange();
}
