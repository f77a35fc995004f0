#include "tests/support/HostilePictures.h"

#include "core/ByteOrder.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

#include <zlib.h>

namespace {

// GIF LZW codes written a bit at a time (lowest bits first), with the
// decoder's code size as it follows them.
struct LzwCodes
{
    int minimumSize = 2;
    int clear = 4;
    int codeSize = 3;
    int maxCode = 6;
    int maxCodeSize = 8;
    bool needFirst = true;
    quint32 accumulator = 0;
    int bits = 0;
    QByteArray data;
};

void putCode(LzwCodes &codes, int code)
{
    codes.accumulator |= quint32(code) << codes.bits;
    codes.bits += codes.codeSize;
    while (codes.bits >= 8) {
        codes.data.append(char(codes.accumulator & 0xff));
        codes.accumulator >>= 8;
        codes.bits -= 8;
    }
    if (code == codes.clear) {
        codes.codeSize = codes.minimumSize + 1;
        codes.maxCode = codes.clear + 2;
        codes.maxCodeSize = 2 * codes.clear;
        codes.needFirst = true;
    } else if (codes.needFirst) {
        codes.needFirst = false;
    } else if (codes.maxCode < 4096) {
        ++codes.maxCode;
        if (codes.maxCode >= codes.maxCodeSize && codes.maxCodeSize < 4096) {
            codes.maxCodeSize *= 2;
            ++codes.codeSize;
        }
    }
}

void appendLittleEndian(QByteArray &bytes, int value)
{
    bytes.append(char(value & 0xff));
    bytes.append(char((value >> 8) & 0xff));
}

} // namespace

QImage HostilePictures::detailed(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xff, (y * 3) & 0xff, ((x ^ y) * 5) & 0xff));
    }
    return image;
}

void HostilePictures::appendPngChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    const quint32 length = qToBigEndian<quint32>(quint32(data.size()));
    const quint32 crc = qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))));
    png.append(reinterpret_cast<const char *>(&length), 4);
    png.append(typed);
    png.append(reinterpret_cast<const char *>(&crc), 4);
}

QByteArray HostilePictures::pngWithText(const QByteArray &png, int count, qint64 inflatedBytes)
{
    // qCompress: a zlib stream behind four bytes of length.
    const QByteArray text = QByteArray("Comment", 7) + QByteArray(2, '\0')
                            + qCompress(QByteArray(int(inflatedBytes), 'a'), 9).mid(4);
    const int afterHeader = 8 + 25;
    QByteArray chunks;
    for (int i = 0; i < count; ++i)
        appendPngChunk(chunks, "zTXt", text);
    return png.left(afterHeader) + chunks + png.mid(afterHeader);
}

QByteArray HostilePictures::progressiveJpeg(const QSize &size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(detailed(size));
    return bytes;
}

QByteArray HostilePictures::jpegWithScans(const QByteArray &jpeg, int count, const QByteArray &before)
{
    const int end = jpeg.lastIndexOf("\xff\xd9");
    if (end < 0 || count <= 0)
        return jpeg;
    // The size and first component's id, from the progressive frame header:
    // FF C2, length, precision, height, width, components, the first's id.
    int blocksWide = 0;
    int blocksHigh = 0;
    char component = 1;
    for (int at = 2; at + 10 < jpeg.size() && quint8(jpeg.at(at)) == 0xff;) {
        if (quint8(jpeg.at(at + 1)) == 0xc2) {
            blocksHigh = (int(bigEndianAt(jpeg, at + 5, 2)) + 7) / 8;
            blocksWide = (int(bigEndianAt(jpeg, at + 7, 2)) + 7) / 8;
            component = jpeg.at(at + 10);
            break;
        }
        at += 2 + int(bigEndianAt(jpeg, at + 2, 2));
    }
    if (blocksWide == 0)
        return jpeg;
    // AC table 0: one code, "0", for 0xE0 (a run of 2^14 blocks and 14 bits
    // more: 32767 with all of them set).
    QByteArray table("\xff\xc4\x00\x14\x10\x01", 6);
    table.append(QByteArray(15, '\0'));
    table.append('\xe0');
    QByteArray bits;
    for (qint64 run = 0; run < qint64(blocksWide) * blocksHigh; run += 32767)
        bits.append("0" "11111111111111");
    while (bits.size() % 8)
        bits.append('1');
    // Start of scan: that component, its tables 0, the AC band 1-63, no
    // successive approximation; then the coded runs (a coded 0xFF is
    // followed by 0).
    QByteArray scan("\xff\xda\x00\x08\x01", 5);
    scan.append(component);
    scan.append("\x00\x01\x3f\x00", 4);
    for (int at = 0; at < bits.size(); at += 8) {
        const char byte = char(bits.mid(at, 8).toUInt(nullptr, 2));
        scan.append(byte);
        if (quint8(byte) == 0xff)
            scan.append('\0');
    }
    return jpeg.left(end) + before + table + scan.repeated(count) + jpeg.mid(end);
}

