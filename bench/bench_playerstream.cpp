// From a play click to sound, through the player bar's backend (a reader
// process decodes the song, the PCM goes to the audio output) beside a bare
// QMediaPlayer handed the same file, in one run, for a 5 MB MP3, a 50 MB
// 24-bit FLAC and a 500 MB 24/192 FLAC (made by ffmpeg at the start, a few
// minutes):
// - click to sound: for the backend, until the output has the first
//   samples (BufferedMedia); for the bare player, until its first position
//   past 0 (and its own BufferedMedia, where it says so);
// - the GUI thread's longest stall meanwhile (the longest gap between the
//   ticks of a 1 ms timer, less the millisecond) and its longest work
//   without a break (the click itself, or one event handled): target under
//   50 ms;
// - a seek to 90 % while playing, until the output has samples from there
//   again (the bare player: until it reports a position there): target
//   under 50 ms.
// Each the median of three rounds. Where the machine has no audio device,
// the backend plays into an output that plays nowhere at real pace
// (NullPcmOutput), and the bare player is left out when it has no media
// service. To read the songs from a slow disk, put the folder given as the
// first argument on one (a blkio-throttled cgroup, a USB disk); the songs
// are made there, then dropped from the page cache where this process may
// (POSIX_FADV_DONTNEED) before every round.
#include "bench/BenchLoad.h"
#include "core/ReaderPool.h"
#include "platform/SoundServerLink.h"
#include "platform/SoundServerStream.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"
#include "workspace/player/NullPcmOutput.h"
#include "workspace/player/ReaderPlayerBackend.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The application, timing every event it hands to a receiver on the GUI
// thread: the longest the GUI thread worked without a break, apart from
// the gaps the machine's scheduler makes.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        QElapsedTimer clock;
        clock.start();
        const bool handled = QApplication::notify(receiver, event);
        s_longestEventNs = qMax(s_longestEventNs, clock.nsecsElapsed());
        return handled;
    }

    static qint64 s_longestEventNs;
};

qint64 TimedApplication::s_longestEventNs = 0;

