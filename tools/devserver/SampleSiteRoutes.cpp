/*
 * Imitates video, audio and streaming sites for the development server, all from one catalogue and
 * a folder of small media files. Installing the routes reads both into a shared Site, which the
 * request handler afterwards only reads. A request path is the prefix, a host name and the path on
 * that host, so every host shows the same clips. The answer function tries the path forms in turn
 * and the first that fits decides: media and pictures, subtitles, streams, clip pages, then lists
 * and searches. Pages and feeds link back to this server, so a client can go from a search to a
 * clip and on to its media.
 */
#include "tools/devserver/SampleSiteRoutes.h"

#include "core/Endpoints.h"
#include "tests/support/TestHttpServer.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QSharedPointer>
#include <QUrl>

namespace {

// The highest N of "sample-N"; clipOf knows no "sample-501". The generated description spells the
// number out in words, so the two change together.
const int kGeneratedClips = 500;
// The media of a clip page asked with "&pace=slow" come at this rate, so
// that a download of them can be watched (or paused) on its way.
const qint64 kSlowBytesPerSecond = 32 * 1024;
// Used for the playlist's target duration, for each segment's stated length and for the clock that
// numbers live segments, so it has to agree with the length of the segment files.
const int kSegmentSeconds = 2;
// How many segments a live playlist lists at once: four of two seconds, so eight seconds of
// stream.
const int kLiveWindow = 4;

// What the site serves, read once when the routes are installed.
struct Site
{
    QString prefix;  // "/sites"
    // Empty when the file could not be read; lookups then find nothing and lists come out without
    // items.
    QJsonObject catalogue;
    // Only the catalogue's own clips; the generated ones are built by clipOf when asked for.
    QMap<QString, QJsonObject> clips;  // by id
    QMap<QString, QByteArray> media;   // by file name
    // A segment's number in a playlist may be far beyond this list; the number modulo the list's
    // size picks the file.
    QList<QByteArray> segments;        // of the live stream, in order
};

QString channelName(const Site &site)
{
    return site.catalogue.value(QStringLiteral("channel")).toString();
}

// Gives the first entry of the array under the key that has this id. An empty object means there
// is none, and callers test for that with isEmpty().
QJsonObject findIn(const QJsonObject &catalogue, const QString &key, const QString &id)
{
    for (const QJsonValue &value : catalogue.value(key).toArray()) {
        if (value.toObject().value(QStringLiteral("id")).toString() == id)
            return value.toObject();
    }
    return QJsonObject();
}

// A catalogue clip, or one of the generated "sample-N".
QJsonObject clipOf(const Site &site, const QString &id)
{
    if (site.clips.contains(id))
        return site.clips.value(id);
    // Anchored at both ends, so that an id such as "my-sample-3" or "sample-3b" is not taken for a
    // generated clip.
    static const QRegularExpression generated(QStringLiteral("^sample-(\\d+)$"));
    const QRegularExpressionMatch match = generated.match(id);
    if (match.hasMatch()) {
        // A number too large for int turns into 0, which the range check below then refuses.
        const int n = match.captured(1).toInt();
        if (n >= 1 && n <= kGeneratedClips) {
            return QJsonObject{{QStringLiteral("id"), id},
                               {QStringLiteral("title"), QStringLiteral("Sample clip %1").arg(n)},
                               {QStringLiteral("kind"), QStringLiteral("video")},
                               {QStringLiteral("published"), QStringLiteral("2023-01-01")},
                               {QStringLiteral("views"), n},
                               {QStringLiteral("description"), QStringLiteral("Clip %1 of five hundred.").arg(n)}};
        }
    }
    return QJsonObject();
}

// Replaces the characters &, <, > and the double quote, but not the single quote, so catalogue
// text may stand in element text and in double-quoted attributes only.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

HttpResponse page(const QString &html)
{
    return HttpResponse::text(200, html.toUtf8(), "text/html; charset=utf-8");
}

// The reason becomes the page's text as well as the response's own reason. It is put into the HTML
// as it is, so pass fixed plain text, as the callers do.
HttpResponse refused(int status, const QByteArray &reason)
{
    HttpResponse response = HttpResponse::text(status, "<html><body>" + reason + "</body></html>",
                                               "text/html; charset=utf-8");
    response.reason = reason;
    return response;
}

QString rfc822(const QString &isoDate)
{
    const QDate date = QDate::fromString(isoDate, Qt::ISODate);
    if (!date.isValid())
        return QString();
    // The C locale keeps the day and month names English whatever the system's language. The time
    // is set to noon UTC: "2023-01-01" becomes "Sun, 01 Jan 2023 12:00:00 GMT".
    return QLocale::c().toString(QDateTime(date, QTime(12, 0), Qt::UTC), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"))
           + QStringLiteral(" GMT");
}

int durationOf(const QJsonObject &)
{
    return 4;  // every clip is made from the same four-second media
}

// An RSS feed of clips, as a list, channel or search page answers.
HttpResponse feed(const QString &base, const QString &title, const QList<QJsonObject> &clips, const QString &channel)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<rss version=\"2.0\" xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\">\n"
                                 "<channel><title>%1</title><link>%2/</link><description>%3</description>\n")
                      .arg(escaped(title), escaped(base), escaped(channel));
    // Clips with restricted access are listed like the others; they are refused only when their
    // page is opened.
    for (const QJsonObject &clip : clips) {
        const QString id = clip.value(QStringLiteral("id")).toString();
        // The base address and the id each appear twice, in the link and in the picture's address.
        // The duration is a number and so needs an arg() call of its own after the one for the
        // strings.
        xml += QStringLiteral("<item><title>%1</title><link>%2/watch?v=%3</link><description>%4</description>"
                              "<pubDate>%5</pubDate><itunes:duration>%6</itunes:duration>"
                              "<itunes:image href=\"%2/thumb/%3.jpg\"/></item>\n")
                   .arg(escaped(clip.value(QStringLiteral("title")).toString()), escaped(base), escaped(id),
                        escaped(clip.value(QStringLiteral("description")).toString()),
                        rfc822(clip.value(QStringLiteral("published")).toString()))
                   .arg(durationOf(clip));
    }
    xml += QStringLiteral("</channel></rss>\n");
    return HttpResponse::text(200, xml.toUtf8(), "application/rss+xml; charset=utf-8");
}

