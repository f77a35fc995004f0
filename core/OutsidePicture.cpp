#include "core/OutsidePicture.h"

#include "core/ByteOrder.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QThreadPool>
#include <QVector>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <atomic>
#include <cstring>

namespace {

// The formats taken, as QImageReader names them after looking at the bytes.
const char *const kTakenFormats[] = {"png", "jpeg", "gif", "bmp", "ico", "webp"};

// An icon file is a small directory of pictures; a favicon is a few
// kilobytes. A larger one is refused rather than read for its check.
constexpr qint64 kMaxIconFileBytes = 4 * 1024 * 1024;

// A JPEG or GIF is read whole for its check (its coded data is walked to
// the end), and a PNG with text chunks is copied without them. A picture
// of the pixel limit is 10-20 MB at the best JPEG quality, 64 MiB as a PNG
// that does not compress at all; a larger one is refused.
constexpr qint64 kMaxWalkedBytes = 128 * 1024 * 1024;

// A PNG's chunks walked at most. Encoders cut the picture data into chunks
// of 8 KB or more (or a row each): a picture of the pixel limit takes a few
// thousand. A list longer than this is refused.
constexpr int kMaxPngChunks = 32768;

// The pixels a GIF frame's coded data may stand for past its own: one
// string of the code table (the longest is 4096 pixels). A decoder keeps
// expanding codes past the frame's end.
constexpr qint64 kGifSparePixels = 4096;
// After its end code, a frame's data is read on by Qt's decoder; after 4096
// bytes more, it takes codes from them again. Nothing real follows the end
// code but the block's last bits.
constexpr qint64 kMaxGifBytesPastEnd = 4000;

// Set once, at the application's end: queued work is dropped.
std::atomic<bool> droppingQueuedWork{false};

bool isTaken(const QByteArray &format)
{
    for (const char *taken : kTakenFormats) {
        if (format == taken)
            return true;
    }
    return false;
}

bool isWithinLimit(const QSize &size)
{
    return size.isValid() && size.width() > 0 && size.height() > 0
           && qint64(size.width()) * qint64(size.height()) <= OutsidePicture::kMaxPixels;
}

// The `length` bytes at `at` past `start`, fewer where the device ends.
QByteArray bytesAt(QIODevice *device, qint64 start, qint64 at, qint64 length)
{
    // Past the end there is nothing to read (and a buffer would log the
    // seek a picture's stated sizes asked for).
    if (start + at >= device->size() || !device->seek(start + at))
        return QByteArray();
    return device->read(length);
}

// The device's bytes from its position (kept) to its end, when there are
// no more than `cap`; `*ok` false otherwise.
QByteArray wholePicture(QIODevice *device, qint64 cap, bool *ok)
{
    const qint64 start = device->pos();
    const qint64 available = device->size() - start;
    *ok = available >= 0 && available <= cap;
    if (!*ok)
        return QByteArray();
    const QByteArray bytes = device->read(available);
    device->seek(start);
    *ok = bytes.size() == available;
    return bytes;
}

// What the walk of a PNG's chunk list found.
struct PngChunks
{
    bool ok = false;      // a chunk list that may be handed to the decoder
    QSize size;           // the size its header states
    bool hasText = false; // it carries text chunks
    // A chunk but the end chunk states more bytes than there are. The
    // decoder sets aside what some chunks state before it reads them (up
    // to 2 GiB), and fails on the missing bytes.
    bool truncated = false;
    int chunks = 0; // the chunk heads read
};

bool isPngText(const char *type)
{
    return memcmp(type, "tEXt", 4) == 0 || memcmp(type, "zTXt", 4) == 0 || memcmp(type, "iTXt", 4) == 0;
}

// A PNG's text chunks (tEXt, zTXt, iTXt) are of no use here, and the
// decoder inflates every compressed one in full as it reads the header and
// hands the text on in the picture: a few kilobytes stand for hundreds of
// megabytes. So the chunk list of the PNG at the device's position (kept)
// is walked, reading the chunks' heads only: the header (IHDR) must come
// first and state a size, no chunk may state more than 2^31 - 1 bytes, and
// the list may not run past `maxChunks`. With `withoutText` given and
// text chunks present, the PNG is written there without them: every other
// byte kept as it was (each kept chunk's CRC stays its own), whatever
// follows the end chunk as well.
PngChunks walkPng(QIODevice *device, QByteArray *withoutText = nullptr, int maxChunks = kMaxPngChunks)
{
    static const auto &kSignature = *new const QByteArray("\x89PNG\r\n\x1a\n", 8);
    PngChunks found;
    const qint64 start = device->pos();
    const qint64 available = device->size() - start;
    // The signature and a whole header chunk.
    if (available < 8 + 25 || bytesAt(device, start, 0, 8) != kSignature) {
        device->seek(start);
        return found;
    }
    // The spans of bytes kept, from the start.
    QVector<QPair<qint64, qint64>> kept{{0, 8}};
    qint64 at = 8;
    int chunks = 0;
    bool ok = true;
    while (at < available) {
        const QByteArray head = bytesAt(device, start, at, 8);
        if (head.size() < 8)
            break; // a truncated last chunk
        if (++chunks > maxChunks) {
            ok = false;
            break;
        }
        const qint64 length = bigEndianAt(head, 0, 4);
        const char *type = head.constData() + 4;
        if (length > 0x7fffffff) {
            ok = false;
            break;
        }
        if (chunks == 1) {
            const QByteArray header = bytesAt(device, start, at + 8, 8);
            if (memcmp(type, "IHDR", 4) != 0 || length != 13 || header.size() < 8) {
                ok = false;
                break;
            }
            const qint64 width = bigEndianAt(header, 0, 4);
            const qint64 height = bigEndianAt(header, 4, 4);
            if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff) {
                ok = false;
                break;
            }
            found.size = QSize(int(width), int(height));
        }
        const qint64 end = at + 12 + length;
        if (end > available) {
            // The end chunk cut in its CRC still decodes.
            found.truncated = memcmp(type, "IEND", 4) != 0;
            break;
        }
        if (isPngText(type)) {
            found.hasText = true;
        } else if (kept.last().first + kept.last().second == at) {
            kept.last().second += end - at;
        } else {
            kept.append({at, end - at});
        }
        at = end;
        if (memcmp(type, "IEND", 4) == 0)
            break;
    }
    if (ok && at < available)
        kept.append({at, available - at});
    if (ok && withoutText && found.hasText) {
        qint64 total = 0;
        for (const auto &span : kept)
            total += span.second;
        if (total > kMaxWalkedBytes) {
            device->seek(start);
            return found;
        }
        withoutText->clear();
        withoutText->reserve(int(total));
        for (const auto &span : kept) {
            const QByteArray piece = bytesAt(device, start, span.first, span.second);
            if (piece.size() != span.second) {
                ok = false;
                break;
            }
            withoutText->append(piece);
        }
    }
    device->seek(start);
    found.ok = ok;
    found.chunks = chunks;
    return found;
}

