// The player on a real sound server while the machine is busy: a private
// pulseaudio with a null sink (tests/support/PulseServer), whose monitor is
// recorded, and 8 busy loops beside the benchmark. Figures read from what
// the sink played:
// - dropouts (silences of 10 ms or more inside a steady tone) a minute and
//   the longest, for the player bar's backend and for a bare QMediaPlayer
//   on the same song through the same server (target: none longer than the
//   bare player's longest);
// - the same for the backend while its GUI thread is held for 1 s every
//   5 s (target: none);
// - the silence from one song's last sample to the next song's first, the
//   bar stepping on by itself, and from a song picked while another plays
//   to its sound (targets: under 150 ms), medians of 3 rounds;
// - once the busy loops have ended, the CPU time while a song plays, a
//   minute: of this process with its readers, and of the sound server, for
//   the backend and for the bare player.
// Usage: bench_playerdropouts [SECONDS] (the tone's length, 30 unless given).
#include "bench/BenchLoad.h"
#include "bench/BenchProcessTree.h"
#include "bench/BenchStats.h"
#include "core/InitSkin.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/workspace/PlayerFixtures.h"
#include "workspace/player/LPlayerList.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/ReaderPlayerBackend.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QProcess>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kWaitMs = 120000;

// Turns the event loop until `done` or the time is up.
bool waitFor(const std::function<bool()> &done, int timeoutMs = kWaitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

void turnFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    waitFor([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

struct Dropouts
{
    int count = 0;
    double longestMs = 0;
    double perMinute = 0;
};

// The silences of 10 ms or more between the first and the last sound
// recorded from frame `from` on.
Dropouts dropoutsOf(const QByteArray &pcm, qint64 from)
{
    Dropouts found;
    const qint64 first = PulseServer::firstSound(pcm, from);
    const qint64 last = PulseServer::lastSound(pcm);
    if (first < 0 || last <= first)
        return found;
    for (const PulseServer::Run &run : PulseServer::silences(pcm, PulseServer::kRate / 100, first)) {
        if (run.start + run.frames > last)
            break;
        ++found.count;
        found.longestMs = qMax(found.longestMs, PulseServer::framesToMs(run.frames));
    }
    found.perMinute = found.count * 60000.0 / PulseServer::framesToMs(last - first);
    return found;
}

void print(const char *what, const Dropouts &dropouts)
{
    std::printf("bench_playerdropouts: %s: %d dropouts, %.1f a minute, longest %.1f ms\n", what, dropouts.count,
                dropouts.perMinute, dropouts.longestMs);
}

// The backend plays the song to its end; `holdEveryMs` > 0 holds the GUI
// thread for a second that often.
Dropouts backendDropouts(PulseServer &pulse, const QString &song, int holdEveryMs)
{
    ReaderPlayerBackend backend;
    const qint64 from = pulse.recordedFrames();
    backend.setMedia(QMediaContent(QUrl::fromLocalFile(song)));
    backend.play();
    QElapsedTimer sinceHold;
    sinceHold.start();
    waitFor([&] {
        if (holdEveryMs > 0 && sinceHold.elapsed() > holdEveryMs) {
            QElapsedTimer held;
            held.start();
            while (held.elapsed() < 1000) {
            }
            sinceHold.restart();
        }
        return backend.mediaStatus() == QMediaPlayer::EndOfMedia || backend.mediaStatus() == QMediaPlayer::InvalidMedia;
    });
    turnFor(300);
    return dropoutsOf(pulse.recording(), from);
}

Dropouts bareDropouts(PulseServer &pulse, const QString &song, bool *played)
{
    QMediaPlayer player;
    const qint64 from = pulse.recordedFrames();
    bool ended = false;
    bool failed = false;
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &player,
                     [&](QMediaPlayer::MediaStatus status) { ended = ended || status == QMediaPlayer::EndOfMedia; });
    QObject::connect(&player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), &player,
                     [&](QMediaPlayer::Error) { failed = true; });
    player.setMedia(QUrl::fromLocalFile(song));
    player.play();
    *played = waitFor([&] { return ended || failed; }) && !failed;
    turnFor(300);
    return dropoutsOf(pulse.recording(), from);
}

// The longest silence in the recording from `from` on, not counting one
// that runs to its end.
double longestSilenceMs(const QByteArray &pcm, qint64 from)
{
    const qint64 frames = pcm.size() / PulseServer::kFrameBytes;
    double longest = 0;
    for (const PulseServer::Run &run : PulseServer::silences(pcm, 1, from)) {
        if (run.start + run.frames < frames)
            longest = qMax(longest, PulseServer::framesToMs(run.frames));
    }
    return longest;
}

// CPU time, in nanoseconds: of this process and its readers, and of the
// sound server.
struct PlayingCpu
{
    qint64 ours = 0;
    qint64 server = 0;
};

PlayingCpu playingCpu(const PulseServer &pulse)
{
    PlayingCpu cpu;
    const QStringList tree = processTree();
    for (int i = 0; i < tree.size(); ++i) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(tree.at(i)));
        if (i == 0 || (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("songvane-reader")))
            cpu.ours += processCpuNs(tree.at(i));
    }
    cpu.server = processCpuNs(QString::number(pulse.serverPid()));
    return cpu;
}

