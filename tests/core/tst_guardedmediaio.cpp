// The door libavformat reads local files through (LocalMediaInput, over a
// GuardedMediaIo): every byte of a file, in pieces of any size and after any
// seek, but never the whole signature of a compressed movie box, wherever
// the reads cut it; songs read through it packet for packet as through
// libavformat's own file access, and a compressed movie is refused whole.
// Given the import's head, an ID3v2 tag stored unsynchronised reads as
// TagLib reads it, the audio as before.
#include "core/CompressedMovieSignature.h"
#include "core/LocalMediaInput.h"
#include "core/SynchronisedId3v2Head.h"
#include "tests/core/TestFiles.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/CompressedMovie.h"
#include "tests/support/TestEnvironment.h"
#include "tests/tags/Id3v2TestBytes.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include <attachedpictureframe.h>
#include <id3v2tag.h>
#include <mpegfile.h>

#include <algorithm>
#include <cstring>
#include <memory>

Q_DECLARE_METATYPE(AudioFixture::Format)

using media_formats::GuardedMediaIo;
using media_formats::LocalMediaInput;

namespace {

// The bytes that open a compressed movie box, its inflated size left out.
const QByteArray kSignature = QByteArrayLiteral("dcomzlib") + QByteArray("\0\0\0\x2c", 4) + "cmvd";

// Bytes that look like nothing, the same in every run.
QByteArray noise(int size)
{
    QByteArray bytes(size, '\0');
    quint32 seed = 12345;
    for (char &byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = char(seed >> 24);
    }
    return bytes;
}

// A source of `bytes` that hands on at most `piece` bytes a read.
struct Source
{
    QByteArray bytes;
    int piece = 1 << 30;

    GuardedMediaIo::ReadAt reader()
    {
        return [this](std::int64_t position, std::uint8_t *buffer, int size) {
            if (position >= bytes.size())
                return 0;
            const int n = int(std::min<std::int64_t>(std::min(size, piece), bytes.size() - position));
            std::memcpy(buffer, bytes.constData() + position, size_t(n));
            return n;
        };
    }
    GuardedMediaIo::Size size()
    {
        return [this]() -> std::int64_t { return bytes.size(); };
    }
};

// What libavformat got through an AVIOContext: every piece its reading
// callback handed on, at the position libavformat read it from.
class Deliveries
{
public:
    explicit Deliveries(AVIOContext *io)
        : m_io(io)
        , m_read(io->read_packet)
        , m_seek(io->seek)
        , m_opaque(io->opaque)
    {
        io->read_packet = &Deliveries::read;
        io->seek = &Deliveries::seek;
        io->opaque = this;
    }

    int count() const { return m_pieces.size(); }

    // Whether any piece held the byte at `at`.
    bool holds(qint64 at) const
    {
        return std::any_of(m_pieces.cbegin(), m_pieces.cend(), [at](const QPair<qint64, QByteArray> &piece) {
            return at >= piece.first && at < piece.first + piece.second.size();
        });
    }

    // Where the pieces handed on from the start, one behind the other, end;
    // -1 when they left a gap or did not start there.
    qint64 contiguousEnd() const
    {
        qint64 end = 0;
        for (const auto &piece : m_pieces) {
            if (piece.first > end)
                return -1;
            end = std::max(end, piece.first + piece.second.size());
        }
        return end;
    }

    // Whether every piece holds the bytes of `source` at its position.
    bool trueTo(const QByteArray &source) const
    {
        return std::all_of(m_pieces.cbegin(), m_pieces.cend(), [&source](const QPair<qint64, QByteArray> &piece) {
            return source.mid(int(piece.first), piece.second.size()) == piece.second;
        });
    }

private:
    static int read(void *opaque, std::uint8_t *buffer, int size)
    {
        auto *self = static_cast<Deliveries *>(opaque);
        const qint64 position = self->m_io->pos;
        const int got = self->m_read(self->m_opaque, buffer, size);
        if (got > 0)
            self->m_pieces.append({position, QByteArray(reinterpret_cast<const char *>(buffer), got)});
        return got;
    }
    static std::int64_t seek(void *opaque, std::int64_t offset, int whence)
    {
        auto *self = static_cast<Deliveries *>(opaque);
        return self->m_seek(self->m_opaque, offset, whence);
    }

