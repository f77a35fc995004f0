// The player bar with its real backend and output, playing through a sound
// server of the test's own (tests/support/PulseServer) whose sink is
// recorded: the bar torn down while it plays; the server killed, ended or
// without its sink or the song's stream, and back; no server at a pick; a
// server that takes no connection; a song that follows another at a new
// device's rate; the GUI thread held for a second; the silence between two
// songs and from a click to sound, measured from what the sink played; and
// the link ended while the server is held still. The server held still
// while songs play is tst_playerserverheld's. Skipped, with the reason,
// where pulseaudio cannot start.

#include "tests/support/QueueFiller.h"
#include "tests/support/TestEnvironment.h"
#include "tests/workspace/SoundServerPlayerTest.h"
#include "workspace/player/LPlayerList.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <vector>

using namespace SoundServerPlayer;

class TestPlayerSoundServer : public SoundServerPlayerTest
{
    Q_OBJECT

private slots:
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

    // The server, or what the song plays on, goes while a song plays, round
    // after round: each time the bar says so, pauses where the sound
    // stopped, and plays on by itself from there once the server is back,
    // the song's time going with the sound heard.
    void soundGoesAndComesBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("rounds");
        QTest::newRow("server killed") << QStringLiteral("kill") << 20;
        QTest::newRow("server ended (pactl exit)") << QStringLiteral("exit") << 2;
        QTest::newRow("the song's stream killed") << QStringLiteral("stream") << 2;
        QTest::newRow("sink removed") << QStringLiteral("sink") << 2;
    }

    void soundGoesAndComesBack()
    {
        QFETCH(QString, how);
        QFETCH(int, rounds);
        QVERIFY(queue(21, QStringLiteral("long.flac")));
        PlayerWidget bar;
        NoteReader notes(&bar);
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        bar.playList()->playMusic(21);
        qint64 kept = 0;
        for (int round = 1; round <= rounds; ++round) {
            qint64 seen = 0;
            QTRY_VERIFY_WITH_TIMEOUT(backend->state() == QMediaPlayer::PlayingState
                                         && backend->position() >= kept + 1500 && m_pulse->soundSince(&seen),
                                     kWaitMs);
            const qint64 before = backend->position();
            if (how == QLatin1String("kill"))
                m_pulse->kill();
            else if (how == QLatin1String("exit"))
                QVERIFY(m_pulse->exitServer());
            else if (how == QLatin1String("stream"))
                QVERIFY(m_pulse->killStreams());
            else
                QVERIFY(m_pulse->removeSink());
            QTRY_COMPARE_WITH_TIMEOUT(notes.notes.size(), round, kWaitMs);
            QCOMPARE(notes.notes.last(), QString::fromLatin1(kNoDeviceNote));
            QCOMPARE(backend->state(), QMediaPlayer::PausedState);
            kept = backend->position();
            QVERIFY2(kept >= before && kept < before + 1000,
                     qPrintable(QStringLiteral("round %1: %2 after %3").arg(round).arg(kept).arg(before)));

            // Bringing the server or its sink back holds this thread (the
            // window's) until the recording runs: the time to the sound is
            // counted from there.
            QElapsedTimer bringing;
            bringing.start();
            if (how == QLatin1String("kill") || how == QLatin1String("exit"))
                QVERIFY(m_pulse->start());
            else if (how == QLatin1String("sink"))
                QVERIFY(m_pulse->addSink());
            const qint64 bringingMs = bringing.elapsed();
            QElapsedTimer back;
            back.start();
            const qint64 from = m_pulse->recordedFrames();
            seen = from;
            QTRY_VERIFY_WITH_TIMEOUT(m_pulse->soundSince(&seen), kWaitMs);
            qInfo("round %d: sound %lld ms after the server or its sink was back (bringing it back took %lld ms)",
                  round, back.elapsed(), bringingMs);
            const qint64 first = from + PulseServer::firstSound(m_pulse->recording(from));
            QTRY_COMPARE_WITH_TIMEOUT(backend->state(), QMediaPlayer::PlayingState, kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= kept + 1000, kWaitMs);
            QString what;
            QVERIFY2(timeGoesWithSound(backend, first, kept, &what),
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(what)));
            QCOMPARE(notes.notes.size(), round);
        }
        bar.playList()->close();
    }

    // No server when a song is picked (as at a login whose sound server
    // comes after the application): the bar says so, and the song plays
    // from its start by itself once the server has started, with no new
    // pick and no restart.
    void noServerAtPickThenServerStarts()
    {
        QVERIFY(queue(25, QStringLiteral("long.flac")));
        m_pulse->kill();
        // Its connection broke with nothing to play: nothing more is tried.
        QVERIFY(linkSays(SoundServerLink::Status::Idle));
        PlayerWidget bar;
        NoteReader notes(&bar);
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        bar.playList()->playMusic(25);
        QTRY_COMPARE_WITH_TIMEOUT(notes.notes, QStringList{QString::fromLatin1(kNoDeviceNote)}, kWaitMs);
        QVERIFY(backend->state() != QMediaPlayer::PlayingState);

        startServerAndHearSong(backend);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(backend->position() < 5000, qPrintable(QString::number(backend->position())));
        QCOMPARE(notes.notes.size(), 1);
        bar.playList()->close();
    }

    // The server ends and is back at once, before the application's link
    // has tried it again, and a song is picked then: the link's next try
    // finds it, the pick waiting for that unsaid, not taken as no audio
    // device. The song sounds.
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
        bar.playList()->close();
    }

    // The server's only sink goes while a song plays, and with it the song's
    // stream: the bar says so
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
        bar.playList()->close();
    }

    // The sink stops taking samples while a song plays (suspended: nothing
    // fails), the song's stream still on it: slow, not gone. Nothing is
    // said and the bar stays playing, the song's time standing still, and
    // once the sink plays again the song plays on from there.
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
        // What the stream held is played out into the suspended sink's
        // silence; then the time stands still, as long as it lasts.
        // However long a busy machine takes to tell the bar, the time comes
        // to stand still for a second.
        QSignalSpy positions(backend, &PlayerBackend::positionChanged);
        QElapsedTimer still;
        still.start();
        int told = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (positions.count() != told) {
                    told = positions.count();
                    still.restart();
                }
                return still.elapsed() >= 1000;
            },
            kWaitMs));
        const qint64 kept = backend->position();
        positions.clear();
        QVERIFY(QTest::qWaitFor([&] { return still.elapsed() >= 4000; }, kWaitMs));
        QCOMPARE(backend->position(), kept);
        QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
        QCOMPARE(notes.notes, QStringList());
        QVERIFY2(states.isEmpty(), "the bar left playing");

        QVERIFY(m_pulse->suspendSink(false));
        qint64 mark = m_pulse->recordedFrames();
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= kept + 500 && m_pulse->soundSince(&mark), kWaitMs);
        QVERIFY2(backend->position() < kept + 5000, qPrintable(QStringLiteral("%1 after %2").arg(backend->position()).arg(kept)));
        QCOMPARE(notes.notes, QStringList());
        QVERIFY2(states.isEmpty(), "the bar left playing");
        QCOMPARE(LogCapture::count("ended the stream"), 0);
        bar.playList()->close();
    }

    // A server that takes no connection now: libpulse, told of it only by
    // client.conf's default-server (no PULSE_SERVER), finds its socket's
    // queue of connections full (held still, not accepting) or nobody
    // listening. Only the second is no server: a song picked while the
    // first lasts waits, unsaid, and sounds once the server is reachable.
    void serverTakingNoConnection_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("queue full") << true;
        QTest::newRow("nobody listens") << false;
    }

    void serverTakingNoConnection()
    {
        QFETCH(bool, listening);
        QVERIFY(queue(27, QStringLiteral("long.flac")));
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
        QueueFiller filler;
        if (listening) {
            // Nobody accepts: connections queue until the queue is full.
            QCOMPARE(::listen(server, 0), 0);
            QVERIFY(filler.fillLocal(QFile::decodeName(path)));
        }
        // The server named by client.conf alone, from the next connection
        // on: the running one ends, and the link rests until the pick.
        const QByteArray serverBefore = qgetenv("PULSE_SERVER");
        const QByteArray configBefore = qgetenv("PULSE_CLIENTCONFIG");
        const QString config = dir.filePath(QStringLiteral("client.conf"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("autospawn = no\ndefault-server = unix:" + path + "\n");
        file.close();
        qunsetenv("PULSE_SERVER");
        qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(config));
        const auto restoreEnvironment = [&] {
            qputenv("PULSE_SERVER", serverBefore);
            qputenv("PULSE_CLIENTCONFIG", configBefore);
        };
        auto restore = qScopeGuard(restoreEnvironment);
        LogCapture log;
        m_pulse->kill();
        QVERIFY(linkSays(SoundServerLink::Status::Idle));
        PlayerWidget bar;
        NoteReader notes(&bar);
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        const char *const verdict = listening ? "the sound server does not answer" : "no sound server to reach";
        // Tried while the song waits, at least twice.
        bar.playList()->playMusic(27);
        QTRY_VERIFY_WITH_TIMEOUT(LogCapture::count(verdict) >= 1, kWaitMs);
        if (!listening) {
            QTRY_COMPARE_WITH_TIMEOUT(notes.notes, QStringList{QString::fromLatin1(kNoDeviceNote)}, kWaitMs);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(
                SoundServerLink::instance().status() == SoundServerLink::Status::Connecting && notes.notes.isEmpty()
                    && backend->state() == QMediaPlayer::PlayingState && backend->position() == 0,
                kWaitMs);
            QCOMPARE(LogCapture::count("no sound server to reach"), 0);
        }
        // The test's server again, reached as before: started first, so that
        // the link never looks for it while it is not there.
        QVERIFY(m_pulse->start());
        restoreEnvironment();
        restore.dismiss();
        qint64 seen = 0;
        QTRY_VERIFY_WITH_TIMEOUT(m_pulse->soundSince(&seen), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(backend->state() == QMediaPlayer::PlayingState && backend->position() >= 500, kWaitMs);
        QCOMPARE(notes.notes.size(), listening ? 0 : 1);
        bar.playList()->close();
    }

    // The session's first pick during a hold, on a 48 kHz device the
    // application has not heard of yet: the first song is read at the rate
    // assumed until the server says (44100), and the song that follows it
    // with no gap, once the server has said 48000, goes into the same
    // stream: it must be read at that stream's rate, its tone heard at its
    // own pitch.
    void songFollowingAtAnotherRateKeepsItsPitch()
    {
        QVERIFY(queue(41, QStringLiteral("first.flac")));
        QVERIFY(queue(42, QStringLiteral("second.flac")));
        // The server started and held unknown to the application: its link,
        // with nothing to play, rests meanwhile, and finds the held server
        // at the pick.
        const QByteArray server = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(QDir::home().filePath(QStringLiteral("no-server"))));
        auto restoreServer = qScopeGuard([server] { qputenv("PULSE_SERVER", server); });
        m_pulse->kill();
        QVERIFY(linkSays(SoundServerLink::Status::Idle));
        m_pulse->setSinkRate(48000);
        const auto restoreRate = qScopeGuard([this] {
            m_pulse->setSinkRate(PulseServer::kRate);
            m_pulse->kill();
        });
        QVERIFY(m_pulse->start());
        QVERIFY(m_pulse->holdStill(true));
        auto letGo = qScopeGuard([this] { m_pulse->holdStill(false); });
        qputenv("PULSE_SERVER", server);
        restoreServer.dismiss();
        PlayerWidget bar;
        NoteReader notes(&bar);
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        bar.playList()->playMusic(41);
        QVERIFY(m_pulse->holdStill(false));
        letGo.dismiss();
        QTRY_VERIFY_WITH_TIMEOUT(PcmOutput::preferredRate() == 48000, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(bar.playList()->getCurrentFileId(), 42, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= 2000, kWaitMs);
        // The last second the sink played, all of it the second song's.
        const qint64 end = m_pulse->recordedFrames();
        const double hz = toneHz(m_pulse->recording(end - PulseServer::kRate));
        qInfo("the second song's 440 Hz tone heard at %.1f Hz", hz);
        QVERIFY2(qAbs(hz - 440.0) < 4.4, qPrintable(QString::number(hz)));
        QCOMPARE(notes.notes, QStringList());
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
    // plays it on with no silence. A busy machine may be heard dropping out
    // by itself, held or not: the two seconds around the hold are held
    // against the two before them, with nothing held, round after round,
    // until a round hears the hold no worse than its control. A hold that
    // is heard is heard in every round.
    void busyWindowIsNotHeard()
    {
        QVERIFY(queue(31, QStringLiteral("long.flac")));
        PlayerWidget bar;
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        bar.playList()->playMusic(31);
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= 1000, kWaitMs);
        const qint64 window = framesOfMs(2000);
        // The longest silence of 20 ms and more in the `window` frames of
        // `pcm` from `from` on, and where each is.
        const auto longestGap = [window](const QByteArray &pcm, qint64 from, QStringList *found) {
            qint64 longest = 0;
            for (const PulseServer::Run &gap : PulseServer::silences(pcm.left(int((from + window) * PulseServer::kFrameBytes)),
                                                                     framesOfMs(20), from)) {
                longest = qMax(longest, gap.frames);
                *found << QStringLiteral("%1 ms at %2 ms")
                              .arg(PulseServer::framesToMs(gap.frames))
                              .arg(PulseServer::framesToMs(gap.start - from));
            }
            return longest;
        };
        QStringList rounds;
        bool notHeard = false;
        for (int round = 1; round <= 5 && !notHeard; ++round) {
            const qint64 control = m_pulse->recordedFrames();
            QTRY_VERIFY_WITH_TIMEOUT(m_pulse->recordedFrames() - control >= window, kWaitMs);
            const qint64 mark = m_pulse->recordedFrames();
            const qint64 position = backend->position();
            QElapsedTimer held;
            held.start();
            while (held.elapsed() < 1000) {
            }
            QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= position + 1500, kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(m_pulse->recordedFrames() - mark >= window, kWaitMs);
            const QByteArray pcm = m_pulse->recording(control);
            QStringList heldGaps;
            QStringList controlGaps;
            const qint64 heldLongest = longestGap(pcm, mark - control, &heldGaps);
            const qint64 controlLongest = longestGap(pcm, 0, &controlGaps);
            rounds << QStringLiteral("round %1: held [%2], nothing held [%3]")
                          .arg(round)
                          .arg(heldGaps.join(QStringLiteral(", ")), controlGaps.join(QStringLiteral(", ")));
            notHeard = heldLongest <= controlLongest;
        }
        qInfo("%s", qPrintable(rounds.join(QStringLiteral("; "))));
        QVERIFY2(notHeard, qPrintable(rounds.join(QStringLiteral("; "))));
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
        // A song that follows at all does so well within this, on a
        // sanitizer's build beside busy builds too.
        QVERIFY2(gapMs < kNeverFollowsMs, qPrintable(QString::number(gapMs)));
        QVERIFY2(clickMs < kNeverFollowsMs, qPrintable(QString::number(clickMs)));
        bar.playList()->close();
    }

    // Quitting while the server is held still and a song plays on it: the
    // link ends without waiting for the server, and the output closed after
    // it goes quietly. Last: nothing of this process plays afterwards.
    void linkEndsWhileServerHeldStill()
    {
        QVERIFY(queue(99, QStringLiteral("long.flac")));
        PlayerWidget bar;
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        bar.playList()->playMusic(99);
        qint64 seen = 0;
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= 500 && m_pulse->soundSince(&seen), kWaitMs);
        QVERIFY(m_pulse->holdStill(true));
        auto letGo = qScopeGuard([this] { m_pulse->holdStill(false); });
        const qint64 controlMs = controlGapMs(1000);
        const OwnTime ending;
        SoundServerLink::end();
        const qint64 endMs = ending.elapsedMs();
        QCOMPARE(SoundServerLink::instance().status(), SoundServerLink::Status::Ended);
        bar.playList()->close();
        qInfo("the link ended in %lld ms (the window still for %lld ms with nothing held)", endMs, controlMs);
        QVERIFY2(endMs < kStillestGuiMs + controlMs, qPrintable(QString::number(endMs)));
    }
};

SONGVANE_TEST_MAIN(TestPlayerSoundServer)
#include "tst_playersoundserver.moc"
