/*
 * Fills in tag metadata for one file through a chain of asynchronous requests, using an access
 * token shared by the whole process. Control runs from search() to onSearchResult(), through the
 * two genre replies to coverStep(); each handler starts the next request and adds to m_info. A bad
 * search reply ends the chain in fail(), while a bad genre reply only skips ahead to the cover.
 * getAlbumLabel() starts a separate chain that passes through onCountry(). On the static side,
 * getToken() posts a request whose reply arms the retry or the renewal timer, and both timers lead
 * back to getToken().
 */
#include "lyrics/metadata/SpotifySearchImpl.h"

#include "EndpointDefaults.h"
#include "core/CappedNetworkAccessManager.h"
#include "core/Endpoints.h"
#include "core/GAnalytics.h"
#include "core/QReplyTimeout.h"
#include "lyrics/metadata/ID3Matching.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

#include <limits>

QString SpotifySearchImpl::m_token;
QString SpotifySearchImpl::m_clientId;
QString SpotifySearchImpl::m_clientSecret;
int SpotifySearchImpl::m_retryCnt = 0;

namespace {
// Compared with m_retryCnt before each repeat: if every request fails, the first one and three
// repeats are sent, four in all.
const int kMaxRetries = 3;
int s_retryDelayMs = 3000;
int s_renewalIntervalMs = -1;
int s_renewalDelayCapMs = -1;

// The timer has no parent and belongs to the thread that creates it, so the first use must come
// from a thread with a running event loop. Calling start() on a timer already running restarts it,
// which is how a new delay replaces a pending one.
QTimer *singleShotTimer(void (*onTimeout)())
{
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, onTimeout);
    return timer;
}

// Repeats the last request with its own credentials. The arguments refer to the very members
// getToken() assigns, so those assignments are self-assignments and change nothing.
void retry()
{
    SpotifySearchImpl::getToken(SpotifySearchImpl::m_clientId, SpotifySearchImpl::m_clientSecret);
}

// Clears the recorded interval, since the renewal it described has now fired; a successful reply
// records the next one.
void renew()
{
    s_renewalIntervalMs = -1;
    SpotifySearchImpl::getToken(SpotifySearchImpl::builtInClientId(), SpotifySearchImpl::builtInClientSecret());
}
} // namespace

// One timer each, so that a second chain of renewals or retries can never
// start beside the first. Created on first use, never freed.
QTimer *SpotifySearchImpl::retryTimer()
{
    static QTimer *timer = singleShotTimer(retry);
    return timer;
}

QTimer *SpotifySearchImpl::renewalTimer()
{
    static QTimer *timer = singleShotTimer(renew);
    return timer;
}

QString SpotifySearchImpl::builtInClientId()
{
    return QString::fromLatin1(EndpointDefaults::kSpotifyClientId);
}

QString SpotifySearchImpl::builtInClientSecret()
{
    return QString::fromLatin1(EndpointDefaults::kSpotifyClientSecret);
}

