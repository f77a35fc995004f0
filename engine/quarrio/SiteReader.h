#pragma once

#include "engine/quarrio/EngineRunner.h"
#include "engine/quarrio/HttpSettings.h"
#include "engine/quarrio/SiteLink.h"

#include <functional>
#include <string>

namespace quarrio {

class Listings;
class MediaHeaders;

// Answers the requests that read pages: link parses, parses for download,
// searches (search pages, lists, clips) and suggestions. Direct media links
// are probed as media; every other page is read by the site engine.
// Runs on the library's job threads; nothing here is shared but the two
// stores it is given.
class SiteReader
{
public:
    struct Environment
    {
        SitesOrigin origin;
        EngineRunner::Setup engine;
        HttpSettings http;
        MediaHeaders *headers = nullptr;
        Listings *listings = nullptr;
        std::function<bool()> abort;
    };

    // Whether a parse of the link needs the site engine (false for direct
    // media links and bad input, which have their own quick answers).
    static bool needsEngine(const std::string &link);

    static std::string parse(const std::string &link, const std::string &cookies, const Environment &env);
    static std::string downloadRequest(const std::string &link, int wantedType, int quality,
                                       const std::string &folder, const std::string &rowId,
                                       const std::string &subtitleLanguage, const std::string &cookies,
                                       const Environment &env);
    static std::string search(const std::string &link, const std::string &cookies, const Environment &env);
    // The suggestions of the sites origin's "/suggest?q=", a JSON array of
    // texts; "[]" without an origin or on any failure.
    static std::string suggest(const std::string &keyword, const Environment &env);

    // Lists of more entries are cut there; pages of list answers.
    static const int kListEntries = 5000;
    static const int kListPageSize = 50;
    static const int kSearchEntries = 100;
    static const int kSearchPageSize = 20;
};

} // namespace quarrio
