/*
 * Filters the request headers named for a media link and keeps the remaining lines under that
 * link's exact URL. The map holds the lines and the queue holds the same URLs in order of arrival,
 * so both must change together under the mutex. When the capacity is passed, the oldest URL leaves
 * both.
 */
#include "engine/quarrio/MediaHeaders.h"

#include "engine/quarrio/Files.h"

#include <algorithm>

namespace quarrio {

namespace {

bool isTokenCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool mayBeSent(const std::string &name, const std::string &value)
{
    if (name.empty() || name.size() > 64 || value.size() > 2048)
        return false;
    for (const char c : name) {
        if (!isTokenCharacter(c))
            return false;
    }
    for (const char c : value) {
        // The cast keeps bytes from 0x80 up, as in UTF-8 text, from comparing as negative where
        // char is signed. A carriage return or line feed in a value would start another header
        // line, so control characters refuse it, tabs included.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            return false;
    }
    static const char *const refused[] = {"cookie", "authorization", "proxy-authorization", "host", "range",
                                          "if-range", "content-length", "connection", "transfer-encoding", "te",
                                          "upgrade", "expect"};
    // Header names are case-insensitive, so "Cookie" and "COOKIE" must both match the lower-case
    // list.
    const std::string lower = Files::toLower(name);
    for (const char *r : refused) {
        if (lower == r)
            return false;
    }
    return true;
}

} // namespace

std::vector<std::string> MediaHeaders::linesOf(const JsonValue &headers)
{
    std::vector<std::string> lines;
    for (const auto &member : headers.members()) {
        const std::string value = member.second.toString();
        if (member.second.isString() && mayBeSent(member.first, value))
            lines.push_back(member.first + ": " + value);
    }
    return lines;
}

void MediaHeaders::remember(const std::string &url, const JsonValue &headers)
{
    std::vector<std::string> lines = linesOf(headers);
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool known = m_headers.count(url) > 0;
    // An answer without usable headers forgets what an earlier one stored, so a download does not
    // send outdated lines.
    if (lines.empty()) {
        if (known) {
            m_headers.erase(url);
            m_order.erase(std::find(m_order.begin(), m_order.end(), url));
        }
        return;
    }
    m_headers[url] = std::move(lines);
    // A known link gets its new lines but keeps its old place in the queue; a second entry would
    // break the one-to-one match with the map.
    if (!known)
        m_order.push_back(url);
    while (m_order.size() > kCapacity) {
        m_headers.erase(m_order.front());
        m_order.pop_front();
    }
}

std::vector<std::string> MediaHeaders::headersFor(const std::string &url) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_headers.find(url);
    return found == m_headers.end() ? std::vector<std::string>() : found->second;
}

} // namespace quarrio
