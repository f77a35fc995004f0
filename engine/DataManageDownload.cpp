// The download request: one chosen medium handed to the model as JSON by the
// result rows, the site browser's parse panel, the application's web pages
// and the answers to batch parse requests.

#include "engine/DataManage.h"

#include "core/AppInfo.h"
#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "core/GAnalytics.h"
#include "core/LinkHelpers.h"
#include "core/StoragePath.h"
#include "engine/Quarrioutil.h"
#include "engine/SubtitleDownloader.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QTimer>

#include <limits>

namespace {

// Stream selector bits of "downloadInfo"."bit".
const int kAudioBit = 1;
// The selector bits can be combined: 3 asks for a video stream and a separate audio stream, whose
// links download() joins into one text.
const int kVideoBit = 2;
const int kImageBit = 4;

// The standby links of the chosen video quality, from the parse-result cache.
const int kStandbyLinksSelector = 64;

// One ball for the whole application at most this often.
int s_ballQuietMs = 5000;
// Set when a ball is shown and cleared by the timer started in showDownloadBall; requests arriving
// in between show none.
bool s_ballShown = false;

} // namespace

// Shared by the whole class, not held per model. While it is empty, download() handles each
// request itself.
DataManage::RequestTap DataManage::s_requestTap;

namespace {

// A missing key and a value that is no string both read as empty text. An id therefore has to come
// as "12": the number 12 would read as empty, and download() would take the request for a new one.
QString stringOf(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// A JSON number that is a whole 32-bit integer; 0 for anything else.
int int32Of(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    // The range is tested before the cast, because converting a double that does not fit into an
    // int is undefined in C++. So 3000000000 gives 0 without being cast, while 2.5 is cast to 2,
    // differs from it and gives 0 as well.
    const double number = value.toDouble();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()
        || number != static_cast<double>(static_cast<int>(number)))
        return 0;
    return static_cast<int>(number);
}

// A JSON number, or a string holding a decimal number; 0 for anything else.
int numberOrDecimalTextOf(const QJsonValue &value)
{
    // Text that is no whole decimal number gives 0 too: "3" reads as 3, "3.0" and "abc" as 0.
    if (value.isString())
        return value.toString().toInt();
    return int32Of(value);
}

// The title a request's "name" gives: cleaned for a file name; the local time
// when nothing but blanks is left.
QString requestTitle(const QString &name)
{
    const QString cleaned = format_path_name_string(name);
    if (!cleaned.trimmed().isEmpty())
        return cleaned;
    // The time counts in whole seconds, so two nameless requests within the same second get the
    // same title.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
}

// The subtitle or lyric file of a download: named after it, in `folder`.
QString subtitleTarget(QString folder, const QString &name, const char *suffix)
{
    // The folder is taken by value so that the missing slash can be added here: "/a/video" with
    // the name "x" and the suffix "vtt" gives "/a/video/x.vtt".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + format_path_name_string(name) + QLatin1Char('.') + QLatin1String(suffix);
}

} // namespace

void DataManage::setBallQuietMs(int ms)
{
    // Takes effect with the next ball; a timer already running keeps its old interval.
    s_ballQuietMs = ms;
}

void DataManage::showDownloadBall()
{
    if (s_ballShown)
        return;
    qDebug() << "[Animation Ball]";
    emit sShowBallAnimation(QPoint(0, 0));
    s_ballShown = true;
    // With 5000 ms, downloads started at 0, 1 and 4 seconds show one ball between them. The timer
    // fires in the calling thread, which needs a running event loop: without one the flag would
    // stay set and no further ball would appear.
    QTimer::singleShot(s_ballQuietMs, Qt::CoarseTimer, [] { s_ballShown = false; });
}

void DataManage::setRequestTap(RequestTap tap)
{
    s_requestTap = std::move(tap);
}

