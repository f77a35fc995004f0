/*
 * Turns arguments into request URLs and reply bytes into plain values, keeping no state between
 * calls. The URL builders share one helper that joins the server's origin, a path and the query.
 * On the way back, readReply turns a network failure away and passes the body to readEnvelope; the
 * payload in that envelope, or one element of it, is what candidateKey, readLyrics and songFromRow
 * take. Those three report no errors: a missing or mistyped field just reads as empty or zero.
 */
#include "lyrics/LyricsServer.h"

#include "core/Endpoints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QStringList>
#include <QTime>
#include <QUrlQuery>

#include <cmath>
#include <limits>

namespace {

// The path is appended to the origin as it is, so it has to bring its own leading slash.
QUrl lyricsServerUrl(const char *path, const QUrlQuery &query)
{
    QUrl url(Endpoints::origin(Endpoints::Lyrics) + QLatin1String(path));
    url.setQuery(query);
    return url;
}

// A null text would drop the item's "="; the server expects the item always.
QString nonNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

namespace LyricsServer {

QUrl songsMatchUrl(const QString &title, const QString &artist, const QString &duration)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("keyword"), nonNull(title));
    query.addQueryItem(QStringLiteral("authorName"), nonNull(artist));
    // "00:03:25" is sent as 205000; an empty or unreadable time still sends the item, as 0.
    query.addQueryItem(QStringLiteral("duration"), QString::number(durationMs(duration)));
    return lyricsServerUrl("/songsMatch", query);
}

QUrl lyricsUrl(const QString &songInfo)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("keyword"), nonNull(songInfo));
    return lyricsServerUrl("/lyrics", query);
}

QUrl songsUrl(const QString &keyword, int page)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("keyword"), nonNull(keyword));
    query.addQueryItem(QStringLiteral("page"), QString::number(page));
    return lyricsServerUrl("/songs", query);
}

QUrl songLookupUrl(const QString &keyword)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("keyword"), nonNull(keyword));
    return lyricsServerUrl("/songs", query);
}

int durationMs(const QString &hhmmss)
{
    // QTime covers a single day, so "24:00:00" is invalid and gives 0.
    const QTime time = QTime::fromString(hhmmss, QStringLiteral("hh:mm:ss"));
    return time.isValid() ? time.msecsSinceStartOfDay() : 0;
}

bool readEnvelope(const QByteArray &body, QJsonObject *envelope)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject object = document.object();
    if (envelope)
        *envelope = object;
    // toInt() gives 0 for a value that is not a number, so the text "200" fails here, as does a
    // body that is not JSON.
    return document.isObject() && object.value(QLatin1String("code")).toInt() == 200;
}

bool readReply(QNetworkReply *reply, QJsonObject *envelope)
{
    const QByteArray body = reply->readAll();
    // A failed reply empties the envelope, so a caller that reuses its object does not see an
    // earlier reply's fields.
    if (reply->error() != QNetworkReply::NoError) {
        if (envelope)
            *envelope = QJsonObject();
        return false;
    }
    return readEnvelope(body, envelope);
}

QString candidateKey(const QJsonValue &candidate)
{
    return candidate.toObject().value(QLatin1String("song_info")).toString();
}

void readLyrics(const QJsonValue &data, QString *plainLyrics, QString *syncedLyrics)
{
    const QJsonObject lyrics = data.toObject();
    if (plainLyrics)
        *plainLyrics = lyrics.value(QLatin1String("plainLyrics")).toString();
    if (syncedLyrics)
        *syncedLyrics = lyrics.value(QLatin1String("syncedLyrics")).toString();
}

_SONG_INFO songFromRow(const QJsonValue &rowValue)
{
    const QJsonObject row = rowValue.toObject();
    _SONG_INFO song;
    song.id = row.value(QLatin1String("id")).toString().toInt();
    QStringList artists;
    // An element that is not a text still takes its place as an empty name: ["A", 5, "B"] becomes
    // "A, , B".
    for (const QJsonValue &artist : row.value(QLatin1String("artist")).toArray())
        artists << artist.toString();
    song.artists = artists.join(QLatin1String(", "));
    song.fullTitle = row.value(QLatin1String("full_title")).toString();
    song.album = row.value(QLatin1String("album")).toString();
    // Whole milliseconds only; anything else (a fraction, a text, a value
    // beyond the range of int) reads as 0.
    const double ms = row.value(QLatin1String("duration")).toDouble();
    // The range is checked before the cast, because converting a double that int cannot hold is
    // undefined. The division drops the rest: 215999 ms is kept as 215 s.
    if (std::isfinite(ms) && std::trunc(ms) == ms && std::fabs(ms) <= std::numeric_limits<int>::max())
        song.durationSec = int(ms) / 1000;
    song.songInfo = row.value(QLatin1String("song_info")).toString(QStringLiteral(""));
    return song;
}

} // namespace LyricsServer
