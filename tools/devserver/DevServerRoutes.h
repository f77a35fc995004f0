#pragma once

#include <QJsonArray>

class TestHttpServer;

// Installs what the development server answers for each server the
// application talks to. Paths carry the server's prefix ("/api/...",
// "/analytics/..."), as the default endpoints do.
void installDevServerRoutes(TestHttpServer &server);

// The songs the development server's lyrics routes answer from, read from
// tools/devserver/lyrics_catalogue.json: per song "song_info", "id", "title",
// "full_title", "album", "artist" (array), "duration" (ms), "format duration",
// "plainLyrics" and "syncedLyrics". Tests compare against the same file.
QJsonArray devServerLyricsCatalogue();
