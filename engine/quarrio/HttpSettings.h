#pragma once

#include "engine/quarrio/quarrioutil.h"

#include <curl/curl.h>

#include <functional>
#include <string>

namespace quarrio {

// What every transfer of the library shares: the proxy, the time limits and
// the size limit of plain files.
// Copied into each transfer when it starts.
struct HttpSettings
{
    std::string proxy;        // "" : none (environment proxies are ignored too)
    std::string credentials;  // "user:password" or ""
    long connectTimeoutSeconds = 20;
    long stallTimeoutSeconds = 30;  // no byte for that long: code 28
    long long plainFileLimit = QUARRIO_PLAIN_FILE_LIMIT;  // bytes of a plain file (kinds 0)
    bool keepExistingTarget = false;  // a file that took the target's name is never replaced

    // Sets the options common to every transfer: http and https only (also
    // for redirects), redirects followed, no signals, the proxy, the limits.
    void apply(CURL *curl) const;

    // Reads "key=value;..." options of a download's extra text.
    void applyExtra(const std::string &extra);
};

// Ends the transfer (CURLE_ABORTED_BY_CALLBACK) once `abort` says so:
// libcurl asks it several times a second while bytes come, and about once a
// second while a server says nothing. `abort` may be empty and must outlive
// the transfer.
void abortTransferWhen(CURL *curl, const std::function<bool()> &abort);

} // namespace quarrio
