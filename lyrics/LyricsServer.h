#pragma once

#include "lyrics/_SONG_INFO.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

class QNetworkReply;

// The lyrics server's protocol: the three read-only GET requests, the reply
// envelope and the fields the application reads. There is no client object:
// the lyrics match and the lyrics search each send through their own network
// manager and read the replies with these helpers.
//
//   "/songsMatch"  keyword, authorName, duration (ms)  -> "data": candidates
//   "/lyrics"      keyword (a candidate's "song_info")  -> "data": lyrics
//   "/songs"       keyword, page (from 1)               -> "data": song rows
//                  (keyword alone for the tag-metadata song lookup)
//
// Reply envelope: {"code": 200, "msg": "...", "data": ...}; only the number
// 200 is success. Reentrant; any thread.
namespace LyricsServer {

// Request URLs on Endpoints::Lyrics, with their query items in this order,
// UTF-8 and percent-encoded. "authorName=" is sent with an empty value when
// there is no artist.
QUrl songsMatchUrl(const QString &title, const QString &artist, const QString &duration);
QUrl lyricsUrl(const QString &songInfo);
QUrl songsUrl(const QString &keyword, int page);
// "/songs" with the keyword alone: the song lookup of the tag-metadata path.
QUrl songLookupUrl(const QString &keyword);

// Milliseconds of an "hh:mm:ss" text; 0 when it is empty or not a valid time.
int durationMs(const QString &hhmmss);

// True when the body is a JSON object whose "code" is the number 200; the
// object is stored through `envelope` (may be null) in any case.
bool readEnvelope(const QByteArray &body, QJsonObject *envelope);
// The same for a finished reply, which must also carry no network error
// (HTTP error statuses count as network errors). Reads the reply's bytes.
bool readReply(QNetworkReply *reply, QJsonObject *envelope);

// The "song_info" key of one "/songsMatch" candidate; empty for an element
// that is not an object or lacks the key.
QString candidateKey(const QJsonValue &candidate);

// "plainLyrics" and "syncedLyrics" of a "/lyrics" payload; empty when missing.
void readLyrics(const QJsonValue &data, QString *plainLyrics, QString *syncedLyrics);

// The song record of one "/songs" row. "id" is read from decimal text only
// (a JSON number gives 0); "duration" is milliseconds, kept as whole seconds.
_SONG_INFO songFromRow(const QJsonValue &row);

} // namespace LyricsServer
