#pragma once

#include <QJsonObject>
#include <QString>

class QWidget;

// The arithmetic of the result rows' download requests and previews, kept
// apart from the row widgets so that it can be tested on its own. The rows
// (SearchListItemWd, SearchInsListItemWd) build their requests with it.
namespace ResultRowDownload {

// The quality number of a standard row's quality line: for media types 1 to
// 3 the decimal value of the lower-cased text before its first "k" (type 1)
// or "p" (types 2 and 3), or of the whole text when there is none ("320k"
// 320, "1080p" 1080, "hd" 0); for other types the value of the whole text.
int standardQualityNumber(int mediaType, const QString &quality);
// The post row's rule: for media types 1 to 3 the value of the text without
// its last character ("720p" 720, "hd" 0); else of the whole text.
int postQualityNumber(int mediaType, const QString &quality);

// A size text read as a decimal integer; 0 for anything else ("--").
qint64 sizeNumber(const QString &size);

// The extension a quality download starts from, by the hit's result kind:
// 2 and 3 "mp4", 4 "jpg", 1 "mp3", anything else "".
QString defaultExtension(int resultKind);

// The text of a parse answer's "meta" object read back as an object; an
// empty object for an empty text or one that is no JSON object.
QJsonObject metaObject(const QString &metaText);

// The "checkedType" and "checkedExt" of a batch item by the hit's kind: 1
// "music"/"mp3", 2 and 3 "video"/"mp4", 4 "image"/"jpg". False, and both
// emptied, for any other kind.
bool batchKindNames(int kind, QString *type, QString *ext);

// The batch item every batch download hands over, by the hit's kind (see
// batchKindNames): "checkedTitle", "checkedUrl", "checkedType",
// "checkedExt", "checkedQuality", "needChangeLocation" (a folder was
// chosen), "checkedLocation", "checkedNeedSubtitles" (false),
// "checkedFavicon" of the link, "checkedDuration" and "checkedThumbnail".
// False, and `item` untouched, for a kind of no media.
bool batchItem(int kind, const QString &title, const QString &url, const QString &quality, const QString &location,
               const QString &duration, const QString &thumbnail, QJsonObject *item);

// The favicon address of a one-click item: the page URL up to its first "/"
// at or after character 9, followed by "/favicon.ico"
// ("https://a.b/c" gives "https://a.b/favicon.ico"); "" when there is none
// ("http://a/b", "", "https://a.b").
QString checkedFavicon(const QString &pageUrl);

// The folder the free-space gate checks: `folder` as it is, or the current
// save location when it is empty or only white space.
QString gateFolder(const QString &folder);

// The free-space gate before a request is handed over
// (ask_change_folder_when_disk_full on gateFolder(folder)). True lets the
// request go on. False when the user chose to change the folder: the
// settings dialog has been asked for and the request ends. The question is
// modal: the caller checks that it still exists afterwards. GUI thread.
bool passFreeSpaceGate(const QString &folder);

// The checked item of a one-click download, without "checkedFavicon",
// "checkedDuration", "checkedThumbnail" and the row's own keys: kind 1
// "music"/"mp3", 2 "video"/"mp4", 3 "image"/"png", no type or extension for
// other kinds. `twoDigitDuration` is the duration with every part of one
// character given a leading "0" (the rows' formatTime).
QJsonObject quickItem(const QString &title, const QString &pageUrl, int kind, int quality, bool changeLocation,
                      const QString &chosenFolder, const QString &twoDigitDuration);

// The "downloadInfo" object of a quality download, by the chosen line's
// media type: 1 an "audio" entry (bit 1); 2 and 3 a "video" entry, with an
// "audio" entry of quality 0 and bit 3 when `audioLink` is not empty, else
// bit `mediaType`; 4 an "image" entry (bit 4); any other type only bit 0.
// Each entry holds "link" and "quality"; the video entry also "bkUrls" when
// `backupUrls` is not undefined. "meta" is `meta`.
QJsonObject downloadInfo(int mediaType, const QString &link, int quality, const QString &audioLink,
                         const QJsonObject &meta, const QJsonValue &backupUrls = QJsonValue(QJsonValue::Undefined));

// What the rows' one-click button downloads: kind 2 (video) when the
// download settings' format is "mp4", else kind 1 (music), at the settings'
// quality. Counts the click ("dl_one_click").
struct QuickChoice
{
    int kind;
    int quality;
};
QuickChoice oneClickChoice();

// Completes a one-click item (quickItem plus the row's own keys) with
// "checkedFavicon", "checkedDuration", "checkedThumbnail" and, when the
// settings ask for subtitles, "subtitleLanguage", and hands it to the
// download manager as a batch of one. Only hits of result kind 1 to 3 are
// handed over; false for any other kind (nothing was added).
bool handOverQuickItem(QJsonObject item, const QString &pageUrl, const QString &duration, const QString &thumbnail,
                       int resultKind);

// The post row's player text: unchanged unless the marker `poster="`
// occurs after the first character and the text names Instagram's domain;
// then every `poster="` and every `source src="` is followed by `prefix`
// (the media proxy's address, ending in "/"), before the address that
// followed it.
QString proxiedPlayer(const QString &text, const QString &prefix);
// The media proxy's address with its trailing "/".
QString mediaProxyPrefix();

// The band the "Failed to add." toast is centred on: 50 pixels high, as
// wide as `parent`, ending just above its top edge (global coordinates).
QRect failureBand(const QWidget *parent);

} // namespace ResultRowDownload
