#pragma once

#include <QByteArray>
#include <QSize>

// A PNG of one colour (black, 8-bit RGB) stating a large size while its
// bytes stay small: a 12000 x 12000 picture is about 420 KB, and 549 MB once
// a decoder holds it whole (four bytes a pixel). Made at test time a row at
// a time, never held whole in memory; each kind is made once per process.
//
// Interlaced (Adam7), the picture cannot be decoded a row at a time: Qt
// decodes it whole even when asked for a smaller size.
class LargePng
{
public:
    enum Layout { Progressive, Interlaced };

    static QByteArray bytes(const QSize &size = QSize(12000, 12000), Layout layout = Progressive);
    // The same bytes written to `path`; false when they cannot be.
    static bool writeTo(const QString &path, const QSize &size = QSize(12000, 12000), Layout layout = Progressive);
};