void SpotifySearchImpl::getToken(const QString &clientId, const QString &clientSecret)
{
    // Kept before the request goes out, so that a repeat after a failure can send the same pair.
    m_clientId = clientId;
    m_clientSecret = clientSecret;

    // One for every token request (they come from the GUI thread), made on
    // first use and never freed: a request still out when the application
    // ends stays reachable through it.
    static CappedNetworkAccessManager *const manager = new CappedNetworkAccessManager;
    QNetworkRequest request(QUrl(Endpoints::origin(Endpoints::SpotifyAccounts) + QStringLiteral("/api/token")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // HTTP Basic authentication: the Base64 form of "id:secret", so "a" and "b" give "YTpi". The
    // two-argument arg() fills both places in one pass, so a "%2" inside the id is not replaced.
    request.setRawHeader("Authorization",
                         "Basic " + QStringLiteral("%1:%2").arg(clientId, clientSecret).toUtf8().toBase64());
    QNetworkReply *reply = manager->post(request, QByteArrayLiteral("grant_type=client_credentials"));
    new QReplyTimeout(reply, requestTimeoutMs());

    // The manager is the context object and is never freed, so the handler does not depend on a
    // search object being alive. deleteLater() acts only once control is back in the event loop,
    // which keeps the reply readable for the rest of the handler.
    QObject::connect(reply, &QNetworkReply::finished, manager, [reply] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            qDebug().noquote() << "[id3]" << " spotify token error:" << reply->errorString();
            // The counter goes up when a repeat is scheduled, not when it is sent. m_token is left
            // alone on this path, so searches go on with the token they had.
            if (m_retryCnt < kMaxRetries) {
                ++m_retryCnt;
                retryTimer()->start(s_retryDelayMs);
            }
            return;
        }
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        m_token = answer.value(QLatin1String("access_token")).toString();
        // A missing "expires_in" reads as 0, and a lifetime of 10 seconds or less arms no renewal.
        // 3600 seconds give 3600 × 1000 − 10000 = 3,590,000 ms. The product is formed in 64 bits
        // because from 2,147,494 seconds on the result no longer fits an int.
        const int expiresIn = answer.value(QLatin1String("expires_in")).toInt();
        if (expiresIn > 10) {
            // Renewed 10 seconds before the token expires; a lifetime too
            // long for a timer is renewed as late as a timer allows.
            const qint64 interval = qint64(expiresIn) * 1000 - 10000;
            s_renewalIntervalMs = int(qMin<qint64>(interval, std::numeric_limits<int>::max()));
            renewalTimer()->start(s_renewalDelayCapMs >= 0 ? qMin(s_renewalIntervalMs, s_renewalDelayCapMs)
                                                           : s_renewalIntervalMs);
        }
        qDebug().noquote() << "[id3]" << " token get sucess";
    });
}

void SpotifySearchImpl::setRetryDelayMs(int ms)
{
    s_retryDelayMs = ms;
}

int SpotifySearchImpl::renewalIntervalMs()
{
    // A single-shot timer is inactive once it has fired, so the stored interval counts only while
    // the timer runs. It is the uncapped value, not the time left.
    return renewalTimer()->isActive() ? s_renewalIntervalMs : -1;
}

void SpotifySearchImpl::setRenewalDelayCapMs(int ms)
{
    s_renewalDelayCapMs = ms;
}

bool SpotifySearchImpl::isRetryPending()
{
    return retryTimer()->isActive();
}

// The numbers repeat the initial values at the top of the file; change both together.
void SpotifySearchImpl::resetForTest()
{
    retryTimer()->stop();
    renewalTimer()->stop();
    m_token.clear();
    m_clientId.clear();
    m_clientSecret.clear();
    m_retryCnt = 0;
    s_retryDelayMs = 3000;
    s_renewalIntervalMs = -1;
    s_renewalDelayCapMs = -1;
}

// --- the search ---------------------------------------------------------------

SpotifySearchImpl::SpotifySearchImpl(ID3Info info, QObject *parent)
    : ISearchImpl(std::move(info), parent)
{
    // Closes the album chain: getMusicbrainzRecordingId(), called in onAlbumReply(), leads to
    // onCountry() through this signal.
    connect(this, &ISearchImpl::sMusicbrainzRecordingId, this, &SpotifySearchImpl::onCountry);
}

// Builds the query from whichever of title and artist is known: "A B" and "C" give
// "track:A%20B%20artist:C". The separating %20 belongs to the artist part, so a query with no
// title starts with it. With both empty the request is still sent, with an empty "q".
void SpotifySearchImpl::search()
{
    m_info.source = 0;

    QString text;
    if (!m_info.title.isEmpty())
        text += QStringLiteral("track:") + QString::fromLatin1(QUrl::toPercentEncoding(m_info.title));
    if (!m_info.artist.isEmpty())
        text += QStringLiteral("%20artist:") + QString::fromLatin1(QUrl::toPercentEncoding(m_info.artist));

    // The query text is already encoded; QUrlQuery keeps its percent signs.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("q"), text);
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("5"));
    query.addQueryItem(QStringLiteral("offset"), QStringLiteral("0"));
    query.addQueryItem(QStringLiteral("type"), QStringLiteral("track"));
    QUrl url(Endpoints::origin(Endpoints::SpotifyApi) + QStringLiteral("/v1/search"));
    url.setQuery(query);

    QNetworkRequest request(url);
    request.setRawHeader("Authorization", QStringLiteral("Bearer %1").arg(m_token).toUtf8());
    // A transfer that stalls this long is aborted by Qt, and finished() then arrives with an
    // error, so onSearchResult() ends the search with ResultRequestFailed.
    request.setTransferTimeout(kSearchTimeoutMs);
    freeReply();
    QNetworkReply *reply = get(request);
    connect(reply, &QNetworkReply::finished, this, &SpotifySearchImpl::onSearchResult);
}

