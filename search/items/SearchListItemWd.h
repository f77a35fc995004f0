#pragma once

#include "core/AdItem.h"
#include "core/LanguageNotify.h"
#include "search/items/BaseSearchItemObject.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>
#include <QString>

#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QBoxLayout;
class QEvent;
class QLabel;
class QPushButton;
class QResizeEvent;
class QShowEvent;
class SearchListItemQualityWd;

namespace Ui {
class SearchListItemWd;
class searchItemDetailInfo;
}

// The row of one search hit in a search page's result list: the thumbnail
// with the clip's duration (or the LIVE badge) and a play button on it, the
// row number, the title, a views line, the one-click download button and
// the Download button, which opens the row's parse panel under it. Row 1
// can also show the new-product banner of the advertisement data under its
// main block.
//
// Two forms: the main form, built by the constructor, and the parse panel
// (form "searchItemDetailInfo"), built once into `detailBlockWd` by
// initUiDetail() and kept for the row's life. The panel's blocks show by
// the detail state (resizeItem()).
//
// The page calls the display setters in this order: setIsParsed,
// setFormatNote, setFileSize, setExt, setDownloadInfo (parsed hits only),
// setRepeatDown, setRow, setTitle, setViewLabel, setUrl, setDuration,
// setUuid, setThumbnail, setPlayer, setFormat, setBit; setDuration reads
// the URL and setThumbnail the uuid given before.
//
// The row fetches nothing but its thumbnail, which Search's loader thread
// delivers (queued) to every row; a row takes only the answer to its latest
// request. Fetched thumbnails are remembered by uuid for the whole run, and
// wide ones are cut to the row's band and written back into the thumbnail
// cache, so rows built again for the same hit need no request.
//
// GUI thread only.
class SearchListItemWd : public BaseSearchItemObject, public LanguageNotify
{
    Q_OBJECT
public:
    SearchListItemWd(int siteType, QListWidgetItem *item, ListItemPrivateData *record, QWidget *parent);
    ~SearchListItemWd() override;

    // ---- display setters, in the page's order ----------------------------
    void setIsParsed(bool value) { isParsed = value; }
    void setFormatNote(const QString &value) { formatNote = value; }
    void setFileSize(const QString &value) { fileSize = value; }
    void setExt(const QString &value) { ext = value; }
    void setDownloadInfo(QJsonArray &value) { downloadInfo = value; }
    // The downloaded tag: a 20 x 20 badge at the thumbnail's top right,
    // made on first use, shown when `downloaded`; the record's isDownloaded
    // follows it.
    void setRepeatDown(bool downloaded);
    // The row number, two digits at least ("01", "09", "10", "125").
    void setRow(int row);
    // Both title labels show the full title until the next resize elides
    // it; then the banner is looked at again.
    void setTitle(QString title);
    // The views line; a text that begins with "views" (after trimming) loses
    // every "views", so the page's " - <time>" part is left.
    void setViewLabel(QString text);
    void setUrl(QString url) { this->url = url; }
    // The duration; an empty one on a YouTube, Facebook, TikTok or Twitch
    // link that is no short clip becomes the LIVE badge, an empty one
    // anywhere else hides the label. Reads the URL set before.
    void setDuration(QString duration, bool isShort);
    // Shows the remembered thumbnail of the row's uuid when it is the cache
    // file of this URL (uuids of different pages meet in the one map), or
    // asks Search for the picture and keeps the placeholder until it comes.
    void setThumbnail(QString url);
    void setPlayer(QString value) { player = value; }
    void setFormat(QString value) { format = value; }
    void setBit(int value) { bit = value; }
    // Sets the check box, then the record's check state.
    void setChecked(bool checked);

    // The one-click download: one checked item of `kind` (1 music, 2 video,
    // 3 image) and `quality` to DataManage::batchDownload, with the ball,
    // after the free-space gate on the chosen folder. A hit whose result
    // kind is not 1, 2 or 3 hands nothing over and shows "Failed to add.".
    void quickDownload(int kind, int quality);
    // The global position of the one-click button's top-left corner.
    QPoint fastDownloadBtnPoint() const;

    // The check box's state in batch mode, false otherwise.
    bool isChecked() const;
    // The shown row number read as a number (0 when it is none).
    int row() const;

    // The text split at ":" with one-character parts given a leading "0"
    // ("3:5" gives "03:05").
    static QString formatTime(QString time);

    // ---- base operations ------------------------------------------------
    void stopPlaying() override;
    void stopParse() override;
    void initUiDetail() override;
    void resizeItem() override;
    void itemClicked() override;
    void refreshBatchState() override;

    void onLanguageChangedNotify() override;