PngChunks walkPng(const QByteArray &bytes, QByteArray *withoutText = nullptr, int maxChunks = kMaxPngChunks)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return walkPng(&buffer, withoutText, maxChunks);
}

// Whether the JPEG's scans are no more than kMaxJpegScans. Its marker
// segments are walked as the decoder reads them: bytes before a marker
// skipped, and so are fill bytes (0xFF); a segment stating its length; a
// scan's coded data running to the next marker (0xFF followed by 0 is a
// coded 0xFF, by 0xD0-0xD7 a restart marker, inside the scan).
bool jpegScansWithinLimit(const QByteArray &jpeg)
{
    const qint64 size = jpeg.size();
    const char *data = jpeg.constData();
    const auto byte = [data](qint64 at) { return quint8(data[at]); };
    const auto nextFF = [data, size](qint64 from) {
        if (from >= size)
            return size;
        const void *found = memchr(data + from, 0xFF, size_t(size - from));
        return found ? qint64(static_cast<const char *>(found) - data) : size;
    };
    qint64 at = 2;
    int scans = 0;
    while (at < size) {
        at = nextFF(at);
        while (at < size && byte(at) == 0xFF)
            ++at;
        if (at >= size)
            break;
        const quint8 marker = byte(at++);
        if (marker == 0xD9)
            break; // the end of the picture
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // no segment
        if (at + 2 > size)
            break;
        const qint64 length = bigEndianAt(jpeg, at, 2);
        if (length < 2) {
            // The decoder takes an application segment, a comment or a
            // line count stating less than its own length word as empty
            // and reads on behind that word; any other segment stating so
            // stops it.
            const bool skipped = (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDC;
            if (!skipped)
                break;
            at += 2;
            continue;
        }
        at += length;
        if (marker != 0xDA)
            continue;
        if (++scans > OutsidePicture::kMaxJpegScans)
            return false;
        for (at = nextFF(at); at + 1 < size; at = nextFF(at)) {
            const quint8 next = byte(at + 1);
            if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7))
                break;
            at += next == 0xFF ? 1 : 2;
        }
    }
    return true;
}

