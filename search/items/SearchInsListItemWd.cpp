/*
 * Drives one Instagram post in the result list: it shows the post's data, opens its page, previews
 * videos and starts downloads and picture saves. Setters store the data and fill both pages of the
 * form; clicks change the show state, and resizeItem turns that state into heights and visible
 * blocks. The detail form is built by initUiDetail, so code using detailUi either calls that first
 * or tests the pointer. Picture and download results arrive as signals carrying a callback id,
 * which the row compares with the id it remembered. Dialogs can outlive the row, hence the
 * QPointer checks after them.
 */
#include "search/items/SearchInsListItemWd.h"

#include "browser/WebBridge.h"
#include "core/AppColor.h"
#include "core/Config.h"
#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "core/GAnalytics.h"
#include "core/InitSkin.h"
#include "core/OutsidePicture.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "engine/DataManage.h"
#include "engine/PendingPicturePaths.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "mainwindow/Pages.h"
#include "search/items/ListItemPrivateData.h"
#include "search/items/PhotoSaveRegistry.h"
#include "search/items/ResultRowDownload.h"
#include "search/items/SearchInsListItemForms.h"
#include "search/items/SearchListItemQualityWd.h"
#include "widgets/AutoCloseFailedBox.h"
#include "widgets/AutoCloseFloatTip.h"
#include "widgets/AutoCloseMessageBox.h"
#include "widgets/ButtonV2.h"
#include "widgets/DiskFullDialog.h"
#include "widgets/FolderChooser.h"
#include "widgets/StdLabel.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QListWidgetItem>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {

// The brand colour as style sheet text. styleDownloadButton holds the same 28, 141, 252 as QColor
// values, so a new colour has to be changed in both places.
const char kBrandBlue[] = "rgba(28, 141, 252, 1)";
// The value of bit that marks a picture post. Any other value is treated as a video throughout the
// row.
constexpr int kPhotoBit = 4;
// Size of the thumbnail outside batch mode. It is also the size to which the fetched picture is
// decoded and letterboxed, so label and picture keep the same proportions.
constexpr int kPreviewWidth = 160;
constexpr int kPreviewHeight = 90;
// The failed state of a download (PROGRESS_STATE).
constexpr int kStateFailed = 64;

// The pattern needs a %1, which is replaced by the brand key; a picture of the resulting name has
// to exist in the resources, or the pixmap stays empty.
QString brandPicture(const char *pattern)
{
    return QString::fromLatin1(pattern).arg(brandKey());
}

void styleDownloadButton(ButtonV2 *button)
{
    // The alpha is cut to a whole number: 0.08 * 255 = 20.4 gives 20, a faint tint of the border
    // colour.
    button->setBgColor(QColor(28, 141, 252, int(0.08 * 255)), Qt::transparent);
    button->setBorderColor(QColor(28, 141, 252));
    button->setRadius(8);
    if (button->layout())
        button->layout()->setSpacing(8);
}

QString buttonTextStyle()
{
    return QStringLiteral("color:%1;;font-size: 14px;font-weight:460;").arg(QLatin1String(kBrandBlue));
}

// A text from a page made one safe file name: the download names' rule,
// without leading points (no hidden file, no "..") or outer blanks.
QString safeFileBase(const QString &text)
{
    // The loop trims again after each point it removes, since a blank may hide the next one: "..
    // .name" becomes ". .name", then ".name", then "name". A text of nothing but points and blanks
    // ends up empty, and callers then have to supply another name.
    QString base = format_path_name_string(text).trimmed();
    while (base.startsWith(QLatin1Char('.')))
        base = base.mid(1).trimmed();
    return base;
}

QString timeStampedName()
{
    return QStringLiteral("photo_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmsszzz"));
}

} // namespace

