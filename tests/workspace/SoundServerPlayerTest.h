#pragma once

// What the tests playing the player bar, with its real backend and output,
// through a sound server of the test's own (tests/support/PulseServer,
// whose sink is recorded) share: the server and the tones, made once, and
// the readings of what the sink played against the bar.

#include "core/InitSkin.h"
#include "platform/SoundServerLink.h"
#include "tests/support/CapturedMessages.h"
#include "tests/support/ProcStat.h"
#include "tests/support/PulseServer.h"
#include "tests/support/RunQueueWait.h"
#include "tests/workspace/PlayerFixtures.h"
#include "workspace/player/PcmOutput.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/ReaderPlayerBackend.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaPlayer>
#include <QObject>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QVector>

#include <sys/prctl.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace SoundServerPlayer {

constexpr int kWaitMs = 60000;
// Silence that long between two songs means the second never came.
constexpr int kNeverFollowsMs = 10000;
const char *const kNoDeviceNote = "There is no audio device to play on.";

inline QByteArray ownThreadName()
{
    char name[17] = {};
    ::prctl(PR_GET_NAME, name);
    return QByteArray(name);
}

inline qint64 framesOfMs(qint64 ms)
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
    static inline QtMessageHandler s_before = nullptr;
};

// The time since it was made that the calling thread was not kept from
// running by the machine: how long a call held the thread by itself.
class OwnTime
{
public:
    OwnTime()
        : m_waitedNs(runQueueWaitNs())
    {
        m_clock.start();
    }
    qint64 elapsedMs() const
    {
        return qMax<qint64>(0, m_clock.elapsed() - (runQueueWaitNs() - m_waitedNs) / 1000000);
    }

private:
    QElapsedTimer m_clock;
    qint64 m_waitedNs;
};

// The longest the GUI thread went without turning its event loop while this
// lives, seen as the gaps between a short timer's turns, less what it
// waited for a CPU meanwhile (a loaded machine's stalls are not the
// application's); and the longest by the clock.
class GuiGaps
{
public:
    GuiGaps()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = qMax(m_longest, m_since.elapsedMs());
            m_longestWall = qMax(m_longestWall, m_wall.restart());
            m_since = OwnTime();
        });
        m_wall.start();
        m_timer.start();
    }
    qint64 longestMs() const { return qMax(m_longest, m_since.elapsedMs()); }
    qint64 longestWallMs() const { return qMax(m_longestWall, m_wall.elapsed()); }

private:
    QTimer m_timer;
    OwnTime m_since;
    QElapsedTimer m_wall;
    qint64 m_longest = 0;
    qint64 m_longestWall = 0;
};

// The GUI thread is never held that long while the sound server is, beyond
// what the machine holds it when nothing waits for the server (the control,
// measured in the same run): a loaded machine's stalls are not the
// application's.
constexpr qint64 kStillestGuiMs = 500;

// How long the server is held still in the rows that hold it longest:
// past every time-out of the sound client library's questions but one.
constexpr int kLongHoldMs = 60000;

// The null sink plays the time its server was held at once when the server
// runs again, faster than the recorder takes it: after a hold the recorder's
// queue cannot take (the server keeps 4 MiB for it, about 23 s of sound), a
// part of what the sink played then is missing from the recording, the
// song's included. What is heard is measured from where the recording runs
// at the clock's pace again, after holds longer than this.
constexpr int kRecorderTakesMs = 15000;

// The longest the GUI thread goes without turning its event loop over
// `ms`, with nothing held: the control for GuiGaps.
inline qint64 controlGapMs(qint64 ms)
{
    GuiGaps gaps;
    QElapsedTimer clock;
    clock.start();
    // The time passing is what is measured.
    const bool waited = QTest::qWaitFor([&] { return clock.elapsed() >= ms; }, int(ms) + 1000);
    Q_UNUSED(waited)
    return gaps.longestMs();
}

// The frequency of the tone in 16-bit stereo `pcm`, from the spacing of its
// left channel's rising zero crossings. A spacing far beyond the usual one
// spans a moment the sink played nothing (a busy machine's dropout) and is
// left out: the pitch is what the sound between such moments says.
inline double toneHz(const QByteArray &pcm)
{
    const qint64 frames = pcm.size() / PulseServer::kFrameBytes;
    QVector<qint64> spacings;
    qint64 last = -1;
    qint16 before = 0;
    for (qint64 frame = 0; frame < frames; ++frame) {
        qint16 sample;
        std::memcpy(&sample, pcm.constData() + frame * PulseServer::kFrameBytes, sizeof sample);
        if (frame > 0 && before < 0 && sample >= 0) {
            if (last >= 0)
                spacings << frame - last;
            last = frame;
        }
        before = sample;
    }
    if (spacings.isEmpty())
        return 0.0;
    QVector<qint64> sorted = spacings;
    std::sort(sorted.begin(), sorted.end());
    const qint64 usual = sorted.at(sorted.size() / 2);
    qint64 sum = 0;
    qint64 counted = 0;
    for (qint64 spacing : qAsConst(spacings)) {
        if (spacing * 2 > usual * 3)
            continue;
        sum += spacing;
        ++counted;
    }
    return sum > 0 ? counted * double(PulseServer::kRate) / double(sum) : 0.0;
}

