#pragma once

#include <QString>

class QTimer;

// The catalogue source of the online tag-metadata search. For now it holds
// the process-wide access token of the catalogue's web API, obtained with the
// client-credentials grant at start-up and renewed 10 seconds before it
// expires.
//
// Token requests go to Endpoints::SpotifyAccounts + "/api/token". A failed
// request is repeated after 3000 ms, at most three times in the whole run
// (also after earlier successes); a failed renewal keeps the old token.
// GUI thread: requests, replies and timers all run in its event loop.
class SpotifySearchImpl
{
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
    static QTimer *retryTimer();
    static QTimer *renewalTimer();
};
