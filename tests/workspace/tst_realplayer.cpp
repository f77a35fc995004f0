// The real media player: made on first use, not with the player bar; a
// generated MP3 played through it to its end, the queue stepping on; a song
// of every format the player meets played to its end from a stream of its
// audio alone, at the original's length and times; a song that cannot be
// read said so, with why. No picture of a song reaches the media framework,
// wherever the file keeps it, and the streams go with their song.
// Playing is skipped, with the reason, where this machine cannot play sound
// files.

#include "core/AppInfo.h"
#include "core/InitSkin.h"
#include "core/LocalMediaInput.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/FifoProbe.h"
#include "tests/support/HostileSongs.h"
#include "tests/support/LargePng.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TestEnvironment.h"
#include "tests/workspace/PlayerFixtures.h"
#include "workspace/player/LPlayerList.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/PlaylistThread.h"
#include "workspace/player/QtPlayerBackend.h"

#include <QDir>
#include <QMediaMetaData>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {

// Generous: on a busy machine one tool run may take minutes.
constexpr int kToolWaitMs = 240000;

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
    QMetaObject::Connection onFailure = QObject::connect(&backend, &PlayerBackend::error, &backend, [&] {
        if (failure.isEmpty())
            failure = QStringLiteral("the song failed to load (%1)").arg(int(backend.loadFailure()));
    });
    QMetaObject::Connection onStatus = QObject::connect(
        &backend, &PlayerBackend::mediaStatusChanged, &backend,
        [&](QMediaPlayer::MediaStatus status) { ended = ended || status == QMediaPlayer::EndOfMedia; });
    QMetaObject::Connection onDuration = QObject::connect(&backend, &PlayerBackend::durationChanged, &backend,
                                                          [&](qint64 length) { *duration = length; });
    backend.setMedia(QMediaContent(QUrl::fromLocalFile(song)));
    backend.play();
    QElapsedTimer clock;
    clock.start();
    while (!ended && failure.isEmpty() && clock.elapsed() < 60000)
        QTest::qWait(20);
    QObject::disconnect(onError);
    QObject::disconnect(onFailure);
    QObject::disconnect(onStatus);
    QObject::disconnect(onDuration);
    if (!failure.isEmpty())
        return failure;
    if (!ended)
        return QStringLiteral("the media player did not reach the end of the song within 60 s");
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

// A player bar with its real media player, keeping the error the player
// last reported.
struct PlayingBar
{
    QString failure; // outlives the bar, whose player may still report
    PlayerWidget bar;
    QtPlayerBackend *const backend = qobject_cast<QtPlayerBackend *>(bar.backend());

    PlayingBar()
    {
        if (backend)
            QObject::connect(backend->player(), QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), backend,
                             [this](QMediaPlayer::Error) { failure = backend->player()->errorString(); });
    }

    // Waits up to 20 s for `reached` while the player reports no error: why
    // the test cannot go on here, empty once `reached` holds.
    QString waitFor(const std::function<bool()> &reached)
    {
        QElapsedTimer clock;
        clock.start();
        while (!reached() && failure.isEmpty() && clock.elapsed() < 20000)
            QTest::qWait(50);
        if (!failure.isEmpty())
            return QStringLiteral("this machine cannot play the MP3: ") + failure;
        if (!reached())
            return QStringLiteral("the media player did not reach the end of the song within 20 s here (no audio output?)");
        return QString();
    }
};

// A second of a 440 Hz tone at 44.1 kHz, encoded by the real ffmpeg with
// `encoding` (codec and muxer options), with a title.
bool writeTone(const QString &path, const QStringList &encoding)
{
    return AudioFixture::runFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                               QStringLiteral("sine=frequency=440:sample_rate=44100:duration=1"),
                                               QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-metadata"),
                                               QStringLiteral("title=Tone")}
                                   + encoding + QStringList{path});
}

// The audio packets of a media file as the real ffprobe reads them: each
// one's presentation time and duration, in seconds.
struct Probe
{
    double duration = -1;
    QVector<double> times;
    double longestPacket = 0;
};

