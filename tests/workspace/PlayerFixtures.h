#pragma once

// The player bar's test parts: a media player backend the test drives, and
// songs written into the library and the play queue of the test's database.

#include "data/Database.h"
#include "engine/Playlist.h"
#include "engine/Quarrioutil.h"
#include "tests/data/LibraryFixtures.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "widgets/AutoCloseFailedBox.h"
#include "workspace/player/PlayerBackend.h"

#include <QDir>
#include <QLabel>
#include <QList>
#include <QMediaContent>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

// Remembers what the bar asked for and reports what the test says.
class FakePlayerBackend : public PlayerBackend
{
public:
    explicit FakePlayerBackend(QObject *parent = nullptr)
        : PlayerBackend(parent)
    {
        s_last = this;
    }
    ~FakePlayerBackend() override
    {
        if (s_last == this)
            s_last = nullptr;
    }

    // The backend made last (the newest bar's).
    static FakePlayerBackend *last() { return s_last; }
    static void install()
    {
        PlayerBackend::setFactory([](QObject *parent) { return new FakePlayerBackend(parent); });
    }

    // The length the player reports for every song it is given, as a real
    // player does once it has read the song; none below 0.
    static void setSongDuration(qint64 ms) { s_songDuration = ms; }

    void setMedia(const QMediaContent &media) override
    {
        m_media = media;
        m_calls << QStringLiteral("setMedia");
        if (s_songDuration >= 0 && !media.request().url().isEmpty())
            emit durationChanged(s_songDuration);
        if (!m_playsOnAcrossMedia)
            moveTo(QMediaPlayer::StoppedState);
    }
    void play() override
    {
        m_calls << QStringLiteral("play");
        moveTo(QMediaPlayer::PlayingState);
    }
    void pause() override
    {
        m_calls << QStringLiteral("pause");
        moveTo(QMediaPlayer::PausedState);
    }
    void stop() override
    {
        m_calls << QStringLiteral("stop");
        moveTo(QMediaPlayer::StoppedState);
    }
    void setPosition(qint64 position) override
    {
        m_positions << position;
    }
    void setVolume(int volume) override { m_volume = volume; }
    int volume() const override { return m_volume; }
    QMediaPlayer::State state() const override { return m_state; }
    LoadFailure loadFailure() const override { return m_failure; }

    // The test's reports.
    void moveTo(QMediaPlayer::State state)
    {
        if (state == m_state)
            return;
        m_state = state;
        emit stateChanged(state);
    }
    void report(QMediaPlayer::MediaStatus status) { emit mediaStatusChanged(status); }
    void reportPosition(qint64 position) { emit positionChanged(position); }
    void reportDuration(qint64 duration) { emit durationChanged(duration); }
    void fail(QMediaPlayer::Error error = QMediaPlayer::FormatError, LoadFailure why = LoadFailure::Unknown)
    {
        m_failure = why;
        emit this->error(error);
    }

    QString mediaPath() const { return m_media.request().url().toLocalFile(); }
    QMediaContent m_media;
    QStringList m_calls;
    QList<qint64> m_positions;
    int m_volume = 100;
    QMediaPlayer::State m_state = QMediaPlayer::StoppedState;
    // A player that goes from one song straight into the next: new media
    // while it plays reports no change of state.
    bool m_playsOnAcrossMedia = false;
    LoadFailure m_failure = LoadFailure::Unknown;

private:
    static inline FakePlayerBackend *s_last = nullptr;
    static inline qint64 s_songDuration = -1;
};

// Reads and closes the bar's failure notes as they show (they are modal).
class NoteReader : public QObject
{
public:
    explicit NoteReader(QWidget *bar)
    {
        connect(&m_timer, &QTimer::timeout, this, [this, bar] {
            for (AutoCloseFailedBox *box : bar->findChildren<AutoCloseFailedBox *>()) {
                if (!box->isVisible() || box->property("seen").toBool())
                    continue;
                box->setProperty("seen", true);
                notes << box->findChild<QLabel *>(QStringLiteral("msgText"))->text();
                box->findChild<QTimer *>(QStringLiteral("closeTimer"))->start(0);
            }
        });
        m_timer.start(5);
    }
    QStringList notes;

private:
    QTimer m_timer;
};

namespace PlayerFixtures {

// A save folder of the test's database for the songs' files.
inline int songFolder(const QString &path)
{
    QDir().mkpath(path);
    return Database::Instance()->useLocationAndGetId(path);
}

// A library row `fileId` for `fileName` in that folder; false after a
// failure.
inline bool librarySong(int locationId, int fileId, const QString &title, const QString &fileName,
                        const QString &duration = QStringLiteral("03:20"))
{
    return LibraryFixtures::insertRow(
        *Database::Instance(),
        LibraryFixtures::musicRow(fileId, title,
                                  {{QStringLiteral("locationId"), locationId},
                                   {QStringLiteral("relativepath"), fileName},
                                   {QStringLiteral("duration"), duration}}));
}

// The same row, queued in category 1 at the end; returns the queue entry's
// id (-1 after a failure).
inline int queueSong(int locationId, int fileId, const QString &title, const QString &fileName,
                     const QString &duration = QStringLiteral("03:20"))
{
    if (!librarySong(locationId, fileId, title, fileName, duration))
        return -1;
    Database &db = *Database::Instance();
    return db.playlistInsert(fileId, 1, QDir(db.getLocation(locationId)).filePath(fileName), title,
                             duration);
}

// `count` songs with file ids first+1 .. first+count and titles "Song 1"..,
// in that folder and queued in category 1 in that order, written in two
// statements; false after a failure.
inline bool queueManySongs(int locationId, int count, int first)
{
    Database &db = *Database::Instance();
    return db.exec(QStringLiteral(
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO library(insert_time, title, filesize, downloadUrl, sourceUrl, format, "
                       "medialocation, locationId, duration, relativepath, state, meta, playlist_head) "
                       "SELECT ? + i, 'Song ' || i, 4096, 'https://media.example/' || i, "
                       "'https://page.example/' || i, 'mp3', 1, ?, '03:21', 'song' || i || '.mp3', 3, '{}', '' "
                       "FROM n"),
                   {count, first, locationId})
        && db.exec(QStringLiteral("INSERT INTO playlist(fileId, categoryId, path, title, duration) "
                                  "SELECT insert_time, 1, relativepath, title, duration FROM library "
                                  "WHERE insert_time > ? AND insert_time <= ? ORDER BY insert_time"),
                   {first, first + count});
}

// A download library wrapper over the scriptable fake library, whose
// media-duration call answers `seconds()` for every file.
inline std::unique_ptr<Quarrioutil> libraryWithDurations(std::function<int()> seconds)
{
    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
    fake.reset();
    fake.setHandler("getMediaDuration", [seconds](const FakeQuarrioCall &) { return seconds(); });
    Quarrioutil::setLibraryFunctions(&fake.table());
    return std::make_unique<Quarrioutil>();
}

// Empties the library and the play queue.
inline void clearSongs()
{
    Database &db = *Database::Instance();
    db.exec(QStringLiteral("DELETE FROM playlist"));
    db.exec(QStringLiteral("DELETE FROM library"));
}

} // namespace PlayerFixtures
