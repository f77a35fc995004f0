#pragma once

#include <QByteArray>
#include <QPair>
#include <QtEndian>

// Songs whose tags hold more items than any tagger writes, each item a few
// bytes: made from a real song (AudioFixture's bytes), the sound kept, the
// tags replaced or joined by the crowd. Each returns an empty array where
// the song does not have the layout it expects.
namespace crowded_tags {

inline QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray littleEndian(quint64 value, int length)
{
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i, value >>= 8)
        bytes[i] = char(value & 0xff);
    return bytes;
}

// An ID3v2.3 tag of `frames` frames of the id `id` no reader knows, each
// holding one byte.
inline QByteArray id3v2Tag(int frames, const QByteArray &id = "ZZZ1")
{
    const QByteArray frame = id + bigEndian32(1) + QByteArray(2, '\0') + 'x';
    const qint64 size = qint64(frames) * frame.size();
    QByteArray tag("ID3\x03\x00\x00", 6);
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.append(char((size >> shift) & 0x7f));
    tag.reserve(int(10 + size));
    for (int i = 0; i < frames; ++i)
        tag.append(frame);
    return tag;
}

// An ID3v2.3 tag of `chapters` chapters (CHAP frames, as podcasts hold
// them) among which `frames` frames of the id `id` no reader knows are
// shared out, each holding one byte, inside the chapters.
inline QByteArray id3v2ChapterTag(int frames, int chapters, const QByteArray &id = "ZZZ1")
{
    const QByteArray frame = id + bigEndian32(1) + QByteArray(2, '\0') + 'x';
    QByteArray body;
    body.reserve(int(qint64(frames) * frame.size() + qint64(chapters) * 40));
    for (int chapter = 0; chapter < chapters; ++chapter) {
        const int inside = frames / chapters + (chapter < frames % chapters ? 1 : 0);
        // Its element id, start and end times, then start and end offsets
        // (none).
        const QByteArray head = "ch" + QByteArray::number(chapter) + '\0' + bigEndian32(quint32(chapter) * 1000)
            + bigEndian32(quint32(chapter + 1) * 1000) + QByteArray(8, '\xff');
        body += "CHAP" + bigEndian32(quint32(head.size() + qint64(inside) * frame.size())) + QByteArray(2, '\0')
            + head;
        for (int i = 0; i < inside; ++i)
            body.append(frame);
    }
    QByteArray tag("ID3\x03\x00\x00", 6);
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.append(char((body.size() >> shift) & 0x7f));
    return tag + body;
}

// The MP3 `song` with its ID3v2 tags (if any) replaced by `tag`.
inline QByteArray mp3WithTag(const QByteArray &song, const QByteArray &tag)
{
    int audio = 0;
    while (song.mid(audio, 3) == "ID3" && song.size() >= audio + 10) {
        quint32 size = 0;
        for (int i = 6; i < 10; ++i)
            size = (size << 7) | quint8(song.at(audio + i));
        audio += 10 + int(size) + ((quint8(song.at(audio + 5)) & 0x10) ? 10 : 0);
    }
    if (audio > song.size())
        return QByteArray();
    return tag + song.mid(audio);
}

// The MP3 `song` with its ID3v2 tags (if any) replaced by id3v2Tag(frames).
inline QByteArray mp3(const QByteArray &song, int frames)
{
    return mp3WithTag(song, id3v2Tag(frames));
}

// A Vorbis comment block's body counting `count` fields, each `field`.
inline QByteArray vorbisComment(quint32 count, const QByteArray &field)
{
    QByteArray body = littleEndian(4, 4) + "test" + littleEndian(count, 4);
    const QByteArray stored = littleEndian(quint64(field.size()), 4) + field;
    body.reserve(int(body.size() + qint64(count) * stored.size()));
    for (quint32 i = 0; i < count; ++i)
        body.append(stored);
    return body;
}

