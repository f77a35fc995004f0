#pragma once

#include <QString>

// The one place that knows where every server lives. Defaults come from the
// build (see cmake/Endpoints.cmake); tests point them at their own server.
// Safe to read and write from any thread.
class Endpoints
{
public:
    enum Server {
        Api,             // client configuration, accounts, usage logs
        Backend,         // advertisement data, statistics, feedback, site lists
        Script,          // the application's own web pages
        Lyrics,          // lyrics search and match
        ProductSite,     // product web site pages
        Update,          // update manifest
        Download,        // installer downloads
        Analytics,       // measurement-protocol collector
        IpInfo,          // city of the public address
        PublicIp,        // public address echo
        MusicBrainz,
        SpotifyApi,
        SpotifyAccounts,
        AcoustId,
        CoverArt,
        Discogs,
        YouTubeMusic,
        Statistics,      // download statistics ("/batchDownloadRecord")
        External,        // the fixed public page the browser's side panel shows
        Sites,           // where the download library reads site pages; empty: the real sites
        MediaProxy,      // image and media proxy of the post previews (media address as the path)
        ServerCount
    };

    // Origin without trailing slash, e.g. "http://127.0.0.1:47800/api".
    static QString origin(Server server);
    static void setOrigin(Server server, const QString &origin);

    // Points every server at `base` + "/" + its development-server prefix
    // ("api", "lyrics", ...), the layout the development server and the
    // test server share.
    static void setAllOrigins(const QString &base);
    static QString prefix(Server server);

    // Back to the build-time defaults.
    static void reset();

    static int devServerPort();

    // The host name or address the network probe pings; fixed at build time.
    static QString pingHost();
};