// The form is set up before anything else because the rest of the constructor reaches into it.
// ownerPage remembers the widget given at creation, which need not remain the Qt parent once a
// list takes the row in; message boxes are placed by it.
SearchInsListItemWd::SearchInsListItemWd(QListWidgetItem *item, ListItemPrivateData *data, QWidget *parent)
    : BaseSearchItemObject(Search::SiteInstagram, item, data, parent)
    , ownerPage(parent)
    , ui(new Ui::SearchInsListItemWd)
{
    ui->setupUi(this);
    ui->mainBlock->setFrameShape(QFrame::NoFrame);
    // The box only displays the state. Mouse clicks pass through it to the row beneath, and
    // itemClicked does the flipping.
    ui->batchItemCheckbox->setAttribute(Qt::WA_TransparentForMouseEvents);
    qualityGroup = new QButtonGroup(this);
    // Qt's automatic exclusivity works only between buttons of one parent. Each quality line is
    // the parent of its own button, so this group is needed to keep just one checked.
    qualityGroup->setExclusive(true);

    styleDownloadButton(ui->searchItemQuickDownloadBtn);
    styleDownloadButton(ui->searchItemDownloadBtn);
    styleDownloadButton(ui->imageDownloadBtn);
    ui->downloadBtnTitle->setStyleSheet(
        QStringLiteral("color:%1;font-size: 14px;font-weight: 460;").arg(QLatin1String(kBrandBlue)));
    ui->mp3BtnText->setStyleSheet(buttonTextStyle());
    ui->imgBtnText->setStyleSheet(buttonTextStyle());
    ui->mp3BtnText->setText(Config::Instance()->getSettingDownloadFormat().toUpper());
    ui->imgBtnIcon->setPixmap(QPixmap(brandPicture(":/image/download_list_widget/download_arrow_%1.png")));
    ui->batchItemCheckbox->setStyleSheet(
        QStringLiteral("QPushButton { border-image: url(:/image/batch_chackable.png); }"
                       "QPushButton:checked { border-image: url(%1); }")
            .arg(brandPicture(":/image/batch_checked_%1.png")));

    // Called only to give the arrow its first picture.
    onDownloadBtnLeave();

    connect(ui->searchItemDownloadBtn, &ButtonV2::sEnter, this, &SearchInsListItemWd::onDownloadBtnEnter);
    connect(ui->searchItemDownloadBtn, &ButtonV2::sLeave, this, &SearchInsListItemWd::onDownloadBtnLeave);
    connect(ui->searchItemDownloadBtn, &ButtonV2::clicked, this, &SearchInsListItemWd::onSearchItemDownloadBtnClicked);
    // Shares its slot with the video button; the slot tells the two kinds of post apart by bit.
    connect(ui->imageDownloadBtn, &ButtonV2::clicked, this, &SearchInsListItemWd::onSearchItemDownloadBtnClicked);
    connect(ui->searchItemQuickDownloadBtn, &ButtonV2::clicked, this, &SearchInsListItemWd::onQuickDownloadBtnClicked);
    connect(ui->searchItemPlayBtn, &QPushButton::clicked, this, &SearchInsListItemWd::onSearchItemPlayBtnClicked);
    connect(ui->searchItemTitle, &StdLabel::sClicked, this, &SearchInsListItemWd::onSearchItemTitleClicked);
    connect(ui->searchItemTitle_2, &StdLabel::sClicked, this, &SearchInsListItemWd::onSearchItemTitleClicked);
    // The thumbnail loader's signal is connected when the row first asks for
    // a picture (setThumbnail): the player bar takes that signal over from
    // every receiver connected before it was built.
    connect(ui->batchItemCheckbox, &QPushButton::toggled, this, &BaseSearchItemObject::checkStateChanged);
    connect(StoragePath::Instance(), &StoragePath::sUseLocation, this, &SearchInsListItemWd::onUseLocation);
    if (Quarrioutil *wrapper = Quarrioutil::Instance()) {
        // Queued: the library reports on its own threads. The begin report
        // carries the 64-bit size.
        connect(wrapper, &Quarrioutil::sDownloadBegin, this, &SearchInsListItemWd::onDownloadBegin,
                Qt::QueuedConnection);
        connect(wrapper, &Quarrioutil::sDownloadOperateState, this, &SearchInsListItemWd::onDownloadOperateState,
                Qt::QueuedConnection);
    }
    connect(Config::Instance(), &Config::sSettingDownloadFormatChanged, this,
            &SearchInsListItemWd::onFastDownloadFormatChanged);

    // Runs last, as it needs the finished form. It ends in resizeItem, which gives the list item
    // its first size hint.
    refreshBatchState();
}

SearchInsListItemWd::~SearchInsListItemWd()
{
    // Deletes only the two form objects with their pointer fields. The widgets themselves are
    // children of the row and go with the QWidget destructor afterwards. A detailUi that was never
    // built is null, which delete accepts.
    delete detailUi;
    delete ui;
}

// ---- display setters ----------------------------------------------------------

void SearchInsListItemWd::setExt(const QString &value)
{
    // The value is stored as given and only shown in capitals; getImageSaveFilename checks it
    // before using it as an extension.
    ext = value;
    ui->imgBtnText->setText(value.toUpper());
    ui->imageDownloadBtn->setText(value.toUpper());
}

// Builds one selectable line per offered quality and puts the lines into a scroll area in the
// detail form. Meant to be called once per row: a call adds a new area and does not remove an
// earlier one. An empty list adds none, so no quality can be chosen.
void SearchInsListItemWd::setDownloadInfo(QJsonArray &entries)
{
    initUiDetail();
    downloadInfo = entries;
    if (!entries.isEmpty()) {
        auto *area = new QScrollArea(this);
        area->setStyleSheet(QStringLiteral("border: 0; background-color: transparent;"));
        area->setMinimumWidth(250);
        area->setWidgetResizable(true);
        detailUi->qualityWd->layout()->addWidget(area);
        auto *container = new QWidget(this);
        auto *lines = new QVBoxLayout(container);
        lines->setSpacing(0);
        lines->setContentsMargins(0, 0, 0, 0);
        SearchListItemQualityWd *checked = nullptr;
        SearchListItemQualityWd *last = nullptr;
        for (const QJsonValue &value : qAsConst(entries)) {
            const QJsonObject entry = value.toObject();
            const bool hd = entry.value(QLatin1String("hd")).toBool(false);
            const bool hasSound = entry.value(QLatin1String("audio_exist")).toBool(false);
            auto *line = new SearchListItemQualityWd(container);
            line->setFormat(entry.value(QLatin1String("ext")).toString());
            line->setTypeAndQuality(2, hd, entry.value(QLatin1String("formatNote")).toString());
            line->setFileSize(entry.value(QLatin1String("fileSize")).toString());
            line->setUrl(entry.value(QLatin1String("url")).toString());
            // A separate sound link is handed on only for a stream without its own sound. With
            // sound, or without the key in the entry, the line gets an empty text.
            line->setOrginAudioUrl(hasSound ? QString() : entry.value(QLatin1String("orgin_audio_url")).toString());
            lines->addWidget(line);
            qualityGroup->addButton(line->getButton());
            last = line;
            // Preselects the first line that is not HD. With entries HD, HD, SD, SD the third one
            // is checked.
            if (!checked && !hd) {
                line->getButton()->setChecked(true);
                checked = line;
            }
        }
        // The scroll area becomes the container's owner here. Qt wants the container's layout in
        // place by then, otherwise its content would not show.
        area->setWidget(container);
        // All entries were HD, so the last one is taken. last cannot be null, because the list was
        // found not empty above.
        if (!checked)
            last->getButton()->setChecked(true);
    }
    // 30 pixels for each line and 90 for folder row, button and gaps: three entries give 180. The
    // row does not change size here; the next resizeItem with the details unfolded uses the
    // number.
    detailHeight = 30 * entries.size() + 90;
}