// The server, its recording and the test's songs, for a test object that
// plays through them: their making and each test's start and end are its
// own slots, run by Qt Test before the test object's.
class SoundServerPlayerTest : public QObject
{
    Q_OBJECT

protected:
    std::unique_ptr<PulseServer> m_pulse;
    QString m_skip;
    int m_location = -1;

private slots:
    // Before the application connects to a sound server.
    void initTestCase()
    {
        m_pulse = std::make_unique<PulseServer>();
        QString why;
        if (!m_pulse->start(&why))
            m_skip = QStringLiteral("no sound server of the test's own: ") + why;
        QVERIFY(InitSkin());
        PlayerBackend::setFactory({});
        PcmOutput::setFactory({});
        const QString folder = QDir::home().filePath(QStringLiteral("Tones"));
        m_location = PlayerFixtures::songFolder(folder);
        QVERIFY(PulseServer::writeTone(QDir(folder).filePath(QStringLiteral("long.flac")), 120));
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

    void cleanupTestCase() { m_pulse.reset(); }

protected:
    static ReaderPlayerBackend *backendOf(PlayerWidget &bar)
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

    // Starts the server while a song of `backend` waits for one, and waits
    // until the song sounds and plays on by itself, half a second at
    // least; printed: how long the sound took once the server was there.
    void startServerAndHearSong(ReaderPlayerBackend *backend)
    {
        QElapsedTimer starting;
        starting.start();
        QVERIFY(m_pulse->start());
        const qint64 startingMs = starting.elapsed();
        QElapsedTimer started;
        started.start();
        qint64 seen = 0;
        QTRY_VERIFY_WITH_TIMEOUT(m_pulse->soundSince(&seen), kWaitMs);
        qInfo("sound %lld ms after the server was there (starting it took %lld ms)", started.elapsed(), startingMs);
        QTRY_VERIFY_WITH_TIMEOUT(backend->state() == QMediaPlayer::PlayingState && backend->position() >= 500, kWaitMs);
    }

    // Waits until the application's link to the server says `status`.
    static bool linkSays(SoundServerLink::Status status)
    {
        return QTest::qWaitFor([status] { return SoundServerLink::instance().status() == status; }, kWaitMs);
    }

    // The song's time against the sound heard since frame `first` of the
    // recording (its silences of 5 ms and more taken out), the time having
    // been `base` there: how far the time runs ahead of the sound.
    qint64 aheadOfSound(ReaderPlayerBackend *backend, qint64 first, qint64 base) const
    {
        const qint64 position = backend->position();
        const QByteArray pcm = m_pulse->recording(first);
        qint64 sound = pcm.size() / PulseServer::kFrameBytes;
        for (const PulseServer::Run &gap : PulseServer::silences(pcm, framesOfMs(5)))
            sound -= gap.frames;
        return position - base - qint64(PulseServer::framesToMs(sound));
    }

    // Waits until the recording grows at the clock's pace, what the sink had
    // to catch up on played: the frame it has reached then, or -1.
    qint64 recordingAtPace() const
    {
        QElapsedTimer clock;
        clock.start();
        qint64 frames = m_pulse->recordedFrames();
        qint64 lastMs = 0;
        qint64 reached = -1;
        const bool paced = QTest::qWaitFor(
            [&] {
                const qint64 nowMs = clock.elapsed();
                if (nowMs - lastMs < 500)
                    return false;
                const qint64 now = m_pulse->recordedFrames();
                const bool atPace = qint64(PulseServer::framesToMs(now - frames)) <= (nowMs - lastMs) * 6 / 5 + 50;
                frames = now;
                lastMs = nowMs;
                if (atPace)
                    reached = now;
                return atPace;
            },
            kWaitMs);
        return paced ? reached : -1;
    }

    // Waits until the song's time goes within 500 ms of the sound heard
    // since frame `first`, the time having been `base` there; false, and
    // the last reading in `what`, if it does not. The wait is by the clock:
    // each reading scans the recording, which grows while it lasts.
    bool timeGoesWithSound(ReaderPlayerBackend *backend, qint64 first, qint64 base, QString *what) const
    {
        qint64 ahead = 0;
        const bool went = QTest::qWaitFor(
            [&] {
                ahead = aheadOfSound(backend, first, base);
                return qAbs(ahead) < 500;
            },
            kWaitMs);
        *what = QStringLiteral("%1 ms ahead of the sound, at %2 ms from %3 ms")
                    .arg(ahead)
                    .arg(backend->position())
                    .arg(base);
        return went;
    }
};

} // namespace SoundServerPlayer
