/*
 * Runs one row of the search results: its thumbnail, buttons, banner, preview and a parse panel
 * built on first use. A press on the download button goes through requestParse, whose id is kept
 * in parseId; the answer with that id enters onParseUtubedlUrl, which chooses a failure form or
 * builds the quality lines. The checked line then supplies the download request. The detail flags
 * of the base and detailHeight are shared by these steps, and resizeItem turns them into visible
 * blocks and a row height. Code that uses detailUi has to call initUiDetail first or test the
 * pointer.
 */
#include "search/items/SearchListItemWd.h"
#include "ui_SearchListItemWd.h"
#include "ui_searchItemDetailInfo.h"

#include "account/User.h"
#include "browser/CookiesManage.h"
#include "browser/WebBridge.h"
#include "core/Ad.h"
#include "core/AppColor.h"
#include "core/AppInfo.h"
#include "core/Config.h"
#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "core/GAnalytics.h"
#include "core/InitSkin.h"
#include "core/LinkHelpers.h"
#include "core/LinkTranslatorManage.h"
#include "core/OutsidePicture.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "core/cjson.h"
#include "engine/DataManage.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "mainwindow/Pages.h"
#include "search/items/ListItemPrivateData.h"
#include "search/items/ResultRowDownload.h"
#include "search/items/SearchListItemAudioWd.h"
#include "search/items/SearchListItemQualityWd.h"
#include "search/items/SearchListItemVideoWd.h"
#include "widgets/AutoCloseFailedBox.h"
#include "widgets/AutoCloseFloatTip.h"
#include "widgets/FolderChooser.h"
#include "widgets/OutsideText.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QListWidgetItem>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStringList>
#include <QUrl>
#include <QWebEngineView>

namespace {

const char kBrandBlue[] = "rgba(28, 141, 252, 1)";
constexpr int kThumbnailWidth = 160;
constexpr int kThumbnailHeight = 90;
constexpr int kBatchThumbnailWidth = 128;
constexpr int kBatchThumbnailHeight = 72;
constexpr int kThumbnailRadius = 6;
// Width and height of the part cutToBand keeps: their ratio sets the cut, and they are also the
// pixel size of a shrunken thumbnail.
constexpr int kBandWidth = 124;
constexpr int kBandHeight = 70;
constexpr int kBandShrinkAbove = 500;

// The height the banner adds under the main block: its height and its
// offset from the top. The numbers come from the advertisement data, so a
// negative or absurd sum is held within what a row can show.
int bannerExtent(const AdItem &item)
{
    // The height is widened to 64 bits before the addition, so the sum cannot overflow ahead of
    // the clamp. Height 90 with offset 10 gives 100; height 20 with offset -50 gives 0.
    return int(qBound<qint64>(0, qint64(item.height) + item.y, 10000));
}

QString brandPicture(const char *pattern)
{
    // The pattern has to contain %1, which becomes the brand key; without it arg only prints a
    // warning and the name stays as it was.
    return QString::fromLatin1(pattern).arg(brandKey());
}

// The data role of a subtitle entry's track URL in the subtitle combo.
constexpr int kSubtitleUrlRole = 1234;
const char kScrollAreaStyle[] = "border: 0; background-color: transparent;";

QString webParseDownloadText()
{
    // The word is looked up among the translations of WebParseWd, not of this class, so it can
    // differ from tr("Download") used elsewhere in the row.
    return QCoreApplication::translate("WebParseWd", "Download");
}

QString text(const QJsonObject &object, const char *key)
{
    // A missing key and a value that is not a string both give an empty string, so callers need no
    // test of their own. A number in the answer reads as empty too.
    return object.value(QLatin1String(key)).toString();
}

} // namespace

// ---- thumbnails -------------------------------------------------------------

namespace SearchThumbnail {

QImage boxed(const QImage &picture)
{
    return letterboxed_image(picture, QSize(kThumbnailWidth, kThumbnailHeight));
}

QPixmap boxed(const QPixmap &picture)
{
    return QPixmap::fromImage(boxed(picture.toImage()));
}

// Keeps the middle of the picture and drops equal strips above and below. Returns true only when
// the picture was changed, which prepareFetched takes as the sign that the file has to be written
// again.
bool cutToBand(QImage &picture, const QSize &stated)
{
    const int w = picture.width();
    const int h = picture.height();
    // The band's height follows from the full width: 480 by 360 gives int(480 * 70 / 124) = 270,
    // so 45 rows go at the top and 45 at the bottom.
    const int band = int(w * double(kBandHeight) / double(kBandWidth));
    // A picture narrower than two pixels has no band to keep.
    if (h <= band || band <= 0)
        return false;
    picture = picture.copy(0, (h - band) / 2, w, band);
    // Whether the band is large is a question about the site's picture,
    // which may have been read smaller.
    const QSize original = stated.isValid() ? stated : QSize(w, h);
    const int originalBand = int(original.width() * double(kBandHeight) / double(kBandWidth));
    // A stated width of 640 is over 500, so that picture ends as 124 by 70, while one of 480 with
    // its band of 270 keeps its size. The band already has nearly this ratio, so ignoring the
    // aspect ratio distorts it very little.
    if (original.width() > kBandShrinkAbove || originalBand > kBandShrinkAbove)
        picture = picture.scaled(kBandWidth, kBandHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return true;
}

// Runs on the picture thread and works in a fixed order: read, round the corners, cut the band,
// write the file back. A failed write is logged and reported through error, but the cut picture is
// still returned and shown.
QImage prepareFetched(const QString &filePath, bool *written, QString *error)
{
    if (written)
        *written = false;
    // Taken apart from the read, because the read is limited to kReadSide and cutToBand judges by
    // the size of the site's own picture.
    const QSize stated = OutsidePicture::acceptedSize(filePath);
    QImage picture = OutsidePicture::read(filePath, QSize(kReadSide, kReadSide));
    if (picture.isNull())
        return QImage();
    const QFileInfo info(filePath);
    // The corners are rounded before the cut. When the band lies clear of
    // the rounded corners, rounding changes nothing the band keeps, and the
    // pass over the whole picture is skipped.
    const int band = int(picture.width() * double(kBandHeight) / double(kBandWidth));
    // For 480 by 360 the band starts at 45 and leaves 45 rows below it, both at least the radius
    // of 6, so rounding is skipped. For 320 by 180 the band is 180 and starts at 0, so the corners
    // are rounded.
    const int top = (picture.height() - band) / 2;
    const bool clearOfCorners = band > 0 && top >= kThumbnailRadius && picture.height() - (top + band) >= kThumbnailRadius;
    if (!(info.exists() && clearOfCorners))
        picture = rounded_image(picture, kThumbnailRadius);
    // A file cut earlier is not cut again: 480 by 270 gives a band of 270, which is no less than
    // its height, and 124 by 70 gives exactly 70. Such a picture is returned rounded and its file
    // stays untouched.
    if (!info.exists() || !cutToBand(picture, stated))
        return picture;

    // The file is the thumbnail cache's entry for the URL, which other rows
    // and Search's loader thread read: it is replaced whole or not at all.
    // A file without write permission is the user's choice and stays.
    QString failure;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The file's own suffix chooses the encoder, so the new content still matches the name. The
    // tests below run left to right: without a suffix neither the buffer nor the encoder is tried.
    const QByteArray format = info.suffix().toLower().toLatin1();
    if (!info.permission(QFile::WriteOwner)) {
        failure = QStringLiteral("the file is read-only");
    } else if (format.isEmpty() || !buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, format.constData())) {
        failure = QStringLiteral("the picture cannot be written as \"%1\"").arg(QString::fromLatin1(format));
    } else if (save_cache_file_atomically(filePath, bytes, &failure)) {
        // Set only after the replacement succeeded; every other way out leaves the false from the
        // start of the method.
        if (written)
            *written = true;
        return picture;
    }
    qWarning().noquote() << QStringLiteral("[SearchListItemWd] thumbnail not written back to %1: %2")
                                .arg(filePath, failure);
    if (error)
        *error = failure;
    return picture;
}

QImage boxedFromFile(const QString &filePath)
{
    // Nothing is cut from it: read at the box's height (no wider than
    // kReadSide, as before), boxed has nothing left to shrink.
    return boxed(OutsidePicture::read(filePath, QSize(kReadSide, kThumbnailHeight)));
}

// Rounds the corners but neither cuts the picture nor writes the file. An unreadable file gives a
// null image instead of going into the rounding.
QImage roundedFromFile(const QString &filePath)
{
    const QImage picture = OutsidePicture::read(filePath, QSize(kReadSide, kReadSide));
    return picture.isNull() ? QImage() : rounded_image(picture, kThumbnailRadius);
}

} // namespace SearchThumbnail

// ---- construction -----------------------------------------------------------

