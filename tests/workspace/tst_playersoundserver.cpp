// The player bar with its real backend and Qt's real audio output, playing
// through a sound server of the test's own (tests/support/PulseServer) whose
// sink is recorded: the bar torn down while it plays, the server killed
// mid-song and started again, the sink taken away, suspended, or new and
// unrecorded, the server held still (the window turning its event loop all
// the while), the GUI thread held for a second, and the silence between two
// songs and from a click to sound, measured from what the sink played.
// Skipped, with the reason, where pulseaudio cannot start.

#include "core/InitSkin.h"
#include "tests/support/CapturedMessages.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TestEnvironment.h"
#include "platform/SoundOutputCheck.h"
#include "tests/workspace/PlayerFixtures.h"
#include "workspace/player/AudioDevicePcmOutput.h"
#include "workspace/player/LPlayerList.h"
#include "workspace/player/PcmOutput.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/ReaderPlayerBackend.h"

#include <QDir>
#include <QAudioDeviceInfo>
#include <QFile>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

Q_DECLARE_METATYPE(SoundServerAnswer)

namespace {

constexpr int kWaitMs = 60000;
const char *const kNoDeviceNote = "There is no audio device to play on.";

qint64 framesOfMs(qint64 ms)
{
    return ms * PulseServer::kRate / 1000;
}

// The log lines while it lives, kept (CapturedMessages) and printed as
// before.
class LogCapture
{
public:
    LogCapture()
    {
        CapturedMessages::clear();
        s_before = qInstallMessageHandler(handle);
    }
    ~LogCapture() { qInstallMessageHandler(s_before); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;
    static int count(const char *text) { return CapturedMessages::lines().filter(QLatin1String(text)).size(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        CapturedMessages::capture(type, context, message);
        if (s_before)
            s_before(type, context, message);
    }
    static QtMessageHandler s_before;
};

QtMessageHandler LogCapture::s_before = nullptr;

// The longest the GUI thread went without turning its event loop while this
// lives, seen as the gaps between a short timer's turns.
class GuiGaps
{
public:
    GuiGaps()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = qMax(m_longest, m_since.restart()); });
        m_since.start();
        m_timer.start();
    }
    qint64 longestMs() const { return qMax(m_longest, m_since.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// The GUI thread is never held that long while the sound server is.
constexpr qint64 kStillestGuiMs = 500;

// The log line of an output that took no samples for a while, whose
// stream the sound server says is still there.
const char *const kStreamStillThere = "still has the audio stream";

} // namespace

class TestPlayerSoundServer : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PulseServer> m_pulse;
    QString m_skip;
    int m_location = -1;

    ReaderPlayerBackend *backendOf(PlayerWidget &bar)
    {
        return qobject_cast<ReaderPlayerBackend *>(bar.backend());
    }

    static QPushButton *playButton(PlayerWidget &bar)
    {
        return bar.findChild<QPushButton *>(QStringLiteral("playwd_playbtn"));
    }

    // Queues the song `fileName` of the test's folder as `fileId`.
    bool queue(int fileId, const QString &fileName)
    {
        return PlayerFixtures::queueSong(m_location, fileId, fileName, fileName) > 0;
    }

    // Waits for the song to play again, heard by the sink, from `from` on.
    void playsOnFrom(ReaderPlayerBackend *backend, qint64 from)
    {
        QTRY_VERIFY_WITH_TIMEOUT(backend->state() == QMediaPlayer::PlayingState
                                     && backend->mediaStatus() == QMediaPlayer::BufferedMedia,
                                 kWaitMs);
        qint64 seen = 0;
        QTRY_VERIFY_WITH_TIMEOUT(m_pulse->soundSince(&seen), kWaitMs);
        QVERIFY2(backend->position() >= from,
                 qPrintable(QStringLiteral("%1 against %2").arg(backend->position()).arg(from)));
    }

    // The name of Qt's connection to the server.
    static QByteArray qtClient()
    {
        return "QtPulseAudio:" + QByteArray::number(QCoreApplication::applicationPid());
    }

    // The connections Qt's output holds to the server: one while it plays.
    static int qtConnections()
    {
        return sound_server_clients_named(qtClient(), kWaitMs);
    }

private slots:
    void initTestCase()
    {
        // Before anything asks Qt for an audio device.
        m_pulse = std::make_unique<PulseServer>();
        QString why;
        if (!m_pulse->start(&why))
            m_skip = QStringLiteral("no sound server of the test's own: ") + why;
        QVERIFY(InitSkin());
        PlayerBackend::setFactory({});
        PcmOutput::setFactory({});
        const QString folder = QDir::home().filePath(QStringLiteral("Tones"));
        m_location = PlayerFixtures::songFolder(folder);
        QVERIFY(PulseServer::writeTone(QDir(folder).filePath(QStringLiteral("long.flac")), 60));
        QVERIFY(PulseServer::writeTone(QDir(folder).filePath(QStringLiteral("first.flac")), 2));
        QVERIFY(PulseServer::writeTone(QDir(folder).filePath(QStringLiteral("second.flac")), 3));
    }

    void init()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        if (!m_pulse->isRunning())
            QVERIFY(m_pulse->start());
        PlayerFixtures::clearSongs();
    }