// Whether a GIF frame's LZW data, from `*at` (its code size's byte) to its
// last sub-block (`*at` is left past it), stands for no more than `pixels`
// pixels and kGifSparePixels. The codes are followed as the decoder follows
// them, keeping only each table entry's length: what they stand for is
// counted without being expanded. Codes no encoder writes and that would
// point the decoder at stale entries of its table are refused: a first code
// (after a clear) that is no colour, a code past the next free entry.
bool gifCodesWithinFrame(const QByteArray &gif, qint64 *at, qint64 pixels)
{
    const qint64 size = gif.size();
    if (*at >= size)
        return true; // nothing to decode
    const int minimumSize = quint8(gif.at(int(*at)));
    ++*at;
    if (minimumSize > 11)
        return false;
    constexpr int kTableSize = 4096;
    const int clear = 1 << minimumSize;
    const int end = clear + 1;
    int codeSize = minimumSize + 1;
    int maxCodeSize = 2 * clear;
    int maxCode = clear + 2;
    bool needFirst = true;
    bool ended = false;
    int oldCode = 0;
    // The length of each entry from clear + 2 up to maxCode; every one of
    // them was made since the last clear.
    std::array<quint16, kTableSize> lengths;
    const auto lengthOf = [&](int code) { return code < clear + 2 ? 1 : int(lengths[size_t(code)]); };
    qint64 counted = 0;
    qint64 pastEnd = 0;
    quint32 accumulator = 0;
    int bits = 0;
    while (*at < size) {
        const qint64 blockSize = quint8(gif.at(int(*at)));
        ++*at;
        if (blockSize == 0)
            return true;
        const qint64 blockEnd = qMin(size, *at + blockSize);
        for (; *at < blockEnd; ++*at) {
            if (ended) {
                if (++pastEnd > kMaxGifBytesPastEnd)
                    return false;
                continue;
            }
            accumulator |= quint32(quint8(gif.at(int(*at)))) << bits;
            bits += 8;
            while (bits >= codeSize && !ended) {
                const int code = int(accumulator & ((1u << codeSize) - 1));
                accumulator >>= codeSize;
                bits -= codeSize;
                if (code == clear) {
                    codeSize = minimumSize + 1;
                    maxCodeSize = 2 * clear;
                    maxCode = clear + 2;
                    needFirst = true;
                } else if (code == end) {
                    ended = true;
                } else if (needFirst) {
                    if (code > end)
                        return false;
                    counted += 1;
                    oldCode = code;
                    needFirst = false;
                } else {
                    if (code > maxCode)
                        return false;
                    const int oldLength = lengthOf(oldCode);
                    counted += code == maxCode ? oldLength + 1 : lengthOf(code);
                    if (maxCode < kTableSize) {
                        lengths[size_t(maxCode)] = quint16(qMin(oldLength + 1, kTableSize));
                        ++maxCode;
                        if (maxCode >= maxCodeSize && maxCodeSize < kTableSize) {
                            maxCodeSize *= 2;
                            ++codeSize;
                        }
                    }
                    oldCode = code;
                }
                if (counted > pixels + kGifSparePixels)
                    return false;
            }
        }
    }
    return true;
}

