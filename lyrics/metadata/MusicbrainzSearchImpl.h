#pragma once

#include "lyrics/metadata/ISearchImpl.h"

#include <QFuture>
#include <QJsonArray>
#include <QString>

template<typename T>
class QFutureWatcher;

// The acoustic-fingerprint source of the online tag-metadata search. Its
// search() fingerprints the audio file with the `fpcalc` executable on the
// global thread pool and then waits: what follows the fingerprint is not
// started by anything yet. The lookup chain is complete all the same, from
// getSongIdByAcoustId() on: the fingerprint catalogue (Endpoints::AcoustId)
// gives candidate recordings, the best one by title and duration is looked up
// on the recording catalogue (Endpoints::MusicBrainz) for its tags, and the
// cover archive (Endpoints::CoverArt) for its cover, whose download ends the
// search. Any failure of the chain gives result 4 and state 5, except a failed
// recording lookup, which leaves the source silent.
//
// GUI thread, except the fingerprint step, which runs on a pool thread and
// writes only the fingerprint and its duration. The source is never freed
// while that step is pending or running: the destructor cancels a step that
// has not started and waits for a running one (bounded by the fpcalc wait).
class MusicbrainzSearchImpl : public ISearchImpl
{
    Q_OBJECT
public:
    // The failure step's result code.
    static const int ResultLookupFailed = 4;

    explicit MusicbrainzSearchImpl(ID3Info info, QObject *parent = nullptr);
    ~MusicbrainzSearchImpl() override;

    void search() override;

    // Runs `fpcalc -json filePath` and keeps the printed "fingerprint" and
    // "duration" (whole seconds). Any thread; a pool thread under search(),
    // which runs it only on a file the import takes for a song
    // (AudioFileParseWork::isSongFile()).
    void runFpcalcAndParse(const QString &filePath);

    void getSongIdByAcoustId(const QString &fingerprint, int duration, const QString &clientKey);
    // The "id" of the recording that best matches the title (0.6) and the
    // duration in seconds (0.4); empty for no recordings. Ties keep the
    // earlier recording.
    QString findBestId(const QJsonArray &recordings, const QString &title, double duration);
    void getRecordingInfo(const QString &recordingId);
    void getCoverUrl(QString releaseGroupId);
    void parseCoverUrl(QString url);
    void callFailFunc();

    // The score findBestId() gives one recording: 0.6 × the similarity of
    // the lower-cased titles ÷ 100 + 0.4 × (1 − d ÷ 10) for a recording whose
    // "duration" lies d ≤ 10 seconds from `duration` (0 otherwise, and when
    // it has none). `lowerTitle` is already lower-cased.
    static double recordingScore(const QJsonObject &recording, const QString &lowerTitle, double duration);

    QString fingerprint() const { return m_fingerprint; }
    int fingerprintDuration() const { return m_fingerprintDuration; }
    // Whether the fingerprint step is pending or running.
    bool isFingerprinting() const;

    // How long the fingerprint step waits for fpcalc (5000 ms). Test seam.
    static void setFpcalcTimeoutMs(int ms);

private:
    // The fingerprint step of search(): fpcalc on the file if it is a song.
    void fingerprintSong(const QString &filePath);
    void requestCoverAddress(const QString &url, int redirects);

    QString m_fingerprint;
    int m_fingerprintDuration = 0;
    QFutureWatcher<void> *m_watcher = nullptr;
    QFuture<void> m_fingerprinting;
};
