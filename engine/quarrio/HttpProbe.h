#pragma once

#include "engine/quarrio/HttpSettings.h"

#include <functional>
#include <string>
#include <vector>

namespace quarrio {

// What a server says about a link, asked with HEAD; when the server refuses
// HEAD, with a GET of the first bytes whose body is not kept.
struct HttpProbeResult
{
    int transferError = 0;      // libcurl's code, 0 when an answer arrived
    int status = 0;             // final HTTP status after redirects
    long long size = -1;        // full size of the resource, -1 unknown
    bool acceptRanges = false;
    std::string contentType;    // lower case, without parameters
    std::string fileName;       // from Content-Disposition, may be empty
    std::string effectiveUrl;   // after redirects
};

class HttpProbe
{
public:
    static HttpProbeResult probe(const std::string &url, const HttpSettings &settings,
                                 const std::function<bool()> &shouldAbort);

    struct SizeRequest
    {
        std::string url;
        std::vector<std::string> headers;  // "Name: value"
    };
    // The sizes the servers announce for the links (HEAD, side by side, a
    // few seconds at most); -1 where none is announced.
    static std::vector<long long> sizes(const std::vector<SizeRequest> &requests, const HttpSettings &settings,
                                        const std::function<bool()> &shouldAbort);
};

} // namespace quarrio
