#pragma once

#include <string>
#include <vector>

namespace quarrio {

// An http(s) link split into its parts as written (nothing decoded).
struct SiteUrl
{
    bool ok = false;        // http or https, a usable host, no control character
    std::string scheme;     // lower case
    std::string host;       // lower case, without port; IPv6 with brackets
    std::string port;       // digits or empty
    std::string path;       // from the first "/" on, may be empty
    std::string query;      // after "?", without it
    std::string fragment;   // after "#", without it

    static SiteUrl parse(const std::string &text);
    // scheme://host[:port]path[?query] (no fragment), with spaces, quotes and
    // bytes outside printable ASCII percent-encoded.
    std::string text() const;
    // The raw value of the first query item of that key (case-sensitive);
    // found says whether the key is there at all.
    std::string queryValue(const std::string &key, bool *found = nullptr) const;
};

// What the library reads in a site link: the markers callers add, the kind
// of page its form names, and where the page is read.
class SiteLink
{
public:
    enum class Form { Clip, ClipInList, Playlist, Channel, Account, Tag, SearchPage };

    // The markers a link may carry: "&CorvantisSearch=1" (any letter case,
    // blanks around "=", repeated), "&CorvantisList=1" (read a clip in a list
    // as its list) and our own page marker "&CorvantisPage=<token>-<page>".
    struct Markers
    {
        bool search = false;
        bool wholeList = false;
        bool page = false;
        std::string pageValue;
    };
    static std::string stripMarkers(const std::string &link, Markers *found);

    static Form formOf(const SiteUrl &url);
    // Lists, channels, accounts, tags and search pages.
    static bool isListForm(Form form) { return form != Form::Clip && form != Form::ClipInList; }
    // The list a clip-in-list link names, as a link of its own.
    static std::string listLinkOf(const SiteUrl &clipInList);
    // The kind of list an answer names ("playlist", "channel",
    // "tiktok_account", "tiktok_tag"); empty for a search page.
    static std::string listType(Form form);

    static bool isLoopbackHost(const std::string &host);

    static const char *pageMarkerName() { return "CorvantisPage"; }
    // "&CorvantisPage=<token>-<page>".
    static std::string pageMarker(const std::string &token, int page);
    // false for a value that is not "<16 hex digits>-<page 2 and up>".
    static bool readPageMarker(const std::string &value, std::string *token, int *page);
};

// The quick queries on links: answered from the link's text alone, never
// with a process or the network.
class LinkQueries
{
public:
    // Direct media links and links of the sites the library knows.
    static bool isSupported(const std::string &link);
    // Lists, channels, accounts, tags and search pages; a query with "list="
    // and no "v="; any link with the whole-list marker.
    static bool isListLink(const std::string &link);
    // A query with both "v=" and "list=", unless it asks for the whole list.
    static bool isClipInList(const std::string &link);
};

// Where the pages of sites are read. With an origin, every page whose host
// is not on this machine is read from "<origin>/<host><path>?<query>" (the
// development server's sample site by default) with the engine's generic
// reader, and page links in the answers get their real host back; without
// one, the real sites are read.
class SitesOrigin
{
public:
    SitesOrigin() = default;
    explicit SitesOrigin(const std::string &origin);

    bool isSet() const { return !m_origin.empty(); }
    const std::string &origin() const { return m_origin; }

    struct Reading
    {
        std::string url;          // what the engine reads (no fragment)
        std::string host;         // the host it reaches
        bool genericOnly = false; // only the generic reader (and HTML5 media)
    };
    Reading reading(const SiteUrl &link) const;

    // A link as the engine served it, with its real host back when it lies
    // below the origin ("<origin>/<host>/x" -> "https://<host>/x"), and
    // without the engine's own data in the fragment.
    std::string realLink(const std::string &served) const;

private:
    std::string m_origin;  // without trailing "/"
};

} // namespace quarrio
