// The player bar with its real backend and output, on a sound server of the
// test's own (tests/support/PulseServer) found as desktops find it, each
// against libpulse's own connection made the same way
// (tests/support/PulseReference), at the session's first pick (each in a
// process of its own, whose link has never connected): a server that
// refuses the user (its cookie missing), one named only where libpulse
// does not look (XDG_CONFIG_HOME, the X display's root window:
// SONGVANE_TEST_NEEDS_DISPLAY) and no server are said at once, the song
// waiting paused; a server held still with its queue of connections full,
// found in the user's runtime folder or named as a TCP address, is waited
// for unsaid; and the song sounds once a connection is taken. The refused
// server again in the lyrics workspace on the screen, with a window manager,
// its song double-clicked through the X server. Then an application without
// a server, idle: no connection tried, until a song is picked; the server
// started later is found while the song waits. Skipped, with the reason,
// where pulseaudio cannot start.

#include "tests/support/PulseReference.h"
#include "tests/support/QueueFiller.h"
#include "tests/support/RootWindowProperty.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XServerInput.h"
#include "tests/workspace/SoundServerPlayerTest.h"
#include "workspace/LRCMainWindow.h"
#include "workspace/TableWidget.h"
#include "workspace/player/LPlayerList.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTableWidget>
#include <QWindow>

using namespace SoundServerPlayer;

Q_DECLARE_METATYPE(PulseReference::Outcome)

namespace {

// Set in the process a row runs in.
const char *const kRowProcess = "SONGVANE_TEST_ROW_PROCESS";
// How soon the user hears that a server refused the song's connection.
constexpr int kToldWithinMs = 3000;

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    QVERIFY(file.commit());
}

// The failure note the bar shows, if one shows.
AutoCloseFailedBox *noteShown(PlayerWidget *bar)
{
    for (AutoCloseFailedBox *box : bar->findChildren<AutoCloseFailedBox *>()) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

class TestPlayerServerFound : public SoundServerPlayerTest
{
    Q_OBJECT

    // Runs the current test function (its current row) in a process of its
    // own, whose link has never connected, and waits for its end; true in
    // that process, where the test itself is to run.
    bool inOwnProcess()
    {
        if (qEnvironmentVariableIsSet(kRowProcess))
            return true;
        QString function = QString::fromLatin1(QTest::currentTestFunction());
        if (QTest::currentDataTag())
            function += QLatin1Char(':') + QString::fromLatin1(QTest::currentDataTag());
        QProcess row;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kRowProcess), QStringLiteral("1"));
        row.setProcessEnvironment(environment);
        row.setProcessChannelMode(QProcess::MergedChannels);
        row.start(QCoreApplication::applicationFilePath(), {function});
        [&] {
            QVERIFY(row.waitForStarted(kWaitMs));
            const bool ended = row.waitForFinished(4 * kWaitMs);
            const QByteArray output = row.readAll();
            if (!ended)
                row.kill();
            QVERIFY2(ended && row.exitStatus() == QProcess::NormalExit && row.exitCode() == 0,
                     output.right(6000).constData());
            qInfo("%s", output.right(1500).constData());
        }();
        return false;
    }

    // The test's server named for this process as `found` says (see
    // firstPickAsLibpulseFindsTheServer), and by nothing else: neither
    // PULSE_SERVER, nor the test's client.conf, nor a socket in the user's
    // runtime folder but where the row finds it there.
    void nameServer(const QString &found)
    {
        const bool tcp = found == QLatin1String("refused, tcp") || found == QLatin1String("held, tcp");
        if (tcp) {
            m_pulse->setTcpListening(true, found == QLatin1String("refused, tcp") ? PulseServer::TcpClients::CookieHolders
                                                                                 : PulseServer::TcpClients::Anybody);
            QVERIFY(m_pulse->start());
        }
        for (const char *name : {"PULSE_SERVER", "PULSE_CLIENTCONFIG", "PULSE_RUNTIME_PATH"})
            qunsetenv(name);
        const QString named = QStringLiteral("unix:") + m_pulse->socketPath();
        if (tcp) {
            qputenv("PULSE_SERVER", m_pulse->tcpAddress().toLatin1());
        } else if (found == QLatin1String("held, runtime folder") || found == QLatin1String("none")) {
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_pulse->runtimeFolder()));
        } else if (found == QLatin1String("XDG_CONFIG_HOME")) {
            // Elsewhere than ~/.config, as a user may keep it.
            const QString config = QDir::home().filePath(QStringLiteral("xdg"));
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
            writeFile(config + QStringLiteral("/pulse/client.conf"), "default-server = " + named.toUtf8() + "\n");
        } else if (found == QLatin1String("root window")) {
            QVERIFY(setRootWindowProperty(QStringLiteral("PULSE_SERVER"), named));
        }
        if (found == QLatin1String("none"))
            m_pulse->kill();
    }

    // Makes the connection that libpulse could not take possible, as the
    // user or the desktop would: the server's cookie given to the user, the
    // server named in the user's own client.conf, the server let go or
    // started.
    void letConnectionBeTaken(const QString &found)
    {
        if (found == QLatin1String("refused, tcp")) {
            QFile cookie(m_pulse->cookiePath());
            QVERIFY(cookie.open(QIODevice::ReadOnly));
            writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/pulse/cookie"), cookie.readAll());
        } else if (found == QLatin1String("XDG_CONFIG_HOME") || found == QLatin1String("root window")) {
            writeFile(QDir::home().filePath(QStringLiteral(".config/pulse/client.conf")),
                      "default-server = unix:" + QFile::encodeName(m_pulse->socketPath()) + "\n");
        } else if (found == QLatin1String("none")) {
            QVERIFY(m_pulse->start());
        }
    }

