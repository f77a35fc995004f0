#pragma once

#include <QMediaContent>
#include <QMediaPlayer>
#include <QObject>

#include <functional>

// What the player bar needs of a media player: load, play, pause, stop,
// seek, volume, and the player's notices. The application's backend plays
// through QMediaPlayer (QtPlayerBackend); tests put their own in its place
// with setFactory() to drive states, statuses, positions and errors.
// GUI thread.
class PlayerBackend : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<PlayerBackend *(QObject *parent)>;

    explicit PlayerBackend(QObject *parent = nullptr);

    // A new backend: the test's when one is set, else QMediaPlayer's.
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
    virtual QMediaPlayer::State state() const = 0;

signals:
    void durationChanged(qint64 duration);
    void positionChanged(qint64 position);
    void stateChanged(QMediaPlayer::State state);
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    void error(QMediaPlayer::Error error);
};
