// The player reads a stream of the song's audio alone, copied from the song
// on a worker thread before it plays. For a 5 MB MP3 and a 200 MB FLAC (made
// by ffmpeg at the start, a minute or so), in one run:
// - from a play click to the player playing (its first position past 0),
//   through the player bar's backend (the copy, then the media player) and
//   with the song's file handed to a media player directly;
// - the GUI thread's longest stall meanwhile (the longest gap between the
//   ticks of a 1 ms timer, less the millisecond), and the longest it worked
//   without a break (the click itself, or one event handled);
// - the copy alone (AudioStreamCopy on this thread) against a plain copy of
//   the song's bytes into the same folder (read and written 1 MB at a time,
//   not flushed to the disk), both from the page cache: target at most 1.5x;
//   and beside them the same copy made by the ffmpeg executable, and
//   libavformat reading the song's packets alone (what bounds the copy from
//   below: its readers cut packets out of the bytes, which a byte copy
//   never does).
// Each the median of three rounds.
#include "bench/BenchLoad.h"
#include "core/LocalMediaInput.h"
#include "core/WorkingFile.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"
#include "workspace/player/AudioStreamCopy.h"
#include "workspace/player/QtPlayerBackend.h"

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

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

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

struct Start
{
    double clickToPlayingMs = -1;
    double longestStallMs = 0;
    double longestEventMs = 0;
    double clickMs = 0;
};

