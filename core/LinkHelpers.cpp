/*
 * Sorts links by plain substring and prefix tests. Text is first cut into words by splitWords,
 * each word is put to is_url, and the playlist and page-kind tests then decide which list it
 * joins; sortedUnique orders the single links at the end. Site names come from site_host, so the
 * tests share one spelling of each. The two playlist answers come from functions stored by
 * set_link_library_questions, the only state here that changes, and without them such links count
 * as single items unless a TikTok or YouTube test claims them.
 */
#include "core/LinkHelpers.h"

#include <QRegularExpression>

#include <algorithm>

QLatin1String site_host(SiteHost host)
{
    // There is no default label, so a compiler can warn when a new enumerator has no case here.
    switch (host) {
    case SiteHost::YouTubeDomain:
        return QLatin1String("youtube.com");
    case SiteHost::YouTubeHost:
        return QLatin1String("www.youtube.com");
    case SiteHost::YouTubeShortHost:
        return QLatin1String("youtu.be");
    case SiteHost::TikTokDomain:
        return QLatin1String("tiktok.com");
    case SiteHost::InstagramDomain:
        return QLatin1String("instagram.com");
    case SiteHost::InstagramHost:
        return QLatin1String("www.instagram.com");
    case SiteHost::YouTubeMusicHost:
        return QLatin1String("music.youtube.com");
    case SiteHost::TikTokHost:
        return QLatin1String("www.tiktok.com");
    case SiteHost::FourSharedDomain:
        return QLatin1String("4shared.com");
    case SiteHost::FourSharedHost:
        return QLatin1String("www.4shared.com");
    case SiteHost::ArchiveHost:
        return QLatin1String("archive.org");
    case SiteHost::SoundCloudHost:
        return QLatin1String("soundcloud.com");
    case SiteHost::JamendoDomain:
        return QLatin1String("jamendo.com");
    case SiteHost::JamendoHost:
        return QLatin1String("www.jamendo.com");
    case SiteHost::PornhubDomain:
        return QLatin1String("pornhub.com");
    case SiteHost::PornhubHost:
        return QLatin1String("www.pornhub.com");
    case SiteHost::XVideosDomain:
        return QLatin1String("xvideos.com");
    case SiteHost::XVideosHost:
        return QLatin1String("www.xvideos.com");
    case SiteHost::XHamsterHost:
        return QLatin1String("xhamster.com");
    case SiteHost::XnxxHost:
        return QLatin1String("www.xnxx.com");
    case SiteHost::YouPornDomain:
        return QLatin1String("youporn.com");
    case SiteHost::YouPornHost:
        return QLatin1String("www.youporn.com");
    case SiteHost::RedTubeDomain:
        return QLatin1String("redtube.com");
    case SiteHost::RedTubeHost:
        return QLatin1String("www.redtube.com");
    case SiteHost::FacebookDomain:
        return QLatin1String("facebook.com");
    case SiteHost::TwitchDomain:
        return QLatin1String("twitch.tv");
    case SiteHost::ChaturbateDomain:
        return QLatin1String("chaturbate.com");
    case SiteHost::GoogleDomain:
        return QLatin1String("google.com");
    case SiteHost::MixcloudDomain:
        return QLatin1String("mixcloud.com");
    }
    return QLatin1String("");
}

QLatin1String search_marker()
{
    return QLatin1String("&CorvantisSearch=1");
}

QLatin1String whole_list_marker()
{
    return QLatin1String("&CorvantisList=1");
}

bool needs_search_marker(const QString &url)
{
    return url.contains(site_host(SiteHost::InstagramDomain))
           || (url.contains(site_host(SiteHost::TikTokDomain)) && url.contains(QLatin1String("/photo")));
}