// The longest gap between the ticks of a 1 ms timer on the GUI thread while
// it runs, less the millisecond.
class StallWatch
{
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double longestMs() const { return qMax(0.0, m_longest / 1e6 - 1.0); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

struct Timing
{
    double ms = -1;
    double longestStallMs = 0;
    double longestEventMs = 0;
};

// From `act` until `reached` holds; -1 when it does not within a minute or
// `failed` holds first.
Timing timeUntil(const std::function<void()> &act, const std::function<bool()> &reached,
                 const std::function<bool()> &failed)
{
    Timing timing;
    StallWatch stalls;
    TimedApplication::s_longestEventNs = 0;
    QElapsedTimer clock;
    clock.start();
    act();
    const double actMs = clock.nsecsElapsed() / 1e6;
    while (!reached() && !failed() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    if (reached())
        timing.ms = clock.nsecsElapsed() / 1e6;
    timing.longestStallMs = qMax(stalls.longestMs(), actMs);
    timing.longestEventMs = qMax(TimedApplication::s_longestEventNs / 1e6, actMs);
    return timing;
}

void dropFromPageCache(const QString &path)
{
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return;
    ::posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
    ::close(file);
}

struct Round
{
    Timing sound;
    Timing seek;
};

// One round on the bar's backend, which lives as long as the bar: the
// song before is let go first, as a song change does.
Round backendRound(ReaderPlayerBackend &backend, const QString &song)
{
    Round round;
    backend.setMedia(QMediaContent());
    bool buffered = false;
    bool failed = false;
    const QMetaObject::Connection onStatus = QObject::connect(&backend, &PlayerBackend::mediaStatusChanged, &backend,
                     [&](QMediaPlayer::MediaStatus status) { buffered = buffered || status == QMediaPlayer::BufferedMedia; });
    const QMetaObject::Connection onError =
        QObject::connect(&backend, &PlayerBackend::error, &backend, [&] { failed = true; });
    round.sound = timeUntil(
        [&] {
            backend.setMedia(QMediaContent(QUrl::fromLocalFile(song)));
            backend.play();
        },
        [&] { return buffered; }, [&] { return failed; });
    if (round.sound.ms < 0) {
        QObject::disconnect(onStatus);
        QObject::disconnect(onError);
        return round;
    }
    if (backend.duration() <= 0) {
        QElapsedTimer wait;
        wait.start();
        while (backend.duration() <= 0 && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    buffered = false;
    round.seek = timeUntil([&] { backend.setPosition(backend.duration() * 9 / 10); }, [&] { return buffered; },
                           [&] { return failed; });
    QObject::disconnect(onStatus);
    QObject::disconnect(onError);
    return round;
}

Round bareRound(const QString &song)
{
    Round round;
    QMediaPlayer player;
    player.setNotifyInterval(10);
    bool playing = false;
    bool failed = false;
    qint64 position = 0;
    QObject::connect(&player, &QMediaPlayer::positionChanged, &player, [&](qint64 at) {
        position = at;
        playing = playing || at > 0;
    });
    QObject::connect(&player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), &player,
                     [&](QMediaPlayer::Error) { failed = true; });
    round.sound = timeUntil(
        [&] {
            player.setMedia(QUrl::fromLocalFile(song));
            player.play();
        },
        [&] { return playing; }, [&] { return failed; });
    if (round.sound.ms < 0)
        return round;
    const qint64 target = player.duration() * 9 / 10;
    round.seek = timeUntil([&] { player.setPosition(target); }, [&] { return position >= target; },
                           [&] { return failed; });
    return round;
}

void print(const char *who, const std::vector<Round> &rounds)
{
    std::vector<double> sound, soundStall, soundWork, seek, seekStall;
    for (const Round &round : rounds) {
        sound.push_back(round.sound.ms);
        soundStall.push_back(round.sound.longestStallMs);
        soundWork.push_back(round.sound.longestEventMs);
        seek.push_back(round.seek.ms);
        seekStall.push_back(round.seek.longestStallMs);
    }
    std::printf("  %-22s click to sound %6.0f ms (GUI stall %5.1f ms, longest event %5.1f ms); "
                "seek to 90 %% %5.0f ms (GUI stall %5.1f ms)\n",
                who, median(sound), median(soundStall), median(soundWork), median(seek), median(seekStall));
}

void run(const char *name, const QString &song, bool &bare)
{
    std::printf("%s (%.1f MB)\n", name, QFileInfo(song).size() / 1e6);
    std::vector<Round> ours, plain;
    ReaderPlayerBackend backend;
    // As in the application some time after start: the reader the backend
    // has started ahead is ready.
    QElapsedTimer ready;
    ready.start();
    while (reader::ReaderPool::shared().idleCount() == 0 && ready.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    for (int round = 0; round < 3; ++round) {
        dropFromPageCache(song);
        ours.push_back(backendRound(backend, song));
        if (bare) {
            dropFromPageCache(song);
            plain.push_back(bareRound(song));
            // A media service with no sink to play on never starts.
            if (plain.back().sound.ms < 0) {
                std::printf("  the bare QMediaPlayer did not play within a minute: left out\n");
                bare = false;
            }
        }
    }
    print("the bar's backend:", ours);
    if (bare)
        print("a bare QMediaPlayer:", plain);
}

bool makeNoise(const QString &path, const char *seconds, const QStringList &encoding)
{
    if (QFileInfo::exists(path))
        return true;
    return AudioFixture::runFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                               QStringLiteral("anoisesrc=d=%1:c=white:a=0.5:r=192000").arg(QLatin1String(seconds)),
                                               QStringLiteral("-ac"), QStringLiteral("2")}
                                   + encoding + QStringList{path});
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    TimedApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("bench_playerstream (load average %s)\n", loadAverage().constData());

    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const QString mp3 = QDir(folder).filePath(QStringLiteral("five megabytes.mp3"));
    const QString flac = QDir(folder).filePath(QStringLiteral("fifty megabytes.flac"));
    const QString hires = QDir(folder).filePath(QStringLiteral("five hundred megabytes.flac"));
    // Noise, which no encoder makes smaller than its rate; its two channels
    // are the same, which FLAC stores once, hence the lengths.
    if (!makeNoise(mp3, "130", {QStringLiteral("-ar"), QStringLiteral("44100"), QStringLiteral("-c:a"),
                                QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("320k")})
        || !makeNoise(flac, "380", {QStringLiteral("-ar"), QStringLiteral("44100"), QStringLiteral("-sample_fmt"),
                                   QStringLiteral("s32"), QStringLiteral("-c:a"), QStringLiteral("flac")})
        || !makeNoise(hires, "880", {QStringLiteral("-sample_fmt"), QStringLiteral("s32"), QStringLiteral("-c:a"),
                                     QStringLiteral("flac")})) {
        std::fprintf(stderr, "bench_playerstream: ffmpeg could not make the songs\n");
        return 1;
    }
    // A sound server, if there is one, connects within a few seconds of
    // the first stream's opening.
    bool device = false;
    {
        const SoundServerStream opening(44100, 2, 200, {});
        QElapsedTimer connecting;
        connecting.start();
        while (SoundServerLink::instance().status() == SoundServerLink::Status::Connecting
               && connecting.elapsed() < 5000)
            QThread::msleep(20);
        device = SoundServerLink::instance().status() == SoundServerLink::Status::Ready;
    }
    if (!device) {
        std::printf("  no audio device: the backend plays into an output that plays nowhere\n");
        PcmOutput::setFactory([](QObject *parent) { return new NullPcmOutput(1.0, parent); });
    }
    bool bare = QMediaPlayer().isAvailable();
    if (!bare)
        std::printf("  no media service: no bare QMediaPlayer to compare with\n");
    run("MP3", mp3, bare);
    run("FLAC, 24-bit", flac, bare);
    run("FLAC, 24-bit 192 kHz", hires, bare);
    std::printf("  load average after: %s\n", loadAverage().constData());
    return 0;
}
