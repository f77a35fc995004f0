/*
 * Drives a panel that has a page's address parsed by the Quarrioutil library, shows the answer and
 * turns the chosen quality row into a download. setUrl starts a request and keeps its id in
 * parseCallbackId; the answer arrives later by signal, is matched against that id and goes to
 * fillData, which rebuilds the texts, the subtitle chooser and the quality columns. The columns
 * share one exclusive button group, and the Download handler reads the checked row from it along
 * with the title, duration, thumbnail and meta left by the last fill. Thumbnails follow the same
 * request-and-id pattern through Search.
 */
#include "browser/WebParseWd.h"
#include "ui_WebParseWd.h"

#include "browser/CookiesManage.h"
#include "core/AppColor.h"
#include "core/AppInfo.h"
#include "core/Config.h"
#include "core/Formatting.h"
#include "core/GAnalytics.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "engine/DataManage.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "mainwindow/Pages.h"
#include "search/items/SearchListItemAudioWd.h"
#include "search/items/SearchListItemQualityWd.h"
#include "search/items/SearchListItemVideoWd.h"
#include "search/items/SearchListItemWd.h"
#include "widgets/AutoCloseFailedBox.h"
#include "widgets/DiskFullDialog.h"
#include "widgets/FolderChooser.h"
#include "widgets/OutsideText.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QDebug>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Kept as style sheet text, not as QColor, because both are spliced into rules; the hover colour
// is the same blue at 0.7 opacity.
const char kBrandBlue[] = "rgba(28, 141, 252, 1)";
const char kBrandBlueHover[] = "rgba(28, 141, 252, 0.7)";

// The item-data role of a subtitle entry's URL in the chooser.
constexpr int kSubtitleUrlRole = 1234;
constexpr int kPathWidth = 356;
constexpr int kTitleWidth = 480;
constexpr int kColumnWidth = 250;
constexpr int kAudioColumnWidth = 230;

const char kPlaceholder[] = ":/image/downloading_picture.png";

// A missing key and a value that is not a JSON string both give an empty text; a bare number such
// as 120 reads as empty too.
QString textOf(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// The scheme and host of the page plus "/favicon.ico": the text before the
// first "/" at or after index 9; empty without one.
QString faviconOf(const QString &pageUrl)
{
    const int slash = pageUrl.indexOf(QLatin1Char('/'), 9);
    if (slash < 0)
        return QString();
    return pageUrl.left(slash) + QStringLiteral("/favicon.ico");
}

// The quality number of a row: its quality text without the unit ("720p",
// "320k") for audio and video rows, the whole text for image rows; 0 for
// anything that is no number.
int qualityNumberOf(const SearchListItemQualityWd *row)
{
    // The column builders give their rows type 1 for audio and 2 for video; 4 is the image type,
    // which the Download handler tests for as well.
    if (row->type == 4)
        return row->quality.toInt();
    return Quarrioutil::qualityOfFormatNote(row->quality);
}

// The four values go in with a single arg() call, so a percent sign inside one of them is not
// taken for another placeholder. The id selector limits the rule to the named button even when it
// is set on a container.
QString buttonRule(const char *objectName)
{
    return QStringLiteral("#%1 { background-color: %2; border-radius: 8px; font-size: 16px; color: %3; }"
                          "#%1:hover { background-color: %4; }")
        .arg(QLatin1String(objectName), QLatin1String(kBrandBlue), AppColor::Instance()->appButtonText(),
             QLatin1String(kBrandBlueHover));
}

} // namespace

// ---- construction -------------------------------------------------------------

