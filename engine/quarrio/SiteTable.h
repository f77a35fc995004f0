#pragma once

#include <string>

namespace quarrio {

// The sites the library knows by their hosts: video platforms, the sites of
// the keyword search and live-stream sites. Their pages are read by the
// site engine (never probed as media files); some of them say which cookie
// marks a log-in and where the user logs in.
class SiteTable
{
public:
    // Whether the host (lower case, no port) is a known site or one of its
    // sub-domains.
    static bool isKnownHost(const std::string &host);
    // Whether the site offers sound only (no video to choose).
    static bool isAudioOnlyHost(const std::string &host);
    // The page where the user logs in to the site of the host; empty when
    // the table has none.
    static std::string loginPage(const std::string &host);
    // Whether a cookie of that name marks a logged-in user on the site of
    // the domain ("youtube.com", ".youtube.com", "www.youtube.com").
    static bool isLoginCookie(const std::string &domain, const std::string &cookieName);
    // The site log-in table announced at set-up: [[site name, log-in page], ...].
    static std::string loginTableJson();
};

} // namespace quarrio
