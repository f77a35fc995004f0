/*
 * Fits the shared library tab to videos: the constructor hands the form's widgets to LibraryTabWd,
 * holds() picks the records and fillRow() puts one into a row. The slots mostly pass a file id on
 * to the base class.
 */
#include "downloads/VideoWd.h"

#include "ui_VideoWd.h"

#include "downloads/DownloadedOperateWd.h"
#include "downloads/DownloadedRows.h"
#include "engine/DataManage.h"

VideoWd::VideoWd(QWidget *parent)
    : LibraryTabWd(FILE_VIDEO, &LibraryItem::videoListIndex, &LibraryItem::videoSearchIndex, false, 15, parent)
    , ui(new Ui::VideoWd)
{
    // Must run before the form is filled in, as it creates the widgets whose pointers are copied
    // below.
    ui->setupUi(this);

    Form form;
    form.list = ui->video_tab;
    form.searchList = ui->video_search_tab;
    form.listArea = ui->widget_2;
    form.stack = ui->stackedWidget;
    form.searchEdit = ui->video_searchEdit;
    form.searchBtn = ui->video_searchBtn;
    form.clearSearchBtn = ui->video_clearSearchBtn;
    // One button serves as both the empty-all part and the empty-all button.
    form.emptyAllPart = ui->video_emptyallBtn;
    form.topBar = ui->widget;
    form.emptyAllBtn = ui->video_emptyallBtn;
    form.openFolderBtn = ui->video_openfolderBtn;
    setForm(form, QStringLiteral("videoSpareRowTimer"));

    connect(DataManage::Instance(), &DataManage::sChangeFileState, this, &VideoWd::onChangeFileState);
}

VideoWd::~VideoWd()
{
    delete ui;
}

bool VideoWd::holds(const LibraryItem &item) const
{
    return item.isVideo();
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
    // A quality of 1080 reads "1080P"; for 0 the text is "0P", but showQuality() was given false.
    row->setQuality(QString::number(item->quality) + QLatin1Char('P'));
    row->showCC(item->has_cc == 1);
    row->setDuration(item->duration);
    if (item->show_snapshot == 1)
        row->setSnapshot(item->snapshot);
    row->setFavicon(item->favicon);
    row->setTitle(item->title);
}

bool VideoWd::isAllVideoItemHidden() const
{
    return noRowShows();
}

void VideoWd::onVideoCountChange()
{
    reportCount();
}

void VideoWd::onChangeFileState(int fileId, FILE_STATE fileState)
{
    // The video rows keep the new mark they were built with; a click or
    // another tab's sNotNewFile clears it.
    Q_UNUSED(fileId)
    Q_UNUSED(fileState)
}

// ---------------------------------------------------------------------------
// Row actions

void VideoWd::onPlayItem(int fileId)
{
    openRecord(fileId);
}

void VideoWd::onPlayVideo(int fileId)
{
    openRecordAndMarkSeen(fileId);
}

void VideoWd::onOperateWdRemoveItem(int fileId)
{
    removeRecordAndRefill(fileId);
}

// Takes the row by its number in the main list and goes straight to DownloadedRows, without the
// refill the other overload asks for.
void VideoWd::onOperateWdRemoveItem(int fileId, int row)
{
    DownloadedRows::removeRow(ui->video_tab, row);
    DownloadedRows::removeRecord(fileId);
}

void VideoWd::onLanguageChangedNotify()
{
    // Sets the form's own texts again, so the tips and the count come after it.
    ui->retranslateUi(this);
    showTopBarTips();
    onVideoCountChange();
}