// Whether every frame of the GIF lies on `screen` (the size it is decoded
// to) and its data stands for no more pixels than the frame holds. The
// decoder draws a frame past the screen clipped, yet expands all of its
// codes; and it expands codes past a frame's end alike. The blocks are
// walked as the decoder reads them, to the trailer, the end of the bytes or
// a block it stops at.
bool gifFramesWithinScreen(const QByteArray &gif, const QSize &screen)
{
    const qint64 size = gif.size();
    if (size < 13)
        return false;
    const auto colourTable = [](quint8 flags) { return (flags & 0x80) ? qint64(3) << ((flags & 7) + 1) : 0; };
    qint64 at = 13 + colourTable(quint8(gif.at(10)));
    while (at < size) {
        const quint8 introducer = quint8(gif.at(int(at++)));
        if (introducer == 0x21) { // an extension: its label, then sub-blocks
            if (at >= size)
                break;
            const quint8 label = quint8(gif.at(int(at++)));
            // A graphic control or application extension opens with a
            // block the decoder reads by its size alone: one of size 0
            // does not end the extension, the byte after it is the size of
            // the next block.
            if ((label == 0xF9 || label == 0xFF) && at < size)
                at += 1 + quint8(gif.at(int(at)));
            while (at < size) {
                const qint64 blockSize = quint8(gif.at(int(at++)));
                if (blockSize == 0)
                    break;
                at += blockSize;
            }
            continue;
        }
        if (introducer != 0x2c || at + 9 > size)
            break; // the trailer, or a block the decoder stops at
        const qint64 left = littleEndianAt(gif, at, 2);
        const qint64 top = littleEndianAt(gif, at + 2, 2);
        const qint64 width = littleEndianAt(gif, at + 4, 2);
        const qint64 height = littleEndianAt(gif, at + 6, 2);
        const quint8 flags = quint8(gif.at(int(at + 8)));
        at += 9 + colourTable(flags);
        if (left + width > screen.width() || top + height > screen.height())
            return false;
        if (!gifCodesWithinFrame(gif, &at, width * height))
            return false;
    }
    return true;
}

// An icon file's directory states each picture's size in a byte or two, but
// a picture stored as PNG is decoded at the size its own header states,
// which the directory does not show. Every PNG inside must state a size
// within the limit, and its chunk list must walk. The directory: a 6-byte
// head whose last two bytes count the entries, then 16 bytes per entry, the
// picture's length and offset in its last eight, both within the icon.
// Entries may name the same bytes: each span is walked once, and all of the
// icon's PNGs together may not run past kMaxPngChunks, what one PNG may
// hold. With `toDecode`
// given, what the decoder is to read in place of the device is written
// there, when it must not read the device: with the first entry (the one
// decoded) a PNG with text chunks, the icon holding that entry alone, its
// PNG without them; with the icon not at the device's start, the icon's
// bytes (the decoder finds a PNG entry at its offset from the device's
// start, not from the icon's).
bool iconPicturesWithinLimit(QIODevice *device, QByteArray *toDecode = nullptr)
{
    const qint64 available = device->size() - device->pos();
    if (available <= 0 || available > kMaxIconFileBytes)
        return false;
    const QByteArray bytes = device->peek(available);
    const qint64 size = bytes.size();
    if (size < 6)
        return false;
    const qint64 count = littleEndianAt(bytes, 4, 2);
    if (6 + count * 16 > size)
        return false;
    QSet<QPair<qint64, qint64>> walked;
    int chunksLeft = kMaxPngChunks;
    for (qint64 entry = 0; entry < count; ++entry) {
        const qint64 at = 6 + entry * 16;
        const qint64 length = littleEndianAt(bytes, at + 8, 4);
        const qint64 offset = littleEndianAt(bytes, at + 12, 4);
        // Where the offset cannot be sought, the decoder reads the picture
        // from wherever the device stands (behind the entry it just read).
        if (offset >= size)
            return false;
        const qint64 end = qMin(size, offset + length);
        const QByteArray picture = QByteArray::fromRawData(bytes.constData() + offset, int(end - offset));
        if (!picture.startsWith("\x89PNG"))
            continue;
        // The decoder sets aside the length a PNG's entry states (up to
        // 2 GiB) before it reads what there is.
        if (offset + length > size)
            return false;
        if (walked.contains({offset, end}))
            continue; // the same PNG, found as it was
        walked.insert({offset, end});
        QByteArray withoutText;
        const PngChunks png = walkPng(picture, entry == 0 ? &withoutText : nullptr, chunksLeft);
        if (!png.ok || !isWithinLimit(png.size))
            return false;
        chunksLeft -= png.chunks;
        // The first picture is the one decoded.
        if (toDecode && entry == 0 && png.truncated)
            return false;
        if (toDecode && !withoutText.isEmpty()) {
            QByteArray icon = bytes.left(6) + bytes.mid(int(at), 16) + withoutText;
            icon[4] = 1; // one entry
            icon[5] = 0;
            const quint32 newLength = quint32(withoutText.size());
            for (int i = 0; i < 4; ++i) {
                icon[6 + 8 + i] = char((newLength >> (8 * i)) & 0xff);
                icon[6 + 12 + i] = char((22u >> (8 * i)) & 0xff);
            }
            *toDecode = icon;
        }
    }
    if (toDecode && toDecode->isEmpty() && device->pos() != 0)
        *toDecode = bytes;
    return true;
}

