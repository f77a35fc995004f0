#pragma once

#include <string>

namespace quarrio {

// The domain a site's cookies are handed out for, from the public-suffix
// list (libpsl): ".<registrable domain>" ("www.bbc.co.uk" -> ".bbc.co.uk"),
// so that the cookies go to every host of the site and to no other site
// under the same public suffix. A host that is itself a public suffix, an
// IP address, a name without a dot, or any host when no list is at hand
// gets its cookies for itself alone (no leading dot).
class CookieDomain
{
public:
    static std::string forHost(const std::string &host);
};

} // namespace quarrio
