#include "tools/devserver/DevServerRoutes.h"
#include "tools/devserver/DevServerAccounts.h"

#include "tests/support/TestHttpServer.h"
#include "tools/devserver/FeedbackRoute.h"
#include "tools/devserver/InstallerRoute.h"
#include "tools/devserver/MediaRoutes.h"
#include "tools/devserver/SampleSiteRoutes.h"
#include "tools/devserver/UpdateManifestRoute.h"

#include "core/ClientConfigCipher.h"
#include "core/Endpoints.h"
#include "core/LinkHelpers.h"

#include <QBuffer>
#include <QColor>
#include <QDebug>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QPen>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QWebChannel>

#include <algorithm>

namespace {
QByteArray configurationReply(const QJsonObject &configuration)
{
    const QJsonObject reply{
        {QStringLiteral("code"), QJsonObject{{QStringLiteral("error"), QStringLiteral("00000")},
                                             {QStringLiteral("msg"), QStringLiteral("success")}}},
        {QStringLiteral("data"), ClientConfigCipher::encipher(QString::fromUtf8(
                                     QJsonDocument(configuration).toJson(QJsonDocument::Compact)))},
    };
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// "http://HOST/PREFIX": the origin of one server on this development server,
// at the address the request came to.
QString originOf(const HttpRequest &request, Endpoints::Server server)
{
    return QStringLiteral("http://%1/%2").arg(QString::fromLatin1(request.header("host")),
                                              Endpoints::prefix(server));
}

// The product's client configuration, enciphered as the API server sends it:
// account paths (below the API origin), pages on this server, a support
// address on a reserved domain and the brand's request arguments.
QByteArray clientConfiguration(const HttpRequest &request)
{
    const QString site = originOf(request, Endpoints::ProductSite);
    const QString download = originOf(request, Endpoints::Download);
    const QString update = originOf(request, Endpoints::Update);
    const QJsonObject configuration{
        {QStringLiteral("checkEmail"), QStringLiteral("/win/songvane/checkEmail")},
        {QStringLiteral("login"), QStringLiteral("/win/songvane/login")},
        {QStringLiteral("getUserInfo"), QStringLiteral("/win/songvane/getUserInfo")},
        {QStringLiteral("forgetPasswordEmail"), QStringLiteral("/win/songvane/password/email")},
        {QStringLiteral("setPassword"), QStringLiteral("/win/songvane/setPassword")},
        {QStringLiteral("changeEmail"), QStringLiteral("/win/songvane/changeEmail")},
        {QStringLiteral("resetPassword"), QStringLiteral("/win/songvane/reset")},
        {QStringLiteral("registerUser"), QStringLiteral("/win/songvane/register")},
        {QStringLiteral("downloadFileUrlWin"), download + QStringLiteral("/download-software/songvane-win.exe")},
        {QStringLiteral("downloadFileUrlMac"), download + QStringLiteral("/download-software/songvane-mac.dmg")},
        {QStringLiteral("downloadPageWin"), site + QStringLiteral("/download/lyric-finder-for-windows/")},
        {QStringLiteral("downloadPageMac"), site + QStringLiteral("/download/lyric-finder-for-mac/")},
        {QStringLiteral("productPage"), site + QStringLiteral("/lyric-finder/")},
        {QStringLiteral("helpUrl"), site + QStringLiteral("/guide/")},
        {QStringLiteral("argSite"), 18},
        {QStringLiteral("upgradeJsonWin"), update + QStringLiteral("/download-software/updates/Songvane-win.json")},
        {QStringLiteral("upgradeJsonMac"), update + QStringLiteral("/download-software/updates/Songvane-mac.json")},
        {QStringLiteral("supportEmail"), QStringLiteral("support@songvane.example.org")},
        {QStringLiteral("argProductName"), QStringLiteral("Songvane")},
        {QStringLiteral("argPlatformNameWin"), QStringLiteral("win")},
        {QStringLiteral("argPlatformNameMac"), QStringLiteral("mac")},
        {QStringLiteral("argPlatformWin"), 1},
        {QStringLiteral("argPlatformMac"), 2},
        {QStringLiteral("argProduct"), 1},
        {QStringLiteral("pageServer"), site + QStringLiteral("/lyric-finder")},
        {QStringLiteral("about"), QStringLiteral("/about-us/")},
    };
    return configurationReply(configuration);
}

// The tag-editor product's client configuration, with placeholder catalogue
// credentials of the right form.
QByteArray tagEditorConfiguration(const HttpRequest &request)
{
    const QString site = originOf(request, Endpoints::ProductSite);
    const QJsonObject configuration{
        {QStringLiteral("checkEmail"), QStringLiteral("/win/tagsmith/checkEmail")},
        {QStringLiteral("login"), QStringLiteral("/win/tagsmith/login")},
        {QStringLiteral("getUserInfo"), QStringLiteral("/win/tagsmith/getUserInfo")},
        {QStringLiteral("forgetPasswordEmail"), QStringLiteral("/win/tagsmith/password/email")},
        {QStringLiteral("setPassword"), QStringLiteral("/win/tagsmith/setPassword")},
        {QStringLiteral("changeEmail"), QStringLiteral("/win/tagsmith/changeEmail")},
        {QStringLiteral("resetPassword"), QStringLiteral("/win/tagsmith/reset")},
        {QStringLiteral("registerUser"), QStringLiteral("/win/tagsmith/register")},
        {QStringLiteral("downloadFileUrlMac"), originOf(request, Endpoints::Download)
                                                  + QStringLiteral("/download-software/tagsmith-mac.dmg")},
        {QStringLiteral("downloadPageMac"), site + QStringLiteral("/download/tagsmith-for-mac/")},
        {QStringLiteral("productPage"), site + QStringLiteral("/tagsmith/")},
        {QStringLiteral("helpUrl"), site + QStringLiteral("/guide/")},
        {QStringLiteral("argSite"), 19},
        {QStringLiteral("upgradeJsonMac"), originOf(request, Endpoints::Update)
                                              + QStringLiteral("/download-software/updates/Tagsmith-mac.json")},
        {QStringLiteral("argProductName"), QStringLiteral("Tagsmith")},
        {QStringLiteral("argPlatformNameMac"), QStringLiteral("mac")},
        {QStringLiteral("argPlatformMac"), 2},
        {QStringLiteral("argProduct"), 2},
        {QStringLiteral("supportEmail"), QStringLiteral("support@tagsmith.example.org")},
        {QStringLiteral("pageServer"), site + QStringLiteral("/tagsmith")},
        {QStringLiteral("about"), QStringLiteral("/about-us/")},
        {QStringLiteral("spotify_user"),
         QJsonArray{QJsonObject{{QStringLiteral("spotify_id"), QStringLiteral("00112233445566778899aabbccddeeff")},
                                {QStringLiteral("spotify_secret"), QStringLiteral("ffeeddccbbaa99887766554433221100")}}}},
        {QStringLiteral("acoustid_user"), QStringLiteral("devAcoustIdKey")},
    };
    return configurationReply(configuration);
}

// The catalogue's token service (client-credentials grant).
HttpResponse catalogueToken(const HttpRequest &request)
{
    if (!request.header("authorization").startsWith("Basic ")
        || request.body != QByteArrayLiteral("grant_type=client_credentials"))
        return HttpResponse::json(R"({"error":"invalid_request"})", 400);
    return HttpResponse::json(R"({"access_token":"devserver-access-token","token_type":"Bearer","expires_in":3600})");
}

// One element of the advertisement data.
QJsonObject advertisementItem(const QString &bar, const QString &picture, const QString &clickUrl,
                              const QString &height)
{
    return QJsonObject{
        {QStringLiteral("Broadcasts"),
         QJsonArray{QJsonObject{
             {QStringLiteral("Picture"), picture},
             {QStringLiteral("Text"), QStringLiteral("Songvane")},
             {QStringLiteral("Behavior"), QJsonObject{{QStringLiteral("ClickType"), QStringLiteral("explorer")},
                                                     {QStringLiteral("Url"), clickUrl}}},
         }}},
        {QStringLiteral("BroadcastRect"),
         QJsonObject{{QStringLiteral("Bar"), bar},
                     {QStringLiteral("Width"), QStringLiteral("match-parent")},
                     {QStringLiteral("Height"), height},
                     {QStringLiteral("Pos"),
                      QJsonObject{{QStringLiteral("Direction"), QStringLiteral("LeftBottom")},
                                  {QStringLiteral("Point"), QJsonObject{{QStringLiteral("X"), 0}, {QStringLiteral("Y"), 0}}}}}}},
    };
}

// The advertisement data: one home-page item whose picture this server
// serves as well, at the address the request came to; with the option, an
// "Exit" item whose click address is this server's exit page.
QByteArray advertisement(const HttpRequest &request, const DevServerOptions &options)
{
    const QString base = QStringLiteral("http://%1").arg(QString::fromLatin1(request.header("host")));
    QJsonArray items{advertisementItem(QStringLiteral("Home"), base + QStringLiteral("/backend/ad/home.png"),
                                       QStringLiteral("http://127.0.0.1/"), QStringLiteral("60"))};
    if (options.exitAdvertisement)
        items.append(advertisementItem(QStringLiteral("Exit"), QString(), base + QStringLiteral("/backend/ad/exit.html"),
                                       QStringLiteral("match-parent")));
    const QJsonObject reply{
        {QStringLiteral("code"), QJsonObject{{QStringLiteral("error"), QStringLiteral("00000")},
                                             {QStringLiteral("msg"), QStringLiteral("success")}}},
        {QStringLiteral("data"), items},
    };
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// The page behind the "Exit" item: shown over the window while the
// application quits, closed with the frame's close button.
const char kExitPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Songvane</title>
<style>body{margin:0;height:100vh;display:flex;align-items:center;justify-content:center;
background:rgba(0,0,0,0.55);font-family:sans-serif}
div{background:#fff;border-radius:8px;padding:32px 48px;text-align:center}
h1{font-size:22px;margin:0 0 12px}p{color:#555;margin:0}</style></head>
<body><div><h1>Thanks for using Songvane</h1>
<p>The development server's exit page. Close it with the button at the top right.</p></div></body></html>
)";

// The lyrics server's reply envelope.
HttpResponse lyricsReply(const QJsonValue &data, int code = 200, const QString &message = QStringLiteral("success"))
{
    const QJsonObject reply{{QStringLiteral("code"), code}, {QStringLiteral("msg"), message}, {QStringLiteral("data"), data}};
    return HttpResponse::json(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

// A query item as the client meant it: percent-decoded, "+" kept as a plus.
QString queryText(const HttpRequest &request, const QString &key)
{
    return request.query.queryItemValue(key, QUrl::FullyDecoded);
}

QStringList artistsOf(const QJsonObject &song)
{
    QStringList artists;
    for (const QJsonValue &artist : song.value(QStringLiteral("artist")).toArray())
        artists << artist.toString();
    return artists;
}

bool anyContains(const QStringList &texts, const QString &needle)
{
    for (const QString &text : texts) {
        if (text.contains(needle, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The song-match candidates: songs whose title holds the keyword, those whose
// artist also holds the given artist name first. The client reads only
// "song_info"; title and artist are there for whoever reads the log.
QJsonArray songsMatch(const QJsonArray &catalogue, const QString &keyword, const QString &artist)
{
    QJsonArray byArtist;
    QJsonArray others;
    if (keyword.trimmed().isEmpty())
        return byArtist;
    for (const QJsonValue &value : catalogue) {
        const QJsonObject song = value.toObject();
        if (!song.value(QStringLiteral("title")).toString().contains(keyword.trimmed(), Qt::CaseInsensitive))
            continue;
        const QJsonObject candidate{{QStringLiteral("song_info"), song.value(QStringLiteral("song_info"))},
                                    {QStringLiteral("title"), song.value(QStringLiteral("title"))},
                                    {QStringLiteral("artist"), song.value(QStringLiteral("artist"))}};
        if (!artist.trimmed().isEmpty() && anyContains(artistsOf(song), artist.trimmed()))
            byArtist.append(candidate);
        else
            others.append(candidate);
    }
    for (const QJsonValue &candidate : others)
        byArtist.append(candidate);
    return byArtist;
}

// Lower-case words of letters and digits.
QStringList wordsOf(const QString &text)
{
    QStringList words;
    QString word;
    for (const QChar c : text.toLower() + QLatin1Char(' ')) {
        if (c.isLetterOrNumber()) {
            word += c;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    return words;
}

// Whether the keyword search finds the song: its title or one of its
// artists holds the keyword, or every word of the keyword is a word of the
// title or the artists, letter case and punctuation aside (so "Title-Artist"
// and "Title - Artist" find their song).
bool keywordFinds(const QJsonObject &song, const QString &keyword)
{
    const QString title = song.value(QStringLiteral("title")).toString();
    const QStringList artists = artistsOf(song);
    if (title.contains(keyword, Qt::CaseInsensitive) || anyContains(artists, keyword))
        return true;
    const QStringList wanted = wordsOf(keyword);
    if (wanted.isEmpty())
        return false;
    const QStringList known = wordsOf(title + QLatin1Char(' ') + artists.join(QLatin1Char(' ')));
    return std::all_of(wanted.cbegin(), wanted.cend(), [&known](const QString &word) { return known.contains(word); });
}

// One page of the keyword search over titles and artists.
QJsonArray songsPage(const QJsonArray &catalogue, const QString &keyword, int page)
{
    const int pageSize = 20;
    QJsonArray found;
    if (keyword.trimmed().isEmpty() || page < 1)
        return found;
    for (const QJsonValue &value : catalogue) {
        const QJsonObject song = value.toObject();
        if (keywordFinds(song, keyword.trimmed()))
            found.append(song);
    }
    QJsonArray rows;
    for (int i = (page - 1) * pageSize; i < found.size() && i < page * pageSize; ++i) {
        QJsonObject row = found.at(i).toObject();
        row.remove(QStringLiteral("plainLyrics"));
        row.remove(QStringLiteral("syncedLyrics"));
        rows.append(row);
    }
    return rows;
}

QJsonValue lyricsOf(const QJsonArray &catalogue, const QString &songInfo)
{
    for (const QJsonValue &value : catalogue) {
        const QJsonObject song = value.toObject();
        if (!songInfo.isEmpty() && song.value(QStringLiteral("song_info")).toString() == songInfo)
            return QJsonObject{{QStringLiteral("plainLyrics"), song.value(QStringLiteral("plainLyrics"))},
                               {QStringLiteral("syncedLyrics"), song.value(QStringLiteral("syncedLyrics"))}};
    }
    return QJsonValue(QJsonValue::Undefined);
}

// True when the words differ by at most one letter changed, added or left out.
bool nearlySame(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    if (qAbs(a.size() - b.size()) > 1 || qMin(a.size(), b.size()) < 3)
        return false;
    int i = 0;
    while (i < a.size() && i < b.size() && a.at(i) == b.at(i))
        ++i;
    int ja = a.size() - 1;
    int jb = b.size() - 1;
    while (ja >= i && jb >= i && a.at(ja) == b.at(jb)) {
        --ja;
        --jb;
    }
    return ja - i < 1 && jb - i < 1;
}

// The catalogue web service's recording search: the catalogue's songs that
// share words with the query (a word one letter off counts), best first.
QJsonObject recordingSearch(const QJsonArray &catalogue, const QString &query, int limit)
{
    const QStringList wanted = wordsOf(query);
    QList<QPair<int, QJsonObject>> scored;
    for (const QJsonValue &value : catalogue) {
        const QJsonObject song = value.toObject();
        const QStringList known =
            wordsOf(song.value(QStringLiteral("title")).toString() + QLatin1Char(' ') + artistsOf(song).join(' '));
        int score = 0;
        for (const QString &word : wanted) {
            for (const QString &candidate : known) {
                if (nearlySame(word, candidate)) {
                    ++score;
                    break;
                }
            }
        }
        if (score == 0)
            continue;
        QJsonArray credits;
        for (const QString &artist : artistsOf(song))
            credits.append(QJsonObject{{QStringLiteral("name"), artist}});
        scored.append({score, QJsonObject{{QStringLiteral("id"), QStringLiteral("rec-") + song.value(QStringLiteral("id")).toString()},
                                          {QStringLiteral("score"), 100 * score / qMax(1, wanted.size())},
                                          {QStringLiteral("title"), song.value(QStringLiteral("title"))},
                                          {QStringLiteral("artist-credit"), credits}}});
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const QPair<int, QJsonObject> &a, const QPair<int, QJsonObject> &b) { return a.first > b.first; });
    QJsonArray recordings;
    for (int i = 0; i < scored.size() && (limit <= 0 || i < limit); ++i)
        recordings.append(scored.at(i).second);
    return QJsonObject{{QStringLiteral("created"), QStringLiteral("2024-05-01T12:30:00.000Z")},
                       {QStringLiteral("count"), scored.size()},
                       {QStringLiteral("offset"), 0},
                       {QStringLiteral("recordings"), recordings}};
}

// The popular-sites grid's list: a few sites of the keyword search's site
// table, each with an icon this server serves at /backend/sites/<key>.png.
struct DevSite
{
    const char *key;
    const char *name;
    SiteHost host;
    QRgb colour;
};

const DevSite kDevSites[] = {
    {"video", "YouTube", SiteHost::YouTubeHost, 0xff1c8dfc},
    {"sound", "SoundCloud", SiteHost::SoundCloudHost, 0xff2bb3a3},
    {"jamendo", "Jamendo", SiteHost::JamendoHost, 0xff7b61d9},
    {"archive", "Internet Archive", SiteHost::ArchiveHost, 0xff5b6b7f},
    {"shared", "4shared", SiteHost::FourSharedHost, 0xff3fa34d},
    {"tiktok", "TikTok", SiteHost::TikTokHost, 0xffe08a1e},
    {"instagram", "Instagram", SiteHost::InstagramHost, 0xffd9487a},
};

// The list as the grid reads it: a "data" object whose members are
// interface languages, each an array of sites (name, address, icon).
QByteArray popularSites(const HttpRequest &request)
{
    const QString base = QStringLiteral("http://%1").arg(QString::fromLatin1(request.header("host")));
    QJsonArray sites;
    for (const DevSite &site : kDevSites)
        sites.append(QJsonObject{
            {QStringLiteral("name"), QLatin1String(site.name)},
            {QStringLiteral("url"), QStringLiteral("https://%1/").arg(site_host(site.host))},
            {QStringLiteral("icon"), base + QStringLiteral("/backend/sites/%1.png").arg(QLatin1String(site.key))},
        });
    const QJsonObject reply{
        {QStringLiteral("code"), QJsonObject{{QStringLiteral("error"), QStringLiteral("00000")},
                                             {QStringLiteral("msg"), QStringLiteral("success")}}},
        {QStringLiteral("data"), QJsonObject{{QStringLiteral("en"), sites}}},
    };
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// A site's icon, drawn here (the server has no fonts): a disc of its colour
// with a white ring and dot.
QByteArray siteIcon(QRgb colour)
{
    QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(colour));
        painter.drawEllipse(QRectF(2, 2, 76, 76));
        painter.setPen(QPen(Qt::white, 6));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(20, 20, 40, 40));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(33, 33, 14, 14));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray advertisementPicture()
{
    QImage image(320, 60, QImage::Format_RGB32);
    image.fill(QColor(0x2b, 0x6c, 0xb0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

QJsonArray devServerLyricsCatalogue()
{
    QFile file(QString::fromUtf8(SONGVANE_DEVSERVER_LYRICS_CATALOGUE));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "[devserver] cannot read the lyrics catalogue" << file.fileName();
        return QJsonArray();
    }
    return QJsonDocument::fromJson(file.readAll()).array();
}

namespace {
// The application's own web pages (the script server's "/script/download2/"
// and "/script/user2/", one page for both), Qt's web channel client they
// load, and the blank external page.
void installWebPageRoutes(TestHttpServer &server)
{
    QFile page(QString::fromUtf8(SONGVANE_DEVSERVER_WEB_CLIENT_PAGE));
    if (!page.open(QIODevice::ReadOnly))
        qWarning().noquote() << "[devserver] cannot read the web client page" << page.fileName();
    const HttpResponse clientPage = HttpResponse::text(200, page.readAll(), "text/html; charset=utf-8");
    server.route("GET", QStringLiteral("/script/download2/"), clientPage);
    server.route("GET", QStringLiteral("/script/user2/"), clientPage);

    // Keeps the channel library, which holds the client, in the executable.
    Q_UNUSED(QWebChannel::staticMetaObject.className())
    QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!client.open(QIODevice::ReadOnly))
        qWarning().noquote() << "[devserver] cannot read" << client.fileName();
    server.route("GET", QStringLiteral("/script/qwebchannel.js"),
                 HttpResponse::text(200, client.readAll(), "application/javascript; charset=utf-8"));

    server.route("GET", QStringLiteral("/external/"),
                 HttpResponse::text(200, "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title></title></head>"
                                         "<body></body></html>",
                                    "text/html; charset=utf-8"));
}
} // namespace

void installDevServerRoutes(TestHttpServer &server, const DevServerOptions &options)
{
    installWebPageRoutes(server);

    server.route("POST", QStringLiteral("/api/cliconf/songvane"),
                 [](const HttpRequest &request) { return HttpResponse::json(clientConfiguration(request)); });
    // The account server: log-in, user info and the e-mail check.
    installDevServerAccountRoutes(server);

    server.route("POST", QStringLiteral("/api/cliconf/tagsmith"),
                 [](const HttpRequest &request) { return HttpResponse::json(tagEditorConfiguration(request)); });
    server.route("POST", QStringLiteral("/spotifyaccounts/api/token"), catalogueToken);

    // The backend base itself is the brand's address of two answers: the
    // advertisement data, asked for with the service's arguments in the
    // query, and the popular-sites grid's list, asked for without any.
    server.route("GET", QStringLiteral("/backend"), [options](const HttpRequest &request) {
        if (request.query.isEmpty())
            return HttpResponse::json(popularSites(request));
        return HttpResponse::json(advertisement(request, options));
    });
    for (const DevSite &site : kDevSites)
        server.route("GET", QStringLiteral("/backend/sites/%1.png").arg(QLatin1String(site.key)),
                     HttpResponse::text(200, siteIcon(site.colour), "image/png"));
    // The backend base also takes the download record and the search log of
    // pasted links: this brand names no paths of their own for them.
    server.route("POST", QStringLiteral("/backend"), HttpResponse::json("{}"));
    // The issue report of a failed download.
    installFeedbackRoute(server);
    server.route("GET", QStringLiteral("/backend/ad/home.png"),
                 HttpResponse::text(200, advertisementPicture(), "image/png"));
    if (options.exitAdvertisement)
        server.route("GET", QStringLiteral("/backend/ad/exit.html"),
                     HttpResponse::text(200, QByteArray(kExitPage), "text/html; charset=utf-8"));

    // Download statistics of batch downloads: takes the JSON record.
    server.route("POST", QStringLiteral("/statistics/batchDownloadRecord"), HttpResponse::json("{}"));

    // Analytics collector: accepts everything, answers nothing.
    server.route("POST", QStringLiteral("/analytics/mp/collect"), HttpResponse::text(204, QByteArray()));
    // The analytics provider's home page, fetched once at start-up for its cookie.
    server.route("GET", QStringLiteral("/analytics/"),
                 HttpResponse::text(200, QByteArray()).withHeader("Set-Cookie", "NID=devserver; Path=/"));

    // IP information of the public address (city lookup for issue reports).
    server.route("GET", QStringLiteral("/ipinfo/json"), HttpResponse::json(R"({"ip":"127.0.0.1","city":"Springfield",)"
                                                                           R"("region":"Oregon","country":"US",)"
                                                                           R"("loc":"44.0462,-123.0220",)"
                                                                           R"("timezone":"America/Los_Angeles"})"));

    // The lyrics server, answering from the song catalogue.
    const QJsonArray catalogue = devServerLyricsCatalogue();
    server.route("GET", QStringLiteral("/lyrics/songsMatch"), [catalogue](const HttpRequest &request) {
        return lyricsReply(songsMatch(catalogue, queryText(request, QStringLiteral("keyword")),
                                      queryText(request, QStringLiteral("authorName"))));
    });
    server.route("GET", QStringLiteral("/lyrics/lyrics"), [catalogue](const HttpRequest &request) {
        const QJsonValue lyrics = lyricsOf(catalogue, queryText(request, QStringLiteral("keyword")));
        if (lyrics.isUndefined())
            return lyricsReply(QJsonObject(), 404, QStringLiteral("song not found"));
        return lyricsReply(lyrics);
    });
    server.route("GET", QStringLiteral("/lyrics/songs"), [catalogue](const HttpRequest &request) {
        return lyricsReply(songsPage(catalogue, queryText(request, QStringLiteral("keyword")),
                                     queryText(request, QStringLiteral("page")).toInt()));
    });

    // Usage logs of the lyrics side: accepted and written to the log.
    for (const QString &log : {QStringLiteral("searchLog"), QStringLiteral("importLog")}) {
        server.route("POST", QStringLiteral("/api/win/songvane/") + log, [log](const HttpRequest &request) {
            qDebug().noquote() << "[devserver]" << log << QString::fromUtf8(request.body);
            return HttpResponse::json(R"({"code":{"error":"00000","msg":"success"},"data":{}})");
        });
    }
    // The public-address echo.
    server.route("GET", QStringLiteral("/publicip"), [](const HttpRequest &request) {
        if (request.query.queryItemValue(QStringLiteral("format")) == QLatin1String("text"))
            return HttpResponse::text(200, "127.0.0.1");
        return HttpResponse::json(R"({"ip":"127.0.0.1"})");
    });
    // The catalogue web service's recording search: title suggestions.
    server.route("GET", QStringLiteral("/musicbrainz/ws/2/recording/"), [catalogue](const HttpRequest &request) {
        const QJsonObject found = recordingSearch(catalogue, queryText(request, QStringLiteral("query")),
                                                  queryText(request, QStringLiteral("limit")).toInt());
        return HttpResponse::json(QJsonDocument(found).toJson(QJsonDocument::Compact));
    });

    // The update manifest.
    installUpdateManifestRoute(server, options);
    // The installer the update windows download, and the download page.
    installInstallerRoutes(server);
    // Sample media to paste into the paste-link dialog.
    installMediaRoutes(server);

    // The sample video site the download library reads instead of real sites.
    installSampleSiteRoutes(server);

    server.setFallback([](const HttpRequest &request) {
        qDebug().noquote() << "[devserver] no answer for" << request.method << request.target;
        return HttpResponse::json(R"({"code":{"error":"404","msg":"not found"},"data":{}})", 404);
    });
}