WebParseWd::WebParseWd(QWidget *parent)
    : QFrame(parent)
    , form(new Ui::WebParseWd)
{
    form->setupUi(this);
    // Texts from a page are shown as typed.
    for (QLabel *label : {form->searchItemTitle, form->searchViewsLabel, form->searchItemDuration,
                          form->searchItemPathLabel})
        OutsideText::keepPlain(label);
    form->searchItemSnapshot->setPixmap(QPixmap(QString::fromLatin1(kPlaceholder)));

    form->loadingLabel->setMaxDiameter(6);
    form->loadingLabel->setMinDiameter(1);
    form->loadingLabel->start();

    // One group spans the audio and the video column, so checking a row in one unchecks the row in
    // the other, although their buttons have different parents.
    qualityGroup = new QButtonGroup(this);
    qualityGroup->setExclusive(true);

    form->retryBlock->hide();
    form->loadingBlock->show();
    form->detailBlock->hide();
    form->mainBlock->hide();

    form->mp3BtnTitle_3->setPixmap(QPixmap(QStringLiteral(":/image/parse_retry.png")));
    form->subtitlesCombo->view()->setMinimumWidth(100);
    form->subtitlesCombo->view()->setMinimumHeight(64);
    form->subtitleRow->setFixedHeight(30);
    form->pathRow->setFixedHeight(30);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setColor(QColor(0, 0, 0, 50));
    shadow->setOffset(2, 4);
    setGraphicsEffect(shadow);

    const QString blue = QString::fromLatin1(kBrandBlue);
    form->label_3->setStyleSheet(QStringLiteral("font-size: 14px; color: %1; ").arg(blue));
    // Added to the sheet the container already has from the form; setting the rule alone would
    // drop the form's own styling.
    form->widget_9->setStyleSheet(form->widget_9->styleSheet() + buttonRule("searchItemRetryBtn"));
    form->widget_14->setStyleSheet(form->widget_14->styleSheet() + buttonRule("searchItemQualityDownloadBtn"));
    form->searchItemChangeBtn->setStyleSheet(QStringLiteral("border: 0; font-size: 12px;  color: %1;").arg(blue));

    connect(form->searchItemRetryBtn, &QPushButton::clicked, this, &WebParseWd::onSearchItemRetryBtnClicked);
    connect(form->searchItemChangeBtn, &QPushButton::clicked, this, &WebParseWd::onSearchItemChangeBtnClicked);
    connect(form->searchItemQualityDownloadBtn, &QPushButton::clicked, this,
            &WebParseWd::onSearchItemQualityDownloadBtnClicked);

    saveLocation = StoragePath::Instance()->path(false);
    showPath();

    connect(StoragePath::Instance(), &StoragePath::sUseLocation, this, &WebParseWd::onUseLocation);
    // Without a library object the panel is still built, but no answer can reach it; the parse
    // handler allows for the same case.
    if (Quarrioutil *library = Quarrioutil::Instance()) {
        connect(library, &Quarrioutil::sParseUtubedlUrl, this, &WebParseWd::onParseUtubedlUrl);
        connect(library, &Quarrioutil::sResetParseCallbackIdChange, this,
                &WebParseWd::onResetParseCallbackIdChange);
    }
    // Search::sUpdateImage is connected when a thumbnail is asked for: the
    // player bars, built after the first tab's panel, disconnect every
    // receiver connected before them.
}

WebParseWd::~WebParseWd()
{
    // Frees only the struct of pointers. The widgets it names are children of this panel and go
    // with it.
    delete form;
}

void WebParseWd::showPath()
{
    // The label holds a shortened path, so code that needs the folder has to read saveLocation and
    // not the label.
    form->searchItemPathLabel->setText(
        format_middle_elide_text(saveLocation, form->searchItemPathLabel->font(), kPathWidth));
}

// ---- parse ----------------------------------------------------------------------

void WebParseWd::setUrl(QString url)
{
    // The address already held starts nothing, so a running parse or a finished result is left as
    // it is. Another attempt at the same address goes through the Retry button.
    if (url == this->url)
        return;
    show();
    this->url = url;
    saveLocation = StoragePath::Instance()->path(false);
    showPath();
    onSearchItemRetryBtnClicked();
}

// Serves both setUrl and the Retry button, so a first and a repeated parse start from the same
// state.
void WebParseWd::onSearchItemRetryBtnClicked()
{
    parsing = true;
    failed = false;
    form->loadingBlock->show();
    form->retryBlock->hide();
    form->mainBlock->hide();
    form->detailBlock->hide();
    // The library gets the address with its percent-encoding decoded where QUrl allows it; the url
    // field keeps the text as it was given, and that is what a download carries.
    const QString text = QUrl::fromEncoded(url.toUtf8(), QUrl::TolerantMode).toString();
    Quarrioutil *library = Quarrioutil::Instance();
    // Overwriting the id is what drops an earlier request: its answer may still arrive but no
    // longer matches. Without a library the id is -1.
    parseCallbackId = library ? library->ParseUtubedlUrl(text, 0, 0, true) : -1;
}

