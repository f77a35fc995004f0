#pragma once

#include <QMediaContent>
#include <QMediaPlayer>
#include <QObject>

#include <functional>

// What the player bar needs of a media player: load, play, pause, stop,
// seek, volume, and the player's notices. The application's backend plays
// what a reader process decodes (ReaderPlayerBackend); tests put their own in its place
// with setFactory() to drive states, statuses, positions and errors.
// GUI thread.
class PlayerBackend : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<PlayerBackend *(QObject *parent)>;

    // Why the media set last failed to load, as far as the backend knows.
    enum class LoadFailure {
        Unknown,
        FileMissing,       // no file at the song's path
        FileUnreadable,    // the song's file cannot be opened or read
        AudioNotSupported, // its audio is in a codec the player does not play
        NoAudioOutput,     // there is no audio device to play on
    };
    Q_ENUM(LoadFailure)

    explicit PlayerBackend(QObject *parent = nullptr);

    // A new backend: the test's when one is set, else ReaderPlayerBackend.
    static PlayerBackend *create(QObject *parent);
    // Test seam: an empty function restores the real player.
    static void setFactory(Factory factory);

    virtual void setMedia(const QMediaContent &media) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void setPosition(qint64 position) = 0;
    virtual void setVolume(int volume) = 0;
    virtual int volume() const = 0;
    // How long before the last sample of a song is heard its end may be
    // told, so that the next song set then follows it with no gap; 0, the
    // default, tells it once the last sample has been heard.
    virtual void setEndLeadMs(int ms) { Q_UNUSED(ms) }
    virtual QMediaPlayer::State state() const = 0;
    // Once the player has reported a failed load (an error, or invalid
    // media): why, where the backend knows.
    virtual LoadFailure loadFailure() const { return LoadFailure::Unknown; }

signals:
    void durationChanged(qint64 duration);
    void positionChanged(qint64 position);
    void stateChanged(QMediaPlayer::State state);
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    void error(QMediaPlayer::Error error);
};
