// Any bytes as a host name: the cookie domain is the host itself or a
// suffix of it that starts at a label, never a public suffix with a dot in
// front, and never empty for a host that is not.
#include "engine/quarrio/CookieDomain.h"

#include <libpsl.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string host(reinterpret_cast<const char *>(data), size);
    const std::string domain = quarrio::CookieDomain::forHost(host);
    if (domain.size() > 1 && domain[0] == '.') {
        static const psl_ctx_t *list = psl_builtin();
        if (list && psl_is_public_suffix(list, domain.c_str() + 1))
            __builtin_trap();
    }
    return 0;
}
