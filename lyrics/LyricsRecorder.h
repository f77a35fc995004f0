#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

// Usage logs on the API server: a search log after every lyrics search
// result and an import log after every import of audio files. Both are
// fire-and-forget JSON posts on a fresh connection each; the replies are
// never read, a log that cannot be sent is lost, and one that has not ended
// within its time limit (10000 ms) is aborted. Every log carries the
// machine's public address, fetched once per run by the first Instance()
// call. GUI thread.
class LyricsRecorder : public QObject
{
    Q_OBJECT
public:
    // Created on the first call (no lock), never freed. The first call waits
    // until the public address has been fetched (at most 5000 ms).
    static LyricsRecorder *Instance();

    // POSTs "/win/songvane/searchLog": the search id (0 for a search of the
    // search page, the audio file's id for one from the editor), the product,
    // the time (UTC, "2024-05-01T12:30:00Z"), the public address, the search
    // text as "url", the last "/songs" reply as "content", the system and the
    // application version; indented JSON.
    void searchLogLyrics(int searchId, const QString &replyText, const QString &keyword);

    // POSTs "/win/songvane/importLog": product, time, system, application
    // version and "files", one object per map; compact JSON.
    void importLogFiles(const QList<QMap<QString, QVariant>> &files);
    // The same in three steps, so that a log of thousands of files is put
    // together off the GUI thread: the fields but "files" (GUI thread), the
    // body with "files" (any thread), its POST.
    QJsonObject importLogHead() const;
    static QByteArray importLogBody(QJsonObject head, const QList<QMap<QString, QVariant>> &files);
    void postImportLog(const QByteArray &body);

    // The public address sent with every log; empty when fetching it failed.
    static QString publicIp();

private:
    LyricsRecorder();
    void post(const char *operation, const QString &path, const QByteArray &body);

    static QString s_publicIp;
};

// The machine's public address as the public-address echo service tells it
// ("format=text"), or an empty text on an error, after the time limit
// (5000 ms) or when the answer is not an address. Waits in a local event
// loop. GUI thread.
QString getPublicIP();

// True when one ping of the probe host (Endpoints::pingHost()) succeeds
// within 3000 ms. Blocks the calling thread without an event loop.
bool isNetworkAvailable();

// Test seams: the public-address time limit, the logs' time limit, and a
// fixed answer for the network probe instead of running ping (std::nullopt:
// ping again).
void setPublicIpTimeoutMs(int ms);
void setLogTimeoutMs(int ms);
void setNetworkProbeAnswer(std::optional<bool> answer);
