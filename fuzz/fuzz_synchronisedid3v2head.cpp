// Any bytes as the head of an MP3 file (a few frames of audio behind them):
// the ID3v2 tag at its start made again without unsynchronisation never
// reads outside what is there and takes the bytes the stored tag took.
// An ID3v2.2 or 2.3 tag's body is the stored one as TagLib undoes it; TagLib
// reads each frame of an ID3v2.4 tag built alone from the frame made of it
// as it reads the stored frame (a chapter's frames inside aside, which
// TagLib undoes once more under the tag's flag). libavformat, reading the
// file through the door with the tag made again, reads what it reads from a
// file that stores the tag so, and the same audio streams and packets as
// without it.
#include "core/LocalMediaInput.h"
#include "core/SynchronisedId3v2Head.h"
#include "fuzz/FuzzMp3Audio.h"
#include "fuzz/FuzzPackets.h"
#include "tags/Id3v2TagReading.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <QFile>
#include <QTemporaryDir>

#include <id3v2framefactory.h>
#include <id3v2header.h>
#include <id3v2synchdata.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What libavformat read from an opened file: its format, streams and
// length, every packet, and apart the audio streams' times and packets.
struct Demuxed
{
    bool opened = false;
    std::string format;
    unsigned streams = 0;
    int64_t duration = 0;
    std::vector<std::vector<int64_t>> packets;
    std::vector<std::vector<int64_t>> audio;

    bool operator==(const Demuxed &other) const
    {
        return opened == other.opened && format == other.format && streams == other.streams
            && duration == other.duration && packets == other.packets;
    }
    bool sameAudio(const Demuxed &other) const
    {
        return opened == other.opened && format == other.format && audio == other.audio;
    }
};

Demuxed demux(AVFormatContext *context)
{
    Demuxed result;
    if (!context)
        return result;
    result.opened = true;
    result.format = context->iformat->name;
    media_formats::findStreamInfo(context);
    result.streams = context->nb_streams;
    result.duration = context->duration;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            result.audio.push_back({stream->start_time, stream->duration, stream->codecpar->codec_id});
    }
    result.packets = fuzzPackets(context, 300);
    for (const std::vector<int64_t> &read : result.packets) {
        if (context->streams[read[0]]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            result.audio.push_back({read.begin() + 1, read.end()});
    }
    return result;
}

QByteArray bytesOf(const TagLib::ByteVector &vector)
{
    return QByteArray(vector.data(), int(vector.size()));
}

bool isChapter(const TagLib::ByteVector &id)
{
    return id == "CHAP" || id == "CTOC";
}

// The stored ID3v2.2 or 2.3 tag and the tag made of it: the same header
// but for the flag of unsynchronisation, and a body that starts with the
// stored one undone by TagLib, zero bytes behind it.
void compareWholeTags(const QByteArray &stored, const QByteArray &made)
{
    const TagLib::ByteVector undone =
        TagLib::ID3v2::SynchData::decode(TagLib::ByteVector(stored.constData() + 10, uint(stored.size() - 10)));
    QByteArray header = stored.left(10);
    header[5] = char(quint8(header.at(5)) & ~0x80);
    const QByteArray body = made.mid(10);
    if (made.left(10) != header || body.left(int(undone.size())) != bytesOf(undone)
        || body.mid(int(undone.size())).count('\0') != body.size() - int(undone.size()))
        __builtin_trap();
}