// Abandons the request on this side only. The library is not told; a late answer is ignored
// because the id it carries no longer matches.
void WebParseWd::stopParse()
{
    parsing = false;
    form->loadingBlock->hide();
    form->detailBlock->hide();
    parseCallbackId = -1;
}

// Leaves the url field alone, because the Retry button parses that address again.
void WebParseWd::processFailed()
{
    parsing = false;
    failed = true;
    form->mainBlock->hide();
    form->detailBlock->hide();
    form->loadingBlock->hide();
    form->retryBlock->show();
}

void WebParseWd::onParseUtubedlUrl(int callbackId, int httpcode, QString response, int page, int downloadIdx)
{
    // The library object is shared, so its signal can carry answers to requests made elsewhere;
    // only the one this panel waits for may change it.
    if (callbackId != parseCallbackId)
        return;
    if (httpcode != 200) {
        parseCallbackId = -1;
        processFailed();
        return;
    }
    QJsonObject answer;
    const bool readable = parse_json(response, &answer) == 0;
    const QJsonObject code = answer.value(QLatin1String("code")).toObject();
    const QString error = code.value(QLatin1String("error")).toString();
    // These two codes lead to a web login instead of a failure. The request stays open: parsing
    // and parseCallbackId are kept and the loading block stays visible, so an answer under the
    // same id, or under one handed over by onResetParseCallbackIdChange, still fills the panel.
    if (readable && (error == QLatin1String("10003") || error == QLatin1String("100032"))) {
        QString param;
        CookiesManage::serail(page, param);
        CookiesManage::serail(downloadIdx, param);
        CookiesManage::Instance()->openWebLogin(textOf(code, "redirect_url"), textOf(code, "source_url"), param,
                                                CookiesManage::OpWebParse, parseCallbackId);
        return;
    }
    // Success is the text "0000" and nothing else. An answer without a code object yields an empty
    // error text and so counts as failed.
    if (!readable || error != QLatin1String("0000")) {
        processFailed();
        return;
    }
    // An answer can succeed and still hold nothing to offer; fillData then returns false and the
    // panel shows the retry block.
    const bool shown = fillData(answer.value(QLatin1String("data")).toObject());
    parsing = false;
    if (shown)
        parsed = true;
    else
        processFailed();
}

// Lets a pending request go on under a new id. The old id is compared first, so a change that
// concerns another request leaves this panel's alone.
void WebParseWd::onResetParseCallbackIdChange(int newCallbackId, int oldCallbackId)
{
    if (parseCallbackId == oldCallbackId)
        parseCallbackId = newCallbackId;
}

// ---- the answer -----------------------------------------------------------------

void WebParseWd::fillMeta(const QJsonObject &data)
{
    // Cleared before the check, so an answer without meta cannot send the previous page's meta
    // along with its download.
    meta.clear();
    const QJsonValue value = data.value(QLatin1String("meta"));
    // Only an object is the request's "meta"; anything else counts as none.
    if (value.isObject())
        meta = QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented));
}

// Moves the first entry named English to the front and keeps the rest in order: French, English,
// German becomes English, French, German. It appends to the subtitles field, so the caller has to
// empty that first.
void WebParseWd::sortSubtitleArry(QJsonArray entries)
{
    int english = -1;
    for (int i = 0; i < entries.size(); ++i) {
        if (textOf(entries.at(i).toObject(), "showname").toLower() == QLatin1String("english")) {
            english = i;
            break;
        }
    }
    if (english >= 0)
        subtitles.append(entries.at(english));
    for (int i = 0; i < entries.size(); ++i) {
        if (i != english)
            subtitles.append(entries.at(i));
    }
}

