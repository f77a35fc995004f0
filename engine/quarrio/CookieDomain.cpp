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

} // namespace

std::string CookieDomain::forHost(const std::string &host)
{
    if (isIpAddress(host) || host.find('.') == std::string::npos)
        return host;
    // The list compiled into libpsl: static data, safe on every thread.
    const psl_ctx_t *list = psl_builtin();
    const char *site = list ? psl_registrable_domain(list, host.c_str()) : nullptr;
    return site ? "." + std::string(site) : host;
}

} // namespace quarrio
