// The player bar with its real backend and output, playing through a sound
// server of the test's own (tests/support/PulseServer) that is held still
// (SIGSTOP, then SIGCONT) as a loaded machine holds it, up to a minute: at
// the session's first pick, and while a song plays, is paused or is
// picked. The window turns its event loop all the while, nothing is said,
// and the song sounds once the server runs again. Skipped, with the
// reason, where pulseaudio cannot start.

#include "tests/support/TestEnvironment.h"
#include "tests/workspace/SoundServerPlayerTest.h"
#include "workspace/player/LPlayerList.h"

#include <QScopeGuard>
#include <QSignalSpy>

using namespace SoundServerPlayer;

class TestPlayerServerHeld : public SoundServerPlayerTest
{
    Q_OBJECT

private slots:
    // The session's first pick while the sound server is held still for a
    // minute (run first: the application's connection to the server is
    // made at the pick, during the hold). The pick returns at once, the window
    // turns its event loop throughout, the bar plays at the song's start
    // unsaid, and the song sounds once the server runs again.
    void firstPickWhileServerHeldStill()
    {
        QVERIFY(queue(5, QStringLiteral("long.flac")));
        const qint64 controlMs = controlGapMs(3000);
        const qint64 start = m_pulse->recordedFrames();
        QVERIFY(m_pulse->holdStill(true));
        auto letGo = qScopeGuard([this] { m_pulse->holdStill(false); });
        QElapsedTimer held;
        held.start();
        const QByteArray guiThreadName = ownThreadName();
        PlayerWidget bar;
        NoteReader notes(&bar);
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        // The link's own thread, and it alone, is named for it.
        QCOMPARE(ownThreadName(), guiThreadName);
        QCOMPARE(threadNames().count(QStringLiteral("sound server")), 1);
        // From the bar made on, whose making the held server has no part in.
        GuiGaps gaps;
        const OwnTime pick;
        bar.playList()->playMusic(5);
        const qint64 pickMs = pick.elapsedMs();
        QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
        QVERIFY(QTest::qWaitFor([&] { return held.elapsed() >= kLongHoldMs; }, 2 * kLongHoldMs));
        const qint64 positionHeld = backend->position();
        const qint64 stillestMs = gaps.longestMs();
        QVERIFY(m_pulse->holdStill(false));
        letGo.dismiss();
        QElapsedTimer running;
        running.start();
        qInfo("the pick took %lld ms; the window was still for %lld ms at most, %lld ms by the clock (%lld ms with "
              "nothing held)",
              pickMs, stillestMs, gaps.longestWallMs(), controlMs);
        QVERIFY2(pickMs < kStillestGuiMs + controlMs, qPrintable(QString::number(pickMs)));
        QVERIFY2(stillestMs < kStillestGuiMs + controlMs, qPrintable(QString::number(stillestMs)));
        QCOMPARE(positionHeld, qint64(0));

        qint64 seen = start;
        QTRY_VERIFY_WITH_TIMEOUT(m_pulse->soundSince(&seen), kWaitMs);
        qInfo("sound %lld ms after the server runs again", running.elapsed());
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= 1000, kWaitMs);
        QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
        QCOMPARE(notes.notes, QStringList());
        bar.playList()->close();
    }

    // The sound server held still (SIGSTOP, then SIGCONT), as a loaded
    // machine holds it: while a song plays, while it is paused (and play is
    // clicked during the hold), and when a song is picked during the hold.
    // Nothing is said, the bar never leaves what the user asked for, the
    // song's time stands still while nothing sounds, and once the server
    // runs again the song sounds from where it stood, its time going with
    // what the sink plays; the window turns its event loop all the while.
    void serverHeldStill_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<int>("heldMs");
        QTest::newRow("playing, 1.5 s") << QStringLiteral("playing") << 1500;
        QTest::newRow("playing, long") << QStringLiteral("playing") << kLongHoldMs;
        QTest::newRow("paused, long") << QStringLiteral("paused") << kLongHoldMs;
        QTest::newRow("picked, long") << QStringLiteral("picked") << kLongHoldMs;
    }

    void serverHeldStill()
    {
        QFETCH(QString, when);
        QFETCH(int, heldMs);
        QVERIFY(queue(81, QStringLiteral("long.flac")));
        QVERIFY(linkSays(SoundServerLink::Status::Ready));
        PlayerWidget bar;
        NoteReader notes(&bar);
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        qint64 before = 0;
        if (when != QLatin1String("picked")) {
            bar.playList()->playMusic(81);
            qint64 seen = 0;
            QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= 1000 && m_pulse->soundSince(&seen), kWaitMs);
            if (when == QLatin1String("paused")) {
                playButton(bar)->click();
                QCOMPARE(backend->state(), QMediaPlayer::PausedState);
            }
        }
        const qint64 controlMs = controlGapMs(qMin(heldMs, 3000));
        if (when == QLatin1String("playing")) {
            // The time as last told, not as a busy GUI thread last saw it.
            QSignalSpy positions(backend, &PlayerBackend::positionChanged);
            QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), kWaitMs);
        }
        // A pick starts the song from its beginning.
        before = when == QLatin1String("picked") ? 0 : backend->position();
        LogCapture log;
        QSignalSpy states(backend, &PlayerBackend::stateChanged);
        QElapsedTimer held;
        held.start();
        QVERIFY(m_pulse->holdStill(true));
        auto letGoAnyway = qScopeGuard([this] { m_pulse->holdStill(false); });
        GuiGaps gaps;
        const OwnTime act;
        if (when == QLatin1String("picked"))
            bar.playList()->playMusic(81);
        else if (when == QLatin1String("paused"))
            playButton(bar)->click();
        const qint64 actMs = act.elapsedMs();
        QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
        // The stall is what is tested: the server stays held that long.
        QVERIFY(QTest::qWaitFor([&] { return held.elapsed() >= heldMs; }, heldMs + kWaitMs));
        const qint64 stood = backend->position();
        const qint64 stillestMs = gaps.longestMs();
        const qint64 from = m_pulse->recordedFrames();
        const bool letGo = m_pulse->holdStill(false);
        letGoAnyway.dismiss();
        QElapsedTimer running;
        running.start();
        QVERIFY(letGo);
        qInfo("%s: the click or pick took %lld ms; the window was still for %lld ms at most, %lld ms by the clock "
              "(%lld ms with nothing held); the time moved %lld ms during the hold",
              qPrintable(when), actMs, stillestMs, gaps.longestWallMs(), controlMs, stood - before);
        QVERIFY2(actMs < kStillestGuiMs + controlMs, qPrintable(QString::number(actMs)));
        QVERIFY2(stillestMs < kStillestGuiMs + controlMs,
                 qPrintable(QStringLiteral("the window was still for %1 ms").arg(stillestMs)));
        QVERIFY2(stood < before + 700, qPrintable(QStringLiteral("%1 after %2").arg(stood).arg(before)));

        // Played on: the time goes on with what the sink plays, not with
        // the time the server was held.
        qint64 seen = from;
        QTRY_VERIFY_WITH_TIMEOUT(m_pulse->soundSince(&seen), kWaitMs);
        qInfo("sound %lld ms after the server runs again", running.elapsed());
        qint64 first = seen + PulseServer::firstSound(m_pulse->recording(seen));
        qint64 base = stood;
        if (heldMs > kRecorderTakesMs) {
            first = recordingAtPace();
            QVERIFY(first >= 0);
            base = backend->position();
        }
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= base + 1500, kWaitMs);
        QString what;
        QVERIFY2(timeGoesWithSound(backend, first, base, &what), qPrintable(what));
        QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
        QCOMPARE(notes.notes, QStringList());
        // Only what the user asked for: play at the click or pick.
        for (const QList<QVariant> &state : states)
            QCOMPARE(state.at(0).value<QMediaPlayer::State>(), QMediaPlayer::PlayingState);
        QCOMPARE(LogCapture::count("ended the stream"), 0);
        QCOMPARE(LogCapture::count("connection to the sound server broke"), 0);
        bar.playList()->close();
    }
};

SONGVANE_TEST_MAIN(TestPlayerServerHeld)
#include "tst_playerserverheld.moc"
