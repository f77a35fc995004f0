#pragma once

#include <QJsonArray>
#include <QString>

class TestHttpServer;

// What the development server adds on request; each is off by default.
struct DevServerOptions
{
    // The advertisement answer also carries an "Exit" item whose click
    // address is a small page this server serves, so that the page shown
    // while the application quits can be tried.
    bool exitAdvertisement = false;

    // What the update manifest says: the running version (up to date), a
    // newer optional version with release notes, a newer required one, a
    // file that is not JSON, or no file (404).
    enum class UpdateManifest { UpToDate, Optional, Required, Broken, Missing };
    UpdateManifest updateManifest = UpdateManifest::UpToDate;
    // The manifest's least system version ("osVersion"); empty: none.
    QString updateOsVersion;
};

// Installs what the development server answers for each server the
// application talks to. Paths carry the server's prefix ("/api/...",
// "/analytics/..."), as the default endpoints do.
void installDevServerRoutes(TestHttpServer &server, const DevServerOptions &options = DevServerOptions());

// The songs the development server's lyrics routes answer from, read from
// tools/devserver/lyrics_catalogue.json: per song "song_info", "id", "title",
// "full_title", "album", "artist" (array), "duration" (ms), "format duration",
// "plainLyrics" and "syncedLyrics". Tests compare against the same file.
QJsonArray devServerLyricsCatalogue();