// True shows the two video buttons and false the picture button, so exactly one of the sets is
// meant to be visible at a time.
void SearchInsListItemWd::showQuickBtn(bool quick)
{
    ui->searchItemQuickDownloadBtn->setVisible(quick);
    ui->searchItemDownloadBtn->setVisible(quick);
    ui->imageDownloadBtn->setVisible(!quick);
}

void SearchInsListItemWd::setTitle(const QString &value)
{
    // The full title is kept for file names, requests and eliding. The labels show it uncut only
    // until the next resize.
    title = value;
    ui->searchItemTitle->setText(value);
    ui->searchItemTitle_2->setText(value);
}

void SearchInsListItemWd::setViewLabel(const QString &value)
{
    ui->searchViewsLabel->setText(value);
    ui->searchViewsLabel_2->setText(value);
}

void SearchInsListItemWd::setThumbnail(const QString &link)
{
    thumbnail = link;
    Search *search = Search::Instance();
    // Connected before the request goes out, so that no answer is missed. The unique connection
    // keeps a repeated call from making onUpdateImage run twice per signal.
    connect(search, &Search::sUpdateImage, this, &SearchInsListItemWd::onUpdateImage, Qt::UniqueConnection);
    // Overwrites the id of an earlier request; a late answer for a previous link then no longer
    // matches and is ignored.
    thumbnailCallbackId = search->downloadThumbnail(link);
}

void SearchInsListItemWd::setPlayer(const QString &value)
{
    player = ResultRowDownload::proxiedPlayer(value, ResultRowDownload::mediaProxyPrefix());
}

void SearchInsListItemWd::setBit(int value)
{
    // Besides the icons, this value later decides what the play and download buttons do, so it
    // should be set before the row can be clicked.
    bit = value;
    const bool photo = value == kPhotoBit;
    ui->searchItemPlayBtn->setIcon(QIcon(photo ? QStringLiteral(":/image/downloaded_photo@2x.png")
                                               : QStringLiteral(":/image/downloaded_play@2x.png")));
    ui->searchItemTypeIcon->setPixmap(QPixmap(photo ? QStringLiteral(":/image/ins_picture_sm@2x.png")
                                                    : QStringLiteral(":/image/ins_video_sm@2x.png")));
    // A picture post has no quality list to unfold.
    if (photo)
        ui->downloadBtnIcon->hide();
}

void SearchInsListItemWd::setRow(int n)
{
    // Pads to two digits: 7 is shown as 07, 12 stays 12.
    ui->searchItemIndex->setText(n < 10 ? QStringLiteral("0%1").arg(n) : QString::number(n));
}

// ---- check state ----------------------------------------------------------------

bool SearchInsListItemWd::isChecked() const
{
    // Outside batch mode a row counts as unchecked even if its hidden box is still ticked.
    return batchState && ui->batchItemCheckbox->isChecked();
}

void SearchInsListItemWd::onChecked(bool ischecked)
{
    // Signals are not blocked here, unlike in itemClicked: a real change emits toggled and with it
    // checkStateChanged, while setting the value the box already has emits nothing.
    ui->batchItemCheckbox->setChecked(ischecked);
}

void SearchInsListItemWd::itemClicked()
{
    const bool checked = !ui->batchItemCheckbox->isChecked();
    // The box's toggled signal is the row's checkStateChanged; the click
    // announces the new state once, after the record took it.
    {
        const QSignalBlocker blocker(ui->batchItemCheckbox);
        ui->batchItemCheckbox->setChecked(checked);
    }
    if (itemData)
        itemData->setChecked(checked);
    emit checkStateChanged(checked);
}

// ---- layout ---------------------------------------------------------------------