SearchListItemWd::SearchListItemWd(int siteType, QListWidgetItem *item, ListItemPrivateData *record,
                                   QWidget *parent)
    : BaseSearchItemObject(siteType, item, record, parent)
    , ownerPage(parent)
    , ui(new Ui::SearchListItemWd)
{
    ui->setupUi(this);
    ui->stackedWidget->setCurrentWidget(ui->page);
    // -1 stands for a kind not known yet. onParseUtubedlUrl looks for this value before it picks a
    // kind from the answer, so a kind set from outside is kept.
    bit = -1;
    batchState = false;

    // Texts that come from a site are shown as typed.
    for (QLabel *label : {static_cast<QLabel *>(ui->searchItemTitle), ui->searchItemTitle_2, ui->searchViewsLabel,
                          ui->searchViewsLabel_2, ui->searchItemDuration, ui->searchItemIndex})
        OutsideText::keepPlain(label);

    ui->searchItemSnapshot->setPixmap(QPixmap(QStringLiteral(":/image/downloading_picture.png")));
    ui->searchItemDuration->setScaledContents(true);
    // The box takes no mouse events, so a click on it falls through to the widget beneath.
    // itemClicked then changes the box and the record together, which a click on the box alone
    // would not do.
    ui->batchItemCheckbox->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->batchItemCheckbox->setStyleSheet(
        QStringLiteral("QPushButton { margin-right: 16px; border-image: url(:/image/batch_chackable.png); }"
                       "QPushButton:checked { border-image: url(%1); }")
            .arg(brandPicture(":/image/batch_checked_%1.png")));
    // One exclusive group spans the audio and the video column, so checking a video line unchecks
    // an audio line. The download code relies on this when it stops at the first checked button.
    qualityGroup = new QButtonGroup(this);
    qualityGroup->setExclusive(true);
    ui->searchItemDescBtn->setIcon(QIcon(QStringLiteral(":/image/search_item_down@2x.png")));
    ui->searchItemDescBtn->setIconSize(QSize(10, 10));
    ui->searchItemDescBtn->hide();

    // The play button lies on the thumbnail, above the duration.
    auto *play = new QPushButton(ui->searchItemSnapshot);
    play->setObjectName(QStringLiteral("searchItemPlayBtn"));
    // With 60 pixels on either side the 40 pixel button is centred in the 160 pixel thumbnail. The
    // place is not adapted to the smaller batch thumbnail, as refreshBatchState hides the button
    // there.
    play->setGeometry(60, 22, 40, 40);
    play->setCursor(Qt::PointingHandCursor);
    play->setStyleSheet(QStringLiteral("border: 0; background: transparent;"));
    play->setIcon(QIcon(QStringLiteral(":/image/downloaded_play@2x.png")));
    play->setIconSize(QSize(40, 40));
    play->raise();
    searchItemPlayBtn = play;

    const QString blue = QString::fromLatin1(kBrandBlue);
    for (ButtonV2 *button : {ui->searchItemQuickDownloadBtn, ui->searchItemDownloadBtn}) {
        button->setBorderColor(QColor(28, 141, 252));
        // The alpha is qRound(0.08 * 255) = 20, a faint tint of the border's blue.
        button->setBgColor(QColor(28, 141, 252, qRound(0.08 * 255)), Qt::transparent);
        button->setRadius(8);
    }
    const QString textStyle = QStringLiteral("color:%1;font-size: 14px;font-weight:460;").arg(blue);
    ui->mp3BtnText->setStyleSheet(textStyle);
    ui->downloadBtnTitle->setStyleSheet(textStyle);
    ui->mp3BtnText->setText(Config::Instance()->getSettingDownloadFormat().toUpper());
    ui->mp3BtnIcon->setPixmap(QPixmap(brandPicture(":/image/download_list_widget/download_arrow_%1.png")));

    // Called directly to put the first arrow picture on the button, before any mouse event has
    // arrived.
    onDownloadBtnLeave();
    initTooltip();
    ui->searchItemDownloadBtn->setFixedWidth(
        downloadButtonWidth(LinkTranslatorManage::Instance()->currentLanguage(), true));

    connect(ui->searchItemDownloadBtn, &Button::sEnter, this, &SearchListItemWd::onDownloadBtnEnter);
    connect(ui->searchItemDownloadBtn, &Button::sLeave, this, &SearchListItemWd::onDownloadBtnLeave);
    connect(ui->searchItemDownloadBtn, &QPushButton::clicked, this, &SearchListItemWd::onSearchItemDownloadBtnClicked);
    connect(ui->searchItemQuickDownloadBtn, &Button::sEnter, this, &SearchListItemWd::onQuickDownloadBtnEnter);
    connect(ui->searchItemQuickDownloadBtn, &Button::sLeave, this, &SearchListItemWd::onQuickDownloadBtnLeave);
    connect(ui->searchItemQuickDownloadBtn, &QPushButton::clicked, this, &SearchListItemWd::onQuickDownloadBtnClicked);
    connect(play, &QPushButton::clicked, this, &SearchListItemWd::onSearchItemPlayBtnClicked);
    connect(ui->searchItemTitle, &StdLabel::sClicked, this, &SearchListItemWd::onSearchItemTitleClicked);
    // Pictures and the library's answers are emitted on other threads while
    // rows and records come and go; connected by name, as Qt 5 can leak a
    // connection's slot object when its receiver is destroyed while another
    // thread queues a call to it.
    connect(Search::Instance(), SIGNAL(sUpdateImageV2(int, QString)), this, SLOT(onUpdateImage(int, QString)));
    // An answer takes two steps, from the library to the record and from the record to the row.
    // The record outlives the row, so a row built later can still read the answer from it.
    if (record) {
        connect(record, &ListItemPrivateData::sParseUtubedlUrl, this, &SearchListItemWd::onParseUtubedlUrl);
        // The page builds a row again for its record whenever its window of
        // rows comes back to the hit; the record needs the library's answers
        // once, however many rows it had.
        if (Quarrioutil *library = Quarrioutil::Instance())
            connect(library, SIGNAL(sParseUtubedlUrl(int, int, QString, int, int)), record,
                    SLOT(onParseUtubedlUrl(int, int, QString, int, int)), Qt::UniqueConnection);
    }
    connect(StoragePath::Instance(), &StoragePath::sUseLocation, this, &SearchListItemWd::onUseLocation);
    Config *config = Config::Instance();
    // Both slots hang on the same signal and run in the order of connection: first the tooltip,
    // then the format text and the downloaded tag.
    connect(config, &Config::sSettingDownloadFormatChanged, this, &SearchListItemWd::onSettingDownloadFormatChanged);
    connect(config, &Config::sSettingDownloadFormatChanged, this, &SearchListItemWd::onFastDownloadFormatChanged);
    connect(config, &Config::sSettingDownloadQualityChanged, this,
            &SearchListItemWd::onSettingDownloadQualityChanged);
    // buttonClicked is overloaded in Qt 5, hence QOverload. It reports clicks by the user but not
    // setChecked, so the preselection in onParseUtubedlUrl has to update the downloaded tag
    // itself.
    connect(qualityGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &SearchListItemWd::onQuickBtnClick);
    if (record)
        connect(record, &ListItemPrivateData::sChecked, this, &SearchListItemWd::onCheckedChange);
    // Changed banner data, the setting that shows banners and changed user data all end in
    // onAdInfoUpdate, which decides again from the current state.
    connect(Ad::Instance(), &Ad::sAdInfoUpdate, this, &SearchListItemWd::onAdInfoUpdate);
    connect(config, &Config::sShowAdWidget, this, &SearchListItemWd::onAdInfoUpdate);
    connect(User::Instance(), &User::sUserInfoUpdate, this, &SearchListItemWd::onUserInfoUpdate);

    // Comes last because it touches the play button created above and, through resizeItem, gives
    // the row its first height.
    refreshBatchState();
}

SearchListItemWd::~SearchListItemWd()
{
    qDebug() << "~SearchListItemWd()";
    // The form objects hold only pointers; the widgets belong to this row and are destroyed by the
    // QWidget destructor afterwards. detailUi is null in a row whose panel was not needed, and
    // deleting null does nothing.
    delete detailUi;
    delete ui;
}

// German gets 150 in the constructor and 145 on a later language change; Spanish gets 145 and then
// 135. The listed languages get 145 both times, and the rest 135.
int SearchListItemWd::downloadButtonWidth(const QString &language, bool atCreation)
{
    if (atCreation && language == QLatin1String("de"))
        return 150;
    static const QStringList wider = {QStringLiteral("fr"), QStringLiteral("pl"), QStringLiteral("sv"),
                                      QStringLiteral("nl"), QStringLiteral("ja")};
    if (wider.contains(language))
        return 145;
    if (atCreation ? language == QLatin1String("es") : language == QLatin1String("de"))
        return 145;
    return 135;
}

// ---- display setters --------------------------------------------------------

void SearchListItemWd::setRepeatDown(bool downloaded)
{
    // The tag is created on the first call, so other code has to test the pointer. It covers the
    // top right 20 pixels: in a thumbnail 160 wide it starts at x = 140.
    if (!downloadedTag) {
        downloadedTag = new QLabel(ui->searchItemSnapshot);
        downloadedTag->setObjectName(QStringLiteral("downloadedTag"));
        downloadedTag->setGeometry(ui->searchItemSnapshot->width() - 20, 0, 20, 20);
        downloadedTag->setScaledContents(true);
        downloadedTag->setPixmap(QPixmap(QStringLiteral(":/image/download_list_widget/downloaded.png")));
    }
    downloadedTag->setVisible(downloaded);
    // The record gets the same value, so the state is not lost when the row is destroyed.
    if (itemData)
        itemData->isDownloaded = downloaded;
    qDebug() << "setRepeatDown:" << downloaded;
}