int HostilePictures::jpegScans(const QByteArray &jpeg)
{
    // Coded data holds 0xFF only before 0 or a restart marker.
    return jpeg.count(QByteArray("\xff\xda", 2));
}

QByteArray HostilePictures::gif(const QSize &screen, const QSize &frame, qint64 pixels, int frames)
{
    QByteArray gif("GIF89a");
    appendLittleEndian(gif, screen.width());
    appendLittleEndian(gif, screen.height());
    gif.append("\x80\x00\x00", 3);             // two colours, background 0
    gif.append("\x00\x00\x00\xff\xff\xff", 6); // black, white
    for (int f = 0; f < frames; ++f) {
        // A graphic control extension: 10 ms a frame.
        gif.append("\x21\xf9\x04\x00\x01\x00\x00\x00", 8);
        gif.append(char(0x2c));
        appendLittleEndian(gif, 0);
        appendLittleEndian(gif, 0);
        appendLittleEndian(gif, frame.width());
        appendLittleEndian(gif, frame.height());
        gif.append(char(0));
        // Runs of colour f % 2: a literal, then each string one longer
        // than the last, until the table is full or the pixels run out;
        // then a clear.
        LzwCodes codes;
        gif.append(char(codes.minimumSize));
        const int colour = f % 2;
        qint64 left = pixels;
        while (left > 0) {
            putCode(codes, codes.clear);
            putCode(codes, colour);
            --left;
            for (int length = 2; left >= length && codes.maxCode < 4096; ++length) {
                putCode(codes, codes.maxCode);
                left -= length;
            }
        }
        putCode(codes, codes.clear + 1);
        if (codes.bits > 0)
            codes.data.append(char(codes.accumulator & 0xff));
        for (int at = 0; at < codes.data.size(); at += 255) {
            const QByteArray block = codes.data.mid(at, 255);
            gif.append(char(block.size()));
            gif.append(block);
        }
        gif.append(char(0));
    }
    gif.append(char(0x3b));
    return gif;
}

QByteArray HostilePictures::gifBehindDecoy(const QByteArray &gif, quint8 label)
{
    // The head: the signature, the screen, two colours.
    const int head = 6 + 7 + 6;
    const QSize screen(int(littleEndianAt(gif, 6, 2)), int(littleEndianAt(gif, 8, 2)));
    // A frame of a pixel and the trailer, without the head and the graphic
    // control extension of gif()'s. Its first byte, the image separator
    // (44), is the size of the block that holds the rest.
    QByteArray decoy = HostilePictures::gif(screen, QSize(1, 1), 1).mid(head + 8);
    Q_ASSERT(decoy.at(0) == 0x2c && decoy.size() <= 1 + 0x2c);
    decoy.append(QByteArray(1 + 0x2c - decoy.size(), '\0'));
    QByteArray bytes = gif.left(head);
    bytes.append(char(0x21));
    bytes.append(char(label));
    bytes.append(char(0)); // the first block: nothing
    bytes.append(decoy);   // the next block
    bytes.append(char(0)); // the extension's end
    return bytes + gif.mid(head);
}

QByteArray HostilePictures::icon(const QByteArray &data, const QVector<QPair<quint32, quint32>> &entries)
{
    QByteArray icon;
    appendLittleEndian(icon, 0); // reserved
    appendLittleEndian(icon, 1); // an icon
    appendLittleEndian(icon, entries.size());
    const quint32 dataAt = quint32(6 + 16 * entries.size());
    for (const auto &entry : entries) {
        icon.append("\x10\x10\x00\x00", 4); // 16 x 16, no palette
        appendLittleEndian(icon, 1);         // planes
        appendLittleEndian(icon, 32);        // bits per pixel
        for (const quint32 value : {entry.second, dataAt + entry.first}) {
            appendLittleEndian(icon, int(value & 0xffff));
            appendLittleEndian(icon, int(value >> 16));
        }
    }
    return icon + data;
}
