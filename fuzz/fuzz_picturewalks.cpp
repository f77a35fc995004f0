// The picture walks against the decoders they guard. The same bytes go
// through OutsidePicture (its walk, then Qt's decoder on what it takes) and
// through the decoders' own reading of them, and the target stops where a
// decoder does more than its walk accounted for:
// - a JPEG taken whose scans, as libjpeg itself reads them (the library
//   Qt's JPEG reader runs), are more than the walk allows;
// - an icon taken holding a PNG, found where Qt's icon reader finds it,
//   that states more pixels than the limit;
// - a GIF taken with a frame that Qt's decoder, reading its blocks as it
//   does, finds past the screen or whose codes it expands past the frame;
// - a picture taken whose reading costs more CPU time than an ordinary
//   picture of the size it states does, many times over (a GIF's codes
//   standing for more pixels than its frames, bytes read again and again),
//   or a refused one whose walk alone costs more than a fifth of a second.
#include "core/ByteOrder.h"
#include "core/OutsidePicture.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/ThreadCpuTime.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// What any picture may cost, and what each of its pixels may cost on top,
// as so many times an ordinary picture's pixel.
constexpr double kAnyPictureMs = 200;
constexpr double kOrdinaryTimes = 10;

// The CPU time an ordinary picture costs a pixel, the dearest of the
// formats; measured at the start, under the same sanitizers.
double ordinaryPixelMs = 0;

struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegFails(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors *>(info->err)->jump, 1);
}

void jpegSaysNothing(j_common_ptr, int) {}

// The scans libjpeg reads of `bytes` before their end or its error, each a
// pass over the picture's coefficients, as Qt's reader has it read them.
int libjpegScans(const QByteArray &bytes)
{
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFails;
    errors.manager.emit_message = jpegSaysNothing;
    volatile int scans = 0;
    jpeg_create_decompress(&info);
    if (setjmp(errors.jump) == 0) {
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()),
                     static_cast<unsigned long>(bytes.size()));
        // The segments Qt's reader keeps: comments, APP1 and APP2.
        jpeg_save_markers(&info, JPEG_COM, 0xffff);
        jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);
        jpeg_save_markers(&info, JPEG_APP0 + 2, 0xffff);
        if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
            scans = 1;
            info.buffered_image = TRUE;
            jpeg_start_decompress(&info);
            for (;;) {
                const int read = jpeg_consume_input(&info);
                if (read == JPEG_REACHED_SOS)
                    scans = scans + 1;
                else if (read == JPEG_REACHED_EOI || read == JPEG_SUSPENDED)
                    break;
            }
        }
    }
    jpeg_destroy_decompress(&info);
    return scans;
}

// Whether every PNG of the icon, as Qt's icon reader finds them, states a
// size within the limit: the directory's count at 4, 16 bytes an entry
// from 6, each entry's length at 8 and offset at 12 from the start of the
// bytes, a PNG known by its 8-byte signature there. Its size is what its
// header chunk, which must come first, states (as the PNG reader, which
// would inflate its text chunks along, is not asked).
bool iconPngsWithinLimit(const QByteArray &icon)
{
    static const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
    if (icon.size() < 6)
        return true;
    const qint64 count = littleEndianAt(icon, 4, 2);
    for (qint64 entry = 0; entry < count && 6 + 16 * (entry + 1) <= icon.size(); ++entry) {
        const qint64 length = littleEndianAt(icon, 6 + 16 * entry + 8, 4);
        const qint64 offset = littleEndianAt(icon, 6 + 16 * entry + 12, 4);
        if (offset >= icon.size() || icon.mid(int(offset), 8) != kSignature)
            continue;
        const QByteArray png = icon.mid(int(offset), int(qMin<qint64>(length, icon.size() - offset)));
        if (png.size() < 24 || png.mid(12, 4) != "IHDR")
            continue; // the reader fails on it
        const qint64 width = bigEndianAt(png, 16, 4);
        const qint64 height = bigEndianAt(png, 20, 4);
        if (width * height > OutsidePicture::kMaxPixels)
            return false;
    }
    return true;
}