void SearchInsListItemWd::resizeItem()
{
    if (!listItem)
        return;
    // Both labels and player state depend on the mode: page 0 is the full view, page 1 the compact
    // one for batch selection.
    ui->stackedWidget->setCurrentIndex(batchState ? 1 : 0);
    // Batch rows have one fixed height. All detail blocks are hidden without touching the show
    // state, and the early return skips the height sums below.
    if (batchState) {
        if (detailUi) {
            detailUi->detailBlock->hide();
            detailUi->moviePlayerBlock->hide();
            detailUi->adBlock->hide();
        }
        listItem->setSizeHint(QSize(0, 100));
        ui->searchItemSnapshot->setFixedSize(128, 72);
        // A changed spacer has no effect until its layout is invalidated, so the two calls belong
        // together, here and in the normal branch.
        ui->indexSpacer->changeSize(15, 1, QSizePolicy::Fixed, QSizePolicy::Minimum);
        ui->headConWd->layout()->invalidate();
        setFixedHeight(100);
        return;
    }
    // The closed row: the 90 pixel thumbnail plus margins of 12 above and below.
    int height = 114;
    if (isDetailShowParseSuccess()) {
        height += detailHeight;
        // The block stays 10 pixels lower than the room reserved for it. The lower bound of 0
        // covers a row whose quality list has not been set, where the difference could be
        // negative.
        if (detailUi)
            detailUi->detailBlock->setFixedHeight(qMax(0, detailHeight - 10));
    }
    if (isDetailShowPlayer())
        height += playerHeight();
    // The list item is 3 pixels taller than the row, which leaves a gap before the next one. With
    // three qualities unfolded the row is 114 + 180 = 294 high and the hint 297. The width of 0
    // leaves the width to the list.
    listItem->setSizeHint(QSize(0, height + 3));
    ui->searchItemSnapshot->setFixedSize(kPreviewWidth, kPreviewHeight);
    ui->indexSpacer->changeSize(6, 1, QSizePolicy::Fixed, QSizePolicy::Minimum);
    ui->headConWd->layout()->invalidate();
    setFixedHeight(height);
    // Before the detail form exists there is nothing to show; initUiDetail calls resizeItem again
    // once it has been built.
    if (detailUi) {
        detailUi->moviePlayerBlock->setVisible(isDetailShowPlayer());
        detailUi->detailBlock->setVisible(isDetailShowParseSuccess());
        detailUi->adBlock->setVisible(isDetailShowAd());
    }
}

void SearchInsListItemWd::refreshBatchState()
{
    ui->batchItemCheckbox->setVisible(batchState);
    // The type badge and the play button take turns: the badge tells the kind of post in batch
    // mode, where the play button is hidden.
    ui->searchItemTypeWd->setVisible(batchState);
    ui->searchItemIndex->setVisible(!batchState);
    ui->downloadedData->setVisible(!batchState);
    ui->searchItemPlayBtn->setVisible(!batchState);
    ui->searchItemTitle->setEnabled(!batchState);
    // Only the first row of the list calls stopAllDoing, so refreshing all rows does it once and
    // not once per row. An item that is not yet in a list has no list widget and is skipped.
    if (listItem && listItem->listWidget() && listItem->listWidget()->row(listItem) == 0)
        stopAllDoing();
    resizeItem();
}

// Builds the detail form on the first call and returns at once on later ones, so any code may call
// it before using detailUi.
void SearchInsListItemWd::initUiDetail()
{
    if (detailUi)
        return;
    // The pointer is set before the rest of the build. The final resizeItem can cause a resize
    // event, whose handler calls this function again and must find the form already present.
    detailUi = new Ui::SearchInsItemDetailInfoWd;
    auto *form = new QWidget(ui->detailBlockWd);
    detailUi->setupUi(form);
    // Installs the container's only layout, which is why the main form leaves that widget without
    // one.
    auto *holder = new QVBoxLayout(ui->detailBlockWd);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->setSpacing(0);
    holder->addWidget(form);

    detailUi->searchItemChangeBtn->setStyleSheet(
        QStringLiteral("QPushButton { background:transparent; border: 0;  font-size: 14px;  color: %1; }"
                       "QPushButton:hover { color: %2; }")
            .arg(QLatin1String(kBrandBlue), AppColor::Instance()->appButtonHover()));
    // The blocks start hidden; from here on resizeItem decides which of them appear.
    for (QFrame *block : {detailUi->moviePlayerBlock, detailUi->detailBlock, detailUi->adBlock}) {
        block->setFrameShape(QFrame::NoFrame);
        block->hide();
    }
    detailUi->searchItemPathLabel->setText(StoragePath::Instance()->path(false));
    styleDownloadButton(detailUi->searchItemQualityDownloadBtn);
    detailUi->mp3BtnIcon_2->setStyleSheet(
        QStringLiteral("color:%1;font-size: 14px;font-weight: 460;").arg(QLatin1String(kBrandBlue)));
    detailUi->mp3BtnTitle_2->setPixmap(QPixmap(brandPicture(":/image/download_list_widget/download_arrow_%1.png")));
    // This label belongs to the main form: the quick button changes from its neutral arrow to the
    // brand's one when the details are built.
    ui->mp3BtnIcon->setPixmap(QPixmap(brandPicture(":/image/download_list_widget/download_arrow_%1.png")));

    connect(detailUi->searchItemChangeBtn, &QPushButton::clicked, this,
            &SearchInsListItemWd::onSearchItemChangeBtnClicked);
    connect(detailUi->searchItemQualityDownloadBtn, &ButtonV2::clicked, this,
            &SearchInsListItemWd::onSearchItemQualityDownloadBtnClicked);
    // The form may be built while the row is already unfolded or in batch mode, so heights and
    // visibility are worked out again.
    resizeItem();
}

