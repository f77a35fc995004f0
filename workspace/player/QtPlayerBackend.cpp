#include "workspace/player/QtPlayerBackend.h"

#include <QtGlobal>

QtPlayerBackend::QtPlayerBackend(QObject *parent)
    : PlayerBackend(parent)
{
}

QMediaPlayer *QtPlayerBackend::player()
{
    if (m_player)
        return m_player;
    m_player = new QMediaPlayer(this);
    m_player->setVolume(m_volume);
    connect(m_player, &QMediaPlayer::durationChanged, this, &PlayerBackend::durationChanged);
    connect(m_player, &QMediaPlayer::positionChanged, this, &PlayerBackend::positionChanged);
    connect(m_player, &QMediaPlayer::stateChanged, this, &PlayerBackend::stateChanged);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &PlayerBackend::mediaStatusChanged);
    connect(m_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
            &PlayerBackend::error);
    return m_player;
}

void QtPlayerBackend::setMedia(const QMediaContent &media)
{
    // A player not yet made has no media to drop (the bar drops media with
    // content of an empty address).
    const bool none = media.isNull() || (media.request().url().isEmpty() && !media.playlist());
    if (!m_player && none)
        return;
    player()->setMedia(media);
}

void QtPlayerBackend::play()
{
    player()->play();
}

void QtPlayerBackend::pause()
{
    // Without media a player stays stopped.
    if (m_player)
        m_player->pause();
}

void QtPlayerBackend::stop()
{
    if (m_player)
        m_player->stop();
}

void QtPlayerBackend::setPosition(qint64 position)
{
    // Without media there is nothing to seek in.
    if (m_player)
        m_player->setPosition(position);
}

void QtPlayerBackend::setVolume(int volume)
{
    m_volume = qBound(0, volume, 100);
    if (m_player)
        m_player->setVolume(m_volume);
}

int QtPlayerBackend::volume() const
{
    return m_player ? m_player->volume() : m_volume;
}

QMediaPlayer::State QtPlayerBackend::state() const
{
    return m_player ? m_player->state() : QMediaPlayer::StoppedState;
}
