#pragma once

#include <QByteArray>
#include <QImage>
#include <QPair>
#include <QSize>
#include <QVector>

// Pictures whose bytes are few and their size small, made to cost a decoder
// far more than that: text chunks that inflate to megabytes, scans by the
// thousand, coded data that stands for more pixels than its frame. Made at
// test time; each also has its ordinary form, to compare against.
class HostilePictures
{
public:
    // A picture with detail (colours that change from pixel to pixel), so
    // that its encodings carry data in every part: the ordinary picture
    // beside a hostile one.
    static QImage detailed(const QSize &size);

    // One chunk of `type` holding `data`, with its length and CRC, appended
    // to `png`.
    static void appendPngChunk(QByteArray &png, const char *type, const QByteArray &data);

    // `png` (a whole PNG) with `count` zTXt chunks right after its header,
    // each inflating to `inflatedBytes` bytes of text.
    static QByteArray pngWithText(const QByteArray &png, int count, qint64 inflatedBytes);

    // The detailed picture of `size` as Qt's writer makes a progressive
    // JPEG of it: the ordinary picture beside one of many scans.
    static QByteArray progressiveJpeg(const QSize &size);

    // `jpeg` (a progressive JPEG) with `count` scans more before its end
    // marker, each a few dozen bytes: behind a Huffman table of one code (a
    // run of 32767 empty blocks), a pass over the first component's AC
    // coefficients made of just such runs. Each scan is well formed and
    // makes a decoder (Qt's and FFmpeg's alike) visit every block of the
    // picture, so the work grows with the scans while the bytes hardly do.
    // With `before` given, that segment comes first, ahead of the table.
    static QByteArray jpegWithScans(const QByteArray &jpeg, int count, const QByteArray &before = QByteArray());
    // The scans (start-of-scan markers) of a well-formed JPEG.
    static int jpegScans(const QByteArray &jpeg);

    // A GIF of one colour: a logical screen of `screen` and `frames` frames
    // of `frame` at 0, 0, each one's LZW data standing for `pixels` pixels
    // (runs of the longest strings the code table makes). With `pixels` the
    // frame's own count, an ordinary picture.
    static QByteArray gif(const QSize &screen, const QSize &frame, qint64 pixels, int frames = 1);
    // `gif` (one of gif()'s) with an extension of `label` (0xF9, a graphic
    // control, or 0xFF, an application extension) in front of its frames,
    // whose first block states a size of 0. The block after it holds a
    // decoy: a frame of a pixel and the trailer. Where the size 0
    // is taken for the extension's end, the decoy is all there is; the
    // decoder skips that block and decodes the frames behind it.
    static QByteArray gifBehindDecoy(const QByteArray &gif, quint8 label);

    // An icon file whose entries name spans of `data` (each an offset into
    // it and a length), all stated 16 x 16 at 32 bits; `data` follows the
    // directory.
    static QByteArray icon(const QByteArray &data, const QVector<QPair<quint32, quint32>> &entries);
};