namespace {

const QLatin1String kTikTokDomain = site_host(SiteHost::TikTokDomain);
const QLatin1String kYouTubeDomain = site_host(SiteHost::YouTubeDomain);
const QLatin1String kYouTubeHost = site_host(SiteHost::YouTubeHost);
const QLatin1String kYouTubeShortHost = site_host(SiteHost::YouTubeShortHost);
const QLatin1String kInstagramHost = site_host(SiteHost::InstagramHost);

// Separators of pasted text besides white space.
const QString kTextSeparators = QStringLiteral("|,;\uFF0C\u3002\u3001");
const QString kKeepAllSeparators = QStringLiteral("|,");
const QString kArraySeparators = QStringLiteral(";");

// A word character in the sense of the classic Qt regular expressions: a
// letter, mark or digit of any script, or "_".
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_');
}

// The link test proper: a scheme or "www." in any letter case, then a word
// character. What follows does not matter.
bool beginsWithLink(const QString &text)
{
    static const QLatin1String prefixes[] = {
        QLatin1String("http://"), QLatin1String("https://"), QLatin1String("ftp://"),
        QLatin1String("www.")};
    for (const QLatin1String &prefix : prefixes) {
        if (text.size() > prefix.size() && text.startsWith(prefix, Qt::CaseInsensitive)
            && isWordChar(text.at(prefix.size())))
            return true;
    }
    return false;
}

// Splits at white space and at any of `separators`, dropping empty parts:
// the same words as replacing each separator by a blank, simplifying the
// white space and splitting at blanks, in one pass over the text.
QStringList splitWords(const QString &text, const QString &separators)
{
    QStringList words;
    const QChar *data = text.constData();
    const int size = text.size();
    int start = -1;
    // Runs one step past the last character so that a word at the very end is closed too. With "a,
    // b", "a" is added at index 1, the blank at 2 finds no open word, "b" opens at 3 and is added
    // at 4, the size. The size test must stay first in the condition below, since it keeps that
    // last step from looking at a character.
    for (int i = 0; i <= size; ++i) {
        const bool boundary = i == size || data[i].isSpace() || separators.contains(data[i]);
        if (boundary) {
            if (start >= 0)
                words << text.mid(start, i - start);
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return words;
}

QStringList sortedUnique(QStringList list)
{
    // std::unique drops only neighbouring duplicates, so the sort has to come first. The list is a
    // copy, and the caller's own order is untouched.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

// The domain immediately followed by `path`, anywhere in the link.
bool containsOn(const QString &url, QLatin1String domain, QLatin1String path)
{
    // Most links are of other sites: look for the domain alone first.
    return url.contains(domain) && url.contains(QString(domain) + path);
}

// Pages that are never worth parsing, matched at the end of a link with one
// trailing character (usually "/") allowed.
const QStringList &notParsedEndings()
{
    // Built once, at the first call, and shared by later calls.
    static const QStringList endings = [] {
        QStringList list{
            // top-level domains: a site's home page
            QStringLiteral(".com"), QStringLiteral(".net"), QStringLiteral(".cc"),
            QStringLiteral(".org"), QStringLiteral(".gov"), QStringLiteral(".edu"),
            QStringLiteral(".biz"), QStringLiteral(".xyz"), QStringLiteral(".top"),
            QStringLiteral(".tv"), QStringLiteral(".fm"), QStringLiteral(".at"),
            QStringLiteral(".io"), QStringLiteral(".ai"), QStringLiteral(".to"),
            QStringLiteral(".tube"), QStringLiteral(".cn"), QStringLiteral(".ru"),
            QStringLiteral(".de"), QStringLiteral(".it"), QStringLiteral(".fr"),
            QStringLiteral(".us"), QStringLiteral(".uk"), QStringLiteral(".jp"),
            // language and region roots
            QStringLiteral("/cn"), QStringLiteral("/en"), QStringLiteral("/jp"),
            QStringLiteral("/hk"), QStringLiteral("/sg"), QStringLiteral("/au"),
            QStringLiteral("/fr"), QStringLiteral("/de"), QStringLiteral("/ru"),
            QStringLiteral("/it"), QStringLiteral("/br"), QStringLiteral("/pt"),
            QStringLiteral("/pl"), QStringLiteral("/ko"),
            // site sections
            QStringLiteral("/explore"), QStringLiteral("/foryou"), QStringLiteral("/gaming"),
            QStringLiteral("/start"), QStringLiteral("/upload"), QStringLiteral("/account"),
            QStringLiteral("/about"), QStringLiteral("/friends"), QStringLiteral("/messages"),
            QStringLiteral("/feedback"), QStringLiteral("/following"),
            QStringLiteral("index.html")};
        // The pages of our own channel, which hold nothing to download.
        const QString channel = QStringLiteral("user/songvane");
        list << channel << channel + QStringLiteral("/videos")
             << channel + QStringLiteral("/playlists") << channel + QStringLiteral("/community")
             << channel + QStringLiteral("/channels");
        list << kTikTokDomain + QStringLiteral("/foryou");
        return list;
    }();
    return endings;
}

bool endsWithAllowingOneMore(const QString &url, const QString &ending)
{
    const int n = ending.size();
    const int size = url.size();
    if (size < n)
        return false;
    if (QStringRef(&url, size - n, n).compare(ending, Qt::CaseInsensitive) == 0)
        return true;
    return size > n
           && QStringRef(&url, size - n - 1, n).compare(ending, Qt::CaseInsensitive) == 0;
}

} // namespace

bool is_url(QString text)
{
    // Trimming must precede the blank test, or a link copied with its line feed would be refused.
    text = text.trimmed();
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char(' ')))
        return false;
    return beginsWithLink(text);
}

