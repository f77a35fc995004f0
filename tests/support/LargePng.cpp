#include "tests/support/LargePng.h"
#include "tests/support/HostilePictures.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QtEndian>

#include <zlib.h>

namespace {

// The bytes of the picture's rows before compression: a filter byte (0)
// and three bytes a pixel for every row of every pass, all zero for black.
qint64 rawBytes(const QSize &size, LargePng::Layout layout)
{
    const qint64 width = size.width();
    const qint64 height = size.height();
    if (layout == LargePng::Progressive)
        return height * (1 + 3 * width);
    // Adam7: the seven passes' first column, column step, first row and row
    // step.
    const int passes[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                              {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
    qint64 total = 0;
    for (const auto &pass : passes) {
        const qint64 columns = (width - pass[0] + pass[1] - 1) / pass[1];
        const qint64 rows = (height - pass[2] + pass[3] - 1) / pass[3];
        if (columns > 0 && rows > 0)
            total += rows * (1 + 3 * columns);
    }
    return total;
}

QByteArray make(const QSize &size, LargePng::Layout layout)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    const quint32 width = qToBigEndian<quint32>(quint32(size.width()));
    const quint32 height = qToBigEndian<quint32>(quint32(size.height()));
    memcpy(header.data(), &width, 4);
    memcpy(header.data() + 4, &height, 4);
    header[8] = 8; // bits per sample
    header[9] = 2; // RGB
    header[12] = layout == LargePng::Interlaced ? 1 : 0;
    HostilePictures::appendPngChunk(png, "IHDR", header);

    // Every row: filter type 0, then black pixels; all zero bytes, handed to
    // the compressor a piece at a time.
    const QByteArray zeros(64 * 1024, '\0');
    QByteArray compressed;
    QByteArray out(64 * 1024, '\0');
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    for (qint64 left = rawBytes(size, layout); left > 0;) {
        const qint64 piece = qMin<qint64>(left, zeros.size());
        left -= piece;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        stream.avail_in = uInt(piece);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            compressed.append(out.constData(), out.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    HostilePictures::appendPngChunk(png, "IDAT", compressed);
    HostilePictures::appendPngChunk(png, "IEND", QByteArray());
    return png;
}

} // namespace

QByteArray LargePng::bytes(const QSize &size, Layout layout)
{
    static QMutex mutex;
    static QHash<QString, QByteArray> made;
    QMutexLocker lock(&mutex);
    const QString key = QStringLiteral("%1x%2:%3").arg(size.width()).arg(size.height()).arg(int(layout));
    auto found = made.constFind(key);
    if (found == made.constEnd())
        found = made.insert(key, make(size, layout));
    return found.value();
}

bool LargePng::writeTo(const QString &path, const QSize &size, Layout layout)
{
    const QByteArray png = bytes(size, layout);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(png) == png.size();
}
