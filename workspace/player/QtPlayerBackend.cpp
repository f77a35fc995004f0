#include "workspace/player/QtPlayerBackend.h"

#include "core/SplicedFile.h"
#include "tags/SongPictures.h"

#include <QDebug>
#include <QtGlobal>

namespace {

// What the player reads a song from: null for its file (or any other
// address) as it is; the file without its pictures when one of them is
// refused. A song that cannot be read so is not played at all (`failed`).
std::unique_ptr<QIODevice> songWithoutPictures(const QMediaContent &media, bool *failed)
{
    *failed = false;
    const QUrl url = media.request().url();
    if (media.playlist() || !url.isLocalFile())
        return nullptr;
    const QString path = url.toLocalFile();
    QVector<FileSplice> splices;
    if (!songPicturesRefused(path, &splices))
        return nullptr;
    auto stream = std::make_unique<SplicedFile>(path, splices);
    if (splices.isEmpty() || !stream->open(QIODevice::ReadOnly)) {
        qWarning() << "[player] a picture in the song's tags is refused, and the song cannot be read without it:"
                    << path;
        *failed = true;
        return nullptr;
    }
    qDebug() << "[player] a picture in the song's tags is refused; it plays without its pictures:" << path;
    return stream;
}

} // namespace

QtPlayerBackend::QtPlayerBackend(QObject *parent)
    : PlayerBackend(parent)
{
}

QtPlayerBackend::~QtPlayerBackend()
{
    // The player reads the stream until it goes.
    delete m_player;
    m_player = nullptr;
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
    bool failed = false;
    std::unique_ptr<QIODevice> stream = songWithoutPictures(media, &failed);
    if (failed) {
        // Not played at all rather than with its pictures: a failed load.
        player()->setMedia(QMediaContent());
        m_stream.reset();
        QMetaObject::invokeMethod(this, [this] { emit error(QMediaPlayer::ResourceError); }, Qt::QueuedConnection);
        return;
    }
    player()->setMedia(media, stream.get());
    // The player has let the previous stream go.
    m_stream = std::move(stream);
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