private slots:
    // The session's first pick, the test's server found only as the row
    // says, after libpulse's own connection made the same way (the
    // reference) met what the row stands for: refused by a server that
    // takes only the holders of its cookie over tcp:, the user's home
    // lacking it; nobody, the server named only where libpulse does not
    // look (a client.conf under XDG_CONFIG_HOME, the X root window's
    // PULSE_SERVER) or not there at all; or connected, to a server then held
    // still (SIGSTOP) with its queue of connections filled, as other clients
    // knocking fill it, found in the user's runtime folder or over tcp:.
    // Refused or nobody: the user is told at once, the song shown paused
    // where it is, and the link tries again every second while it waits.
    // A server held still: libpulse fails as it does with nobody there, and
    // the link asks every place and waits unsaid, the bar playing at 00:00.
    // Once a connection can be taken the song sounds, with no new pick.
    void firstPickAsLibpulseFindsTheServer_data()
    {
        QTest::addColumn<QString>("found");
        QTest::addColumn<PulseReference::Outcome>("libpulse");
        QTest::newRow("refused: the user lacks the cookie, tcp")
            << QStringLiteral("refused, tcp") << PulseReference::Outcome::Refused;
        QTest::newRow("named only in XDG_CONFIG_HOME/pulse/client.conf")
            << QStringLiteral("XDG_CONFIG_HOME") << PulseReference::Outcome::Nobody;
        QTest::newRow("named only on the X root window")
            << QStringLiteral("root window") << PulseReference::Outcome::Nobody;
        QTest::newRow("held, queue full, runtime folder")
            << QStringLiteral("held, runtime folder") << PulseReference::Outcome::Connected;
        QTest::newRow("held, queue full, tcp") << QStringLiteral("held, tcp") << PulseReference::Outcome::Connected;
        QTest::newRow("no server") << QStringLiteral("none") << PulseReference::Outcome::Nobody;
    }

    void firstPickAsLibpulseFindsTheServer()
    {
        QFETCH(QString, found);
        QFETCH(PulseReference::Outcome, libpulse);
        if (found == QLatin1String("root window") && QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (runs under xvfb-run)");
        if (!inOwnProcess())
            return;
        QCOMPARE(SoundServerLink::instance().connectionsTried(), 0);
        QVERIFY(queue(7, QStringLiteral("long.flac")));
        nameServer(found);
        if (QTest::currentTestFailed())
            return;
        auto removeProperty = qScopeGuard([found] {
            if (found == QLatin1String("root window"))
                removeRootWindowProperty(QStringLiteral("PULSE_SERVER"));
        });
        const PulseReference reference = PulseReference::connect(kWaitMs);
        QVERIFY2(reference.outcome() == libpulse, qPrintable(reference.describe()));
        const bool told = libpulse != PulseReference::Outcome::Connected;
        const bool held = !told;
        QueueFiller filler;
        auto letGo = qScopeGuard([this, held] {
            if (held)
                m_pulse->holdStill(false);
        });
        if (held) {
            QVERIFY(m_pulse->holdStill(true));
            if (found == QLatin1String("held, tcp"))
                QVERIFY(filler.fillTcp(quint16(m_pulse->tcpAddress().section(QLatin1Char(':'), -1).toUInt())));
            else
                QVERIFY(filler.fillLocal(m_pulse->socketPath()));
        }

        LogCapture log;
        PlayerWidget bar;
        NoteReader notes(&bar);
        ReaderPlayerBackend *backend = backendOf(bar);
        QVERIFY(backend);
        // Idle until the pick.
        QCOMPARE(SoundServerLink::instance().connectionsTried(), 0);
        bar.playList()->playMusic(7);
        if (told) {
            QTRY_COMPARE_WITH_TIMEOUT(notes.notes, QStringList{QString::fromLatin1(kNoDeviceNote)}, kWaitMs);
            // Tried again while the song waits, paused where it was.
            const int triedAtNote = SoundServerLink::instance().connectionsTried();
            QTRY_VERIFY_WITH_TIMEOUT(SoundServerLink::instance().connectionsTried() >= triedAtNote + 2, kWaitMs);
            QCOMPARE(backend->state(), QMediaPlayer::PausedState);
            QCOMPARE(playButton(bar)->property(PlayerWidget::kPlayButtonPausesProperty), QVariant(false));
            QCOMPARE(LogCapture::count("the sound server does not answer"), 0);
        } else {
            // Found silent, and tried again, the song waiting all the while.
            QTRY_VERIFY_WITH_TIMEOUT(LogCapture::count("the sound server does not answer") >= 1
                                         && SoundServerLink::instance().connectionsTried() >= 2,
                                     kWaitMs);
            QCOMPARE(SoundServerLink::instance().status(), SoundServerLink::Status::Connecting);
            QCOMPARE(LogCapture::count("no sound server to reach"), 0);
            QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
            QCOMPARE(backend->position(), qint64(0));
        }

        if (held) {
            QVERIFY(m_pulse->holdStill(false));
            letGo.dismiss();
            filler.closeAll();
        }
        letConnectionBeTaken(found);
        QElapsedTimer possible;
        possible.start();
        qint64 seen = 0;
        QTRY_VERIFY_WITH_TIMEOUT(m_pulse->soundSince(&seen), kWaitMs);
        qInfo("sound %lld ms after the connection could be taken", possible.elapsed());
        QTRY_VERIFY_WITH_TIMEOUT(backend->position() >= 500, kWaitMs);
        QCOMPARE(backend->state(), QMediaPlayer::PlayingState);
        QCOMPARE(notes.notes.size(), told ? 1 : 0);
        bar.playList()->close();
    }

    // The refused server as a user meets it: the lyrics workspace shown on
    // the test's display with a window manager (openbox), a song added, and
    // its row double-clicked through the X server. The note shows within 3
    // s, and the bar shows nothing playing (its button offers play) while
    // the link tries on.
    void refusedServerInTheWindow()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (runs under xvfb-run)");
        if (!inOwnProcess())
            return;
        nameServer(QStringLiteral("refused, tcp"));
        QCOMPARE(PulseReference::connect(kWaitMs).outcome(), PulseReference::Outcome::Refused);

        QProcess windowManager;
        windowManager.setStandardInputFile(QProcess::nullDevice());
        windowManager.setStandardOutputFile(QProcess::nullDevice());
        windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        QVERIFY2(windowManager.waitForStarted(kWaitMs), "openbox does not start: tools/setup installs it");
        const auto endWindowManager = qScopeGuard([&windowManager] {
            windowManager.terminate();
            if (!windowManager.waitForFinished(kWaitMs))
                windowManager.kill();
        });
        QTRY_VERIFY_WITH_TIMEOUT(xserver::windowManagerRuns(), kWaitMs);

        LRCMainWindow workspace;
        workspace.resize(1000, 650);
        workspace.show();
        QVERIFY(QTest::qWaitForWindowExposed(&workspace, kWaitMs));
        auto *matchTab = workspace.findChild<QPushButton *>(QStringLiteral("matchBtn"));
        QVERIFY(matchTab);
        matchTab->click();
        workspace.doAddFileAsync({QDir::home().filePath(QStringLiteral("Tones/long.flac"))}, false);
        auto *table = workspace.findChild<TableWidget *>();
        QVERIFY(table);
        QTRY_VERIFY_WITH_TIMEOUT(table->tableCount() == 1 && !table->isBuildingRows(), kWaitMs);
        auto *view = table->findChild<QTableWidget *>();
        QVERIFY(view);
        auto *bar = workspace.findChild<PlayerWidget *>(QStringLiteral("playWd"));
        QVERIFY(bar);
        const QPoint row = view->viewport()->mapToGlobal(view->visualRect(view->model()->index(0, 2)).center());
        xserver::movePointer(row);
        QTRY_VERIFY_WITH_TIMEOUT(xserver::isUnderPointer(workspace.winId()), kWaitMs);

        // The note is modal: it is seen from a timer, which its own event
        // loop turns, once the screen shows it; what the bar shows then is
        // kept.
        QElapsedTimer clicked;
        qint64 toldMs = -1;
        QString told;
        QVariant buttonPauses;
        QTimer look;
        connect(&look, &QTimer::timeout, [&] {
            AutoCloseFailedBox *note = noteShown(bar);
            if (toldMs >= 0 || !note || !note->windowHandle() || !note->windowHandle()->isExposed())
                return;
            toldMs = clicked.elapsed();
            told = note->findChild<QLabel *>(QStringLiteral("msgText"))->text();
            buttonPauses = playButton(*bar)->property(PlayerWidget::kPlayButtonPausesProperty);
        });
        look.start(5);
        clicked.start();
        for (int click = 0; click < 2; ++click) {
            xserver::leftButton(true);
            xserver::leftButton(false);
        }
        QTRY_VERIFY_WITH_TIMEOUT(toldMs >= 0, kWaitMs);
        qInfo("the note showed %lld ms after the double-click", toldMs);
        QVERIFY2(toldMs <= kToldWithinMs, qPrintable(QString::number(toldMs)));
        QCOMPARE(told, QString::fromLatin1(kNoDeviceNote));
        QCOMPARE(buttonPauses, QVariant(false));
        // Nothing plays while the link tries on, unsaid.
        const int triedAtNote = SoundServerLink::instance().connectionsTried();
        QTRY_VERIFY_WITH_TIMEOUT(SoundServerLink::instance().connectionsTried() >= triedAtNote + 2, kWaitMs);
        QCOMPARE(playButton(*bar)->property(PlayerWidget::kPlayButtonPausesProperty), QVariant(false));
        QVERIFY(backendOf(*bar)->state() != QMediaPlayer::PlayingState);
        bar->playList()->close();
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
