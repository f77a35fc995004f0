/*
 * Takes site links apart as text and works out what they ask for. SiteLink::stripMarkers comes
 * first and removes the markers callers add, SiteUrl::parse splits what is left, and formOf names
 * the kind of page from the path and the query keys; LinkQueries runs these steps in that order
 * for its yes-or-no answers. SitesOrigin maps a link to the address it is read from, and maps
 * addresses in answers back. A SiteUrl is meaningful only when its ok is true.
 */
#include "engine/quarrio/SiteLink.h"

#include "engine/quarrio/Files.h"
#include "engine/quarrio/LinkParser.h"
#include "engine/quarrio/SiteTable.h"

#include <cstdio>
#include <cstring>

namespace quarrio {

namespace {

bool isControl(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

bool isHostCharacter(unsigned char c)
{
    // Capital letters are left out because both callers lower-case the host first. Bytes from 0x80
    // up pass, so a host written in UTF-8 is accepted.
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c >= 0x80;
}

bool startsWith(const std::string &text, const char *prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Spaces, quotes and bytes outside printable ASCII percent-encoded; what is
// already encoded stays as it is.
std::string encodeUnsafe(const std::string &text)
{
    // The percent sign is not in this set, so "%20" is copied as it is and does not become
    // "%2520".
    static const char *const unsafe = " \"<>\\^`{|}";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // The test for 0x20 and below comes first, so strchr never gets a zero byte, which it
        // would match at the end of the set.
        if (c <= 0x20 || c >= 0x7f || std::strchr(unsafe, ch)) {
            // Room for "%", two hex digits and the closing zero. The UTF-8 bytes C3 A9 come out as
            // "%C3%A9".
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%%%02X", c);
            out += buffer;
        } else {
            out += ch;
        }
    }
    return out;
}

// Must stay in lower case: findNoCase lower-cases the link's side of the comparison only.
const char kMarkerPrefix[] = "corvantis";

// Letter case of ASCII letters only, whatever the process's locale.
char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// The first place at or after from where the link holds word (lower case)
// in any letter case; npos when there is none.
size_t findNoCase(const std::string &link, const char *word, size_t from)
{
    const size_t length = std::strlen(word);
    // Adding length to at, not subtracting it from the size, keeps a link shorter than the word
    // from wrapping around to a huge bound.
    for (size_t at = from; at + length <= link.size(); ++at) {
        size_t k = 0;
        while (k < length && asciiLower(link[at + k]) == word[k])
            ++k;
        if (k == length)
            return at;
    }
    return std::string::npos;
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The first path segment in lower case ("/Watch/x" -> "watch").
std::string firstSegment(const std::string &lowerPath)
{
    // Leading slashes are skipped, so "//watch/x" also gives "watch". A path of slashes alone
    // gives an empty segment, which formOf takes as the front page of the site.
    size_t start = 0;
    while (start < lowerPath.size() && lowerPath[start] == '/')
        ++start;
    const size_t end = lowerPath.find('/', start);
    return lowerPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

// Works from left to right and returns at the first part it cannot accept. host is filled only
// after the host and port checks and ok only at the end, so a refused link can still come back
// with its scheme or port set; callers must test ok first.
SiteUrl SiteUrl::parse(const std::string &text)
{
    SiteUrl url;
    for (const char c : text) {
        if (isControl(static_cast<unsigned char>(c)))
            return url;
    }
    const size_t sep = text.find("://");
    if (sep == std::string::npos || sep == 0)
        return url;
    url.scheme = Files::toLower(text.substr(0, sep));
    if (url.scheme != "http" && url.scheme != "https")
        return url;
    const size_t authorityStart = sep + 3;
    size_t authorityEnd = text.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos)
        authorityEnd = text.size();
    std::string authority = text.substr(authorityStart, authorityEnd - authorityStart);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    std::string host = authority;
    // An IPv6 address has colons of its own, so a port is looked for only after the closing
    // bracket.
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return url;
        host = authority.substr(0, close + 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':')
                return url;
            url.port = authority.substr(close + 2);
        }
    } else {
        // "a.com:" leaves the port empty, the same as no port at all.
        const size_t colon = authority.rfind(':');
        if (colon != std::string::npos) {
            host = authority.substr(0, colon);
            url.port = authority.substr(colon + 1);
        }
        host = Files::toLower(host);
        for (const char c : host) {
            if (!isHostCharacter(static_cast<unsigned char>(c)))
                return url;
        }
        if (host.empty() || host.front() == '.' || host.front() == '-')
            return url;
    }
    for (const char c : url.port) {
        if (c < '0' || c > '9')
            return url;
    }
    if (url.port.size() > 5)
        return url;
    url.host = host;

    size_t pos = authorityEnd;
    const size_t queryStart = text.find('?', pos);
    const size_t fragmentStart = text.find('#', pos);
    // npos is the largest size_t, so the minimum is the earlier of the two marks, and npos only
    // when the link has neither.
    const size_t pathEnd = std::min(queryStart, fragmentStart);
    url.path = text.substr(pos, pathEnd == std::string::npos ? std::string::npos : pathEnd - pos);
    // A "?" behind the "#" belongs to the fragment: "/a#b?c" has no query and the fragment "b?c".
    if (queryStart != std::string::npos && (fragmentStart == std::string::npos || queryStart < fragmentStart)) {
        const size_t end = fragmentStart == std::string::npos ? text.size() : fragmentStart;
        url.query = text.substr(queryStart + 1, end - queryStart - 1);
    }
    if (fragmentStart != std::string::npos)
        url.fragment = text.substr(fragmentStart + 1);
    url.ok = true;
    return url;
}

std::string SiteUrl::text() const
{
    std::string out = scheme + "://" + host;
    if (!port.empty())
        out += ":" + port;
    out += encodeUnsafe(path.empty() ? std::string("/") : path);
    if (!query.empty())
        out += "?" + encodeUnsafe(query);
    return out;
}

// Goes through the items from the left and stops at the first match, so "v=1&v=2" gives "1". found
// tells an empty value from a missing key; formOf looks at nothing else.
std::string SiteUrl::queryValue(const std::string &key, bool *found) const
{
    if (found)
        *found = false;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string item = query.substr(start, end - start);
        const size_t eq = item.find('=');
        // Without "=" eq is npos and substr takes the whole item, so a bare "list" counts as found
        // with an empty value.
        if (item.substr(0, eq) == key) {
            if (found)
                *found = true;
            return eq == std::string::npos ? std::string() : item.substr(eq + 1);
        }
        start = end + 1;
    }
    return std::string();
}

std::string SiteLink::stripMarkers(const std::string &link, Markers *found)
{
    Markers markers;
    // One pass over the link: what lies between markers is copied as it is,
    // so a link of very many markers takes no longer than its length says.
    std::string text;
    text.reserve(link.size());
    size_t copied = 0;  // link[0, copied) is in text or dropped
    size_t from = 0;
    for (;;) {
        const size_t at = findNoCase(link, kMarkerPrefix, from);
        if (at == std::string::npos)
            break;
        // The character before the marker as the link reads so far.
        const char before = at > copied ? link[at - 1] : (text.empty() ? '\0' : text.back());
        // A marker must be a query item of its own. The prefix inside a path or another item's
        // value is passed over, and the search goes on one character later.
        if (before != '&' && before != '?') {
            from = at + 1;
            continue;
        }
        size_t p = at + std::strlen(kMarkerPrefix);
        size_t nameEnd = p;
        while (nameEnd < link.size() && asciiLower(link[nameEnd]) >= 'a' && asciiLower(link[nameEnd]) <= 'z')
            ++nameEnd;
        const std::string name = Files::toLower(link.substr(p, nameEnd - p));
        if (name != "search" && name != "list" && name != "page") {
            from = at + 1;
            continue;
        }
        p = nameEnd;
        while (p < link.size() && link[p] == ' ')
            ++p;
        if (p >= link.size() || link[p] != '=') {
            from = at + 1;
            continue;
        }
        ++p;
        // The value ends at the next item or at the fragment, so a fragment behind a marker
        // survives.
        size_t valueEnd = link.find_first_of("&#", p);
        if (valueEnd == std::string::npos)
            valueEnd = link.size();
        size_t valueStart = p;
        while (valueStart < valueEnd && link[valueStart] == ' ')
            ++valueStart;
        size_t valueStop = valueEnd;
        while (valueStop > valueStart && link[valueStop - 1] == ' ')
            --valueStop;
        const std::string value = link.substr(valueStart, valueStop - valueStart);
        if (name == "search") {
            markers.search = true;
        } else if (name == "list") {
            // Only "1" asks for the whole list, and a later marker with another value does not
            // take that back. For the page marker below, the last value wins.
            markers.wholeList = markers.wholeList || value == "1";
        } else {
            markers.page = true;
            markers.pageValue = value;
        }
        // The marker goes with the "&" or "?" before it; a "?" passes to the
        // item after it.
        if (at > copied)
            text.append(link, copied, at - 1 - copied);
        else
            text.pop_back();
        // The "&" or "#" that ended the value is not yet copied. The next marker can therefore
        // still find its "&" there and drop it.
        copied = valueEnd;
        // With "?" gone, the following "&" would start the query, so it is replaced by "?". If
        // another marker comes next, it finds this "?" at the end of text, and pop_back above
        // removes it again.
        if (before == '?' && valueEnd < link.size() && link[valueEnd] == '&') {
            text += '?';
            ++copied;
        }
        from = valueEnd;
    }
    text.append(link, copied, std::string::npos);
    // A lone "?" left at the end.
    if (!text.empty() && text.back() == '?')
        text.pop_back();
    if (found)
        *found = markers;
    return text;
}

// The order of the tests decides the result, since one link can fit several of them. Keys count
// when they are present, even with an empty value. A link that fits no test is taken as a clip, so
// unknown sites end up there.
SiteLink::Form SiteLink::formOf(const SiteUrl &url)
{
    const std::string path = Files::toLower(url.path);
    const std::string segment = firstSegment(path);
    bool hasList = false;
    bool hasVideo = false;
    url.queryValue("list", &hasList);
    url.queryValue("v", &hasVideo);

    // A query naming a clip and a list is a clip inside that list; one naming
    // a list and no clip is the list, whatever the path.
    if (hasVideo && hasList)
        return Form::ClipInList;
    if (segment == "watch")
        return hasList ? Form::Playlist : Form::Clip;
    // The dot in "search." lets script names such as "/search.php" through without catching every
    // segment that merely begins with "search".
    if (segment == "results" || segment == "search" || startsWith(segment, "search.") || path == "/web/q"
        || startsWith(path, "/video/search"))
        return Form::SearchPage;
    // On the front page only the query can tell: "/?q=cat" is a search page, "/?list=x" a playlist
    // and a bare "/" a clip.
    if (segment.empty()) {
        for (const char *key : {"q", "k", "search", "query", "search_query"}) {
            bool found = false;
            url.queryValue(key, &found);
            if (found)
                return Form::SearchPage;
        }
        return hasList ? Form::Playlist : Form::Clip;
    }
    if (segment == "tag" || segment == "hashtag")
        return Form::Tag;
    if (segment == "playlist" || segment == "playlists" || path.find("/sets/") != std::string::npos
        || (hasList && !hasVideo))
        return Form::Playlist;
    if (segment == "channel" || segment == "c" || segment == "user")
        return Form::Channel;
    if (segment.size() > 1 && segment[0] == '@') {
        // ".tiktok.com" has 11 characters. Asking for more than 11 keeps the subtraction from
        // wrapping, and the leading dot keeps out hosts that only end in the same letters, such as
        // "nottiktok.com".
        const bool tiktok = url.host == "tiktok.com" || (url.host.size() > 11
                                                         && url.host.compare(url.host.size() - 11, 11, ".tiktok.com") == 0);
        if (!tiktok)
            return Form::Channel;
        // "/@user/video/1" is one clip; "/@user" and "/@user/liked" the account.
        return path.find("/video/") != std::string::npos || path.find("/photo/") != std::string::npos
            ? Form::Clip
            : Form::Account;
    }
    return Form::Clip;
}

std::string SiteLink::listLinkOf(const SiteUrl &clipInList)
{
    // queryValue returns the raw value, so its percent-encoding goes into the new link unchanged.
    return "https://" + clipInList.host + "/playlist?list=" + clipInList.queryValue("list");
}

std::string SiteLink::listType(Form form)
{
    switch (form) {
    case Form::Playlist: return "playlist";
    case Form::Channel: return "channel";
    case Form::Account: return "tiktok_account";
    case Form::Tag: return "tiktok_tag";
    // Search pages and both clip forms end here. SiteReader::search turns the empty type into
    // "playlist" when the engine found a list behind such a clip link.
    default: return std::string();
    }
}

bool SiteLink::isLoopbackHost(const std::string &host)
{
    // Expects the host as parse leaves it: lower case, with the brackets of an IPv6 address.
    return host == "localhost" || host == "[::1]" || startsWith(host, "127.");
}

std::string SiteLink::pageMarker(const std::string &token, int page)
{
    // Made to be read back by stripMarkers and readPageMarker. The leading "&" matters, since
    // stripMarkers accepts a marker only behind "&" or "?".
    return std::string("&") + pageMarkerName() + "=" + token + "-" + std::to_string(page);
}

bool SiteLink::readPageMarker(const std::string &value, std::string *token, int *page)
{
    // A value without a dash gives npos and fails the same test as a token of the wrong length.
    const size_t dash = value.find('-');
    if (dash != 16)
        return false;
    for (size_t i = 0; i < dash; ++i) {
        if (!isHex(value[i]))
            return false;
    }
    const std::string number = value.substr(dash + 1);
    // Six digits reach 999999 at most, so the sum below cannot overflow an int.
    if (number.empty() || number.size() > 6)
        return false;
    int n = 0;
    for (const char c : number) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    // Page 1 is the answer of the search itself, so markers start at 2. token and page are written
    // only once the whole value has passed.
    if (n < 2)
        return false;
    *token = Files::toLower(value.substr(0, dash));
    *page = n;
    return true;
}

bool LinkQueries::isSupported(const std::string &link)
{
    // Direct media links are accepted on any host, so they are tested before the host has to be a
    // known one.
    if (LinkParser::isDirectMediaLink(link))
        return true;
    const SiteUrl url = SiteUrl::parse(SiteLink::stripMarkers(link, nullptr));
    return url.ok && SiteTable::isKnownHost(url.host);
}

bool LinkQueries::isListLink(const std::string &link)
{
    SiteLink::Markers markers;
    const SiteUrl url = SiteUrl::parse(SiteLink::stripMarkers(link, &markers));
    // The whole-list marker asks for a list, whatever the link names.
    return url.ok && (markers.wholeList || SiteLink::isListForm(SiteLink::formOf(url)));
}

bool LinkQueries::isClipInList(const std::string &link)
{
    SiteLink::Markers markers;
    const SiteUrl url = SiteUrl::parse(SiteLink::stripMarkers(link, &markers));
    // The marker makes this false and isListLink true for the same link, so a clip in a list is
    // never reported as both.
    return url.ok && !markers.wholeList && SiteLink::formOf(url) == SiteLink::Form::ClipInList;
}

SitesOrigin::SitesOrigin(const std::string &origin)
    : m_origin(origin)
{
    // reading and realLink put their own "/" behind the origin, so it must not end in one.
    while (!m_origin.empty() && m_origin.back() == '/')
        m_origin.pop_back();
    const SiteUrl parsed = SiteUrl::parse(m_origin);
    // A path is added to the origin's end, which a query or fragment would swallow. Such an origin
    // is cleared, and isSet then says that the real sites are read.
    if (!parsed.ok || !parsed.query.empty() || !parsed.fragment.empty())
        m_origin.clear();
}

SitesOrigin::Reading SitesOrigin::reading(const SiteUrl &link) const
{
    Reading reading;
    reading.host = link.host;
    if (!isSet()) {
        reading.url = link.text();
        return reading;
    }
    // Set before the loopback test, so links to this machine also get the generic reader once an
    // origin is set.
    reading.genericOnly = true;
    if (SiteLink::isLoopbackHost(link.host)) {
        reading.url = link.text();
        return reading;
    }
    // The keyword of some search pages lives in the fragment, which no
    // request carries: it becomes the query.
    std::string query = link.query;
    if (query.empty() && link.fragment.find('=') != std::string::npos)
        query = link.fragment;
    SiteUrl served = SiteUrl::parse(m_origin);
    served.path += "/" + link.host + (link.path.empty() ? std::string("/") : link.path);
    served.query = query;
    reading.url = served.text();
    // The request goes to the origin, so the host given for the cookies has to be the origin's,
    // not the site's.
    reading.host = served.host;
    return reading;
}

// Undoes what reading does to a page link. A link that does not lie below the origin, or has no
// plausible host there, comes back without the engine's fragment data but otherwise unchanged.
std::string SitesOrigin::realLink(const std::string &served) const
{
    std::string link = served;
    const size_t smuggled = link.find("#__youtubedl_smuggle=");
    if (smuggled != std::string::npos)
        link.erase(smuggled);
    if (!isSet() || link.size() <= m_origin.size() + 1 || link.compare(0, m_origin.size(), m_origin) != 0
        || link[m_origin.size()] != '/')
        return link;
    const std::string rest = link.substr(m_origin.size() + 1);
    const size_t hostEnd = rest.find_first_of("/?#");
    const std::string host = Files::toLower(rest.substr(0, hostEnd));
    // A first segment without a dot is a page of the origin itself, such as "/suggest", and not a
    // site's host.
    if (host.find('.') == std::string::npos || SiteLink::isLoopbackHost(host))
        return link;
    for (const char c : host) {
        if (!isHostCharacter(static_cast<unsigned char>(c)))
            return link;
    }
    return "https://" + rest;
}

} // namespace quarrio