// Sorts the reply into failure or candidates. A network error or valid JSON without "tracks" gives
// ResultRequestFailed; text that is not JSON, or an empty track list, gives ResultNoTrack.
void SpotifySearchImpl::onSearchResult()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    m_reply = reply;

    if (reply->error() != QNetworkReply::NoError) {
        qDebug().noquote() << "[id3 spotify search error:] order" << m_info.order << reply->errorString()
                           << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
        fail(ResultRequestFailed);
        return;
    }
    const QString text = QString::fromUtf8(bodyOf(reply));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        fail(ResultNoTrack);
        return;
    }
    // A JSON array at the top level also ends here, because object() is then empty.
    if (!document.object().contains(QLatin1String("tracks"))) {
        fail(ResultRequestFailed);
        return;
    }
    QList<ID3Info> candidates;
    parseJson(text, candidates);
    if (candidates.isEmpty()) {
        fail(ResultNoTrack);
        return;
    }

    // Matching needs the file's own title and artist, so it comes before they are overwritten. The
    // fields are copied one by one to leave the rest of m_info, such as its order, as it was. The
    // genre query then uses the catalogue's spelling.
    const ID3Info best = id3::matcheBestID3(m_info, candidates);
    m_info.title = best.title;
    m_info.album = best.album;
    m_info.artist = best.artist;
    m_info.cover = best.cover;
    m_info.date = best.date;
    m_info.genre = best.genre;
    m_info.trackMin = best.trackMin;
    m_info.trackMax = best.trackMax;
    m_info.catalogAlbumId = best.catalogAlbumId;
    m_info.discNumber = best.discNumber;
    m_info.isrc = best.isrc;
    m_info.result = ResultCandidate;
    getGenre();
}

// Appends without clearing the list. Missing fields raise no error: Qt's JSON getters return empty
// objects, empty strings or 0, so an absent track number becomes "0".
void SpotifySearchImpl::parseJson(QString text, QList<ID3Info> &list)
{
    const QJsonObject tracks =
        QJsonDocument::fromJson(text.toUtf8()).object().value(QLatin1String("tracks")).toObject();
    const QJsonArray items = tracks.value(QLatin1String("items")).toArray();
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        const QJsonObject album = item.value(QLatin1String("album")).toObject();
        ID3Info candidate;
        // at(0) on an empty array returns an undefined value, so an album without images gives an
        // empty cover address.
        candidate.cover = album.value(QLatin1String("images")).toArray().at(0).toObject()
                              .value(QLatin1String("url")).toString();
        candidate.title = item.value(QLatin1String("name")).toString();
        QStringList artists;
        for (const QJsonValue &artist : item.value(QLatin1String("artists")).toArray())
            artists << artist.toObject().value(QLatin1String("name")).toString();
        // Several artists become one text: "A" and "B" give "A, B".
        candidate.artist = artists.join(QStringLiteral(", "));
        candidate.album = album.value(QLatin1String("name")).toString();
        // Keeps the year alone: "2019-05-03" gives "2019", and a bare "2019" stays as it is.
        candidate.date = album.value(QLatin1String("release_date")).toString().left(4);
        candidate.trackMin = QString::number(item.value(QLatin1String("track_number")).toInt());
        candidate.trackMax = QString::number(album.value(QLatin1String("total_tracks")).toInt());
        candidate.discNumber = QString::number(item.value(QLatin1String("disc_number")).toInt());
        candidate.catalogAlbumId = album.value(QLatin1String("id")).toString();
        candidate.isrc = item.value(QLatin1String("external_ids")).toObject().value(QLatin1String("isrc")).toString();
        list.append(candidate);
    }
}

// The result and state are written before searchFinished() is emitted, so directly connected slots
// already see the final record.
void SpotifySearchImpl::fail(int result)
{
    m_info.result = result;
    m_info.state = StateFailed;
    freeReply();
    emit searchFinished();
    GAnalytics::instance()->sendEvent(QStringLiteral("id3_auto_match_failed"));
    qDebug().noquote() << "[id3]" << "search error: order" << m_info.order;
}