bool is_url_v2(QString text)
{
    text = text.trimmed();
    if (text.isEmpty() || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char(' ')))
        return false;
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(
            "((http|https|ftp)://|www\\.)[a-zA-Z0-9\\-]+(\\.[a-zA-Z0-9\\-]+)+([/?].*)?")),
        QRegularExpression::CaseInsensitiveOption
            | QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(text).hasMatch();
}

bool contains_url(QString text)
{
    return beginsWithLink(text);
}

QStringList format_urls_text(QString text, QString *firstListUrl)
{
    QStringList links;
    bool listSeen = false;
    for (const QString &word : splitWords(text, kTextSeparators)) {
        if (!is_url(word))
            continue;
        // Later list links are dropped as well: only the first one is reported, and none of them
        // reaches the returned links.
        if (is_playlist_url(word) || is_playlist_video_url(word)) {
            if (!listSeen && firstListUrl)
                *firstListUrl = word;
            listSeen = true;
        } else {
            links << word;
        }
    }
    return sortedUnique(links);
}

QStringList format_urls_text(QString text, QStringList &listUrls, QStringList &mixedUrls)
{
    listUrls.clear();
    QStringList links;
    for (const QString &word : splitWords(text, kTextSeparators)) {
        if (!is_url(word))
            continue;
        // Asked before the list tests, so a link for which the library answers yes to both
        // questions counts as mixed and not as a list.
        if (is_playlist_video_url(word))
            mixedUrls << word;
        else if (is_playlist_url(word) || is_hashtag_by_tiktok(word)
                 || is_history_by_youtube(word) || is_playlist_by_tiktok(word)
                 || is_account_by_tiktok(word))
            listUrls << word;
        else
            links << word;
    }
    return sortedUnique(links);
}

QStringList format_urls_text_keepall(QString text)
{
    // No playlist question is asked here, so list and mixed links are returned among the single
    // ones.
    QStringList links;
    for (const QString &word : splitWords(text, kKeepAllSeparators)) {
        if (is_url(word))
            links << word;
    }
    return sortedUnique(links);
}

QStringList format_urls_array(QString text)
{
    return sortedUnique(splitWords(text, kArraySeparators));
}

