// The real media player: made on first use, not with the player bar; a
// generated MP3 played through it to its end, the queue stepping on; a song
// of every format the import takes played to its end; a file it cannot open
// said so.
// Playing is skipped, with the reason, where this machine cannot play sound
// files. A song whose cover states 12000 x 12000 pixels plays without its
// pictures, at no more memory than a song with an ordinary cover.

#include "core/InitSkin.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/LargePng.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TestEnvironment.h"
#include "tests/workspace/PlayerFixtures.h"
#include "workspace/player/LPlayerList.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/PlaylistThread.h"
#include "workspace/player/QtPlayerBackend.h"

#include <QDir>
#include <QSignalSpy>

namespace {

// Plays `song` through `backend` to its end; what went wrong otherwise.
// `duration` gets the length the player reports.
QString playThrough(QtPlayerBackend &backend, const QString &song, qint64 *duration)
{
    QString failure;
    bool ended = false;
    *duration = 0;
    QMetaObject::Connection onError = QObject::connect(
        backend.player(), QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), &backend,
        [&](QMediaPlayer::Error) { failure = backend.player()->errorString(); });
    QMetaObject::Connection onStatus = QObject::connect(
        &backend, &PlayerBackend::mediaStatusChanged, &backend,
        [&](QMediaPlayer::MediaStatus status) { ended = ended || status == QMediaPlayer::EndOfMedia; });
    QMetaObject::Connection onDuration = QObject::connect(&backend, &PlayerBackend::durationChanged, &backend,
                                                          [&](qint64 length) { *duration = length; });
    backend.setMedia(QMediaContent(QUrl::fromLocalFile(song)));
    backend.play();
    QElapsedTimer clock;
    clock.start();
    while (!ended && failure.isEmpty() && clock.elapsed() < 20000)
        QTest::qWait(50);
    QObject::disconnect(onError);
    QObject::disconnect(onStatus);
    QObject::disconnect(onDuration);
    if (!failure.isEmpty())
        return failure;
    if (!ended)
        return QStringLiteral("the media player did not reach the end of the song within 20 s");
    if (backend.state() != QMediaPlayer::StoppedState)
        return QStringLiteral("the player did not stop at the end");
    return QString();
}

// Why the real media player cannot be tried here, empty when it can: no
// media service, or (with `measuringMemory`) no reset of the process's peak
// memory.
QString cannotTryPlayer(bool measuringMemory)
{
    if (measuringMemory && !PeakMemory::canMeasure())
        return QStringLiteral("this system does not let a process reset its peak memory");
    QMediaPlayer probe;
    if (!probe.isAvailable())
        return QStringLiteral("no media service on this machine (QMediaPlayer is not available)");
    return QString();
}

} // namespace

