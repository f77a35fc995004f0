#include "workspace/player/QtPlayerBackend.h"

#include "core/WorkingFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <QtGlobal>

#include <algorithm>

// One copy of a song's audio under way.
struct QtPlayerBackend::Copy
{
    std::atomic_bool stop{false};
    QFuture<void> done;
};

namespace {

// Where the streams go, whether or not the folder exists.
QString streamFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/player");
}

PlayerBackend::LoadFailure loadFailureOf(AudioStreamCopy::Failure failure)
{
    switch (failure) {
    case AudioStreamCopy::Failure::Missing:
        return PlayerBackend::LoadFailure::FileMissing;
    case AudioStreamCopy::Failure::Unreadable:
        return PlayerBackend::LoadFailure::FileUnreadable;
    case AudioStreamCopy::Failure::UnsupportedAudio:
        return PlayerBackend::LoadFailure::AudioNotSupported;
    default:
        return PlayerBackend::LoadFailure::Unknown;
    }
}

} // namespace

QtPlayerBackend::QtPlayerBackend(QObject *parent)
    : PlayerBackend(parent)
{
    removeLeftStreams();
}

QtPlayerBackend::~QtPlayerBackend()
{
    stopCopies();
    for (const std::shared_ptr<Copy> &copy : m_copies)
        copy->done.waitForFinished();
    // The player reads the stream until it goes; the results of copies
    // still on their way go with this object's posted events.
    delete m_player;
    m_player = nullptr;
    m_stream.reset();
}

QString QtPlayerBackend::streamFolder()
{
    const QString folder = streamFolderPath();
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

int QtPlayerBackend::removeLeftStreams()
{
    const QString folder = streamFolderPath();
    return QFileInfo(folder).isDir() ? remove_stale_working_files(folder) : 0;
}

QString QtPlayerBackend::streamFile() const
{
    return m_stream ? m_stream->fileName() : QString();
}

QMediaPlayer *QtPlayerBackend::player()
{
    if (m_player)
        return m_player;
    m_player = new QMediaPlayer(this);
    m_player->setVolume(m_volume);
    connect(m_player, &QMediaPlayer::durationChanged, this, &PlayerBackend::durationChanged);
    connect(m_player, &QMediaPlayer::positionChanged, this, &PlayerBackend::positionChanged);
    // While a stream is made the player holds no media: what it says then
    // is not about the song.
    connect(m_player, &QMediaPlayer::stateChanged, this, [this](QMediaPlayer::State state) {
        if (!m_loading)
            reportState(state);
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (!m_loading)
            emit mediaStatusChanged(status);
    });
    connect(m_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this, [this](QMediaPlayer::Error error) {
        if (m_loading)
            return;
        // Our stream holds nothing but the audio: what the player cannot
        // read of it is the codec.
        if (m_stream && error == QMediaPlayer::FormatError)
            m_failure = LoadFailure::AudioNotSupported;
        emit this->error(error);
    });
    return m_player;
}

void QtPlayerBackend::reportState(QMediaPlayer::State state)
{
    if (state == m_reportedState)
        return;
    m_reportedState = state;
    emit stateChanged(state);
}

void QtPlayerBackend::setMedia(const QMediaContent &media)
{
    Q_ASSERT(QThread::currentThread() == thread());
    ++m_generation;
    stopCopies();
    m_loading = false;
    m_failure = LoadFailure::Unknown;
    // A player not yet made has no media to drop (the bar drops media with
    // content of an empty address).
    const QUrl url = media.request().url();
    const bool none = media.isNull() || (url.isEmpty() && !media.playlist());
    if (!m_player && none)
        return;
    if (none || media.playlist() || !url.isLocalFile()) {
        player()->setMedia(media);
        m_stream.reset();
        reportState(m_player->state());
        return;
    }
    // The player lets the previous stream go before its file does.
    player()->setMedia(QMediaContent());
    m_stream.reset();
    reportState(QMediaPlayer::StoppedState);
    m_loading = true;
    m_wantedState = QMediaPlayer::StoppedState;
    m_wantedPosition = -1;
    emit mediaStatusChanged(QMediaPlayer::LoadingMedia);
    startCopy(url.toLocalFile());
}

void QtPlayerBackend::startCopy(const QString &song)
{
    // Copies asked to stop end within a packet; those ended are let go.
    m_copies.erase(std::remove_if(m_copies.begin(), m_copies.end(),
                                  [](const std::shared_ptr<Copy> &copy) { return copy->done.isFinished(); }),
                   m_copies.end());
    auto copy = std::make_shared<Copy>();
    const quint64 generation = m_generation;
    const QString folder = streamFolder();
    copy->done = QtConcurrent::run([this, copy, song, folder, generation] {
        const AudioStreamCopy::Result result = AudioStreamCopy::copy(song, folder, copy->stop);
        // Posted to this backend, which waits for the copy before it goes;
        // dropped unread (the stream with it) if it goes first.
        QMetaObject::invokeMethod(
            this, [this, generation, result] { copied(generation, result); }, Qt::QueuedConnection);
    });
    m_copies.push_back(copy);
}

void QtPlayerBackend::stopCopies()
{
    for (const std::shared_ptr<Copy> &copy : m_copies)
        copy->stop = true;
}

void QtPlayerBackend::copied(quint64 generation, const AudioStreamCopy::Result &result)
{
    // A copy for media set before: its stream goes with the result.
    if (generation != m_generation || !m_loading)
        return;
    m_loading = false;
    if (result.failure != AudioStreamCopy::Failure::None) {
        qWarning() << "[player] the song cannot be played:" << result.detail;
        m_failure = loadFailureOf(result.failure);
        reportState(QMediaPlayer::StoppedState);
        emit mediaStatusChanged(QMediaPlayer::InvalidMedia);
        emit error(QMediaPlayer::ResourceError);
        return;
    }
    qDebug() << "[player] plays a stream of the song's audio:" << result.detail;
    m_stream = result.stream;
    player()->setMedia(QUrl::fromLocalFile(m_stream->fileName()));
    if (m_wantedPosition >= 0)
        m_player->setPosition(m_wantedPosition);
    if (m_wantedState == QMediaPlayer::PlayingState)
        m_player->play();
    else if (m_wantedState == QMediaPlayer::PausedState)
        m_player->pause();
    reportState(m_player->state());
}

void QtPlayerBackend::play()
{
    if (m_loading) {
        m_wantedState = QMediaPlayer::PlayingState;
        reportState(m_wantedState);
        return;
    }
    player()->play();
}

void QtPlayerBackend::pause()
{
    if (m_loading) {
        m_wantedState = QMediaPlayer::PausedState;
        reportState(m_wantedState);
        return;
    }
    // Without media a player stays stopped.
    if (m_player)
        m_player->pause();
}

void QtPlayerBackend::stop()
{
    if (m_loading) {
        m_wantedState = QMediaPlayer::StoppedState;
        m_wantedPosition = -1;
        reportState(m_wantedState);
        return;
    }
    if (m_player)
        m_player->stop();
}

void QtPlayerBackend::setPosition(qint64 position)
{
    if (m_loading) {
        m_wantedPosition = qMax<qint64>(position, 0);
        return;
    }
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
    if (m_loading)
        return m_wantedState;
    return m_player ? m_player->state() : QMediaPlayer::StoppedState;
}
