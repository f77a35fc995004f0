// What the site reader builds from what servers send, with no network: the
// site engine's JSON answer of a page (a clip with its formats, subtitles
// and headers, or a list of entries) or a suggestion answer, read by the
// same functions the reader calls: the parse answer, the search answer of
// one clip, the download request, the hits, header and pages of a list,
// the failure answers of an engine message. Every answer must be JSON we
// read back, and the header lines a media link is downloaded with are
// single lines without credentials.
//
// Input: the server's bytes, then four bytes: wanted type, quality, page
// and the answer's host.
#include "engine/quarrio/EngineRunner.h"
#include "engine/quarrio/JsonValue.h"
#include "engine/quarrio/Listings.h"
#include "engine/quarrio/MediaHeaders.h"
#include "engine/quarrio/SiteAnswers.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void checkJson(const std::string &text, const char *what)
{
    quarrio::JsonValue back;
    if (!quarrio::JsonValue::parse(text, &back)) {
        std::fprintf(stderr, "site reader: %s is not JSON: %.200s\n", what, text.c_str());
        __builtin_trap();
    }
}

// The header lines a media link's download will send: one line each, no
// credentials.
void checkHeaderLines(const std::vector<std::string> &lines)
{
    for (const std::string &line : lines) {
        for (const char c : line) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                std::fprintf(stderr, "site reader: a header line with a control character\n");
                __builtin_trap();
            }
        }
        std::string name = line.substr(0, line.find(':'));
        for (char &c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (name == "cookie" || name == "authorization" || name == "proxy-authorization" || name == "host") {
            std::fprintf(stderr, "site reader: a header line of %s\n", name.c_str());
            __builtin_trap();
        }
    }
}

const char *const kLinks[] = {
    "https://www.youtube.com/watch?v=abcdefghijk",
    "https://www.youtube.com/playlist?list=PLabc",
    "https://vimeo.com/123456",
    "https://soundcloud.com/someone/song",
    "http://127.0.0.1:8080/page.html",
    "https://example.org/watch/1",
    "https://www.bilibili.com/video/BV1xx411c7mD",
    "https://www.youtube.com/results?search_query=song",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const uint8_t *tail = data + size - 4;
    const std::string text(reinterpret_cast<const char *>(data), size - 4);
    const int wantedType = tail[0] % 3;
    const int quality = tail[1] < 128 ? 0 : (tail[1] - 128) * 40;
    const int page = 1 + tail[2] % 8;

    static quarrio::MediaHeaders headers;
    quarrio::SiteAnswers::Context context;
    context.link = kLinks[tail[3] % (sizeof kLinks / sizeof *kLinks)];
    context.realHost = quarrio::SiteUrl::parse(context.link).host;
    if (tail[3] & 0x80)
        context.origin = quarrio::SitesOrigin("http://127.0.0.1:8080");
    context.headers = &headers;

    // What the engine said when it failed.
    const quarrio::EngineRunner::Failure failure = quarrio::EngineRunner::classify(text);
    checkJson(quarrio::SiteAnswers::failureAnswer(failure, text, context), "failure answer");
    checkJson(quarrio::SiteAnswers::failedDownloadRequest(quarrio::SiteAnswers::failureCode(failure, text, context),
                                                          wantedType, "row"),
              "failed download request");

    quarrio::JsonValue info;
    if (!quarrio::JsonValue::parse(text, &info))
        return 0;
    checkJson(info.dump(), "the answer read back");
    checkHeaderLines(quarrio::MediaHeaders::linesOf(info["http_headers"]));
    if (!info.isObject())
        return 0;

    const std::string type = info["_type"].toString();
    if (type != "playlist" && type != "multi_video") {
        const quarrio::SiteAnswers::Formats formats = quarrio::SiteAnswers::formatsOf(info);
        for (const auto *list : {&formats.audios, &formats.videos, &formats.streams}) {
            for (const quarrio::SiteAnswers::Format &format : *list) {
                if (format.headers)
                    checkHeaderLines(quarrio::MediaHeaders::linesOf(*format.headers));
            }
        }
        checkJson(quarrio::SiteAnswers::parseAnswer(info, context).dump(), "parse answer");
        checkJson(quarrio::SiteAnswers::singleVideoAnswer(info, context).dump(), "single clip answer");
        checkJson(quarrio::SiteAnswers::downloadRequest(info, context, wantedType, quality, "/tmp/folder", "row",
                                                        info["fuzz_subtitle"].toString()),
                  "download request");
        return 0;
    }
    quarrio::Listings::Listing listing;
    listing.link = context.link;
    for (const quarrio::JsonValue &entry : info["entries"].items()) {
        quarrio::JsonValue hit;
        if (quarrio::SiteAnswers::hitOf(entry, context, &hit))
            listing.hits.push_back(std::move(hit));
    }
    listing.type = "playlist";
    listing.header = quarrio::SiteAnswers::listHeader(info, listing.hits);
    listing.pageSize = tail[2] & 0x80 ? 20 : 50;
    static quarrio::Listings listings;
    const auto kept = listings.add(std::move(listing));
    checkJson(quarrio::Listings::pageAnswer(*kept, page), "list page");
    return 0;
}
