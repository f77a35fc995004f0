// The copy of a song's audio that the player reads: codec configurations
// carried over only as the decoder needs them (a Vorbis comment header,
// which may hold pictures, written anew and empty), no picture of the song
// in the stream whatever place of the file holds it, the reasons a song
// cannot be copied, the work bounded by the song's size, a stop honoured,
// and no file left behind by a copy that does not end well.

#include "core/LocalMediaInput.h"
#include "core/WorkingFile.h"
#include "tests/core/TestFiles.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/FifoProbe.h"
#include "tests/support/HostileSongs.h"
#include "tests/support/LargePng.h"
#include "tests/support/TestEnvironment.h"
#include "workspace/player/AudioStreamCopy.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <memory>

// Lets failures_data() use the enum as a column type and QFETCH read it back. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(AudioStreamCopy::Failure)

namespace {

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    // Lowest byte first: 44100 is 0xAC44 and becomes 44 AC 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xff);
    return bytes;
}

// Vorbis headers: the identification header (30 bytes), a comment header
// with `comments`, a setup header of `setupBytes`.
QByteArray vorbisIdentification()
{
    // Adds up to 30 bytes: 7 for type and name, 4 for the version, 1 for the channels, 4 for the
    // rate, 12 for three bit rates and 2 closing bytes. The config rows rely on this exact length,
    // as one byte more must be refused.
    return QByteArray("\x01vorbis", 7) + le32(0) + char(1) + le32(44100) + le32(0) + le32(64000) + le32(0) + char(0xB8)
        + char(1);
}

QByteArray vorbisComment(const QList<QByteArray> &comments)
{
    // The vendor text and each comment stand behind their own 32-bit length, and the number of
    // comments comes before the first of them. The 6 is the length of "vendor" and has to change
    // with it.
    QByteArray header = QByteArray("\x03vorbis", 7) + le32(6) + "vendor" + le32(quint32(comments.size()));
    for (const QByteArray &comment : comments)
        header += le32(quint32(comment.size())) + comment;
    return header + char(1);
}

QByteArray vorbisSetup(int setupBytes)
{
    // The body is filler and no real codebook, so the rows built on it test the header's type,
    // place and size, not its content.
    return QByteArray("\x05vorbis", 7) + QByteArray(setupBytes, 'S');
}

QByteArray laced(qint64 length)
{
    // A length is written as bytes of 255 and a last byte below 255 that ends it: 600 becomes 255,
    // 255, 90. An exact multiple such as 510 still needs its closing 0, and the 30 bytes of an
    // identification header take a single byte.
    return QByteArray(int(length / 255), char(0xff)) + char(length % 255);
}

// FFmpeg's two forms: Xiph lacing, and each header behind a 16-bit size.
QByteArray vorbisLaced(const QByteArray &a, const QByteArray &b, const QByteArray &c)
{
    // The first byte is the number of headers less one. Only the first two have a length; the
    // third is whatever remains, so bytes added at the end would count as setup header.
    return '\x02' + laced(a.size()) + laced(b.size()) + a + b + c;
}

QByteArray vorbisSized(const QByteArray &a, const QByteArray &b, const QByteArray &c)
{
    // High byte first, unlike the lengths inside the headers: 3007 is 0x0BBF and becomes 0B BF.
    // Only 16 bits are kept, so a header must be shorter than 65536 bytes.
    const auto size = [](const QByteArray &header) {
        return QByteArray(1, char(header.size() >> 8)) + char(header.size() & 0xff);
    };
    return size(a) + a + size(b) + b + size(c) + c;
}

// Seven bytes of type and name, a vendor length of 0, a comment count of 0 and the closing 1 make
// 16 bytes. The length is passed because the text holds zero bytes, at which a plain C string
// would end.
const QByteArray kEmptyComment = QByteArray("\x03vorbis\0\0\0\0\0\0\0\0\x01", 16);

QByteArray flacBlock(int type, const QByteArray &data, bool last)
{
    // The top bit of the first byte marks the last block and the other seven bits hold the type.
    // Three bytes of length follow, highest first, so 34 bytes are written as 00 00 22.
    return char(type | (last ? 0x80 : 0)) + QByteArray(1, char(data.size() >> 16)) + char((data.size() >> 8) & 0xff)
        + char(data.size() & 0xff) + data;
}