namespace {
LinkLibraryQuestions &linkLibraryQuestions()
{
    // Created at the first call, so it exists even if another file's static initialisation asks a
    // question early.
    static LinkLibraryQuestions questions;
    return questions;
}
} // namespace

void set_link_library_questions(const LinkLibraryQuestions &questions)
{
    // Replaces both functions together: a member left empty in the new pair also removes the one
    // set before.
    linkLibraryQuestions() = questions;
}

bool is_playlist_url(const QString &url)
{
    const auto &ask = linkLibraryQuestions().isPlaylistUrl;
    // An empty std::function tests false; calling it would throw, hence the check before the call.
    return ask && ask(url);
}

bool is_playlist_video_url(const QString &url)
{
    const auto &ask = linkLibraryQuestions().isPlaylistVideoUrl;
    return ask && ask(url);
}

bool is_hashtag_by_tiktok(const QString &url)
{
    // The tag path must directly follow the domain: "tiktok.com/tag/cats" matches,
    // "tiktok.com/en/tag/cats" does not.
    return containsOn(url, kTikTokDomain, QLatin1String("/tag/"));
}

bool is_history_by_youtube(const QString &url)
{
    if (!url.contains(kYouTubeDomain))
        return false;
    // The last path segment, without anything after it.
    const int slash = url.lastIndexOf(QLatin1Char('/'));
    return QStringRef(&url).mid(slash + 1) == QLatin1String("history");
}

bool is_playlist_by_tiktok(const QString &url)
{
    return is_url(url) && containsOn(url, kTikTokDomain, QLatin1String("/"))
           && url.contains(QLatin1String("/playlist"));
}

bool is_account_by_tiktok(const QString &url)
{
    return is_url(url) && containsOn(url, kTikTokDomain, QLatin1String("/@"))
           && !url.contains(QLatin1String("/video/"));
}

bool is_search_by_tiktok(const QString &url)
{
    return containsOn(url, kTikTokDomain, QLatin1String("/search"))
           && url.contains(QLatin1String("q="));
}

bool is_instagram_url(const QString &url)
{
    return url.contains(kInstagramHost);
}

bool is_youtube_url(const QString &url)
{
    // Links on "youtu.be" or "music.youtube.com" are false here; a short link passes once
    // youtube_short_link_to_main_host has rewritten it.
    return url.contains(kYouTubeHost);
}

QString youtube_short_link_to_main_host(const QString &url)
{
    QString rewritten = url;
    rewritten.replace(kYouTubeShortHost, kYouTubeHost, Qt::CaseSensitive);
    return rewritten;
}

QString youtube_short_link_to_watch_url(const QString &url)
{
    const QString shortPrefix = QString(kYouTubeShortHost) + QLatin1Char('/');
    const QString watchPrefix = QString(kYouTubeHost) + QLatin1String("/watch?v=");
    QString rewritten;
    int pos = 0;
    // Each round copies the text before a short link, then the watch prefix, then the link's rest.
    // For "a youtu.be/A?t=5 b" the link is found at 2, its id starts at 11 and its rest ends at
    // 16; "A?t=5" turns into "A&t=5", and " b" is added after the loop. Since `pos` moves past the
    // prefix each time, the loop ends.
    for (;;) {
        const int at = url.indexOf(shortPrefix, pos, Qt::CaseSensitive);
        if (at < 0)
            break;
        rewritten += url.midRef(pos, at - pos);
        rewritten += watchPrefix;
        // The rest of this link: up to white space or the next short link.
        const int idStart = at + shortPrefix.size();
        // Two short links may stand together without white space; stopping at the next one leaves
        // it for the following round, which gives it its own watch prefix.
        const int next = url.indexOf(shortPrefix, idStart, Qt::CaseSensitive);
        int end = idStart;
        while (end < url.size() && !url.at(end).isSpace() && (next < 0 || end < next))
            ++end;
        QString rest = url.mid(idStart, end - idStart);
        // The id now sits in the watch page's query: the short link's own
        // query goes on after it with "&", not with a second "?".
        const int query = rest.indexOf(QLatin1Char('?'));
        // A "?" behind "#" belongs to the fragment and stays as it is, so "A#b?c" is not changed.
        const int fragment = rest.indexOf(QLatin1Char('#'));
        if (query >= 0 && (fragment < 0 || query < fragment))
            rest[query] = QLatin1Char('&');
        rewritten += rest;
        pos = end;
    }
    rewritten += url.midRef(pos);
    return rewritten;
}