// The CPU time a minute while `player` plays steadily (from a second in,
// for `windowMs`), printed as `what`.
template <typename Player>
void printPlayingCpu(const char *what, PulseServer &pulse, Player &player, int windowMs)
{
    if (!waitFor([&] { return player.position() >= 1000; })) {
        std::printf("bench_playerdropouts: %s: it does not play\n", what);
        return;
    }
    const PlayingCpu before = playingCpu(pulse);
    QElapsedTimer window;
    window.start();
    turnFor(windowMs);
    const PlayingCpu after = playingCpu(pulse);
    const double perMinute = 60000.0 / qMax<qint64>(1, window.elapsed()) / 1e6;
    std::printf("bench_playerdropouts: CPU while playing, %s: this process and its readers %.0f ms a minute, the "
                "sound server %.0f ms a minute\n",
                what, (after.ours - before.ours) * perMinute, (after.server - before.server) * perMinute);
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    PulseServer pulse;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    const double seconds = argc > 1 ? qMax(5.0, QString::fromLocal8Bit(argv[1]).toDouble()) : 30.0;
    QString why;
    if (!pulse.start(&why)) {
        std::printf("bench_playerdropouts: skipped: %s\n", qPrintable(why));
        return 0;
    }
    if (!InitSkin())
        return 1;
    const QString folder = QDir::home().filePath(QStringLiteral("Tones"));
    QDir().mkpath(folder);
    const QString tone = QDir(folder).filePath(QStringLiteral("tone.flac"));
    const QString first = QDir(folder).filePath(QStringLiteral("first.flac"));
    const QString second = QDir(folder).filePath(QStringLiteral("second.flac"));
    if (!PulseServer::writeTone(tone, seconds) || !PulseServer::writeTone(first, 2) || !PulseServer::writeTone(second, 3)) {
        std::printf("bench_playerdropouts: ffmpeg cannot make the songs\n");
        return 1;
    }

    // 8 busy loops, processes of their own.
    std::vector<std::unique_ptr<QProcess>> loops;
    for (int i = 0; i < 8; ++i) {
        loops.push_back(std::make_unique<QProcess>());
        loops.back()->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
    }
    turnFor(1000);
    std::printf("bench_playerdropouts: a %.0f s tone, 8 busy loops, load %s\n", seconds, loadAverage().constData());

    const Dropouts ours = backendDropouts(pulse, tone, 0);
    print("the player's backend", ours);
    bool barePlayed = false;
    const Dropouts bare = bareDropouts(pulse, tone, &barePlayed);
    if (barePlayed)
        print("a bare QMediaPlayer", bare);
    else
        std::printf("bench_playerdropouts: a bare QMediaPlayer: it does not play here\n");
    const Dropouts held = backendDropouts(pulse, tone, 5000);
    print("the player's backend, its GUI thread held 1 s every 5 s (target: none)", held);
    if (barePlayed)
        std::printf("bench_playerdropouts: longest dropout %.1f ms against the bare player's %.1f ms (target: not longer)\n",
                    ours.longestMs, bare.longestMs);

    // Song to song, and a pick to its sound, through the bar.
    const int location = PlayerFixtures::songFolder(folder);
    PlayerFixtures::queueSong(location, 1, QStringLiteral("First"), QStringLiteral("first.flac"));
    PlayerFixtures::queueSong(location, 2, QStringLiteral("Second"), QStringLiteral("second.flac"));
    std::vector<double> gaps;
    std::vector<double> picks;
    for (int round = 0; round < 3; ++round) {
        PlayerWidget bar;
        auto *backend = qobject_cast<ReaderPlayerBackend *>(bar.backend());
        const qint64 start = pulse.recordedFrames();
        bar.playList()->playMusic(1);
        if (!waitFor([&] { return bar.playList()->getCurrentFileId() == 2 && backend->position() >= 1500; })) {
            std::printf("bench_playerdropouts: the second song did not follow the first\n");
            return 1;
        }
        const QByteArray pcm = pulse.recording();
        gaps.push_back(longestSilenceMs(pcm, PulseServer::firstSound(pcm, start)));

        const qint64 click = pulse.recordedFrames();
        bar.playList()->playMusic(1);
        waitFor([&] { return bar.playList()->getCurrentFileId() == 1 && backend->position() >= 1000; });
        const QByteArray after = pulse.recording();
        const QVector<PulseServer::Run> silences =
            PulseServer::silences(after, PulseServer::kRate / 500, click - PulseServer::kRate / 20);
        picks.push_back(silences.isEmpty() ? 0.0
                                           : PulseServer::framesToMs(silences.first().start + silences.first().frames - click));
        bar.stopPlayer();
        bar.playList()->close();
    }
    std::printf("bench_playerdropouts: silence from one song into the next: median %.1f ms, worst %.1f ms (target under 150 ms)\n",
                median(gaps), *std::max_element(gaps.begin(), gaps.end()));
    std::printf("bench_playerdropouts: from a song picked while another plays to its sound: median %.1f ms, worst %.1f ms "
                "(target under 150 ms)\n",
                median(picks), *std::max_element(picks.begin(), picks.end()));
    for (std::unique_ptr<QProcess> &loop : loops) {
        loop->kill();
        loop->waitForFinished();
    }

    // On a quiet machine, the tone played a while by each.
    const int windowMs = int(qMax(2.0, seconds - 3.0) * 1000);
    {
        ReaderPlayerBackend backend;
        backend.setMedia(QMediaContent(QUrl::fromLocalFile(tone)));
        backend.play();
        printPlayingCpu("the player's backend", pulse, backend, windowMs);
    }
    if (barePlayed) {
        QMediaPlayer player;
        player.setMedia(QUrl::fromLocalFile(tone));
        player.play();
        printPlayingCpu("a bare QMediaPlayer", pulse, player, windowMs);
    }
    return 0;
}