    AVIOContext *m_io;
    int (*m_read)(void *, std::uint8_t *, int);
    std::int64_t (*m_seek)(void *, std::int64_t, int);
    void *m_opaque;
    QVector<QPair<qint64, QByteArray>> m_pieces;
};

// Reads through `io` from where it stands to the end or the first failure,
// `chunk` bytes an asking; what came.
QByteArray readOn(AVIOContext *io, int chunk = 7000)
{
    QByteArray got;
    QByteArray buffer(chunk, '\0');
    for (;;) {
        const int n = avio_read(io, reinterpret_cast<unsigned char *>(buffer.data()), chunk);
        if (n <= 0)
            return got;
        got.append(buffer.constData(), n);
    }
}

// One packet as libavformat read it.
struct Packet
{
    int stream;
    qint64 pts;
    qint64 dts;
    qint64 position;
    int size;
    QByteArray digest;

    bool operator==(const Packet &other) const
    {
        return stream == other.stream && pts == other.pts && dts == other.dts && position == other.position
            && size == other.size && digest == other.digest;
    }
};

// What libavformat reads from an opened file: its format, its streams'
// codecs, and every packet.
QStringList demuxed(AVFormatContext *context, QVector<Packet> *packets)
{
    QStringList description{QString::fromLatin1(context->iformat->name),
                            QString::number(media_formats::findStreamInfo(context) >= 0),
                            QString::number(context->duration)};
    for (unsigned i = 0; i < context->nb_streams; ++i)
        description << QString::fromLatin1(avcodec_get_name(context->streams[i]->codecpar->codec_id));
    AVPacket *packet = av_packet_alloc();
    while (packet && av_read_frame(context, packet) >= 0) {
        packets->append({packet->stream_index, packet->pts, packet->dts, packet->pos, packet->size,
                         QCryptographicHash::hash(QByteArray::fromRawData(reinterpret_cast<const char *>(packet->data),
                                                                          packet->size),
                                                  QCryptographicHash::Md5)});
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return description;
}

// The file opened by libavformat's own file access ("file:" through
// avio_open2), as the door opened it before it read through a guard.
class OwnFileAccess
{
public:
    explicit OwnFileAccess(const QString &path)
    {
        AVDictionary *options = nullptr;
        av_dict_set(&options, "protocol_whitelist", media_formats::kLocalFileProtocols, 0);
        const QByteArray name = QFile::encodeName(path);
        const int opened = avio_open2(&m_io, ("file:" + name).constData(), AVIO_FLAG_READ, nullptr, &options);
        av_dict_free(&options);
        if (opened < 0)
            return;
        AVFormatContext *context = avformat_alloc_context();
        if (!context || !media_formats::restrictFormats(context)) {
            avformat_free_context(context);
            return;
        }
        context->pb = m_io;
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (avformat_open_input(&context, name.constData(), nullptr, nullptr) == 0)
            m_context = context;
    }
    ~OwnFileAccess()
    {
        if (m_context)
            avformat_close_input(&m_context);
        avio_closep(&m_io);
    }
    AVFormatContext *context() const { return m_context; }

private:
    AVIOContext *m_io = nullptr;
    AVFormatContext *m_context = nullptr;
};

// The format, length and audio packets libavformat read from `context`:
// its description and packets as demuxed(), the packets of other streams
// (pictures) left out and the audio's stream numbered 0.
QStringList demuxedAudio(AVFormatContext *context, QVector<Packet> *packets)
{
    QVector<Packet> all;
    const QStringList description = demuxed(context, &all);
    for (Packet packet : all) {
        if (context->streams[packet.stream]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            packet.stream = 0;
            packets->append(packet);
        }
    }
    return description.mid(0, 3);
}

// A frame of an ID3v2 tag of `version` (2, 3 or 4), its second byte of
// flags `flags`; its size a plain number where `plainSize` (as iTunes
// wrote ID3v2.4 sizes), else as the version has it.
QByteArray id3Frame(int version, const QByteArray &id, const QByteArray &body, int flags = 0, bool plainSize = false)
{
    const int bits = version == 4 && !plainSize ? 7 : 8;
    QByteArray size;
    for (int i = version == 2 ? 2 : 3; i >= 0; --i)
        size.append(char((body.size() >> (bits * i)) & ((1 << bits) - 1)));
    return id + size + (version == 2 ? QByteArray() : QByteArray(1, '\0') + char(flags)) + body;
}

// A UTF-16 text frame's body, its byte order mark FF FE first.
QByteArray utf16Text(const QString &text)
{
    QByteArray body("\x01\xff\xfe", 3);
    for (const QChar c : text)
        body.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    return body + QByteArray(2, '\0');
}

// The title, artist, album, comment and picture TagLib reads from the MP3
// at `path`.
QStringList readByTagLib(const QString &path, QByteArray *picture)
{
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    const TagLib::ID3v2::Tag *tag = file.ID3v2Tag();
    if (!tag)
        return {};
    QStringList values;
    for (const TagLib::String &value : {tag->title(), tag->artist(), tag->album(), tag->comment()})
        values << QString::fromStdWString(value.toWString());
    for (const TagLib::ID3v2::Frame *frame : tag->frameList()) {
        if (const auto *apic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(frame))
            *picture = QByteArray(apic->picture().data(), int(apic->picture().size()));
    }
    return values;
}

// The same values and picture as libavformat read them.
QStringList readByLibavformat(AVFormatContext *context, QByteArray *picture)
{
    QStringList values;
    for (const char *key : {"title", "artist", "album", "comment"}) {
        const AVDictionaryEntry *entry = av_dict_get(context->metadata, key, nullptr, 0);
        values << QString::fromUtf8(entry ? entry->value : "");
    }
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVPacket &attached = context->streams[i]->attached_pic;
        if ((context->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) && attached.data)
            *picture = QByteArray(reinterpret_cast<const char *>(attached.data), attached.size);
    }
    return values;
}

} // namespace

