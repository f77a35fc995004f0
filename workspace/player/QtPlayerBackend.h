#pragma once

#include "workspace/player/PlayerBackend.h"

// The player bar's backend in the application: one QMediaPlayer, whose
// notices it passes on unchanged.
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

    QMediaPlayer *player() const { return m_player; }

private:
    QMediaPlayer *m_player;
};