void SearchInsListItemWd::resizeEvent(QResizeEvent *event)
{
    // A row that gets a size thus builds its details right away, even if the user never unfolds
    // it.
    initUiDetail();
    if (detailUi)
        detailUi->adBlock->hide();
    // Cuts from the stored full title and not from the label's text, so a wider row gets the lost
    // letters back. 280 pixels are kept for everything beside the title: a row 900 wide leaves it
    // 620.
    const QString shown = format_elide_text(title, ui->searchItemTitle->font(), width() - 280);
    ui->searchItemTitle->setText(shown);
    ui->searchItemTitle_2->setText(shown);
    QWidget::resizeEvent(event);
}

void SearchInsListItemWd::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
}

void SearchInsListItemWd::setDownloadArrow()
{
    // Up while the quality list is unfolded, down while it is folded. The picture follows the show
    // state only, so this has to run after that state changes.
    ui->downloadBtnIcon->setPixmap(QPixmap(isDetailShowParseSuccess()
                                               ? brandPicture(":/image/download_list_widget/arrow_up_%1.png")
                                               : brandPicture(":/image/download_list_widget/arrow_down_%1.png")));
}

// Entering and leaving the button give the same picture. Click handlers also call this to refresh
// the arrow after a change of state.
void SearchInsListItemWd::onDownloadBtnEnter()
{
    setDownloadArrow();
}

void SearchInsListItemWd::onDownloadBtnLeave()
{
    setDownloadArrow();
}

void SearchInsListItemWd::onLanguageChangedNotify()
{
    const QString download = QCoreApplication::translate("SearchInsListItemWd", "Download");
    ui->downloadBtnTitle->setText(download);
    if (detailUi) {
        detailUi->mp3BtnIcon_2->setText(download);
        detailUi->searchItemChangeBtn->setText(QCoreApplication::translate("SearchInsItemDetailInfoWd", "Change "));
    }
    // Holds the button at its width when the translated word is longer or shorter than the English
    // one.
    ui->searchItemDownloadBtn->setFixedWidth(140);
}

void SearchInsListItemWd::changeEvent(QEvent *event)
{
    // Qt sends this event to widgets when a translator is installed or removed. Texts set in code
    // do not translate themselves, so they are looked up again here.
    if (event->type() == QEvent::LanguageChange) {
        onLanguageChangedNotify();
        return;
    }
    QWidget::changeEvent(event);
}

QString SearchInsListItemWd::formatTime(const QString &time)
{
    // Pads single digits to two: "1:2:3" becomes "01:02:03" and "12:5" becomes "12:05". Parts of
    // any other length, and an empty text, come back unchanged.
    QStringList parts = time.split(QLatin1Char(':'));
    for (QString &part : parts)
        if (part.size() == 1)
            part.prepend(QLatin1Char('0'));
    return parts.join(QLatin1Char(':'));
}

// ---- clicks ---------------------------------------------------------------------

void SearchInsListItemWd::onSearchItemTitleClicked()
{
    Pages::Instance()->browseUrl(url, false);
}

// Undoes what the play click set up: clears the player state, passes the bridge an empty address
// and puts the icon for the kind of post back. The shared web view stays in this row's player
// block until another row takes it.
void SearchInsListItemWd::stopPlaying()
{
    initUiDetail();
    showPlayer(false);
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->playOnline(QString());
    if (bit == kPhotoBit) {
        ui->searchItemPlayBtn->setIcon(QIcon(QStringLiteral(":/image/downloaded_photo@2x.png")));
        ui->downloadBtnIcon->hide();
    } else {
        ui->searchItemPlayBtn->setIcon(QIcon(QStringLiteral(":/image/downloaded_play@2x.png")));
    }
}

void SearchInsListItemWd::stopParse()
{
    initUiDetail();
    showParsing(false);
    // Takes back the "Cancel" that the button shows while the details are unfolded.
    ui->downloadBtnTitle->setText(tr("Download"));
}

void SearchInsListItemWd::onSearchItemPlayBtnClicked()
{
    initUiDetail();
    // A picture post opens the fetched picture instead of a preview.
    if (bit == kPhotoBit) {
        // The path is empty until onUpdateImage has reported the thumbnail, so an earlier click
        // does nothing.
        if (!localThumbnail.isEmpty())
            open_file(localThumbnail);
        return;
    }
    // The same button starts and stops: a second click on a playing row ends the preview.
    if (isDetailShowPlayer()) {
        stopPlaying();
        return;
    }
    // There is one web view for all rows, so the others are told to stop before this row takes it
    // over.
    stopOtherPlaying();
    ui->searchItemPlayBtn->setIcon(QIcon(QStringLiteral(":/image/downloaded_stop@2x.png")));
    if (itemParam) {
        // The row records itself as the view's host, so that its destruction
        // takes the shared view out before the row's children go.
        itemParam->webviewHost = this;
        if (QWebEngineView *view = itemParam->webview) {
            // Qt hides a widget when it gets a new parent, so the view has to be made visible
            // again after it was moved into the block.
            view->setParent(detailUi->moviePlayerBlock);
            detailUi->moviePlayerBlock->layout()->addWidget(view);
            view->setVisible(true);
        }
    }
    if (GAnalytics *analytics = GAnalytics::instance())
        analytics->sendEvent(QStringLiteral("search_result_preview"));
    showPlayer(true);
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->playOnline(player);
    // The row may have grown beyond the visible part of the list; EnsureVisible scrolls no further
    // than needed.
    if (listItem && listItem->listWidget())
        listItem->listWidget()->scrollToItem(listItem, QAbstractItemView::EnsureVisible);
}