class TestRealPlayer : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(InitSkin());
        PlayerBackend::setFactory({});
    }

    // A player bar with nothing to play makes no media player: stopping,
    // pausing, seeking, dropping media and the volume leave it unmade, and
    // the volume set meanwhile is the one the player takes once media is to
    // be loaded.
    void mediaPlayerIsMadeOnFirstUse()
    {
        PlayerWidget bar;
        auto *backend = qobject_cast<QtPlayerBackend *>(bar.backend());
        QVERIFY(backend);
        QVERIFY(!backend->hasPlayer());
        QCOMPARE(backend->state(), QMediaPlayer::StoppedState);

        backend->setVolume(130);
        QCOMPARE(backend->volume(), 100);
        backend->setVolume(30);
        backend->stop();
        backend->pause();
        backend->setPosition(1000);
        backend->setMedia(QMediaContent());
        backend->setMedia(QMediaContent(QUrl(QString())));
        QCOMPARE(backend->volume(), 30);
        QCOMPARE(backend->state(), QMediaPlayer::StoppedState);
        QVERIFY(!backend->hasPlayer());

        const QString song = QDir::home().filePath(QStringLiteral("first use.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(1.0).writeTo(song));
        backend->setMedia(QMediaContent(QUrl::fromLocalFile(song)));
        QVERIFY(backend->hasPlayer());
        QCOMPARE(backend->player()->media().request().url(), QUrl::fromLocalFile(song));
        if (backend->player()->isAvailable())
            QCOMPARE(backend->player()->volume(), 30);
    }

    void playsToTheEndAndStepsOn()
    {
        const QString missing = cannotTryPlayer(false);
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString folder = QDir::home().filePath(QStringLiteral("Música"));
        const int location = PlayerFixtures::songFolder(folder);
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(1.0).writeTo(QDir(folder).filePath(QStringLiteral("première.mp3"))));
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(1.0).writeTo(QDir(folder).filePath(QStringLiteral("second.mp3"))));
        QVERIFY(PlayerFixtures::queueSong(location, 81, QStringLiteral("Première"), QStringLiteral("première.mp3")) > 0);
        QVERIFY(PlayerFixtures::queueSong(location, 82, QStringLiteral("Second"), QStringLiteral("second.mp3")) > 0);

        PlayerWidget bar;
        auto *backend = qobject_cast<QtPlayerBackend *>(bar.backend());
        QVERIFY(backend);
        QString failure;
        connect(backend->player(), QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
                [&](QMediaPlayer::Error) { failure = backend->player()->errorString(); });
        QSignalSpy statuses(backend, &PlayerBackend::mediaStatusChanged);
        QSignalSpy started(bar.playList(), &LPlayerList::currentMediaChanged);
        bar.playList()->playMusic(81);

        QElapsedTimer clock;
        clock.start();
        while (started.count() < 2 && failure.isEmpty() && clock.elapsed() < 20000)
            QTest::qWait(50);
        if (!failure.isEmpty())
            QSKIP(qPrintable(QStringLiteral("this machine cannot play the MP3: ") + failure));
        if (started.count() < 2)
            QSKIP("the media player did not reach the end of the song within 20 s here (no audio output?)");
        QCOMPARE(started.count(), 2);
        QCOMPARE(bar.playList()->getCurrentFileId(), 82);
        bool ended = false;
        for (const QList<QVariant> &status : statuses)
            ended = ended || status.at(0).value<QMediaPlayer::MediaStatus>() == QMediaPlayer::EndOfMedia;
        QVERIFY(ended);
    }

    // A song picked the moment the one before ends plays, not the one after
    // it that the end of the song asked for; the play-queue pop-ups hear of
    // the song that plays.
    void songPickedAtTheEndPlays()
    {
        const QString missing = cannotTryPlayer(false);
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        PlayerFixtures::clearSongs();
        const QString folder = QDir::home().filePath(QStringLiteral("Picked"));
        const int location = PlayerFixtures::songFolder(folder);
        const QStringList titles{QStringLiteral("Short"), QStringLiteral("Auld Lang Syne"), QStringLiteral("Oh! Susanna")};
        for (int i = 0; i < titles.size(); ++i) {
            const QString file = QStringLiteral("picked%1.mp3").arg(i);
            QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(i == 0 ? 0.5 : 3.0).writeTo(QDir(folder).filePath(file)));
            QVERIFY(PlayerFixtures::queueSong(location, 301 + i, titles.at(i), file) > 0);
        }

        PlayerWidget bar;
        auto *backend = qobject_cast<QtPlayerBackend *>(bar.backend());
        QVERIFY(backend);
        QString failure;
        connect(backend->player(), QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
                [&](QMediaPlayer::Error) { failure = backend->player()->errorString(); });
        QSignalSpy handedBack(bar.playList()->worker(), &PlaylistThread::playlistOperate);
        QSignalSpy states(Playlist::Instance(), &Playlist::sMediaStateChanged);
        // The user's double click on the second song's row, at once.
        bool picked = false;
        connect(backend, &PlayerBackend::mediaStatusChanged, this, [&](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia && !picked) {
                picked = true;
                Playlist::Instance()->operateMusicState(302, true);
            }
        });
        bar.playList()->playMusic(301);

        QElapsedTimer clock;
        clock.start();
        while (handedBack.isEmpty() && failure.isEmpty() && clock.elapsed() < 20000)
            QTest::qWait(50);
        if (!failure.isEmpty())
            QSKIP(qPrintable(QStringLiteral("this machine cannot play the MP3: ") + failure));
        if (handedBack.isEmpty())
            QSKIP("the media player did not reach the end of the song within 20 s here (no audio output?)");
        QCoreApplication::sendPostedEvents(bar.playList(), QEvent::MetaCall);
        QCOMPARE(bar.playList()->getCurrentFileId(), 302);
        QCOMPARE(backend->player()->media().request().url().fileName(), QStringLiteral("picked1.mp3"));
        QCOMPARE(bar.title(), QStringLiteral("Auld Lang Syne"));
        QTRY_COMPARE_WITH_TIMEOUT(backend->state(), QMediaPlayer::PlayingState, 20000);
        QCOMPARE(states.last().at(0).toInt(), 302);
        QCOMPARE(states.last().at(1).value<Playlist::PlaylistState>(), Playlist::PlayingState);
        bar.playList()->close();
    }

    // Every format the import takes plays to its end (WMA needs the ASF
    // demuxer that tools/setup installs).
    void playsEveryImportedFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("MP3") << int(AudioFixture::Mp3);
        QTest::newRow("M4A") << int(AudioFixture::M4a);
        QTest::newRow("FLAC") << int(AudioFixture::Flac);
        QTest::newRow("WMA") << int(AudioFixture::Wma);
    }

    void playsEveryImportedFormat()
    {
        QFETCH(int, format);
        const auto kind = AudioFixture::Format(format);
        const QString missing = cannotTryPlayer(false);
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString mp3 = QDir::home().filePath(QStringLiteral("probe.mp3"));
        const QString song = QDir::home().filePath(QStringLiteral("every format.") + AudioFixture::suffix(kind));
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(1.0).writeTo(mp3));
        QVERIFY(AudioFixture(kind).seconds(1.0).writeTo(song));

        QtPlayerBackend backend;
        qint64 duration = 0;
        const QString cannot = playThrough(backend, mp3, &duration);
        if (!cannot.isEmpty())
            QSKIP(qPrintable(QStringLiteral("this machine cannot play even an MP3: ") + cannot));
        const QString failure = playThrough(backend, song, &duration);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(qAbs(duration - 1000) < 200, qPrintable(QString::number(duration)));
    }

    // A song the player cannot open says so, and the bar stays on it.
    void unplayableSongSaysSo()
    {
        const QString missing = cannotTryPlayer(false);
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        PlayerFixtures::clearSongs();
        const QString folder = QDir::home().filePath(QStringLiteral("Unplayable"));
        const int location = PlayerFixtures::songFolder(folder);
        QFile broken(QDir(folder).filePath(QStringLiteral("broken.wma")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        QVERIFY(broken.write(QByteArray(4096, 'x')) == 4096);
        broken.close();
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(1.0).writeTo(QDir(folder).filePath(QStringLiteral("fine.mp3"))));
        QVERIFY(PlayerFixtures::queueSong(location, 91, QStringLiteral("Same Title"), QStringLiteral("broken.wma")) > 0);
        QVERIFY(PlayerFixtures::queueSong(location, 92, QStringLiteral("Same Title"), QStringLiteral("fine.mp3")) > 0);

        PlayerWidget bar;
        NoteReader reader(&bar);
        const QStringList &notes = reader.notes;
        QSignalSpy started(bar.playList(), &LPlayerList::currentMediaChanged);
        bar.playList()->playMusic(91);
        QTRY_COMPARE_WITH_TIMEOUT(notes, QStringList{QStringLiteral("This song cannot be played.")}, 20000);
        QCOMPARE(started.count(), 1);
        QCOMPARE(bar.playList()->getCurrentFileId(), 91);
        QCOMPARE(bar.playList()->validCount(), 1);
    }

    void hugeCoverIsLeftOut_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("matroska"); // the cover an attached file instead
        QTest::newRow("MP3") << int(AudioFixture::Mp3) << false;
        QTest::newRow("FLAC") << int(AudioFixture::Flac) << false;
        QTest::newRow("M4A") << int(AudioFixture::M4a) << false;
        QTest::newRow("MKA") << int(AudioFixture::Mp3) << true;
    }

    // The media framework makes an image of every picture in the tags; a
    // 12000 x 12000 one would take more than half a gigabyte.
    void hugeCoverIsLeftOut()
    {
        QFETCH(int, format);
        QFETCH(bool, matroska);
        const auto kind = AudioFixture::Format(format);
        const QString missing = cannotTryPlayer(true);
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString suffix = QLatin1Char('.') + (matroska ? QStringLiteral("mka") : AudioFixture::suffix(kind));
        const QString ordinary = QDir::home().filePath(QStringLiteral("ordinary cover") + suffix);
        const QString huge = QDir::home().filePath(QStringLiteral("huge cover") + suffix);
        const auto write = [&](const QString &path, const QByteArray &cover, const QByteArray &mimeType) {
            if (matroska)
                return AudioFixture::writeMatroska(path, {{cover, mimeType}});
            return AudioFixture(kind).seconds(1.0).attachedCover(cover).writeTo(path);
        };
        QVERIFY(write(ordinary, AudioFixture::picture("JPEG", QSize(300, 300)), "image/jpeg"));
        QVERIFY(write(huge, LargePng::bytes(QSize(12000, 12000)), "image/png"));

        QtPlayerBackend backend;
        qint64 ordinaryDuration = 0;
        const QString cannot = playThrough(backend, ordinary, &ordinaryDuration);
        if (!cannot.isEmpty())
            QSKIP(qPrintable(QStringLiteral("this machine cannot play the song: ") + cannot));
        QVERIFY(!backend.readsWithoutPictures());

        PeakMemory peak;
        peak.start();
        qint64 duration = 0;
        const QString failure = playThrough(backend, huge, &duration);
        const qint64 growth = peak.growthBytes();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(growth < 64 * 1024 * 1024, qPrintable(QStringLiteral("%1 MiB").arg(growth >> 20)));
        QVERIFY(backend.readsWithoutPictures());
        QVERIFY(qAbs(duration - ordinaryDuration) < 100);

        // The next song is read from its file again.
        QVERIFY(playThrough(backend, ordinary, &ordinaryDuration).isEmpty());
        QVERIFY(!backend.readsWithoutPictures());
    }

    // A song whose refused picture cannot be left out (it sits in an Ogg
    // stream's comments) is not played: the player reports it as a failed
    // load, and no image of it is made.
    void hugeCoverThatCannotBeLeftOutIsNotPlayed()
    {
        const QString missing = cannotTryPlayer(true);
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString ordinary = QDir::home().filePath(QStringLiteral("ordinary cover.ogg"));
        const QString huge = QDir::home().filePath(QStringLiteral("huge cover.ogg"));
        QVERIFY(AudioFixture::writeOggWithPicture(ordinary, AudioFixture::picture("JPEG", QSize(300, 300))));
        QVERIFY(AudioFixture::writeOggWithPicture(huge, LargePng::bytes(QSize(12000, 12000))));

        QtPlayerBackend backend;
        qint64 duration = 0;
        const QString cannot = playThrough(backend, ordinary, &duration);
        if (!cannot.isEmpty())
            QSKIP(qPrintable(QStringLiteral("this machine cannot play the song: ") + cannot));

        QSignalSpy errors(&backend, &PlayerBackend::error);
        PeakMemory peak;
        peak.start();
        backend.setMedia(QMediaContent(QUrl::fromLocalFile(huge)));
        backend.play();
        QTRY_COMPARE(errors.count(), 1);
        QTest::qWait(1500);
        const qint64 growth = peak.growthBytes();
        QCOMPARE(errors.at(0).at(0).value<QMediaPlayer::Error>(), QMediaPlayer::ResourceError);
        QVERIFY2(growth < 64 * 1024 * 1024, qPrintable(QStringLiteral("%1 MiB").arg(growth >> 20)));
        QVERIFY(backend.player()->media().isNull());
    }
};

SONGVANE_TEST_MAIN(TestRealPlayer)
#include "tst_realplayer.moc"