void SearchListItemWd::setRow(int row)
{
    // rowNumber also decides whether the row may carry the banner. It has to be set before
    // setTitle, which tries the banner at its end. The text is padded for the label: 7 becomes
    // "07", 12 stays "12".
    rowNumber = row;
    rowText = row < 10 ? QStringLiteral("0") + QString::number(row) : QString::number(row);
    ui->searchItemIndex->setText(rowText);
}

void SearchListItemWd::setTitle(QString title)
{
    // The member keeps the full title for downloads and for eliding again; the labels hold the
    // full text only until the next resize.
    this->title = title;
    ui->searchItemTitle->setText(title);
    ui->searchItemTitle_2->setText(title);
    onAdInfoUpdate();
}

void SearchListItemWd::setViewLabel(QString text)
{
    // "views 1.2M" becomes " 1.2M", while "1.2M views" does not begin with the word and stays
    // whole. The test ignores leading spaces, but the removal works on the text as given.
    QString shown = text;
    if (text.trimmed().startsWith(QLatin1String("views")))
        shown.remove(QStringLiteral("views"));
    ui->searchViewsLabel->setText(shown);
    ui->searchViewsLabel_2->setText(shown);
}

void SearchListItemWd::setDuration(QString duration, bool isShort)
{
    this->duration = duration;
    ui->searchItemDuration->setText(duration);
    // Reads url, so setUrl has to come first. On a site with the live badge an empty duration
    // turns the label into a 48 by 20 live picture; for a short or on another site the label is
    // hidden instead.
    if (!isShort && is_live_badge_site_url(url)) {
        if (duration.isEmpty()) {
            ui->searchItemDuration->setFixedSize(48, 20);
            ui->searchItemDuration->setStyleSheet(
                QStringLiteral("border-image:url(:/image/download_list_widget/live.png)"));
            ui->searchItemDuration->setText(QString());
        }
    } else if (duration.isEmpty()) {
        ui->searchItemDuration->hide();
    }
}

void SearchListItemWd::showThumbnailLater(std::function<QImage()> prepare, const QString &filePath, bool remember)
{
    // Tickets put overlapping reads in order. If read 3 is still running when setThumbnail raises
    // the ticket to 4, the result of read 3 no longer matches and is dropped, so an old picture
    // cannot replace a newer one.
    const int ticket = ++thumbnailTicket;
    const bool boxed = siteType == Search::SiteTikTok;
    OutsidePicture::later(this, std::move(prepare), [this, ticket, boxed, filePath, remember](const QImage &picture) {
        if (ticket != thumbnailTicket)
            return;
        // A file is remembered only once it has decoded, so a later row for the same uuid does not
        // start from a broken one.
        if (remember && !picture.isNull())
            m_thumbnailMap.insert(uuid(), filePath);
        // A TikTok row keeps its present picture when the read failed. In other rows a null image
        // clears the label.
        if (!boxed || !picture.isNull())
            ui->searchItemSnapshot->setPixmap(QPixmap::fromImage(picture));
    });
}

void SearchListItemWd::setThumbnail(QString url)
{
    thumbnail = url;
    // Uuids count per search page, while the remembered files are shared by
    // the rows of every page: a file counts only when it is this URL's.
    const QString remembered = uuid() != -1 ? m_thumbnailMap.value(uuid()) : QString();
    // The remembered path has two valid forms: the snapshot path derived from the URL, or the
    // given text itself when it already names the file.
    if (!remembered.isEmpty() && (remembered == StoragePath::urlSnapshotPath(url) || remembered == url)) {
        // The file is a site's picture: read on the shared picture thread,
        // the placeholder showing meanwhile.
        if (siteType == Search::SiteTikTok)
            showThumbnailLater([remembered] { return SearchThumbnail::boxedFromFile(remembered); }, remembered, false);
        else
            showThumbnailLater([remembered] { return SearchThumbnail::roundedFromFile(remembered); }, remembered, false);
        return;
    }
    // Makes reads that are still running out of date before the new request starts. Without it a
    // read begun for the former URL could still set its picture.
    ++thumbnailTicket;
    thumbnailCallbackId = Search::Instance()->downloadThumbnail(url);
}

void SearchListItemWd::onUpdateImage(int callbackId, QString filePath)
{
    // The signal reaches every connected row, and the id picks out the one that asked. An answer
    // to an earlier request of this row is dropped as well, since the id is replaced by each new
    // request.
    if (callbackId != thumbnailCallbackId)
        return;
    // Read (and cut and written back) on the shared picture thread.
    if (siteType == Search::SiteTikTok)
        showThumbnailLater([filePath] { return SearchThumbnail::boxedFromFile(filePath); }, filePath, true);
    else
        showThumbnailLater([filePath] { return SearchThumbnail::prepareFetched(filePath); }, filePath, true);
}

void SearchListItemWd::setChecked(bool checked)
{
    // Box and record are written together, so a row built later for the same record can start from
    // the same choice.
    ui->batchItemCheckbox->setChecked(checked);
    if (itemData)
        itemData->setChecked(checked);
}

bool SearchListItemWd::isChecked() const
{
    // A box left checked does not count outside batch mode, so callers can ask without knowing the
    // mode.
    return batchState && ui->batchItemCheckbox->isChecked();
}

int SearchListItemWd::row() const
{
    // Read back from the label, so "07" gives 7. Before setRow has put a number there, a text that
    // is no number gives 0.
    return ui->searchItemIndex->text().toInt();
}

QString SearchListItemWd::formatTime(QString time)
{
    // "1:2:3" becomes "01:02:03" and "12:5" becomes "12:05". Empty parts and parts of two or more
    // characters stay, so an empty text stays empty.
    QStringList parts = time.split(QLatin1Char(':'));
    for (QString &part : parts) {
        if (part.size() == 1)
            part.prepend(QLatin1Char('0'));
    }
    return parts.join(QLatin1Char(':'));
}

void SearchListItemWd::onChecked(bool checked)
{
    // Changes the box alone; setChecked is the method that also writes the record.
    ui->batchItemCheckbox->setChecked(checked);
}

void SearchListItemWd::onCheckedChange(bool checked)
{
    // The record is the source of this change. The box's own signals are held back, so following
    // the record is not taken for a new choice in the row.
    const QSignalBlocker blocker(ui->batchItemCheckbox);
    ui->batchItemCheckbox->setChecked(checked);
}

// ---- tooltip and buttons ----------------------------------------------------

QString SearchListItemWd::qualityLabel(const QString &format, int quality)
{
    // The format has to be in upper case, as initTooltip passes it. MP3 with 320 gives "320k", MP4
    // with 1440 gives "2K"; a number outside the format's list, such as MP4 with 128, gives an
    // empty text.
    if (format == QLatin1String("MP3")) {
        switch (quality) {
        case 128:
        case 192:
        case 320:
            return QString::number(quality) + QLatin1Char('k');
        default:
            return QString();
        }
    }
    if (format == QLatin1String("MP4")) {
        switch (quality) {
        case 240:
        case 360:
        case 480:
        case 720:
        case 1080:
            return QString::number(quality) + QLatin1Char('p');
        case 1440:
            return QStringLiteral("2K");
        case 2160:
            return QStringLiteral("4K");
        case 4320:
            return QStringLiteral("8K");
        case 8640:
            return tr("Best");
        default:
            return QString();
        }
    }
    return QString();
}

void SearchListItemWd::initTooltip()
{
    Config *config = Config::Instance();
    const QString format = config->getSettingDownloadFormat().toUpper();
    // MP4 with 1080 reads "Download MP4 1080p". A quality without a label leaves just the word and
    // the format.
    const QString text = tr("Download") + QLatin1Char(' ') + format + QLatin1Char(' ')
        + qualityLabel(format, config->getSettingDownloadQuality());
    ui->searchItemQuickDownloadBtn->setToolTip(format_tooltip_text(text));
}

bool SearchListItemWd::isPanelStateShown() const
{
    // Only the three parse states count. An open preview or a banner does not turn the arrow or
    // change the button to Cancel.
    return isDetailShowParsing() || isDetailShowParseFailed() || isDetailShowParseSuccess();
}

void SearchListItemWd::onDownloadBtnEnter()
{
    ui->downloadBtnIcon->setPixmap(QPixmap(brandPicture(isPanelStateShown()
                                                            ? ":/image/download_list_widget/arrow_up_%1.png"
                                                            : ":/image/download_list_widget/arrow_down_%1.png")));
}

void SearchListItemWd::onDownloadBtnLeave()
{
    // The arrow depends on the panel's state and not on the mouse, so entering and leaving share
    // one piece of code.
    onDownloadBtnEnter();
}

void SearchListItemWd::onSettingDownloadFormatChanged()
{
    initTooltip();
}

