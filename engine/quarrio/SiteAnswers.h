#pragma once

#include "engine/quarrio/EngineRunner.h"
#include "engine/quarrio/JsonValue.h"
#include "engine/quarrio/SiteLink.h"

#include <string>
#include <vector>

namespace quarrio {

class MediaHeaders;

// Turns the site engine's answers into the library's: the parse answer, the
// download request, search hits and list headers, and the failure answers
// with the codes callers act on.
class SiteAnswers
{
public:
    struct Context
    {
        std::string link;       // the link as asked (markers removed): "source_url"
        std::string realHost;   // its host
        SitesOrigin origin;     // to give page links their real host back
        MediaHeaders *headers = nullptr;  // where the headers of media links go
    };

    // One media format as the engine names it.
    struct Format
    {
        std::string url;
        std::string ext;
        int height = 0;
        double kbps = 0;
        long long size = -1;
        bool hasVideo = false;
        bool hasAudio = false;
        bool hls = false;
        const JsonValue *headers = nullptr;
    };
    struct Formats
    {
        std::vector<Format> audios;   // sound only, best first
        std::vector<Format> videos;   // plain downloads, highest first, preferred first within a height
        std::vector<Format> streams;  // HLS, highest first
        bool live() const { return audios.empty() && videos.empty() && !streams.empty(); }
        const Format *bestAudio() const;
    };
    static Formats formatsOf(const JsonValue &info);

    // {"code":{"error":"0000",...},"data":{...}} of one clip.
    static JsonValue parseAnswer(const JsonValue &info, const Context &context);
    // The parse answer of a clip as a search answer: no hits, no next page.
    static JsonValue singleVideoAnswer(const JsonValue &info, const Context &context);
    // wantedType 1 audio, 2 video, 0 as the clip is; quality in kbit/s or
    // lines, 0 for the best.
    static std::string downloadRequest(const JsonValue &info, const Context &context, int wantedType, int quality,
                                       const std::string &folder, const std::string &rowId,
                                       const std::string &subtitleLanguage);

    // One search hit of a list entry; false when the entry has no link.
    static bool hitOf(const JsonValue &entry, const Context &context, JsonValue *hit);
    // The title block of a list answer.
    static JsonValue listHeader(const JsonValue &info, const std::vector<JsonValue> &hits);

    // The failure answer of an engine failure: "10003" (log-in) with the
    // site's log-in page, "100032" (private), "10005" (unavailable), else
    // "3008" with the reason.
    static JsonValue failureCode(EngineRunner::Failure failure, const std::string &message, const Context &context);
    static std::string failureAnswer(EngineRunner::Failure failure, const std::string &message,
                                     const Context &context);
    static std::string failedDownloadRequest(const JsonValue &code, int wantedType, const std::string &rowId);
};

} // namespace quarrio
