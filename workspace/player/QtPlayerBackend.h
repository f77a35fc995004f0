#pragma once

#include "workspace/player/AudioStreamCopy.h"
#include "workspace/player/PlayerBackend.h"

#include <QFuture>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class WorkingFile;

// The player bar's backend in the application: one QMediaPlayer, whose
// notices it passes on. The media player is made on first use (media to
// load, play, or player()): making the process's first one loads the
// platform's media framework, some hundreds of milliseconds that a start-up
// with nothing to play need not wait for. Until then the backend is what a
// new player is, stopped without media, and keeps the volume for it.
//
// The media framework never reads a song's own file: it has readers of its
// own for every place a file may keep pictures (and makes a whole image of
// each, however many pixels it states). A local song is handed to it as a
// stream holding the song's audio and nothing else (AudioStreamCopy), made
// on the global thread pool into a private folder of the user's cache
// ("player", 0700; its files 0600 and locked while in use). Meanwhile the
// backend reports the media loading, and play, pause, stop and seeks made
// then are applied once the stream is there, the state reported at once as
// QMediaPlayer would. A song the copy cannot read is a failed load (an
// invalid-media status and a resource error) with its reason in
// loadFailure(). The stream of the song before goes when other media is set,
// every stream when the backend goes, and those a killed process left when
// the next backend is made. Other media (addresses that are not local files,
// playlists) go to the media player as they are. GUI thread.
class QtPlayerBackend : public PlayerBackend
{
    Q_OBJECT

public:
    explicit QtPlayerBackend(QObject *parent = nullptr);
    ~QtPlayerBackend() override;

    void setMedia(const QMediaContent &media) override;
    void play() override;
    void pause() override;
    void stop() override;
    void setPosition(qint64 position) override;
    void setVolume(int volume) override;
    int volume() const override;
    QMediaPlayer::State state() const override;
    LoadFailure loadFailure() const override { return m_failure; }

    // The media player, made now if it was not yet.
    QMediaPlayer *player();
    // Whether the media player has been made.
    bool hasPlayer() const { return m_player != nullptr; }
    // The stream file the player reads the current song from; empty while
    // none (loading, failed, or other media).
    QString streamFile() const;

    // The folder of the streams, made if missing and kept private to the
    // user (0700).
    static QString streamFolder();
    // Removes the streams in that folder that no backend holds (left by a
    // process that was killed); the number removed.
    static int removeLeftStreams();

private:
    struct Copy;

    void startCopy(const QString &song);
    void stopCopies();
    void copied(quint64 generation, const AudioStreamCopy::Result &result);
    // Reports `state` unless it was the last reported.
    void reportState(QMediaPlayer::State state);

    QMediaPlayer *m_player = nullptr;
    // What the player reads the current song from.
    std::shared_ptr<WorkingFile> m_stream;
    // Copies not yet ended; the last is the current song's while loading.
    std::vector<std::shared_ptr<Copy>> m_copies;
    // Counts the media set: a copy's result is taken only for the media it
    // was started for.
    quint64 m_generation = 0;
    bool m_loading = false;
    // While loading: what play(), pause(), stop() and setPosition() asked.
    QMediaPlayer::State m_wantedState = QMediaPlayer::StoppedState;
    qint64 m_wantedPosition = -1;
    QMediaPlayer::State m_reportedState = QMediaPlayer::StoppedState;
    LoadFailure m_failure = LoadFailure::Unknown;
    int m_volume = 100; // a new player's
};