    // Sets the one-click button's tooltip: "Download <FORMAT> <quality>".
    void initTooltip();
    // The quality label of the tooltip for the download format in upper
    // case ("MP3" 320 -> "320k", "MP4" 8640 -> "Best"); empty for anything
    // else.
    static QString qualityLabel(const QString &format, int quality);
    // The Download button's width for an interface language, at creation
    // and after a language change (the two rules differ).
    static int downloadButtonWidth(const QString &language, bool atCreation);

    // The parse panel; null until initUiDetail().
    Ui::searchItemDetailInfo *detailForm() const { return detailUi; }

    // ---- parse answer ----------------------------------------------------
    // The search page hands in the parse answer of a single-link result:
    // the answer is taken as this row's own, then the Download button runs,
    // which opens its quality list at once; a failed answer makes the
    // Download button start an ordinary parse of `url` instead.
    void setParseResult(QString response);
    // `metaText` = "data"."meta" as indented JSON text (an empty object's
    // text for a "meta" that is no object), "" without the key.
    void fillMeta(const QJsonObject &data);
    // Appends the subtitle entries to `subtitles`: the first entry named
    // "english" (any letter case) first, then every other one in order.
    void sortSubtitleArry(QJsonArray array);
    // The one-time tip at the Download button of the third row, while the
    // button is visible; once per row (and as often as the tip itself
    // allows).
    void showParseDownloadTip();
    // The failure panel shows its log-in form (the retry picture hidden)
    // rather than its retry form.
    bool isLoginFormShown() const;

signals:
    // Declared for the page; nothing emits it.
    void searchKeyword(QString keyword);

public slots:
    // Sets the check box only.
    void onChecked(bool checked);

    // ---- thumbnail, banner, check state ----------------------------------
    // Search's answer to a thumbnail request; every row receives every
    // answer and takes only its own.
    void onUpdateImage(int callbackId, QString filePath);
    // The new-product banner of row 1, from the advertisement data.
    void onAdInfoUpdate();
    void onUserInfoUpdate(int type);
    // The record's check state, shown with the check box's signals held
    // back.
    void onCheckedChange(bool checked);

    // ---- buttons of the main form ---------------------------------------
    void onDownloadBtnEnter();
    void onDownloadBtnLeave();
    void onQuickDownloadBtnEnter() {}
    void onQuickDownloadBtnLeave() {}
    // Opens the hit's page in the built-in site browser.
    void onSearchItemTitleClicked();
    void onAdPicClicked();
    void onSettingDownloadFormatChanged();
    void onSettingDownloadQualityChanged();

