#include "engine/quarrio/LinkParser.h"

#include "engine/quarrio/Files.h"
#include "engine/quarrio/HttpProbe.h"
#include "engine/quarrio/JsonValue.h"
#include "engine/quarrio/MediaProbe.h"
#include "engine/quarrio/RangeReader.h"
#include "engine/quarrio/SiteTable.h"

#include <curl/curl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quarrio {

namespace {

const char *const kParseError = "3008";
const char *const kParseErrorText = "PARSE URL ERROR";

const char *const kAudioSuffixes[] = {"mp3", "m4a", "aac", "flac", "wav", "ogg", "oga", "opus", "wma", "aiff"};
const char *const kVideoSuffixes[] = {"mp4", "m4v", "mov", "webm", "mkv", "avi", "wmv", "flv", "3gp", "ts"};

struct UrlParts
{
    bool ok = false;
    std::string scheme;
    std::string host;
    std::string path;  // decoded
};

UrlParts splitUrl(const std::string &url)
{
    UrlParts parts;
    CURLU *u = curl_url();
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char *scheme = nullptr, *host = nullptr, *path = nullptr;
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
        curl_url_get(u, CURLUPART_HOST, &host, 0);
        curl_url_get(u, CURLUPART_PATH, &path, CURLU_URLDECODE);
        parts.ok = scheme && host;
        parts.scheme = scheme ? Files::toLower(scheme) : "";
        parts.host = host ? Files::toLower(host) : "";
        parts.path = path ? path : "";
        curl_free(scheme);
        curl_free(host);
        curl_free(path);
    }
    curl_url_cleanup(u);
    return parts;
}

template <size_t N>
bool contains(const char *const (&list)[N], const std::string &value)
{
    for (const char *item : list) {
        if (value == item)
            return true;
    }
    return false;
}

} // namespace

std::string LinkParser::sizeText(long long size)
{
    if (size < 0)
        return std::string();
    char buffer[32];
    if (size >= 1024LL * 1024 * 1024)
        std::snprintf(buffer, sizeof buffer, "%.2fGB", double(size) / (1024.0 * 1024 * 1024));
    else if (size >= 1024 * 1024)
        std::snprintf(buffer, sizeof buffer, "%.2fMB", double(size) / (1024.0 * 1024));
    else
        std::snprintf(buffer, sizeof buffer, "%.2fKB", double(size) / 1024.0);
    return buffer;
}

std::string LinkParser::durationText(double seconds)
{
    if (seconds <= 0)
        return std::string();
    const long long total = std::llround(seconds);
    char buffer[32];
    if (total >= 3600)
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", total / 3600, (total / 60) % 60, total % 60);
    else
        std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", total / 60, total % 60);
    return buffer;
}

