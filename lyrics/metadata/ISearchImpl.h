#pragma once

#include "lyrics/ID3Info.h"

#include <QAtomicInt>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QUrl;

// One online catalogue that can complete a file's tags. A source works on its
// own copy of the file's record, sends at most one request at a time through
// its own network manager and reports with searchFinished() (a source that
// finds nothing may stay silent; its owner's time-out then ends it with
// abort()). The base downloads the cover into the snapshot cache, which ends
// the search, and offers a release-country lookup on the recording catalogue.
//
// Sources have no Qt parent: their owner deletes them. GUI thread: requests,
// replies and signals all run in its event loop.
class ISearchImpl : public QObject
{
    Q_OBJECT
public:
    // Result codes a source leaves in its record.
    enum Result {
        ResultAborted = 1,       // aborted while a request was running
        ResultCoverFailed = 6,   // the cover download failed with a network error
        ResultTagsFound = 7,     // tags found and the cover file is in place
    };

    // The parent is ignored: the object is created without one.
    explicit ISearchImpl(ID3Info info, QObject *parent = nullptr);
    ~ISearchImpl() override;

    // Starts the source's requests; the outcome arrives with searchFinished().
    virtual void search() = 0;

    // Cancels a running request: the record becomes result 1, state 5, and
    // searchFinished() is emitted. Does nothing when no request is running.
    // Once aborted, the source starts no cover download.
    virtual void abort();

    // Cancels and drops the current request without emitting anything.
    void freeReply();

    ID3Info getID3() const;

    // The manager every request of the source goes through.
    QNetworkAccessManager *networkManager() const { return m_manager; }

    // Fetches the cover at `url` into its snapshot file (reusing one that is
    // already there) and finishes the source: result 7 and state 1 with the
    // cover in place, result 6 and state 5 after a network error. Redirects
    // are followed at most 10 times, rebuilt from scheme, host and path.
    void converDownloader(QString url);

    // Looks the recording up on the recording catalogue and answers with
    // sMusicbrainzRecordingId(country, {"country": country}); every failure
    // answers with two empty values, and a first recording without releases
    // gives no answer. The reply stays current: the receiver frees it.
    void getMusicbrainzRecordingId(QString title, QString artist);

    // The longest redirect chain the cover steps follow.
    static const int kMaxRedirects = 10;

    // Every catalogue request (the sources' own and the token request) is
    // abandoned after this many milliseconds (10000): its reply ends as a
    // cancelled transfer. Test seam.
    static void setRequestTimeoutMs(int ms);
    static int requestTimeoutMs();

    // The address a redirection target is followed to: scheme, "://", host
    // and path, trimmed (port, user information, query and fragment are
    // dropped). A relative target is first resolved against `base`.
    static QString redirectAddress(const QUrl &base, const QUrl &target);

signals:
    void searchFinished();
    void sMusicbrainzRecordingId(QString recordId, const QJsonObject &dataObj);

protected:
    // The user agent of the catalogue lookups.
    static const char kCatalogueUserAgent[];
    // The recording catalogue's lookup of one recording with its artists,
    // releases, release groups, genres and media.
    static QNetworkRequest recordingLookup(const QString &recordingId);
    // The first non-empty "name" of an artist object's "genres"; empty when
    // there is none.
    static QString artistGenre(const QJsonObject &artist);

    // Sends a GET through the source's manager, under the request time
    // limit; the reply becomes the current one (the previous one must have
    // been freed).
    QNetworkReply *get(const QNetworkRequest &request);
    // The body up to its first zero byte.
    static QByteArray bodyOf(QNetworkReply *reply);
    // That body decoded as UTF-8 and parsed as JSON; *ok tells whether it
    // parsed.
    static QJsonDocument jsonOf(QNetworkReply *reply, bool *ok = nullptr);

    ID3Info m_info;
    QNetworkAccessManager *m_manager;
    QPointer<QNetworkReply> m_reply;
    QAtomicInt m_aborted;

private:
    void downloadCover(const QString &url, int redirects);
    void onCoverReply(QNetworkReply *reply, const QString &url, const QString &path, int redirects);
    void onRecordingIdReply();
};
