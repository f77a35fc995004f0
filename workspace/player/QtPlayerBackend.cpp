#include "workspace/player/QtPlayerBackend.h"

QtPlayerBackend::QtPlayerBackend(QObject *parent)
    : PlayerBackend(parent)
    , m_player(new QMediaPlayer(this))
{
    connect(m_player, &QMediaPlayer::durationChanged, this, &PlayerBackend::durationChanged);
    connect(m_player, &QMediaPlayer::positionChanged, this, &PlayerBackend::positionChanged);
    connect(m_player, &QMediaPlayer::stateChanged, this, &PlayerBackend::stateChanged);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &PlayerBackend::mediaStatusChanged);
    connect(m_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
            &PlayerBackend::error);
}

void QtPlayerBackend::setMedia(const QMediaContent &media)
{
    m_player->setMedia(media);
}

void QtPlayerBackend::play()
{
    m_player->play();
}

void QtPlayerBackend::pause()
{
    m_player->pause();
}

void QtPlayerBackend::stop()
{
    m_player->stop();
}

void QtPlayerBackend::setPosition(qint64 position)
{
    m_player->setPosition(position);
}

void QtPlayerBackend::setVolume(int volume)
{
    m_player->setVolume(volume);
}

int QtPlayerBackend::volume() const
{
    return m_player->volume();
}

QMediaPlayer::State QtPlayerBackend::state() const
{
    return m_player->state();
}
