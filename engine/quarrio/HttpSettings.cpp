#include "engine/quarrio/HttpSettings.h"

#include <cstdlib>
#include <cstring>

namespace quarrio {

namespace {

int askAbort(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *abort = static_cast<const std::function<bool()> *>(user);
    return *abort && (*abort)() ? 1 : 0;
}

} // namespace

void abortTransferWhen(CURL *curl, const std::function<bool()> &abort)
{
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &askAbort);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &abort);
}

void HttpSettings::apply(CURL *curl) const
{
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)");
    // An empty proxy also keeps libcurl from reading proxy variables.
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    if (!proxy.empty() && !credentials.empty())
        curl_easy_setopt(curl, CURLOPT_PROXYUSERPWD, credentials.c_str());
}

void HttpSettings::applyExtra(const std::string &extra)
{
    size_t start = 0;
    while (start < extra.size()) {
        size_t end = extra.find(';', start);
        if (end == std::string::npos)
            end = extra.size();
        const std::string item = extra.substr(start, end - start);
        const size_t eq = item.find('=');
        if (eq != std::string::npos) {
            const std::string key = item.substr(0, eq);
            const char *text = item.c_str() + eq + 1;
            if (key == "keep_existing") {
                keepExistingTarget = std::strcmp(text, "1") == 0;
            } else if (key == "max_size") {
                const long long bytes = std::strtoll(text, nullptr, 10);
                if (bytes > 0)
                    plainFileLimit = bytes;
            } else {
                const long value = std::strtol(text, nullptr, 10);
                if (value > 0 && value < 86400) {
                    if (key == "stall_timeout")
                        stallTimeoutSeconds = value;
                    else if (key == "connect_timeout")
                        connectTimeoutSeconds = value;
                }
            }
        }
        start = end + 1;
    }
}

} // namespace quarrio