void SearchListItemWd::onSettingDownloadQualityChanged()
{
    initTooltip();
}

void SearchListItemWd::onSearchItemTitleClicked()
{
    Pages::Instance()->browseUrl(url, true);
}

// ---- parse panel and layout -------------------------------------------------

void SearchListItemWd::initUiDetail()
{
    // Callers may call this freely: the first call builds the panel, later ones return here. The
    // guard also matters because the widget below can hold just one layout.
    if (detailUi)
        return;
    detailPanel = new QWidget(ui->detailBlockWd);
    auto *holder = new QVBoxLayout(ui->detailBlockWd);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->setSpacing(0);
    holder->addWidget(detailPanel);
    detailUi = new Ui::searchItemDetailInfo;
    detailUi->setupUi(detailPanel);

    // The blocks start hidden, and resizeItem shows those whose detail flag is set. Otherwise the
    // new panel would show the failure and loading parts at once.
    for (QWidget *block : {detailUi->retryBlock, detailUi->moviePlayerBlock, detailUi->loadingBlock,
                           detailUi->descBlock, detailUi->detailBlock, detailUi->adBlock})
        block->hide();
    detailUi->loadingLabel->setMaxDiameter(6.0f);
    detailUi->loadingLabel->setMinDiameter(1.0f);
    detailUi->loadingLabel->start();
    detailUi->subtitlesCombo->view()->setMinimumSize(100, 64);
    for (QFrame *block : {detailUi->moviePlayerBlock, detailUi->retryBlock, detailUi->loadingBlock,
                          detailUi->descBlock, detailUi->detailBlock, detailUi->adBlock})
        block->setFrameShape(QFrame::NoFrame);

    detailUi->label_6->setPixmap(QPixmap(QStringLiteral(":/image/parse_failed@2x.png")));
    detailUi->mp3BtnTitle_3->setPixmap(QPixmap(QStringLiteral(":/image/parse_retry.png")));
    detailUi->mp3BtnTitle_2->setPixmap(QPixmap(QStringLiteral(":/image/Download@2x.png")));

    const QString blue = QString::fromLatin1(kBrandBlue);
    detailUi->label_3->setStyleSheet(QStringLiteral("font-size: 14px;  color: %1;").arg(blue));
    detailUi->searchItemChangeBtn->setStyleSheet(
        QStringLiteral("border: 0; font-size: 12px;  color: %1; text-align:bottom;").arg(blue));
    // The rule is set on the wrapping widget and finds the button by its object name, so renaming
    // the button in the form would drop its style. The name fills both %1 places, the blue %2 and
    // the text colour %3.
    const QString filled = QStringLiteral("#%1 { background: %2; border-radius: 8px; font-size: 16px; color: %3; }"
                                          "#%1:hover { background: rgba(28, 141, 252, 0.7); }");
    const QString buttonText = AppColor::Instance()->appButtonText();
    detailUi->widget_9->setStyleSheet(filled.arg(QStringLiteral("searchItemRetryBtn"), blue, buttonText));
    detailUi->widget_14->setStyleSheet(filled.arg(QStringLiteral("searchItemQualityDownloadBtn"), blue, buttonText));

    connect(detailUi->searchItemRetryBtn, &QPushButton::clicked, this, &SearchListItemWd::onSearchItemRetryBtnClicked);
    connect(detailUi->searchItemChangeBtn, &QPushButton::clicked, this,
            &SearchListItemWd::onSearchItemChangeBtnClicked);
    connect(detailUi->searchItemQualityDownloadBtn, &QPushButton::clicked, this,
            &SearchListItemWd::onSearchItemQualityDownloadBtnClicked);
    connect(detailUi->adPic, &StdLabel::sClicked, this, &SearchListItemWd::onAdPicClicked);

    // savePath keeps the whole path; the label gets a copy shortened in the middle to 310 pixels,
    // so the start and end of the path remain readable.
    savePath = StoragePath::Instance()->path(false);
    detailUi->searchItemPathLabel->setText(
        format_middle_elide_text(savePath, detailUi->searchItemPathLabel->font(), 310));
}

// Derives the row's height and visible blocks from the mode, the detail flags and detailHeight,
// and gives the list entry a matching size hint. Both have to change together, or neighbouring
// rows would overlap or leave gaps.
void SearchListItemWd::resizeItem()
{
    // Without a list entry there is no size hint to set, so the row is left as it is.
    if (!listItem)
        return;
    // Read before hide(), as afterwards it would be true in any case and the row would stay hidden
    // at the end.
    const bool wasHidden = isHidden();
    hide();
    // Batch mode hides the blocks but leaves the detail flags alone, so a panel that was open
    // comes back when the mode ends. The height is the thumbnail's 72 plus two margins of 12,
    // which makes 96.
    if (batchState) {
        if (detailUi) {
            for (QWidget *block : {detailUi->retryBlock, detailUi->moviePlayerBlock, detailUi->loadingBlock,
                                   detailUi->detailBlock, detailUi->adBlock})
                block->hide();
        }
        listItem->setSizeHint(QSize(0, 96));
        ui->searchItemSnapshot->setFixedSize(kBatchThumbnailWidth, kBatchThumbnailHeight);
        if (downloadedTag)
            downloadedTag->setGeometry(kBatchThumbnailWidth - 20, 0, 20, 20);
        ui->mainBlock->layout()->setContentsMargins(0, 12, 0, 12);
        setFixedHeight(96);
        ui->headConWd->setFixedWidth(70);
    } else {
        // A closed row needs 90 for the thumbnail and 12 above and below, which makes 114. While
        // parsing, the loading block brings it to 199.
        int height = isDetailShowParsing() ? 199 : 114;
        if (isDetailShowParseFailed())
            height += 248;
        // With a detailHeight of 300 the row becomes 414 high and the detail block 290. The lower
        // limit of 0 covers a detailHeight that has been reset and would otherwise give -10.
        if (isDetailShowParseSuccess()) {
            height += detailHeight;
            if (detailUi)
                detailUi->detailBlock->setFixedHeight(qMax(0, detailHeight - 10));
        }
        // The same extent is set on the banner block in onAdInfoUpdate, so the space added here
        // and the block agree.
        if (isDetailShowAd() && adItem && !adItem->newProductBannerUrl.isEmpty())
            height += bannerExtent(*adItem);
        if (isDetailShowPlayer()) {
            height += playerHeight();
            if (detailUi)
                detailUi->moviePlayerBlock->setFixedHeight(playerHeight());
        }
        // The list entry is 3 pixels taller than the row, which leaves a gap before the next one;
        // a row of 114 has an entry of 117.
        listItem->setSizeHint(QSize(0, height + 3));
        ui->searchItemSnapshot->setFixedSize(kThumbnailWidth, kThumbnailHeight);
        if (downloadedTag)
            downloadedTag->setGeometry(kThumbnailWidth - 20, 0, 20, 20);
        ui->mainBlock->layout()->setContentsMargins(8, 12, 0, 12);
        setFixedHeight(height);
        // The flags are applied independently, so a preview can stand open together with the
        // quality list, and their heights were added up above in the same way.
        if (detailUi) {
            detailUi->retryBlock->setVisible(isDetailShowParseFailed());
            detailUi->moviePlayerBlock->setVisible(isDetailShowPlayer());
            detailUi->loadingBlock->setVisible(isDetailShowParsing());
            detailUi->detailBlock->setVisible(isDetailShowParseSuccess());
            detailUi->adBlock->setVisible(isDetailShowAd());
        }
        ui->headConWd->setFixedWidth(40);
    }
    // A row that was not shown (one made outside a list) is not shown here.
    if (!wasHidden)
        show();
    update();
}

// Switches between the two faces of the row. In batch mode the play button and the download area
// go away and the title is disabled, so that a click selects the row instead of starting
// something. resizeItem comes last and picks the sizes for the new mode.
void SearchListItemWd::refreshBatchState()
{
    ui->batchItemCheckbox->setVisible(batchState);
    ui->downloadedData->setVisible(!batchState);
    searchItemPlayBtn->setVisible(!batchState);
    ui->searchItemTitle->setEnabled(!batchState);
    ui->stackedWidget->setCurrentWidget(batchState ? ui->page2 : ui->page);
    resizeItem();
}

void SearchListItemWd::itemClicked()
{
    // The new state is the opposite of what the box shows. Box and record are set before
    // checkStateChanged goes out, so a listener that counts the checked rows already sees the new
    // value.
    const bool checked = !ui->batchItemCheckbox->isChecked();
    ui->batchItemCheckbox->setChecked(checked);
    if (itemData)
        itemData->setChecked(checked);
    emit checkStateChanged(checked);
}

// ---- banner -----------------------------------------------------------------