QByteArray opusHead(int channels, int family, int extra = 0)
{
    QByteArray head = QByteArray("OpusHead", 8) + char(1) + char(channels) + QByteArray("\x38\x01", 2) + le32(48000)
        + QByteArray(2, '\0') + char(family);
    // Family 0 ends after 19 bytes. Other families add two counts and one byte for each channel,
    // so opusHead(3, 1) is 19 + 2 + 3 = 24 bytes long.
    if (family != 0) {
        head += char(1);
        head += char(1);
        for (int i = 0; i < channels; ++i)
            head += char(i);
    }
    return head + QByteArray(extra, 'x');
}

// Runs the real ffmpeg; false when it fails.
QStringList filesIn(const QString &folder)
{
    // Hidden and system entries are asked for too, so that a leftover with a leading dot, or one
    // that is no regular file, does not escape cleanup(). A folder that is not there gives an
    // empty list.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// The presentation times of a file's audio packets, as ffprobe reads them.
QList<qint64> packetTimes(const QString &path)
{
    QProcess probe;
    probe.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("a:0"),
                 QStringLiteral("-show_entries"), QStringLiteral("packet=pts"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), path});
    QList<qint64> times;
    // A probe that does not start, takes longer than four minutes or fails gives an empty list.
    // chainedStreams() notices this by asking for more than 40 packets.
    if (!probe.waitForFinished(240000) || probe.exitCode() != 0)
        return times;
    for (const QByteArray &line : probe.readAllStandardOutput().split('\n')) {
        // "pts" and, where the packet has side data, a comma.
        if (!line.trimmed().isEmpty())
            times << line.trimmed().split(',').first().toLongLong();
    }
    return times;
}

} // namespace

