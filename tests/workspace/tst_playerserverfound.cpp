// The player bar with its real backend and output, on a sound server of the
// test's own (tests/support/PulseServer) found as desktops find it: held
// still with its queue of connections full at the session's first pick,
// found in the user's runtime folder with nothing named, and named as a
// TCP address (each in a process of its own, whose link has never
// connected): nothing said, the link waiting, and sound once the server
// runs again. Then an application without a server, idle: no connection
// tried, until a song is picked; the server started later is found while
// the song waits. Skipped, with the reason, where pulseaudio cannot start.

#include "tests/support/QueueFiller.h"
#include "tests/support/TestEnvironment.h"
#include "tests/workspace/SoundServerPlayerTest.h"
#include "workspace/player/LPlayerList.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>

using namespace SoundServerPlayer;

namespace {

// Set in the process a row runs in.
const char *const kRowProcess = "SONGVANE_TEST_ROW_PROCESS";

} // namespace

class TestPlayerServerFound : public SoundServerPlayerTest
{
    Q_OBJECT

private slots:
    // The server held still (SIGSTOP) and its queue of connections filled,
    // as other clients knocking fill it; the application then plays its
    // first song. libpulse, which names only the last place it tried, fails
    // as it does with nobody there; the link asks every place and waits,
    // unsaid, the bar playing at 00:00; the song sounds once the server
    // runs again.
    void heldServerWithFullQueueAtFirstPick_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::newRow("runtime folder") << false;
        QTest::newRow("tcp") << true;
    }

    void heldServerWithFullQueueAtFirstPick()
    {
        QFETCH(bool, tcp);
        if (!qEnvironmentVariableIsSet(kRowProcess)) {
            // Each row in a process of its own: the session's first pick.
            QProcess row;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(kRowProcess), QStringLiteral("1"));
            row.setProcessEnvironment(environment);
            row.setProcessChannelMode(QProcess::MergedChannels);
            row.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("heldServerWithFullQueueAtFirstPick:") + QString::fromLatin1(QTest::currentDataTag())});
            QVERIFY(row.waitForStarted(kWaitMs));
            const bool ended = row.waitForFinished(4 * kWaitMs);
            const QByteArray output = row.readAll();
            if (!ended)
                row.kill();
            QVERIFY2(ended && row.exitStatus() == QProcess::NormalExit && row.exitCode() == 0,
                     output.right(6000).constData());
            qInfo("%s", output.right(1500).constData());
            return;
        }

        QCOMPARE(SoundServerLink::instance().connectionsTried(), 0);
        QVERIFY(queue(7, QStringLiteral("long.flac")));
        if (tcp) {
            m_pulse->setTcpListening(true);
            QVERIFY(m_pulse->start());
        }
        // No display to name one.
        qunsetenv("DISPLAY");
        qunsetenv("PULSE_RUNTIME_PATH");
        if (tcp) {
            qputenv("PULSE_SERVER", m_pulse->tcpAddress().toLatin1());
        } else {
            // Nothing named (client.conf only says not to start one): the
            // user's runtime folder holds the server's socket.
            qunsetenv("PULSE_SERVER");
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_pulse->runtimeFolder()));
        }
        QVERIFY(m_pulse->holdStill(true));
        auto letGo = qScopeGuard([this] { m_pulse->holdStill(false); });
        QueueFiller filler;
        if (tcp)
            QVERIFY(filler.fillTcp(quint16(m_pulse->tcpAddress().section(QLatin1Char(':'), -1).toUInt())));
        else
            QVERIFY(filler.fillLocal(m_pulse->socketPath()));

        LogCapture log;
        PlayerWidget bar;
        NoteReader notes(&bar);
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        // Idle until the pick.
        QCOMPARE(SoundServerLink::instance().connectionsTried(), 0);
        bar.playList()->playMusic(7);
        // Found silent, and tried again, the song waiting all the while.
        QTRY_VERIFY_WITH_TIMEOUT(LogCapture::count("the sound server does not answer") >= 1
                                     && SoundServerLink::instance().connectionsTried() >= 2,
                                 kWaitMs);
        QCOMPARE(SoundServerLink::instance().status(), SoundServerLink::Status::Connecting);
        QCOMPARE(notes.notes, QStringList());
        QCOMPARE(LogCapture::count("no sound server to reach"), 0);
        QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
        QCOMPARE(backend->position(), qint64(0));

        QVERIFY(m_pulse->holdStill(false));
        letGo.dismiss();
        filler.closeAll();
        QElapsedTimer running;
        running.start();
        qint64 seen = 0;
        QTRY_VERIFY_WITH_TIMEOUT(m_pulse->soundSince(&seen), kWaitMs);
        qInfo("sound %lld ms after the server runs again", running.elapsed());
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= 500, kWaitMs);
        QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
        QCOMPARE(notes.notes, QStringList());
        QCOMPARE(LogCapture::count("no sound server to reach"), 0);
        bar.playList()->close();
    }

    // No sound server, the application idle (the bar made, nothing
    // played): no connection is tried, however long, though tries come
    // fast (the time between them shortened to 50 ms). A pick tries at
    // once and says there is no device; tries go on while the song waits,
    // and the server started 1 s or 20 s later is found: the song plays
    // with no new pick.
    void idleWithoutServer_data()
    {
        QTest::addColumn<int>("laterMs");
        QTest::newRow("server 1 s later") << 1000;
        QTest::newRow("server 20 s later") << 20000;
    }

    void idleWithoutServer()
    {
        QFETCH(int, laterMs);
        QVERIFY(queue(9, QStringLiteral("long.flac")));
        m_pulse->kill();
        // Never connected, or its connection broke with nothing to play.
        QVERIFY(linkSays(SoundServerLink::Status::Idle));
        const int retryMs = 50;
        SoundServerLink::setRetryMs(retryMs);
        auto restoreRetry = qScopeGuard([] { SoundServerLink::setRetryMs(0); });
        PlayerWidget bar;
        NoteReader notes(&bar);
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        const int triedBefore = SoundServerLink::instance().connectionsTried();
        QElapsedTimer idle;
        idle.start();
        // Nothing is to happen: the time passing is what is tested.
        QVERIFY(QTest::qWaitFor([&] { return idle.elapsed() >= 40 * retryMs; }, 40 * retryMs + kWaitMs));
        QCOMPARE(SoundServerLink::instance().connectionsTried(), triedBefore);
        QCOMPARE(SoundServerLink::instance().status(), SoundServerLink::Status::Idle);
        restoreRetry.dismiss();
        SoundServerLink::setRetryMs(0);

        bar.playList()->playMusic(9);
        QTRY_COMPARE_WITH_TIMEOUT(notes.notes, QStringList{QString::fromLatin1(kNoDeviceNote)}, kWaitMs);
        const int triedAtNote = SoundServerLink::instance().connectionsTried();
        QVERIFY(triedAtNote > triedBefore);
        QElapsedTimer waiting;
        waiting.start();
        // The server comes that much later: the waiting is the test.
        QVERIFY(QTest::qWaitFor([&] { return waiting.elapsed() >= laterMs; }, laterMs + kWaitMs));
        const int triedWaiting = SoundServerLink::instance().connectionsTried() - triedAtNote;
        qInfo("%d tries in %d ms of waiting", triedWaiting, laterMs);
        // Tried on while the song waited: about every second.
        QVERIFY2(triedWaiting >= laterMs / 4000, qPrintable(QString::number(triedWaiting)));
        startServerAndHearSong(backend);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(notes.notes.size(), 1);
        bar.playList()->close();
    }
};

SONGVANE_TEST_MAIN(TestPlayerServerFound)
#include "tst_playerserverfound.moc"
