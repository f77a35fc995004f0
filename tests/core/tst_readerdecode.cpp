// The reader's "decode" request, its handler run on a thread of this process
// and spoken to over a socket pair as the application speaks to a reader:
// the format and the song's length (ffprobe's) come first, then the PCM in
// bounded blocks whose positions follow each other, whatever the codec;
// a seek reply moves the decoding, a stop reply ends it, and a song that
// cannot be decoded is answered with its cause.

#include "core/DecodeMessages.h"
#include "reader/DecodeHandler.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <cmath>
#include <thread>

#include <signal.h>

#include <sys/socket.h>
#include <unistd.h>

using namespace decode_messages;

namespace {

constexpr int kRate = 48000;
constexpr int kFrameBytes = 2 * kBytesPerSample;

// The length ffprobe gives the file, in seconds; negative when it cannot.
double probedSeconds(const QString &path)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), path});
    if (!process.waitForFinished(240000) || process.exitCode() != 0)
        return -1;
    bool number = false;
    const double seconds = process.readAllStandardOutput().trimmed().toDouble(&number);
    return number ? seconds : -1;
}

// A decode handler on its own thread, and the application's end of its pipe.
class Exchange
{
public:
    explicit Exchange(const QString &path, qint64 atMs = 0)
    {
        int toReader[2] = {-1, -1};
        int fromReader[2] = {-1, -1};
        m_ok = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, toReader) == 0
            && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fromReader) == 0;
        m_fds = {toReader[0], toReader[1], fromReader[0], fromReader[1]};
        m_app.reset(new reader::Channel(fromReader[0], toReader[0]));
        reader::Message request(kRequest);
        request.set("path", QFile::encodeName(path).toStdString());
        request.setInt("rate", kRate);
        request.setInt("channels", 2);
        request.setInt("at", atMs);
        m_thread = std::thread([this, request, in = toReader[1], out = fromReader[1]] {
            reader::Channel channel(in, out);
            m_answer = reader::decodeSong(request, channel);
            // The application's last receive ends with the answer.
            channel.send(m_answer);
        });
    }

    ~Exchange()
    {
        // A reader still asking is told to stop.
        for (int fd : m_fds)
            ::shutdown(fd, SHUT_RDWR);
        m_thread.join();
        for (int fd : m_fds)
            ::close(fd);
    }

    bool ok() const { return m_ok; }
    reader::Message next()
    {
        reader::Message message;
        if (!m_app->receive(&message))
            message.setKind("broken");
        return message;
    }
    void reply(const char *kind, qint64 atMs = -1)
    {
        reader::Message message(kind);
        if (atMs >= 0)
            message.setInt("at", atMs);
        QVERIFY(m_app->send(message));
    }

private:
    bool m_ok = false;
    std::vector<int> m_fds;
    std::unique_ptr<reader::Channel> m_app;
    std::thread m_thread;
    reader::Message m_answer;
};

} // namespace

