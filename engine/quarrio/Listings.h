#pragma once

#include "engine/quarrio/JsonValue.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quarrio {

// The hits of one search or list as the engine gave them in one run, kept
// so that later pages are answered without reading the list again. Each
// listing has a random token that the page marker of its "next_page" names;
// the latest few listings are kept. Thread-safe.
class Listings
{
public:
    struct Listing
    {
        std::string token;
        std::string link;        // the searched link, markers removed
        std::string type;        // "playlist", ... or empty
        JsonValue header;        // object, or null for a search
        std::vector<JsonValue> hits;
        int pageSize = 20;
        bool audioExists = true;
        bool videoExists = true;
    };

    // Files the listing under a new token, which it returns.
    std::shared_ptr<const Listing> add(Listing listing);
    std::shared_ptr<const Listing> find(const std::string &token) const;

    // The search answer of one page (1-based).
    static std::string pageAnswer(const Listing &listing, int page);
    // An answer without hits (an unknown or forgotten page).
    static std::string emptyPage(const std::string &link);

private:
    static const size_t kCapacity = 16;
    mutable std::mutex m_mutex;
    std::deque<std::shared_ptr<const Listing>> m_listings;  // oldest first
};

} // namespace quarrio