// Works in two ways, told apart by "param". Without an id, a new task is inserted and started;
// with one, the existing task, such as one made by runBatchRequest, gets its link and details, and
// its row is updated. Both ways first work out link, kind and quality from "downloadInfo".
void DataManage::download(const QJsonObject &request, bool fromBatch)
{
    // A tap that returns true has taken the request over, and nothing below happens. One that
    // returns false only looks on.
    if (s_requestTap && s_requestTap(false, request, fromBatch))
        return;
    // --- the request ----------------------------------------------------------
    const int fileId = stringOf(request, "param").toInt();
    QString saveLocation = stringOf(request, "saveLocation");
    saveLocation = saveLocation.trimmed().isEmpty() ? StoragePath::Instance()->path(false)
                                                    : format_dir_path(saveLocation);
    QString ext = stringOf(request, "ext");
    // The extension ends up in the names of the task's files: a request
    // whose extension is anything but letters and digits makes nothing.
    if (!ext.isEmpty() && !is_file_extension(ext)) {
        qWarning() << "[DataManage::download] refused: the extension is not 1 to 5 letters or digits:"
                   << ext.left(64);
        return;
    }
    // The stream form is read from the extension now, because the video branch below replaces it
    // with "mp4".
    const bool isM3u8 = ext.compare(QLatin1String("m3u8"), Qt::CaseInsensitive) == 0;
    const bool isMpd = ext.compare(QLatin1String("mpd"), Qt::CaseInsensitive) == 0;
    const QString name = requestTitle(stringOf(request, "name"));
    const QString thumbnail = stringOf(request, "thumbnail");
    const QString duration = stringOf(request, "duration");
    const int totalSize = int32Of(request.value(QLatin1String("totalSize")));
    const QString pageLink = stringOf(request, "downloadUrl");
    QString favicon = stringOf(request, "favicon").trimmed();
    if (favicon.isEmpty() && !pageLink.isEmpty())
        favicon = favicon_url(pageLink);
    const int hideThumbnails = int32Of(request.value(QLatin1String("hideThumbnails")));
    const QString subtitles = stringOf(request, "subtitles").trimmed();

    // --- what to download -----------------------------------------------------
    QString metaText;
    QString downloadUrl;
    QString standbyUrls;
    int kind = 0;
    int quality = 0;
    int bit = 0;
    // A missing "downloadInfo" reads as an empty object. Link and kind then stay empty, so no task
    // is made or changed.
    const QJsonObject info = request.value(QLatin1String("downloadInfo")).toObject();
    if (!info.isEmpty()) {
        const QJsonValue meta = info.value(QLatin1String("meta"));
        if (meta.isObject())
            metaText = QString::fromUtf8(QJsonDocument(meta.toObject()).toJson(QJsonDocument::Indented));

        bit = numberOrDecimalTextOf(info.value(QLatin1String("bit")));
        int videoQuality = 0;
        int audioQuality = 0;
        const QJsonValue video = info.value(QLatin1String("video"));
        const QJsonValue audio = info.value(QLatin1String("audio"));
        const QJsonValue image = info.value(QLatin1String("image"));

        // Compared as a whole, not as a bit: this is for audio alone. With 3 the video branch
        // decides the extension.
        if (bit == kAudioBit) {
            if (ext.isEmpty())
                ext = QStringLiteral("mp3");
        } else if ((bit & kVideoBit) && video.isObject()) {
            const QJsonObject stream = video.toObject();
            downloadUrl = stringOf(stream, "link");
            videoQuality = int32Of(stream.value(QLatin1String("quality")));
            ext = QStringLiteral("mp4");
            if (Quarrioutil *wrapper = Quarrioutil::Instance())
                standbyUrls = wrapper->getParseUrl(kStandbyLinksSelector, pageLink, videoQuality);
        }
        // Not an alternative to the video branch: with 3 both run, and the audio link is added to
        // the video link.
        if ((bit & kAudioBit) && audio.isObject()) {
            const QJsonObject stream = audio.toObject();
            const QString link = stringOf(stream, "link");
            audioQuality = int32Of(stream.value(QLatin1String("quality")));
            if (audioQuality == 0 && fromBatch)
                audioQuality = 128;
            if (!link.isEmpty()) {
                // A video link V and an audio link A of quality 128 become
                // "V;A&xmlink_quality=128"; audio alone has no leading semicolon.
                if (!downloadUrl.isEmpty())
                    downloadUrl += QLatin1Char(';');
                downloadUrl += link + QStringLiteral("&xmlink_quality=")
                    + QString::number(audioQuality);
            }
        }
        if ((bit & kImageBit) && image.isObject()) {
            downloadUrl = stringOf(image.toObject(), "link");
            // A new picture is fetched straight into the folder; a batch
            // item's picture already has its task, which is updated below
            // and archived like any other download.
            if (fileId == 0) {
                // The folder name is appended without a separator, so saveLocation has to end in a
                // slash here.
                const QString folder = saveLocation + QStringLiteral("image/");
                check_and_makedir(folder);
                downloadImage(folder, name, ext, downloadUrl);
                // Leaves before any library task is made, and before the statistics and subtitle
                // steps.
                return;
            }
        }

        // Video goes before audio and audio before image, so 3 is filed as a video with the
        // video's quality.
        if (bit & kVideoBit) {
            kind = FILE_DOWNLOADING_VIDEO;
            quality = videoQuality;
            qDebug() << "[fileType] FILE_DOWNLOADING_VIDEO";
        } else if (bit & kAudioBit) {
            kind = FILE_DOWNLOADING_MUSIC;
            quality = audioQuality;
            qDebug() << "[fileType] FILE_DOWNLOADING_MUSIC";
        } else if (bit & kImageBit) {
            kind = FILE_DOWNLOADING_PHOTO;
            qDebug() << "[fileType] FILE_DOWNLOADING_PHOTO";
        }
    }
    // Kind is compared as a whole, so this has to come before the stream flags are added to it
    // below.
    const int hasCc = !subtitles.isEmpty()
            && (kind == FILE_DOWNLOADING_VIDEO || kind == FILE_DOWNLOADING_MUSIC)
        ? 1
        : 0;
    const QString playlistHeader = createPlaylistSaveDir(request, saveLocation);

    // --- the task -------------------------------------------------------------
    int rowId = 0;
    if (fileId == 0) {
        if (!downloadUrl.isEmpty()) {
            kind |= isM3u8 ? FILE_M3U8 : (isMpd ? FILE_MPD : 0);
            // The extension "m3u8" is not empty, so the default for audio above did not apply; the
            // task must get its real file extension here.
            if (isM3u8 && bit == kAudioBit)
                ext = QStringLiteral("mp3");
            const LibraryItemPtr task = insertLibraryWithSnapshot(
                thumbnail, favicon, quality, hasCc, hideThumbnails, name, totalSize, duration,
                downloadUrl, pageLink, ext, saveLocation, static_cast<FILE_TYPE>(kind), 0, metaText,
                false, playlistHeader);
            // The insert call takes no standby links, so they are set before downloadItem starts
            // the task.
            task->standbyUrls = standbyUrls;
            task->meta = metaText;
            downloadItem(task);
            rowId = task->fileId;
            showDownloadBall();
        }
    } else {
        rowId = fileId;
        // An answer without a link, or for a task no longer found, changes neither the task nor
        // its row.
        const LibraryItemPtr task =
            downloadUrl.isEmpty() ? LibraryItemPtr() : getLibraryItemPtr(fileId, true);
        if (task) {
            task->title = name;
            task->filesize = totalSize;
            task->duration = duration;
            task->setDownloadUrl(downloadUrl);
            if (AppInfo::Instance()->appName() != QLatin1String("Nuvotta"))
                task->snapshot = thumbnail;
            task->favicon = favicon;
            task->quality = quality;
            task->has_cc = hasCc;
            // The request says whether to hide and the task whether to show, so the value is
            // turned round: 0 becomes 1, anything else 0.
            task->show_snapshot = hideThumbnails == 0 ? 1 : 0;
            task->standbyUrls = standbyUrls;
            task->meta = metaText;
            // Added to the kind the task already has. archivesLibrary masks these flags out again
            // to find the finished item's kind.
            if (isM3u8)
                task->medialocation |= FILE_M3U8;
            else if (isMpd)
                task->medialocation |= FILE_MPD;
            // The insert worker may not have written the row yet, and the update below needs it to
            // exist.
            waitForRow(fileId);
            updateLibrary(fileId, duration, downloadUrl, name, totalSize, thumbnail, favicon,
                          quality, hasCc, task->show_snapshot, task->medialocation, metaText);
            // A paused task keeps its new link and details but is not started here.
            if (!(task->progressState & PROGRESS_PAUSED))
                downloadItem(task);
        }
    }

    // --- statistics -------------------------------------------------------------
    const bool audioFormat = ext == QLatin1String("mp3") || ext == QLatin1String("m4a");
    // The letter follows the extension: 128 with "mp3" is recorded as "128k", 720 with "mp4" as
    // "720p".
    getDownloadRecordData(QString::number(quality) + (audioFormat ? QLatin1Char('k') : QLatin1Char('p')));
    GAnalytics::instance()->sendEvent(QStringLiteral("dl_downloads"));

    // --- subtitles or lyrics ------------------------------------------------------
    if (subtitles.isEmpty())
        return;
    if (kind == FILE_DOWNLOADING_VIDEO) {
        GAnalytics::instance()->sendEvent(QStringLiteral("dl_sub_sub"));
        // The row id ties the subtitles to the task: moveIntoLibrary passes the same id to
        // renameSubtitles once the finished file has its final name.
        SubtitleDownloader::Instance()->download(
            rowId, subtitles, subtitleTarget(StoragePath::Instance()->locationVideoDir(), name, "vtt"));
    } else if (kind == FILE_DOWNLOADING_MUSIC) {
        // Lyrics take the same path as subtitles, but go to the music folder with the suffix
        // "lrc".
        GAnalytics::instance()->sendEvent(QStringLiteral("dl_sub_lrc"));
        SubtitleDownloader::Instance()->download(
            rowId, subtitles, subtitleTarget(StoragePath::Instance()->locationMusicDir(), name, "lrc"));
    }
}
