// The player bar's real backend: a reader process decodes the song and the
// PCM plays on an output that plays nowhere (NullPcmOutput, at a few times
// real pace). A song of every format plays to its end at ffprobe's length
// and seeks where it is asked to; a song that cannot be decoded says why;
// nothing is written under the user's cache, which may be read-only; a
// reader that ends mid-song ends that song with a note and the queue goes
// on; a machine with no audio device is said so once; many song changes
// leave no thread or descriptor behind. No media framework is involved.

#include "core/AppInfo.h"
#include "core/InitSkin.h"
#include "core/ReaderPool.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/FifoProbe.h"
#include "tests/support/HostileSongs.h"
#include "tests/support/LargePng.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TestEnvironment.h"
#include "tests/workspace/PlayerFixtures.h"
#include "workspace/player/LPlayerList.h"
#include "workspace/player/NullPcmOutput.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/PlaylistThread.h"
#include "workspace/player/ReaderPlayerBackend.h"

#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>

#include <functional>
#include <memory>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Generous: on a busy machine one tool run may take minutes.
constexpr int kToolWaitMs = 240000;
constexpr int kWaitMs = 60000;
// How many times its real pace the null output plays.
constexpr double kSpeed = 4.0;

// An output that cannot open, as on a machine without an audio device.
class NoDeviceOutput : public PcmOutput
{
public:
    using PcmOutput::PcmOutput;
    bool open(const QAudioFormat &, QIODevice *) override
    {
        ++opens;
        return false;
    }
    void close() override {}
    void setVolume(qreal) override {}
    qint64 heldBytes() const override { return 0; }
    static inline int opens = 0;
};

// An output whose device answers on a thread of its own, as the sound
// server's does, and slowly (busy, or held still): unless it answers at
// once, each open stays under way until the test answers it (answer()): a
// device there (it plays nowhere, as NullPcmOutput), or none.
class SlowServerOutput : public NullPcmOutput
{
public:
    SlowServerOutput(QObject *parent) : NullPcmOutput(kSpeed, parent) { latest = this; }
    ~SlowServerOutput() override
    {
        if (latest == this)
            latest = nullptr;
    }
    bool open(const QAudioFormat &format, QIODevice *source) override
    {
        ++opens;
        m_opening = !answersAtOnce;
        if (m_opening) {
            m_format = format;
            m_source = source;
            return true;
        }
        return NullPcmOutput::open(format, source);
    }
    void close() override
    {
        m_opening = false;
        NullPcmOutput::close();
    }
    bool isOpening() const override { return m_opening; }
    // Ends the open under way, as its device says.
    void answer(bool deviceThere)
    {
        if (!m_opening)
            return;
        m_opening = false;
        emit openEnded(deviceThere && NullPcmOutput::open(m_format, m_source));
    }
    static inline int opens = 0;
    static inline bool answersAtOnce = true;
    static inline SlowServerOutput *latest = nullptr;

private:
    bool m_opening = false;
    QAudioFormat m_format;
    QIODevice *m_source = nullptr;
};

void useNullOutput(double speed = kSpeed)
{
    PcmOutput::setFactory([speed](QObject *parent) { return new NullPcmOutput(speed, parent); });
}

// Plays `song` through `backend` to its end; what went wrong otherwise.
// `duration` gets the length the backend reports.
QString playThrough(ReaderPlayerBackend &backend, const QString &song, qint64 *duration)
{
    QString failure;
    bool ended = false;
    *duration = 0;
    QMetaObject::Connection onFailure = QObject::connect(&backend, &PlayerBackend::error, &backend, [&] {
        failure = QStringLiteral("the song failed (%1)").arg(int(backend.loadFailure()));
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
    while (!ended && failure.isEmpty() && clock.elapsed() < kWaitMs)
        QTest::qWait(20);
    QObject::disconnect(onFailure);
    QObject::disconnect(onStatus);
    QObject::disconnect(onDuration);
    if (!failure.isEmpty())
        return failure;
    if (!ended)
        return QStringLiteral("the song did not reach its end within 60 s");
    if (backend.state() != QMediaPlayer::StoppedState)
        return QStringLiteral("the player did not stop at the end");
    return QString();
}

// Three seconds of a 440 Hz tone at 44.1 kHz, encoded by the real ffmpeg
// with `encoding` (codec and muxer options), with a title.
bool writeTone(const QString &path, const QStringList &encoding, double seconds = 3)
{
    QFile::remove(path);
    return AudioFixture::runFfmpeg(
        QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds),
                    QStringLiteral("-metadata"), QStringLiteral("title=Tone")}
        + encoding + QStringList{path});
}