bool is_url_can_parse_local(QString url)
{
    // Both parts are needed: a results page without "&sp=" goes on to the endings test. These
    // comparisons ignore letter case, as the endings do.
    if (url.contains(kYouTubeDomain + QLatin1String("/results"), Qt::CaseInsensitive)
        && url.contains(QLatin1String("&sp="), Qt::CaseInsensitive))
        return false;
    const QStringList &endings = notParsedEndings();
    return std::none_of(endings.begin(), endings.end(), [&url](const QString &ending) {
        return endsWithAllowingOneMore(url, ending);
    });
}

QString favicon_url(const QString &url)
{
    if (!is_url(url))
        return QString();
    // The first "/" after the scheme's "//" ends the host.
    const int slash = url.indexOf(QLatin1Char('/'), 8);
    return (slash < 0 ? url : url.left(slash)) + QLatin1String("/favicon.ico");
}

QString make_batch_parse_param_for_url(const QString &url, const QString &quality,
                                       const QString &type, const QString &subtitleLanguage)
{
    // Plain concatenation: a link often holds "%2F" or "%3A", which a chain
    // of QString::arg calls would take for place markers and overwrite.
    return url + QLatin1String("\"quality*") + quality + QLatin1String("\"type*") + type
           + QLatin1String("\"subtitleLan*") + subtitleLanguage + QLatin1String("\"param*");
}

QString remove_batch_parse_param_in_url(const QString &url)
{
    // Undoes make_batch_parse_param_for_url. Cutting at the first marker also removes parameters
    // that were appended twice, and a link without them comes back unchanged.
    const int at = url.indexOf(QLatin1String("\"quality"));
    return at < 0 ? url : url.left(at);
}

bool is_account(QString searchType)
{
    // Whole names are compared, case-sensitively, so a new account type is not recognised until it
    // is added here.
    return searchType == QLatin1String("tiktok_account")
           || searchType == QLatin1String("tiktok_account_videos")
           || searchType == QLatin1String("tiktok_account_liked")
           || searchType == QLatin1String("tiktok_account_favorites");
}

bool is_channel(QString searchType)
{
    return searchType == QLatin1String("channel")
           || searchType == QLatin1String("yt_channel_videos")
           || searchType == QLatin1String("yt_channel_shorts")
           || searchType == QLatin1String("yt_channel_streams");
}

bool is_live_stream_site_url(const QString &url)
{
    // The domains also match subdomains such as "m.youtube.com", but "youtu.be" is not among them,
    // so a short link is false.
    for (SiteHost site : {SiteHost::YouTubeDomain, SiteHost::FacebookDomain, SiteHost::TikTokDomain,
                          SiteHost::TwitchDomain, SiteHost::ChaturbateDomain}) {
        if (url.contains(site_host(site)))
            return true;
    }
    return false;
}

bool is_live_badge_site_url(const QString &url)
{
    // This list is kept apart from the one in is_live_stream_site_url; a site added there gets no
    // badge until it is added here too.
    for (SiteHost site : {SiteHost::YouTubeDomain, SiteHost::FacebookDomain, SiteHost::TikTokDomain,
                          SiteHost::TwitchDomain}) {
        if (url.contains(site_host(site)))
            return true;
    }
    return false;
}