// A GIF is decoded onto its logical screen, whose width and height its
// header states in the four bytes after the signature, while Qt's reader
// states the size of the first picture drawn on it (up to its far edges).
// The decoder takes each side of the screen, or of the picture's extent
// where the screen's is 0: the size it decodes to.
QSize gifDecodedSize(QIODevice *device, const QSize &stated)
{
    const QByteArray head = device->peek(10);
    if (head.size() < 10 || !head.startsWith("GIF8"))
        return QSize();
    const int width = int(littleEndianAt(head, 6, 2));
    const int height = int(littleEndianAt(head, 8, 2));
    return QSize(width > 0 ? width : stated.width(), height > 0 ? height : stated.height());
}

// What is known of a picture before it is decoded.
struct Inspected
{
    QByteArray format; // empty when refused
    QSize size;        // the size it decodes to
    // What the decoder reads in place of the picture's bytes, when some of
    // them are left out (a PNG's text chunks) or it would read the device
    // otherwise than the walk did (an icon not at the device's start);
    // empty otherwise.
    QByteArray cleaned;
};

// The format and size of the picture at the device's position (kept), when
// it is taken and what it holds may be decoded; with `clean`, also what the
// decoder is to read instead of its bytes.
Inspected inspect(QIODevice *device, bool clean)
{
    if (!device || !device->isOpen() || !device->isReadable() || device->isSequential())
        return Inspected();
    const qint64 start = device->pos();
    const QByteArray format = QImageReader::imageFormat(device);
    device->seek(start);
    if (!isTaken(format))
        return Inspected();
    Inspected found;
    if (format == "png") {
        // Its header is read here: the decoder reads the text chunks along.
        const PngChunks png = walkPng(device, clean ? &found.cleaned : nullptr);
        if (!png.ok || !isWithinLimit(png.size) || (clean && png.truncated))
            return Inspected();
        found.size = png.size;
    } else {
        if (format == "ico") {
            const bool within = iconPicturesWithinLimit(device, clean ? &found.cleaned : nullptr);
            device->seek(start);
            if (!within)
                return Inspected();
        }
        {
            QImageReader reader(device, format);
            reader.setAutoDetectImageFormat(false);
            found.size = reader.size();
        }
        device->seek(start);
        if (format == "gif" && found.size.isValid())
            found.size = gifDecodedSize(device, found.size);
        if (!isWithinLimit(found.size))
            return Inspected();
        // The work of decoding these is bound by their structure, not by
        // their pixels alone.
        if (format == "jpeg" || format == "gif") {
            bool ok = false;
            const QByteArray bytes = wholePicture(device, kMaxWalkedBytes, &ok);
            if (!ok)
                return Inspected();
            const bool bounded = format == "jpeg" ? jpegScansWithinLimit(bytes)
                                                  : gifFramesWithinScreen(bytes, found.size);
            if (!bounded)
                return Inspected();
        }
    }
    found.format = format;
    return found;
}