// The song's length as ffprobe reads it, in seconds; negative when it cannot.
double probedSeconds(const QString &path)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), path});
    if (!process.waitForFinished(kToolWaitMs) || process.exitCode() != 0)
        return -1;
    bool number = false;
    const double seconds = process.readAllStandardOutput().trimmed().toDouble(&number);
    return number ? seconds : -1;
}

// Every file under `folder`, recursively.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

int countEntries(const char *folder)
{
    return QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

// This process's readers: its children named songvane-reader.
QList<pid_t> readers()
{
    QList<pid_t> found;
    const QString self = QString::number(::getpid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.read(4096);
        const int open = line.indexOf('(');
        const int close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1) == "songvane-reader" && rest.size() > 1
            && rest.at(1) == self.toLatin1())
            found << pid_t(pid);
    }
    return found;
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
        useNullOutput();
    }

    void cleanup()
    {
        PcmOutput::setFactory({});
    }

    // A bar's backend is the reader's; stopping, pausing, seeking and the
    // volume without media do nothing, and the volume is the output's.
    void backendWithoutMedia()
    {
        PlayerWidget bar;
        auto *backend = qobject_cast<ReaderPlayerBackend *>(bar.backend());
        QVERIFY(backend);
        QCOMPARE(backend->state(), QMediaPlayer::StoppedState);
        backend->setVolume(130);
        QCOMPARE(backend->volume(), 100);
        backend->setVolume(30);
        backend->stop();
        backend->pause();
        backend->play();
        backend->setPosition(1000);
        backend->setMedia(QMediaContent());
        backend->setMedia(QMediaContent(QUrl(QString())));
        QCOMPARE(backend->volume(), 30);
        QCOMPARE(backend->state(), QMediaPlayer::StoppedState);
        QCOMPARE(backend->sessionCount(), 0);
        auto *output = backend->findChild<NullPcmOutput *>();
        QVERIFY(output);
        QCOMPARE(output->volume(), 0.3);
    }

    void playsToTheEndAndStepsOn()
    {
        const QString folder = QDir::home().filePath(QStringLiteral("Música"));
        const int location = PlayerFixtures::songFolder(folder);
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(1.0).writeTo(QDir(folder).filePath(QStringLiteral("première.mp3"))));
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(1.0).writeTo(QDir(folder).filePath(QStringLiteral("second.mp3"))));
        QVERIFY(PlayerFixtures::queueSong(location, 81, QStringLiteral("Première"), QStringLiteral("première.mp3")) > 0);
        QVERIFY(PlayerFixtures::queueSong(location, 82, QStringLiteral("Second"), QStringLiteral("second.mp3")) > 0);

        PlayerWidget bar;
        NoteReader notes(&bar);
        QSignalSpy statuses(bar.backend(), &PlayerBackend::mediaStatusChanged);
        QSignalSpy started(bar.playList(), &LPlayerList::currentMediaChanged);
        bar.playList()->playMusic(81);
        QTRY_VERIFY_WITH_TIMEOUT(started.count() >= 2, kWaitMs);
        QCOMPARE(bar.playList()->getCurrentFileId(), 82);
        QList<QMediaPlayer::MediaStatus> seen;
        for (const QList<QVariant> &status : statuses)
            seen << status.at(0).value<QMediaPlayer::MediaStatus>();
        QVERIFY(seen.contains(QMediaPlayer::BufferedMedia));
        QVERIFY(seen.contains(QMediaPlayer::EndOfMedia));
        QStringList order;
        for (QMediaPlayer::MediaStatus status : qAsConst(seen))
            order << QString::number(int(status));
        QVERIFY2(seen.indexOf(QMediaPlayer::BufferedMedia) < seen.indexOf(QMediaPlayer::EndOfMedia),
                 qPrintable(order.join(QLatin1Char(' '))));
        QCOMPARE(notes.notes, QStringList());
    }

    // A song picked the moment the one before ends plays, not the one after
    // it that the end of the song asked for; the play-queue pop-ups hear of
    // the song that plays.
    void songPickedAtTheEndPlays()
    {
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
        PlayerBackend *backend = bar.backend();
        QSignalSpy handedBack(bar.playList()->worker(), &PlaylistThread::playlistOperate);
        QSignalSpy states(Playlist::Instance(), &Playlist::sMediaStateChanged);
        bool picked = false;
        connect(backend, &PlayerBackend::mediaStatusChanged, this, [&](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia && !picked) {
                picked = true;
                Playlist::Instance()->operateMusicState(302, true);
            }
        });
        bar.playList()->playMusic(301);
        QTRY_VERIFY_WITH_TIMEOUT(!handedBack.isEmpty(), kWaitMs);
        QCoreApplication::sendPostedEvents(bar.playList(), QEvent::MetaCall);
        QCOMPARE(bar.playList()->getCurrentFileId(), 302);
        QCOMPARE(bar.title(), QStringLiteral("Auld Lang Syne"));
        QTRY_COMPARE_WITH_TIMEOUT(backend->state(), QMediaPlayer::PlayingState, kWaitMs);
        QCOMPARE(states.last().at(0).toInt(), 302);
        QCOMPARE(states.last().at(1).value<Playlist::PlaylistState>(), Playlist::PlayingState);
        bar.playList()->close();
    }

    // Every format the player meets, and codecs no media framework was
    // handed before (AC-3, DTS, ADPCM): played to the end, the length
    // ffprobe's to the second, the position there at the end; a seek to the
    // middle lands there and the song plays on from it.
    void playsEveryFormat_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("encoding");
        QTest::newRow("MP3") << "tone.mp3" << "-c:a libmp3lame -b:a 64k -f mp3";
        QTest::newRow("M4A (AAC)") << "tone.m4a" << "-c:a aac -b:a 64k -f ipod";
        QTest::newRow("ALAC") << "tone.m4a" << "-c:a alac -f ipod";
        QTest::newRow("FLAC") << "tone.flac" << "-c:a flac -f flac";
        QTest::newRow("FLAC 24/192") << "tone.flac" << "-c:a flac -sample_fmt s32 -ar 192000 -f flac";
        QTest::newRow("WMA") << "tone.wma" << "-c:a wmav2 -b:a 64k -f asf";
        QTest::newRow("Ogg Vorbis") << "tone.ogg" << "-c:a libvorbis -f ogg";
        QTest::newRow("Opus") << "tone.opus" << "-c:a libopus -f ogg";
        QTest::newRow("WAV") << "tone.wav" << "-c:a pcm_s16le -f wav";
        QTest::newRow("fragmented M4A") << "tone.m4a" << "-c:a aac -b:a 64k -movflags frag_keyframe+empty_moov -f mp4";
        QTest::newRow("M4A named .mp3") << "tone.mp3" << "-c:a aac -b:a 64k -f ipod";
        QTest::newRow("AC-3 in M4A") << "surround.m4a" << "-c:a ac3 -ac 6 -f mp4";
        QTest::newRow("DTS in Matroska") << "tone.mka" << "-strict -2 -c:a dca -ac 2 -ar 48000 -f matroska";
        QTest::newRow("ADPCM in WAV") << "tone.wav" << "-c:a adpcm_ima_wav -f wav";
    }

    void playsEveryFormat()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, encoding);
        const QString song = QDir::home().filePath(fileName);
        QVERIFY(writeTone(song, encoding.split(QLatin1Char(' '))));
        const double probed = probedSeconds(song);
        QVERIFY(probed > 0);

        ReaderPlayerBackend backend;
        QList<qint64> positions;
        connect(&backend, &PlayerBackend::positionChanged, this, [&](qint64 position) { positions << position; });
        qint64 duration = 0;
        const QString failure = playThrough(backend, song, &duration);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(duration / 1000, qint64(probed));
        QVERIFY2(qAbs(duration - probed * 1000) < 1.0,
                 qPrintable(QStringLiteral("%1 ms against %2 s").arg(duration).arg(probed)));
        QVERIFY(!positions.isEmpty());
        // The last position told is near the end (a tick before it).
        QVERIFY2(positions.last() >= duration - 300 * kSpeed, qPrintable(QString::number(positions.last())));
        for (int i = 1; i < positions.size(); ++i)
            QVERIFY2(positions.at(i) >= positions.at(i - 1), qPrintable(QStringLiteral("%1 after %2 (%3 of %4)").arg(positions.at(i)).arg(positions.at(i - 1)).arg(i).arg(positions.size())));

        // A seek to the middle, paused: the position is there at once, and
        // the song plays on from there to its end.
        const qint64 middle = duration / 2;
        backend.setMedia(QMediaContent(QUrl::fromLocalFile(song)));
        backend.pause();
        backend.setPosition(middle);
        QCOMPARE(backend.position(), middle);
        positions.clear();
        bool ended = false;
        connect(&backend, &PlayerBackend::mediaStatusChanged, this,
                [&](QMediaPlayer::MediaStatus status) { ended = ended || status == QMediaPlayer::EndOfMedia; });
        backend.play();
        QTRY_VERIFY_WITH_TIMEOUT(ended, kWaitMs);
        QVERIFY(!positions.isEmpty());
        for (const qint64 position : qAsConst(positions))
            QVERIFY2(position >= middle - 50, qPrintable(QStringLiteral("%1 ms after a seek to %2 ms").arg(position).arg(middle)));
    }

    // The note says why a song cannot play; the bar stays on it. A pipe in
    // the song's place is never opened.
    void failureNotes_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("note");
        QTest::newRow("M4A removed") << "gone.m4a" << "removed" << QStringLiteral("The song's file is missing.");
        QTest::newRow("MP3 removed") << "gone.mp3" << "removed" << QStringLiteral("The song's file is missing.");
        QTest::newRow("M4A that is a folder") << "folder.m4a" << "folder" << QStringLiteral("The song's file cannot be read.");
        QTest::newRow("M4A that is a pipe") << "pipe.m4a" << "pipe" << QStringLiteral("The song's file cannot be read.");
        QTest::newRow("WMA of noise") << "broken.wma" << "noise" << QStringLiteral("This song cannot be played.");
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
        } else if (kind == QLatin1String("noise")) {
            QFile broken(path);
            QVERIFY(broken.open(QIODevice::WriteOnly));
            QVERIFY(broken.write(QByteArray(4096, 'x')) == 4096);
        }
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(1.0).writeTo(QDir(folder).filePath(QStringLiteral("fine.mp3"))));
        QVERIFY(PlayerFixtures::queueSong(location, 95, QStringLiteral("Song"), fileName) > 0);
        QVERIFY(PlayerFixtures::queueSong(location, 96, QStringLiteral("Fine"), QStringLiteral("fine.mp3")) > 0);

        PlayerWidget bar;
        NoteReader reader(&bar);
        QSignalSpy started(bar.playList(), &LPlayerList::currentMediaChanged);
        bar.playList()->playMusic(95);
        QTRY_COMPARE_WITH_TIMEOUT(reader.notes, QStringList{note}, kWaitMs);
        QCOMPARE(started.count(), 1);
        QCOMPARE(bar.playList()->getCurrentFileId(), 95);
        QCOMPARE(bar.playList()->validCount(), 1);
        if (pipe)
            QVERIFY(!pipe->opened());
        QDir(path).removeRecursively();
    }

    // Songs that keep huge pictures where readers look for them, and a
    // compressed movie box that would inflate to half a gigabyte: the
    // application's own memory stays low (the reader decodes), the songs
    // play to their end at the length ffprobe reads, and the compressed
    // movie is refused.
    void hostileSongsCostTheApplicationNothing_data()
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
        QTest::newRow("compressed movie bomb") << "m4a" << -2 << -1;
    }

    void hostileSongsCostTheApplicationNothing()
    {
        QFETCH(QString, shape);
        QFETCH(int, hostile);
        QFETCH(int, format);
        if (!PeakMemory::canMeasure())
            QSKIP("this system does not let a process reset its peak memory");
        const QString song = QDir::home().filePath(QStringLiteral("huge cover.") + shape);
        QFile::remove(song);
        const QByteArray cover = LargePng::bytes(QSize(12000, 12000));
        if (hostile == -2)
            QVERIFY(HostileSongs::writeCompressedMovieBomb(song, 512LL * 1024 * 1024));
        else if (hostile >= 0)
            QVERIFY(HostileSongs::write(HostileSongs::Shape(hostile), song, cover));
        else if (format >= 0)
            QVERIFY(AudioFixture(AudioFixture::Format(format)).seconds(1.0).attachedCover(cover).writeTo(song));
        else if (shape == QLatin1String("mka"))
            QVERIFY(AudioFixture::writeMatroska(song, {{cover, "image/png"}}));
        else
            QVERIFY(AudioFixture::writeOggWithPicture(song, cover));

        ReaderPlayerBackend backend;
        PeakMemory peak;
        peak.start();
        qint64 duration = 0;
        const QString failure = playThrough(backend, song, &duration);
        const qint64 growth = peak.growthBytes();
        QVERIFY2(growth < 64 * 1024 * 1024, qPrintable(QStringLiteral("%1 MiB").arg(growth >> 20)));
        if (hostile == -2 || hostile == int(HostileSongs::Mp4CompressedMovie)) {
            QVERIFY(!failure.isEmpty());
            QCOMPARE(backend.state(), QMediaPlayer::StoppedState);
            return;
        }
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The length the container states, as ffprobe reads it (an MP3's
        // estimated from its bit rate counts the picture's bytes too).
        const double probed = probedSeconds(song);
        QVERIFY2(qAbs(duration - probed * 1000) < 1.0,
                 qPrintable(QStringLiteral("%1 ms against %2 s").arg(duration).arg(probed)));
    }

    // Play, pause, a seek and stop asked before the first samples come are
    // reported at once and applied when they come.
    void commandsWhileLoading()
    {
        const QString song = QDir::home().filePath(QStringLiteral("loading.flac"));
        QVERIFY(AudioFixture(AudioFixture::Flac).seconds(10.0).writeTo(song));
        ReaderPlayerBackend backend;
        QSignalSpy states(&backend, &PlayerBackend::stateChanged);
        QSignalSpy statuses(&backend, &PlayerBackend::mediaStatusChanged);
        QSignalSpy durations(&backend, &PlayerBackend::durationChanged);
        backend.setMedia(QMediaContent(QUrl::fromLocalFile(song)));
        QCOMPARE(statuses.count(), 1);
        QCOMPARE(statuses.at(0).at(0).value<QMediaPlayer::MediaStatus>(), QMediaPlayer::LoadingMedia);
        backend.play();
        QCOMPARE(backend.state(), QMediaPlayer::PlayingState);
        backend.pause();
        QCOMPARE(backend.state(), QMediaPlayer::PausedState);
        backend.setPosition(400);
        QCOMPARE(backend.position(), qint64(400));
        QCOMPARE(states.count(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!durations.isEmpty(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(backend.mediaStatus(), QMediaPlayer::LoadedMedia, kWaitMs);
        // Paused: nothing is heard, the position stays.
        auto *output = backend.findChild<NullPcmOutput *>();
        QVERIFY(output);
        QCOMPARE(output->bytesTaken(), qint64(0));
        QCOMPARE(backend.position(), qint64(400));
        backend.play();
        QTRY_VERIFY_WITH_TIMEOUT(backend.position() > 400, kWaitMs);
        QCOMPARE(backend.mediaStatus(), QMediaPlayer::BufferedMedia);
        // A seek while it sounds: buffering until the samples from there
        // reach the output.
        statuses.clear();
        backend.setPosition(1500);
        QCOMPARE(backend.mediaStatus(), QMediaPlayer::BufferingMedia);
        QTRY_COMPARE_WITH_TIMEOUT(backend.mediaStatus(), QMediaPlayer::BufferedMedia, kWaitMs);
        QVERIFY(backend.position() >= 1500);

        backend.stop();
        QCOMPARE(backend.state(), QMediaPlayer::StoppedState);
        QCOMPARE(backend.position(), qint64(0));
        QCOMPARE(states.count(), 4);
    }

    // The reader has sent the whole song while its last half second still
    // sounds: a pause and a play then go on from where it is, to its end,
    // instead of starting it again. The output plays at a fifth of the pace,
    // so that the song's end is long in coming.
    void pauseAndPlayAfterTheLastSamplesCame()
    {
        useNullOutput(0.2);
        const QString song = QDir::home().filePath(QStringLiteral("short.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(0.5).writeTo(song));
        ReaderPlayerBackend backend;
        // The lowest position told between the pause and the song's end.
        qint64 lowest = -1;
        bool ended = false;
        connect(&backend, &PlayerBackend::positionChanged, this, [&lowest, &ended](qint64 position) {
            if (lowest >= 0 && !ended)
                lowest = qMin(lowest, position);
        });
        connect(&backend, &PlayerBackend::mediaStatusChanged, this, [&ended](QMediaPlayer::MediaStatus status) {
            ended = ended || status == QMediaPlayer::EndOfMedia;
        });
        backend.setMedia(QMediaContent(QUrl::fromLocalFile(song)));
        backend.play();
        QTRY_VERIFY_WITH_TIMEOUT(backend.position() >= 150, kWaitMs);
        const qint64 before = backend.position();
        lowest = before;
        backend.pause();
        QCOMPARE(backend.state(), QMediaPlayer::PausedState);
        QVERIFY2(backend.position() >= before, qPrintable(QString::number(backend.position())));
        backend.play();
        QTRY_COMPARE_WITH_TIMEOUT(backend.mediaStatus(), QMediaPlayer::EndOfMedia, kWaitMs);
        // Nothing went back to the start on the way.
        QVERIFY2(lowest >= before, qPrintable(QString::number(lowest)));
    }

    // Nothing is written for a play: the user's cache may be read-only and
    // no file appears under it; what earlier versions left in its "player"
    // folder goes.
    void nothingIsWrittenUnderTheCache()
    {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        const QString old = cache + QStringLiteral("/player");
        QVERIFY(QDir().mkpath(old));
        QFile left(old + QStringLiteral("/.songvane-Ab12Cd.mka"));
        QVERIFY(left.open(QIODevice::WriteOnly) && left.write("left") == 4);
        left.close();
        ReaderPlayerBackend::removeOldStreamFolder();
        QVERIFY(!QFileInfo::exists(old));

        const QString song = QDir::home().filePath(QStringLiteral("cache.flac"));
        QVERIFY(AudioFixture(AudioFixture::Flac).seconds(1.0).writeTo(song));
        const QStringList before = filesUnder(cache);
        QVERIFY(QFile::setPermissions(cache, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        ReaderPlayerBackend backend;
        qint64 duration = 0;
        const QString failure = playThrough(backend, song, &duration);
        QVERIFY(QFile::setPermissions(cache, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(filesUnder(cache), before);
    }

    // A reader that ends mid-song ends that song with a note; the queue
    // goes on to the next song, which plays.
    void readerEndedMidSong()
    {
        PlayerFixtures::clearSongs();
        useNullOutput(1.0);
        const QString folder = QDir::home().filePath(QStringLiteral("Killed"));
        const int location = PlayerFixtures::songFolder(folder);
        QVERIFY(AudioFixture(AudioFixture::Flac).seconds(30.0).writeTo(QDir(folder).filePath(QStringLiteral("long.flac"))));
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(1.0).writeTo(QDir(folder).filePath(QStringLiteral("next.mp3"))));
        QVERIFY(PlayerFixtures::queueSong(location, 401, QStringLiteral("Long"), QStringLiteral("long.flac")) > 0);
        QVERIFY(PlayerFixtures::queueSong(location, 402, QStringLiteral("Next"), QStringLiteral("next.mp3")) > 0);

        PlayerWidget bar;
        NoteReader reader(&bar);
        auto *backend = qobject_cast<ReaderPlayerBackend *>(bar.backend());
        QVERIFY(backend);
        bar.playList()->playMusic(401);
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() > 0, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!readers().isEmpty(), kWaitMs);
        for (const pid_t pid : readers())
            ::kill(pid, SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(reader.notes, QStringList{QStringLiteral("The song's file cannot be read.")}, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(bar.playList()->getCurrentFileId(), 402, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(backend->mediaStatus(), QMediaPlayer::BufferedMedia, kWaitMs);
        QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
        bar.playList()->close();
    }

    // No audio device: the bar says so once, the songs stay playable, and
    // the queue does not move on by itself.
    void noAudioDeviceIsSaidOnce()
    {
        PlayerFixtures::clearSongs();
        PcmOutput::setFactory([](QObject *parent) { return new NoDeviceOutput(parent); });
        NoDeviceOutput::opens = 0;
        const QString folder = QDir::home().filePath(QStringLiteral("Silent"));
        const int location = PlayerFixtures::songFolder(folder);
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(1.0).writeTo(QDir(folder).filePath(QStringLiteral("one.mp3"))));
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(1.0).writeTo(QDir(folder).filePath(QStringLiteral("two.mp3"))));
        QVERIFY(PlayerFixtures::queueSong(location, 501, QStringLiteral("One"), QStringLiteral("one.mp3")) > 0);
        QVERIFY(PlayerFixtures::queueSong(location, 502, QStringLiteral("Two"), QStringLiteral("two.mp3")) > 0);

        PlayerWidget bar;
        NoteReader reader(&bar);
        QSignalSpy started(bar.playList(), &LPlayerList::currentMediaChanged);
        bar.playList()->playMusic(501);
        QTRY_COMPARE_WITH_TIMEOUT(reader.notes, QStringList{QStringLiteral("There is no audio device to play on.")}, kWaitMs);
        QCOMPARE(bar.backend()->state(), QMediaPlayer::StoppedState);
        bar.playList()->playMusic(502);
        QTRY_COMPARE_WITH_TIMEOUT(NoDeviceOutput::opens, 2, kWaitMs);
        // Said (once, below) when the song's first samples come.
        QTRY_COMPARE_WITH_TIMEOUT(bar.backend()->state(), QMediaPlayer::StoppedState, kWaitMs);
        QCOMPARE(reader.notes.size(), 1);
        QCOMPARE(started.count(), 2);
        QCOMPARE(bar.playList()->getCurrentFileId(), 502);
        QCOMPARE(bar.playList()->validCount(), 2);
        bar.playList()->close();
    }

    // The sound server takes its time to answer the open of a play: nothing
    // is said meanwhile and the bar stays playing at 0:00, until the server
    // answers. A device there plays the song from its start; none is said
    // once, as without a device, and no more is asked. A pause while the
    // open is under way lets it go, nothing is asked while paused, and
    // play asks again.
    void slowSoundServerAtPlay_data()
    {
        QTest::addColumn<bool>("deviceThere");
        QTest::addColumn<bool>("pauseMeanwhile");
        QTest::newRow("device there") << true << false;
        QTest::newRow("no device") << false << false;
        QTest::newRow("paused meanwhile") << true << true;
    }

    void slowSoundServerAtPlay()
    {
        QFETCH(bool, deviceThere);
        QFETCH(bool, pauseMeanwhile);
        PlayerFixtures::clearSongs();
        PcmOutput::setFactory([](QObject *parent) { return new SlowServerOutput(parent); });
        SlowServerOutput::opens = 0;
        SlowServerOutput::answersAtOnce = false;
        const auto answerAtOnce = qScopeGuard([] { SlowServerOutput::answersAtOnce = true; });
        const QString folder = QDir::home().filePath(QStringLiteral("Slow"));
        const int location = PlayerFixtures::songFolder(folder);
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(2.0).writeTo(QDir(folder).filePath(QStringLiteral("slow.mp3"))));
        QVERIFY(PlayerFixtures::queueSong(location, 521, QStringLiteral("Slow"), QStringLiteral("slow.mp3")) > 0);

        PlayerWidget bar;
        NoteReader reader(&bar);
        auto *backend = qobject_cast<ReaderPlayerBackend *>(bar.backend());
        QVERIFY(backend);
        QSignalSpy states(backend, &PlayerBackend::stateChanged);
        bar.playList()->playMusic(521);
        QTRY_VERIFY_WITH_TIMEOUT(SlowServerOutput::latest && SlowServerOutput::latest->isOpening()
                                     && backend->duration() > 0,
                                 kWaitMs);
        // Two retry periods: the open stays under way, unsaid.
        QTest::qWait(2 * ReaderPlayerBackend::kDeviceRetryMs + 200);
        QCOMPARE(SlowServerOutput::opens, 1);
        QVERIFY(SlowServerOutput::latest->isOpening());
        QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
        QCOMPARE(backend->position(), qint64(0));
        QCOMPARE(reader.notes, QStringList());
        if (pauseMeanwhile) {
            backend->pause();
            QVERIFY(!SlowServerOutput::latest->isOpening());
            // Two retry periods with nothing asked.
            QTest::qWait(2 * ReaderPlayerBackend::kDeviceRetryMs + 200);
            QCOMPARE(SlowServerOutput::opens, 1);
            QCOMPARE(backend->state(), QMediaPlayer::PausedState);
            QCOMPARE(reader.notes, QStringList());
            backend->play();
            QTRY_VERIFY_WITH_TIMEOUT(SlowServerOutput::opens == 2 && SlowServerOutput::latest->isOpening(), kWaitMs);
        }
        SlowServerOutput::latest->answer(deviceThere);
        if (deviceThere) {
            QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= 1000, kWaitMs);
            QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
            QCOMPARE(reader.notes, QStringList());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(reader.notes, QStringList{QStringLiteral("There is no audio device to play on.")}, kWaitMs);
            QCOMPARE(backend->state(), QMediaPlayer::StoppedState);
            const int opens = SlowServerOutput::opens;
            QTest::qWait(2 * ReaderPlayerBackend::kDeviceRetryMs + 200);
            QCOMPARE(SlowServerOutput::opens, opens);
        }
        QList<QMediaPlayer::State> expected{QMediaPlayer::PlayingState};
        if (pauseMeanwhile)
            expected << QMediaPlayer::PausedState << QMediaPlayer::PlayingState;
        if (!deviceThere)
            expected << QMediaPlayer::StoppedState;
        QList<QMediaPlayer::State> seen;
        for (const QList<QVariant> &state : states)
            seen << state.at(0).value<QMediaPlayer::State>();
        QCOMPARE(seen, expected);
        bar.playList()->close();
    }

    // A song picked while the output does not answer (the sound server held
    // or gone) stands at its start: the bar shows 00:00 of that song, not
    // the time the bar showed before the pick (the song played last, as the
    // bar restores it at the start), for as long as nothing sounds.
    void pickWaitingForTheOutputShowsItsStart_data()
    {
        QTest::addColumn<int>("picked");
        QTest::newRow("the restored song") << 531;
        QTest::newRow("another song") << 532;
    }

    void pickWaitingForTheOutputShowsItsStart()
    {
        QFETCH(int, picked);
        PlayerFixtures::clearSongs();
        PcmOutput::setFactory([](QObject *parent) { return new SlowServerOutput(parent); });
        SlowServerOutput::opens = 0;
        SlowServerOutput::answersAtOnce = true;
        const auto answerAtOnce = qScopeGuard([] { SlowServerOutput::answersAtOnce = true; });
        const QString folder = QDir::home().filePath(QStringLiteral("Picked"));
        const int location = PlayerFixtures::songFolder(folder);
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(6.0).writeTo(QDir(folder).filePath(QStringLiteral("one.mp3"))));
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(6.0).writeTo(QDir(folder).filePath(QStringLiteral("two.mp3"))));
        QVERIFY(PlayerFixtures::queueSong(location, 531, QStringLiteral("One"), QStringLiteral("one.mp3")) > 0);
        QVERIFY(PlayerFixtures::queueSong(location, 532, QStringLiteral("Two"), QStringLiteral("two.mp3")) > 0);
        {
            PlayerWidget played;
            played.playList()->playMusic(531);
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ReaderPlayerBackend *>(played.backend())->position() >= 2000, kWaitMs);
            played.playList()->close();
        }

        PlayerWidget bar;
        auto *backend = qobject_cast<ReaderPlayerBackend *>(bar.backend());
        QVERIFY(backend);
        auto *time = bar.findChild<QLabel *>(QStringLiteral("playwd_musictime"));
        auto *slider = bar.findChild<QSlider *>(QStringLiteral("playwd_progessbar"));
        QVERIFY(time && slider);
        // The restored song stands where it was closed: two seconds in, or
        // more where a busy machine's tick came late.
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() > 0 && time->text().endsWith(QLatin1String("/00:06 "))
                                     && !time->text().startsWith(QLatin1String("00:00/"))
                                     && !time->text().startsWith(QLatin1String("00:01/")),
                                 kWaitMs);

        SlowServerOutput::answersAtOnce = false;
        const int opens = SlowServerOutput::opens;
        bar.playList()->playMusic(picked);
        QTRY_VERIFY_WITH_TIMEOUT(SlowServerOutput::opens > opens && backend->duration() > 0, kWaitMs);
        QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
        QCOMPARE(backend->position(), qint64(0));
        QCOMPARE(time->text(), QStringLiteral("00:00/00:06 "));
        QCOMPARE(slider->value(), 0);
        bar.playList()->close();
    }

    // No audio device and a song whose file went: the missing file is what
    // the bar says, as it would with a device.
    void missingSongWithoutADevice()
    {
        PlayerFixtures::clearSongs();
        PcmOutput::setFactory([](QObject *parent) { return new NoDeviceOutput(parent); });
        const QString folder = QDir::home().filePath(QStringLiteral("Gone"));
        const int location = PlayerFixtures::songFolder(folder);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(PlayerFixtures::queueSong(location, 511, QStringLiteral("Gone"), QStringLiteral("gone.mp3")) > 0);

        PlayerWidget bar;
        NoteReader reader(&bar);
        bar.playList()->playMusic(511);
        QTRY_COMPARE_WITH_TIMEOUT(reader.notes, QStringList{QStringLiteral("The song's file is missing.")}, kWaitMs);
        QCOMPARE(bar.backend()->state(), QMediaPlayer::StoppedState);
        bar.playList()->close();
    }

    // Many song changes, each as soon as the song before sounds or sooner:
    // every request ends, and the threads and descriptors are as before.
    void songChangesLeaveNothingBehind()
    {
        const QString first = QDir::home().filePath(QStringLiteral("soak1.flac"));
        const QString second = QDir::home().filePath(QStringLiteral("soak2.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Flac).seconds(30.0).writeTo(first));
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(30.0).writeTo(second));
        ReaderPlayerBackend backend;
        // A first play starts the readers the pool keeps.
        backend.setMedia(QMediaContent(QUrl::fromLocalFile(first)));
        backend.play();
        QTRY_COMPARE_WITH_TIMEOUT(backend.mediaStatus(), QMediaPlayer::BufferedMedia, kWaitMs);
        backend.setMedia(QMediaContent());
        QTRY_COMPARE_WITH_TIMEOUT(backend.sessionCount(), 0, kWaitMs);
        const int threads = countEntries("/proc/self/task");
        // The pool's idle readers (each with two pipes here) come and go.
        const auto ownDescriptors = [] { return countEntries("/proc/self/fd") - 2 * readers().size(); };
        const int descriptors = ownDescriptors();

        for (int i = 0; i < 200; ++i) {
            backend.setMedia(QMediaContent(QUrl::fromLocalFile(i % 2 ? second : first)));
            backend.play();
            if (i % 4 == 0)
                QTRY_COMPARE_WITH_TIMEOUT(backend.mediaStatus(), QMediaPlayer::BufferedMedia, kWaitMs);
            if (i % 8 == 1)
                backend.setPosition(20000);
        }
        backend.setMedia(QMediaContent());
        QTRY_COMPARE_WITH_TIMEOUT(backend.sessionCount(), 0, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(countEntries("/proc/self/task") <= threads + 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(ownDescriptors() <= descriptors, kWaitMs);
        // A session's reader is ended on the thread that read for it, a
        // moment after the session is counted gone.
        QTRY_VERIFY2_WITH_TIMEOUT(readers().size() <= int(reader::ReaderPool::kMaxIdle),
                                  qPrintable(QString::number(readers().size())), kWaitMs);
    }
};

SONGVANE_TEST_MAIN(TestRealPlayer)
#include "tst_realplayer.moc"