// Returns false, with the visible blocks untouched, when all three media lists are empty; the
// caller then switches to the failure view.
bool WebParseWd::fillData(QJsonObject data)
{
    fillMeta(data);
    const QJsonArray audios = data.value(QLatin1String("audios")).toArray();
    const QJsonArray videos = data.value(QLatin1String("videos")).toArray();
    const QJsonArray images = data.value(QLatin1String("images")).toArray();
    if (audios.isEmpty() && videos.isEmpty() && images.isEmpty())
        return false;

    form->mainBlock->show();
    form->detailBlock->show();
    form->loadingBlock->hide();
    form->retryBlock->hide();

    const QJsonObject info = data.value(QLatin1String("info")).toObject();
    // Line breaks and runs of spaces collapse into single spaces here, and the cleaned title is
    // also the name sent with a download.
    setTitle(textOf(info, "title").simplified());
    setThumbnail(textOf(info, "thumbnail"));
    setDuration(textOf(info, "duration"));
    // A view_count of "1200" and a publishedAt of "2 days ago" read "1200 views - 2 days ago";
    // without a date the dash is left out too.
    QString views = textOf(info, "view_count") + tr(" views");
    const QString published = textOf(info, "publishedAt");
    if (!published.isEmpty())
        views += tr(" - ") + published;
    setViewLabel(views);

    // Subtitles.
    subtitles = QJsonArray();
    sortSubtitleArry(data.value(QLatin1String("subtitles")).toArray());
    IconDropdown *chooser = form->subtitlesCombo;
    chooser->clear();
    if (subtitles.isEmpty()) {
        chooser->hide();
    } else {
        // "None" takes index 0, so entry i sits at i + 1, and a 0 in selected or english below can
        // mean "not found".
        chooser->addItem(QStringLiteral("None"), QStringLiteral("None"));
        const QString lang = Config::Instance()->getSearchSubtitleLanguage();
        int selected = 0;
        int english = 0;
        for (int i = 0; i < subtitles.size(); ++i) {
            const QJsonObject entry = subtitles.at(i).toObject();
            const QString abbr = textOf(entry, "abbr");
            // The chooser's own addItem re-applies its style sheet, which it
            // did for "None" already: per entry that costs more than a
            // millisecond, and an answer may carry a hundred entries.
            chooser->insertItem(i + 1, textOf(entry, "showname"), abbr);
            chooser->setItemData(i + 1, textOf(entry, "url"), kSubtitleUrlRole);
            // Compared without regard to case. There is no break, so if two entries share a code
            // the later one is chosen.
            if (abbr.toLower() == lang.toLower())
                selected = i + 1;
            if (abbr.toLower() == QLatin1String("en"))
                english = i + 1;
        }
        // The order of preference is the "None" setting, the saved language, English, then the
        // first entry. With English and French listed, "fr" gives 2 and "de" falls back to English
        // at 1; with French and Spanish listed, "de" gives 1, the French entry.
        int current = 1;
        if (lang == QLatin1String("None"))
            current = 0;
        else if (selected != 0)
            current = selected;
        else if (english > 0)
            current = english;
        chooser->setCurrentIndex(current);
        chooser->show();
    }
    form->label_2->setVisible(!subtitles.isEmpty());

    // Quality columns.
    clearQualityArea();
    bool checked = false;
    QAbstractButton *lastButton = nullptr;
    const QString brand = AppInfo::Instance()->appName();
    // The order of the calls decides more than the place of the columns: the builder that runs
    // first also gets the first chance to check a row, since checked is passed through both.
    if (brand == QLatin1String("Quistal") || brand == QLatin1String("Zorvik")) {
        buildVideoColumn(videos, checked, lastButton);
        buildAudioColumn(audios, checked, lastButton);
    } else {
        buildAudioColumn(audios, checked, lastButton);
        buildVideoColumn(videos, checked, lastButton);
    }
    // Reached when no builder checked a row, for instance when video is preferred but the answer
    // has none. With audio rows 320k and 128k, the 128k row added last is then selected.
    if (!checked && lastButton)
        lastButton->setChecked(true);
    // This spacer is an item of the same layout, so clearQualityArea takes it out again before the
    // next answer is shown.
    form->qualityWd->layout()->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Expanding));
    return true;
}

