/*
 * Keeps the hits of a search in memory and cuts them into pages of JSON. A listing is stored under
 * a fresh token, and the "next_page" link of each answer that has a successor carries that token
 * with the next page number, so a later request can find the same hits. The mutex guards only the
 * queue: a stored listing is const, so pages are built from it without a lock.
 */
#include "engine/quarrio/Listings.h"

#include "engine/quarrio/SiteLink.h"

#include <cstdio>
#include <random>

namespace quarrio {

namespace {

std::string newToken()
{
    // The generator is shared by all callers and a draw changes its state, so each draw happens
    // under this mutex.
    static std::mutex mutex;
    static std::mt19937_64 generator{std::random_device{}()};
    unsigned long long value = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        value = generator();
    }
    // 64 bits print as 16 hex digits, zero-padded to a fixed width, plus the terminating null: 17
    // bytes.
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", value);
    return buffer;
}

JsonValue successCode(const std::string &link)
{
    JsonValue code = JsonValue::object();
    code.set("error", "0000");
    code.set("msg", "");
    code.set("source_url", link);
    return code;
}

} // namespace

std::shared_ptr<const Listings::Listing> Listings::add(Listing listing)
{
    listing.token = newToken();
    auto shared = std::make_shared<const Listing>(std::move(listing));
    // The token and the shared copy are made before the lock is taken, so only the queue change is
    // guarded. A listing dropped from the front stays valid for a caller that still holds its
    // pointer.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listings.push_back(shared);
    while (m_listings.size() > kCapacity)
        m_listings.pop_front();
    return shared;
}

std::shared_ptr<const Listings::Listing> Listings::find(const std::string &token) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &listing : m_listings) {
        if (listing->token == token)
            return listing;
    }
    return nullptr;
}

std::string Listings::pageAnswer(const Listing &listing, int page)
{
    const size_t size = size_t(listing.pageSize > 0 ? listing.pageSize : 20);
    // With 45 hits and a page size of 20, page 3 starts at index 40 and gives 5 items; 60 is past
    // the end, so no next page is named. Page 2 ends at 40, so its marker names page 3.
    const size_t first = size * size_t(page > 0 ? page - 1 : 0);
    JsonValue items = JsonValue::array();
    for (size_t i = first; i < listing.hits.size() && i < first + size; ++i)
        items.append(listing.hits[i]);
    const bool more = first + size < listing.hits.size();

    JsonValue data = JsonValue::object();
    data.set("items", items);
    data.set("is_next_page", more);
    data.set("next_page", more ? listing.link + SiteLink::pageMarker(listing.token, page + 1) : std::string());
    data.set("nextPageToken", "");
    data.set("is_audio_exists", listing.audioExists);
    data.set("is_video_exists", listing.videoExists);
    if (!listing.type.empty())
        data.set("type", listing.type);
    if (listing.header.isObject())
        data.set("header", listing.header);

    JsonValue answer = JsonValue::object();
    answer.set("code", successCode(listing.link));
    answer.set("data", data);
    return answer.dump();
}

std::string Listings::emptyPage(const std::string &link)
{
    JsonValue data = JsonValue::object();
    data.set("items", JsonValue::array());
    data.set("is_next_page", false);
    data.set("next_page", "");
    data.set("nextPageToken", "");
    JsonValue answer = JsonValue::object();
    answer.set("code", successCode(link));
    answer.set("data", data);
    return answer.dump();
}

} // namespace quarrio
