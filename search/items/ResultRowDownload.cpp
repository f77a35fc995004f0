/*
 * Turns the texts and kind numbers of a result row into the JSON objects of its download requests.
 * A one-click download goes from oneClickChoice() through quickItem() to handOverQuickItem(),
 * which passes it to DataManage; batchItem() and downloadInfo() only build their objects and leave
 * the sending to the caller. The functions keep no state of their own, though some read the
 * settings, count a click or open a dialog. Kind numbers do not mean the same medium in every
 * function, so check the receiving one before passing a number on.
 */
#include "search/items/ResultRowDownload.h"

#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/GAnalytics.h"
#include "core/LinkHelpers.h"
#include "core/StoragePath.h"
#include "engine/DataManage.h"
#include "mainwindow/Pages.h"
#include "widgets/DiskFullDialog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRect>
#include <QWidget>

namespace ResultRowDownload {

namespace {

// toInt() fails on an empty text, on trailing letters and on values beyond int, and each failure
// becomes 0. "320k" therefore has to lose its letter before it gets here.
int decimal(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

int standardQualityNumber(int mediaType, const QString &quality)
{
    if (mediaType < 1 || mediaType > 3)
        return decimal(quality);
    const QString lower = quality.toLower();
    // Cutting at the letter also drops whatever follows it: "1080P60" is lowered to "1080p60", the
    // "p" is found at 4, and "1080" is left to read.
    const int end = lower.indexOf(mediaType == 1 ? QLatin1Char('k') : QLatin1Char('p'));
    return decimal(end >= 0 ? lower.left(end) : lower);
}

int postQualityNumber(int mediaType, const QString &quality)
{
    if (mediaType < 1 || mediaType > 3)
        return decimal(quality);
    // An empty text asks for left(-1), which returns the whole, still empty string, so the result
    // is 0.
    return decimal(quality.left(quality.size() - 1));
}

qint64 sizeNumber(const QString &size)
{
    bool ok = false;
    // Read as 64 bits, so sizes above 2147483647 keep their value.
    const qint64 value = size.toLongLong(&ok, 10);
    return ok ? value : 0;
}

QString defaultExtension(int resultKind)
{
    switch (resultKind) {
    case 1:
        return QStringLiteral("mp3");
    case 2:
    case 3:
        return QStringLiteral("mp4");
    case 4:
        return QStringLiteral("jpg");
    default:
        return QString();
    }
}

QJsonObject metaObject(const QString &metaText)
{
    if (metaText.isEmpty())
        return QJsonObject();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(metaText.toUtf8(), &error);
    // An array is valid JSON too, so the parse error alone does not decide; callers can rely on
    // getting an object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QJsonObject();
    return document.object();
}

bool batchKindNames(int kind, QString *type, QString *ext)
{
    switch (kind) {
    case 1:
        *type = QStringLiteral("music");
        *ext = QStringLiteral("mp3");
        return true;
    case 2:
    case 3:
        *type = QStringLiteral("video");
        *ext = QStringLiteral("mp4");
        return true;
    case 4:
        *type = QStringLiteral("image");
        *ext = QStringLiteral("jpg");
        return true;
    default:
        break;
    }
    // Both outputs are emptied so that a caller reusing its strings does not carry the names of an
    // earlier kind along.
    type->clear();
    ext->clear();
    return false;
}

bool batchItem(int kind, const QString &title, const QString &url, const QString &quality, const QString &location,
               const QString &duration, const QString &thumbnail, QJsonObject *item)
{
    QString type;
    QString ext;
    if (!batchKindNames(kind, &type, &ext))
        return false;
    *item = QJsonObject{
        {QStringLiteral("checkedTitle"), title},
        {QStringLiteral("checkedUrl"), url},
        {QStringLiteral("checkedType"), type},
        {QStringLiteral("needChangeLocation"), !location.isEmpty()},
        {QStringLiteral("checkedLocation"), location},
        {QStringLiteral("checkedNeedSubtitles"), false},
        {QStringLiteral("checkedExt"), ext},
        {QStringLiteral("checkedQuality"), quality},
        {QStringLiteral("checkedFavicon"), checkedFavicon(url)},
        {QStringLiteral("checkedDuration"), duration},
        {QStringLiteral("checkedThumbnail"), thumbnail},
    };
    return true;
}

QString checkedFavicon(const QString &pageUrl)
{
    if (pageUrl.size() <= 9)
        return QString();
    const int slash = pageUrl.indexOf(QLatin1Char('/'), 9);
    if (slash < 0)
        return QString();
    return pageUrl.left(slash) + QStringLiteral("/favicon.ico");
}

QString gateFolder(const QString &folder)
{
    // Trimming serves only the test; a folder name with spaces around it is passed on unchanged.
    return folder.trimmed().isEmpty() ? StoragePath::Instance()->path(false) : folder;
}

bool passFreeSpaceGate(const QString &folder)
{
    if (!ask_change_folder_when_disk_full(gateFolder(folder)))
        return true;
    Pages::Instance()->openSettingDialog();
    return false;
}

QJsonObject quickItem(const QString &title, const QString &pageUrl, int kind, int quality, bool changeLocation,
                      const QString &chosenFolder, const QString &twoDigitDuration)
{
    // The quality is written as text here, while downloadInfo() writes it as a number.
    QJsonObject item{
        {QStringLiteral("checkedTitle"), title},
        {QStringLiteral("checkedUrl"), pageUrl},
        {QStringLiteral("checkedQuality"), QString::number(quality)},
        {QStringLiteral("needChangeLocation"), changeLocation},
        {QStringLiteral("checkedLocation"), chosenFolder},
        {QStringLiteral("checkedNeedSubtitles"), false},
        {QStringLiteral("duration"), twoDigitDuration},
    };
    static const char *const types[] = {"music", "video", "image"};
    static const char *const extensions[] = {"mp3", "mp4", "png"};
    // The range check keeps kind - 1 inside the three-entry tables. Kind 3 is an image here,
    // unlike in batchKindNames(), where 3 is a video and 4 the image, so a hit's result kind must
    // not be passed in unconverted.
    if (kind >= 1 && kind <= 3) {
        item.insert(QStringLiteral("checkedType"), QLatin1String(types[kind - 1]));
        item.insert(QStringLiteral("checkedExt"), QLatin1String(extensions[kind - 1]));
    }
    return item;
}

QJsonObject downloadInfo(int mediaType, const QString &link, int quality, const QString &audioLink,
                         const QJsonObject &meta, const QJsonValue &backupUrls)
{
    const QJsonObject entry{{QStringLiteral("link"), link}, {QStringLiteral("quality"), quality}};
    QJsonObject info;
    switch (mediaType) {
    case 1:
        info.insert(QStringLiteral("audio"), entry);
        info.insert(QStringLiteral("bit"), 1);
        break;
    case 2:
    case 3: {
        QJsonObject video = entry;
        // Only an undefined value leaves the key out; a JSON null or an empty array is still
        // written as "bkUrls".
        if (!backupUrls.isUndefined())
            video.insert(QStringLiteral("bkUrls"), backupUrls);
        info.insert(QStringLiteral("video"), video);
        // With an audio link, types 2 and 3 both end up with bit 3. Without one, type 2 gives bit
        // 2 and type 3 gives bit 3 with no "audio" entry, so bit 3 alone does not prove that the
        // entry exists.
        if (!audioLink.isEmpty()) {
            info.insert(QStringLiteral("audio"),
                        QJsonObject{{QStringLiteral("link"), audioLink}, {QStringLiteral("quality"), 0}});
            info.insert(QStringLiteral("bit"), 3);
        } else {
            info.insert(QStringLiteral("bit"), mediaType);
        }
        break;
    }
    case 4:
        info.insert(QStringLiteral("image"), entry);
        info.insert(QStringLiteral("bit"), 4);
        break;
    default:
        info.insert(QStringLiteral("bit"), 0);
        break;
    }
    info.insert(QStringLiteral("meta"), meta);
    return info;
}

QuickChoice oneClickChoice()
{
    Config *config = Config::Instance();
    const QString format = config->getSettingDownloadFormat();
    const int quality = config->getSettingDownloadQuality();
    // instance() may return null; the choice is then made without counting the click.
    if (GAnalytics *analytics = GAnalytics::instance())
        analytics->sendEvent(QStringLiteral("dl_one_click"));
    // The comparison is exact and case-sensitive, so an empty or unknown format falls to kind 1.
    return {format == QLatin1String("mp4") ? 2 : 1, quality};
}

bool handOverQuickItem(QJsonObject item, const QString &pageUrl, const QString &duration, const QString &thumbnail,
                       int resultKind)
{
    // `item` is the function's own copy, so these inserts do not show in the caller's object, not
    // even when false is returned below.
    item.insert(QStringLiteral("checkedFavicon"), checkedFavicon(pageUrl));
    item.insert(QStringLiteral("checkedDuration"), duration);
    item.insert(QStringLiteral("checkedThumbnail"), thumbnail);
    Config *config = Config::Instance();
    if (config->isSettingsDownloadSubtitles())
        item.insert(QStringLiteral("subtitleLanguage"), config->getSettingSubtitleLanguage());
    // This tests the kind of the hit, not the kind chosen for the item: a hit of kind 4 is refused
    // whatever quickItem() was given.
    if (resultKind < 1 || resultKind > 3)
        return false;
    DataManage::Instance()->batchDownload(QJsonObject{{QStringLiteral("url"), QJsonArray{item}}}, true);
    return true;
}

QString proxiedPlayer(const QString &text, const QString &prefix)
{
    const QString poster = QStringLiteral("poster=\"");
    const QString source = QStringLiteral("source src=\"");
    // The search begins at index 1, so a result below 1 can only be -1, not found.
    if (text.indexOf(poster, 1) < 1 || !text.contains(site_host(SiteHost::InstagramDomain)))
        return text;
    QString rewritten = text;
    // Every occurrence is replaced, including one at index 0 that the test above skips. Running
    // the result through again would add the prefix a second time, so pass in the original text
    // only.
    rewritten.replace(poster, poster + prefix);
    rewritten.replace(source, source + prefix);
    return rewritten;
}

QString mediaProxyPrefix()
{
    return Endpoints::origin(Endpoints::MediaProxy) + QLatin1Char('/');
}

QRect failureBand(const QWidget *parent)
{
    if (!parent)
        return QRect();
    const QPoint topLeft = parent->mapToGlobal(QPoint(0, 0));
    // For a parent at global (100, 300) and 640 wide this is x 100, y 250, 640 by 50; its last
    // pixel row is 249 + 50 = 299, directly above the parent.
    return QRect(topLeft.x(), topLeft.y() - 50, parent->width(), 50);
}

} // namespace ResultRowDownload