void WebParseWd::clearQualityArea()
{
    // The previous answer's columns go for good, and their buttons leave the
    // group with them: a kept column would grow the panel with every parse,
    // and the Download button would walk buttons of rows no longer shown.
    for (QAbstractButton *button : qualityGroup->buttons())
        qualityGroup->removeButton(button);
    QLayout *layout = form->qualityWd->layout();
    // takeAt hands over the layout item but not the widget in it, so the two are freed separately;
    // a spacer has no widget and only its item is deleted.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // deleteLater acts only once control is back in the event loop, so the old column is
            // hidden now to keep it from showing beside the new one.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// Adds nothing for an empty list, leaving checked and lastButton as they were. Otherwise the first
// row is checked, unless the other column has already taken the selection.
void WebParseWd::buildVideoColumn(const QJsonArray &videos, bool &checked, QAbstractButton *&lastButton)
{
    if (videos.isEmpty())
        return;
    auto *area = new QScrollArea(this);
    area->setStyleSheet(QStringLiteral("border: 0; background-color: transparent;"));
    area->setMinimumWidth(kColumnWidth);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    form->qualityWd->layout()->addWidget(area);

    auto *column = new QWidget(this);
    column->setMinimumWidth(kColumnWidth);
    auto *rows = new QVBoxLayout(column);
    rows->setSpacing(0);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(new SearchListItemVideoWd(column));
    for (const QJsonValue &value : videos) {
        const QJsonObject video = value.toObject();
        auto *row = new SearchListItemQualityWd(column);
        row->setFormat(textOf(video, "ext"));
        row->setTypeAndQuality(2, video.value(QLatin1String("hd")).toBool(), textOf(video, "formatNote"));
        row->setFileSize(textOf(video, "fileSize"));
        row->setUrl(textOf(video, "url"));
        // A separate sound link is kept only when the video has no sound of its own. The Download
        // handler reads an empty link as "no second stream".
        row->setOrginAudioUrl(video.value(QLatin1String("audio_exist")).toBool() ? QString()
                                                                                 : textOf(video, "orgin_audio_url"));
        rows->addWidget(row);
        QAbstractButton *button = row->getButton();
        qualityGroup->addButton(button);
        lastButton = button;
        if (!checked) {
            button->setChecked(true);
            checked = true;
        }
    }
    rows->addStretch();
    // Set after the column has its layout and rows, as QScrollArea requires. The area now owns the
    // column, so deleting the area in clearQualityArea deletes its rows and buttons too.
    area->setWidget(column);
}

// Unlike the video column, this one is built for an empty list as well, with two mp3 rows that
// carry no link.
void WebParseWd::buildAudioColumn(const QJsonArray &audios, bool &checked, QAbstractButton *&lastButton)
{
    auto *column = new QWidget(this);
    form->qualityWd->layout()->addWidget(column);
    auto *rows = new QVBoxLayout(column);
    rows->setSpacing(0);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(new SearchListItemAudioWd(column));
    // When video is preferred, audio rows never check themselves, so a video row is selected even
    // if the audio column is built first.
    const bool preferVideo = AppInfo::Instance()->useMP4();
    auto take = [&](SearchListItemQualityWd *row) {
        rows->addWidget(row);
        QAbstractButton *button = row->getButton();
        qualityGroup->addButton(button);
        lastButton = button;
        if (!preferVideo && !checked) {
            button->setChecked(true);
            checked = true;
        }
    };
    if (audios.isEmpty()) {
        column->setMinimumWidth(kColumnWidth);
        const struct
        {
            const char *quality;
            bool hd;
        } fallback[] = {{"320k", true}, {"128k", false}};
        for (const auto &entry : fallback) {
            auto *row = new SearchListItemQualityWd(column);
            row->setFileSize(QStringLiteral("--"));
            row->setFormat(QStringLiteral("mp3"));
            row->setTypeAndQuality(1, entry.hd, QString::fromLatin1(entry.quality));
            // The empty link matters: together with the mp3 format it makes the Download handler
            // pass the row to quickDownload instead of sending a direct media link.
            row->setUrl(QString());
            take(row);
        }
    } else {
        column->setMinimumWidth(kAudioColumnWidth);
        for (const QJsonValue &value : audios) {
            const QJsonObject audio = value.toObject();
            auto *row = new SearchListItemQualityWd(column);
            row->setFormat(textOf(audio, "ext"));
            row->setFileSize(textOf(audio, "fileSize"));
            row->setTypeAndQuality(1, audio.value(QLatin1String("hd")).toBool(), textOf(audio, "formatNote"));
            row->setUrl(textOf(audio, "url"));
            take(row);
        }
    }
    rows->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Expanding));
}