// The size a picture of `size` is decoded at to be shown at `shownAt`.
QSize shownSize(const QSize &size, const QSize &shownAt, OutsidePicture::Fit fit)
{
    if (!shownAt.isValid() || shownAt.isEmpty())
        return size;
    QSize target = size;
    switch (fit) {
    case OutsidePicture::Fit::Within:
        if (size.width() > shownAt.width() || size.height() > shownAt.height())
            target = size.scaled(shownAt, Qt::KeepAspectRatio);
        break;
    case OutsidePicture::Fit::Covering:
        if (size.width() > shownAt.width() && size.height() > shownAt.height())
            target = size.scaled(shownAt, Qt::KeepAspectRatioByExpanding);
        break;
    case OutsidePicture::Fit::Exactly:
        target = shownAt;
        break;
    }
    // A picture of one extreme side keeps a pixel of the other.
    return target.expandedTo(QSize(1, 1));
}

} // namespace

QSize OutsidePicture::acceptedSize(const QString &path, QByteArray *format)
{
    if (!QFileInfo(path).isFile())
        return QSize();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QSize();
    return acceptedSize(&file, format);
}

QSize OutsidePicture::acceptedSize(QIODevice *device, QByteArray *format)
{
    const Inspected picture = inspect(device, false);
    if (picture.format.isEmpty())
        return QSize();
    if (format)
        *format = picture.format;
    return picture.size;
}

QImage OutsidePicture::read(const QString &path, const QSize &shownAt, Fit fit)
{
    if (!QFileInfo(path).isFile())
        return QImage();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    return read(&file, shownAt, fit);
}

QImage OutsidePicture::read(QIODevice *device, const QSize &shownAt, Fit fit)
{
    if (droppingQueuedWork.load())
        return QImage();
    Inspected picture = inspect(device, true);
    if (picture.format.isEmpty())
        return QImage();
    const QSize stated = picture.size;
    if (fit == Fit::Exactly && shownAt.isValid() && !shownAt.isEmpty() && !isWithinLimit(shownAt))
        return QImage();

    QBuffer cleaned(&picture.cleaned);
    QIODevice *source = device;
    if (!picture.cleaned.isEmpty()) {
        if (!cleaned.open(QIODevice::ReadOnly))
            return QImage();
        source = &cleaned;
    }
    QImageReader reader(source, picture.format);
    reader.setAutoDetectImageFormat(false);
    const QSize target = shownSize(stated, shownAt, fit);
    if (target != stated)
        reader.setScaledSize(target);
    QImage image;
    if (!reader.read(&image))
        return QImage();
    // Should a decoder still make more than its picture stated, nothing
    // past the limit is kept, and nothing larger than asked for is handed
    // on.
    if (!isWithinLimit(image.size()))
        return QImage();
    const QSize wanted = shownSize(image.size(), shownAt, fit);
    if (wanted != image.size())
        image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage OutsidePicture::fromData(const QByteArray &bytes, const QSize &shownAt, Fit fit)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    return read(&buffer, shownAt, fit);
}

void OutsidePicture::readLater(const QString &path, const QSize &shownAt, QObject *context,
                               std::function<void(const QImage &)> done, Fit fit)
{
    later(context, [path, shownAt, fit] { return read(path, shownAt, fit); }, std::move(done));
}

void OutsidePicture::later(QObject *context, std::function<QImage()> work, std::function<void(const QImage &)> done)
{
    Q_ASSERT(context);
    // The watcher is the context's child: with the context gone, nothing
    // is handed over; the decoding itself runs to its end. Work still
    // queued at the application's end does not run.
    auto *watcher = new QFutureWatcher<QImage>(context);
    QObject::connect(watcher, &QFutureWatcher<QImage>::finished, watcher, [watcher, done = std::move(done)] {
        const QImage image = watcher->result();
        watcher->deleteLater();
        if (done)
            done(image);
    });
    watcher->setFuture(QtConcurrent::run(pool(), [work = std::move(work)] {
        return work && !droppingQueuedWork.load() ? work() : QImage();
    }));
}

void OutsidePicture::dropQueuedWork()
{
    droppingQueuedWork.store(true);
}

bool OutsidePicture::endWork(int waitMs)
{
    dropQueuedWork();
    // Once its work is done the pool joins its thread.
    return pool()->waitForDone(waitMs);
}

QThreadPool *OutsidePicture::pool()
{
    // Made on first use and never destroyed: the application's end joins
    // its thread (endWork()), and a decoding that outlives that wait finds
    // its pool all the same.
    static QThreadPool *const threads = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(1);
        return made;
    }();
    return threads;
}
