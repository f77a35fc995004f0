#include "tools/devserver/DevServerRoutes.h"

#include "tests/support/TestHttpServer.h"

#include "core/ClientConfigCipher.h"

#include <QBuffer>
#include <QColor>
#include <QDebug>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {
// The product's client configuration, enciphered as the API server sends it.
QByteArray clientConfiguration()
{
    const QJsonObject configuration{
        {QStringLiteral("argProductName"), QStringLiteral("Songvane")},
        {QStringLiteral("argPlatformNameWin"), QStringLiteral("win")},
        {QStringLiteral("argPlatformNameMac"), QStringLiteral("mac")},
    };
    const QJsonObject reply{
        {QStringLiteral("code"), QJsonObject{{QStringLiteral("error"), QStringLiteral("00000")},
                                             {QStringLiteral("msg"), QStringLiteral("success")}}},
        {QStringLiteral("data"), ClientConfigCipher::encipher(QString::fromUtf8(
                                     QJsonDocument(configuration).toJson(QJsonDocument::Compact)))},
    };
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// The advertisement data: one home-page item whose picture this server
// serves as well, at the address the request came to.
QByteArray advertisement(const HttpRequest &request)
{
    const QString picture = QStringLiteral("http://%1/backend/ad/home.png")
                                .arg(QString::fromLatin1(request.header("host")));
    const QJsonObject item{
        {QStringLiteral("Broadcasts"),
         QJsonArray{QJsonObject{
             {QStringLiteral("Picture"), picture},
             {QStringLiteral("Text"), QStringLiteral("Songvane")},
             {QStringLiteral("Behavior"), QJsonObject{{QStringLiteral("ClickType"), QStringLiteral("explorer")},
                                                     {QStringLiteral("Url"), QStringLiteral("http://127.0.0.1/")}}},
         }}},
        {QStringLiteral("BroadcastRect"),
         QJsonObject{{QStringLiteral("Bar"), QStringLiteral("Home")},
                     {QStringLiteral("Width"), QStringLiteral("match-parent")},
                     {QStringLiteral("Height"), QStringLiteral("60")},
                     {QStringLiteral("Pos"),
                      QJsonObject{{QStringLiteral("Direction"), QStringLiteral("LeftBottom")},
                                  {QStringLiteral("Point"), QJsonObject{{QStringLiteral("X"), 0}, {QStringLiteral("Y"), 0}}}}}}},
    };
    const QJsonObject reply{
        {QStringLiteral("code"), QJsonObject{{QStringLiteral("error"), QStringLiteral("00000")},
                                             {QStringLiteral("msg"), QStringLiteral("success")}}},
        {QStringLiteral("data"), QJsonArray{item}},
    };
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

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

// One page of the keyword search over titles and artists.
QJsonArray songsPage(const QJsonArray &catalogue, const QString &keyword, int page)
{
    const int pageSize = 20;
    QJsonArray found;
    if (keyword.trimmed().isEmpty() || page < 1)
        return found;
    for (const QJsonValue &value : catalogue) {
        const QJsonObject song = value.toObject();
        if (song.value(QStringLiteral("title")).toString().contains(keyword.trimmed(), Qt::CaseInsensitive)
            || anyContains(artistsOf(song), keyword.trimmed()))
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

void installDevServerRoutes(TestHttpServer &server)
{
    server.route("POST", QStringLiteral("/api/cliconf/songvane"), HttpResponse::json(clientConfiguration()));

    // Advertisement data: the brand's address is the backend base itself.
    server.route("GET", QStringLiteral("/backend"),
                 [](const HttpRequest &request) { return HttpResponse::json(advertisement(request)); });
    server.route("GET", QStringLiteral("/backend/ad/home.png"),
                 HttpResponse::text(200, advertisementPicture(), "image/png"));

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

    server.setFallback([](const HttpRequest &request) {
        qDebug().noquote() << "[devserver] no answer for" << request.method << request.target;
        return HttpResponse::json(R"({"code":{"error":"404","msg":"not found"},"data":{}})", 404);
    });
}