// From setMedia() and play() to the first position past 0 that `positions`
// reports; -1 when none comes within a minute or the song fails.
template<typename Player>
Start timeToPlaying(Player *player, const std::function<void()> &click)
{
    Start start;
    bool playing = false;
    bool failed = false;
    const auto onPosition = QObject::connect(player, &Player::positionChanged, player, [&](qint64 position) {
        playing = playing || position > 0;
    });
    const auto onError = QObject::connect(player, QOverload<QMediaPlayer::Error>::of(&Player::error), player,
                                          [&](QMediaPlayer::Error) { failed = true; });
    StallWatch stalls;
    TimedApplication::s_longestEventNs = 0;
    QElapsedTimer clock;
    clock.start();
    click();
    start.clickMs = clock.nsecsElapsed() / 1e6;
    while (!playing && !failed && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    if (playing)
        start.clickToPlayingMs = clock.nsecsElapsed() / 1e6;
    start.longestStallMs = qMax(stalls.longestMs(), start.clickMs);
    start.longestEventMs = qMax(TimedApplication::s_longestEventNs / 1e6, start.clickMs);
    QObject::disconnect(onPosition);
    QObject::disconnect(onError);
    return start;
}

// A plain copy of the song's bytes: read and written 1 MB at a time.
double byteCopyMs(const QString &song, const QString &folder)
{
    QElapsedTimer clock;
    clock.start();
    WorkingFile copy(folder + QStringLiteral("/bytes.bin"));
    QFile in(song);
    QFile out;
    if (!copy.create(0600, nullptr) || !in.open(QIODevice::ReadOnly)
        || !out.open(copy.handle(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return -1;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (qint64 read; (read = in.read(buffer.data(), buffer.size())) > 0;) {
        if (out.write(buffer.constData(), read) != read)
            return -1;
    }
    out.close();
    return clock.nsecsElapsed() / 1e6;
}

// The same copy by the ffmpeg executable, its start-up included.
double ffmpegCopyMs(const QString &song, const QString &folder)
{
    QElapsedTimer clock;
    clock.start();
    const QString out = folder + QStringLiteral("/ffmpeg.mka");
    const bool made = AudioFixture::runFfmpeg({QStringLiteral("-i"), song, QStringLiteral("-map"), QStringLiteral("0:a:0"),
                                     QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-map_metadata"),
                                     QStringLiteral("-1"), QStringLiteral("-f"), QStringLiteral("matroska"), out});
    const double ms = clock.nsecsElapsed() / 1e6;
    QFile::remove(out);
    return made ? ms : -1;
}

// The song's packets read through the copy's door as the copy reads them
// (raw readers in 32 KB pieces), nothing written.
double packetReadMs(const QString &song)
{
    QElapsedTimer clock;
    clock.start();
    const media_formats::LocalMediaInput input(QFile::encodeName(song).toStdString());
    AVFormatContext *in = input.context();
    if (!in)
        return -1;
    if (in->iformat->priv_class)
        av_opt_set_int(in->priv_data, "raw_packet_size", 32 * 1024, 0);
    media_formats::findStreamInfo(in);
    AVPacket *packet = av_packet_alloc();
    while (packet && av_read_frame(in, packet) >= 0)
        av_packet_unref(packet);
    av_packet_free(&packet);
    return clock.nsecsElapsed() / 1e6;
}

double streamCopyMs(const QString &song, const QString &folder, QString *detail)
{
    const std::atomic_bool stop{false};
    QElapsedTimer clock;
    clock.start();
    const AudioStreamCopy::Result result = AudioStreamCopy::copy(song, folder, stop);
    const double ms = clock.nsecsElapsed() / 1e6;
    *detail = result.detail;
    return result.failure == AudioStreamCopy::Failure::None ? ms : -1;
}

void run(const char *name, const QString &song)
{
    const QString folder = QtPlayerBackend::streamFolder();
    // Both copies read from the page cache.
    byteCopyMs(song, folder);
    std::vector<double> bytes, copies, reads, byFfmpeg, viaStream, direct, streamStall, directStall, streamWork, directWork;
    QString detail;
    for (int round = 0; round < 3; ++round) {
        bytes.push_back(byteCopyMs(song, folder));
        copies.push_back(streamCopyMs(song, folder, &detail));
        reads.push_back(packetReadMs(song));
        byFfmpeg.push_back(ffmpegCopyMs(song, folder));

        QtPlayerBackend backend;
        backend.player()->setNotifyInterval(10);
        const Start stream = timeToPlaying(&backend, [&] {
            backend.setMedia(QMediaContent(QUrl::fromLocalFile(song)));
            backend.play();
        });
        viaStream.push_back(stream.clickToPlayingMs);
        streamStall.push_back(stream.longestStallMs);
        streamWork.push_back(stream.longestEventMs);

        QMediaPlayer player;
        player.setNotifyInterval(10);
        const Start plain = timeToPlaying(&player, [&] {
            player.setMedia(QUrl::fromLocalFile(song));
            player.play();
        });
        direct.push_back(plain.clickToPlayingMs);
        directStall.push_back(plain.longestStallMs);
        directWork.push_back(plain.longestEventMs);
    }
    const double byteCopy = median(bytes);
    const double streamCopy = median(copies);
    std::printf("%s (%.1f MB, %s)\n", name, QFileInfo(song).size() / 1e6, qPrintable(detail));
    std::printf("  play click to playing: %.0f ms through the stream, %.0f ms with the file handed to the player\n",
                median(viaStream), median(direct));
    std::printf("  GUI thread's longest stall meanwhile: %.1f ms through the stream, %.1f ms directly (target < 50 ms); "
                "its longest work without a break (the click, one event): %.1f ms and %.1f ms\n",
                median(streamStall), median(directStall), median(streamWork), median(directWork));
    std::printf("  the copy alone %.0f ms, the song's bytes copied %.0f ms: %.2fx (target at most 1.5x); "
                "the same copy by the ffmpeg executable %.0f ms\n",
                streamCopy, byteCopy, byteCopy > 0 ? streamCopy / byteCopy : 0.0, median(byFfmpeg));
    std::printf("  libavformat reading the song's packets alone, nothing written: %.0f ms (%.2fx the bytes copied)\n",
                median(reads), byteCopy > 0 ? median(reads) / byteCopy : 0.0);
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    TimedApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    std::printf("bench_playerstream (load average %s)\n", loadAverage().constData());

    QTemporaryDir folder;
    const QString mp3 = folder.filePath(QStringLiteral("five megabytes.mp3"));
    const QString flac = folder.filePath(QStringLiteral("two hundred megabytes.flac"));
    // Noise, which neither encoder makes smaller than its rate: 130 s of MP3
    // at 320 kbit/s, 19 minutes of stereo FLAC.
    if (!AudioFixture::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("anoisesrc=d=130:c=pink:r=44100:a=0.3"), QStringLiteral("-ac"), QStringLiteral("2"),
                        QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("320k"), mp3})
        || !AudioFixture::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("anoisesrc=d=1140:c=white:r=44100:a=0.5:seed=1"), QStringLiteral("-f"),
                            QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("anoisesrc=d=1140:c=white:r=44100:a=0.5:seed=2"), QStringLiteral("-filter_complex"),
                            QStringLiteral("amerge=inputs=2"), QStringLiteral("-sample_fmt"), QStringLiteral("s16"),
                            QStringLiteral("-c:a"), QStringLiteral("flac"), flac})) {
        std::fprintf(stderr, "bench_playerstream: ffmpeg could not make the songs\n");
        return 1;
    }
    if (!QMediaPlayer().isAvailable()) {
        std::fprintf(stderr, "bench_playerstream: no media service on this machine\n");
        return 1;
    }
    run("MP3", mp3);
    run("FLAC", flac);
    std::printf("  load average after: %s\n", loadAverage().constData());
    return 0;
}
