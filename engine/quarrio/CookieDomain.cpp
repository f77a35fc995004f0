#include "engine/quarrio/CookieDomain.h"

#include <libpsl.h>

namespace quarrio {

namespace {

bool isIpAddress(const std::string &host)
{
    if (!host.empty() && host[0] == '[')
        return true;
    for (const char c : host) {
        if (!((c >= '0' && c <= '9') || c == '.'))
            return false;
    }
    return !host.empty();
}

// The host's cookies for itself alone: never with a leading dot, which would
// hand them to every host under it.
std::string hostOnly(const std::string &host)
{
    const size_t start = host.find_first_not_of('.');
    return start == std::string::npos ? std::string() : host.substr(start);
}

} // namespace

std::string CookieDomain::forHost(const std::string &host)
{
    if (isIpAddress(host))
        return hostOnly(host);
    // An absolute name ("www.bbc.co.uk.") is the same host without its final
    // dot; the list knows names only in that form.
    std::string name = host;
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    // A name with an empty label (a leading dot, "..", a second final dot)
    // names no site; one without a dot is a local name.
    if (name.empty() || name.front() == '.' || name.back() == '.' || name.find("..") != std::string::npos
        || name.find('.') == std::string::npos)
        return hostOnly(host);
    // The list compiled into libpsl: static data, safe on every thread.
    const psl_ctx_t *list = psl_builtin();
    const char *site = list ? psl_registrable_domain(list, name.c_str()) : nullptr;
    if (!site || psl_is_public_suffix(list, site))
        return hostOnly(host);
    return "." + std::string(site);
}

} // namespace quarrio
