#pragma once

#include "engine/quarrio/HttpSettings.h"

#include <functional>
#include <string>

namespace quarrio {

// Parses direct media links into the answers the application reads. Links
// of video platforms, pages and anything that is not media fail with "3008";
// platform links and links that are not http(s) never reach the network.
class LinkParser
{
public:
    using AbortCheck = std::function<bool()>;

    // The batch form of a link: L"quality*Q"type*T"subtitleLan*S"param*ID.
    struct BatchLink
    {
        std::string url;
        std::string quality;
        std::string type;
        std::string subtitleLanguage;
        std::string param;
    };
    static BatchLink splitBatchLink(const std::string &text);

    static bool isHttpLink(const std::string &url);
    static bool isPlatformLink(const std::string &url);
    // An http(s) link whose path ends in a media file name.
    static bool isDirectMediaLink(const std::string &url);

    // The parse answer of a link (pure ASCII JSON).
    static std::string parseAnswer(const std::string &url, const HttpSettings &settings, const AbortCheck &abort);

    // The download request answering a parse for download. wantedType: 1
    // audio, 2 video, 0 as the media is; quality 0: from the media.
    static std::string downloadRequest(const std::string &url, int wantedType, int quality,
                                       const std::string &folder, const std::string &rowId,
                                       const HttpSettings &settings, const AbortCheck &abort);

    // The failure answer of a link ("3008").
    static std::string searchFailure(const std::string &url);
    // The same with the HTTP status or transfer error of a failed probe.
    static std::string failureAnswer(const std::string &url, int httpCode);

    // What a page probe says about a link that is not known to be media.
    enum class PageProbe { Page, NotPage, Failed };
    // A page (HTML, XML, JSON or text) is for the site engine; anything else
    // (media, or what may be media) is probed as media. *httpCode: the
    // status or transfer error of a failed probe.
    static PageProbe probePage(const std::string &url, const HttpSettings &settings, const AbortCheck &abort,
                               int *httpCode);

    // "1.50MB" ("" for a negative size), as the answers show sizes.
    static std::string sizeText(long long size);
    // "03:07" or "1:02:03" ("" for no length).
    static std::string durationText(double seconds);
};

} // namespace quarrio
