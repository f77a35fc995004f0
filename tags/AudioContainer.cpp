#include "tags/AudioContainer.h"

#include "core/RegularFile.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>

namespace {

// What is read behind the ID3v2 tags: more than the longest MPEG audio
// frame (2881 bytes) and any zero padding a writer leaves behind a tag.
constexpr qint64 kStreamHead = 64 * 1024;
// ID3v2 tags in a row at the start of a file; more is no file of ours.
constexpr int kMostTags = 64;

QByteArray readAt(QIODevice &file, qint64 offset, qint64 length)
{
    if (offset < 0 || length <= 0 || !file.seek(offset))
        return QByteArray();
    return file.read(length);
}

quint8 byteAt(const QByteArray &bytes, qint64 at)
{
    return quint8(bytes.at(int(at)));
}

// The length in bytes of the MPEG audio frame whose header starts `bytes`
// at `at`; -1 when the four bytes there are no frame header, or the header
// of a free-format frame, whose length it does not tell.
qint64 mpegFrameLength(const QByteArray &bytes, qint64 at)
{
    if (at < 0 || at + 4 > bytes.size())
        return -1;
    const quint8 b1 = byteAt(bytes, at + 1);
    const quint8 b2 = byteAt(bytes, at + 2);
    if (byteAt(bytes, at) != 0xFF || (b1 & 0xE0) != 0xE0)
        return -1;
    const int version = (b1 >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    const int layer = (b1 >> 1) & 3;   // 1: III, 2: II, 3: I
    const int bitrateIndex = b2 >> 4;
    const int rateIndex = (b2 >> 2) & 3;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return -1;
    static const int kBitrates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // 1, I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // 1, II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // 1, III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // 2, I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // 2, II and III
    };
    static const int kRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const qint64 bitrate = qint64(kBitrates[table][bitrateIndex]) * 1000;
    const qint64 rate = kRates[rateIndex] >> (mpeg1 ? 0 : (version == 2 ? 1 : 2));
    const qint64 padding = (b2 >> 1) & 1;
    if (layer == 3)
        return (12 * bitrate / rate + padding) * 4;
    const qint64 factor = (layer == 1 && !mpeg1) ? 72 : 144;
    return factor * bitrate / rate + padding;
}

// Frames in a row that make an MPEG audio stream: a lone frame header is
// found by chance in other data now and then, three in a row hardly ever.
constexpr int kFramesInARow = 3;

// Whether MPEG audio frames start at `at` of `stream` (the bytes where the
// stream starts, `streamSize` of them in the file): kFramesInARow of them,
// or fewer that the file's end or its end tags (ID3v1, APE) follow.
bool mpegFramesAt(const QByteArray &stream, qint64 streamSize, qint64 at)
{
    for (int frame = 0; frame < kFramesInARow; ++frame) {
        if (frame > 0) {
            if (at + 4 > streamSize)
                return true;
            if (at + 4 > stream.size()) // read no further: as good as three
                return true;
            const QByteArray behind = stream.mid(int(at), 8);
            if (behind.startsWith("TAG") || behind == "APETAGEX")
                return true;
        }
        const qint64 length = mpegFrameLength(stream, at);
        if (length < 0)
            return false;
        at += length;
    }
    return true;
}

// Whether `stream` holds MPEG audio frames from its first ones on; junk a
// writer left in front of them is skipped.
bool holdsMpegFrames(const QByteArray &stream, qint64 streamSize)
{
    for (qint64 at = stream.indexOf('\xFF'); at >= 0; at = stream.indexOf('\xFF', int(at + 1))) {
        if (mpegFramesAt(stream, streamSize, at))
            return true;
    }
    return false;
}

// The magic numbers of containers the writer has no writer for, which may
// hold what looks like MPEG audio frames.
bool otherContainer(const QByteArray &stream)
{
    static const char *const kMagic[] = {"RIFF", "RIFX", "RF64", "OggS", "FORM", "caff", "wvpk", "MAC ",
                                         "MPCK", "MP+", "TTA1", ".snd", "#!AMR", "\x1A\x45\xDF\xA3"};
    for (const char *magic : kMagic) {
        if (stream.startsWith(magic))
            return true;
    }
    return stream.mid(4, 4) == "ftyp";
}

} // namespace

qint64 audioStreamStart(QIODevice &file)
{
    const qint64 size = file.size();
    qint64 position = 0;
    for (int tags = 0; tags < kMostTags; ++tags) {
        const QByteArray header = readAt(file, position, 10);
        if (header.size() < 10 || !header.startsWith("ID3"))
            return position;
        qint64 tagSize = 0;
        for (int i = 6; i < 10; ++i) {
            if (byteAt(header, i) & 0x80)
                return -1;
            tagSize = (tagSize << 7) | byteAt(header, i);
        }
        const bool footer = byteAt(header, 5) & 0x10;
        position += 10 + tagSize + (footer ? 10 : 0);
        if (position > size)
            return -1;
    }
    return -1;
}

AudioContainer sniffAudioContainer(QIODevice &file)
{
    static const auto &asfHeader =
        *new const QByteArray("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
    const qint64 size = file.size();
    const qint64 start = audioStreamStart(file);
    if (start < 0)
        return AudioContainer::Unknown;
    const QByteArray stream = readAt(file, start, kStreamHead);
    if (stream.startsWith("fLaC"))
        return AudioContainer::Flac;
    if (start == 0 && stream.mid(4, 4) == "ftyp")
        return AudioContainer::Mp4;
    if (start == 0 && stream.startsWith(asfHeader))
        return AudioContainer::Asf;
    if (!otherContainer(stream) && !stream.startsWith(asfHeader) && holdsMpegFrames(stream, size - start))
        return AudioContainer::Mp3;
    return AudioContainer::Unknown;
}

AudioContainer sniffAudioContainerAt(const QString &path)
{
    QFile file;
    return open_regular_file(path, &file) ? sniffAudioContainer(file) : AudioContainer::Unknown;
}

QString audioContainerName(AudioContainer container)
{
    switch (container) {
    case AudioContainer::Mp3:
        return QStringLiteral("MP3");
    case AudioContainer::Flac:
        return QStringLiteral("FLAC");
    case AudioContainer::Mp4:
        return QStringLiteral("MP4");
    case AudioContainer::Asf:
        return QStringLiteral("WMA");
    case AudioContainer::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}