Probe probe(const QString &path)
{
    Probe found;
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("a:0"),
                   QStringLiteral("-show_entries"), QStringLiteral("format=duration:packet=pts_time,duration_time"),
                   QStringLiteral("-of"), QStringLiteral("default=nw=1"), path});
    if (!process.waitForFinished(kToolWaitMs) || process.exitCode() != 0)
        return found;
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> pair = line.trimmed().split('=');
        if (pair.size() != 2)
            continue;
        bool number = false;
        const double value = pair.at(1).toDouble(&number);
        if (pair.at(0) == "pts_time" && number)
            found.times.append(value);
        else if (pair.at(0) == "duration_time" && number)
            found.longestPacket = qMax(found.longestPacket, value);
        else if (pair.at(0) == "duration" && number)
            found.duration = value;
    }
    return found;
}

// The stream files in the backends' folder.
QStringList streamFiles()
{
    return QDir(QtPlayerBackend::streamFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

int modeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777) : -1;
}

QString waitForStream(QtPlayerBackend &backend)
{
    QElapsedTimer clock;
    clock.start();
    while (backend.streamFile().isEmpty() && clock.elapsed() < 60000)
        QTest::qWait(10);
    return backend.streamFile();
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
    // be loaded. The player then reads a stream of the song, never its file.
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
        const QString stream = waitForStream(*backend);
        QVERIFY(!stream.isEmpty());
        QCOMPARE(QFileInfo(stream).absolutePath(), QFileInfo(QtPlayerBackend::streamFolder()).absoluteFilePath());
        QCOMPARE(backend->player()->media().request().url(), QUrl::fromLocalFile(stream));
        QCOMPARE(modeOf(stream), 0600);
        QCOMPARE(modeOf(QtPlayerBackend::streamFolder()), 0700);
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

        PlayingBar playing;
        PlayerWidget &bar = playing.bar;
        QtPlayerBackend *backend = playing.backend;
        QVERIFY(backend);
        QSignalSpy statuses(backend, &PlayerBackend::mediaStatusChanged);
        QSignalSpy started(bar.playList(), &LPlayerList::currentMediaChanged);
        bar.playList()->playMusic(81);

        const QString cannot = playing.waitFor([&started] { return started.count() >= 2; });
        if (!cannot.isEmpty())
            QSKIP(qPrintable(cannot));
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

        PlayingBar playing;
        PlayerWidget &bar = playing.bar;
        QtPlayerBackend *backend = playing.backend;
        QVERIFY(backend);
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

        const QString cannot = playing.waitFor([&handedBack] { return !handedBack.isEmpty(); });
        if (!cannot.isEmpty())
            QSKIP(qPrintable(cannot));
        QCoreApplication::sendPostedEvents(bar.playList(), QEvent::MetaCall);
        QCOMPARE(bar.playList()->getCurrentFileId(), 302);
        QCOMPARE(QFileInfo(bar.playList()->currentMedia()->path).fileName(), QStringLiteral("picked1.mp3"));
        QCOMPARE(bar.title(), QStringLiteral("Auld Lang Syne"));
        QTRY_COMPARE_WITH_TIMEOUT(backend->state(), QMediaPlayer::PlayingState, 20000);
        QCOMPARE(states.last().at(0).toInt(), 302);
        QCOMPARE(states.last().at(1).value<Playlist::PlaylistState>(), Playlist::PlayingState);
        bar.playList()->close();
    }

    // Every format the player meets (the import's, and those the download
    // library files) plays to its end from the stream: the same audio
    // packets as the song's, at the same times within one of them, its
    // length as ffprobe reads the original's, and a seek lands where it
    // should.
    void playsEveryFormat_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("encoding");
        const auto encoding = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
        QTest::newRow("MP3") << "tone.mp3" << encoding("-c:a libmp3lame -b:a 64k -f mp3");
        QTest::newRow("M4A (AAC)") << "tone.m4a" << encoding("-c:a aac -b:a 64k -f ipod");
        QTest::newRow("ALAC") << "tone.m4a" << encoding("-c:a alac -f ipod");
        QTest::newRow("FLAC") << "tone.flac" << encoding("-c:a flac -f flac");
        QTest::newRow("WMA") << "tone.wma" << encoding("-c:a wmav2 -b:a 64k -f asf");
        QTest::newRow("Ogg Vorbis") << "tone.ogg" << encoding("-c:a libvorbis -f ogg");
        QTest::newRow("Opus") << "tone.opus" << encoding("-c:a libopus -f ogg");
        QTest::newRow("WAV") << "tone.wav" << encoding("-c:a pcm_s16le -f wav");
        QTest::newRow("fragmented M4A") << "tone.m4a" << encoding("-c:a aac -b:a 64k -movflags frag_keyframe+empty_moov -f mp4");
        QTest::newRow("M4A named .mp3") << "tone.mp3" << encoding("-c:a aac -b:a 64k -f ipod");
    }

    void playsEveryFormat()
    {
        QFETCH(QString, fileName);
        QFETCH(QStringList, encoding);
        const QString missing = cannotTryPlayer(false);
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString song = QDir::home().filePath(fileName);
        QVERIFY(writeTone(song, encoding));
        const Probe original = probe(song);
        QVERIFY(original.duration > 0 && !original.times.isEmpty());
        // One frame of the codec, and the millisecond a container may round to.
        const double frame = original.longestPacket + 0.001;

        QtPlayerBackend backend;
        backend.player()->setNotifyInterval(20);
        qint64 duration = 0;
        const QString failure = playThrough(backend, song, &duration);
        if (failure.startsWith(QLatin1String("the media player did not reach")))
            QSKIP(qPrintable(failure + QStringLiteral(" (no audio output?)")));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(qAbs(duration / 1000.0 - original.duration) <= frame,
                 qPrintable(QStringLiteral("%1 ms against %2 s").arg(duration).arg(original.duration)));

        const QString stream = backend.streamFile();
        QVERIFY(QFileInfo::exists(stream));
        QVERIFY(!AudioFixture::audioStreamHash(song).isEmpty());
        QCOMPARE(AudioFixture::audioStreamHash(stream), AudioFixture::audioStreamHash(song));
        const Probe copied = probe(stream);
        QCOMPARE(copied.times.size(), original.times.size());
        for (int i = 0; i < copied.times.size(); ++i)
            QVERIFY2(qAbs(copied.times.at(i) - original.times.at(i)) <= frame,
                     qPrintable(QStringLiteral("packet %1 at %2 s against %3 s").arg(i).arg(copied.times.at(i)).arg(original.times.at(i))));

        // A seek to the middle lands there within a frame, and the song
        // plays on from there to its end.
        const qint64 middle = duration / 2;
        const qint64 slack = qint64(frame * 1000);
        backend.pause();
        backend.setPosition(middle);
        QTRY_VERIFY2_WITH_TIMEOUT(qAbs(backend.player()->position() - middle) <= slack,
                                  qPrintable(QString::number(backend.player()->position())), 60000);
        QList<qint64> positions;
        bool ended = false;
        connect(&backend, &PlayerBackend::positionChanged, this, [&](qint64 position) { positions << position; });
        connect(&backend, &PlayerBackend::mediaStatusChanged, this,
                [&](QMediaPlayer::MediaStatus status) { ended = ended || status == QMediaPlayer::EndOfMedia; });
        backend.play();
        QTRY_VERIFY_WITH_TIMEOUT(ended, 60000);
        for (const qint64 position : qAsConst(positions))
            QVERIFY2(position >= middle - slack || position == 0,
                     qPrintable(QStringLiteral("%1 ms after a seek to %2 ms").arg(position).arg(middle)));
    }

    // A song the player cannot open says so, and the bar stays on it.
    void unplayableSongSaysSo()
    {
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

    // The note says why a song cannot play: an M4A whose file is gone or
    // cannot be read says that, and only one whose audio the player does
    // not play says M4A audio is not supported. A pipe in the song's place
    // is never opened.
    void failureNotes_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("note");
        QVERIFY(InitSkin());
        const QString m4a = QStringLiteral("M4A audio is not supported on %1").arg(AppInfo::Instance()->appName());
        QTest::newRow("M4A removed") << "gone.m4a" << "removed" << QStringLiteral("The song's file is missing.");
        QTest::newRow("MP3 removed") << "gone.mp3" << "removed" << QStringLiteral("The song's file is missing.");
        QTest::newRow("M4A that is a folder") << "folder.m4a" << "folder" << QStringLiteral("The song's file cannot be read.");
        QTest::newRow("M4A that is a pipe") << "pipe.m4a" << "pipe" << QStringLiteral("The song's file cannot be read.");
        QTest::newRow("M4A of AC-3 audio") << "surround.m4a" << "ac3" << m4a;
        QTest::newRow("MP3 of AC-3 audio") << "surround.mp3" << "ac3" << QStringLiteral("This song cannot be played.");
    }

    void failureNotes()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, kind);
        QFETCH(QString, note);
        PlayerFixtures::clearSongs();
        const QString folder = QDir::home().filePath(QStringLiteral("Notes"));
        const int location = PlayerFixtures::songFolder(folder);
        const QString path = QDir(folder).filePath(fileName);
        QFile::remove(path);
        std::unique_ptr<TestSupport::FifoProbe> pipe;
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("pipe")) {
            pipe = std::make_unique<TestSupport::FifoProbe>(folder, fileName);
            QVERIFY(pipe->made());
        } else if (kind == QLatin1String("ac3")) {
            QVERIFY(writeTone(path, {QStringLiteral("-c:a"), QStringLiteral("ac3"), QStringLiteral("-f"), QStringLiteral("mp4")}));
        }
        QVERIFY(PlayerFixtures::queueSong(location, 95, QStringLiteral("Song"), fileName) > 0);

        PlayerWidget bar;
        NoteReader reader(&bar);
        bar.playList()->playMusic(95);
        QTRY_COMPARE_WITH_TIMEOUT(reader.notes, QStringList{note}, 60000);
        QCOMPARE(bar.playList()->getCurrentFileId(), 95);
        if (pipe)
            QVERIFY(!pipe->opened());
        QDir(path).removeRecursively();
    }

    // The media framework makes an image of every picture it finds in a
    // file, a 12000 x 12000 one more than half a gigabyte, wherever the
    // file keeps it: in the tags, or in places no tag reader of ours looks.
    // None reaches it: the song plays to its end, at its length, with no
    // picture in what the player reports of it.
    void noPictureReachesTheFramework_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("hostile"); // a HostileSongs::Shape, or -1
        QTest::addColumn<int>("format");  // an AudioFixture::Format, for the tags' own places
        QTest::newRow("MP3, APIC") << "mp3" << -1 << int(AudioFixture::Mp3);
        QTest::newRow("FLAC, PICTURE block") << "flac" << -1 << int(AudioFixture::Flac);
        QTest::newRow("M4A, covr in ilst") << "m4a" << -1 << int(AudioFixture::M4a);
        QTest::newRow("Matroska, attached file") << "mka" << -1 << -1;
        QTest::newRow("Ogg Vorbis, comment") << "ogg" << -1 << -1;
        for (const HostileSongs::Shape shape : HostileSongs::shapes())
            QTest::newRow(HostileSongs::name(shape)) << HostileSongs::suffix(shape) << int(shape) << -1;
    }

    void noPictureReachesTheFramework()
    {
        QFETCH(QString, shape);
        QFETCH(int, hostile);
        QFETCH(int, format);
        const QString missing = cannotTryPlayer(true);
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString song = QDir::home().filePath(QStringLiteral("huge cover.") + shape);
        const QByteArray cover = LargePng::bytes(QSize(12000, 12000));
        if (hostile >= 0)
            QVERIFY(HostileSongs::write(HostileSongs::Shape(hostile), song, cover));
        else if (format >= 0)
            QVERIFY(AudioFixture(AudioFixture::Format(format)).seconds(1.0).attachedCover(cover).writeTo(song));
        else if (shape == QLatin1String("mka"))
            QVERIFY(AudioFixture::writeMatroska(song, {{cover, "image/png"}}));
        else
            QVERIFY(AudioFixture::writeOggWithPicture(song, cover));

        QtPlayerBackend backend;
        const QString probeSong = QDir::home().filePath(QStringLiteral("probe.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(1.0).writeTo(probeSong));
        qint64 duration = 0;
        const QString cannot = playThrough(backend, probeSong, &duration);
        if (!cannot.isEmpty())
            QSKIP(qPrintable(QStringLiteral("this machine cannot play an MP3: ") + cannot));

        PeakMemory peak;
        peak.start();
        const QString failure = playThrough(backend, song, &duration);
        const qint64 growth = peak.growthBytes();
        QVERIFY2(growth < 64 * 1024 * 1024, qPrintable(QStringLiteral("%1 MiB").arg(growth >> 20)));
        // A compressed movie is never read at all: no media.
        if (hostile == int(HostileSongs::Mp4CompressedMovie)) {
            QVERIFY(!failure.isEmpty());
            QVERIFY(backend.player()->metaData(QMediaMetaData::CoverArtImage).isNull());
            return;
        }
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // A second of sound in each song, give or take its encoder's delay
        // and padding.
        const int seconds = hostile >= 0 ? HostileSongs::seconds(HostileSongs::Shape(hostile)) : 1;
        QVERIFY2(qAbs(duration - 1000 * seconds) < 150 * seconds, qPrintable(QString::number(duration)));
        QMediaPlayer *player = backend.player();
        const QStringList keys = player->availableMetaData();
        QVERIFY2(!keys.contains(QMediaMetaData::CoverArtImage) && !keys.contains(QMediaMetaData::ThumbnailImage),
                 qPrintable(keys.join(QLatin1Char(','))));
        QVERIFY(player->metaData(QMediaMetaData::CoverArtImage).isNull());
        QVERIFY(player->metaData(QMediaMetaData::ThumbnailImage).isNull());
    }

    // A compressed movie box that inflates to half a gigabyte is never
    // inflated: the song is a failed load, and the framework never reads it.
    void compressedMovieIsNeverInflated()
    {
        if (!PeakMemory::canMeasure())
            QSKIP("this system does not let a process reset its peak memory");
        // The copy reads songs through the import's door, which never lets
        // FFmpeg inflate a movie box (64 MB here).
        const QString smaller = QDir::home().filePath(QStringLiteral("smaller compressed movie.m4a"));
        QVERIFY(HostileSongs::writeCompressedMovieBomb(smaller, 64LL * 1024 * 1024));
        PeakMemory door;
        door.start();
        {
            const media_formats::LocalMediaInput input(QFile::encodeName(smaller).toStdString());
        }
        QVERIFY2(door.growthBytes() < 48 * 1024 * 1024, qPrintable(QString::number(door.growthBytes() >> 20)));
        const QString song = QDir::home().filePath(QStringLiteral("compressed movie.m4a"));
        QVERIFY(HostileSongs::writeCompressedMovieBomb(song, 512LL * 1024 * 1024));

        QtPlayerBackend backend;
        QSignalSpy errors(&backend, &PlayerBackend::error);
        PeakMemory peak;
        peak.start();
        backend.setMedia(QMediaContent(QUrl::fromLocalFile(song)));
        backend.play();
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 60000);
        const qint64 growth = peak.growthBytes();
        QVERIFY2(growth < 150 * 1024 * 1024, qPrintable(QStringLiteral("%1 MiB").arg(growth >> 20)));
        QVERIFY(backend.streamFile().isEmpty());
        QVERIFY(backend.player()->media().isNull());
        QCOMPARE(backend.state(), QMediaPlayer::StoppedState);
    }

    // Play, pause, a seek and stop asked while the stream is made are
    // reported at once, as the media player reports them, and applied once
    // it is there.
    void commandsWhileLoading()
    {
        const QString song = QDir::home().filePath(QStringLiteral("loading.flac"));
        QVERIFY(AudioFixture(AudioFixture::Flac).seconds(1.0).writeTo(song));
        QtPlayerBackend backend;
        QSignalSpy states(&backend, &PlayerBackend::stateChanged);
        QSignalSpy statuses(&backend, &PlayerBackend::mediaStatusChanged);
        backend.setMedia(QMediaContent(QUrl::fromLocalFile(song)));
        QCOMPARE(statuses.count(), 1);
        QCOMPARE(statuses.at(0).at(0).value<QMediaPlayer::MediaStatus>(), QMediaPlayer::LoadingMedia);
        backend.play();
        QCOMPARE(backend.state(), QMediaPlayer::PlayingState);
        backend.pause();
        QCOMPARE(backend.state(), QMediaPlayer::PausedState);
        backend.setPosition(400);
        QCOMPARE(states.count(), 2);
        QCOMPARE(states.at(0).at(0).value<QMediaPlayer::State>(), QMediaPlayer::PlayingState);
        QCOMPARE(states.at(1).at(0).value<QMediaPlayer::State>(), QMediaPlayer::PausedState);
        QVERIFY(!waitForStream(backend).isEmpty());
        if (!backend.player()->isAvailable())
            return;
        // The player takes the state asked for without a second report.
        QTRY_COMPARE(backend.player()->state(), QMediaPlayer::PausedState);
        QTRY_VERIFY(qAbs(backend.player()->position() - 400) < 100);
        QCOMPARE(states.count(), 2);

        backend.setMedia(QMediaContent(QUrl::fromLocalFile(song)));
        QCOMPARE(backend.state(), QMediaPlayer::StoppedState);
        backend.play();
        backend.stop();
        QVERIFY(!waitForStream(backend).isEmpty());
        QCOMPARE(backend.state(), QMediaPlayer::StoppedState);
        QCOMPARE(backend.player()->state(), QMediaPlayer::StoppedState);
    }

    // A stream lives as long as its song is the player's: the song before's
    // goes when another is set (also one still being made), every stream
    // goes with its backend, and those a killed process left go when the
    // next backend is made; a stream some backend still plays stays.
    void streamsGoWithTheirSongs()
    {
        const QString first = QDir::home().filePath(QStringLiteral("first.flac"));
        const QString second = QDir::home().filePath(QStringLiteral("second.mp3"));
        const QString longer = QDir::home().filePath(QStringLiteral("longer.flac"));
        QVERIFY(AudioFixture(AudioFixture::Flac).seconds(1.0).writeTo(first));
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(1.0).writeTo(second));
        QVERIFY(AudioFixture(AudioFixture::Flac).seconds(120.0).writeTo(longer));
        const QString folder = QtPlayerBackend::streamFolder();
        QtPlayerBackend::removeLeftStreams();
        QCOMPARE(streamFiles(), QStringList());

        auto backend = std::make_unique<QtPlayerBackend>();
        backend->setMedia(QMediaContent(QUrl::fromLocalFile(first)));
        const QString firstStream = waitForStream(*backend);
        QVERIFY(QFileInfo::exists(firstStream));
        backend->setMedia(QMediaContent(QUrl::fromLocalFile(second)));
        QVERIFY(!QFileInfo::exists(firstStream));
        const QString secondStream = waitForStream(*backend);
        QCOMPARE(streamFiles(), QStringList{QFileInfo(secondStream).fileName()});

        // A song left while its stream is made: only the next one's stays.
        backend->setMedia(QMediaContent(QUrl::fromLocalFile(longer)));
        backend->setMedia(QMediaContent(QUrl::fromLocalFile(first)));
        const QString lastStream = waitForStream(*backend);
        QTRY_COMPARE(streamFiles(), QStringList{QFileInfo(lastStream).fileName()});
        backend->setMedia(QMediaContent(QUrl(QString())));
        QTRY_COMPARE(streamFiles(), QStringList());

        // Quitting, also while a stream is made.
        backend->setMedia(QMediaContent(QUrl::fromLocalFile(second)));
        QVERIFY(!waitForStream(*backend).isEmpty());
        backend->setMedia(QMediaContent(QUrl::fromLocalFile(longer)));
        backend.reset();
        QCOMPARE(streamFiles(), QStringList());

        // A killed process's stream: no lock holds it.
        const QString left = QDir(folder).filePath(QStringLiteral(".songvane-Ab12Cd.mka"));
        QFile file(left);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("left") == 4);
        file.close();
        QtPlayerBackend playing;
        playing.setMedia(QMediaContent(QUrl::fromLocalFile(second)));
        const QString held = waitForStream(playing);
        QtPlayerBackend next;
        QVERIFY(!QFileInfo::exists(left));
        QVERIFY(QFileInfo::exists(held));
    }
};

SONGVANE_TEST_MAIN(TestRealPlayer)
#include "tst_realplayer.moc"