    // A test that failed half-way may leave the server without its sink.
    void cleanup()
    {
        if (QTest::currentTestFailed() && m_skip.isEmpty())
            m_pulse->kill();
    }

    void cleanupTestCase()
    {
        m_pulse.reset();
    }

    // The session's first pick while the sound server is held still for
    // 3 s (run first: nothing of this process has asked Qt for a device
    // yet). Qt's first question to the server (the device's rate, which
    // makes its connection) and the open wait for it on the audio thread,
    // not on the GUI thread: the pick returns at once, the window turns its
    // event loop throughout, the bar plays at the song's start unsaid, and
    // the song sounds once the server runs again.
    void firstPickWhileServerHeldStill()
    {
        QVERIFY(queue(5, QStringLiteral("long.flac")));
        const qint64 start = m_pulse->recordedFrames();
        QVERIFY(m_pulse->holdStill(true));
        auto letGo = qScopeGuard([this] { m_pulse->holdStill(false); });
        QElapsedTimer held;
        held.start();
        PlayerWidget bar;
        NoteReader notes(&bar);
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        // From the bar made on, whose making the held server has no part in.
        GuiGaps gaps;
        QElapsedTimer pick;
        pick.start();
        bar.playList()->playMusic(5);
        const qint64 pickMs = pick.elapsed();
        QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
        QVERIFY(QTest::qWaitFor([&] { return held.elapsed() >= 3000; }, kWaitMs));
        const qint64 positionHeld = backend->position();
        const qint64 stillestMs = gaps.longestMs();
        QVERIFY(m_pulse->holdStill(false));
        letGo.dismiss();
        qInfo("the pick took %lld ms; the window was still for %lld ms at most", pickMs, stillestMs);
        QVERIFY2(pickMs < kStillestGuiMs, qPrintable(QString::number(pickMs)));
        QVERIFY2(stillestMs < kStillestGuiMs, qPrintable(QString::number(stillestMs)));
        QCOMPARE(positionHeld, qint64(0));

        qint64 seen = start;
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= 1000 && m_pulse->soundSince(&seen), kWaitMs);
        QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
        QCOMPARE(notes.notes, QStringList());
        bar.playList()->close();
    }

    // The bar goes while its song loads, sounds or is paused, as the quit
    // takes it down: nothing of the player reaches it on its way out.
    void barTornDownWhilePlaying()
    {
        QVERIFY(queue(11, QStringLiteral("long.flac")));
        for (int round = 0; round < 20; ++round) {
            auto bar = std::make_unique<PlayerWidget>();
            ReaderPlayerBackend *backend = backendOf(*bar);
            QVERIFY(backend);
            bar->playList()->playMusic(11);
            if (round % 3 != 0)
                QTRY_VERIFY_WITH_TIMEOUT(backend->position() > 0, kWaitMs);
            if (round % 3 == 2)
                playButton(*bar)->click();
            bar.reset();
        }
    }

    // The server goes 1.5 s into a song: the bar says so once, pauses with
    // the song where the sound stopped; a click while it is gone plays
    // nothing but waits for it: back 4.5 s later, the song plays on from
    // there. Gone again, it is said again, and the song plays on by itself
    // once it is back.
    void serverKilledMidSongAndBack()
    {
        QVERIFY(queue(21, QStringLiteral("long.flac")));
        PlayerWidget bar;
        NoteReader notes(&bar);
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        bar.playList()->playMusic(21);
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= 1500, kWaitMs);
        const qint64 before = backend->position();
        QElapsedTimer gone;
        gone.start();
        m_pulse->kill();
        QTRY_COMPARE_WITH_TIMEOUT(notes.notes, QStringList{QString::fromLatin1(kNoDeviceNote)}, kWaitMs);
        QCOMPARE(backend->state(), QMediaPlayer::PausedState);
        const qint64 kept = backend->position();
        QVERIFY2(kept >= before && kept < before + 1000, qPrintable(QStringLiteral("%1 after %2").arg(kept).arg(before)));

        // A click while it is gone: nothing sounds, nothing more is said,
        // and the song waits for the device, once the open asked for has
        // found none.
        playButton(bar)->click();
        QTRY_COMPARE_WITH_TIMEOUT(backend->state(), QMediaPlayer::PausedState, kWaitMs);
        // Away past the moment Qt's own audio asks the server again (3 s
        // after it went), which it does once only.
        QTRY_VERIFY_WITH_TIMEOUT(gone.elapsed() > 4500, kWaitMs);
        QVERIFY(m_pulse->start());
        playsOnFrom(backend, kept);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(notes.notes.size(), 1);

        // Gone again while it plays, back a moment later: said again, and
        // the song goes on by itself.
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= kept + 500, kWaitMs);
        m_pulse->kill();
        QTRY_COMPARE_WITH_TIMEOUT(notes.notes.size(), 2, kWaitMs);
        QCOMPARE(backend->state(), QMediaPlayer::PausedState);
        const qint64 keptAgain = backend->position();
        QVERIFY(m_pulse->start());
        QTRY_COMPARE_WITH_TIMEOUT(backend->state(), QMediaPlayer::PlayingState, kWaitMs);
        qint64 seen = 0;
        QTRY_VERIFY_WITH_TIMEOUT(m_pulse->soundSince(&seen), kWaitMs);
        QVERIFY(backend->position() >= keptAgain);
        QCOMPARE(qtConnections(), 1);
        bar.playList()->close();
    }

    // The server ends and is back at once, before Qt's own connection to it
    // has asked it again (3 s after it went), and a song is picked then: Qt's
    // output fails to open until that connection is back, which is waited
    // for unsaid, not taken as no audio device. The song sounds.
    void songPickedAsTheServerComesBack()
    {
        QVERIFY(queue(23, QStringLiteral("long.flac")));
        PlayerWidget bar;
        NoteReader notes(&bar);
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        bar.playList()->playMusic(23);
        qint64 seen = 0;
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= 500 && m_pulse->soundSince(&seen), kWaitMs);
        backend->stop();

        m_pulse->kill();
        QVERIFY(m_pulse->start());
        bar.playList()->playMusic(23);
        seen = 0;
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= 1000 && m_pulse->soundSince(&seen), kWaitMs);
        QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
        QCOMPARE(notes.notes, QStringList());
        QCOMPARE(qtConnections(), 1);
        bar.playList()->close();
    }

    // The server's only sink goes while a song plays, and with it the song's
    // stream (Qt's output only logs that and stays active): the bar says so
    // once, pauses where the sound stopped and plays on once a sink is there
    // again. Gone while the song is paused: a click plays nothing, says so
    // once, and the song waits for a sink.
    void sinkRemovedMidSong()
    {
        QVERIFY(queue(51, QStringLiteral("long.flac")));
        PlayerWidget bar;
        NoteReader notes(&bar);
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        bar.playList()->playMusic(51);
        qint64 seen = 0;
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= 1000 && m_pulse->soundSince(&seen), kWaitMs);
        const qint64 before = backend->position();
        QElapsedTimer gone;
        gone.start();
        QVERIFY(m_pulse->removeSink());
        QTRY_COMPARE_WITH_TIMEOUT(notes.notes, QStringList{QString::fromLatin1(kNoDeviceNote)}, kWaitMs);
        const qint64 saidMs = gone.elapsed();
        qInfo("said %lld ms after the sink went", saidMs);
        QVERIFY2(saidMs < 2000, qPrintable(QString::number(saidMs)));
        QCOMPARE(backend->state(), QMediaPlayer::PausedState);
        const qint64 kept = backend->position();
        QVERIFY2(kept >= before && kept < before + 1000, qPrintable(QStringLiteral("%1 after %2").arg(kept).arg(before)));

        QVERIFY(m_pulse->addSink());
        playsOnFrom(backend, kept);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(notes.notes.size(), 1);

        // Paused, the sink goes and a new one comes: a click while it is
        // gone says so and plays nothing; one once it is back plays on from
        // where the song was paused.
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= kept + 500, kWaitMs);
        playButton(bar)->click();
        QCOMPARE(backend->state(), QMediaPlayer::PausedState);
        const qint64 paused = backend->position();
        QVERIFY(m_pulse->removeSink());
        playButton(bar)->click();
        QTRY_COMPARE_WITH_TIMEOUT(notes.notes.size(), 2, kWaitMs);
        QVERIFY(backend->state() != QMediaPlayer::PlayingState);
        QVERIFY(m_pulse->addSink());
        playButton(bar)->click();
        playsOnFrom(backend, paused);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(backend->position() < paused + 5000,
                 qPrintable(QStringLiteral("%1 after %2").arg(backend->position()).arg(paused)));
        QCOMPARE(notes.notes.size(), 2);
        // Qt's connection lived on through it all: the failed opens never
        // asked it for another beside it.
        QCOMPARE(qtConnections(), 1);
        bar.playList()->close();
    }

    // The sink stops taking samples while a song plays (suspended: nothing
    // fails), the song's stream still on it: slow, not gone. Nothing is
    // said and the bar stays playing while the server, asked again and
    // again, answers that the stream is there; the song's time stands still
    // meanwhile, and once the sink plays again the song plays on from there.
    void sinkStopsTakingSamples()
    {
        QVERIFY(queue(61, QStringLiteral("long.flac")));
        PlayerWidget bar;
        NoteReader notes(&bar);
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        bar.playList()->playMusic(61);
        qint64 seen = 0;
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= 1000 && m_pulse->soundSince(&seen), kWaitMs);
        LogCapture log;
        QSignalSpy states(backend, &PlayerBackend::stateChanged);
        QVERIFY(m_pulse->suspendSink(true));
        // Two answers in, the time has long stood still: a busy GUI thread
        // has told all of it by then.
        QTRY_VERIFY_WITH_TIMEOUT(LogCapture::count(kStreamStillThere) >= 2, kWaitMs);
        const qint64 kept = backend->position();
        QTRY_VERIFY_WITH_TIMEOUT(LogCapture::count(kStreamStillThere) >= 4, kWaitMs);
        QCOMPARE(backend->position(), kept);
        QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
        QCOMPARE(notes.notes, QStringList());
        QVERIFY2(states.isEmpty(), "the bar left playing");
        QCOMPARE(sound_client_has_stream(qtClient(), kWaitMs), SoundServerAnswer::Yes);

        QVERIFY(m_pulse->suspendSink(false));
        qint64 mark = m_pulse->recordedFrames();
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= kept + 500 && m_pulse->soundSince(&mark), kWaitMs);
        QVERIFY2(backend->position() < kept + 5000, qPrintable(QStringLiteral("%1 after %2").arg(backend->position()).arg(kept)));
        QCOMPARE(notes.notes, QStringList());
        QVERIFY2(states.isEmpty(), "the bar left playing");
        QCOMPARE(LogCapture::count("the audio device went"), 0);
        bar.playList()->close();
    }

    // The sink stops taking samples while a song plays, and the server's
    // answer about the song's stream decides: no answer in time is waited
    // for like a "yes"; a server that says the stream is gone, or cannot be
    // reached, is a device that went: said once, the song paused where the
    // sound stopped, and played on once the sink plays again.
    void stalledOutputAsTheServerAnswers_data()
    {
        QTest::addColumn<SoundServerAnswer>("answer");
        QTest::addColumn<bool>("gone");
        QTest::newRow("no answer in time") << SoundServerAnswer::NoAnswer << false;
        QTest::newRow("stream gone") << SoundServerAnswer::No << true;
        QTest::newRow("no server") << SoundServerAnswer::NoServer << true;
    }

    void stalledOutputAsTheServerAnswers()
    {
        QFETCH(SoundServerAnswer, answer);
        QFETCH(bool, gone);
        QVERIFY(queue(65, QStringLiteral("long.flac")));
        // Shared with a question that may still run as the test ends.
        const auto asked = std::make_shared<QAtomicInt>(0);
        AudioDevicePcmOutput::setStreamQuestion([asked, answer](const QByteArray &client, int) {
            asked->fetchAndAddOrdered(client == qtClient() ? 1 : 1000);
            return answer;
        });
        const auto restore = qScopeGuard([] { AudioDevicePcmOutput::setStreamQuestion({}); });
        PlayerWidget bar;
        NoteReader notes(&bar);
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        bar.playList()->playMusic(65);
        qint64 seen = 0;
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= 1000 && m_pulse->soundSince(&seen), kWaitMs);
        const qint64 before = backend->position();
        QVERIFY(m_pulse->suspendSink(true));
        if (gone) {
            QTRY_COMPARE_WITH_TIMEOUT(notes.notes, QStringList{QString::fromLatin1(kNoDeviceNote)}, kWaitMs);
            QCOMPARE(backend->state(), QMediaPlayer::PausedState);
            const qint64 kept = backend->position();
            QVERIFY2(kept >= before && kept < before + 1000, qPrintable(QStringLiteral("%1 after %2").arg(kept).arg(before)));
            // Asked for again while the sink takes nothing, it goes again,
            // unsaid.
            const int askedOnce = asked->loadAcquire();
            QTRY_VERIFY_WITH_TIMEOUT(asked->loadAcquire() >= askedOnce + 2, kWaitMs);
            QCOMPARE(backend->state(), QMediaPlayer::PausedState);
            QCOMPARE(backend->position(), kept);
            QVERIFY(m_pulse->suspendSink(false));
            playsOnFrom(backend, kept);
        } else {
            // Asked again and again, at a pace, never answered.
            QTRY_VERIFY_WITH_TIMEOUT(asked->loadAcquire() >= 3, kWaitMs);
            QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
            QVERIFY(m_pulse->suspendSink(false));
            const qint64 kept = backend->position();
            QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= kept + 500, kWaitMs);
            QCOMPARE(notes.notes, QStringList());
        }
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(notes.notes.size(), gone ? 1 : 0);
        // Only Qt's own connection was asked about.
        QVERIFY2(asked->loadAcquire() < 1000, qPrintable(QString::number(asked->loadAcquire())));
        bar.playList()->close();
    }

    // The sound server held still while a song plays, as a loaded machine
    // holds it for a moment (SIGSTOP, then SIGCONT): Qt's output takes no
    // samples and questions find no answer, yet the sink and the song's
    // stream are there. Nothing is said, the bar stays playing, the song's
    // time stands still while nothing sounds and goes on with what the sink
    // plays once the server runs again; the window turns its event loop all
    // the while.
    void serverHeldStill_data()
    {
        QTest::addColumn<int>("heldMs");
        // The server asked, answered once it runs again.
        QTest::newRow("1.5 s") << 1500;
        // Past questions that find no answer.
        QTest::newRow("4 s") << 4000;
        // Past the connections a server held still queues for its questions
        // (six, then every connect fails at once).
        QTest::newRow("10 s") << 10000;
    }

    void serverHeldStill()
    {
        QFETCH(int, heldMs);
        QVERIFY(queue(81, QStringLiteral("long.flac")));
        PlayerWidget bar;
        NoteReader notes(&bar);
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        const qint64 start = m_pulse->recordedFrames();
        bar.playList()->playMusic(81);
        qint64 seen = start;
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= 1000 && m_pulse->soundSince(&seen), kWaitMs);
        // The song's sound from its first frame on, its silences of 5 ms and
        // more taken out, against its time.
        const qint64 first = seen + PulseServer::firstSound(m_pulse->recording(seen));
        const auto aheadOfSound = [&] {
            const qint64 position = backend->position();
            const QByteArray pcm = m_pulse->recording(first);
            qint64 sound = pcm.size() / PulseServer::kFrameBytes;
            for (const PulseServer::Run &gap : PulseServer::silences(pcm, framesOfMs(5)))
                sound -= gap.frames;
            return position - qint64(PulseServer::framesToMs(sound));
        };
        LogCapture log;
        QSignalSpy states(backend, &PlayerBackend::stateChanged);
        // The time as last told, not as a busy GUI thread last saw it.
        QSignalSpy positions(backend, &PlayerBackend::positionChanged);
        QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), kWaitMs);
        const qint64 before = backend->position();
        QElapsedTimer held;
        held.start();
        QVERIFY(m_pulse->holdStill(true));
        auto letGoAnyway = qScopeGuard([this] { m_pulse->holdStill(false); });
        GuiGaps gaps;
        // The stall is what is tested: the server stays held that long.
        QVERIFY(QTest::qWaitFor([&] { return held.elapsed() >= heldMs; }, kWaitMs));
        const qint64 stood = backend->position();
        const qint64 stillestMs = gaps.longestMs();
        const bool letGo = m_pulse->holdStill(false);
        letGoAnyway.dismiss();
        const qint64 heldFor = held.elapsed();
        QVERIFY(letGo);
        QVERIFY2(stillestMs < kStillestGuiMs, qPrintable(QStringLiteral("the window was still for %1 ms").arg(stillestMs)));
        QVERIFY2(stood < before + 700, qPrintable(QStringLiteral("%1 after %2, held %3 ms").arg(stood).arg(before).arg(heldFor)));

        // Played on: the time goes on with what the sink plays, not with
        // the time the server was held.
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= stood + 1500, kWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(aheadOfSound() < 700, qPrintable(QStringLiteral("%1 ms ahead of the sound").arg(aheadOfSound())), kWaitMs);
        qInfo("held %lld ms: the song's time moved %lld ms meanwhile, and is %lld ms ahead of the sound after; "
              "the window was still for %lld ms at most",
              heldFor, stood - before, aheadOfSound(), stillestMs);
        QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
        QCOMPARE(notes.notes, QStringList());
        QVERIFY2(states.isEmpty(), "the bar left playing");
        QCOMPARE(LogCapture::count("the audio device went"), 0);
        if (heldMs >= 4000)
            QVERIFY(LogCapture::count("did not answer") >= 1);
        bar.playList()->close();
    }

    // A song picked while the sound server is held still (SIGSTOP, then
    // SIGCONT 2 s later): the server does not say in time whether the
    // device is there. Nothing is said, the bar stays playing at the
    // song's start, the window turning its event loop while the device is
    // asked for again and again, and the song sounds from there once the
    // server runs again.
    void songPickedWhileServerHeldStill()
    {
        QVERIFY(queue(95, QStringLiteral("long.flac")));
        PlayerWidget bar;
        NoteReader notes(&bar);
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        QSignalSpy states(backend, &PlayerBackend::stateChanged);
        const qint64 start = m_pulse->recordedFrames();
        // Qt's own connection to the server made first, as the running
        // application has it long before a pick.
        QVERIFY(!QAudioDeviceInfo::defaultOutputDevice().isNull());
        LogCapture log;
        QVERIFY(m_pulse->holdStill(true));
        auto letGo = qScopeGuard([this] { m_pulse->holdStill(false); });
        GuiGaps gaps;
        // Let go from the event loop, however long the pick itself takes;
        // what the bar showed is taken just before.
        qint64 positionHeld = -1;
        qint64 stillestMs = -1;
        QTimer::singleShot(2000, backend, [&] {
            positionHeld = backend->position();
            stillestMs = gaps.longestMs();
            m_pulse->holdStill(false);
        });
        bar.playList()->playMusic(95);
        QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
        QTRY_VERIFY_WITH_TIMEOUT(positionHeld >= 0, kWaitMs);
        letGo.dismiss();
        QCOMPARE(positionHeld, qint64(0));
        QVERIFY2(stillestMs < kStillestGuiMs, qPrintable(QStringLiteral("the window was still for %1 ms").arg(stillestMs)));
        QVERIFY(LogCapture::count("did not say") >= 1);
        qint64 seen = start;
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= 1000 && m_pulse->soundSince(&seen), kWaitMs);
        QCOMPARE(notes.notes, QStringList());
        QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
        QCOMPARE(states.size(), 1);
        QCOMPARE(LogCapture::count("no audio device plays"), 0);
        bar.playList()->close();
    }

    // The first play on a new null sink that nothing records: the server
    // may take the new stream's first samples late (with no stream asking
    // for a short latency, it renders far ahead). The song plays, unsaid.
    void firstPlayOnNewSink()
    {
        QVERIFY(m_pulse->removeSink());
        QVERIFY(m_pulse->addSink(PulseServer::Recording::Unrecorded));
        QVERIFY(queue(91, QStringLiteral("long.flac")));
        {
            PlayerWidget bar;
            NoteReader notes(&bar);
            ReaderPlayerBackend *backend = backendOf(bar);
            QVERIFY(backend);
            QSignalSpy states(backend, &PlayerBackend::stateChanged);
            bar.playList()->playMusic(91);
            QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= 3000, kWaitMs);
            QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
            QCOMPARE(notes.notes, QStringList());
            for (const QList<QVariant> &state : states)
                QCOMPARE(state.at(0).value<QMediaPlayer::State>(), QMediaPlayer::PlayingState);
            bar.playList()->close();
        }
        // Recorded again for the tests behind.
        QVERIFY(m_pulse->removeSink());
        QVERIFY(m_pulse->addSink());
    }

    // The volume is heard: the tone played at half volume reaches the sink
    // at half its full height, and at full volume as decoded.
    void volumeIsHeard()
    {
        QVERIFY(queue(71, QStringLiteral("long.flac")));
        PlayerWidget bar;
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        backend->setVolume(100);
        bar.playList()->playMusic(71);
        // The last 300 ms of what the sink played, once `ms` more of it were
        // heard after the volume's change.
        constexpr qint64 kSettleMs = 1500;
        const auto peakAfter = [this](qint64 ms) {
            const qint64 from = m_pulse->recordedFrames();
            if (!QTest::qWaitFor([&] { return m_pulse->recordedFrames() >= from + framesOfMs(ms); }, kWaitMs))
                return -1;
            const QByteArray pcm = m_pulse->recording(m_pulse->recordedFrames() - framesOfMs(300));
            int peak = 0;
            for (qint64 at = 0; at + 1 < pcm.size(); at += 2) {
                qint16 sample;
                std::memcpy(&sample, pcm.constData() + at, sizeof sample);
                peak = qMax(peak, qAbs(int(sample)));
            }
            return peak;
        };
        qint64 seen = 0;
        QTRY_VERIFY_WITH_TIMEOUT(m_pulse->soundSince(&seen), kWaitMs);
        const int full = peakAfter(kSettleMs);
        QVERIFY2(full > 1000, qPrintable(QString::number(full)));
        backend->setVolume(50);
        const int half = peakAfter(kSettleMs);
        QVERIFY2(qAbs(half * 2 - full) <= full / 20, qPrintable(QStringLiteral("%1 against %2").arg(half).arg(full)));
        backend->setVolume(100);
        const int back = peakAfter(kSettleMs);
        QVERIFY2(qAbs(back - full) <= full / 50, qPrintable(QStringLiteral("%1 against %2").arg(back).arg(full)));
        bar.playList()->close();
    }

    // A GUI thread held for a second while a steady tone plays: the sink
    // plays it on with no silence.
    void busyWindowIsNotHeard()
    {
        QVERIFY(queue(31, QStringLiteral("long.flac")));
        PlayerWidget bar;
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        bar.playList()->playMusic(31);
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= 1000, kWaitMs);
        const qint64 mark = m_pulse->recordedFrames();
        const qint64 position = backend->position();
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < 1000) {
        }
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= position + 1500, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_pulse->recordedFrames() - mark >= framesOfMs(2000), kWaitMs);
        const QByteArray pcm = m_pulse->recording();
        const QVector<PulseServer::Run> gaps = PulseServer::silences(pcm, framesOfMs(20), mark);
        QStringList found;
        for (const PulseServer::Run &gap : gaps)
            found << QStringLiteral("%1 ms at %2 ms").arg(PulseServer::framesToMs(gap.frames)).arg(PulseServer::framesToMs(gap.start - mark));
        QVERIFY2(gaps.isEmpty(), qPrintable(found.join(QStringLiteral(", "))));
        // It sounded from the mark on (a frame of 0 is the tone crossing it).
        const qint64 sound = PulseServer::firstSound(pcm, mark);
        QVERIFY2(sound >= mark && sound - mark < framesOfMs(20), qPrintable(QString::number(sound - mark)));
        bar.playList()->close();
    }

    // One song into the next, and a song picked while another plays: the
    // silence between them as the sink played it (printed; the targets are
    // the benchmark's, this bound only catches a song that never follows).
    void silenceBetweenSongs()
    {
        QVERIFY(queue(41, QStringLiteral("first.flac")));
        QVERIFY(queue(42, QStringLiteral("second.flac")));
        PlayerWidget bar;
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        const qint64 start = m_pulse->recordedFrames();
        bar.playList()->playMusic(41);
        QTRY_COMPARE_WITH_TIMEOUT(bar.playList()->getCurrentFileId(), 42, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= 1500, kWaitMs);
        QByteArray pcm = m_pulse->recording();
        const qint64 first = PulseServer::firstSound(pcm, start);
        QVERIFY(first >= 0);
        PulseServer::Run longest;
        for (const PulseServer::Run &run : PulseServer::silences(pcm, 1, first)) {
            if (run.frames > longest.frames && run.start + run.frames < pcm.size() / PulseServer::kFrameBytes)
                longest = run;
        }
        const double gapMs = PulseServer::framesToMs(longest.frames);
        qInfo("silence from one song into the next: %.2f ms", gapMs);

        // Picked while the second plays, as a double-click does.
        const qint64 click = m_pulse->recordedFrames();
        bar.playList()->playMusic(41);
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= 1000 && bar.playList()->getCurrentFileId() == 41, kWaitMs);
        pcm = m_pulse->recording();
        double clickMs = 0;
        // The sound of the song before ends at the click; the next starts
        // after the first silence from there.
        const QVector<PulseServer::Run> after = PulseServer::silences(pcm, framesOfMs(2), click - framesOfMs(50));
        if (!after.isEmpty())
            clickMs = PulseServer::framesToMs(after.first().start + after.first().frames - click);
        qInfo("from a pick to its sound: %.2f ms", clickMs);
        QVERIFY2(gapMs < 1000, qPrintable(QString::number(gapMs)));
        QVERIFY2(clickMs < 1000, qPrintable(QString::number(clickMs)));
        bar.playList()->close();
    }

    // What the sound server says of a device before an output opens on it
    // (Qt's output would wait for ever on one that is not there), and of
    // Qt's stream once it takes no samples: yes, no, no answer in time (a
    // server held still), no server to ask.
    void serverIsAskedForTheDevice()
    {
        QCOMPARE(sound_output_exists("test", kWaitMs), SoundServerAnswer::Yes);
        QCOMPARE(sound_output_exists("no such device", kWaitMs), SoundServerAnswer::No);
        QCOMPARE(sound_output_exists(QByteArray(), kWaitMs), SoundServerAnswer::No);
        QCOMPARE(sound_server_clients_named("no such client", kWaitMs), 0);
        // Nothing plays: Qt's connection, if there, has no stream.
        QCOMPARE(sound_client_has_stream(qtClient(), kWaitMs), SoundServerAnswer::No);
        QCOMPARE(sound_client_has_stream("no such client", kWaitMs), SoundServerAnswer::No);
        QCOMPARE(sound_client_has_stream(QByteArray(), kWaitMs), SoundServerAnswer::No);
        // A server held still answers nothing in time: no word either way,
        // also once the connections it has not taken fill its queue and a
        // connect fails at once.
        QVERIFY(m_pulse->holdStill(true));
        auto letGo = qScopeGuard([this] { m_pulse->holdStill(false); });
        const SoundServerAnswer stillServer = sound_client_has_stream(qtClient(), 500);
        const int stillClients = sound_server_clients_named("no such client", 500);
        QVector<SoundServerAnswer> stillDevice;
        for (int question = 0; question < 10; ++question)
            stillDevice << sound_output_exists("test", 200);
        QVERIFY(m_pulse->holdStill(false));
        letGo.dismiss();
        QCOMPARE(stillServer, SoundServerAnswer::NoAnswer);
        QCOMPARE(stillClients, -1);
        QCOMPARE(stillDevice, QVector<SoundServerAnswer>(10, SoundServerAnswer::NoAnswer));
        QVERIFY(m_pulse->removeSink());
        QCOMPARE(sound_output_exists("test", kWaitMs), SoundServerAnswer::No);
        QVERIFY(m_pulse->addSink());
        QCOMPARE(sound_output_exists("test", kWaitMs), SoundServerAnswer::Yes);
        // No server to ask: Qt's output finds it gone by itself. Asked of a
        // socket that is not there, so Qt's own connection to the running
        // server stays as it is.
        const QByteArray server = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(QDir::home().filePath(QStringLiteral("no-server"))));
        const SoundServerAnswer device = sound_output_exists("test", kWaitMs);
        const int clients = sound_server_clients_named("no such client", kWaitMs);
        const SoundServerAnswer stream = sound_client_has_stream(qtClient(), kWaitMs);
        qputenv("PULSE_SERVER", server);
        QCOMPARE(device, SoundServerAnswer::NoServer);
        QCOMPARE(clients, -1);
        QCOMPARE(stream, SoundServerAnswer::NoServer);
    }

    // A socket where a connect fails at once: no server when nobody listens
    // on it, but a server that does not answer (held still, its queue of
    // connections not yet taken full) when one does.
    void serverTakingNoConnection_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::addColumn<SoundServerAnswer>("answer");
        QTest::newRow("nobody listens") << false << SoundServerAnswer::NoServer;
        QTest::newRow("queue full") << true << SoundServerAnswer::NoAnswer;
    }

    void serverTakingNoConnection()
    {
        QFETCH(bool, listening);
        QFETCH(SoundServerAnswer, answer);
        // A short path: it must fit a socket address.
        QTemporaryDir dir(QStringLiteral("/tmp/sv-XXXXXX"));
        QVERIFY(dir.isValid());
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("native")));
        std::vector<int> sockets;
        const auto closeAll = qScopeGuard([&sockets] {
            for (const int fd : sockets)
                ::close(fd);
        });
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(path.size() < int(sizeof address.sun_path));
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        const auto *where = reinterpret_cast<const sockaddr *>(&address);
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(server >= 0);
        sockets.push_back(server);
        QCOMPARE(::bind(server, where, sizeof address), 0);
        if (listening) {
            // Nobody accepts: connections queue until the queue is full.
            QCOMPARE(::listen(server, 0), 0);
            bool full = false;
            for (int waiting = 0; waiting < 64 && !full; ++waiting) {
                const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                QVERIFY(client >= 0);
                sockets.push_back(client);
                full = ::connect(client, where, sizeof address) != 0 && errno == EAGAIN;
            }
            QVERIFY(full);
        }
        const QByteArray before = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:" + path);
        const SoundServerAnswer device = sound_output_exists("test", 500);
        const SoundServerAnswer stream = sound_client_has_stream(qtClient(), 500);
        const int clients = sound_server_clients_named("no such client", 500);
        qputenv("PULSE_SERVER", before);
        QCOMPARE(device, answer);
        QCOMPARE(stream, answer);
        QCOMPARE(clients, -1);
    }
};

SONGVANE_TEST_MAIN(TestPlayerSoundServer)
#include "tst_playersoundserver.moc"