// ---- display setters ---------------------------------------------------------------

void WebParseWd::setTitle(QString title)
{
    // The field keeps the full title for downloads and the tooltip; only the label gets the text
    // cut to kTitleWidth.
    this->title = title;
    OutsideText::setLabel(form->searchItemTitle, format_elide_text(title, form->searchItemTitle->font(), kTitleWidth));
    form->searchItemTitle->setToolTip(OutsideText::styledToolTip(title));
}

void WebParseWd::setViewLabel(QString text)
{
    OutsideText::setLabel(form->searchViewsLabel, text);
}

void WebParseWd::setDuration(QString duration)
{
    this->duration = duration;
    form->searchItemDuration->setText(duration);
    form->searchItemDuration->adjustSize();
    // Comes after adjustSize because it needs the label's new height: a picture 90 high and a
    // label 20 high put the label at y 70, level with the lower edge.
    form->searchItemDuration->move(0, form->searchItemSnapshot->height() - form->searchItemDuration->height());
}

void WebParseWd::setThumbnail(QString url)
{
    thumbnail = url;
    // The placeholder returns first, so the previous page's picture does not stay if the new one
    // is slow or never comes.
    form->searchItemSnapshot->setPixmap(QPixmap(QString::fromLatin1(kPlaceholder)));
    Search *search = Search::Instance();
    // Connected at every request: a player bar built since may have cut the
    // connection.
    connect(search, &Search::sUpdateImage, this, &WebParseWd::onUpdateImage, Qt::UniqueConnection);
    // Only the newest id is kept, so a late picture for an earlier address is ignored in
    // onUpdateImage.
    thumbnailRequestId = search->downloadThumbnail(url);
}

void WebParseWd::onUpdateImage(int callbackId, QImage img)
{
    if (callbackId != thumbnailRequestId)
        return;
    const QImage boxed = SearchThumbnail::boxed(img);
    // A null result leaves the placeholder in place.
    if (!boxed.isNull())
        form->searchItemSnapshot->setPixmap(QPixmap::fromImage(boxed));
}

// ---- folder, subtitles, language ---------------------------------------------------

void WebParseWd::onSearchItemChangeBtnClicked()
{
    // The folder dialog runs its own event loop, in which this panel may be deleted. The pointer
    // then turns null, and the check has to come before any member is used.
    QPointer<WebParseWd> self(this);
    const QString chosen = FolderChooser::getExistingDirectory(this, tr("Change saved Folder"), saveLocation);
    if (chosen.isEmpty() || !self)
        return;
    const QString folder = chosen + QLatin1Char('/');
    StoragePath *storage = StoragePath::Instance();
    storage->useLocationAndGetId(folder);
    if (GAnalytics *analytics = GAnalytics::instance())
        analytics->sendEvent(QStringLiteral("User"), QStringLiteral("set_chage_location"), QStringLiteral("id"),
                             QStringLiteral("Browse"));
    saveLocation = folder;
    showPath();
    needChangeLocation = true;
    changedLocation = folder;
    // If StoragePath now reports this very folder, no override is needed: the flag is dropped and
    // a download goes out with an empty saveLocation.
    if (folder == storage->path(false)) {
        needChangeLocation = false;
        changedLocation.clear();
    }
}

void WebParseWd::onUseLocation(int locationId, QString location)
{
    Q_UNUSED(locationId)
    saveLocation = location;
    showPath();
}

