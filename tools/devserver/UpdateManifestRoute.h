/*
 * Turns the chosen update kind into one fixed HTTP answer for the client's update check.
 * parseDevServerUpdateManifest maps the command-line word to the enum in DevServerOptions,
 * devServerUpdateManifest builds the body from it and from the application's own version, and
 * installUpdateManifestRoute registers the result. The body is made once, at installation, so the
 * options have to be final by then: changing them afterwards does not reach the route.
 */
#pragma once

// The development server's update manifest, at the address the client
// configuration's "upgradeJsonMac" names. Kept apart from the other routes:
// DevServerRoutes.cpp installs it, main.cpp reads its options.

#include "core/AppInfo.h"
#include "core/Endpoints.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

// The path of the manifest on this server.
inline QString devServerUpdateManifestPath()
{
    return QLatin1Char('/') + Endpoints::prefix(Endpoints::Update)
           + QStringLiteral("/download-software/updates/Songvane-mac.json");
}

// The running version with its last part one higher ("3.2.1" gives "3.2.2").
inline QString devServerNewerVersion()
{
    QStringList parts = AppInfo::Instance()->appVersion().split(QLatin1Char('.'));
    // The last part is counted up as a number, not as text, so "3.2.9" gives "3.2.10". A last part
    // that is not a number reads as 0 and becomes 1. split() keeps empty parts, so the list has at
    // least one entry and last() is valid even for an empty version.
    parts.last() = QString::number(parts.last().toInt() + 1);
    return parts.join(QLatin1Char('.'));
}

// The option's words: "up-to-date", "optional", "required", "broken",
// "missing". False for any other word.
inline bool parseDevServerUpdateManifest(const QString &word, DevServerOptions::UpdateManifest *manifest)
{
    using M = DevServerOptions::UpdateManifest;
    static const QList<QPair<QString, M>> words{
        {QStringLiteral("up-to-date"), M::UpToDate}, {QStringLiteral("optional"), M::Optional},
        {QStringLiteral("required"), M::Required},   {QStringLiteral("broken"), M::Broken},
        {QStringLiteral("missing"), M::Missing},
    };
    for (const auto &entry : words) {
        // The match is exact, case included: "Optional" is refused.
        if (entry.first == word) {
            *manifest = entry.second;
            return true;
        }
    }
    // *manifest has not been written to here, so the caller keeps the value it had.
    return false;
}

// The manifest's body as the options ask for it (empty for "missing").
inline QByteArray devServerUpdateManifest(const DevServerOptions &options)
{
    using M = DevServerOptions::UpdateManifest;
    if (options.updateManifest == M::Missing)
        return QByteArray();
    // The text stops inside the word false and has no closing brace, so a JSON parser rejects it.
    // It is still served with status 200 as application/json, and it returns before osVersion
    // could be added.
    if (options.updateManifest == M::Broken)
        return "{\"version\": \"" + devServerNewerVersion().toUtf8() + "\", \"forceUpdate\": fal";
    QJsonObject manifest;
    if (options.updateManifest == M::UpToDate) {
        manifest.insert(QStringLiteral("version"), AppInfo::Instance()->appVersion());
        manifest.insert(QStringLiteral("date"), AppInfo::Instance()->appUpgradeDate());
        manifest.insert(QStringLiteral("remark"), QString());
        manifest.insert(QStringLiteral("forceUpdate"), false);
    } else {
        const bool required = options.updateManifest == M::Required;
        manifest.insert(QStringLiteral("version"), devServerNewerVersion());
        manifest.insert(QStringLiteral("date"), QStringLiteral("2025/09/01"));
        manifest.insert(QStringLiteral("remark"),
                        required ? QStringLiteral("<p>This update is required.</p>"
                                                  "<ul><li>Fixes a problem that stopped lyrics from being saved.</li>"
                                                  "<li>Downloads resume after a lost connection.</li></ul>")
                                 : QStringLiteral("<p>What's new:</p>"
                                                  "<ul><li>Faster lyrics matching for large folders.</li>"
                                                  "<li>The player remembers its volume.</li>"
                                                  "<li>Smaller fixes.</li></ul>"));
        manifest.insert(QStringLiteral("forceUpdate"), required);
    }
    // Without a version the key is left out altogether rather than sent empty.
    if (!options.updateOsVersion.isEmpty())
        manifest.insert(QStringLiteral("osVersion"), options.updateOsVersion);
    return QJsonDocument(manifest).toJson(QJsonDocument::Indented);
}

inline void installUpdateManifestRoute(TestHttpServer &server, const DevServerOptions &options)
{
    const QByteArray body = devServerUpdateManifest(options);
    // The body is empty in this case; the path is still registered, with a 404 of its own.
    if (options.updateManifest == DevServerOptions::UpdateManifest::Missing) {
        server.route("GET", devServerUpdateManifestPath(),
                     HttpResponse::text(404, QByteArrayLiteral("not found")));
        return;
    }
    server.route("GET", devServerUpdateManifestPath(), HttpResponse::text(200, body, "application/json"));
}
