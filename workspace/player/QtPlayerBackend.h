#pragma once

#include "workspace/player/PlayerBackend.h"

#include <memory>

class QIODevice;

// The player bar's backend in the application: one QMediaPlayer, whose
// notices it passes on unchanged. The media player is made on first use
// (media to load, play, or player()): making the process's first one loads
// the platform's media framework, some hundreds of milliseconds that a
// start-up with nothing to play need not wait for. Until then the backend is
// what a new player is, stopped without media, and keeps the volume for it.
//
// The media framework turns every picture in a played song's tags into a
// whole image, however many pixels it states. So a song file is measured
// first (songPicturesRefused, its tag head only): a song with a picture that
// OutsidePicture refuses is read by the player as a stream of the file with
// its pictures left out (SplicedFile), which lives until the next song or
// the backend goes; its audio, and all the player reports, stay the same.
// A song whose refused picture cannot be left out (songPicturesRefused names
// those containers) is not played: the player reports a failed load.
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

    // The media player, made now if it was not yet.
    QMediaPlayer *player();
    // Whether the media player has been made.
    bool hasPlayer() const { return m_player != nullptr; }
    // Whether the current song is read without its pictures.
    bool readsWithoutPictures() const { return m_stream != nullptr; }

private:
    QMediaPlayer *m_player = nullptr;
    // What the player reads the current song from, instead of its file;
    // null when it reads the file.
    std::unique_ptr<QIODevice> m_stream;
    int m_volume = 100; // a new player's
};