void WebParseWd::onSubtitlesLanguageChanced(QString text)
{
    // The entry is found by its shown name but saved by its code, so "English" is stored as "en".
    // A text not in the list changes nothing.
    const int index = form->subtitlesCombo->findText(text, Qt::MatchExactly);
    if (index < 0)
        return;
    Config::Instance()->setSearchSubtitleLanguage(form->subtitlesCombo->itemData(index).toString());
}

void WebParseWd::onSubtitlesCheckToggled(bool bToggled)
{
    Config::Instance()->setSearchDownloadSubtitles(!bToggled);
}

void WebParseWd::changeEvent(QEvent *event)
{
    if (event->type() != QEvent::LanguageChange) {
        QWidget::changeEvent(event);
        return;
    }
    // Only fixed texts are renewed here; the line with the view count is composed in fillData and
    // takes the new language with the next answer.
    form->label_3->setText(tr("Loading..."));
    form->label_8->setText(tr("Parsing failed"));
    form->label_7->setText(tr("Please try again later."));
    form->mp3BtnIcon_3->setText(tr("Retry"));
    form->label_2->setText(tr("subtitles/lyrics"));
    form->searchItemChangeBtn->setText(tr("Change"));
    form->mp3BtnIcon_2->setText(tr("Download"));
}

// ---- downloads -----------------------------------------------------------------------

void WebParseWd::onSearchItemQualityDownloadBtnClicked()
{
    emit sHideWd();
    if (GAnalytics *analytics = GAnalytics::instance())
        analytics->sendEvent(QStringLiteral("dl_downloads_browse"));

    const QString location = needChangeLocation ? changedLocation : QString();
    // An empty location stands for the default folder in the request, but the disk check needs a
    // real path, so the default is looked up for it.
    const QString spaceFolder = location.trimmed().isEmpty() ? StoragePath::Instance()->path(false) : location;
    {
        // The disk question can wait for the user, and the panel may be gone by the time it
        // returns; nothing of it is touched before the check.
        QPointer<WebParseWd> self(this);
        const bool changeFolder = ask_change_folder_when_disk_full(spaceFolder, this);
        if (!self)
            return;
        // Choosing to change the folder ends this download; the user presses Download again after
        // the settings.
        if (changeFolder) {
            Pages::Instance()->openSettingDialog();
            return;
        }
    }

    // The "None" entry and a cleared chooser have no data under this role, so the request then
    // carries an empty subtitle link.
    const QString subtitleUrl = form->subtitlesCombo->currentData(kSubtitleUrlRole).toString();
    const QString abbr = form->subtitlesCombo->currentData(Qt::UserRole).toString();

    QJsonObject request;
    request.insert(QStringLiteral("name"), title);
    request.insert(QStringLiteral("duration"), duration);
    request.insert(QStringLiteral("saveLocation"), location);
    request.insert(QStringLiteral("totalSize"), fileSize.toInt());
    request.insert(QStringLiteral("subtitles"), subtitleUrl);
    request.insert(QStringLiteral("downloadUrl"), url);
    request.insert(QStringLiteral("thumbnail"), thumbnail);

    // The first checked button, in the order the buttons joined the group.
    SearchListItemQualityWd *row = nullptr;
    for (QAbstractButton *button : qualityGroup->buttons()) {
        if (button->isChecked()) {
            // Relies on each row being the direct parent of its button. Were the button nested
            // deeper, the cast would give null and the request would go on as if no row were
            // chosen.
            row = qobject_cast<SearchListItemQualityWd *>(button->parentWidget());
            break;
        }
    }
    const int type = row ? row->type : 0;
    const int quality = row ? qualityNumberOf(row) : 0;
    const QString mediaUrl = row ? row->getUrl() : QString();
    const QString audioUrl = row ? row->getOrginAudioUrl() : QString();
    const QString format = row ? row->getFormat() : QString();
    auto entry = [](const QString &link, int number) {
        return QJsonObject{{QStringLiteral("link"), link}, {QStringLiteral("quality"), number}};
    };

    QJsonObject info;
    // Tells which streams info holds: 1 audio, 2 video, 3 video with separate audio, 4 image, 0 no
    // row. A video row with a sound link gives 3, and its audio entry has quality 0.
    int chosenBit = 0;
    if (type == 4) {
        info.insert(QStringLiteral("image"), entry(mediaUrl, quality));
        request.insert(QStringLiteral("ext"), format);
        chosenBit = 4;
    } else if (type == 2) {
        info.insert(QStringLiteral("video"), entry(mediaUrl, quality));
        request.insert(QStringLiteral("ext"), format);
        if (!audioUrl.isEmpty()) {
            info.insert(QStringLiteral("audio"), entry(audioUrl, 0));
            chosenBit = 3;
        } else {
            chosenBit = 2;
        }
    } else if (type == 1) {
        info.insert(QStringLiteral("audio"), entry(mediaUrl, quality));
        request.insert(QStringLiteral("ext"), format);
        chosenBit = 1;
    }
    info.insert(QStringLiteral("bit"), chosenBit);
    // The meta text is parsed back into an object; an empty text gives an empty object, so the key
    // is present either way.
    info.insert(QStringLiteral("meta"), QJsonDocument::fromJson(meta.toUtf8()).object());
    request.insert(QStringLiteral("downloadInfo"), info);

    // A row without a media link cannot be downloaded directly, so the request built above is
    // dropped and the page address is queued instead. The bit field must be set before the call,
    // as quickDownload checks it; the fallback mp3 rows arrive with 1.
    if (mediaUrl.isEmpty() && format == QLatin1String("mp3")) {
        bit = chosenBit;
        quickDownload(1, quality);
        return;
    }
    qDebug().noquote() << "[downloadInfo]" << QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
    Config::Instance()->setSearchSubtitleLanguage(abbr);
    DataManage::Instance()->download(request, false);
}

