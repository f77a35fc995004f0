/*
 * Wraps the movie atom of an MP4 byte array in a deflated form, and runs ffmpeg to put a movie
 * ahead of its media. fromMp4() walks the top-level atoms to the first "moov", has deflated()
 * compress it together with the extra zeros, and nests the result with atom(). Bytes before and
 * behind the movie are carried over untouched.
 */
#include "tests/support/CompressedMovie.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QtEndian>

#include <zlib.h>

namespace {

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The size counts its own four bytes and the four of the type, so an empty body gives 8.
QByteArray atom(const QByteArray &type, const QByteArray &body)
{
    return be32(quint32(body.size() + 8)) + type + body;
}

// `data`, then `zeros` zero bytes, deflated a piece at a time.
QByteArray deflated(const QByteArray &data, qint64 zeros)
{
    // One block of zeros is fed again and again, so a huge `zeros` is never held in memory at
    // once.
    const QByteArray nothing(1 << 20, '\0');
    QByteArray out(1 << 16, '\0');
    QByteArray compressed;
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        return QByteArray();
    const auto feed = [&](const QByteArray &piece, qint64 size, bool last) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.constData()));
        stream.avail_in = uInt(size);
        // A completely filled buffer may mean that deflate() has more to give, so it is called
        // until some room is left.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(out.constData(), out.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    };
    // Z_FINISH may only go with the very last piece: the data itself when no zeros follow,
    // otherwise the last block of them. 1,500,000 zeros go in as 1,048,576 and then 451,424.
    feed(data, data.size(), zeros == 0);
    for (qint64 left = zeros; left > 0;) {
        const qint64 piece = qMin<qint64>(left, nothing.size());
        left -= piece;
        feed(nothing, piece, left == 0);
    }
    deflateEnd(&stream);
    return compressed;
}

} // namespace

QByteArray CompressedMovie::fromMp4(const QByteArray &mp4, qint64 zeros)
{
    int movie = -1;
    int size = 0;
    for (int at = 0; at + 8 <= mp4.size();) {
        const quint32 length = qFromBigEndian<quint32>(mp4.constData() + at);
        // A length under 8 cannot cover the atom's own header, and a length of 0 would keep the
        // walk on the same spot for ever.
        if (length < 8 || length > quint32(mp4.size() - at))
            return QByteArray();
        if (mp4.mid(at + 4, 4) == "moov") {
            movie = at;
            size = int(length);
            break;
        }
        at += int(length);
    }
    const qint64 inflated = size + zeros;
    // The inflated size has to fit the 32-bit field at the start of "cmvd".
    if (movie < 0 || inflated > 0xFFFFFFFFll)
        return QByteArray();
    const QByteArray compressed = deflated(mp4.mid(movie, size), zeros);
    QByteArray body = atom("cmov", atom("dcom", "zlib") + atom("cmvd", be32(quint32(inflated)) + compressed));
    // The new "moov" must be as long as the old one. With a movie of 1000 bytes and a "cmov" of
    // 600, room is 392: a "free" header of 8 and 384 zeros.
    if (movie + size < mp4.size()) {
        const int room = size - 8 - body.size();
        if (room < 8)
            return QByteArray();
        body += atom("free", QByteArray(room - 8, '\0'));
    }
    return mp4.left(movie) + atom("moov", body) + mp4.mid(movie + size);
}

bool CompressedMovie::withMovieInFront(const QString &from, const QString &to)
{
    QProcess ffmpeg;
    ffmpeg.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
                  QStringLiteral("-i"), from, QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-c"),
                  QStringLiteral("copy"), QStringLiteral("-movflags"), QStringLiteral("+faststart"),
                  QStringLiteral("-f"), QStringLiteral("ipod"), to});
    // The exit code only means something after a normal exit, so both are checked. A start that
    // fails or a wait of over four minutes also gives false.
    return ffmpeg.waitForFinished(240000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}