void SearchInsListItemWd::onQuickDownloadBtnClicked()
{
    const ResultRowDownload::QuickChoice choice = ResultRowDownload::oneClickChoice();
    quickDownload(choice.kind, choice.quality);
}

void SearchInsListItemWd::quickDownload(int kind, int quality)
{
    QJsonObject item = ResultRowDownload::quickItem(title, url, kind, quality, isChangeLocation, changedLocation,
                                                    formatTime(duration));
    {
        // The row may be deleted before the gate returns. self is tested first, so that no member
        // is touched in that case; a refusal ends the download without a message from here.
        QPointer<SearchInsListItemWd> self(this);
        const bool goOn = ResultRowDownload::passFreeSpaceGate(changedLocation);
        if (!self || !goOn)
            return;
    }
    // The result is checked because a hand-over can fail; only then does the user get a message,
    // placed by the parent widget.
    if (!ResultRowDownload::handOverQuickItem(item, url, duration, thumbnail, bit))
        AutoCloseFailedBox::show(tr("Failed to add."), ResultRowDownload::failureBand(parentWidget()), this, true);
}

QPoint SearchInsListItemWd::fastDownloadBtnPoint() const
{
    return ui->searchItemQuickDownloadBtn->mapToGlobal(QPoint(0, 0));
}

void SearchInsListItemWd::onFastDownloadFormatChanged()
{
    ui->mp3BtnText->setText(Config::Instance()->getSettingDownloadFormat().toLower());
}

void SearchInsListItemWd::onUseLocation(int locationId, const QString &location)
{
    Q_UNUSED(locationId)
    if (!detailUi)
        return;
    // Without a detail form there is no label to update, and nothing is lost: initUiDetail reads
    // the current path itself. The middle of a long path is cut, so its start and end stay
    // readable.
    detailUi->searchItemPathLabel->setText(
        format_middle_elide_text(location, detailUi->searchItemPathLabel->font(), 356));
}

void SearchInsListItemWd::onSearchItemChangeBtnClicked()
{
    initUiDetail();
    selectSaveDir();
}

// A photo post saves its picture; a video post hands a download request
// over.
void SearchInsListItemWd::onSearchItemQualityDownloadBtnClicked()
{
    if (bit == kPhotoBit) {
        saveImage();
        return;
    }
    // Fallback for a post without a checked quality line; a checked line replaces it with its own
    // format.
    QString extension = ResultRowDownload::defaultExtension(bit);
    const qint64 totalSize = ResultRowDownload::sizeNumber(fileSize);
    // Empty unless the user picked a folder in this very row.
    const QString saveLocation = isChangeLocation ? changedLocation : QString();
    {
        QPointer<SearchInsListItemWd> self(this);
        const bool goOn = ResultRowDownload::passFreeSpaceGate(saveLocation);
        if (!self || !goOn)
            return;
    }

    int mediaType = 0;
    int quality = 0;
    QString link;
    QString audioLink;
    // The group is exclusive, so the search can end at the first checked button.
    for (QAbstractButton *button : qualityGroup->buttons()) {
        if (!button->isChecked())
            continue;
        // Relies on the button being a direct child of its quality line. If the cast fails, or
        // nothing is checked, type and quality stay 0 and both links empty.
        if (auto *line = qobject_cast<SearchListItemQualityWd *>(button->parentWidget())) {
            mediaType = line->type;
            quality = ResultRowDownload::postQualityNumber(line->type, line->quality);
            link = line->getUrl();
            audioLink = line->getOrginAudioUrl();
            extension = line->getFormat();
        }
        break;
    }

    const QJsonObject info = ResultRowDownload::downloadInfo(mediaType, link, quality, audioLink, QJsonObject());
    const QJsonObject request{
        {QStringLiteral("name"), title},
        {QStringLiteral("duration"), duration},
        {QStringLiteral("saveLocation"), saveLocation},
        {QStringLiteral("totalSize"), totalSize},
        {QStringLiteral("subtitles"), QString()},
        {QStringLiteral("downloadUrl"), url},
        {QStringLiteral("thumbnail"), thumbnail},
        {QStringLiteral("ext"), extension},
        {QStringLiteral("downloadInfo"), info},
    };
    qDebug().noquote() << "[downloadInfo]" << QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
    DataManage::Instance()->download(request, false);
}

void SearchInsListItemWd::onSearchItemDownloadBtnClicked()
{
    if (bit == kPhotoBit) {
        savePhoto();
        return;
    }
    initUiDetail();
    // Other rows fold their details first, before this one changes its own state.
    stopOtherParsing();
    // Works as a switch: unfolded details close and the button offers the download again, folded
    // ones open and it turns into "Cancel".
    if (isDetailShowParseSuccess()) {
        showParseSuccess(false);
        ui->downloadBtnTitle->setText(tr("Download"));
    } else {
        showParseSuccess(true);
        ui->downloadBtnTitle->setText(tr("Cancel"));
    }
    // The save folder may have changed since the details were built, so the label is refreshed on
    // each click.
    detailUi->searchItemPathLabel->setText(format_middle_elide_text(
        StoragePath::Instance()->path(false), detailUi->searchItemPathLabel->font(), 310));
    if (listItem && listItem->listWidget())
        listItem->listWidget()->scrollToItem(listItem, QAbstractItemView::EnsureVisible);
    // The arrow has to be drawn again after the state changed under the pointer.
    onDownloadBtnEnter();
}

