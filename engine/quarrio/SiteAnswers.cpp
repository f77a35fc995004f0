/*
 * Turns the JSON that describes a page's media into the answers and download requests handed on as
 * JSON. formatsOf() comes first: it drops what can't be fetched, splits the rest into videos,
 * audios and streams, and sorts each list with the preferred format first. parseAnswer() lists
 * those formats for a choice, while downloadRequest() picks from them by itself; both first pass
 * the formats' HTTP headers to the context's store, if there is one. The grouping and choosing
 * helpers rely on the sorted order, and the formats point into the JSON they came from, so it must
 * outlive them. List pages go through hitOf() and listHeader(), and failures get answers of the
 * same outer shape.
 */
#include "engine/quarrio/SiteAnswers.h"

#include "engine/quarrio/Files.h"
#include "engine/quarrio/LinkParser.h"
#include "engine/quarrio/MediaHeaders.h"
#include "engine/quarrio/SiteTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

namespace quarrio {

namespace {

const char *const kAudioExtensions[] = {"m4a", "mp3", "aac", "ogg", "oga", "opus", "flac", "wav", "weba", "mka"};

// The comparison is exact, so formatsOf() lowers the extension before it asks.
bool isAudioExtension(const std::string &ext)
{
    for (const char *e : kAudioExtensions) {
        if (ext == e)
            return true;
    }
    return false;
}

bool isHttpUrl(const std::string &url)
{
    return url.compare(0, 7, "http://") == 0 || url.compare(0, 8, "https://") == 0;
}

std::string withoutSmuggledData(std::string url)
{
    // The extractor library hangs its own data on a link behind this marker. It is no part of the
    // address, so the marker and what follows it are cut.
    const size_t at = url.find("#__youtubedl_smuggle=");
    if (at != std::string::npos)
        url.erase(at);
    return url;
}

long long wholeNumber(const JsonValue &value)
{
    // Missing, negative or huge values give -1, which the callers read as unknown. Below 9.0e15 a
    // double still holds each whole number exactly and the cast can't overflow; a fraction is cut,
    // so 12.7 gives 12.
    return value.isNumber() && value.toNumber() >= 0 && value.toNumber() < 9.0e15 ? (long long)value.toNumber() : -1;
}

// "Title (1)" of a page with one HTML5 video is the page's title.
std::string titleOf(const JsonValue &info)
{
    std::string title = info["title"].toString();
    const std::string id = info["id"].toString();
    // With the id "talk-1", the title "Talk (1)" becomes "Talk". The length tests keep compare()
    // within the text and stop a title that is nothing but " (1)" from becoming empty.
    if (info["extractor_key"].toString() == "HTML5MediaEmbed" && id.size() > 2
        && id.compare(id.size() - 2, 2, "-1") == 0 && title.size() > 4
        && title.compare(title.size() - 4, 4, " (1)") == 0)
        title.resize(title.size() - 4);
    return title;
}

std::string thumbnailOf(const JsonValue &info)
{
    std::string thumbnail = info["thumbnail"].toString();
    if (thumbnail.empty()) {
        // Searched from the back, so the last picture of the list that has a link wins.
        const std::vector<JsonValue> &all = info["thumbnails"].items();
        for (auto it = all.rbegin(); it != all.rend() && thumbnail.empty(); ++it)
            thumbnail = (*it)["url"].toString();
    }
    thumbnail = withoutSmuggledData(thumbnail);
    // Checked after the choice: a picture that is no web link gives an empty text, and no other
    // picture is tried.
    return isHttpUrl(thumbnail) ? thumbnail : std::string();
}

std::string publishedOf(const JsonValue &info)
{
    const std::string date = info["upload_date"].toString();
    // Eight characters are taken as year, month and day: "20240131" gives "2024-01-31". Any other
    // length falls through to the timestamp.
    if (date.size() == 8)
        return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
    const long long stamp = wholeNumber(info["timestamp"]);
    if (stamp <= 0)
        return std::string();
    const std::time_t t = std::time_t(stamp);
    std::tm tm {};
    if (!::gmtime_r(&t, &tm))
        return std::string();
    // An ordinary date needs 10 characters and the NUL. The largest stamp wholeNumber() lets
    // through falls in a year of nine digits, which makes 15 characters and so still fits.
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &tm);
    return buffer;
}

std::string viewsOf(const JsonValue &info)
{
    const long long views = wholeNumber(info["view_count"]);
    // No views at all is "0", an unknown count is empty, so the two can be told apart.
    return views >= 0 ? std::to_string(views) : std::string();
}

std::string creatorOf(const JsonValue &info)
{
    // The order is the preference: the first name that is not empty wins, so an uploader is used
    // when the other three are empty.
    for (const char *key : {"artist", "creator", "channel", "uploader"}) {
        const std::string value = info[key].toString();
        if (!value.empty())
            return value;
    }
    return std::string();
}

// Needed for the links parseAnswer() puts into attributes of the player's HTML, where a quote
// would end the attribute. Each character is looked at once, so "a=1&b=2" gives "a=1&amp;b=2" and
// the new ampersand is not escaped again.
std::string htmlEscaped(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string languageName(const std::string &code)
{
    static const std::pair<const char *, const char *> names[] = {
        {"en", "English"},   {"es", "Spanish"},   {"fr", "French"},     {"de", "German"},  {"it", "Italian"},
        {"pt", "Portuguese"}, {"ru", "Russian"},  {"ja", "Japanese"},   {"ko", "Korean"},  {"zh", "Chinese"},
        {"ar", "Arabic"},    {"hi", "Hindi"},     {"nl", "Dutch"},      {"pl", "Polish"},  {"tr", "Turkish"},
        {"sv", "Swedish"},   {"vi", "Vietnamese"}, {"id", "Indonesian"}, {"th", "Thai"},   {"uk", "Ukrainian"},
    };
    // The region or script is cut off first: "pt-BR" is looked up as "pt" and gives "Portuguese".
    // A code that is not in the table comes back whole, as it was given.
    const std::string base = Files::toLower(code.substr(0, code.find_first_of("-_")));
    for (const auto &name : names) {
        if (base == name.first)
            return name.second;
    }
    return code;
}

long long sizeOf(const SiteAnswers::Format &format, double duration)
{
    if (format.size >= 0)
        return format.size;
    // The rate is in thousands of bits a second: 1000 kbps over 60 seconds gives 7500000 bytes.
    // Without a rate or a length there is no estimate and the size stays -1.
    if (format.kbps > 0 && duration > 0) {
        // An estimate no size can be (a rate or length past belief) is none,
        // as with sizes the engine names (wholeNumber()).
        const double estimate = format.kbps * 1000.0 / 8.0 * duration;
        return estimate < 9.0e15 ? (long long)estimate : -1;
    }
    return -1;
}

int kbpsOf(const SiteAnswers::Format &format)
{
    return int(std::lround(format.kbps));
}

// Preferred first: with sound, MP4, the higher rate, the larger file.
bool preferredVideo(const SiteAnswers::Format &a, const SiteAnswers::Format &b)
{
    // Height decides before all else, which puts formats of one height next to each other;
    // videoEntries() needs that to group them.
    if (a.height != b.height)
        return a.height > b.height;
    if (a.hasAudio != b.hasAudio)
        return a.hasAudio;
    const bool aMp4 = a.ext == "mp4";
    const bool bMp4 = b.ext == "mp4";
    if (aMp4 != bMp4)
        return aMp4;
    if (a.kbps != b.kbps)
        return a.kbps > b.kbps;
    return a.size > b.size;
}

bool preferredAudio(const SiteAnswers::Format &a, const SiteAnswers::Format &b)
{
    // Rates are compared as rounded: 128.2 and 127.9 both count as 128, so m4a goes first among
    // them whichever is a little higher. audioEntries() rounds in the same way when it looks for
    // duplicates.
    if (kbpsOf(a) != kbpsOf(b))
        return a.kbps > b.kbps;
    return (a.ext == "m4a") && (b.ext != "m4a");
}

JsonValue entryOf(const SiteAnswers::Format &format, double duration, const std::string &formatNote, bool hd)
{
    JsonValue entry = JsonValue::object();
    entry.set("ext", format.hls ? std::string("m3u8") : format.ext);
    // For a playlist the size is passed as unknown, even when the format carries one or an
    // estimate could be made.
    entry.set("fileSize", LinkParser::sizeText(format.hls ? -1 : sizeOf(format, duration)));
    entry.set("formatNote", formatNote);
    entry.set("url", format.url);
    entry.set("hd", hd);
    return entry;
}

std::string heightNote(int height)
{
    return height > 0 ? std::to_string(height) + "p" : std::string();
}

// The video entries: one per height, the others of that height as standby
// links; a silent video names the best sound beside it.
JsonValue videoEntries(const std::vector<SiteAnswers::Format> &videos, const SiteAnswers::Format *audio,
                       double duration)
{
    JsonValue entries = JsonValue::array();
    size_t i = 0;
    while (i < videos.size()) {
        // The first of a height is the preferred one and becomes the entry. Sorted heights of
        // 1080, 1080 and 720 give two entries, the first with one standby link.
        const SiteAnswers::Format &main = videos[i];
        JsonValue entry = entryOf(main, duration, heightNote(main.height), main.height >= 720);
        entry.set("audio_exist", main.hasAudio);
        // Stays empty when the video has its own sound, and also when no sound was passed in, as
        // for live streams.
        entry.set("orgin_audio_url", !main.hasAudio && audio ? audio->url : std::string());
        JsonValue standby = JsonValue::array();
        size_t j = i + 1;
        for (; j < videos.size() && videos[j].height == main.height; ++j) {
            JsonValue item = JsonValue::object();
            item.set("url", videos[j].url);
            standby.append(item);
        }
        entry.set("standby_items", standby);
        entries.append(entry);
        // Goes on behind the whole group. j is at least i + 1, so the loop comes to an end.
        i = j;
    }
    return entries;
}

JsonValue audioEntries(const std::vector<SiteAnswers::Format> &audios, double duration)
{
    JsonValue entries = JsonValue::array();
    std::vector<std::pair<std::string, int>> seen;
    for (const SiteAnswers::Format &audio : audios) {
        // Extension and rounded rate together make a duplicate: of two m4a formats at 128.2 and
        // 127.9 just the one earlier in the list is shown. Formats with no rate share the rate 0,
        // so one is left for each extension.
        const std::pair<std::string, int> key(audio.ext, kbpsOf(audio));
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            continue;
        seen.push_back(key);
        const int kbps = kbpsOf(audio);
        entries.append(entryOf(audio, duration, kbps > 0 ? std::to_string(kbps) + "k" : std::string(), kbps >= 256));
    }
    return entries;
}

// WebVTT or SubRip first in each language, the languages with them first.
JsonValue subtitleEntries(const JsonValue &subtitles)
{
    JsonValue readable = JsonValue::array();
    JsonValue others = JsonValue::array();
    for (const auto &language : subtitles.members()) {
        const JsonValue *best = nullptr;
        // Higher than the ranks 0 to 2 used below, so the first track with a web link is taken. A
        // later one replaces it only with a lower rank, and on a tie the earlier stays.
        int bestRank = 99;
        for (const JsonValue &track : language.second.items()) {
            const std::string url = track["url"].toString();
            if (!isHttpUrl(url))
                continue;
            const std::string ext = Files::toLower(track["ext"].toString());
            const int rank = ext == "vtt" ? 0 : (ext == "srt" ? 1 : 2);
            if (rank < bestRank) {
                bestRank = rank;
                best = &track;
            }
        }
        if (!best)
            continue;
        JsonValue entry = JsonValue::object();
        entry.set("abbr", language.first);
        const std::string name = (*best)["name"].toString();
        // The track's own name goes before one made from the language code.
        entry.set("showname", name.empty() ? languageName(language.first) : name);
        entry.set("url", withoutSmuggledData((*best)["url"].toString()));
        (bestRank < 2 ? readable : others).append(entry);
    }
    // If French has just a ttml track and English a vtt one, English is listed first even when the
    // page names French first. Within each of the two groups the page's order stays.
    for (const JsonValue &entry : others.items())
        readable.append(entry);
    return readable;
}

JsonValue metaOf(const JsonValue &info)
{
    JsonValue meta = JsonValue::object();
    meta.set("title", titleOf(info));
    meta.set("artist", creatorOf(info));
    meta.set("album", info["album"].toString());
    meta.set("track", info["track"].toString());
    return meta;
}

void rememberHeaders(const SiteAnswers::Formats &formats, const SiteAnswers::Context &context)
{
    // The store is optional. The headers are pointers into the page's JSON, so this has to run
    // while that is alive; both callers do it right after formatsOf(). Each is stored under the
    // very link that the entries give out.
    if (!context.headers)
        return;
    for (const auto *list : {&formats.audios, &formats.videos, &formats.streams}) {
        for (const SiteAnswers::Format &format : *list) {
            if (format.headers)
                context.headers->remember(format.url, *format.headers);
        }
    }
}

JsonValue successCode(const std::string &link)
{
    JsonValue code = JsonValue::object();
    code.set("error", "0000");
    code.set("msg", "");
    code.set("source_url", link);
    return code;
}

// The format of the list whose value is nearest the wanted one (ties: the
// higher); the first (best) for 0.
const SiteAnswers::Format *nearest(const std::vector<SiteAnswers::Format> &list, int wanted, bool byHeight)
{
    // Stays null for an empty list, which callers must check. For heights 1080, 720 and 480 and a
    // wanted 600, both 720 and 480 are 120 away and 720 is taken.
    const SiteAnswers::Format *best = nullptr;
    double bestDistance = 0;
    for (const SiteAnswers::Format &format : list) {
        if (wanted <= 0)
            return &format;
        const double value = byHeight ? format.height : format.kbps;
        const double distance = std::fabs(value - wanted);
        const double bestValue = best ? (byHeight ? best->height : best->kbps) : 0;
        // Within one value the list's own order (preferred first) decides.
        if (!best || distance < bestDistance || (distance == bestDistance && value > bestValue)) {
            best = &format;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

const SiteAnswers::Format *SiteAnswers::Formats::bestAudio() const
{
    // The list is sorted by rate, so the first m4a is also the best m4a. Of opus at 160, m4a at
    // 128 and m4a at 64 the second is chosen; without any m4a it is the first of the list. The
    // result points into audios, or is null when that is empty.
    const Format *best = nullptr;
    for (const Format &audio : audios) {
        // MP4 sound goes into an MP4 file as it is.
        if (!best || (audio.ext == "m4a" && best->ext != "m4a"))
            best = &audio;
        if (best->ext == "m4a")
            break;
    }
    return best;
}

SiteAnswers::Formats SiteAnswers::formatsOf(const JsonValue &info)
{
    // The result keeps pointers to the http_headers inside info, so info must stay alive and
    // unchanged while the formats are in use.
    Formats formats;
    std::vector<const JsonValue *> sources;
    for (const JsonValue &f : info["formats"].items())
        sources.push_back(&f);
    // This looks at whether a list is there and not at what is left of it: when each listed format
    // is refused below, the page's own link is not tried.
    if (sources.empty() && info["url"].isString())
        sources.push_back(&info);  // a direct link without a format list

    for (const JsonValue *f : sources) {
        Format format;
        format.url = (*f)["url"].toString();
        if (!isHttpUrl(format.url))
            continue;
        std::string protocol = (*f)["protocol"].toString();
        // Without a named protocol the link's scheme stands in, which keeps a plain direct link
        // from being refused by the test below.
        if (protocol.empty())
            protocol = format.url.compare(0, 8, "https://") == 0 ? "https" : "http";
        format.hls = protocol == "m3u8" || protocol == "m3u8_native";
        if (protocol != "http" && protocol != "https" && !format.hls)
            continue;  // DASH, fragments and other streams are not fetched
        format.ext = Files::toLower((*f)["ext"].toString());
        if (format.ext == "mhtml")
            continue;
        const JsonValue &vcodec = (*f)["vcodec"];
        const JsonValue &acodec = (*f)["acodec"];
        // Only the word "none" says that a track is missing. A codec that is not named is unknown,
        // and such a format is kept and counted as having sound.
        const bool videoNone = vcodec.toString() == "none";
        const bool audioNone = acodec.toString() == "none";
        if (videoNone && audioNone)
            continue;  // pictures (storyboards)
        // An unknown height turns from -1 into 0, the value for which heightNote() writes nothing.
        format.height = int(std::max<long long>(0, wholeNumber((*f)["height"])));
        const long long width = wholeNumber((*f)["width"]);
        format.kbps = (*f)["abr"].toNumber() > 0 ? (*f)["abr"].toNumber() : (*f)["tbr"].toNumber();
        // The exact size is preferred, then the approximate one. If both are missing it stays -1
        // and sizeOf() tries an estimate.
        format.size = wholeNumber((*f)["filesize"]);
        if (format.size < 0)
            format.size = wholeNumber((*f)["filesize_approx"]);
        // Without a word about the video codec, a format is sound only if it has no height or
        // width and its extension or resolution text says so too. An mp3 with no details becomes
        // sound, an mp4 with no details stays a video.
        const bool soundOnly = videoNone
            || (vcodec.isNull() && format.height == 0 && width <= 0 && !audioNone
                && (isAudioExtension(format.ext) || (*f)["resolution"].toString() == "audio only"));
        format.hasVideo = !soundOnly;
        format.hasAudio = !audioNone;
        if ((*f)["http_headers"].isObject())
            format.headers = &(*f)["http_headers"];
        // Tested before the kind, so streams can hold both sound and pictures; parseAnswer()
        // separates them again by hasVideo.
        if (format.hls)
            formats.streams.push_back(format);
        else if (format.hasVideo)
            formats.videos.push_back(format);
        else
            formats.audios.push_back(format);
    }
    // The sorts are stable: formats that the comparison finds equal keep the order in which the
    // page lists them.
    std::stable_sort(formats.videos.begin(), formats.videos.end(), preferredVideo);
    std::stable_sort(formats.streams.begin(), formats.streams.end(), preferredVideo);
    std::stable_sort(formats.audios.begin(), formats.audios.end(), preferredAudio);
    return formats;
}

JsonValue SiteAnswers::parseAnswer(const JsonValue &info, const Context &context)
{
    const Formats formats = formatsOf(info);
    rememberHeaders(formats, context);
    const double duration = info["duration"].toNumber();

    JsonValue audios = JsonValue::array();
    JsonValue videos = JsonValue::array();
    if (formats.live()) {
        // A stream without an end: only its playlists, each one recorded.
        std::vector<Format> sound, pictures;
        for (const Format &stream : formats.streams)
            (stream.hasVideo ? pictures : sound).push_back(stream);
        // The length is passed as 0, since a stream without an end has none to estimate a size
        // from.
        audios = audioEntries(sound, 0);
        videos = videoEntries(pictures, nullptr, 0);
    } else {
        audios = audioEntries(formats.audios, duration);
        videos = videoEntries(formats.videos, formats.bestAudio(), duration);
    }

    // Takes the first video in preferred order that has its own sound, because a single video tag
    // plays one link and can't add a separate sound. It stays empty if there is no such video.
    std::string player;
    for (const Format &video : formats.videos) {
        if (video.hasAudio) {
            player = "<video controls preload=\"none\" src=\"" + htmlEscaped(video.url) + "\"";
            const std::string poster = thumbnailOf(info);
            if (!poster.empty())
                player += " poster=\"" + htmlEscaped(poster) + "\"";
            player += "></video>";
            break;
        }
    }

    JsonValue infoBlock = JsonValue::object();
    infoBlock.set("title", titleOf(info));
    infoBlock.set("thumbnail", thumbnailOf(info));
    infoBlock.set("duration", LinkParser::durationText(duration));
    infoBlock.set("publishedAt", publishedOf(info));
    infoBlock.set("view_count", viewsOf(info));
    infoBlock.set("player", player);

    JsonValue data = JsonValue::object();
    data.set("audios", audios);
    data.set("videos", videos);
    data.set("images", JsonValue::array());
    data.set("subtitles", subtitleEntries(info["subtitles"]));
    data.set("meta", metaOf(info));
    data.set("info", infoBlock);

    JsonValue answer = JsonValue::object();
    answer.set("code", successCode(context.link));
    answer.set("data", data);
    return answer;
}

JsonValue SiteAnswers::singleVideoAnswer(const JsonValue &info, const Context &context)
{
    const JsonValue answer = parseAnswer(info, context);
    JsonValue data = answer["data"];
    // One video is given the fields of a list page, with no items and no next page.
    data.set("items", JsonValue::array());
    data.set("is_next_page", false);
    data.set("next_page", "");
    data.set("nextPageToken", "");
    // A video is enough for sound to count as present, since downloadRequest() can take the sound
    // out of a video when no sound format exists.
    data.set("is_audio_exists", !answer["data"]["audios"].items().empty() || !answer["data"]["videos"].items().empty());
    data.set("is_video_exists", !answer["data"]["videos"].items().empty());
    JsonValue result = JsonValue::object();
    result.set("code", answer["code"]);
    result.set("data", data);
    return result;
}

std::string SiteAnswers::downloadRequest(const JsonValue &info, const Context &context, int wantedType, int quality,
                                         const std::string &folder, const std::string &rowId,
                                         const std::string &subtitleLanguage)
{
    const Formats formats = formatsOf(info);
    rememberHeaders(formats, context);
    const double duration = info["duration"].toNumber();
    const bool live = formats.live();
    // A reference to one of the two lists, not a copy. The pointers chosen below point into
    // formats, which lives until the request is written.
    const std::vector<Format> &videos = live ? formats.streams : formats.videos;

    // Sound when it is asked for (or all there is), else the video.
    const bool asAudio = wantedType == 1 || (videos.empty() && !formats.audios.empty());
    const Format *video = nullptr;
    const Format *audio = nullptr;
    if (asAudio) {
        // The wanted quality is a rate in kbps here and a height in the video branch; 0 or less
        // takes the preferred format in both.
        audio = nearest(formats.audios, quality, false);
        if (!audio)
            audio = nearest(videos, 0, true);  // the sound of a video
    } else {
        video = nearest(videos, quality, true);
        // A silent video needs a second link for its sound, which is fetched beside it. For live
        // streams none is looked up.
        if (video && !video->hasAudio && !live)
            audio = formats.bestAudio();
    }
    if (!video && !audio) {
        JsonValue code = failureCode(EngineRunner::Failure::Other, "the page offers no media", context);
        return failedDownloadRequest(code, wantedType, rowId);
    }

    JsonValue downloadInfo = JsonValue::object();
    long long total = 0;
    std::string ext;
    std::string type;
    if (video) {
        JsonValue stream = JsonValue::object();
        stream.set("link", video->url);
        stream.set("quality", video->height);
        downloadInfo.set("video", stream);
        // An unknown size is -1 and must not be subtracted: a video of 5000000 bytes with sound of
        // unknown size gives 5000000. The total then covers just the known part.
        total += std::max(0LL, sizeOf(*video, duration));
        ext = live ? "m3u8" : "mp4";
        type = "video";
    }
    if (audio) {
        JsonValue stream = JsonValue::object();
        stream.set("link", audio->url);
        // Sound alone is kept as MP3 at the asked rate; beside a silent video
        // it goes in as it is.
        stream.set("quality", video ? kbpsOf(*audio) : (quality > 0 ? quality : 128));
        downloadInfo.set("audio", stream);
        total += std::max(0LL, sizeOf(*audio, duration));
        // Beside a video, the extension and type set for the video stay as they are.
        if (!video) {
            ext = live || audio->hls ? "m3u8" : "mp3";
            type = "audio";
        }
    }
    // The value is 2 for a video, 1 for sound alone and 3 for a video with a separate sound link.
    // A video with its own sound is therefore 2.
    downloadInfo.set("bit", (video ? 2 : 0) | (audio ? 1 : 0));
    downloadInfo.set("meta", metaOf(info));

    JsonValue request = JsonValue::object();
    request.set("param", rowId);
    request.set("type", type);
    request.set("ext", ext);
    request.set("name", titleOf(info));
    request.set("thumbnail", thumbnailOf(info));
    request.set("duration", LinkParser::durationText(duration));
    request.set("totalSize", total);
    request.set("downloadUrl", context.link);
    // A page read from the sites origin has its icon there too.
    if (context.origin.isSet() && !SiteLink::isLoopbackHost(context.realHost))
        request.set("favicon", context.origin.origin() + "/" + context.realHost + "/favicon.ico");
    request.set("saveLocation", folder);
    if (!subtitleLanguage.empty()) {
        const JsonValue subtitles = subtitleEntries(info["subtitles"]);
        for (const JsonValue &subtitle : subtitles.items()) {
            // The whole code has to match apart from its case: "EN" finds "en", but "en" does not
            // find "en-US". Without a match the request has no subtitles field.
            if (Files::toLower(subtitle["abbr"].toString()) == Files::toLower(subtitleLanguage)) {
                request.set("subtitles", subtitle["url"].toString());
                break;
            }
        }
    }
    request.set("downloadInfo", downloadInfo);
    return request.dump();
}

bool SiteAnswers::hitOf(const JsonValue &entry, const Context &context, JsonValue *hit)
{
    // On false, *hit is left as it was, since it is written only at the very end. The pointer must
    // not be null when the entry is usable.
    if (!entry.isObject())
        return false;
    std::string url = entry["url"].toString();
    if (!isHttpUrl(url))
        url = entry["webpage_url"].toString();
    if (!isHttpUrl(url))
        return false;
    // Done before the fields are filled, so the link shown in place of a missing title and the
    // test for "/shorts" both use the converted link.
    url = context.origin.realLink(url);

    JsonValue h = JsonValue::object();
    h.set("id", entry["id"].toString());
    const std::string title = entry["title"].toString();
    h.set("title", title.empty() ? url : title);
    h.set("url", url);
    h.set("thumbnail", thumbnailOf(entry));
    h.set("duration", LinkParser::durationText(entry["duration"].toNumber()));
    h.set("publishedAt", publishedOf(entry));
    h.set("viewCount", viewsOf(entry));
    h.set("creator", creatorOf(entry));
    std::string description = entry["description"].toString();
    if (description.size() > 1000)
        description.resize(1000);
    h.set("description", description);
    h.set("player", "");
    h.set("format", "");
    // Not one of the values 1 to 3 that downloadRequest() writes: the formats of a list entry have
    // not been looked at yet, as isParsed says too.
    h.set("bit", -1);
    h.set("is_short", url.find("/shorts") != std::string::npos);
    h.set("isParsed", false);
    *hit = h;
    return true;
}

JsonValue SiteAnswers::listHeader(const JsonValue &info, const std::vector<JsonValue> &hits)
{
    JsonValue header = JsonValue::object();
    header.set("title", info["title"].toString());
    const long long count = wholeNumber(info["playlist_count"]);
    // The page's own count wins over the number of hits passed in: a list of 120 videos with 20
    // hits says 120.
    header.set("videoCount", std::to_string(count >= 0 ? count : (long long)hits.size()));
    JsonValue cover = JsonValue::array();
    std::string picture = thumbnailOf(info);
    // A list without a picture borrows the one of its first hit. If that has none either, cover
    // stays an empty array.
    if (picture.empty() && !hits.empty())
        picture = hits.front()["thumbnail"].toString();
    if (!picture.empty()) {
        JsonValue item = JsonValue::object();
        item.set("url", picture);
        cover.append(item);
    }
    header.set("cover", cover);
    return header;
}

JsonValue SiteAnswers::failureCode(EngineRunner::Failure failure, const std::string &message, const Context &context)
{
    JsonValue code = JsonValue::object();
    // The value kept for each failure that has no case of its own below, such as Failure::Other
    // from downloadRequest().
    const char *error = "3008";
    switch (failure) {
    case EngineRunner::Failure::Login: error = "10003"; break;
    case EngineRunner::Failure::Private: error = "100032"; break;
    case EngineRunner::Failure::Unavailable: error = "10005"; break;
    default: break;
    }
    code.set("error", error);
    code.set("msg", message);
    // These two kinds may be solved by logging in, so they carry a page to open: the site's login
    // page if the table has one, else the link itself.
    if (failure == EngineRunner::Failure::Login || failure == EngineRunner::Failure::Private) {
        const std::string login = SiteTable::loginPage(context.realHost);
        code.set("redirect_url", login.empty() ? context.link : login);
    }
    code.set("source_url", context.link);
    code.set("http_code", 0);
    return code;
}

std::string SiteAnswers::failureAnswer(EngineRunner::Failure failure, const std::string &message,
                                       const Context &context)
{
    JsonValue answer = JsonValue::object();
    answer.set("code", failureCode(failure, message, context));
    // An empty object keeps both outer fields of a normal answer in place.
    answer.set("data", JsonValue::object());
    return answer.dump();
}

std::string SiteAnswers::failedDownloadRequest(const JsonValue &code, int wantedType, const std::string &rowId)
{
    JsonValue request = JsonValue::object();
    request.set("param", rowId);
    request.set("type", wantedType == 2 ? "video" : "audio");
    request.set("ext", "");
    JsonValue info = JsonValue::object();
    // The failure sits inside downloadInfo, where a working request has its video and sound links.
    // The row id is still sent as param, so the failure can be matched to its row.
    info.set("code", code);
    request.set("downloadInfo", info);
    return request.dump();
}

} // namespace quarrio
