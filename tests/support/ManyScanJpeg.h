#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QSize>

// A progressive JPEG of `size` (a gradient) with `extraScans` more scans
// behind its own, each a few dozen bytes: a Huffman table of one code (a run
// of 32767 empty blocks) and, per scan, the AC coefficients of the first
// component with just such runs. Every scan makes a decoder visit every
// block of the picture, so the work grows with the scans while the bytes
// hardly do. With no extra scans it is the ordinary picture of that size.
inline QByteArray manyScanJpeg(const QSize &size, int extraScans)
{
    QImage picture(size, QImage::Format_RGB32);
    {
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, size.width(), size.height());
        gradient.setColorAt(0, Qt::red);
        gradient.setColorAt(1, Qt::blue);
        painter.fillRect(picture.rect(), gradient);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.setQuality(60);
    if (!writer.write(picture))
        return QByteArray();
    QByteArray jpeg = buffer.data();
    if (extraScans <= 0 || !jpeg.endsWith("\xFF\xD9"))
        return jpeg;

    // The first component's id, from the progressive frame header.
    char component = 1;
    for (int at = 2; at + 10 < jpeg.size() && quint8(jpeg.at(at)) == 0xFF;) {
        if (quint8(jpeg.at(at + 1)) == 0xC2) {
            component = jpeg.at(at + 10);
            break;
        }
        at += 2 + (quint8(jpeg.at(at + 2)) << 8 | quint8(jpeg.at(at + 3)));
    }
    const qint64 blocks = qint64((size.width() + 7) / 8) * ((size.height() + 7) / 8);
    // AC table 0: one code, "0", for 0xE0 (a run of 2^14 blocks and 14 bits
    // more: 32767 with all of them set).
    QByteArray tail("\xFF\xC4\x00\x14\x10\x01", 6);
    tail.append(QByteArray(15, '\0'));
    tail.append('\xE0');
    QByteArray bits;
    for (qint64 run = 0; run < blocks; run += 32767)
        bits.append("0" "11111111111111");
    while (bits.size() % 8)
        bits.append('1');
    QByteArray data;
    for (int at = 0; at < bits.size(); at += 8) {
        const char byte = char(bits.mid(at, 8).toUInt(nullptr, 2));
        data.append(byte);
        if (quint8(byte) == 0xFF)
            data.append('\0');
    }
    QByteArray scan("\xFF\xDA\x00\x08\x01", 5);
    scan.append(component);
    scan.append("\x00\x01\x3F\x00", 4);
    scan.append(data);
    for (int i = 0; i < extraScans; ++i)
        tail.append(scan);
    jpeg.chop(2);
    return jpeg + tail + QByteArray("\xFF\xD9", 2);
}