// TagLib's reading of the stored ID3v2.4 tag, and each frame of the tag
// made of it (its synchsafe sizes back to back, then padding), built
// alone: the same frames. A frame stored as it is that states a length of
// data past its end takes the bytes behind it, which the frames made again
// change: only its id is compared.
void compareFrames(const QByteArray &stored, const QByteArray &made)
{
    const Id3v2TagReading before(stored);
    if (before.inflatesPastBound() || before.framesPastBound())
        return;
    TagLib::ID3v2::Header header;
    header.setMajorVersion(4);
    const qint64 bodyEnd = 10 + qint64(quint8(made.at(6))) * (1 << 21) + quint8(made.at(7)) * (1 << 14)
        + quint8(made.at(8)) * (1 << 7) + quint8(made.at(9));
    const bool tagUnsynchronised = quint8(stored.at(5)) & 0x80;
    const TagLib::ID3v2::FrameList &was = before.frameList();
    qint64 storedAt = 10 + before.firstFrameAt();
    qint64 at = 10;
    int i = 0;
    while (at + 10 <= bodyEnd && made.at(int(at)) != '\0') {
        qint64 size = 0;
        for (int k = 4; k < 8; ++k)
            size = size * 128 + (quint8(made.at(int(at + k))) & 0x7f);
        if (at + 10 + size > bodyEnd || i >= int(was.size()))
            __builtin_trap();
        const TagLib::ID3v2::Frame *original = was[uint(i)];
        const TagLib::ByteVector bytes(made.constData() + at, static_cast<unsigned int>(10 + size));
        TagLib::ID3v2::Frame *frame = TagLib::ID3v2::FrameFactory::instance()->createFrame(bytes, &header);
        if (!frame || frame->frameID() != original->frameID())
            __builtin_trap();
        const int flags = quint8(stored.at(int(storedAt + 9)));
        const qint64 storedSize = before.frameSizes().value(i);
        bool reachesPast = false;
        if (!tagUnsynchronised && !(flags & 0x02) && (flags & 0x09) && storedAt + 14 <= stored.size()) {
            qint64 stated = 0;
            for (int k = 10; k < 14; ++k)
                stated = stated * 128 + (quint8(stored.at(int(storedAt + k))) & 0x7f);
            // A length with a high bit set is read as a plain number.
            reachesPast = stated + 4 > storedSize || (quint8(stored.at(int(storedAt + 10))) & 0x80)
                || (quint8(stored.at(int(storedAt + 11))) & 0x80) || (quint8(stored.at(int(storedAt + 12))) & 0x80)
                || (quint8(stored.at(int(storedAt + 13))) & 0x80);
        }
        if (!isChapter(frame->frameID()) && !reachesPast && bytesOf(frame->render()) != bytesOf(original->render()))
            __builtin_trap();
        delete frame;
        storedAt += 10 + storedSize;
        at += 10 + size;
        ++i;
    }
    if (i != int(was.size()))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        av_max_alloc(64 << 20);
        return true;
    }();
    if (!quiet)
        return 0;
    const QByteArray file = QByteArray(reinterpret_cast<const char *>(data), int(size)) + fuzzMp3Audio();
    const auto readAt = [&file](std::int64_t position, std::uint8_t *buffer, int length) {
        if (position < 0 || position > file.size() || length < 0)
            __builtin_trap();
        const int got = int(std::min<std::int64_t>(length, file.size() - position));
        std::memcpy(buffer, file.constData() + position, size_t(got));
        return got;
    };
    const std::vector<std::uint8_t> head = SynchronisedId3v2Head::of(readAt, file.size());
    if (head.empty())
        return 0;

    // The stored tag's bytes, replaced by as many.
    const int version = quint8(file.at(3));
    qint64 length = 10;
    for (int i = 6; i < 10; ++i)
        length += qint64(quint8(file.at(i))) << (7 * (9 - i));
    if (version == 4 && (quint8(file.at(5)) & 0x10))
        length += 10;
    if (qint64(head.size()) != length || std::memcmp(head.data(), "ID3", 3) != 0 || head[3] != file.at(3)
        || std::memcmp(head.data() + 6, file.constData() + 6, 4) != 0)
        __builtin_trap();
    const QByteArray stored = file.left(int(length));
    const QByteArray made(reinterpret_cast<const char *>(head.data()), int(head.size()));
    if (version == 4)
        compareFrames(stored, made);
    else
        compareWholeTags(stored, made);

    // The door reads the file with the tag made again as it reads a file
    // that stores the tag so: the same format, streams, length and packets.
    // And the audio as without the tag made again, where the stored tag has
    // no footer (libavformat skips a footer behind a tag it read, not behind
    // one it gave up on, such as one of an extended header too long).
    static QTemporaryDir folder;
    const QString song = folder.filePath(QStringLiteral("song"));
    const QString plainly = folder.filePath(QStringLiteral("stored plainly"));
    QFile songFile(song);
    QFile plainFile(plainly);
    if (!songFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || songFile.write(file) != file.size()
        || !plainFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || plainFile.write(made + file.mid(int(length))) != file.size())
        return 0;
    songFile.close();
    plainFile.close();
    Demuxed synchronised;
    {
        const media_formats::LocalMediaInput input(QFile::encodeName(song).toStdString(), {nullptr, nullptr},
                                                   &SynchronisedId3v2Head::of);
        synchronised = demux(input.context());
    }
    Demuxed storedPlainly;
    {
        const media_formats::LocalMediaInput input(QFile::encodeName(plainly).toStdString());
        storedPlainly = demux(input.context());
    }
    if (!(synchronised == storedPlainly))
        __builtin_trap();
    if (!(quint8(file.at(5)) & 0x10)) {
        const media_formats::LocalMediaInput input(QFile::encodeName(song).toStdString());
        if (!demux(input.context()).sameAudio(synchronised))
            __builtin_trap();
    }
    return 0;
}