// Must run after the candidate was copied into m_info, whose title and artist make up the query.
// Both are filled in by a single arg() call, so a "%2" in the title is not taken for a
// placeholder.
void SpotifySearchImpl::getGenre()
{
    freeReply();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("query"),
                       QStringLiteral("recording:\"%1\" AND artist:\"%2\"").arg(m_info.title, m_info.artist));
    query.addQueryItem(QStringLiteral("fmt"), QStringLiteral("json"));
    QUrl url(Endpoints::origin(Endpoints::MusicBrainz) + QStringLiteral("/ws/2/recording/"));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", kCatalogueUserAgent);
    QNetworkReply *reply = get(request);
    connect(reply, &QNetworkReply::finished, this, &SpotifySearchImpl::onGenreSearchReply);
}

// Takes the id of the first recording found and looks that recording up. The id is copied out
// before freeReply() lets the search reply go. An error, an empty list or a missing id goes
// straight to the cover.
void SpotifySearchImpl::onGenreSearchReply()
{
    QNetworkReply *reply = m_reply;
    if (!reply || reply->error() != QNetworkReply::NoError) {
        coverStep();
        return;
    }
    const QJsonArray recordings = jsonOf(reply).object().value(QLatin1String("recordings")).toArray();
    if (recordings.isEmpty()) {
        coverStep();
        return;
    }
    const QString id = recordings.first().toObject().value(QLatin1String("id")).toString();
    freeReply();
    if (id.isEmpty()) {
        coverStep();
        return;
    }
    QNetworkReply *lookup = get(recordingLookup(id));
    connect(lookup, &QNetworkReply::finished, this, &SpotifySearchImpl::onGetGenre);
}

// Reads the genre from the first credited artist only. When none is found, the genre already in
// m_info stays.
void SpotifySearchImpl::onGetGenre()
{
    QNetworkReply *reply = m_reply;
    if (!reply || reply->error() != QNetworkReply::NoError) {
        coverStep();
        return;
    }
    bool ok = false;
    const QJsonDocument document = jsonOf(reply, &ok);
    if (!ok) {
        coverStep();
        return;
    }
    const QJsonArray credits = document.object().value(QLatin1String("artist-credit")).toArray();
    if (!credits.isEmpty()) {
        const QString genre = artistGenre(credits.first().toObject().value(QLatin1String("artist")).toObject());
        if (!genre.isEmpty())
            m_info.genre = genre;
    }
    coverStep();
}

// Where every path of the genre lookup ends. The reply is released first, so handlers must have
// read all they need from it before calling this.
void SpotifySearchImpl::coverStep()
{
    freeReply();
    converDownloader(m_info.cover);
}

void SpotifySearchImpl::getAlbumLabel(const QString &albumId)
{
    freeReply();
    QNetworkRequest request(QUrl(Endpoints::origin(Endpoints::SpotifyApi) + QStringLiteral("/v1/albums/%1").arg(albumId)));
    request.setRawHeader("Authorization", QStringLiteral("Bearer %1").arg(m_token).toUtf8());
    QNetworkReply *reply = get(request);
    connect(reply, &QNetworkReply::finished, this, &SpotifySearchImpl::onAlbumReply);
}

// The album data is optional: on an error the cover download follows at once if there is an
// address. Otherwise label and barcode are stored before the country lookup starts; a reply
// without "external_ids" leaves the barcode unchanged.
void SpotifySearchImpl::onAlbumReply()
{
    QNetworkReply *reply = m_reply;
    if (!reply || reply->error() != QNetworkReply::NoError) {
        if (!m_info.cover.isEmpty())
            converDownloader(m_info.cover);
        return;
    }
    const QJsonObject album = jsonOf(reply).object();
    m_info.label = album.value(QLatin1String("label")).toString();
    const QJsonObject externalIds = album.value(QLatin1String("external_ids")).toObject();
    if (!externalIds.isEmpty())
        m_info.barcode = externalIds.value(QLatin1String("upc")).toString();
    getMusicbrainzRecordingId(m_info.title, m_info.artist);
}

// A record without "country" sets an empty country, and the cover download still follows.
void SpotifySearchImpl::onCountry(const QString &recordId, const QJsonObject &dataObj)
{
    Q_UNUSED(recordId)
    freeReply();
    m_info.country = dataObj.value(QLatin1String("country")).toString();
    if (!m_info.cover.isEmpty())
        converDownloader(m_info.cover);
}