// Whether Qt's GIF decoder, reading `gif` as its own state machine does
// (a byte at a time, to the trailer or a byte it stops at), finds every
// frame on its screen and expands no more pixels from a frame's codes than
// the frame holds and one string of the code table: what the walk bounds.
// The extensions are read as the decoder reads them: a graphic control or
// application extension's first block by its size alone, every other block
// up to one of size 0.
bool qtGifFramesWithinWalk(const QByteArray &gif)
{
    enum State {
        Header, ScreenDescriptor, ColourMap, Introducer, ImageDescriptor, LzwSize, DataSize, Data, Label, FirstBlock,
        SkipSize, Skip,
    };
    constexpr int kTableSize = 4096;
    constexpr qint64 kSparePixels = 4096;
    State state = Header;
    State afterMap = Introducer;
    int count = 0;
    int expected = 0;
    quint8 hold[16] = {};
    int screenWidth = 0;
    int screenHeight = 0;
    bool screenSet = false;
    qint64 mapBytes = 0;
    // The frame's codes.
    qint64 pixels = 0;
    qint64 expanded = 0;
    qint64 pastEnd = 0;
    bool ended = false;
    int lzwSize = 0, clear = 0, codeSize = 0, maxCode = 0, maxCodeSize = 0, firstCode = 0, oldCode = 0;
    bool needFirst = true;
    quint32 accumulator = 0;
    int bits = 0;
    static quint16 prefix[kTableSize];
    std::fill(prefix, prefix + kTableSize, quint16(0));
    for (const char c : gif) {
        const quint8 ch = quint8(c);
        switch (state) {
        case Header:
            if (++count == 6) {
                state = ScreenDescriptor;
                count = 0;
            }
            break;
        case ScreenDescriptor:
            hold[count++] = ch;
            if (count == 7) {
                screenWidth = hold[0] | hold[1] << 8;
                screenHeight = hold[2] | hold[3] << 8;
                mapBytes = (hold[4] & 0x80) ? 3 * (2 << (hold[4] & 7)) : 0;
                count = 0;
                afterMap = Introducer;
                state = mapBytes ? ColourMap : Introducer;
            }
            break;
        case ColourMap:
            if (++count == mapBytes) {
                count = 0;
                state = afterMap;
            }
            break;
        case Introducer:
            if (ch == 0x2c) {
                state = ImageDescriptor;
                count = 0;
            } else if (ch == 0x21) {
                state = Label;
            } else {
                return true; // the trailer, or a byte it stops at
            }
            break;
        case ImageDescriptor:
            hold[count++] = ch;
            if (count == 9) {
                const int left = hold[0] | hold[1] << 8;
                const int top = hold[2] | hold[3] << 8;
                const int width = hold[4] | hold[5] << 8;
                const int height = hold[6] | hold[7] << 8;
                if (!screenSet) {
                    if (screenWidth <= 0)
                        screenWidth = left + width;
                    if (screenHeight <= 0)
                        screenHeight = top + height;
                    screenSet = true;
                }
                if (left + width > screenWidth || top + height > screenHeight)
                    return false;
                pixels = qint64(width) * height;
                expanded = 0;
                pastEnd = 0;
                ended = false;
                needFirst = true;
                accumulator = 0;
                bits = 0;
                firstCode = oldCode = 0;
                mapBytes = (hold[8] & 0x80) ? 3 * (2 << (hold[8] & 7)) : 0;
                count = 0;
                afterMap = LzwSize;
                state = mapBytes ? ColourMap : LzwSize;
            }
            break;
        case LzwSize:
            lzwSize = ch;
            if (lzwSize > 12)
                return true; // the decoder stops
            clear = 1 << lzwSize;
            codeSize = lzwSize + 1;
            maxCodeSize = 2 * clear;
            maxCode = clear + 2;
            state = DataSize;
            break;
        case DataSize:
            expected = ch;
            count = 0;
            state = expected ? Data : Introducer;
            break;
        case Data:
            if (ended) {
                // After 4096 bytes more, the decoder takes codes again.
                if (++pastEnd > 4096 - 8)
                    return false;
            } else {
                accumulator |= quint32(ch) << bits;
                bits += 8;
                while (bits >= codeSize && !ended) {
                    int code = int(accumulator & ((1u << codeSize) - 1));
                    bits -= codeSize;
                    accumulator >>= codeSize;
                    if (code == clear) {
                        if (!needFirst) {
                            codeSize = lzwSize + 1;
                            maxCodeSize = 2 * clear;
                            maxCode = clear + 2;
                        }
                        needFirst = true;
                    } else if (code == clear + 1) {
                        ended = true;
                    } else if (needFirst) {
                        firstCode = oldCode = code;
                        needFirst = false;
                        ++expanded;
                    } else {
                        const int incode = code;
                        qint64 length = 0;
                        if (code >= maxCode) {
                            ++length;
                            code = oldCode;
                        }
                        while (code >= clear + 2) {
                            if (code >= maxCode || code == prefix[code] || length >= 2 * kTableSize)
                                return true; // the decoder stops
                            ++length;
                            code = prefix[code];
                        }
                        ++length;
                        firstCode = code;
                        if (maxCode < kTableSize) {
                            prefix[maxCode] = quint16(oldCode);
                            ++maxCode;
                            if (maxCode >= maxCodeSize && maxCodeSize < kTableSize) {
                                maxCodeSize *= 2;
                                ++codeSize;
                            }
                        }
                        oldCode = incode;
                        expanded += length;
                    }
                    if (expanded > pixels + kSparePixels)
                        return false;
                }
            }
            if (++count == expected) {
                count = 0;
                state = DataSize;
            }
            break;
        case Label:
            count = 0;
            state = (ch == 0xf9 || ch == 0xff) ? FirstBlock : SkipSize;
            break;
        case FirstBlock:
            if (count == 0)
                hold[0] = ch;
            if (++count == hold[0] + 1) {
                count = 0;
                state = SkipSize;
            }
            break;
        case SkipSize:
            expected = ch;
            count = 0;
            state = expected ? Skip : Introducer;
            break;
        case Skip:
            if (++count == expected)
                state = SkipSize;
            break;
        }
    }
    return true;
}

