#pragma once

#include "lyrics/metadata/ISearchImpl.h"

#include <QList>
#include <QString>

class QTimer;

// The catalogue-API source of the online tag-metadata search. It asks the
// catalogue for at most five tracks matching the file's title and artist,
// takes the candidate most like the file, asks the recording catalogue
// (Endpoints::MusicBrainz) for a genre, and ends with the base's cover
// download. Failures of the search request end it with result 1 (request
// failed, refused, "tracks" missing) or 2 (no JSON, no track), state 5.
//
// The class also holds the process-wide access token of the catalogue's web
// API, obtained with the client-credentials grant at start-up and renewed 10
// seconds before it expires. Token requests go to Endpoints::SpotifyAccounts
// + "/api/token". A failed request is repeated after 3000 ms, at most three
// times in the whole run (also after earlier successes); a failed renewal
// keeps the old token.
// GUI thread: requests, replies and timers all run in its event loop.
class SpotifySearchImpl : public ISearchImpl
{
    Q_OBJECT
public:
    // Result codes of the search request's failures; the candidate chosen
    // leaves 3 until the cover download replaces it.
    enum SpotifyResult {
        ResultRequestFailed = 1,
        ResultNoTrack = 2,
        ResultCandidate = 3,
    };

    explicit SpotifySearchImpl(ID3Info info, QObject *parent = nullptr);

    void search() override;

    // Appends one candidate record per track of a search reply.
    void parseJson(QString text, QList<ID3Info> &list);

    // Asks the recording catalogue for the genre of the record's title and
    // artist; the search goes on with the cover download whatever happens.
    void getGenre();

    // Looks the album up (label, UPC), then the release country through
    // getMusicbrainzRecordingId(); ends with the cover download when there
    // is a cover address.
    void getAlbumLabel(const QString &albumId);

    // The transfer time-out of the search request (2000 ms).
    static const int kSearchTimeoutMs = 2000;

public slots:
    void onSearchResult();
    void onGetGenre();

public:
    // Requests a new token; it arrives later in `m_token`. Renewals use the
    // built-in credentials.
    static void getToken(const QString &clientId, const QString &clientSecret);

    // The built-in client credentials (build-time settings).
    static QString builtInClientId();
    static QString builtInClientSecret();

    // The current access token, sent as "Bearer %1"; empty until one arrived.
    static QString m_token;
    // The credentials of the last token request.
    static QString m_clientId;
    static QString m_clientSecret;
    // Token requests repeated after failures so far; at most 3, never reset.
    static int m_retryCnt;

    // --- seams for tests ---------------------------------------------------
    // The delay before a failed request is repeated (3000 ms).
    static void setRetryDelayMs(int ms);
    // The interval the pending renewal was armed with, -1 when none is.
    static int renewalIntervalMs();
    // A pending renewal fires after at most this long (it still reports the
    // interval it was armed with); negative: no cap.
    static void setRenewalDelayCapMs(int ms);
    static bool isRetryPending();
    // Stops both timers and restores every start value.
    static void resetForTest();

private:
    void fail(int result);
    void coverStep();
    void onGenreSearchReply();
    void onAlbumReply();
    void onCountry(const QString &recordId, const QJsonObject &dataObj);

    static QTimer *retryTimer();
    static QTimer *renewalTimer();
};
