#pragma once

#include <QJsonObject>
#include <QString>

class TestHttpServer;

// A small video site for the download library to read instead of the real
// sites (the build's sites origin points here): under "/sites/<host>/..." it
// answers by the form of the path, whatever the host, with pages that the
// engine's generic reader understands:
//
//   /watch?v=ID, /shorts/ID, /clip/ID, /<user>/video/ID   a clip page (HTML5
//        video or audio with its formats, og: tags, subtitles); ID is a clip
//        of the catalogue or "sample-N" (1 to 500); with "&pace=slow" its
//        media come at 32 KiB/s, so that a download can be watched
//   /playlist?list=ID                           a list (an RSS feed)
//   /@name, /channel/ID, /c/name, /user/name    a channel or account (RSS)
//   /tag/WORD, /hashtag/WORD                    a tag (RSS)
//   /results?search_query=, /search?q=, /search/sounds?q=, /search/tracks?q=,
//   /search/video?q=, /search/?query=, /search.php?query=, /web/q?query=,
//   /video/search?search=, /?k=, /?search=, /search/WORDS
//                                               search pages (RSS)
//   /live/ID                                    a live page whose HLS
//        playlist never ends; /stream/ID one whose playlist ends
//   /media/FILE, /thumb/ID.jpg, /subtitles/ID.LANG.vtt   what the pages name
//   /favicon.ico                                the site's icon
//
// and "/sites/suggest?q=" the suggestions of the search boxes. Clips may
// want a log-in (the cookie "SID" opens them), be private or removed. The
// titles come from tools/devserver/sample_site_catalogue.json; the media
// are made with ffmpeg at build time (tools/devserver/make-sample-media).
void installSampleSiteRoutes(TestHttpServer &server);

// The catalogue: "channel", "clips" (id, title, kind video/silent/audio,
// access login/private/removed, published, views, description, subtitles),
// "playlists" (id, title, clips or generated count), "live", "streams".
QJsonObject sampleSiteCatalogue();