QByteArray written(const QImage &image, const char *format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

double readingMs(const QByteArray &bytes)
{
    const double start = threadCpuMs();
    OutsidePicture::fromData(bytes);
    return threadCpuMs() - start;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The image plug-ins (GIF, ICO, JPEG) are found through the application.
    static QCoreApplication application(*argc, *argv);
    // The decoders' complaints about broken pictures, by the thousand.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QSize size(1024, 1024);
    const QImage detailed = HostilePictures::detailed(size);
    const QByteArray ordinary[] = {
        written(detailed, "png"),
        written(detailed, "jpeg"),
        written(detailed, "jpeg", true),
        written(detailed, "bmp"),
        HostilePictures::gif(size, size, qint64(size.width()) * size.height()),
    };
    for (const QByteArray &bytes : ordinary) {
        double times[3];
        for (double &time : times)
            time = readingMs(bytes);
        std::sort(times, times + 3);
        ordinaryPixelMs = qMax(ordinaryPixelMs, times[1] / (size.width() * size.height()));
    }
    std::fprintf(stderr, "an ordinary picture's pixel: %.1f ns\n", ordinaryPixelMs * 1e6);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);

    QByteArray format;
    QSize accepted;
    // The CPU time of the check and the reading; a cost past the bound is
    // measured again, so that a stall of the machine's (a page fault that
    // waited) is not taken for the picture's.
    const auto reading = [&] {
        const double start = threadCpuMs();
        buffer.seek(0);
        accepted = OutsidePicture::acceptedSize(&buffer, &format);
        OutsidePicture::fromData(bytes);
        return threadCpuMs() - start;
    };
    double spent = reading();
    const auto boundOf = [&] {
        const double pixels = accepted.isValid() ? double(accepted.width()) * accepted.height() : 0;
        return kAnyPictureMs + kOrdinaryTimes * ordinaryPixelMs * pixels;
    };
    if (spent > boundOf())
        spent = qMin(spent, reading());
    if (spent > boundOf()) {
        std::fprintf(stderr, "%s of %dx%d %s: %.0f ms, more than %.0f ms\n", format.constData(), accepted.width(),
                     accepted.height(), accepted.isValid() ? "taken" : "refused", spent, boundOf());
        __builtin_trap();
    }
    if (!accepted.isValid())
        return 0;
    if (format == "jpeg") {
        const int scans = libjpegScans(bytes);
        if (scans > OutsidePicture::kMaxJpegScans) {
            std::fprintf(stderr, "a JPEG taken of %d scans\n", scans);
            __builtin_trap();
        }
    }
    if (format == "gif" && !qtGifFramesWithinWalk(bytes)) {
        std::fprintf(stderr, "a GIF taken whose frames the decoder finds past the walk's bounds\n");
        __builtin_trap();
    }
    if (format == "ico" && !iconPngsWithinLimit(bytes)) {
        std::fprintf(stderr, "an icon taken holding a PNG past the limit\n");
        __builtin_trap();
    }
    return 0;
}