void SearchListItemWd::onAdInfoUpdate()
{
    // The banner belongs to the first row alone. A row without a number yet, or with another one,
    // leaves here without building its panel.
    if (rowNumber != 1)
        return;
    const std::shared_ptr<AdItem> item = Ad::Instance()->getAdByType(QStringLiteral("SearchResultList"));
    if (!item)
        return;
    // The shared pointer keeps this item alive for resizeItem and onAdPicClicked, even if the
    // advertisement data is replaced meanwhile.
    adItem = item;
    if (item->newProductBannerUrl.isEmpty()) {
        showAd(false);
        return;
    }
    initUiDetail();
    // A width of 0 means from the offset to the right edge: a row 800 wide with x = 40 gives 760.
    // The 64-bit values are clamped before they become a size.
    const qint64 width = item->width != 0 ? qint64(item->width) : qint64(this->width()) - item->x;
    const qint64 height = item->height;
    // Only the picture the download library stored for the banner, in the
    // snapshot folder, is ever read.
    const QString snapshotFolder = QFileInfo(StoragePath::urlSnapshotPath(QStringLiteral("banner"))).absolutePath();
    const QString banner = item->newProductBannerUrl;
    if (path_is_inside(banner, snapshotFolder) && QFileInfo::exists(banner)) {
        const QPoint at(item->x, item->y);
        // A widget accepts no size above QWIDGETSIZE_MAX and no negative one, so both sides are
        // held within that range.
        const QSize place(int(qBound<qint64>(0, width, QWIDGETSIZE_MAX)), int(qBound<qint64>(0, height, QWIDGETSIZE_MAX)));
        // The server's picture, decoded on the shared picture thread no
        // larger than its place (where the label stretches it); placed once
        // it has decoded.
        QLabel *label = detailUi->adPic;
        // The lambda carries the label, position and size by value and does not touch the row. A
        // picture that cannot be decoded leaves the label as it was.
        OutsidePicture::readLater(banner, place, label, [label, at, place](const QImage &picture) {
            if (picture.isNull())
                return;
            label->move(at);
            label->setFixedSize(place);
            label->setScaledContents(true);
            label->setPixmap(QPixmap::fromImage(picture));
        });
    }
    // The space is reserved at once, while the picture may still be decoding, so the row does not
    // change height when it arrives.
    detailUi->adBlock->setFixedHeight(bannerExtent(*item));
    showAd(true);
    GAnalytics::instance()->sendEvent(Ad::Instance()->isSearchKeyword
                                          ? QStringLiteral("ad_view_search_keywords_result_banner")
                                          : QStringLiteral("ad_view_search_url_result_banner"));
}

void SearchListItemWd::onUserInfoUpdate(int type)
{
    Q_UNUSED(type)
    onAdInfoUpdate();
}

void SearchListItemWd::onAdPicClicked()
{
    if (batchState)
        ui->batchItemCheckbox->toggle();
    // clickType chooses where the link opens. A type outside the three cases opens nothing, but
    // the click is still counted below.
    if (adItem) {
        const QString link = adItem->clickUrl;
        switch (adItem->clickType) {
        case AdItem::Explorer:
            open_url(link);
            break;
        case AdItem::Browse:
            Pages::Instance()->browseUrl(link, false);
            break;
        case AdItem::BoxDialog:
            Pages::Instance()->openFrameUrl(link);
            break;
        default:
            break;
        }
    }
    GAnalytics *analytics = GAnalytics::instance();
    analytics->sendEvent(QStringLiteral("Conversion"), QStringLiteral("ad_click"), QStringLiteral("ad_id"),
                         QStringLiteral("search_result_banner"));
    analytics->sendEvent(Ad::Instance()->isSearchKeyword ? QStringLiteral("ad_click_search_keywords_result_banner")
                                                         : QStringLiteral("ad_click_search_url_result_banner"));
}

// ---- events and language ----------------------------------------------------

void SearchListItemWd::resizeEvent(QResizeEvent *event)
{
    // Starts from the full title each time, so a row that grows wider shows the lost words again.
    // 280 pixels are kept free for the rest of the row: at a width of 900 the title may take 620.
    const QString elided = format_elide_text(title, ui->searchItemTitle->font(), width() - 280);
    ui->searchItemTitle->setText(elided);
    ui->searchItemTitle_2->setText(elided);
    if (downloadedTag)
        downloadedTag->setGeometry(ui->searchItemSnapshot->width() - 20, 0, 20, 20);
    QWidget::resizeEvent(event);
}

void SearchListItemWd::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
}

void SearchListItemWd::onLanguageChangedNotify()
{
    ui->retranslateUi(this);
    // The tooltip is put together in code from a translated word and the settings, so the form
    // cannot restore it and it has to be built again.
    initTooltip();
}

void SearchListItemWd::setDownloadButtonTexts()
{
    // The button offers Cancel while the parse panel is open in one of its three states. Without
    // detailUi there is no panel to close.
    ui->downloadBtnTitle->setText(detailUi && isPanelStateShown() ? tr("Cancel") : tr("Download"));
}

void SearchListItemWd::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // These texts come from the settings and the panel's state, not from the form, so a
        // language change has to set them here.
        ui->mp3BtnText->setText(Config::Instance()->getSettingDownloadFormat().toUpper());
        setDownloadButtonTexts();
        if (detailUi) {
            // The form's texts come back as designed: the failure panel's
            // button keeps the form it shows, the folder line its folder.
            const bool login = isLoginFormShown();
            detailUi->retranslateUi(detailPanel);
            detailUi->mp3BtnIcon_3->setText(login ? tr("Login") : tr("Retry"));
            detailUi->searchItemPathLabel->setText(
                format_middle_elide_text(savePath, detailUi->searchItemPathLabel->font(), 310));
        }
        // Passing false selects the widths for a change at run time, which differ from those in
        // the constructor for German and Spanish.
        ui->searchItemDownloadBtn->setFixedWidth(
            downloadButtonWidth(LinkTranslatorManage::Instance()->currentLanguage(), false));
    }
    QWidget::changeEvent(event);
}

// ---- preview ----------------------------------------------------------------

void SearchListItemWd::onSearchItemPlayBtnClicked()
{
    initUiDetail();
    // The button is a switch: a second press ends the preview and does not load it again.
    if (isDetailShowPlayer()) {
        stopPlaying();
        return;
    }
    // Comes before this row takes the web view, so that a row which is still playing can reset
    // itself while it has the view.
    stopOtherPlaying();
    searchItemPlayBtn->setIcon(QIcon(QStringLiteral(":/image/downloaded_stop@2x.png")));
    if (itemParam) {
        // The view is moved here and not created: addWidget makes the player block its new parent.
        // webviewHost records which row holds it now.
        itemParam->webviewHost = this;
        if (QWebEngineView *view = itemParam->webview) {
            detailUi->moviePlayerBlock->layout()->addWidget(view);
            view->setVisible(true);
        }
    }
    if (GAnalytics *analytics = GAnalytics::instance())
        analytics->sendEvent(QStringLiteral("User"), QStringLiteral("search_result_preview"),
                             QStringLiteral("view_time"), duration);
    showPlayer(true);
    qDebug().noquote() << "[Player]" << player;
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->playOnline(player);
    // The row after this one at the bottom of the view brings the whole
    // preview into view; the last row scrolls to itself.
    if (listItem && listItem->listWidget()) {
        QListWidget *list = listItem->listWidget();
        const int next = list->row(listItem) + 1;
        // Rows count from 0. In a list of 10, row 4 brings row 5 to the bottom edge; for row 9 the
        // next index would be 10, which does not exist, so it scrolls to itself.
        list->scrollToItem(next < list->count() ? list->item(next) : listItem, QAbstractItemView::PositionAtBottom);
    }
}

void SearchListItemWd::stopPlaying()
{
    initUiDetail();
    // Clears the flag, hands the bridge an empty player text and puts the play icon back, so the
    // row is ready for the next press.
    showPlayer(false);
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->playOnline(QString());
    searchItemPlayBtn->setIcon(QIcon(QStringLiteral(":/image/downloaded_play@2x.png")));
}

// ---- downloads --------------------------------------------------------------

void SearchListItemWd::onQuickDownloadBtnClicked()
{
    const ResultRowDownload::QuickChoice choice = ResultRowDownload::oneClickChoice();
    quickDownload(choice.kind, choice.quality);
}

// Serves the one-click button and also the audio lines without a link, which come here with kind
// 1. The item is built first, then the gate is asked, and the record's playlist keys are added
// before it is handed over.
void SearchListItemWd::quickDownload(int kind, int quality)
{
    QJsonObject item = ResultRowDownload::quickItem(title, url, kind, quality, isChangeLocation, changedLocation,
                                                    formatTime(duration));
    {
        // The row may be destroyed while the gate runs. self is therefore tested before the result
        // and before any member is touched again.
        QPointer<SearchListItemWd> self(this);
        const bool goOn = ResultRowDownload::passFreeSpaceGate(changedLocation);
        if (!self || !goOn)
            return;
    }
    item.insert(QStringLiteral("playlistTitle"), itemData ? itemData->playlistTitle : QString());
    item.insert(QStringLiteral("searchType"), itemData ? itemData->searchType : QString());
    if (!ResultRowDownload::handOverQuickItem(item, url, duration, thumbnail, bit))
        AutoCloseFailedBox::show(tr("Failed to add."), ResultRowDownload::failureBand(parentWidget()), this, true);
}

