#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Turning free text (pasted, typed, read from the clipboard or a page) into
// lists of links, and telling sites and kinds of pages apart by their links.
// Links are plain text: nothing is parsed into a URL or percent-decoded.
//
// Link lists taken from free text come back sorted (by UTF-16 code units,
// case-sensitively) and without duplicates, not in the order of the text.
// Separators of pasted text: the vertical bar, the comma, the semicolon, the
// full-width comma "，", the ideographic full stop "。" and comma "、" and
// white space; each function lists which of them it takes.

// One link: after trimming, no blank or line feed inside, and it begins (in
// any letter case) with "http://", "https://", "ftp://" or "www." followed by
// a word character.
bool is_url(QString text);
// Stricter form: the whole text is a scheme or "www.", a host of at least two
// dot-separated ASCII labels, and optionally a path or query.
bool is_url_v2(QString text);
// The text begins with a link (no trimming; more words may follow).
bool contains_url(QString text);

// The single-item links of pasted text (all separators). A link that the
// download library counts as a list or mixed link is not returned: the first
// of them, in the order of the text, goes to *firstListUrl when that is not
// null (which is left alone when there is none).
QStringList format_urls_text(QString text, QString *firstListUrl);
// The same text sorted three ways: mixed links (one item that also names a
// list) are appended to mixedUrls, which is not cleared; list links (the
// library's search lists, and TikTok tags, playlists and accounts and
// YouTube's history) go to listUrls, which is cleared first; both keep the
// text's order and its duplicates. The single-item links are returned.
QStringList format_urls_text(QString text, QStringList &listUrls, QStringList &mixedUrls);
// Every link in the text; separators "|", "," and white space.
QStringList format_urls_text_keepall(QString text);
// Every non-empty word; separators ";" and white space. No link test.
QStringList format_urls_array(QString text);

// The download library's answers: whether the link names a list of items
// (search results, a playlist), and whether it names one item inside a list.
// False for every link while no download library wrapper exists.
bool is_playlist_url(const QString &url);
bool is_playlist_video_url(const QString &url);

// Where the two answers above come from: the download library, which lives
// above this folder; start-up hands the questions over once the library's
// wrapper exists, before any other thread asks. A question not handed over
// answers false.
struct LinkLibraryQuestions
{
    std::function<bool(const QString &url)> isPlaylistUrl;
    std::function<bool(const QString &url)> isPlaylistVideoUrl;
};
void set_link_library_questions(const LinkLibraryQuestions &questions);

// The public web domains and hosts of the sites the application tells
// apart by their links: the one table of them, used by every test below and
// by the search marker rule.
enum class SiteHost {
    YouTubeDomain,    // "youtube.com"
    YouTubeHost,      // "www.youtube.com"
    YouTubeShortHost, // "youtu.be"
    TikTokDomain,     // "tiktok.com"
    InstagramDomain,  // "instagram.com"
    InstagramHost,    // "www.instagram.com"
    // The sites of the keyword search and its site detection.
    YouTubeMusicHost, // "music.youtube.com"
    TikTokHost,       // "www.tiktok.com"
    FourSharedDomain, // "4shared.com"
    FourSharedHost,   // "www.4shared.com"
    ArchiveHost,      // "archive.org", also its domain
    SoundCloudHost,   // "soundcloud.com", also its domain
    JamendoDomain,    // "jamendo.com"
    JamendoHost,      // "www.jamendo.com"
    PornhubDomain,    // "pornhub.com"
    PornhubHost,      // "www.pornhub.com"
    XVideosDomain,    // "xvideos.com"
    XVideosHost,      // "www.xvideos.com"
    XHamsterHost,     // "xhamster.com", also its domain
    XnxxHost,         // "www.xnxx.com"
    YouPornDomain,    // "youporn.com"
    YouPornHost,      // "www.youporn.com"
    RedTubeDomain,    // "redtube.com"
    RedTubeHost,      // "www.redtube.com"
    // The other live-streaming sites of the live-download test.
    FacebookDomain,   // "facebook.com"
    TwitchDomain,     // "twitch.tv"
    ChaturbateDomain, // "chaturbate.com"
    // The sites the cookie store's log-in replay tells apart: a log-in on
    // Google's pages counts for YouTube, Mixcloud's pages never replay.
    GoogleDomain,     // "google.com"
    MixcloudDomain,   // "mixcloud.com"
};
QLatin1String site_host(SiteHost host);

// The marker appended to a link the download library is to search as a
// list rather than parse as one item.
QLatin1String search_marker();
// The marker appended to a link of one clip inside a playlist when the
// whole playlist is wanted: the link then travels as a list link.
QLatin1String whole_list_marker();
// Whether a list link is searched with the marker: Instagram links, and
// TikTok links of a photo post ("/photo"). Case-sensitive substrings.
bool needs_search_marker(const QString &url);

// Site and page-kind tests; all look anywhere in the link, case-sensitively.
bool is_hashtag_by_tiktok(const QString &url);
bool is_history_by_youtube(const QString &url);
bool is_playlist_by_tiktok(const QString &url);
bool is_account_by_tiktok(const QString &url);
bool is_search_by_tiktok(const QString &url);
bool is_instagram_url(const QString &url);
bool is_youtube_url(const QString &url);
// A copy of the link with every YouTube short-link host ("youtu.be")
// replaced by YouTube's main host, case-sensitively.
QString youtube_short_link_to_main_host(const QString &url);
// A copy of the text with every "youtu.be/" replaced by YouTube's watch page
// on its main host ("www.youtube.com/watch?v="), case-sensitively; a query
// of the short link goes on after the id with "&" ("youtu.be/ID?si=X"
// becomes "www.youtube.com/watch?v=ID&si=X").
QString youtube_short_link_to_watch_url(const QString &url);

// False for pages not worth handing to the parser: a site's home page, a
// language or region root, a site section, and search results filtered with
// "&sp=".
bool is_url_can_parse_local(QString url);

// The site's icon address ("https://host/favicon.ico"), or empty when the
// text is no link.
QString favicon_url(const QString &url);

// The link with the batch parser's parameters appended:
// link"quality*Q"type*T"subtitleLan*S"param*
QString make_batch_parse_param_for_url(const QString &url, const QString &quality,
                                       const QString &type, const QString &subtitleLanguage);
// The link without those parameters (everything before the first "\"quality").
QString remove_batch_parse_param_in_url(const QString &url);

// Whether the link names one of the live-streaming sites (YouTube,
// Facebook, TikTok, Twitch, Chaturbate) by its domain, case-sensitively.
bool is_live_stream_site_url(const QString &url);
// Whether a search result row may show the LIVE badge for the link: it
// names YouTube, Facebook, TikTok or Twitch by its domain, case-sensitively
// (the live-streaming sites above but Chaturbate).
bool is_live_badge_site_url(const QString &url);

// Search types that stand for an account or a channel.
bool is_account(QString searchType);
bool is_channel(QString searchType);
