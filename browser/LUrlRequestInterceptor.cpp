/*
 * Overwrites a fixed list of headers on each request the engine passes in.
 */
#include "browser/LUrlRequestInterceptor.h"

LUrlRequestInterceptor::LUrlRequestInterceptor(QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
{
}

QList<QPair<QByteArray, QByteArray>> LUrlRequestInterceptor::headers()
{
    // The version numbers belong together: 126 in the short brand list is the major part of
    // 126.0.6478.128 in the full one, so change both at once.
    return {
        {"sec-ch-ua", R"("Not/A)Brand";v="8", "Chromium";v="126", "Google Chrome";v="126")"},
        {"sec-ch-ua-mobile", "?0"},
        {"sec-ch-ua-platform", R"("Windows")"},
        {"sec-ch-ua-platform-version", R"("10.0.0")"},
        {"sec-ch-ua-model", R"("")"},
        {"sec-ch-ua-full-version-list",
         R"("Not/A)Brand";v="8.0.0.0", "Chromium";v="126.0.6478.128", "Google Chrome";v="126.0.6478.128")"},
        {"sec-ch-prefers-color-scheme", "dark"},
        {"Upgrade-Insecure-Requests", "1"},
        {"viewport-width", "1920"},
        {"dpr", "1"},
        {"Accept-Language", "en"},
        {"Sec-Fetch-Site", "same-origin"},
        {"Cache-Control", "max-age=0"},
    };
}

void LUrlRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    // Built once, on the first request, and never destroyed, so a request arriving while the
    // program exits still finds the table.
    static const auto &table = *new const QList<QPair<QByteArray, QByteArray>>(headers());
    for (const auto &header : table)
        info.setHttpHeader(header.first, header.second);
}