void SearchListItemWd::onSearchItemQualityDownloadBtnClicked()
{
    initUiDetail();
    // A fallback for the case that no quality line is checked; the checked line's own format
    // replaces it below.
    QString extension = ResultRowDownload::defaultExtension(bit);
    const qint64 totalSize = ResultRowDownload::sizeNumber(fileSize);
    // Left empty when the row has no folder of its own.
    const QString saveLocation = isChangeLocation ? changedLocation : QString();
    {
        QPointer<SearchListItemWd> self(this);
        const bool goOn = ResultRowDownload::passFreeSpaceGate(saveLocation);
        if (!self || !goOn)
            return;
    }

    // An index of -1 means no entry is chosen, and both texts stay empty. The entry "None" carries
    // no track URL, so subtitles is empty for it too, while language becomes "None".
    const int entry = detailUi->subtitlesCombo->currentIndex();
    const QString subtitles = entry >= 0 ? detailUi->subtitlesCombo->itemData(entry, 1234).toString() : QString();
    const QString language =
        entry >= 0 ? detailUi->subtitlesCombo->itemData(entry, Qt::UserRole).toString() : QString();

    int mediaType = 0;
    int quality = 0;
    QString link;
    QString audioLink;
    QString backupUrls;
    // At most one button is checked, so the loop can stop there. The cast needs the button to be a
    // direct child of its line widget; with a widget in between the line would not be found.
    for (QAbstractButton *button : qualityGroup->buttons()) {
        if (!button->isChecked())
            continue;
        if (auto *line = qobject_cast<SearchListItemQualityWd *>(button->parentWidget())) {
            mediaType = line->type;
            quality = ResultRowDownload::standardQualityNumber(line->type, line->quality);
            link = line->getUrl();
            audioLink = line->getOrginAudioUrl();
            extension = line->getFormat();
            backupUrls = line->bkUrls;
        }
        break;
    }

    QJsonObject request{
        {QStringLiteral("name"), title},
        {QStringLiteral("duration"), duration},
        {QStringLiteral("saveLocation"), saveLocation},
        {QStringLiteral("totalSize"), totalSize},
        {QStringLiteral("subtitles"), subtitles},
        {QStringLiteral("downloadUrl"), url},
        {QStringLiteral("thumbnail"), thumbnail},
        {QStringLiteral("playlistTitle"), itemData ? itemData->playlistTitle : QString()},
        {QStringLiteral("searchType"), itemData ? itemData->searchType : QString()},
        {QStringLiteral("ext"), extension},
    };
    // The audio lines a parse answer without audio entries gets carry no
    // link: they download like the one-click button.
    if (link.isEmpty() && extension == QLatin1String("mp3")) {
        // Both tests are needed. An audio line in "webm" also reports "mp3", but when it has a
        // link it goes on to the full request with that link.
        quickDownload(1, quality);
        return;
    }

    // Gathers the parts that depend on the chosen line: its type, link and quality number, the
    // separate audio link and the backup links. The meta text kept by fillMeta is turned back into
    // an object for it.
    request.insert(QStringLiteral("downloadInfo"),
                   ResultRowDownload::downloadInfo(mediaType, link, quality, audioLink,
                                                   ResultRowDownload::metaObject(metaText), backupUrls));

    qDebug().noquote() << "[downloadInfo]" << QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
    // Remembers the choice, so fillSubtitlesCombo can preselect the same language in the next
    // panel.
    Config::Instance()->setSearchSubtitleLanguage(language);
    DataManage::Instance()->download(request, false);
}

QPoint SearchListItemWd::fastDownloadBtnPoint() const
{
    return ui->searchItemQuickDownloadBtn->mapToGlobal(QPoint(0, 0));
}


void SearchListItemWd::onUseLocation(int locationId, QString location)
{
    Q_UNUSED(locationId)
    if (!detailUi)
        return;
    // Changes the label only. savePath is read again from StoragePath when the download button
    // opens or closes the panel.
    detailUi->searchItemPathLabel->setText(
        format_middle_elide_text(location, detailUi->searchItemPathLabel->font(), 356));
}

void SearchListItemWd::onFastDownloadFormatChanged()
{
    const QString format = Config::Instance()->getSettingDownloadFormat().toLower();
    ui->mp3BtnText->setText(format);
    // The hidden box stands for normal mode, as refreshBatchState sets it. isHidden looks at the
    // box's own flag, so the test also holds while the whole row is not on screen.
    if (ui->batchItemCheckbox->isHidden())
        setRepeatDown(DataManage::Instance()->isFilesDownloaded(url, format));
}

void SearchListItemWd::onQuickBtnClick(QAbstractButton *button)
{
    auto *line = button ? qobject_cast<SearchListItemQualityWd *>(button->parentWidget()) : nullptr;
    if (!line)
        return;
    // The tag belongs to a link together with a format: a link saved as mp3 can still lack its
    // mp4, so each choice of a line asks again.
    setRepeatDown(DataManage::Instance()->isFilesDownloaded(url, line->getFormat()));
}

void SearchListItemWd::onUpdateRepeatDownTag(QString format)
{
    // In normal mode the checked line overrides the format passed in, so the tag describes what
    // the panel would download. In batch mode, or without a panel, the passed format counts.
    if (detailUi && ui->batchItemCheckbox->isHidden()) {
        for (QAbstractButton *button : qualityGroup->buttons()) {
            if (!button->isChecked())
                continue;
            if (auto *line = qobject_cast<SearchListItemQualityWd *>(button->parentWidget()))
                format = line->getFormat();
            break;
        }
    }
    setRepeatDown(DataManage::Instance()->isFilesDownloaded(url, format));
}

// ---- parse answer and quality list -----------------------------------------

void SearchListItemWd::setDownloadArrow(bool up)
{
    // Takes the direction from the caller, unlike onDownloadBtnEnter, which works it out from the
    // detail flags.
    ui->downloadBtnIcon->setPixmap(QPixmap(brandPicture(up ? ":/image/download_list_widget/arrow_up_%1.png"
                                                           : ":/image/download_list_widget/arrow_down_%1.png")));
}

bool SearchListItemWd::isLoginFormShown() const
{
    // The form in use is read from the widget that setFailureForm hides for a login. isHidden is
    // not affected by hidden parents, so the answer also holds while the failure block is closed.
    return detailUi && detailUi->mp3BtnTitle_3->isHidden();
}

// Swaps two sets of widgets: the login form shows label_10 and "Login", the other one label_7, the
// retry icon and "Retry".
void SearchListItemWd::setFailureForm(bool login)
{
    initUiDetail();
    detailUi->mp3BtnTitle_3->setVisible(!login);
    detailUi->mp3BtnIcon_3->setText(login ? tr("Login") : tr("Retry"));
    detailUi->label_10->setVisible(login);
    detailUi->label_7->setVisible(!login);
}

void SearchListItemWd::parseFailed(bool login)
{
    // 0 means that no request is open. The retry button acts only with this value, and a late
    // answer with the old id no longer matches.
    parseId = 0;
    // Every failure chooses its form, so the panel never shows a mix of
    // both.
    setFailureForm(login);
    // The panel opens only if the row is still waiting. After a cancel just the form is prepared,
    // and the row stays closed.
    if (isDetailShowParsing())
        showParseFailed(true);
}

// Hands the link to the library and notes the id of the request. Callers show the parsing state
// first, because a refusal ends in parseFailed, which opens the failure panel only from that
// state.
void SearchListItemWd::requestParse()
{
    // The stored address is read as percent-encoded text and handed over in QUrl's readable form.
    const QString link = QUrl::fromEncoded(url.toUtf8()).toString();
    Quarrioutil *library = Quarrioutil::Instance();
    const int id = library ? library->ParseUtubedlUrl(link, 0, 0, false) : -1;
    // Ids 0 and 1 have their own meaning here: 0 is no open request, and 1 marks an answer taken
    // from a record or passed in. Just ids from 2 up can therefore stand for a request.
    if (id <= 1) {
        // No library, or it refused the request: no answer will come, so
        // the row does not wait for one.
        qWarning() << "[SearchListItemWd] the link could not be handed to the download library";
        parseFailed(false);
        return;
    }
    // The library emits its answer on another thread, so the call queued for this one is delivered
    // after the method has returned, when the row and the record both know the id.
    parseId = id;
    if (itemData)
        itemData->setParseCallbackId(id);
}

