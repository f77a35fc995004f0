#pragma once

#include "engine/quarrio/JsonValue.h"

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quarrio {

// The request headers the site engine names for a media link (a referrer, a
// user agent), kept per link so that its download sends them. Cookies and
// credentials are never kept: a download may be redirected to other hosts.
// Holds the links of the latest answers only. Thread-safe.
class MediaHeaders
{
public:
    void remember(const std::string &url, const JsonValue &headers);
    // "Name: value" lines; empty when the link is not known.
    std::vector<std::string> headersFor(const std::string &url) const;
    // The lines of a header object that may be sent.
    static std::vector<std::string> linesOf(const JsonValue &headers);

private:
    static const size_t kCapacity = 4000;
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<std::string>> m_headers;
    std::deque<std::string> m_order;  // oldest first
};

} // namespace quarrio