// ---- photo saves ----------------------------------------------------------------

QRect SearchInsListItemWd::ownerArea() const
{
    // An empty rectangle tells the caller that there is no page left to place a box on; otherwise
    // the result is in screen coordinates.
    if (!ownerPage)
        return QRect();
    return QRect(ownerPage->mapToGlobal(QPoint(0, 0)), ownerPage->size());
}

QString SearchInsListItemWd::getImageSaveFilename() const
{
    QString extension = ext.trimmed();
    // Anything that is not accepted as a file extension, including an empty value, is saved as
    // jpg.
    if (!is_file_extension(extension))
        extension = QStringLiteral("jpg");
    QString base = safeFileBase(title);
    if (base.isEmpty())
        base = timeStampedName();
    // Pictures are stored under the short form: title "cat" with "jpeg" gives "cat.jpg". The word
    // is replaced in the title as well, so "jpeg test" becomes "jpg test".
    if (extension.toLower() == QLatin1String("jpeg")) {
        base.replace(QLatin1String("jpeg"), QLatin1String("jpg"));
        extension.replace(QLatin1String("jpeg"), QLatin1String("jpg"));
    }
    const QString tail = QLatin1Char('.') + extension;
    // File systems limit names in bytes, and one letter may take several in UTF-8. The tail's
    // bytes are set aside first, 4 for ".jpg", so cutting a long title never damages the
    // extension.
    return fit_name_to_bytes(base, kMaxFileNameBytes - tail.toUtf8().size()) + tail;
}

// Saves the picture of a photo post into the remembered picture folder and asks for one only if
// none is set or it no longer exists. It can be left early at several points: no folder chosen,
// row deleted, disk full, path refused or no download library.
void SearchInsListItemWd::savePhoto()
{
    initUiDetail();
    StoragePath *storage = StoragePath::Instance();
    QString photoFolder = storage->imageSaveDir;
    if (photoFolder.isEmpty() || !dir_exists(photoFolder)) {
        const QString location = storage->path(false);
        const QString start = location + (location.endsWith(QLatin1Char('/')) ? QStringLiteral("image")
                                                                               : QStringLiteral("/image"));
        // Created beforehand so that the dialog can open in it, even if the user then chooses
        // another folder or cancels.
        mkpath_dir(start);
        QPointer<SearchInsListItemWd> self(this);
        const QString chosen = FolderChooser::getExistingDirectory(this, tr("Change saved Folder"), start);
        // A new search may have released the row while the dialog was open;
        // the choice still counts for the next save.
        if (chosen.isEmpty())
            return;
        // The folder has to end in a slash, because the file path is made by simply joining folder
        // and name.
        photoFolder = chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/');
        storage->imageSaveDir = photoFolder;
        if (!self)
            return;
    }
    storage->imageSaveDir = photoFolder;

    const QString gateFolder = photoFolder.trimmed().isEmpty() ? storage->path(false) : photoFolder;
    {
        QPointer<SearchInsListItemWd> self(this);
        // True means the user wants another folder because the disk is full: the settings open and
        // this save is dropped, so the user has to click again.
        const bool changeFolder = ask_change_folder_when_disk_full(gateFolder, this);
        if (!self)
            return;
        if (changeFolder) {
            Pages::Instance()->openSettingDialog();
            return;
        }
    }

    const QString wanted = getImageSaveFilename();
    const QFileInfo wantedInfo(wanted);
    PendingPicturePaths *pictures = PendingPicturePaths::Instance();
    // Asks for a name that is still free. Base and extension go in separately, split at the last
    // point: "a.b.jpg" gives "a.b" and ".jpg".
    const QString fileName =
        pictures->freeName(photoFolder, wantedInfo.completeBaseName(), QLatin1Char('.') + wantedInfo.suffix());
    const QString filePath = photoFolder + fileName;
    // The name stems from a page's title, so the joined path is checked once more before anything
    // is written.
    if (!path_is_inside(filePath, photoFolder)) {
        qWarning() << "[SearchInsListItemWd] photo refused: it would lie outside" << photoFolder << ":" << filePath;
        return;
    }
    if (!Quarrioutil::Instance())
        return;
    // The id is what the two failure slots compare. A second save from the same row replaces it,
    // after which the row reports failures of the newer one only.
    photoCallbackId = pictures->download(thumbnail, filePath);
    // The entry carries copies of path, title, folder, name and link under the callback id, so it
    // does not need the row to still exist.
    PhotoSaveRegistry::Instance()->add(photoCallbackId, {filePath, title, gateFolder, fileName, url});

    const QString text = tr("Photo Added to local folder: ")
        + format_middle_elide_text(photoFolder, AutoCloseMessageBox::textFont(), 200);
    // The row can disappear while the message is up, hence the test before the arrow is refreshed.
    QPointer<SearchInsListItemWd> self(this);
    AutoCloseMessageBox::show(text, ownerArea(), ownerPage, 0, 0, false, true);
    if (self)
        onDownloadBtnEnter();
}