namespace {

// What is known about a link after the probes.
struct Probed
{
    bool ok = false;
    int httpCode = 0;        // HTTP status or transfer error of a failed probe
    std::string kind;        // "audio", "video" or "image"
    std::string ext;
    std::string title;
    long long size = -1;
    MediaInfo media;
};

std::string extFor(const Probed &p, const std::string &urlSuffix)
{
    if (p.kind == "audio" && contains(kAudioSuffixes, urlSuffix))
        return urlSuffix;
    if (p.kind == "video" && contains(kVideoSuffixes, urlSuffix))
        return urlSuffix;
    const std::string &f = p.media.formatName;
    if (f == "mp3") return "mp3";
    if (f.find("mp4") != std::string::npos) return p.kind == "video" ? "mp4" : "m4a";
    if (f.find("webm") != std::string::npos) return "webm";
    if (f == "ogg") return "ogg";
    if (f == "flac") return "flac";
    if (f == "wav") return "wav";
    if (f == "aac") return "aac";
    if (f == "avi") return "avi";
    if (f == "asf") return p.kind == "video" ? "wmv" : "wma";
    const size_t comma = f.find(',');
    return f.substr(0, comma);
}

std::string titleFor(const UrlParts &url, const HttpProbeResult &head, const MediaInfo &media)
{
    const auto tag = media.tags.find("title");
    if (tag != media.tags.end() && !tag->second.empty())
        return tag->second;
    std::string name = head.fileName.empty() ? Files::fileName(url.path) : head.fileName;
    name = Files::fileName(name);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name = name.substr(0, dot);
    return name.empty() ? url.host : name;
}

Probed probe(const std::string &url, const HttpSettings &settings, const LinkParser::AbortCheck &abort)
{
    Probed p;
    const UrlParts parts = splitUrl(url);
    if (!parts.ok || (parts.scheme != "http" && parts.scheme != "https") || LinkParser::isPlatformLink(url))
        return p;

    const HttpProbeResult head = HttpProbe::probe(url, settings, abort);
    if (head.transferError) {
        p.httpCode = head.transferError;
        return p;
    }
    p.httpCode = head.status;
    if (head.status != 200 && head.status != 206)
        return p;
    p.size = head.size;
    const std::string &type = head.contentType;
    const std::string urlSuffix = Files::suffix(parts.path);
    if (type.rfind("image/", 0) == 0) {
        p.ok = true;
        p.kind = "image";
        const std::string sub = type.substr(6);
        p.ext = sub == "jpeg" ? "jpg" : (sub.find('+') != std::string::npos ? sub.substr(0, sub.find('+')) : sub);
        p.title = titleFor(parts, head, p.media);
        return p;
    }
    const bool notMedia = type.rfind("text/", 0) == 0 || type.find("json") != std::string::npos
        || type.find("xml") != std::string::npos || type.find("javascript") != std::string::npos
        || type.find("mpegurl") != std::string::npos;
    if (notMedia)
        return p;

    RangeReader reader(head.effectiveUrl.empty() ? url : head.effectiveUrl, settings, head.size, abort);
    const std::string hint = Files::fileName(parts.path).empty() ? "media" : Files::fileName(parts.path);
    p.media = MediaProbe::probeReader(reader, hint, abort);
    if (!p.media.ok)
        return p;
    p.ok = true;
    p.kind = p.media.hasVideo ? "video" : "audio";
    p.ext = extFor(p, urlSuffix);
    p.title = titleFor(parts, head, p.media);
    return p;
}

int audioKbps(const Probed &p)
{
    if (p.media.bitRate > 0)
        return int(std::lround(double(p.media.bitRate) / 1000.0));
    if (p.size > 0 && p.media.duration > 0)
        return int(std::lround(double(p.size) * 8.0 / p.media.duration / 1000.0));
    return 0;
}

JsonValue metaOf(const Probed &p)
{
    const auto tag = [&p](const char *key) {
        const auto found = p.media.tags.find(key);
        return found == p.media.tags.end() ? std::string() : found->second;
    };
    JsonValue meta = JsonValue::object();
    meta.set("title", p.title);
    meta.set("artist", tag("artist"));
    meta.set("album", tag("album"));
    meta.set("track", tag("track"));
    return meta;
}

JsonValue failureCode(const std::string &url, int httpCode)
{
    JsonValue code = JsonValue::object();
    code.set("error", kParseError);
    code.set("msg", kParseErrorText);
    code.set("source_url", url);
    code.set("http_code", httpCode);
    return code;
}

} // namespace