// Lower-case words of letters and digits.
QStringList wordsOf(const QString &text)
{
    QStringList words;
    QString word;
    // The blank added at the end closes the last word, which would otherwise never be stored. "Tom
    // & Jerry2" gives "tom" and "jerry2".
    for (const QChar c : text.toLower() + QLatin1Char(' ')) {
        if (c.isLetterOrNumber()) {
            word += c;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    return words;
}

// The clips every word of the keyword is found in (title, channel,
// description).
QList<QJsonObject> searchClips(const Site &site, const QString &keyword)
{
    QList<QJsonObject> found;
    const QStringList wanted = wordsOf(keyword);
    const QString plain = keyword.trimmed().toLower();
    // A blank keyword finds nothing. Without this check it would find every clip, since any text
    // contains the empty string.
    if (plain.isEmpty())
        return found;
    // Only the catalogue is searched, so generated clips never turn up here.
    for (const QJsonValue &value : site.catalogue.value(QStringLiteral("clips")).toArray()) {
        const QJsonObject clip = value.toObject();
        const QString haystack = (clip.value(QStringLiteral("title")).toString() + QLatin1Char(' ') + channelName(site)
                                  + QLatin1Char(' ') + clip.value(QStringLiteral("description")).toString())
                                     .toLower();
        // A keyword without letters or digits, such as "!!!", has no words and is looked for as it
        // stands. Otherwise the start value is true and each word can only turn it false. Words
        // match inside longer ones too: "sam" finds "sample".
        bool all = !wanted.isEmpty() || haystack.contains(plain);
        for (const QString &word : wanted)
            all = all && haystack.contains(word);
        if (all)
            found << clip;
    }
    return found;
}

QString queryValue(const HttpRequest &request, const QString &key)
{
    // Search boxes write a blank as "+".
    return request.query.queryItemValue(key, QUrl::FullyDecoded).replace(QLatin1Char('+'), QLatin1Char(' '));
}

// The keyword of a search page, whichever site's form it has; empty when the
// path is no search page.
bool searchKeyword(const QString &rest, const HttpRequest &request, QString *keyword)
{
    // The result says whether this is a search page at all; the keyword is set only when one is
    // found. The bare "/" is let through for now, because some search forms send their query
    // there.
    const bool searchPath = rest == QLatin1String("/results") || rest.startsWith(QLatin1String("/search"))
                            || rest == QLatin1String("/web/q") || rest == QLatin1String("/video/search")
                            || rest == QLatin1String("/");
    if (!searchPath)
        return false;
    // The first of these names present in the query wins, even with an empty value:
    // "?search_query=&q=cat" searches for nothing.
    for (const char *key : {"search_query", "q", "query", "k", "search"}) {
        if (request.query.hasQueryItem(QLatin1String(key))) {
            *keyword = queryValue(request, QLatin1String(key));
            return true;
        }
    }
    // The form with the keyword in the path, such as "/search/cats+dogs". It is tried only after
    // the query, so "/search/video?q=cat" searches for "cat".
    static const QRegularExpression inPath(QStringLiteral("^/search/([^/]+)/?$"));
    const QRegularExpressionMatch match = inPath.match(rest);
    // These four words name a kind of result and not a keyword.
    if (match.hasMatch() && !QStringList{"sounds", "tracks", "video", "live"}.contains(match.captured(1))) {
        *keyword = match.captured(1).replace(QLatin1Char('+'), QLatin1Char(' '));
        return true;
    }
    // A search page without a keyword is still one and gets a feed without items; "/" without a
    // query is not.
    return rest != QLatin1String("/");
}

QString thumbnailUrl(const QString &base, const QString &id)
{
    return base + QStringLiteral("/thumb/") + id + QStringLiteral(".jpg");
}

// The page of one clip: its formats as HTML5 sources, its subtitles as
// tracks, its title and picture as og: tags.
HttpResponse clipPage(const Site &site, const QString &base, const QJsonObject &clip, const HttpRequest &request)
{
    // Access is settled before any of the page is built. For "login" it is enough that the cookie
    // header contains "SID="; the value is not looked at. Clips with no access entry, or another
    // one, are shown to everybody.
    const QString access = clip.value(QStringLiteral("access")).toString();
    if (access == QLatin1String("login") && !request.header("cookie").contains("SID="))
        return refused(401, "Sign in to view this video");
    if (access == QLatin1String("private"))
        return refused(403, "Private video");
    if (access == QLatin1String("removed"))
        return refused(404, "Video unavailable");

    const QString id = clip.value(QStringLiteral("id")).toString();
    const QString title = escaped(clip.value(QStringLiteral("title")).toString());
    const QString media = base + QStringLiteral("/media/");
    // The slow pace is handed on to each media address, because the media answer looks only at its
    // own query.
    const QString pace = request.query.queryItemValue(QStringLiteral("pace")) == QLatin1String("slow")
                             ? QStringLiteral("?pace=slow")
                             : QString();
    const QString kind = clip.value(QStringLiteral("kind")).toString();
    QString sources;
    // Adds one source line. A height of 0 leaves the "res" attribute out, as for sound. The type
    // stands in single quotes because its codecs part contains double ones.
    const auto source = [&sources, &media, &pace](const char *file, const char *type, const char *label, int height) {
        sources += QStringLiteral("<source src=\"%1%2%3\" type='%4' label=\"%5\"%6>\n")
                       .arg(media, QLatin1String(file), pace, QLatin1String(type), QLatin1String(label),
                            height > 0 ? QStringLiteral(" res=\"%1\"").arg(height) : QString());
    };
    QString element = QStringLiteral("video");
    if (kind == QLatin1String("audio")) {
        element = QStringLiteral("audio");
        source("sound-192.mp3", "audio/mpeg", "192kbps", 0);
        source("sound-128.m4a", "audio/mp4; codecs=\"mp4a.40.2\"", "128kbps", 0);
    } else if (kind == QLatin1String("silent")) {
        // This type names a picture codec only, so the sound comes as separate sources, and a
        // client needs one of each for a complete clip.
        source("clip-480-video.mp4", "video/mp4; codecs=\"avc1.64001e\"", "480p", 480);
        source("sound-128.m4a", "audio/mp4; codecs=\"mp4a.40.2\"", "128kbps", 0);
        source("sound-48.m4a", "audio/mp4; codecs=\"mp4a.40.2\"", "48kbps", 0);
    } else {
        // The case for every other kind, including none. Each type here names a picture and a
        // sound codec, so any one source is complete.
        source("clip-360.mp4", "video/mp4; codecs=\"avc1.64001e, mp4a.40.2\"", "360p", 360);
        source("clip-240.mp4", "video/mp4; codecs=\"avc1.64001e, mp4a.40.2\"", "240p", 240);
        source("clip-240.webm", "video/webm; codecs=\"vp8, vorbis\"", "240p webm", 240);
    }
    QString tracks;
    for (const QJsonValue &language : clip.value(QStringLiteral("subtitles")).toArray()) {
        const QString code = language.toString();
        // The subtitles answer splits this file name at its dots and wants exactly three parts:
        // "a1.en.vtt" is clip "a1" in "en". Neither ids nor language codes may therefore contain a
        // dot.
        tracks += QStringLiteral("<track kind=\"subtitles\" src=\"%1/subtitles/%2.%3.vtt\" srclang=\"%3\">\n")
                      .arg(base, id, code);
    }
    const QString thumbnail = thumbnailUrl(base, id);
    // All values go in with a single arg() call, so a "%1" inside a title or description is not
    // taken for a placeholder.
    const QString html =
        QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1 - %2</title>\n"
                       "<meta property=\"og:title\" content=\"%1\">\n"
                       "<meta property=\"og:description\" content=\"%3\">\n"
                       "<meta property=\"og:image\" content=\"%4\">\n"
                       "</head><body><h1>%1</h1>\n<%5 controls poster=\"%4\">\n%6%7</%5>\n</body></html>\n")
            .arg(title, escaped(channelName(site)), escaped(clip.value(QStringLiteral("description")).toString()),
                 thumbnail, element, sources, tracks);
    HttpResponse response = page(html);
    // The publishing date also goes out as the page's modification date, for clients that read it
    // from there. Without a valid date the header is left out.
    const QDate published = QDate::fromString(clip.value(QStringLiteral("published")).toString(), Qt::ISODate);
    if (published.isValid())
        response.withHeader("Last-Modified", rfc822(published.toString(Qt::ISODate)).toLatin1());
    return response;
}

// A stream's page: one HLS source.
HttpResponse streamPage(const QString &base, const QString &kind, const QJsonObject &stream)
{
    const QString id = stream.value(QStringLiteral("id")).toString();
    // The kind is the path word the page was asked with, "live" or "stream", so the playlist
    // address leads back to the same branch of answer().
    const QString html =
        QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                       "<meta property=\"og:title\" content=\"%1\">\n"
                       "<meta property=\"og:image\" content=\"%2\">\n</head><body>\n"
                       "<video controls autoplay poster=\"%2\">"
                       "<source src=\"%3/%4/%5/index.m3u8\" type=\"application/x-mpegURL\"></video>\n</body></html>\n")
            .arg(escaped(stream.value(QStringLiteral("title")).toString()), thumbnailUrl(base, id), base, kind, id);
    return page(html);
}