// Queues the page address with the wanted type and quality, leaving out any media link. The kind
// picks type and extension: 1 is music as mp3, 2 video as mp4, 3 image as png; another value
// leaves both keys out.
void WebParseWd::quickDownload(int kind, int quality)
{
    QJsonObject item;
    item.insert(QStringLiteral("checkedTitle"), title);
    item.insert(QStringLiteral("checkedUrl"), url);
    item.insert(QStringLiteral("checkedQuality"), QString::number(quality));
    switch (kind) {
    case 1:
        item.insert(QStringLiteral("checkedType"), QStringLiteral("music"));
        item.insert(QStringLiteral("checkedExt"), QStringLiteral("mp3"));
        break;
    case 2:
        item.insert(QStringLiteral("checkedType"), QStringLiteral("video"));
        item.insert(QStringLiteral("checkedExt"), QStringLiteral("mp4"));
        break;
    case 3:
        item.insert(QStringLiteral("checkedType"), QStringLiteral("image"));
        item.insert(QStringLiteral("checkedExt"), QStringLiteral("png"));
        break;
    default:
        break;
    }
    // The flag and the folder belong together: when the flag is false the folder is empty.
    item.insert(QStringLiteral("needChangeLocation"), needChangeLocation);
    item.insert(QStringLiteral("checkedLocation"), changedLocation);
    item.insert(QStringLiteral("checkedNeedSubtitles"), false);
    item.insert(QStringLiteral("checkedFavicon"), faviconOf(url));
    item.insert(QStringLiteral("checkedDuration"), duration);
    item.insert(QStringLiteral("checkedThumbnail"), thumbnail);
    Config *config = Config::Instance();
    if (config->isSettingsDownloadSubtitles())
        item.insert(QStringLiteral("subtitleLanguage"), config->getSettingSubtitleLanguage());

    if (bit != 1 && bit != 2 && bit != 3) {
        QWidget *owner = parentWidget() ? parentWidget() : this;
        const QPoint corner = owner->mapToGlobal(owner->geometry().topLeft());
        const QRect area(corner.x(), corner.y() - 50, owner->width(), 50);
        AutoCloseFailedBox::show(tr("Failed to add."), area, this, true);
        return;
    }
    // The batch call takes a list under "url", so the single item is wrapped in an array of one.
    DataManage::Instance()->batchDownload(QJsonObject{{QStringLiteral("url"), QJsonArray{item}}}, true);
}
