#pragma once

#include <QByteArray>

#include <zlib.h>

// ID3v2 bytes as the tests make and read them, the plain way.

// The size of the ID3v2 tags at the start of an MP3 file, read the plain
// way: each tag's header, body (padding included) and footer, tags back to
// back.
inline int id3v2Size(const QByteArray &file)
{
    int position = 0;
    while (file.mid(position, 3) == "ID3") {
        quint32 size = 0;
        for (int i = 6; i < 10; ++i)
            size = (size << 7) | quint8(file.at(position + i));
        position += 10 + int(size) + ((quint8(file.at(position + 5)) & 0x10) ? 10 : 0);
    }
    return position;
}

// Unsynchronisation: a zero byte after every 0xFF that a byte of 0xE0 or
// more, or a zero byte, follows (or that ends the data).
inline QByteArray unsynchronised(const QByteArray &data)
{
    QByteArray out;
    for (int i = 0; i < data.size(); ++i) {
        out.append(data.at(i));
        if (quint8(data.at(i)) == 0xFF
            && (i + 1 == data.size() || quint8(data.at(i + 1)) >= 0xE0 || data.at(i + 1) == '\0'))
            out.append('\0');
    }
    return out;
}

// A zlib stream of `prefix` and `zeros` bytes of `fill` (zero bytes unless
// given) behind it, made a piece at a time: a quarter of a gigabyte of zeros
// takes a quarter of a megabyte.
inline QByteArray deflated(const QByteArray &prefix, qint64 zeros, char fill = '\0')
{
    z_stream stream{};
    if (deflateInit(&stream, 9) != Z_OK)
        return QByteArray();
    QByteArray out;
    QByteArray buffer(1 << 20, '\0');
    const QByteArray piece(1 << 20, fill);
    const auto feed = [&](const QByteArray &in, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        stream.avail_in = uInt(in.size());
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, flush);
            out.append(buffer.constData(), buffer.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    };
    feed(prefix, Z_NO_FLUSH);
    for (qint64 left = zeros; left > 0; left -= piece.size())
        feed(piece.left(int(qMin<qint64>(left, piece.size()))), Z_NO_FLUSH);
    feed(QByteArray(), Z_FINISH);
    deflateEnd(&stream);
    return out;
}

// A frame of `version` (3 or 4) stored compressed, `stream` its zlib stream
// of `inflatedSize` bytes: ID3v2.4 with the compression and data length
// indicator flags and the inflated size synchsafe, ID3v2.3 with the
// compression flag and the size as a plain number.
inline QByteArray compressedFrame(int version, const char *id, quint32 inflatedSize, const QByteArray &stream)
{
    const auto size4 = [](quint32 value, bool synchSafe) {
        QByteArray bytes(4, '\0');
        for (int i = 3; i >= 0; --i) {
            bytes[i] = char(synchSafe ? (value & 0x7f) : (value & 0xff));
            value >>= synchSafe ? 7 : 8;
        }
        return bytes;
    };
    const QByteArray body = size4(inflatedSize, version == 4) + stream;
    return QByteArray(id, 4) + size4(quint32(body.size()), version == 4)
        + (version == 4 ? QByteArray::fromHex("0009") : QByteArray::fromHex("0080")) + body;
}

// A frame of `version` (3 or 4) without flags, its size synchsafe in
// ID3v2.4 and a plain number in ID3v2.3.
inline QByteArray id3v2Frame(int version, const char *id, const QByteArray &body)
{
    QByteArray size(4, '\0');
    for (int i = 3, value = body.size(); i >= 0; --i, value >>= (version == 4 ? 7 : 8))
        size[i] = char(value & (version == 4 ? 0x7f : 0xff));
    return QByteArray(id, 4) + size + QByteArray(2, '\0') + body;
}

// A text frame's body in Latin-1.
inline QByteArray latin1Text(const QByteArray &text)
{
    return QByteArray(1, '\0') + text;
}

// A tag of `version` whose body (extended header, frames, padding) is `body`.
inline QByteArray id3v2Tag(int version, int flags, const QByteArray &body)
{
    QByteArray size(4, '\0');
    for (int i = 3, value = body.size(); i >= 0; --i, value >>= 7)
        size[i] = char(value & 0x7f);
    return QByteArray("ID3") + char(version) + '\0' + char(flags) + size + body;
}

// The picture of a podcast's chapter `number`: a JPEG's first bytes, then
// `size` bytes in all of a sequence of its own, 0xFF bytes (false syncs)
// among them.
inline QByteArray chapterPicture(int number, int size)
{
    QByteArray picture = QByteArray::fromHex("ffd8ffe000104a464946");
    quint32 state = 2166136261u ^ quint32(number);
    while (picture.size() < size) {
        state = state * 1664525u + 1013904223u;
        picture.append(char(state >> 24));
    }
    return picture;
}

// A podcast's ID3v2.4 tag as a tagger that unsynchronises stores it: a
// title, then `chapters` chapters ("c1", "c2", ...), each with a title
// ("Chapter N") and a picture of `pictureSize` bytes (chapterPicture).
// Unsynchronised by each chapter's own flag, its frames inside stored as
// they are; or by the tag's flag, which TagLib applies to every frame,
// those inside the chapters again: each of them unsynchronised, then each
// chapter's bytes as a whole.
inline QByteArray unsynchronisedPodcastTag(int chapters, int pictureSize, bool byTagFlag)
{
    const auto frame = [](const char *id, const QByteArray &body, int flags) {
        QByteArray size(4, '\0');
        for (int i = 3, value = body.size(); i >= 0; --i, value >>= 7)
            size[i] = char(value & 0x7f);
        return QByteArray(id, 4) + size + '\0' + char(flags) + body;
    };
    const auto stored = [byTagFlag](const QByteArray &body) { return byTagFlag ? unsynchronised(body) : body; };
    QByteArray frames = frame("TIT2", stored(latin1Text("Podcast")), 0);
    for (int i = 1; i <= chapters; ++i) {
        QByteArray fields = "c" + QByteArray::number(i) + '\0';
        for (const quint32 time : {quint32(i - 1) * 60000u, quint32(i) * 60000u})
            fields += char(time >> 24) + QByteArray(1, char(time >> 16)) + char(time >> 8) + char(time);
        fields += QByteArray(8, '\xff'); // no byte offsets
        const QByteArray picture =
            QByteArray(1, '\0') + "image/jpeg" + '\0' + '\x03' + '\0' + chapterPicture(i, pictureSize);
        const QByteArray inside = frame("TIT2", stored(latin1Text("Chapter " + QByteArray::number(i))), 0)
            + frame("APIC", stored(picture), 0);
        frames += frame("CHAP", unsynchronised(fields + inside), byTagFlag ? 0 : 0x02);
    }
    return id3v2Tag(4, byTagFlag ? 0x80 : 0, frames + QByteArray(64, '\0'));
}