LinkParser::BatchLink LinkParser::splitBatchLink(const std::string &text)
{
    BatchLink link;
    const size_t first = text.find("\"quality");
    if (first == std::string::npos || first == 0) {
        link.url = text;
        return link;
    }
    link.url = text.substr(0, first);
    size_t start = first + 1;
    while (start <= text.size()) {
        size_t end = text.find('"', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string field = text.substr(start, end - start);
        const size_t star = field.find('*');
        if (star != std::string::npos) {
            const std::string key = field.substr(0, star);
            const std::string value = field.substr(star + 1);
            if (key == "quality") link.quality = value;
            else if (key == "type") link.type = value;
            else if (key == "subtitleLan") link.subtitleLanguage = value;
            else if (key == "param") link.param = value;
        }
        start = end + 1;
    }
    return link;
}

bool LinkParser::isHttpLink(const std::string &url)
{
    const UrlParts parts = splitUrl(url);
    return parts.ok && (parts.scheme == "http" || parts.scheme == "https");
}

bool LinkParser::isPlatformLink(const std::string &url)
{
    const UrlParts parts = splitUrl(url);
    return parts.ok && SiteTable::isKnownHost(parts.host);
}

bool LinkParser::isDirectMediaLink(const std::string &url)
{
    if (!isHttpLink(url) || isPlatformLink(url))
        return false;
    const std::string suffix = Files::suffix(splitUrl(url).path);
    return contains(kAudioSuffixes, suffix) || contains(kVideoSuffixes, suffix);
}

std::string LinkParser::parseAnswer(const std::string &url, const HttpSettings &settings, const AbortCheck &abort)
{
    const Probed p = probe(url, settings, abort);
    JsonValue answer = JsonValue::object();
    if (!p.ok) {
        answer.set("code", failureCode(url, p.httpCode));
        answer.set("data", JsonValue::object());
        return answer.dump();
    }

    JsonValue code = JsonValue::object();
    code.set("error", "0000");
    code.set("msg", "");
    code.set("source_url", url);

    JsonValue entry = JsonValue::object();
    entry.set("ext", p.ext);
    entry.set("fileSize", LinkParser::sizeText(p.size));
    entry.set("url", url);
    JsonValue audios = JsonValue::array(), videos = JsonValue::array(), images = JsonValue::array();
    if (p.kind == "audio") {
        const int kbps = audioKbps(p);
        entry.set("formatNote", std::to_string(kbps) + "k");
        entry.set("hd", kbps >= 256);
        audios.append(entry);
    } else if (p.kind == "video") {
        entry.set("formatNote", std::to_string(p.media.height) + "p");
        entry.set("hd", p.media.height >= 720);
        entry.set("audio_exist", p.media.hasAudio);
        entry.set("orgin_audio_url", "");
        entry.set("standby_items", JsonValue::array());
        videos.append(entry);
    } else {
        entry.set("formatNote", "");
        entry.set("hd", false);
        images.append(entry);
    }

    JsonValue info = JsonValue::object();
    info.set("title", p.title);
    info.set("thumbnail", p.kind == "image" ? url : std::string());
    info.set("duration", LinkParser::durationText(p.media.duration));
    info.set("publishedAt", "");
    info.set("view_count", "");
    info.set("player", "");

    JsonValue data = JsonValue::object();
    data.set("audios", audios);
    data.set("videos", videos);
    data.set("images", images);
    data.set("subtitles", JsonValue::array());
    data.set("meta", metaOf(p));
    data.set("info", info);

    answer.set("code", code);
    answer.set("data", data);
    return answer.dump();
}

std::string LinkParser::downloadRequest(const std::string &url, int wantedType, int quality,
                                        const std::string &folder, const std::string &rowId,
                                        const HttpSettings &settings, const AbortCheck &abort)
{
    const Probed p = probe(url, settings, abort);
    JsonValue request = JsonValue::object();
    request.set("param", rowId);
    if (!p.ok) {
        request.set("type", wantedType == 2 ? "video" : "audio");
        request.set("ext", "");
        JsonValue info = JsonValue::object();
        info.set("code", failureCode(url, p.httpCode));
        request.set("downloadInfo", info);
        return request.dump();
    }

    // Sound when it was asked for and exists, else what the media has.
    std::string kind = p.kind;
    if (kind == "video" && wantedType == 1 && p.media.hasAudio)
        kind = "audio";

    JsonValue downloadInfo = JsonValue::object();
    JsonValue stream = JsonValue::object();
    stream.set("link", url);
    std::string ext = p.ext;
    if (kind == "audio") {
        const int sourceKbps = audioKbps(p);
        const int kbps = quality > 0 ? quality : (p.media.formatName == "mp3" && sourceKbps > 0 ? sourceKbps : 128);
        stream.set("quality", kbps);
        ext = "mp3";  // songs are kept as MP3; other sound is converted
        downloadInfo.set("bit", 1);
        downloadInfo.set("audio", stream);
    } else if (kind == "video") {
        stream.set("quality", p.media.height);
        downloadInfo.set("bit", 2);
        downloadInfo.set("video", stream);
    } else {
        downloadInfo.set("bit", 4);
        downloadInfo.set("image", stream);
    }
    downloadInfo.set("meta", metaOf(p));

    request.set("type", kind);
    request.set("ext", ext);
    request.set("name", p.title);
    request.set("thumbnail", "");
    request.set("duration", LinkParser::durationText(p.media.duration));
    request.set("totalSize", p.size > 0 ? p.size : 0LL);
    request.set("downloadUrl", url);
    request.set("saveLocation", folder);
    request.set("downloadInfo", downloadInfo);
    return request.dump();
}

LinkParser::PageProbe LinkParser::probePage(const std::string &url, const HttpSettings &settings,
                                            const AbortCheck &abort, int *httpCode)
{
    *httpCode = 0;
    const HttpProbeResult head = HttpProbe::probe(url, settings, abort);
    if (head.transferError) {
        *httpCode = head.transferError;
        return PageProbe::Failed;
    }
    *httpCode = head.status;
    if (head.status != 200 && head.status != 206)
        return PageProbe::Failed;
    const std::string &type = head.contentType;
    const bool page = type.rfind("text/", 0) == 0 || type.find("json") != std::string::npos
        || type.find("xml") != std::string::npos || type.find("javascript") != std::string::npos
        || type.find("mpegurl") != std::string::npos;
    return page ? PageProbe::Page : PageProbe::NotPage;
}

std::string LinkParser::searchFailure(const std::string &url)
{
    return failureAnswer(url, 0);
}

std::string LinkParser::failureAnswer(const std::string &url, int httpCode)
{
    JsonValue answer = JsonValue::object();
    answer.set("code", failureCode(url, httpCode));
    answer.set("data", JsonValue::object());
    return answer.dump();
}

} // namespace quarrio