    // ---- parse, preview and download behaviour ---------------------------
    // The Download button opens the parse panel (parsing, the failure panel
    // or the quality list) and closes it again; onParseUtubedlUrl takes the
    // answer to `parseId` only.
    void onSearchItemDownloadBtnClicked();
    // The one-click button: quickDownload in the download settings' format
    // (kind 2 for exactly "mp4", else 1) and quality.
    void onQuickDownloadBtnClicked();
    // Plays the hit's preview in the shared web view inside the row, or
    // stops it when the row plays.
    void onSearchItemPlayBtnClicked();
    void onParseUtubedlUrl(int callbackId, int httpcode, QString response, int page, int downloadIdx);
    // The current save location changed: the parse panel's folder label
    // shows it (nothing without a panel).
    void onUseLocation(int locationId, QString location);
    // The one-click label follows the download format (lower case); outside
    // batch mode the downloaded tag follows it too.
    void onFastDownloadFormatChanged();
    // A quality line was chosen: the downloaded tag follows its format.
    void onQuickBtnClick(QAbstractButton *button);
    void onSearchItemRetryBtnClicked();
    void onSearchItemChangeBtnClicked();
    // The parse panel's Download: a download request from the checked
    // quality line to DataManage::download, after the free-space gate.
    void onSearchItemQualityDownloadBtnClicked();
    // The library changed: the downloaded tag follows `format`, or outside
    // batch mode the checked quality line's format.
    void onUpdateRepeatDownTag(QString format);
    // Not connected: store the subtitle choice as the search's default.
    void onSubtitlesCheckBtnToggled(bool bToggled);
    void onSubtitlesLanguageChanced(QString text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

public:
    QWidget *ownerPage;                // the search page
    QString thumbnail;                 // thumbnail URL
    int thumbnailCallbackId = -1;      // id of the pending thumbnail request
    int thumbnailTicket = 0;           // counts the thumbnails asked for; the latest one shows
    QString title;                     // full title
    QString duration;
    QString url;                       // page URL of the hit
    QString player;
    QString format;
    int bit = -1;                      // media kind of the hit
    bool isParsed = false;             // the hit arrived parsed
    QString formatNote;
    QString fileSize;
    QString ext;
    QJsonArray downloadInfo;           // download entries of a parsed hit
    QString savePath;                  // save folder shown in the parse panel
    int rowNumber = -1;
    QString rowText;
    QButtonGroup *qualityGroup = nullptr; // the quality lines of the parse panel
    QLabel *downloadedTag = nullptr;   // the downloaded tag, made by setRepeatDown
    std::shared_ptr<AdItem> adItem;    // the banner item of row 1
    // The call id whose answer the row takes: the library's id of the
    // row's parse, 1 for an answer handed in or taken from the record, 0
    // for none (cleared by every failure and by closing the failure panel).
    int parseId = 0;
    bool qualityListBuilt = false;     // an answer's quality list was built; later answers are ignored
    QJsonArray subtitles;              // the answer's subtitle entries, English first
    QString metaText;                  // "data"."meta" of the answer, indented JSON
    // The user chose a save folder for this row that differs from the
    // current save location (read by the downloads); `changedLocation` is
    // that folder, ending in "/", empty while the flag is clear.
    bool isChangeLocation = false;
    QString changedLocation;
    bool parseTipShown = false;        // the parse-download tip was shown for this row

private:
    // Shows the thumbnail a file gives once the shared picture thread has
    // read it (`prepare` runs there): remembered under the row's uuid when
    // `remember` and the file gave a picture; a TikTok row keeps what it
    // shows when it gave none, any other row shows an empty picture. Only
    // the latest thumbnail the row asked for is shown.
    void showThumbnailLater(std::function<QImage()> prepare, const QString &filePath, bool remember);
    // The Download button's title and arrow by the detail state.
    void setDownloadButtonTexts();
    bool isPanelStateShown() const;
    // The failure panel's retry form or log-in form, with the button text
    // of the current language.
    void setFailureForm(bool login);
    // A failed parse: no call id pending; the failure panel in its form,
    // shown when the row shows parsing.
    void parseFailed(bool login);
    // Starts a parse of `url` and hands its id to the record.
    void requestParse();
    void setDownloadArrow(bool up);
    // The quality list's columns; each returns the preselected line (the
    // one given when the column checked none).
    SearchListItemQualityWd *buildVideoColumn(const QJsonArray &videos, QBoxLayout *columns,
                                              SearchListItemQualityWd *preselected, SearchListItemQualityWd *&last);
    SearchListItemQualityWd *buildAudioColumn(const QJsonArray &audios, QBoxLayout *columns,
                                              SearchListItemQualityWd *preselected, SearchListItemQualityWd *&last);
    void fillSubtitlesCombo();

    Ui::SearchListItemWd *ui;
    QPushButton *searchItemPlayBtn = nullptr; // on the thumbnail
    Ui::searchItemDetailInfo *detailUi = nullptr;
    QWidget *detailPanel = nullptr;
};

// The picture processing of the result rows' thumbnails, kept apart from the
// widget so it can be measured and tested on its own. The functions on
// QImage and files run on any thread (the rows run them on the shared
// picture thread); the one on QPixmap in the GUI thread.
namespace SearchThumbnail {

// A thumbnail file is a site's picture: it is read through OutsidePicture,
// no larger than this on either side (far above what a row shows, so that
// the band below is cut from the picture as the site made it, up to that
// size).
constexpr int kReadSide = 1024;

// A portrait picture (a TikTok clip's) letterboxed (letterboxed_image) on a
// 160 x 90 canvas: scaled to height 90 keeping its aspect ratio and centred
// on #F7F7F7. A null picture for a picture without height.
QImage boxed(const QImage &picture);
QPixmap boxed(const QPixmap &picture);

// Cuts a wide picture to the row's 124 : 70 band around its middle and
// shrinks a band larger than 500 pixels (of the picture as `stated`, its
// size before it was read smaller; its own size when invalid) to 124 x 70.
// False, with the picture unchanged, when it is not taller than that band.
bool cutToBand(QImage &picture, const QSize &stated = QSize());

// Rounds, cuts and shrinks a fetched thumbnail as the row shows it and
// writes the cut picture back over `filePath` when it was cut, whole or not
// at all; a file without write permission is left as it is. Returns the
// picture to show (null when the file does not load or is refused);
// *written tells whether the file was replaced, *error why not when a
// write failed.
QImage prepareFetched(const QString &filePath, bool *written = nullptr, QString *error = nullptr);

// The picture of a thumbnail file as a row shows it without cutting it:
// boxed (a TikTok row's, read no higher than the box) or with rounded
// corners; null when the file does not load or is refused.
QImage boxedFromFile(const QString &filePath);
QImage roundedFromFile(const QString &filePath);

} // namespace SearchThumbnail