HttpResponse playlistText(const QString &text)
{
    HttpResponse response = HttpResponse::text(200, text.toUtf8(), "application/vnd.apple.mpegurl");
    // A live playlist changes every two seconds; a stored copy would keep a player on segments it
    // has already played.
    response.withHeader("Cache-Control", "no-cache");
    return response;
}

// The stream's variants: one, named by its picture size.
HttpResponse masterPlaylist()
{
    // "chunks.m3u8" is a relative address: the player resolves it against that of index.m3u8 and
    // so stays with the same stream.
    return playlistText(QStringLiteral("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=420000,RESOLUTION=426x240,"
                                       "CODECS=\"avc1.64001e,mp4a.40.2\"\nchunks.m3u8\n"));
}

// The segments: a live stream slides a window over an endless sequence
// (the segment files in a loop); a finished one lists the first few and
// ends.
HttpResponse chunkPlaylist(const Site &site, bool live)
{
    const int count = site.segments.size();
    if (count == 0)
        return HttpResponse::text(404, "no segments");
    QString text = QStringLiteral("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:%1\n").arg(kSegmentSeconds);
    // A finished stream lists segments 0 to 2, six seconds in all, whatever the number of files.
    qint64 first = 0;
    qint64 last = 2;
    if (live) {
        // The number of the newest segment comes from the clock, so no state is kept and all
        // clients see the same window. At 1000000000 ms it is 1000000000 / 2000 = 500000, and the
        // window runs from 499997 to 500000.
        last = QDateTime::currentMSecsSinceEpoch() / (1000 * kSegmentSeconds);
        first = last - kLiveWindow + 1;
    }
    // This has to be the number of the first segment listed; players use it to tell which segments
    // are new after a reload.
    text += QStringLiteral("#EXT-X-MEDIA-SEQUENCE:%1\n").arg(first);
    for (qint64 n = first; n <= last; ++n) {
        // Here the loop starts again at the first file, whose timestamps do not follow on from the
        // last one's. With three files that is so before segments 3, 6, 9 and so on. No mark is
        // put before the first segment listed.
        if (n > first && n % count == 0)
            text += QStringLiteral("#EXT-X-DISCONTINUITY\n");
        text += QStringLiteral("#EXTINF:%1.000,\nseg-%2.ts\n").arg(kSegmentSeconds).arg(n);
    }
    // The end mark tells a player to stop reloading, so a live stream must go without it.
    if (!live)
        text += QStringLiteral("#EXT-X-ENDLIST\n");
    return playlistText(text);
}