class TestReaderDecode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A handler still answering when its exchange shuts the pipe down
        // writes into a closed socket, as a reader whose application went.
        ::signal(SIGPIPE, SIG_IGN);
    }

    // Every codec the installed FFmpeg decodes, in the containers a song
    // comes in: the length is ffprobe's, the blocks are bounded, whole
    // frames, contiguous, and hold the song's length of sound.
    void decodesEveryCodec_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("encoding");
        QTest::newRow("MP3") << "tone.mp3" << "-c:a libmp3lame -b:a 96k -f mp3";
        QTest::newRow("AAC in M4A") << "tone.m4a" << "-c:a aac -b:a 96k -f ipod";
        QTest::newRow("ALAC") << "tone.m4a" << "-c:a alac -f ipod";
        QTest::newRow("FLAC 24-bit 96 kHz") << "tone.flac" << "-c:a flac -sample_fmt s32 -ar 96000 -f flac";
        QTest::newRow("WMA") << "tone.wma" << "-c:a wmav2 -b:a 64k -f asf";
        QTest::newRow("Vorbis") << "tone.ogg" << "-c:a libvorbis -f ogg";
        QTest::newRow("Opus") << "tone.opus" << "-c:a libopus -f ogg";
        QTest::newRow("WAV 24-bit") << "tone.wav" << "-c:a pcm_s24le -f wav";
        QTest::newRow("AC-3 in M4A") << "surround.m4a" << "-c:a ac3 -ac 6 -f mp4";
        QTest::newRow("DTS in Matroska") << "tone.mka" << "-strict -2 -c:a dca -ac 2 -ar 48000 -f matroska";
        QTest::newRow("ADPCM in WAV") << "tone.wav" << "-c:a adpcm_ima_wav -f wav";
        QTest::newRow("fragmented M4A") << "tone.m4a" << "-c:a aac -movflags frag_keyframe+empty_moov -f mp4";
    }

    void decodesEveryCodec()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, encoding);
        const QString song = QDir::home().filePath(fileName);
        QFile::remove(song);
        QVERIFY(AudioFixture::runFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                    QStringLiteral("sine=frequency=440:sample_rate=44100:duration=3")}
                                        + encoding.split(QLatin1Char(' ')) + QStringList{song}));
        const double probed = probedSeconds(song);
        QVERIFY(probed > 0);

        Exchange exchange(song);
        QVERIFY(exchange.ok());
        const reader::Message format = exchange.next();
        QCOMPARE(QString::fromStdString(format.kind()), QString::fromLatin1(kPcm));
        QCOMPARE(format.getInt("rate"), qint64(kRate));
        QCOMPARE(format.getInt("channels"), qint64(2));
        QCOMPARE(QString::fromStdString(format.get("format")), QString::fromLatin1(kSampleFormat));
        QVERIFY(!format.has("data"));
        QCOMPARE(format.getInt("duration") / 1000, qint64(probed));
        QVERIFY2(qAbs(format.getInt("duration") - probed * 1000) < 1.0,
                 qPrintable(QStringLiteral("%1 ms against %2 s").arg(format.getInt("duration")).arg(probed)));

        qint64 frames = 0;
        qint64 expectedAt = -1;
        for (;;) {
            exchange.reply(kMore);
            const reader::Message message = exchange.next();
            if (message.kind() == kEnd)
                break;
            QCOMPARE(QString::fromStdString(message.kind()), QString::fromLatin1(kPcm));
            const std::string data = message.get("data");
            QVERIFY(!data.empty() && data.size() <= kMaxPcmBytes);
            QCOMPARE(int(data.size() % kFrameBytes), 0);
            const qint64 at = message.getInt("at", -1);
            QVERIFY(at >= 0);
            if (expectedAt >= 0)
                QVERIFY2(qAbs(at - expectedAt) <= 1, qPrintable(QStringLiteral("%1 against %2").arg(at).arg(expectedAt)));
            frames += qint64(data.size()) / kFrameBytes;
            expectedAt = at + qint64(data.size()) / kFrameBytes * 1000 / kRate;
        }
        // The encoder's delay and padding aside, the song's length of sound.
        const double seconds = double(frames) / kRate;
        QVERIFY2(qAbs(seconds - 3.0) < 0.12, qPrintable(QString::number(seconds)));
    }

    // A seek reply: the next block starts where it was asked to, and the
    // rest of the song follows from there; a stop reply ends the request.
    void seeksAndStops()
    {
        const QString song = QDir::home().filePath(QStringLiteral("seek.flac"));
        QVERIFY(AudioFixture(AudioFixture::Flac).seconds(10.0).writeTo(song));
        Exchange exchange(song);
        QCOMPARE(exchange.next().kind(), std::string(kPcm));
        exchange.reply(kMore);
        QCOMPARE(exchange.next().getInt("at"), qint64(0));
        exchange.reply(kSeek, 9000);
        const reader::Message after = exchange.next();
        QCOMPARE(after.kind(), std::string(kPcm));
        QCOMPARE(after.getInt("at"), qint64(9000));
        qint64 frames = qint64(after.get("data").size()) / kFrameBytes;
        for (;;) {
            exchange.reply(kMore);
            const reader::Message message = exchange.next();
            if (message.kind() != kPcm)
                break;
            frames += qint64(message.get("data").size()) / kFrameBytes;
        }
        QVERIFY2(qAbs(double(frames) / kRate - 1.0) < 0.05, qPrintable(QString::number(frames)));

        // Back to the start, then stop.
        Exchange again(song);
        QCOMPARE(again.next().kind(), std::string(kPcm));
        again.reply(kSeek, 2500);
        QCOMPARE(again.next().getInt("at"), qint64(2500));
        again.reply(kStop);
        QCOMPARE(again.next().kind(), std::string(kStopped));

        // A request that starts further on.
        Exchange later(song, 4000);
        QCOMPARE(later.next().kind(), std::string(kPcm));
        later.reply(kMore);
        QCOMPARE(later.next().getInt("at"), qint64(4000));
    }

    // A start or a seek that lands inside a decoded frame drops the frame's
    // first samples from every channel, planar or interleaved, however many
    // channels the song has: the sound from there on comes out, as loud as
    // the song is.
    void startsInsideAFrame_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("encoding");
        QTest::newRow("FLAC, interleaved") << "inside.flac" << "-ac 2 -c:a flac -f flac";
        QTest::newRow("Vorbis, planar") << "inside.ogg" << "-ac 2 -c:a libvorbis -f ogg";
        // Planes past the eight of AVFrame's data, in extended_data only.
        QTest::newRow("WavPack, 12 planar channels") << "inside.mka" << "-c:a wavpack -f matroska";
    }

    void startsInsideAFrame()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, encoding);
        const QString song = QDir::home().filePath(fileName);
        QFile::remove(song);
        // A tone of its own in each channel of 7.1 with four height channels.
        QStringList tones;
        for (int channel = 1; channel <= 12; ++channel)
            tones << QStringLiteral("0.1*sin(%1*110*2*PI*t)").arg(channel);
        const QString source = QStringLiteral("aevalsrc=%1:s=44100:d=3:c=FL+FR+FC+LFE+BL+BR+SL+SR+TFL+TFR+TBL+TBR")
                                   .arg(tones.join(QLatin1Char('|')));
        QVERIFY(AudioFixture::runFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source}
                                        + encoding.split(QLatin1Char(' ')) + QStringList{song}));

        // The blocks until the end: their first position, frames and loudness.
        struct Sound {
            qint64 at = -1;
            qint64 frames = 0;
            double rms = 0;
        };
        const auto rest = [](Exchange &exchange) {
            Sound sound;
            double squares = 0;
            for (;;) {
                exchange.reply(kMore);
                const reader::Message message = exchange.next();
                if (message.kind() == kEnd)
                    break;
                if (message.kind() != kPcm) {
                    qWarning() << "a reply of" << message.kind().c_str() << message.get("why").c_str();
                    return Sound();
                }
                if (sound.at < 0)
                    sound.at = message.getInt("at", -1);
                const std::string data = message.get("data");
                const auto *samples = reinterpret_cast<const qint16 *>(data.data());
                for (std::size_t i = 0; i < data.size() / kBytesPerSample; ++i)
                    squares += double(samples[i]) * samples[i];
                sound.frames += qint64(data.size()) / kFrameBytes;
            }
            sound.rms = sound.frames > 0 ? std::sqrt(squares / double(2 * sound.frames)) : 0;
            return sound;
        };

        Exchange whole(song);
        QCOMPARE(whole.next().kind(), std::string(kPcm));
        const Sound all = rest(whole);
        QVERIFY2(qAbs(double(all.frames) / kRate - 3.0) < 0.12, qPrintable(QString::number(all.frames)));
        QVERIFY(all.rms > 100);

        // A request that starts 10 ms into a frame of every one of these codecs.
        Exchange started(song, 1010);
        QCOMPARE(started.next().kind(), std::string(kPcm));
        const Sound fromStart = rest(started);
        QCOMPARE(fromStart.at, qint64(1010));
        QVERIFY2(qAbs(double(fromStart.frames) / kRate - 1.99) < 0.12, qPrintable(QString::number(fromStart.frames)));
        QVERIFY2(qAbs(fromStart.rms / all.rms - 1.0) < 0.1,
                 qPrintable(QStringLiteral("%1 against %2").arg(fromStart.rms).arg(all.rms)));

        // A seek on the way.
        Exchange sought(song);
        QCOMPARE(sought.next().kind(), std::string(kPcm));
        sought.reply(kMore);
        QCOMPARE(sought.next().getInt("at"), qint64(0));
        sought.reply(kSeek, 2005);
        const reader::Message after = sought.next();
        QCOMPARE(after.kind(), std::string(kPcm));
        QCOMPARE(after.getInt("at"), qint64(2005));
        Sound fromSeek = rest(sought);
        fromSeek.frames += qint64(after.get("data").size()) / kFrameBytes;
        QVERIFY2(qAbs(double(fromSeek.frames) / kRate - 0.995) < 0.12, qPrintable(QString::number(fromSeek.frames)));
        QVERIFY2(qAbs(fromSeek.rms / all.rms - 1.0) < 0.1,
                 qPrintable(QStringLiteral("%1 against %2").arg(fromSeek.rms).arg(all.rms)));
    }

    // A song that cannot be decoded is answered at once with why.
    void failuresSayWhy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        QTest::newRow("no file") << "missing" << kCauseMissing;
        QTest::newRow("a folder") << "folder" << kCauseUnreadable;
        QTest::newRow("not readable") << "unreadable" << kCauseUnreadable;
        QTest::newRow("no media") << "noise" << kCauseNotMedia;
        QTest::newRow("no audio") << "video" << kCauseNoAudio;
        // A WAV stating one sample a second: its frames are refused, not
        // resampled into gigabytes.
        QTest::newRow("a rate far from sound's") << "rate" << kCauseBroken;
    }

    void failuresSayWhy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        const QString path = QDir::home().filePath(QStringLiteral("failing-") + kind + QStringLiteral(".mka"));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("noise") || kind == QLatin1String("unreadable")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(8192, '\x5a'));
            file.close();
            if (kind == QLatin1String("unreadable")) {
                if (::geteuid() == 0)
                    QSKIP("root reads every file");
                QVERIFY(file.setPermissions(QFileDevice::WriteOwner));
            }
        } else if (kind == QLatin1String("rate")) {
            QVERIFY(AudioFixture::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                             QStringLiteral("sine=duration=1"), QStringLiteral("-c:a"),
                                             QStringLiteral("pcm_s16le"), QStringLiteral("-f"), QStringLiteral("wav"), path}));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            const int format = bytes.indexOf("fmt ");
            QVERIFY(format > 0);
            // The sample rate, and the bytes a second with it.
            bytes.replace(format + 12, 8, QByteArray::fromHex("0100000004000000"));
            QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
            file.close();
        } else if (kind == QLatin1String("video")) {
            QVERIFY(AudioFixture::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                             QStringLiteral("color=size=16x16:duration=1"), QStringLiteral("-c:v"),
                                             QStringLiteral("ffv1"), QStringLiteral("-f"), QStringLiteral("matroska"), path}));
        }
        Exchange exchange(path);
        reader::Message answer = exchange.next();
        if (answer.kind() == kPcm && !answer.has("data")) {
            exchange.reply(kMore);
            answer = exchange.next();
        }
        QCOMPARE(QString::fromStdString(answer.kind()), QString::fromLatin1(kError));
        QCOMPARE(QString::fromStdString(answer.get("cause")), cause);
        QVERIFY(!answer.get("why").empty());
    }
};

SONGVANE_TEST_MAIN(TestReaderDecode)
#include "tst_readerdecode.moc"