class TestAudioStreamCopy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_streams.isValid()); }

    // Runs after each data row, when the row's local Result is already destroyed. A successful
    // copy's file must therefore vanish with its Result, and a failed copy must leave none;
    // otherwise the folder is not empty here.
    void cleanup() { QCOMPARE(filesIn(m_streams.path()), QStringList()); }

    // What the copy writes as a codec's configuration; an empty expected
    // value with `taken` true: none at all.
    void codecConfigs_data()
    {
        QTest::addColumn<int>("codec");
        QTest::addColumn<QByteArray>("extradata");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray id = vorbisIdentification();
        const QByteArray setup = vorbisSetup(3000);
        // Vorbis comments are text, so a picture is stored in them as base64 behind this key.
        const QByteArray picture = "METADATA_BLOCK_PICTURE=" + LargePng::bytes(QSize(2000, 2000)).toBase64();
        const QByteArray comment = vorbisComment({"TITLE=Song", picture});
        // Both ways of packing come out laced, with the identification and setup headers unchanged
        // and the comment header replaced by the empty one.
        const QByteArray cleaned = vorbisLaced(id, kEmptyComment, setup);
        QTest::newRow("Vorbis, laced, picture in the comments")
            << int(AV_CODEC_ID_VORBIS) << vorbisLaced(id, comment, setup) << true << cleaned;
        QTest::newRow("Vorbis, sized headers") << int(AV_CODEC_ID_VORBIS) << vorbisSized(id, comment, setup) << true << cleaned;
        // Only 70 bytes are left, far fewer than the lengths at the front promise, so reading on
        // by those lengths would pass the end.
        QTest::newRow("Vorbis, lacing past the end")
            << int(AV_CODEC_ID_VORBIS) << vorbisLaced(id, comment, setup).left(id.size() + 40) << false << QByteArray();
        // The sizes are consistent here; only the type bytes show that a setup header stands where
        // the comment header belongs.
        QTest::newRow("Vorbis, headers out of order")
            << int(AV_CODEC_ID_VORBIS) << vorbisLaced(id, setup, comment) << false << QByteArray();
        QTest::newRow("Vorbis, identification too long")
            << int(AV_CODEC_ID_VORBIS) << vorbisLaced(id + 'x', comment, setup) << false << QByteArray();
        // The setup header is 7 + 307200 bytes. Its form is the same as in the accepted rows, so
        // size is the only reason to refuse it.
        QTest::newRow("Vorbis, past the size of codebooks")
            << int(AV_CODEC_ID_VORBIS) << vorbisLaced(id, comment, vorbisSetup(300 * 1024)) << false << QByteArray();

        const QByteArray streamInfo(34, '\x11');
        QTest::newRow("FLAC, STREAMINFO") << int(AV_CODEC_ID_FLAC) << streamInfo << true << streamInfo;
        // The marker, the block header and the picture are dropped: what remains is the bare 34
        // bytes, as in the row above.
        QTest::newRow("FLAC, marker, STREAMINFO and a picture block")
            << int(AV_CODEC_ID_FLAC)
            << "fLaC" + flacBlock(0, streamInfo, false) + flacBlock(6, LargePng::bytes(QSize(500, 500)), true) << true
            << streamInfo;
        // The picture block is made 34 bytes long, the size of STREAMINFO, so only the block's
        // type can tell them apart.
        QTest::newRow("FLAC, a picture block first")
            << int(AV_CODEC_ID_FLAC) << "fLaC" + flacBlock(6, QByteArray(34, 'p'), false) + flacBlock(0, streamInfo, true)
            << false << QByteArray();
        QTest::newRow("FLAC, short") << int(AV_CODEC_ID_FLAC) << streamInfo.left(33) << false << QByteArray();

        QTest::newRow("Opus, stereo") << int(AV_CODEC_ID_OPUS) << opusHead(2, 0) << true << opusHead(2, 0);
        QTest::newRow("Opus, with a mapping") << int(AV_CODEC_ID_OPUS) << opusHead(3, 1) << true << opusHead(3, 1);
        // The head alone would be accepted. The 60 bytes behind it must cause a refusal and must
        // not be cut off or passed on.
        QTest::newRow("Opus, bytes behind its head") << int(AV_CODEC_ID_OPUS) << opusHead(2, 0, 60) << false << QByteArray();
        QTest::newRow("Opus, no channel") << int(AV_CODEC_ID_OPUS) << opusHead(0, 0) << false << QByteArray();

        const QByteArray alac(24, '\x22');
        // The box is 12 + 24 = 36 bytes long, which is the 0x24 in its size field. The literal is
        // split after \x24 because the "a" of "alac" is a hexadecimal digit and would be read as
        // part of the escape.
        const QByteArray alacBox = QByteArray("\x00\x00\x00\x24" "alac" "\x00\x00\x00\x00", 12) + alac;
        // The bare 24 bytes are wrapped into the box, and a box passes unchanged, so both forms
        // lead to the same output.
        QTest::newRow("ALAC, configuration") << int(AV_CODEC_ID_ALAC) << alac << true << alacBox;
        QTest::newRow("ALAC, its box") << int(AV_CODEC_ID_ALAC) << alacBox << true << alacBox;
        // Six bytes follow the 36 that the box declares for itself.
        QTest::newRow("ALAC, longer") << int(AV_CODEC_ID_ALAC) << alacBox + "xxxxxx" << false << QByteArray();

        QTest::newRow("AAC") << int(AV_CODEC_ID_AAC) << QByteArray("\x12\x10", 2) << true << QByteArray("\x12\x10", 2);
        // ADTS frames carry their parameters in their own headers, so an empty configuration is
        // accepted here, while WMA 2 below is refused without one.
        QTest::newRow("AAC of ADTS frames") << int(AV_CODEC_ID_AAC) << QByteArray() << true << QByteArray();
        QTest::newRow("AAC, a kilobyte") << int(AV_CODEC_ID_AAC) << QByteArray(1024, 'a') << false << QByteArray();
        QTest::newRow("WMA 2") << int(AV_CODEC_ID_WMAV2) << QByteArray(10, 'w') << true << QByteArray(10, 'w');
        QTest::newRow("WMA 2 without") << int(AV_CODEC_ID_WMAV2) << QByteArray() << false << QByteArray();
        // Accepted, but the bytes are dropped: the result is empty although the input was not.
        QTest::newRow("MP3, bytes it needs not") << int(AV_CODEC_ID_MP3) << QByteArray("ID3", 3) << true << QByteArray();
        QTest::newRow("PCM") << int(AV_CODEC_ID_PCM_S16LE) << QByteArray() << true << QByteArray();
        // The codec itself is refused, even with nothing to carry over; failures() meets the same
        // case as UnsupportedAudio.
        QTest::newRow("AC-3") << int(AV_CODEC_ID_AC3) << QByteArray() << false << QByteArray();
    }

    void codecConfigs()
    {
        QFETCH(int, codec);
        QFETCH(QByteArray, extradata);
        QFETCH(bool, taken);
        QFETCH(QByteArray, expected);
        // Filled beforehand so that a refusal has to clear it: the refused rows expect an empty
        // value, and a function that returned early without writing would leave this text.
        QByteArray vouched("left over");
        QCOMPARE(AudioStreamCopy::vouchedCodecConfig(codec, extradata, &vouched), taken);
        QCOMPARE(vouched, expected);
    }

    // Whatever place of the file holds a picture, the stream holds no byte
    // of it: it is the song's audio packets in a container of our own, one
    // stream, nothing else.
    void noPictureInTheStream_data()
    {
        QTest::addColumn<int>("shape"); // a HostileSongs::Shape, or -1..-4 for the tags' own places
        // The switch in the test handles -1 to -4 itself and hands any other number to
        // HostileSongs::write() as a Shape.
        QTest::newRow("MP3, APIC") << -1;
        QTest::newRow("FLAC, PICTURE block") << -2;
        QTest::newRow("M4A, covr in ilst") << -3;
        QTest::newRow("Ogg Vorbis, comment") << -4;
        for (const HostileSongs::Shape shape : HostileSongs::shapes())
            QTest::newRow(HostileSongs::name(shape)) << int(shape);
    }

    void noPictureInTheStream()
    {
        QFETCH(int, shape);
        const QByteArray cover = LargePng::bytes(QSize(12000, 12000));
        // The name has no extension, so the format can be told only from the content.
        const QString song = QDir(m_songs.path()).filePath(QStringLiteral("song"));
        switch (shape) {
        case -1:
            QVERIFY(AudioFixture(AudioFixture::Mp3).attachedCover(cover).writeTo(song));
            break;
        case -2:
            QVERIFY(AudioFixture(AudioFixture::Flac).attachedCover(cover).writeTo(song));
            break;
        case -3:
            QVERIFY(AudioFixture(AudioFixture::M4a).attachedCover(cover).writeTo(song));
            break;
        case -4:
            QVERIFY(AudioFixture::writeOggWithPicture(song, cover));
            break;
        default:
            QVERIFY(HostileSongs::write(HostileSongs::Shape(shape), song, cover));
        }
        const AudioStreamCopy::Result result = AudioStreamCopy::copy(song, m_streams.path(), m_stop);
        // The door to songs never hands FFmpeg a compressed movie: no media.
        if (shape == int(HostileSongs::Mp4CompressedMovie)) {
            QCOMPARE(int(result.failure), int(AudioStreamCopy::Failure::NotMedia));
            QVERIFY(!result.stream);
            return;
        }
        QVERIFY2(result.failure == AudioStreamCopy::Failure::None, qPrintable(result.detail));
        const QByteArray stream = readWholeFile(result.stream->fileName());
        QVERIFY(!stream.isEmpty());
        // A bound on the whole size also catches picture data that has none of the marks searched
        // for below.
        QVERIFY(stream.size() < 64 * 1024);
        // The first two mark the PNG data itself. The others name the tags and boxes that could
        // hold a picture, so an emptied tag left in the stream would be found as well.
        for (const char *trace : {"\x89PNG", "IHDR", "covr", "APIC", "METADATA_BLOCK_PICTURE", "image/png", "ID32",
                                  "APETAGEX", "Cover Art"})
            QVERIFY2(!stream.contains(trace), trace);
        // The song's audio packets, but those a reader hands over that are
        // no audio: the next Ogg stream's headers, an ID3v2 tag in front of
        // an MPEG audio frame.
        const bool bareAudio = shape != int(HostileSongs::ChainedOgg) && shape != int(HostileSongs::Mp3TagMidStream);
        // Equal hashes mean that the audio came through unchanged, so a copy cannot pass the
        // checks above by dropping packets.
        if (bareAudio)
            QCOMPARE(AudioFixture::audioStreamHash(result.stream->fileName()), AudioFixture::audioStreamHash(song));
        // Opens the finished copy as media again: searching for bytes alone would not show a
        // second stream or chapters.
        const media_formats::LocalMediaInput input(QFile::encodeName(result.stream->fileName()).toStdString());
        QVERIFY(input.context());
        QCOMPARE(input.context()->nb_streams, 1u);
        QCOMPARE(input.context()->nb_chapters, 0u);
    }

    // Why a song cannot be copied.
    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<AudioStreamCopy::Failure>("failure");
        using Failure = AudioStreamCopy::Failure;
        QTest::newRow("missing") << "missing" << Failure::Missing;
        QTest::newRow("a folder") << "folder" << Failure::Unreadable;
        QTest::newRow("a pipe") << "pipe" << Failure::Unreadable;
        QTest::newRow("no media") << "junk" << Failure::NotMedia;
        QTest::newRow("a video alone") << "video" << Failure::NoAudio;
        QTest::newRow("AC-3 audio") << "ac3" << Failure::UnsupportedAudio;
        QTest::newRow("no folder for the stream") << "nofolder" << Failure::CannotWrite;
        QTest::newRow("stopped") << "stopped" << Failure::Stopped;
        // A few kilobytes whose tables read a kilobyte 4,000 times over.
        QTest::newRow("more packets than bytes") << "repeated" << Failure::Refused;
    }

    void failures()
    {
        QFETCH(QString, kind);
        QFETCH(AudioStreamCopy::Failure, failure);
        const QString song = QDir(m_songs.path()).filePath(QStringLiteral("song.m4a"));
        // The rows share one path, so what the last row wrote has to go first; the "missing" row
        // relies on it, as it writes nothing itself.
        QFile::remove(song);
        QString folder = m_streams.path();
        // A flag of its own, as m_stop is const and shared. The "stopped" row sets it before
        // copying, so the copy has to look at it even when the song is short.
        std::atomic_bool stop{false};
        std::unique_ptr<TestSupport::FifoProbe> pipe;
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(song));
        } else if (kind == QLatin1String("pipe")) {
            // Opening a pipe for reading can block until a writer comes. The copy therefore has to
            // recognise it without opening it, which the probe confirms at the end.
            pipe = std::make_unique<TestSupport::FifoProbe>(m_songs.path(), QStringLiteral("song.m4a"));
            QVERIFY(pipe->made());
        } else if (kind == QLatin1String("junk")) {
            QFile file(song);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(8192, 'j')) == 8192);
        } else if (kind == QLatin1String("video")) {
            // Matroska content under a name ending in .m4a: the expected NoAudio can be reached
            // only by judging the content, not the name.
            QVERIFY(AudioFixture::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("testsrc=size=32x24:rate=4:duration=1"), QStringLiteral("-c:v"),
                            QStringLiteral("ffv1"), QStringLiteral("-f"), QStringLiteral("matroska"), song}));
        } else if (kind == QLatin1String("ac3")) {
            QVERIFY(AudioFixture::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("sine=duration=1"), QStringLiteral("-c:a"), QStringLiteral("ac3"),
                            QStringLiteral("-f"), QStringLiteral("mp4"), song}));
        } else if (kind == QLatin1String("repeated")) {
            // Following the tables would read 4000 times 1024 bytes, about 4 MB, from a file of a
            // few kilobytes, so a limit tied to the file's size has to end the copy.
            QVERIFY(HostileSongs::writeRepeatedSamples(song, 4000, 1024));
        } else if (kind != QLatin1String("missing")) {
            // Both remaining kinds start from a sound song, so only the absent folder or the set
            // flag can be the reason for the failure.
            QVERIFY(AudioFixture(AudioFixture::M4a).writeTo(song));
            if (kind == QLatin1String("nofolder"))
                folder = QDir(m_streams.path()).filePath(QStringLiteral("gone"));
            else if (kind == QLatin1String("stopped"))
                stop = true;
        }
        const AudioStreamCopy::Result result = AudioStreamCopy::copy(song, folder, stop);
        QVERIFY2(result.failure == failure, qPrintable(result.detail));
        // A failure comes without a stream, and cleanup() then checks that no partly written file
        // stayed in the folder.
        QVERIFY(!result.stream);
        if (pipe)
            QVERIFY(!pipe->opened());
        // Needed for the "folder" row, since QFile::remove() does not delete a folder and the next
        // row could not write its song there.
        QDir(song).removeRecursively();
    }

    // A chained Ogg file plays its streams one after the other: the copy
    // goes on with the next stream's packets after the last one's, and ends
    // where the next stream's configuration is not the one written.
    void chainedStreams_data()
    {
        QTest::addColumn<QString>("second"); // the second stream's sine source
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("whole");
        // The first stream is always mono at 22050 Hz. This row matches it, so the copy runs
        // through both; the next one differs in rate and channels and has to end after the first.
        QTest::newRow("same configuration") << "sine=frequency=660:sample_rate=22050:duration=1" << 1 << true;
        QTest::newRow("another rate and channels") << "sine=frequency=660:sample_rate=44100:duration=1" << 2 << false;
    }

    void chainedStreams()
    {
        QFETCH(QString, second);
        QFETCH(int, channels);
        QFETCH(bool, whole);
        const QString first = QDir(m_songs.path()).filePath(QStringLiteral("first.ogg"));
        const QString next = QDir(m_songs.path()).filePath(QStringLiteral("next.ogg"));
        const QString song = QDir(m_songs.path()).filePath(QStringLiteral("chained.ogg"));
        QVERIFY(AudioFixture::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=frequency=440:sample_rate=22050:duration=1"), QStringLiteral("-c:a"),
                        QStringLiteral("libvorbis"), QStringLiteral("-f"), QStringLiteral("ogg"), first}));
        QVERIFY(AudioFixture::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), second, QStringLiteral("-ac"),
                        QString::number(channels), QStringLiteral("-c:a"), QStringLiteral("libvorbis"),
                        QStringLiteral("-f"), QStringLiteral("ogg"), next}));
        // Ogg files can be chained by simply joining their bytes; each part keeps its own headers,
        // which is how the second configuration gets into the middle of the song.
        const QByteArray both = readWholeFile(first) + readWholeFile(next);
        QVERIFY(!both.isEmpty());
        QVERIFY(writeWholeFile(song, both));

        const AudioStreamCopy::Result result = AudioStreamCopy::copy(song, m_streams.path(), m_stop);
        QVERIFY2(result.failure == AudioStreamCopy::Failure::None, qPrintable(result.detail));
        // The audio packets of both streams (not the second's headers,
        // which the reader hands over too), or of the first alone, one after
        // the other in time.
        const QList<qint64> times = packetTimes(result.stream->fileName());
        const int expected = packetTimes(first).size() + (whole ? packetTimes(next).size() : 0);
        // Guards the comparison below: if ffprobe failed throughout, both sides would be 0 and
        // agree.
        QVERIFY(expected > 40);
        QCOMPARE(times.size(), expected);
        // Each part counts its time from its own beginning, so the second part's times have to be
        // moved behind the first's. Equal neighbours are allowed, a step back is not.
        for (int i = 1; i < times.size(); ++i)
            QVERIFY2(times.at(i) >= times.at(i - 1), qPrintable(QString::number(i)));
    }

private:
    QTemporaryDir m_songs;
    // Kept apart from the songs so that cleanup() can expect this folder to be empty while test
    // songs stay in the other.
    QTemporaryDir m_streams;
    // Never set, for the tests that let a copy run to its end.
    const std::atomic_bool m_stop{false};
};

SONGVANE_TEST_MAIN(TestAudioStreamCopy)
#include "tst_audiostreamcopy.moc"