// The colour comes from a hash of the name, so a clip has the same picture each time. The name
// arrives with its ".jpg" and need not be a known clip: any name gets a picture.
QByteArray thumbnail(const QString &id)
{
    const QByteArray hash = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Md5);
    QImage image(320, 180, QImage::Format_RGB32);
    // Halving and adding 60 keeps each colour between 60 and 187, so the light bar drawn below
    // stands out. The cast matters because char may be signed and would give negative values.
    image.fill(QColor(uchar(hash[0]) / 2 + 60, uchar(hash[1]) / 2 + 60, uchar(hash[2]) / 2 + 60));
    for (int y = 120; y < 150; ++y) {
        for (int x = 20; x < 300; ++x)
            image.setPixel(x, y, qRgb(250, 250, 250));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// The site's icon: a small square in a colour of its host.
QByteArray siteIcon(const QString &host)
{
    // Hosts share all their clips, so the icon is what tells them apart. Red runs from 80 to 207,
    // green and blue from 40 to 167.
    const QByteArray hash = QCryptographicHash::hash(host.toUtf8(), QCryptographicHash::Md5);
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(uchar(hash[0]) / 2 + 80, uchar(hash[1]) / 2 + 40, uchar(hash[2]) / 2 + 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray subtitles(const QJsonObject &clip, const QString &language)
{
    const QString title = clip.value(QStringLiteral("title")).toString();
    // Japanese gets a fixed line of its own, which gives a text outside Latin script to try. Any
    // other code gets the clip's title, even a language the clip does not list.
    const QString first = language == QLatin1String("ja") ? QStringLiteral("おはようございます") : title;
    return QStringLiteral("WEBVTT\n\n00:00:00.000 --> 00:00:02.000\n%1\n\n00:00:02.000 --> 00:00:04.000\n%2\n")
        .arg(first, clip.value(QStringLiteral("description")).toString())
        .toUtf8();
}

// The suffixes are those installSampleSiteRoutes loads; a new kind of file has to be added in both
// places.
QByteArray mediaType(const QString &file)
{
    if (file.endsWith(QLatin1String(".mp4")))
        return "video/mp4";
    if (file.endsWith(QLatin1String(".webm")))
        return "video/webm";
    if (file.endsWith(QLatin1String(".m4a")))
        return "audio/mp4";
    if (file.endsWith(QLatin1String(".mp3")))
        return "audio/mpeg";
    return "application/octet-stream";
}

QByteArray suggestions(const Site &site, const QString &keyword)
{
    // Unlike a search, this wants the keyword in one piece: "clip sample" does not suggest "Sample
    // clip". At most eight are given, and the channel's name comes last, if there is room. A blank
    // keyword gives an empty array.
    QJsonArray found;
    const QString wanted = keyword.trimmed().toLower();
    if (!wanted.isEmpty()) {
        for (const QJsonValue &value : site.catalogue.value(QStringLiteral("clips")).toArray()) {
            const QString title = value.toObject().value(QStringLiteral("title")).toString();
            if (title.toLower().contains(wanted) && found.size() < 8)
                found.append(title);
        }
        if (channelName(site).toLower().contains(wanted) && found.size() < 8)
            found.append(channelName(site));
    }
    return QJsonDocument(found).toJson(QJsonDocument::Compact);
}

HttpResponse answer(const Site &site, const HttpRequest &request)
{
    const QString below = request.path.mid(site.prefix.size());
    // Suggestions belong to no host, so this is settled before the path is taken apart.
    if (below == QLatin1String("/suggest"))
        return HttpResponse::json(suggestions(site, queryValue(request, QStringLiteral("q"))));

    // "/<host><rest>"
    const int slash = below.indexOf(QLatin1Char('/'), 1);
    // "/example.test/watch" gives the host "example.test" and the rest "/watch". With no second
    // slash, the whole remainder is the host and the rest is "/".
    const QString host = below.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QStringLiteral("/") : below.mid(slash);
    if (host.isEmpty() || !host.contains(QLatin1Char('.')))
        return refused(404, "Not Found");
    // Built from the request's own Host header, so links in pages and feeds work by whichever name
    // or port the client reached this server.
    const QString base = QStringLiteral("http://%1%2/%3")
                             .arg(QString::fromLatin1(request.header("host")), site.prefix, host);
    // Empty parts are dropped, so "/clip/a1/" is read like "/clip/a1". Comparisons with the rest
    // itself still notice a closing slash.
    const QStringList parts = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);

    if (parts.size() == 2 && parts.at(0) == QLatin1String("media")) {
        // The name is looked up among the files read at installation; the disk is not touched
        // here.
        if (!site.media.contains(parts.at(1)))
            return refused(404, "Not Found");
        HttpResponse response = HttpResponse::text(200, site.media.value(parts.at(1)), mediaType(parts.at(1)));
        // Ranges let a stopped download continue from where it was.
        response.acceptRanges = true;
        if (request.query.queryItemValue(QStringLiteral("pace")) == QLatin1String("slow") && request.method != "HEAD")
            response.bytesPerSecond = kSlowBytesPerSecond;
        // The tag is a hash of the file's name and not of its bytes, so a file has the same one
        // under every host and at either pace.
        response.withHeader("ETag", "\"" + QCryptographicHash::hash(parts.at(1).toUtf8(), QCryptographicHash::Md5)
                                              .toHex() + "\"");
        return response;
    }
    if (parts.size() == 2 && parts.at(0) == QLatin1String("thumb"))
        return HttpResponse::text(200, thumbnail(parts.at(1)), "image/jpeg");
    if (rest == QLatin1String("/favicon.ico"))
        return HttpResponse::text(200, siteIcon(host), "image/png");
    if (parts.size() == 2 && parts.at(0) == QLatin1String("subtitles")) {
        const QStringList name = parts.at(1).split(QLatin1Char('.'));
        const QJsonObject clip = clipOf(site, name.value(0));
        if (name.size() != 3 || clip.isEmpty())
            return refused(404, "Not Found");
        return HttpResponse::text(200, subtitles(clip, name.at(1)), "text/vtt; charset=utf-8");
    }
    if (parts.size() >= 2 && (parts.at(0) == QLatin1String("live") || parts.at(0) == QLatin1String("stream"))) {
        const bool live = parts.at(0) == QLatin1String("live");
        // The path says "stream" while the catalogue's key is "streams"; "live" is the same in
        // both.
        const QJsonObject stream = findIn(site.catalogue, live ? QStringLiteral("live") : QStringLiteral("streams"),
                                          parts.at(1));
        if (stream.isEmpty())
            return refused(404, "This live stream does not exist");
        if (parts.size() == 2)
            return streamPage(base, parts.at(0), stream);
        if (parts.size() == 3 && parts.at(2) == QLatin1String("index.m3u8"))
            return masterPlaylist();
        if (parts.size() == 3 && parts.at(2) == QLatin1String("chunks.m3u8"))
            return chunkPlaylist(site, live);
        static const QRegularExpression segment(QStringLiteral("^seg-(\\d+)\\.ts$"));
        const QRegularExpressionMatch match = segment.match(parts.value(2));
        // The number is reduced to a file, so the ever-growing live numbers can be served: with
        // three files, segment 500000 is file 500000 % 3 = 2. Numbers outside the current window
        // are answered too.
        if (parts.size() == 3 && match.hasMatch() && !site.segments.isEmpty())
            return HttpResponse::text(200, site.segments.at(int(match.captured(1).toLongLong() % site.segments.size())),
                                      "video/mp2t");
        return refused(404, "Not Found");
    }

    // A clip.
    QString clipId;
    // Three layouts lead to a clip: "/watch?v=ID", "/shorts/ID" or "/clip/ID", and
    // "/NAME/video/ID". A "/watch" without an id falls through to the final 404.
    if (rest == QLatin1String("/watch"))
        clipId = request.query.queryItemValue(QStringLiteral("v"));
    else if (parts.size() == 2 && (parts.at(0) == QLatin1String("shorts") || parts.at(0) == QLatin1String("clip")))
        clipId = parts.at(1);
    else if (parts.size() == 3 && parts.at(1) == QLatin1String("video"))
        clipId = parts.at(2);
    if (!clipId.isEmpty()) {
        const QJsonObject clip = clipOf(site, clipId);
        if (clip.isEmpty())
            return refused(404, "Video unavailable");
        return clipPage(site, base, clip, request);
    }

    // Lists.
    if (rest == QLatin1String("/playlist")) {
        const QJsonObject list = findIn(site.catalogue, QStringLiteral("playlists"),
                                        request.query.queryItemValue(QStringLiteral("list")));
        if (list.isEmpty())
            return refused(404, "This playlist does not exist");
        QList<QJsonObject> clips;
        // The generated clips come first, from 1 upwards, then those listed by id. The count must
        // not exceed kGeneratedClips, as clipOf gives an empty object beyond it. Without this
        // entry it is 0.
        const int generated = list.value(QStringLiteral("generated")).toInt();
        for (int n = 1; n <= generated; ++n)
            clips << clipOf(site, QStringLiteral("sample-%1").arg(n));
        for (const QJsonValue &id : list.value(QStringLiteral("clips")).toArray())
            clips << clipOf(site, id.toString());
        return feed(base, list.value(QStringLiteral("title")).toString(), clips, channelName(site));
    }
    // The name in the address is not compared with anything: each channel address lists the whole
    // catalogue, and so do pages below it such as "/@name/videos".
    if (!parts.isEmpty()
        && (parts.at(0).startsWith(QLatin1Char('@')) || parts.at(0) == QLatin1String("channel")
            || parts.at(0) == QLatin1String("c") || parts.at(0) == QLatin1String("user"))) {
        QList<QJsonObject> clips;
        for (const QJsonValue &value : site.catalogue.value(QStringLiteral("clips")).toArray())
            clips << value.toObject();
        return feed(base, channelName(site), clips, channelName(site));
    }
    // Clips have no tags of their own here; the tag is simply searched for as a keyword.
    if (parts.size() == 2 && (parts.at(0) == QLatin1String("tag") || parts.at(0) == QLatin1String("hashtag")))
        return feed(base, QLatin1Char('#') + parts.at(1), searchClips(site, parts.at(1)), channelName(site));

    QString keyword;
    // An empty keyword also arrives here and gets a feed without items, not a 404.
    if (searchKeyword(rest, request, &keyword))
        return feed(base, QStringLiteral("Search: ") + keyword, searchClips(site, keyword), channelName(site));
    return refused(404, "Not Found");
}

} // namespace

QJsonObject sampleSiteCatalogue()
{
    // The path is fixed when the program is built. A file that opens but is not a JSON object also
    // gives an empty object, without a log line.
    QFile file(QString::fromUtf8(SONGVANE_SAMPLE_SITE_CATALOGUE));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "[devserver] cannot read the sample site's catalogue" << file.fileName();
        return QJsonObject();
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

void installSampleSiteRoutes(TestHttpServer &server)
{
    // The handler outlives this function, so it shares ownership of the data through this pointer.
    // Changes to the catalogue or media files show only after the routes are installed again.
    auto site = QSharedPointer<Site>::create();
    site->prefix = QLatin1Char('/') + Endpoints::prefix(Endpoints::Sites);
    site->catalogue = sampleSiteCatalogue();
    // Where two clips have the same id, the later one replaces the earlier here, though lists
    // still show both.
    for (const QJsonValue &value : site->catalogue.value(QStringLiteral("clips")).toArray())
        site->clips.insert(value.toObject().value(QStringLiteral("id")).toString(), value.toObject());
    const QDir media(QString::fromUtf8(SONGVANE_SAMPLE_SITE_MEDIA));
    for (const QString &name : media.entryList({QStringLiteral("*.mp4"), QStringLiteral("*.webm"),
                                                QStringLiteral("*.m4a"), QStringLiteral("*.mp3")},
                                               QDir::Files)) {
        QFile file(media.filePath(name));
        // A file that cannot be read is passed over, and requests for it get a 404.
        if (file.open(QIODevice::ReadOnly))
            site->media.insert(name, file.readAll());
    }
    // Sorted by name, since this order is the order of play. The sorting is by text, so
    // "live-10.ts" comes before "live-2.ts" and numbers need leading zeros.
    for (const QString &name : media.entryList({QStringLiteral("live-*.ts")}, QDir::Files, QDir::Name)) {
        QFile file(media.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            site->segments << file.readAll();
    }
    // Only a warning: the routes are installed all the same, and feeds and clip pages work without
    // the media.
    if (site->media.isEmpty() || site->segments.isEmpty())
        qWarning().noquote() << "[devserver] the sample site's media are missing in" << media.path();
    server.routePrefix("GET", site->prefix, [site](const HttpRequest &request) { return answer(*site, request); });
}
