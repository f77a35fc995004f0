#pragma once

#include <curl/curl.h>

#include <string>

namespace quarrio {

// What every transfer of the library shares: the proxy and the time limits.
// Copied into each transfer when it starts.
struct HttpSettings
{
    std::string proxy;        // "" : none (environment proxies are ignored too)
    std::string credentials;  // "user:password" or ""
    long connectTimeoutSeconds = 20;
    long stallTimeoutSeconds = 30;  // no byte for that long: code 28

    // Sets the options common to every transfer: http and https only (also
    // for redirects), redirects followed, no signals, the proxy, the limits.
    void apply(CURL *curl) const;

    // Reads "key=value;..." options of a download's extra text.
    void applyExtra(const std::string &extra);
};

} // namespace quarrio