// Lets the user choose the folder and makes it the general location as well as this row's own.
// False means cancelled or the row is gone; a caller must then return without touching any member.
bool SearchInsListItemWd::selectSaveDir()
{
    QPointer<SearchInsListItemWd> self(this);
    const QString chosen =
        FolderChooser::getExistingDirectory(this, tr("Change saved Folder"), StoragePath::Instance()->path(false));
    if (chosen.isEmpty() || !self)
        return false;
    // Adds the slash that saveImage counts on when it joins folder and file name.
    const QString folder = chosen + QLatin1Char('/');
    StoragePath::Instance()->useLocationAndGetId(folder);
    if (GAnalytics *analytics = GAnalytics::instance())
        analytics->sendEvent(QStringLiteral("User"), QStringLiteral("set_chage_location"), QStringLiteral("id"),
                             QStringLiteral("Search"));
    initUiDetail();
    detailUi->searchItemPathLabel->setText(folder);
    // From here on, downloads started from this row use the chosen folder; other rows keep their
    // own flag.
    isChangeLocation = true;
    changedLocation = folder;
    return true;
}

// Unlike savePhoto this asks for a folder each time and names the file after the link, not the
// title. For a link ending in "abc.png?x=1" the query is left out, so base "abc" and extension
// "png" remain.
void SearchInsListItemWd::saveImage()
{
    if (!selectSaveDir())
        return;
    // The picture's own name from its link, made one safe file name.
    const QFileInfo named(QUrl(thumbnail).fileName(QUrl::FullyDecoded));
    QString extension = named.suffix();
    QString base;
    if (is_file_extension(extension)) {
        base = safeFileBase(named.completeBaseName());
    } else {
        // A suffix that is not accepted stays part of the name, and jpg is added after it.
        base = safeFileBase(named.fileName());
        extension = QStringLiteral("jpg");
    }
    if (base.isEmpty())
        base = timeStampedName();
    const QString folder = changedLocation;
    PendingPicturePaths *pictures = PendingPicturePaths::Instance();
    // The name is checked against the folder for a free one, so a second save of the same picture
    // gets its own file.
    const QString filePath = folder + pictures->freeName(folder, base, QLatin1Char('.') + extension);
    if (!path_is_inside(filePath, folder)) {
        qWarning() << "[SearchInsListItemWd] picture refused: it would lie outside" << folder << ":" << filePath;
        return;
    }
    // The returned id is not kept, so the failure slots below do not react to this save.
    pictures->download(thumbnail, filePath);
    if (detailUi) {
        QPushButton *button = detailUi->searchItemQualityDownloadBtn;
        // Shown 30 pixels above the button, at its horizontal middle.
        AutoCloseFloatTip::showToolTip(button->mapToGlobal(QPoint(button->width() / 2, -30)), filePath);
    }
}

// The signal reaches every row, so the id is compared first. Only codes other than 200 and below
// 499 lead to the message: 404 shows it, while 200, 499 and 503 do not.
void SearchInsListItemWd::onDownloadBegin(int callbackId, int httpCode, qlonglong totoalSize, bool isHttpLive)
{
    Q_UNUSED(totoalSize)
    Q_UNUSED(isHttpLive)
    if (callbackId != photoCallbackId || httpCode == 200 || httpCode >= 499)
        return;
    qDebug() << "[Ins Download Error]callbackId=" << callbackId << " [httpCode]" << httpCode;
    AutoCloseFailedBox::show(tr("Please check your network connection"), ownerArea(), ownerPage, true);
}

void SearchInsListItemWd::onDownloadOperateState(int callbackId, int operatecode)
{
    // Of all reported states only failure matters to the row, and only for its latest savePhoto.
    if (callbackId != photoCallbackId || operatecode != kStateFailed)
        return;
    AutoCloseFailedBox::show(tr("Download failed, please try again"), ownerArea(), ownerPage, true);
}

void SearchInsListItemWd::onUpdateImage(int callbackId, QImage img)
{
    Q_UNUSED(img)
    if (callbackId != thumbnailCallbackId)
        return;
    // The delivered image is not used; the path of the cached file is worked out from the link.
    // From now on a click on a picture post can open that file.
    localThumbnail = StoragePath::urlSnapshotPath(thumbnail);
    // The cached file is a site's picture: decoded on the shared picture
    // thread, just large enough to cover the preview. A file that does not
    // load (or is refused) leaves the picture shown.
    OutsidePicture::readLater(
        localThumbnail, QSize(kPreviewWidth, kPreviewHeight), this,
        [this, callbackId](const QImage &picture) {
            // Tested a second time because decoding takes a while: setThumbnail may meanwhile have
            // asked for another picture, and the old one must not replace it.
            if (callbackId != thumbnailCallbackId)
                return;
            // Fits the decoded picture into 160 by 90 with its proportions kept, because the label
            // would stretch any other shape.
            const QImage preview = letterboxed_image(picture, QSize(kPreviewWidth, kPreviewHeight));
            if (!preview.isNull())
                ui->searchItemSnapshot->setPixmap(QPixmap::fromImage(preview));
        },
        OutsidePicture::Fit::Covering);
}
