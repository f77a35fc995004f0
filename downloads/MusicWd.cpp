/*
 * Fits the shared library tab to music: it hands the base class the form's widgets, decides which
 * records belong here and copies a record into a row. The base class is given pointers to the two
 * index members of a record, one for the main list and one for the search list, and fillRow()
 * makes the same choice through its search flag. Requests about single records go on to the base
 * class or DownloadedRows, while Play all goes straight to the play queue.
 */
#include "downloads/MusicWd.h"

#include "ui_MusicWd.h"

#include "core/AppColor.h"
#include "core/Formatting.h"
#include "downloads/DownloadedOperateWd.h"
#include "downloads/DownloadedRows.h"
#include "engine/Playlist.h"
#include "widgets/BallWd.h"

MusicWd::MusicWd(QWidget *parent)
    : LibraryTabWd(FILE_MUSIC, &LibraryItem::musicListIndex, &LibraryItem::musicSearchIndex, true, 15, parent)
    , ui(new Ui::MusicWd)
{
    // The widgets behind ui exist only after this call, so it has to come before the form is
    // filled in.
    ui->setupUi(this);

    Form form;
    form.list = ui->music_tab;
    form.searchList = ui->music_search_tab;
    form.listArea = ui->listwidget;
    form.stack = ui->stackedWidget;
    form.searchEdit = ui->music_searchEdit;
    form.searchBtn = ui->music_searchBtn;
    form.clearSearchBtn = ui->music_clearSearchBtn;
    form.emptyAllPart = ui->emptyallWidget;
    form.topBar = ui->topbar;
    form.emptyAllBtn = ui->music_emptyallBtn;
    form.openFolderBtn = ui->music_openfolderBtn;
    setForm(form, QStringLiteral("musicSpareRowTimer"));

    // setStyleSheet() replaces the whole sheet, so the button rules are appended to what is
    // already set; passing them alone would drop the rest.
    setStyleSheet(styleSheet()
                  + QStringLiteral("QPushButton#music_playallBtn{background:%1;color:%2;font-weight:460;"
                                   "font-size:14px;padding-left:4px;}"
                                   "QPushButton#music_playallBtn:hover{background:rgba(28, 141, 252, 0.7);}"
                                   "QPushButton#music_playallBtn:disabled{background:rgba(28, 141, 252, 0.3);}")
                        .arg(DownloadedRows::highlightColor(), AppColor::Instance()->appButtonText()));

    connect(ui->music_playallBtn, &QPushButton::clicked, this, &MusicWd::onPlayallClicked);
    followPlayer();
}

MusicWd::~MusicWd()
{
    // The generated form object is no QObject and has no parent to free it, so it is deleted by
    // hand. The widgets it points to belong to the Qt parent chain.
    delete ui;
}

bool MusicWd::holds(const LibraryItem &item) const
{
    return item.isMusic();
}

void MusicWd::fillRow(DownloadedOperateWd *row, const LibraryItemPtr &item, bool search)
{
    row->setLibraryItemPtr(item);
    row->setIsNew(item->isNewFile());
    row->setDate(item->createtm);
    row->setSize(item->getFormatFileSize());
    row->setFormat(item->format);
    row->setFileType(item->medialocation);
    // A quality of 0 means there is nothing to show: the label is hidden, though its text is still
    // set, to "0K". A quality of 128 shows as "128K".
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

bool MusicWd::isAllMusicItemHidden() const
{
    return noRowShows();
}

void MusicWd::onMusicCountChange()
{
    reportCount();
}

// ---------------------------------------------------------------------------
// Row actions

void MusicWd::onPlayItem(int fileId)
{
    playRecord(fileId);
}

void MusicWd::onOperateWdRemoveItem(int fileId)
{
    removeRecordAndRefill(fileId);
}

void MusicWd::onOperateWdRemoveItem(int fileId, int row)
{
    // For callers that already know the row number: this takes out the row and the record
    // directly, without the refill of the other overload. The count is reported last, when both
    // are gone.
    DownloadedRows::removeRow(ui->music_tab, row);
    DownloadedRows::removeRecord(fileId);
    onMusicCountChange();
}

void MusicWd::onAddPlaylist(int fileId)
{
    Q_UNUSED(fileId)
    if (!m_ballWd)
        m_ballWd = new BallWd(this);
    // The ball is made on the first add and reused after that. Its point lies 51 pixels in from
    // the right edge and 29 below the tab's bottom, so in a 788 by 519 tab it is (737, 548) before
    // the change to screen coordinates.
    m_ballWd->animation(mapToGlobal(QPoint(width() - 51, height() + 29)));
}

void MusicWd::onPlayallClicked()
{
    Playlist::Instance()->playAllLibraryMusic(1);
}

void MusicWd::onLanguageChangedNotify()
{
    // This resets the form's texts, so the tips, the button width and the count all have to follow
    // it.
    ui->retranslateUi(this);
    showTopBarTips();
    const int textWidth = format_text_width(ui->music_playallBtn->text(), ui->music_playallBtn->font());
    // The width is measured from the new text. A text of 68 pixels or less gives a button of 96,
    // one of 69 gives 109, and one of 100 gives 140.
    ui->music_playallBtn->setFixedWidth(textWidth < 69 ? 96 : textWidth + 40);
    onMusicCountChange();
}