// The button has a different effect in each state: it cancels a running parse, closes a failure or
// an open list, opens a list that exists already, or starts a parse.
void SearchListItemWd::onSearchItemDownloadBtnClicked()
{
    // Counted only while the panel does not exist yet, so later presses on the same row add
    // nothing.
    if (!detailUi)
        GAnalytics::instance()->sendEvent(QStringLiteral("dl_more_format"));
    initUiDetail();
    if (isDetailShowParsing()) {
        stopParse();
        return;
    }
    // A press on a failed row just closes the panel and asks nothing; a new request needs another
    // press or the retry button.
    if (isDetailShowParseFailed() && !isDetailShowParseSuccess()) {
        showParseFailed(false);
        setDownloadArrow(false);
        ui->downloadBtnTitle->setText(webParseDownloadText());
        parseId = 0;
        return;
    }

    QString buttonText = tr("Cancel");
    stopOtherParsing();
    // isParsed stays true when the list is closed here, so the next press opens the same list at
    // once.
    if (isDetailShowParseSuccess()) {
        showParseSuccess(false);
        buttonText = webParseDownloadText();
    } else if (isParsed) {
        showParseSuccess(true);
    } else {
        detailUi->loadingBlock->setVisible(true);
        showParsing(true);
    }
    ui->downloadBtnTitle->setText(buttonText);
    savePath = StoragePath::Instance()->path(false);
    detailUi->searchItemPathLabel->setText(
        format_middle_elide_text(savePath, detailUi->searchItemPathLabel->font(), 310));

    // A row built again for a hit parsed before takes the record's answer
    // instead of asking the library again.
    if (itemData && itemData->isParse()) {
        // The id 1 lets the stored answer pass the id test in onParseUtubedlUrl. If the list has
        // been built already, that method returns early and nothing is added twice.
        parseId = 1;
        onParseUtubedlUrl(1, 200, itemData->parseResponse, 0, 0);
    }
    // Still not parsed means that neither an earlier answer nor the record supplied a list, so the
    // library has to be asked.
    if (!isParsed)
        requestParse();

    if (listItem && listItem->listWidget())
        listItem->listWidget()->scrollToItem(listItem, QAbstractItemView::EnsureVisible);
    setDownloadArrow(detailUi->detailBlock->isVisible() || detailUi->loadingBlock->isVisible());
}

void SearchListItemWd::setParseResult(QString response)
{
    // The answer goes in before the press. It builds the list while the panel is closed, and the
    // press then finds isParsed set and opens it; the other way round the press would ask the
    // library.
    parseId = 1;
    onParseUtubedlUrl(1, 200, response, 0, 0);
    onSearchItemDownloadBtnClicked();
}

void SearchListItemWd::stopParse()
{
    // parseId is kept, so the answer to the cancelled request still builds the list while the
    // panel stays closed, and the next press opens it without waiting. A press before that answer
    // starts a new request, and the old id stops matching.
    initUiDetail();
    showParsing(false);
    ui->downloadBtnTitle->setText(tr("Download"));
    setDownloadArrow(false);
}

void SearchListItemWd::fillMeta(const QJsonObject &data)
{
    // Cleared first, so an answer without meta leaves no text from an earlier one. The object is
    // kept as text until a download needs it.
    metaText.clear();
    if (data.contains(QLatin1String("meta")))
        metaText = QString::fromUtf8(
            QJsonDocument(data.value(QLatin1String("meta")).toObject()).toJson(QJsonDocument::Indented));
}

// Moves English to the front and keeps the order of the rest: French, English, German becomes
// English, French, German. It appends to subtitles without clearing, so it may run once per row,
// which qualityListBuilt ensures.
void SearchListItemWd::sortSubtitleArry(QJsonArray array)
{
    int english = -1;
    for (int i = 0; i < array.size(); ++i) {
        if (text(array.at(i).toObject(), "showname").toLower() == QLatin1String("english")) {
            english = i;
            break;
        }
    }
    if (english >= 0)
        subtitles.append(array.at(english));
    for (int i = 0; i < array.size(); ++i) {
        if (i != english)
            subtitles.append(array.at(i));
    }
}

void SearchListItemWd::fillSubtitlesCombo()
{
    IconDropdown *combo = detailUi->subtitlesCombo;
    // The combo stays silent while it is filled, so the index changes on the way are not taken for
    // a choice by the user.
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItem(QStringLiteral("None"), QStringLiteral("None"));
    const QString saved = Config::Instance()->getSearchSubtitleLanguage().toLower();
    int savedIndex = -1;
    int enIndex = -1;
    for (int i = 0; i < subtitles.size(); ++i) {
        const QJsonObject entry = subtitles.at(i).toObject();
        const QString abbr = text(entry, "abbr");
        // Entry 0 is "None", so the track at position i sits at i + 1.
        const int index = i + 1;
        combo->addItem(text(entry, "showname"), abbr);
        combo->setItemData(index, text(entry, "url"), kSubtitleUrlRole);
        if (abbr.toLower() == saved)
            savedIndex = index;
        if (abbr.toLower() == QLatin1String("en"))
            enIndex = index;
    }
    // The first rule that fits wins: no subtitles wanted, the saved language, English, then the
    // first track. With "fr" saved and the tracks de and en, English at 2 is chosen; with de and
    // es it is de at 1. Index 1 exists because the caller skips an empty list.
    int current = 1;
    if (saved == QLatin1String("none") || saved.isEmpty())
        current = 0;
    else if (savedIndex >= 0)
        current = savedIndex;
    else if (enIndex >= 0)
        current = enIndex;
    combo->setCurrentIndex(current);
}

// Adds the scrolling video column and one line per entry. It returns the preselected line, either
// the one passed in or its own first, and leaves the last line built in last.
SearchListItemQualityWd *SearchListItemWd::buildVideoColumn(const QJsonArray &videos, QBoxLayout *columns,
                                                            SearchListItemQualityWd *preselected,
                                                            SearchListItemQualityWd *&last)
{
    auto *area = new QScrollArea(this);
    area->setStyleSheet(QString::fromLatin1(kScrollAreaStyle));
    area->setMinimumWidth(250);
    area->setWidgetResizable(true);
    columns->addWidget(area);
    auto *container = new QWidget(this);
    auto *lines = new QVBoxLayout(container);
    lines->setSpacing(0);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->addWidget(new SearchListItemVideoWd(container));
    for (const QJsonValue &value : videos) {
        const QJsonObject entry = value.toObject();
        const bool hasSound = entry.value(QLatin1String("audio_exist")).toBool(false);
        auto *line = new SearchListItemQualityWd(container);
        line->setFormat(text(entry, "ext"));
        line->setTypeAndQuality(2, entry.value(QLatin1String("hd")).toBool(false), text(entry, "formatNote"));
        line->setFileSize(text(entry, "fileSize"));
        line->setUrl(text(entry, "url"));
        // A separate audio link is kept only for a video without sound. An entry that does not say
        // whether it has sound counts as silent.
        line->setOrginAudioUrl(hasSound ? QString() : text(entry, "orgin_audio_url"));
        lines->addWidget(line);
        qualityGroup->addButton(line->getButton());
        last = line;
        // The first video is checked only if no earlier column has made the choice.
        if (!preselected) {
            line->getButton()->setChecked(true);
            preselected = line;
        }
        QStringList backups;
        for (const QJsonValue &standby : entry.value(QLatin1String("standby_items")).toArray())
            backups << text(standby.toObject(), "url");
        // A quotation mark cannot stand unencoded in a URL, so it separates the links without
        // doubt: u1 and u2 become u1"u2.
        line->bkUrls = backups.join(QLatin1Char('"'));
    }
    auto *filler = new QWidget(this);
    filler->setMinimumSize(10, 20);
    lines->addWidget(filler);
    // Set after the container has its layout and lines, as QScrollArea expects; the area then owns
    // the container.
    area->setWidget(container);
    return preselected;
}

// Adds the audio column in the same way as the video one, but without a scroll area. It is also
// called with an empty list, so the column is there for videos without audio entries too.
SearchListItemQualityWd *SearchListItemWd::buildAudioColumn(const QJsonArray &audios, QBoxLayout *columns,
                                                            SearchListItemQualityWd *preselected,
                                                            SearchListItemQualityWd *&last)
{
    auto *container = new QWidget(this);
    container->setMinimumWidth(250);
    columns->addWidget(container);
    auto *lines = new QVBoxLayout(container);
    lines->setSpacing(0);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->addWidget(new SearchListItemAudioWd(container));

    struct Entry
    {
        QString ext, fileSize, formatNote, url;
        bool hd;
    };
    QVector<Entry> entries;
    if (audios.isEmpty()) {
        // Placeholders: the quality download makes an MP3 of that bit rate.
        entries.append({QStringLiteral("mp3"), QStringLiteral("--"), QStringLiteral("320k"), QString(), true});
        entries.append({QStringLiteral("mp3"), QStringLiteral("--"), QStringLiteral("128k"), QString(), false});
    } else {
        for (const QJsonValue &value : audios) {
            const QJsonObject entry = value.toObject();
            entries.append({text(entry, "ext"), text(entry, "fileSize"), text(entry, "formatNote"),
                            text(entry, "url"), entry.value(QLatin1String("hd")).toBool(false)});
        }
    }
    // With useMP4 set, audio lines do not preselect themselves. The choice then falls to the first
    // video or, without videos, to the last line in onParseUtubedlUrl.
    const bool audioPreselects = !AppInfo::Instance()->useMP4();
    for (const Entry &entry : qAsConst(entries)) {
        auto *line = new SearchListItemQualityWd(container);
        line->setFileSize(entry.fileSize);
        line->setFormat(entry.ext);
        line->setTypeAndQuality(1, entry.hd, entry.formatNote);
        line->setUrl(entry.url);
        lines->addWidget(line);
        qualityGroup->addButton(line->getButton());
        last = line;
        if (audioPreselects && !preselected) {
            line->getButton()->setChecked(true);
            preselected = line;
        }
    }
    // The spacer takes the free height, which keeps the lines together at the top.
    lines->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Expanding));
    return preselected;
}

