#pragma once

#include <QByteArray>
#include <QPoint>
#include <QSize>

// A GIF of a few dozen bytes: a logical screen of `screen` with one black
// pixel drawn at `at`. A decoder holds the whole screen (or, for a screen of
// 0 x 0, everything up to the pixel): 12000 x 12000 is 549 MB.
inline QByteArray largeGif(const QSize &screen = QSize(12000, 12000), const QPoint &at = QPoint(0, 0))
{
    QByteArray gif("GIF89a");
    const auto littleEndian = [&gif](int value) {
        gif.append(char(value & 0xff));
        gif.append(char((value >> 8) & 0xff));
    };
    littleEndian(screen.width());
    littleEndian(screen.height());
    gif.append("\x80\x00\x00", 3);             // two colours, background 0
    gif.append("\x00\x00\x00\xff\xff\xff", 6); // black, white
    gif.append(char(0x2c));                    // a picture of 1 x 1 at `at`
    littleEndian(at.x());
    littleEndian(at.y());
    littleEndian(1);
    littleEndian(1);
    gif.append(char(0));
    gif.append("\x02\x02\x44\x01\x00\x3b", 6); // its data, the end
    return gif;
}