// The FLAC `song` (starting with "fLaC") with its comment and padding
// blocks replaced by one comment block of `count` fields, each `field`
// (empty fields take four bytes each, their length).
inline QByteArray flac(const QByteArray &song, quint32 count, const QByteArray &field)
{
    if (!song.startsWith("fLaC"))
        return QByteArray();
    QByteArray head("fLaC");
    int at = 4;
    bool last = false;
    while (!last) {
        if (song.size() < at + 4)
            return QByteArray();
        const int type = quint8(song.at(at)) & 0x7f;
        last = quint8(song.at(at)) & 0x80;
        const int size = int(qFromBigEndian<quint32>(song.constData() + at) & 0xffffff);
        if (type != 1 && type != 4)
            head += char(type) + song.mid(at + 1, 3 + size);
        at += 4 + size;
    }
    const QByteArray comment = vorbisComment(count, field);
    if (comment.size() > 0xffffff)
        return QByteArray();
    return head + char(0x84) + bigEndian32(quint32(comment.size())).mid(1) + comment + song.mid(at);
}

// The offset and size of the first atom of `type` among those from `start`
// to `end` of `file` (32-bit sizes, as ffmpeg writes them); -1 when none.
inline QPair<int, int> mp4Child(const QByteArray &file, int start, int end, const QByteArray &type)
{
    for (int at = start; at + 8 <= end;) {
        const int size = int(qFromBigEndian<quint32>(file.constData() + at));
        if (size < 8 || size > end - at)
            break;
        if (file.mid(at + 4, 4) == type)
            return {at, size};
        at += size;
    }
    return {-1, 0};
}

// The M4A `song` (its movie behind its media, as ffmpeg writes it, and an
// item list in it) with `items` more items of eight bytes, a type no reader
// knows and no data, at the end of its item list.
inline QByteArray m4a(const QByteArray &song, int items)
{
    const QPair<int, int> moov = mp4Child(song, 0, song.size(), "moov");
    const QPair<int, int> mdat = mp4Child(song, 0, song.size(), "mdat");
    if (moov.first < 0 || mdat.first < 0 || moov.first < mdat.first)
        return QByteArray();
    const QPair<int, int> udta = mp4Child(song, moov.first + 8, moov.first + moov.second, "udta");
    if (udta.first < 0)
        return QByteArray();
    const QPair<int, int> meta = mp4Child(song, udta.first + 8, udta.first + udta.second, "meta");
    if (meta.first < 0)
        return QByteArray();
    const QPair<int, int> ilst = mp4Child(song, meta.first + 12, meta.first + meta.second, "ilst");
    if (ilst.first < 0)
        return QByteArray();
    QByteArray crowd;
    crowd.reserve(items * 8);
    const QByteArray item = bigEndian32(8) + "zzz1";
    for (int i = 0; i < items; ++i)
        crowd.append(item);
    QByteArray file = song;
    file.insert(ilst.first + ilst.second, crowd);
    for (const QPair<int, int> &atom : {moov, udta, meta, ilst})
        qToBigEndian(quint32(atom.second + crowd.size()), file.data() + atom.first);
    return file;
}

// The WMA `song` with `objects` more extended content descriptions in its
// header, each stating and holding 65,535 descriptors of an empty text
// value named "A".
inline QByteArray wma(const QByteArray &song, int objects)
{
    static const QByteArray header("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
    static const QByteArray extended("\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50", 16);
    if (!song.startsWith(header) || song.size() < 30)
        return QByteArray();
    const int count = 0xffff;
    QByteArray descriptors;
    const QByteArray descriptor = littleEndian(4, 2) + QByteArray("A\0\0\0", 4) + littleEndian(0, 2)
        + littleEndian(0, 2);
    descriptors.reserve(count * descriptor.size());
    for (int i = 0; i < count; ++i)
        descriptors.append(descriptor);
    const QByteArray object = extended + littleEndian(quint64(24 + 2 + descriptors.size()), 8)
        + littleEndian(count, 2) + descriptors;
    QByteArray file = song;
    for (int i = 0; i < objects; ++i)
        file.insert(30, object);
    const quint64 size = qFromLittleEndian<quint64>(song.constData() + 16) + quint64(objects) * object.size();
    const quint32 counted = qFromLittleEndian<quint32>(song.constData() + 24) + quint32(objects);
    file.replace(16, 8, littleEndian(size, 8));
    file.replace(24, 4, littleEndian(counted, 4));
    return file;
}

} // namespace crowded_tags