// Takes an answer only if its id is the one the row waits for and no list exists yet. It then
// checks the answer step by step and builds the panel's content; the panel opens only if the row
// still shows the parsing state.
void SearchListItemWd::onParseUtubedlUrl(int callbackId, int httpcode, QString response, int page, int downloadIdx)
{
    Q_UNUSED(page)
    Q_UNUSED(downloadIdx)
    if (callbackId != parseId || qualityListBuilt)
        return;
    isParsed = false;
    detailHeight = 0;
    initUiDetail();
    // HTTP status, JSON, error code and empty lists are tested in turn. Each failure leaves
    // through parseFailed with isParsed still false, so the row can ask again.
    if (httpcode != 200) {
        parseFailed(false);
        return;
    }
    QJsonObject answer;
    if (parse_json(response, &answer) != 0) {
        parseFailed(false);
        return;
    }
    // The result is the text "error" inside the object "code", and "0000" is the one value that
    // goes on. An answer without it gives an empty text and counts as failed.
    const QString code = answer.value(QLatin1String("code")).toObject().value(QLatin1String("error")).toString();
    if (code != QLatin1String("0000")) {
        // These two codes bring up the login form; other errors get the retry form.
        parseFailed(code == QLatin1String("10003") || code == QLatin1String("100032"));
        return;
    }

    const QJsonObject data = answer.value(QLatin1String("data")).toObject();
    fillMeta(data);
    const QJsonArray audios = data.value(QLatin1String("audios")).toArray();
    const QJsonArray videos = data.value(QLatin1String("videos")).toArray();
    const QJsonArray images = data.value(QLatin1String("images")).toArray();
    // Chosen only if the kind is still unknown. Videos go before audio: an answer with both gives
    // 3, one with audio alone 1, one with pictures alone 4.
    if (bit == -1) {
        if (!videos.isEmpty())
            bit = 3;
        else if (!audios.isEmpty())
            bit = 1;
        else if (!images.isEmpty())
            bit = 4;
    }
    if (audios.isEmpty() && videos.isEmpty() && images.isEmpty()) {
        parseFailed(false);
        return;
    }

    // Set once the answer has passed the tests, so a failed one does not block a retry. From here
    // on further answers are ignored, which keeps lines and subtitles from being added twice.
    qualityListBuilt = true;
    sortSubtitleArry(data.value(QLatin1String("subtitles")).toArray());
    // The height is summed up as the parts are added: 90 for the base, 20 and 30 with subtitles,
    // then the columns. With subtitles and columns of 210 it is 350, and resizeItem makes the row
    // 114 + 350 = 464 high.
    detailHeight = 90;
    if (!subtitles.isEmpty()) {
        fillSubtitlesCombo();
        detailHeight += 20;
    }
    const QString product = AppInfo::Instance()->appName();
    detailUi->subtitleConWd->setVisible(!subtitles.isEmpty() && product != QLatin1String("Nuvotta"));
    if (!subtitles.isEmpty()) {
        detailUi->subtitleConWd->setFixedHeight(30);
        detailHeight += 30;
    }

    auto *columns = qobject_cast<QBoxLayout *>(detailUi->qualityWd->layout());
    SearchListItemQualityWd *last = nullptr;
    SearchListItemQualityWd *preselected = nullptr;
    // The order of the columns also decides the preselection, since the first column that makes a
    // choice keeps it. Without useMP4, video first checks the first video, and audio first checks
    // the first audio line.
    if (product == QLatin1String("Quistal") || product == QLatin1String("Zorvik")) {
        if (!videos.isEmpty())
            preselected = buildVideoColumn(videos, columns, preselected, last);
        preselected = buildAudioColumn(audios, columns, preselected, last);
    } else {
        preselected = buildAudioColumn(audios, columns, preselected, last);
        if (!videos.isEmpty())
            preselected = buildVideoColumn(videos, columns, preselected, last);
    }
    columns->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Measured after both columns are in the layout; earlier the hint would lack their lines and
    // the fixed height would cut them off.
    const int height = columns->totalSizeHint().height();
    detailHeight += height;
    detailUi->qualityWd->setFixedHeight(height);
    // Happens when audio lines may not preselect and there are no videos. With the two placeholder
    // lines the last one is 128k.
    if (!preselected && last)
        last->getButton()->setChecked(true);

    isParsed = true;
    // After a cancel the list is ready but stays closed until the next press.
    if (isDetailShowParsing())
        showParseSuccess(true);
    if (preselected)
        setRepeatDown(DataManage::Instance()->isFilesDownloaded(url, preselected->getFormat()));
}

// ---- failure panel, folder and subtitle buttons ----------------------------

void SearchListItemWd::onSearchItemRetryBtnClicked()
{
    initUiDetail();
    // requestParse sets parseId, so a second press does nothing until a failure has put it back to
    // 0.
    if (parseId != 0 || !isDetailShowParseFailed())
        return;
    if (isLoginFormShown()) {
        const QJsonObject code = cjson::string_to_json(itemData ? itemData->parseResponse : QString())
                                     .value(QLatin1String("code"))
                                     .toObject();
        const QString redirect = text(code, "redirect_url");
        const QString source = text(code, "source_url");
        CookiesManage *cookies = CookiesManage::Instance();
        if (!cookies->isLogin(redirect))
            cookies->openWebLogin(redirect, source, QString(), CookiesManage::OpParse, -1);
        // The record still holds the answer that asked for a login. Without this reset the next
        // press would take that answer again instead of asking the library.
        if (itemData)
            itemData->setParse(false);
        showParseFailed(false);
        parseId = 0;
        // The state is assigned directly, so resizeItem has to be called here to bring the blocks
        // and the height in line with it.
        detailState = 0;
        resizeItem();
        setDownloadArrow(false);
        ui->downloadBtnTitle->setText(webParseDownloadText());
        return;
    }
    // The parsing state comes before the request: if the library refuses it, parseFailed opens the
    // failure panel only while this state is shown.
    showParsing(true);
    requestParse();
}

void SearchListItemWd::onSearchItemChangeBtnClicked()
{
    initUiDetail();
    QPointer<SearchListItemWd> self(this);
    const QString chosen = FolderChooser::getExistingDirectory(this, tr("Change saved Folder"), savePath);
    if (chosen.isEmpty())
        return;
    // The slash is added to match the form of the save location, with which the folder is compared
    // below: "D:/Music" becomes "D:/Music/".
    const QString folder = chosen + QLatin1Char('/');
    // The choice is the user's even when a new search released the row
    // while the dialog was open: the folder becomes the save location.
    StoragePath *storage = StoragePath::Instance();
    storage->useLocationAndGetId(folder);
    GAnalytics::instance()->sendEvent(QStringLiteral("User"), QStringLiteral("set_chage_location"),
                                      QStringLiteral("id"), QStringLiteral("Search"));
    if (!self)
        return;
    savePath = folder;
    detailUi->searchItemPathLabel->setText(
        format_middle_elide_text(savePath, detailUi->searchItemPathLabel->font(), 310));
    isChangeLocation = true;
    changedLocation = folder;
    // A folder that equals the general save location is not kept as the row's own, so the download
    // request leaves its save location empty.
    if (folder == storage->path(false)) {
        isChangeLocation = false;
        changedLocation.clear();
    }
}

void SearchListItemWd::onSubtitlesCheckBtnToggled(bool bToggled)
{
    initUiDetail();
    Config::Instance()->setSearchDownloadSubtitles(bToggled);
}

void SearchListItemWd::onSubtitlesLanguageChanced(QString text)
{
    if (!detailUi)
        return;
    // The shown name is looked up to reach the entry's short code, and the code is saved.
    // fillSubtitlesCombo compares the same codes. A name that is not in the list changes nothing.
    const int index = detailUi->subtitlesCombo->findText(text, Qt::MatchExactly);
    if (index >= 0)
        Config::Instance()->setSearchSubtitleLanguage(detailUi->subtitlesCombo->itemData(index).toString());
}

void SearchListItemWd::showParseDownloadTip()
{
    // The index counts from 0, so only the third row of the list shows the tip.
    if (!listItem || !listItem->listWidget() || listItem->listWidget()->row(listItem) != 2)
        return;
    QWidget *button = ui->searchItemDownloadBtn;
    // The flag is set below only when the tip is really shown, so a call made while the button is
    // not visible does not use it up.
    if (!button->isVisible() || parseTipShown)
        return;
    parseTipShown = true;
    const QRect geometry = button->geometry();
    // Aims at the middle of the button, 65 pixels below its top edge: x = 500 with a width of 135
    // gives 567. The geometry is relative to the button's parent, so the mapping has to go through
    // that same widget.
    const QPoint point = ui->downloadedData->mapToGlobal(
        QPoint(geometry.x() + geometry.width() / 2, geometry.y() + 65));
    AutoCloseFloatTip::showParseDownloadToolTip(point);
}