class TestGuardedMediaIo : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QByteArray m_audio; // MPEG frames without tags

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        av_log_set_level(AV_LOG_QUIET);
        // Audio without tags, behind the tags the tests make.
        const QString bare = path(QStringLiteral("bare.mp3"));
        QVERIFY(AudioFixture::runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                         QStringLiteral("sine=d=2"), QStringLiteral("-c:a"),
                                         QStringLiteral("libmp3lame"), QStringLiteral("-id3v2_version"),
                                         QStringLiteral("0"), QStringLiteral("-write_id3v1"), QStringLiteral("0"),
                                         bare}));
        m_audio = readWholeFile(bare);
        QVERIFY(!m_audio.isEmpty());
    }

    // Bytes that only come near the signature are all handed on, in pieces
    // of any size, from the start and after seeks.
    void everyByteWithoutTheSignature_data()
    {
        QTest::addColumn<int>("piece");
        for (const int piece : {1, 5, 15, 16, 17, 4096, 32768, 100000})
            QTest::newRow(qPrintable(QStringLiteral("pieces of %1").arg(piece))) << piece;
    }

    void everyByteWithoutTheSignature()
    {
        QFETCH(int, piece);
        Source source{noise(200000), piece};
        // Near misses: the last byte other, too far apart, cut by the end.
        source.bytes.replace(100, 16, kSignature.left(15) + 'X');
        source.bytes.replace(32760, 17, kSignature.left(12) + 'Y' + kSignature.right(4));
        source.bytes.replace(65530, 16, 'x' + kSignature.mid(1));
        source.bytes.replace(source.bytes.size() - 15, 15, kSignature.left(15));
        QVERIFY(!media_formats::CompressedMovieSignature::foundIn(
            reinterpret_cast<const std::uint8_t *>(source.bytes.constData()), size_t(source.bytes.size())));

        GuardedMediaIo guard(source.reader(), source.size());
        AVIOContext *io = guard.context();
        QVERIFY(io);
        QCOMPARE(avio_size(io), qint64(source.bytes.size()));
        QVERIFY(readOn(io) == source.bytes);
        for (const qint64 at : {qint64(5), qint64(150000), qint64(32765), qint64(199990), qint64(1000)}) {
            QCOMPARE(avio_seek(io, at, SEEK_SET), at);
            QByteArray bytes(64, '\0');
            const int n = avio_read(io, reinterpret_cast<unsigned char *>(bytes.data()), bytes.size());
            QCOMPARE(bytes.left(std::max(n, 0)), source.bytes.mid(int(at), 64));
        }
        QVERIFY(!guard.refusedCompressedMovie());
    }

    // However the reads cut the file, the piece holding the signature's
    // last byte is refused (the ones before it are handed on), and nothing
    // is handed on after it, from anywhere in the file.
    // A whole file walked for the signature a block (a megabyte) at a time:
    // found wherever it lies, across a block's edge too, and nowhere when
    // one byte of it differs; a read that ends early ends the walk there.
    void signatureAnywhereInAFile()
    {
        const qint64 block = 1 << 20;
        const QByteArray mark = QByteArray("dcomzlib") + QByteArray(4, '\xFF') + "cmvd";
        const auto walk = [](const QByteArray &file, qint64 readable) {
            return media_formats::CompressedMovieSignature::firstInFile(
                file.size(), [&file, readable](std::int64_t from, std::uint8_t *buffer, std::int64_t size) {
                    const std::int64_t got = std::max<std::int64_t>(0, std::min<std::int64_t>(size, readable - from));
                    std::memcpy(buffer, file.constData() + from, std::size_t(got));
                    return got;
                });
        };
        for (const qint64 at : {qint64(0), block - 16, block - 15, block - 8, block - 1, block, 2 * block - 7,
                                2 * block + 100 - 16}) {
            QByteArray file(int(2 * block + 100), 'd');
            file.replace(int(at), mark.size(), mark);
            QCOMPARE(walk(file, file.size()), at);
            // Cut off in front of its last byte, the file holds none.
            QCOMPARE(walk(file, at + mark.size() - 1), qint64(-1));
            QByteArray near = file;
            near[int(at + 13)] = 'M';
            QCOMPARE(walk(near, near.size()), qint64(-1));
        }
        QCOMPARE(walk(QByteArray(), 0), qint64(-1));
        QCOMPARE(walk(mark.left(15), 15), qint64(-1));
    }

    void neverTheWholeSignature_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("piece");
        QTest::addColumn<QString>("how");
        // At the start, in a read, across libavformat's first buffer, ending
        // where its second one does.
        for (const int at : {0, 7, 1000, 32760, 65521}) {
            for (const int piece : {1, 15, 1000, 32768}) {
                for (const QString how : {"from the start", "seeking into it", "seeking past it and back"})
                    QTest::newRow(qPrintable(QStringLiteral("at %1, pieces of %2, %3").arg(at).arg(piece).arg(how)))
                        << at << piece << how;
            }
        }
    }

    void neverTheWholeSignature()
    {
        QFETCH(int, at);
        QFETCH(int, piece);
        QFETCH(QString, how);
        Source source{noise(100000), piece};
        source.bytes.replace(at, kSignature.size(), kSignature);
        const qint64 last = at + kSignature.size() - 1;

        GuardedMediaIo guard(source.reader(), source.size());
        QVERIFY(guard.context());
        AVIOContext *io = guard.context();
        Deliveries deliveries(io);
        // libavformat reads on to a place near ahead instead of seeking:
        // the seeks here come back from the end of the file.
        const auto seekBack = [&](qint64 target) {
            QByteArray bytes(100, '\0');
            QCOMPARE(avio_seek(io, 99000, SEEK_SET), qint64(99000));
            QCOMPARE(avio_read(io, reinterpret_cast<unsigned char *>(bytes.data()), bytes.size()), 100);
            QCOMPARE(avio_seek(io, target, SEEK_SET), target);
        };
        if (how == QLatin1String("seeking into it")) {
            seekBack(at + 8);
        } else if (how == QLatin1String("seeking past it and back")) {
            seekBack(last + 1);
            QByteArray bytes(100, '\0');
            QCOMPARE(avio_read(io, reinterpret_cast<unsigned char *>(bytes.data()), bytes.size()), 100);
            QVERIFY(bytes == source.bytes.mid(int(last + 1), 100));
            // A short way back, libavformat reads from half a buffer in
            // front of the place: the seek itself may come upon it.
            avio_seek(io, at, SEEK_SET);
        }
        if (QTest::currentTestFailed())
            return;
        readOn(io);

        QVERIFY(guard.refusedCompressedMovie());
        QVERIFY(!deliveries.holds(last));
        QVERIFY(deliveries.trueTo(source.bytes));
        if (how == QLatin1String("from the start")) {
            // Handed on up to the piece that would have completed it.
            const qint64 end = deliveries.contiguousEnd();
            QVERIFY2(end <= last && end > last - piece, qPrintable(QString::number(end)));
        }
        const int pieces = deliveries.count();
        QCOMPARE(avio_seek(io, 0, SEEK_SET), qint64(0));
        readOn(io);
        QCOMPARE(deliveries.count(), pieces);
    }

    // A read the interrupt callback stops hands on nothing.
    void anInterruptStopsTheReading()
    {
        Source source{noise(1000)};
        int asked = 0;
        AVIOInterruptCB interrupt{[](void *opaque) {
                                      ++*static_cast<int *>(opaque);
                                      return 1;
                                  },
                                  &asked};
        GuardedMediaIo guard(source.reader(), source.size(), interrupt);
        QVERIFY(guard.context());
        QVERIFY(readOn(guard.context()).isEmpty());
        QVERIFY(asked > 0);
        QVERIFY(!guard.refusedCompressedMovie());
    }

    // A song reads through the door as through libavformat's own file
    // access: the same format, streams and packets (positions, times, bytes).
    void songsReadAsLibavformatReadsThem_data()
    {
        QTest::addColumn<AudioFixture::Format>("format");
        QTest::addColumn<bool>("movieInFront");
        QTest::newRow("MP3") << AudioFixture::Mp3 << false;
        QTest::newRow("FLAC") << AudioFixture::Flac << false;
        QTest::newRow("WMA") << AudioFixture::Wma << false;
        QTest::newRow("M4A, movie behind the audio") << AudioFixture::M4a << false;
        QTest::newRow("M4A, movie in front") << AudioFixture::M4a << true;
    }

    void songsReadAsLibavformatReadsThem()
    {
        QFETCH(AudioFixture::Format, format);
        QFETCH(bool, movieInFront);
        const QString song = path(QStringLiteral("song.") + AudioFixture::suffix(format));
        QVERIFY(AudioFixture(format).seconds(3).tag(QStringLiteral("title"), QStringLiteral("T")).writeTo(song));
        if (movieInFront) {
            QVERIFY(CompressedMovie::withMovieInFront(song, path(QStringLiteral("front.m4a"))));
            QVERIFY(QFile::remove(song) && QFile::rename(path(QStringLiteral("front.m4a")), song));
        }

        const LocalMediaInput door(QFile::encodeName(song).toStdString());
        QVERIFY(door.context());
        QVector<Packet> packets;
        const QStringList description = demuxed(door.context(), &packets);
        QVERIFY(!door.refusedCompressedMovie());

        const OwnFileAccess own(song);
        QVERIFY(own.context());
        QVector<Packet> expectedPackets;
        const QStringList expected = demuxed(own.context(), &expectedPackets);
        QCOMPARE(description, expected);
        QVERIFY(packets.size() > 10);
        QVERIFY(packets == expectedPackets);
    }

    // A song whose ID3v2 tag is stored unsynchronised (a UTF-16 text's byte
    // order mark FF FE is stored FF 00 FE, so is a JPEG's first marker)
    // reads through the door, given the head the import gives it
    // (SynchronisedId3v2Head), with the values and the picture TagLib reads
    // from it, and the format, length and audio packets libavformat reads
    // from the file by itself. The head is the stored tag's length; a tag
    // stored plainly gets none, and one reaching past the file or past the
    // bound of a head is read as it is.
    void unsynchronisedTagReadsAsTagLibReadsIt_data()
    {
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<bool>("madeAgain");
        const QByteArray cover = AudioFixture::picture("JPEG", QSize(16, 16), Qt::red);
        const QByteArray picture = QByteArray("\0image/jpeg\0\x03\0", 14) + cover;
        const QByteArray comment = QByteArray("\x01" "eng\xff\xfe\0\0", 8) + utf16Text(QStringLiteral("Comment")).mid(1);
        QList<QPair<QByteArray, QByteArray>> frames{{"TIT2", utf16Text(QStringLiteral("Title"))},
                                                    {"TPE1", utf16Text(QStringLiteral("Artist"))},
                                                    {"TALB", utf16Text(QStringLiteral("Album"))},
                                                    {"COMM", comment},
                                                    {"APIC", picture}};
        const QByteArray padding(100, '\0');

        QByteArray frames3;
        for (const auto &frame : frames)
            frames3 += id3Frame(3, frame.first, frame.second);
        QTest::newRow("ID3v2.3 unsynchronised") << id3v2Tag(3, 0x80, unsynchronised(frames3) + padding) << true;
        QTest::newRow("ID3v2.3 stored plainly") << id3v2Tag(3, 0, frames3 + padding) << false;

        // Unsynchronised by its header alone, behind an extended header of
        // six bytes, a footer behind the padding.
        QByteArray frames4;
        for (const auto &frame : frames)
            frames4 += id3Frame(4, frame.first, unsynchronised(frame.second));
        const QByteArray body4 = QByteArray("\0\0\0\x06\x01\0", 6) + frames4 + padding;
        const QByteArray tag4 = id3v2Tag(4, 0x80 | 0x40 | 0x10, body4);
        QTest::newRow("ID3v2.4 unsynchronised by its header, an extended header, a footer")
            << tag4 + "3DI" + tag4.mid(3, 7) << true;

        // Each frame by its own flag, the artist stating its length, and a
        // user text of a plain size stored as it is (its synchsafe reading,
        // 172, meets no frame).
        QByteArray flagged = id3Frame(4, "TIT2", unsynchronised(frames[0].second), 0x02)
            + id3Frame(4, "TPE1", QByteArray("\0\0\0", 3) + char(frames[1].second.size()) + unsynchronised(frames[1].second), 0x03)
            + id3Frame(4, "TXXX", QByteArray("\0note\0", 6) + QByteArray(294, 'x'), 0, true);
        for (int i = 2; i < frames.size(); ++i)
            flagged += id3Frame(4, frames[i].first, unsynchronised(frames[i].second), 0x02);
        QTest::newRow("ID3v2.4 frames unsynchronised, one stating its length, a plain size")
            << id3v2Tag(4, 0, flagged + padding) << true;

        QByteArray frames2 = id3Frame(2, "TT2", frames[0].second) + id3Frame(2, "TP1", frames[1].second)
            + id3Frame(2, "TAL", frames[2].second) + id3Frame(2, "COM", comment)
            + id3Frame(2, "PIC", QByteArray("\0JPG\x03\0", 6) + cover);
        QTest::newRow("ID3v2.2 unsynchronised") << id3v2Tag(2, 0x80, unsynchronised(frames2) + padding) << true;
    }

    void unsynchronisedTagReadsAsTagLibReadsIt()
    {
        QFETCH(QByteArray, tag);
        QFETCH(bool, madeAgain);
        const QString song = path(QStringLiteral("tagged.mp3"));
        QVERIFY(writeWholeFile(song, tag + m_audio));
        QByteArray taglibPicture;
        const QStringList taglib = readByTagLib(song, &taglibPicture);
        QCOMPARE(taglib, (QStringList{QStringLiteral("Title"), QStringLiteral("Artist"), QStringLiteral("Album"),
                                      QStringLiteral("Comment")}));
        QVERIFY(taglibPicture.startsWith("\xff\xd8\xff"));

        Source source{readWholeFile(song)};
        const std::vector<std::uint8_t> head = SynchronisedId3v2Head::of(source.reader(), source.bytes.size());
        QCOMPARE(!head.empty(), madeAgain);
        if (madeAgain)
            QCOMPARE(qint64(head.size()), qint64(tag.size()));

        const LocalMediaInput door(QFile::encodeName(song).toStdString(), {nullptr, nullptr},
                                   &SynchronisedId3v2Head::of);
        QVERIFY(door.context());
        QByteArray picture;
        QCOMPARE(readByLibavformat(door.context(), &picture), taglib);
        QCOMPARE(picture, taglibPicture);
        QVector<Packet> packets;
        const QStringList read = demuxedAudio(door.context(), &packets);

        const OwnFileAccess own(song);
        QVERIFY(own.context());
        QVector<Packet> ownPackets;
        QCOMPARE(read, demuxedAudio(own.context(), &ownPackets));
        QVERIFY(packets.size() > 10);
        QVERIFY(packets == ownPackets);
    }

    // A tag that reaches past the end of the file, or past the bound of a
    // head, is read as it is: no head is made of it, and what is there is
    // not read in full.
    void noHeadOfATagPastItsBounds()
    {
        const QByteArray body = unsynchronised(id3Frame(3, "TIT2", utf16Text(QStringLiteral("Title"))));
        Source cut{id3v2Tag(3, 0x80, body).left(20)};
        QVERIFY(SynchronisedId3v2Head::of(cut.reader(), cut.bytes.size()).empty());

        // A tag of 64 MiB and a byte; the file is as large as that, and only
        // its header is read.
        const qint64 size = SynchronisedId3v2Head::kLargestHead - 10 + 1;
        QByteArray header("ID3\x03\0\x80", 6);
        for (int shift = 21; shift >= 0; shift -= 7)
            header.append(char((size >> shift) & 0x7f));
        qint64 furthest = 0;
        const auto readAt = [&header, &furthest](std::int64_t position, std::uint8_t *buffer, int length) {
            furthest = std::max<qint64>(furthest, position + length);
            const int n = int(std::max<std::int64_t>(0, std::min<std::int64_t>(length, header.size() - position)));
            std::memcpy(buffer, header.constData() + position, size_t(n));
            std::memset(buffer + n, 0, size_t(length - n));
            return length;
        };
        QVERIFY(SynchronisedId3v2Head::of(readAt, size + 10 + (1 << 20)).empty());
        QCOMPARE(furthest, qint64(10));
    }

    // A song whose movie is compressed, in front of the audio or behind
    // it, is no media through the door, and says why; libavformat's own
    // file access would have inflated it and read the song.
    void aCompressedMovieIsRefused_data()
    {
        QTest::addColumn<bool>("movieInFront");
        QTest::newRow("movie in front of the audio") << true;
        QTest::newRow("movie behind the audio") << false;
    }

    void aCompressedMovieIsRefused()
    {
        QFETCH(bool, movieInFront);
        const QString plain = path(QStringLiteral("plain.m4a"));
        QVERIFY(AudioFixture(AudioFixture::M4a).seconds(3).writeTo(plain));
        const QString layout = path(QStringLiteral("layout.m4a"));
        QFile::remove(layout);
        if (movieInFront)
            QVERIFY(CompressedMovie::withMovieInFront(plain, layout));
        else
            QVERIFY(QFile::copy(plain, layout));
        const QByteArray packed = CompressedMovie::fromMp4(readWholeFile(layout));
        QVERIFY(!packed.isEmpty());
        const QString song = path(QStringLiteral("packed.m4a"));
        QFile file(song);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(packed) == packed.size());
        file.close();

        const OwnFileAccess own(song);
        QVERIFY(own.context());
        QVector<Packet> packets;
        const QStringList read = demuxed(own.context(), &packets);
        QVERIFY2(read.contains(QStringLiteral("aac")) && !packets.isEmpty(), qPrintable(read.join(' ')));

        const LocalMediaInput door(QFile::encodeName(song).toStdString());
        QVERIFY(!door.context());
        QVERIFY(door.refusedCompressedMovie());
    }
};

SONGVANE_TEST_MAIN(TestGuardedMediaIo)
#include "tst_guardedmediaio.moc"
