#pragma once

#include "workspace/player/PlayerBackend.h"

// The player bar's backend in the application: one QMediaPlayer, whose
// notices it passes on unchanged. The media player is made on first use
// (media to load, play, or player()): making the process's first one loads
// the platform's media framework, some hundreds of milliseconds that a
// start-up with nothing to play need not wait for. Until then the backend is
// what a new player is, stopped without media, and keeps the volume for it.
class QtPlayerBackend : public PlayerBackend
{
    Q_OBJECT

public:
    explicit QtPlayerBackend(QObject *parent = nullptr);

    void setMedia(const QMediaContent &media) override;
    void play() override;
    void pause() override;
    void stop() override;
    void setPosition(qint64 position) override;
    void setVolume(int volume) override;
    int volume() const override;
    QMediaPlayer::State state() const override;

    // The media player, made now if it was not yet.
    QMediaPlayer *player();
    // Whether the media player has been made.
    bool hasPlayer() const { return m_player != nullptr; }

private:
    QMediaPlayer *m_player = nullptr;
    int m_volume = 100; // a new player's
};
