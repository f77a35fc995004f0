/*
 * Makes songs that put cover art, tags or sample counts where a reader may not expect them, or
 * state far more data than they store. Each builder starts from an ordinary song written to a
 * temporary folder by ffmpeg or AudioFixture, splits it into boxes, pages or elements, and joins
 * those again with some parts changed. Lengths, sequence numbers and checksums are worked out anew
 * on the way, so the inner parts have to be finished before the outer ones. A builder that fails
 * returns empty bytes, and the public write methods turn those into a warning and false.
 */
#include "tests/support/HostileSongs.h"

#include "core/ByteOrder.h"
#include "tests/core/TestFiles.h"
#include "tests/support/AudioFixture.h"
#include "tests/tags/Id3v2TestBytes.h"

#include <QDebug>
#include <QFile>
#include <QTemporaryDir>
#include <QVector>

#include <functional>

#include <apetag.h>
#include <mpegfile.h>

namespace {

// No bytes are a song that could not be made.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    // The emptiness check comes first, so a failed builder leaves whatever is at `path` as it was.
    return !bytes.isEmpty() && writeWholeFile(path, bytes);
}

// A second of a sine tone in `codec`, written by ffmpeg in `format`.
bool tone(const QString &path, const QString &codec, const QString &format)
{
    return AudioFixture::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("sine=frequency=440:sample_rate=22050:duration=1"),
                                    QStringLiteral("-c:a"), codec, QStringLiteral("-f"), format, path});
}

// Looks at the first four bytes alone. Callers label whatever is not a PNG as a JPEG, an empty
// picture included.
bool isPng(const QByteArray &picture)
{
    return picture.startsWith("\x89PNG");
}

// --- MP4 boxes -------------------------------------------------------------

QByteArray box(const char *type, const QByteArray &payload)
{
    // The stated size counts the 8 bytes of size and type as well: a payload of 4 bytes gives 12.
    // `type` has to hold at least four characters, since exactly four are read.
    return bigEndianBytes(quint32(8 + payload.size())) + QByteArray(type, 4) + payload;
}

// The four zero bytes are version 0 and no flags, which a full box carries ahead of its payload.
QByteArray fullBox(const char *type, const QByteArray &payload)
{
    return box(type, QByteArray(4, '\0') + payload);
}

// A box's place in the bytes it was found in. `at` and `size` take in the 8-byte head, so the
// payload runs from at + 8 to at + size; the positions mean nothing in other bytes.
struct Box
{
    int at = 0;
    int size = 0;
    QByteArray type;
};

// The boxes from `from` to `to` (32-bit sizes only); empty when they do not
// tile that span.
QVector<Box> boxes(const QByteArray &bytes, int from, int to)
{
    QVector<Box> found;
    for (int at = from; at < to;) {
        // Too few bytes for a head discards the boxes found so far too, so a caller gets the whole
        // span or nothing.
        if (to - at < 8)
            return {};
        const int size = int(bigEndianAt(bytes, at, 4));
        // Refusing sizes below 8 also keeps the loop moving, and turns away the format's special
        // sizes 0 (to the end) and 1 (a 64-bit size follows).
        if (size < 8 || size > to - at)
            return {};
        found.append({at, size, bytes.mid(at + 4, 4)});
        at += size;
    }
    return found;
}

// The first number in the data box tells the picture's format, 14 for PNG and 13 for JPEG; the
// second is the locale, left at 0.
QByteArray coverItem(const QByteArray &picture)
{
    return box("covr", box("data", bigEndianBytes(isPng(picture) ? 14 : 13) + bigEndianBytes(0) + picture));
}

QByteArray metaWithCover(const QByteArray &picture)
{
    // The handler type "mdir" marks the box as iTunes-style metadata. Of the nine zeros, eight
    // fill the rest of the reserved field that "appl" begins, and the last is an empty name.
    const QByteArray handler = fullBox("hdlr", bigEndianBytes(0) + "mdir" + "appl" + QByteArray(9, '\0'));
    return fullBox("meta", handler + box("ilst", coverItem(picture)));
}

// The song `m4a` (its movie box last, as ffmpeg writes it) with its movie
// box made anew by `rebuild` from the boxes in it (its user data left
// out): no chunk offset moves.
QByteArray withMovie(const QByteArray &m4a, const std::function<QByteArray(const QByteArray &, const QVector<Box> &)> &rebuild)
{
    const QVector<Box> top = boxes(m4a, 0, m4a.size());
    // A movie box ahead of the audio would push it along when its length changes, and the chunk
    // offsets would point at the wrong bytes, so only a file that ends with its movie is taken.
    if (top.isEmpty() || top.last().type != "moov")
        return QByteArray();
    const Box movie = top.last();
    QVector<Box> children = boxes(m4a, movie.at + 8, movie.at + movie.size);
    // Takes out the user data ffmpeg may have written, so that what `rebuild` adds is the movie's
    // one such box.
    children.erase(std::remove_if(children.begin(), children.end(), [](const Box &child) { return child.type == "udta"; }),
                   children.end());
    if (children.isEmpty())
        return QByteArray();
    const QByteArray movieBox = rebuild(m4a, children);
    return movieBox.isEmpty() ? QByteArray() : m4a.left(movie.at) + movieBox;
}

QByteArray boxBytes(const QByteArray &bytes, const Box &child)
{
    return bytes.mid(child.at, child.size);
}

// `userData` is a complete box, head included, or empty for a movie without any; it goes behind
// the children, which keep their order.
QByteArray movieWith(const QByteArray &m4a, const QVector<Box> &children, const QByteArray &userData)
{
    QByteArray payload;
    for (const Box &child : children)
        payload += boxBytes(m4a, child);
    return box("moov", payload + userData);
}

QByteArray id3WithPicture(const QByteArray &picture)
{
    // An APIC frame's fields in order: text encoding 0, the MIME type and its end, picture type 3
    // (front cover), an empty description, then the picture.
    const QByteArray body = QByteArray(1, '\0') + (isPng(picture) ? "image/png" : "image/jpeg") + '\0' + '\x03' + '\0'
        + picture;
    QByteArray size(4, '\0');
    // ID3v2.4 sizes hold 7 bits a byte, lowest bits last. A body of 300 bytes gives 44 in the last
    // byte and 300 >> 7 = 2 before it: 00 00 02 2C.
    for (int i = 3, value = body.size(); i >= 0; --i, value >>= 7)
        size[i] = char(value & 0x7f);
    // The two zero bytes behind the size are the frame's flags.
    return id3v2Tag(4, 0, "APIC" + size + QByteArray(2, '\0') + body);
}

QByteArray compressedMovie(const QByteArray &movie, qint64 zerosBehind)
{
    // The zeros are wrapped in a box of their own, so that the inflated bytes still tile into
    // boxes. With `zerosBehind` at 0 there is no such box.
    const QByteArray zerosHead = zerosBehind > 0 ? bigEndianBytes(quint32(8 + zerosBehind)) + "free" : QByteArray();
    // The size stated in cmvd covers all that inflates: a movie of 1000 bytes with 1000000 zeros
    // gives 1000 + 8 + 1000000 = 1001008.
    const qint64 inflated = movie.size() + zerosHead.size() + zerosBehind;
    const QByteArray stream = deflated(movie + zerosHead, zerosBehind);
    // The size field has 32 bits. A zero count too large for the free box's size, cast above, also
    // takes `inflated` past this limit, so a wrapped size does not get out.
    if (stream.isEmpty() || inflated > 0xffffffffLL)
        return QByteArray();
    return box("moov", box("cmov", box("dcom", "zlib") + box("cmvd", bigEndianBytes(quint32(inflated)) + stream)));
}

QByteArray m4aBase()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("base.m4a"));
    // The bytes are read while `folder` still exists; its destructor removes the file on return.
    return folder.isValid() && AudioFixture(AudioFixture::M4a).seconds(1.0).writeTo(path) ? readWholeFile(path)
                                                                                          : QByteArray();
}

// Builds the MP4 shapes from one base song, differing in what the movie box becomes. A base that
// could not be made comes through withMovie() as empty bytes. `zerosBehind` matters to the
// compressed movie alone.
QByteArray mp4Shape(HostileSongs::Shape shape, const QByteArray &picture, qint64 zerosBehind = 0)
{
    const QByteArray m4a = m4aBase();
    return withMovie(m4a, [&](const QByteArray &bytes, const QVector<Box> &children) -> QByteArray {
        switch (shape) {
        case HostileSongs::Mp4UserDataCover:
            return movieWith(bytes, children, box("udta", coverItem(picture)));
        // Each letter of the language is its code less 0x60, in 5 bits: u, n, d are 21, 14, 4, and
        // 21 * 1024 + 14 * 32 + 4 = 0x55C4.
        case HostileSongs::Mp4Id3Tag:
            // Language "und" packed in 15 bits, then the tag.
            return movieWith(bytes, children, box("udta", fullBox("ID32", QByteArray("\x55\xC4", 2) + id3WithPicture(picture))));
        case HostileSongs::Mp4CompressedMovie:
            // An empty picture gives a movie without user data, which is how
            // writeCompressedMovieBomb() calls this.
            return compressedMovie(movieWith(bytes, children, picture.isEmpty() ? QByteArray() : box("udta", metaWithCover(picture))),
                                   zerosBehind);
        case HostileSongs::Mp4TrackCover: {
            QByteArray payload;
            bool done = false;
            for (const Box &child : children) {
                if (child.type == "trak" && !done) {
                    // The track's old head is skipped and box() writes a new one, because the
                    // added user data makes the track longer.
                    payload += box("trak", bytes.mid(child.at + 8, child.size - 8) + box("udta", metaWithCover(picture)));
                    done = true;
                } else {
                    payload += boxBytes(bytes, child);
                }
            }
            // A movie without a track would carry no cover, so it counts as a failure.
            return done ? box("moov", payload) : QByteArray();
        }
        default:
            return QByteArray();
        }
    });
}

// The box `container` (at its place in `bytes`) made anew with each child
// given to `rebuild`, which returns its new bytes (empty to leave it out).
QByteArray rebuildBox(const QByteArray &bytes, const Box &container,
                      const std::function<QByteArray(const Box &)> &rebuild)
{
    // Children are rebuilt before the container's head is written, so a change deep inside
    // corrects the sizes of the boxes around it as the calls return. Children that do not tile the
    // container leave it with an empty payload.
    QByteArray payload;
    for (const Box &child : boxes(bytes, container.at + 8, container.at + container.size))
        payload += rebuild(child);
    return box(container.type.constData(), payload);
}

// The base M4A with its one track's sample tables made anew from `samples`
// samples of `sampleBytes` bytes in one chunk, or in one chunk a sample
// (`chunkPerSample`), every chunk at the place of the first; the track's
// sample description is kept.
QByteArray withSampleTables(quint32 samples, quint32 sampleBytes, bool chunkPerSample)
{
    const QByteArray m4a = m4aBase();
    const QVector<Box> top = boxes(m4a, 0, m4a.size());
    if (top.isEmpty() || top.last().type != "moov")
        return QByteArray();
    // Set while the chunk offsets are rebuilt and checked once the walk is over; 0 there means no
    // stco box gave an offset.
    quint32 firstChunk = 0;
    const quint32 chunks = chunkPerSample ? samples : 1;
    const auto sampleTable = [&](const Box &table) {
        return rebuildBox(m4a, table, [&](const Box &child) -> QByteArray {
            if (child.type == "stco") {
                // The first offset lies behind the 8-byte head, 4 bytes of version and flags and
                // the 4-byte count, hence at + 16.
                firstChunk = bigEndianAt(m4a, child.at + 16, 4);
                QByteArray offsets;
                for (quint32 i = 0; i < chunks; ++i)
                    offsets += bigEndianBytes(firstChunk);
                return fullBox("stco", bigEndianBytes(chunks) + offsets);
            }
            // One entry covers all samples: `samples` of them, each lasting 1024 units of the
            // track's time scale.
            if (child.type == "stts")
                return fullBox("stts", bigEndianBytes(1) + bigEndianBytes(samples) + bigEndianBytes(1024));
            // One rule for every chunk from the first on. For 5 samples it states 5 / 5 = 1 a
            // chunk with `chunkPerSample`, else 5 / 1 = 5, each time with sample description 1.
            if (child.type == "stsc")
                return fullBox("stsc", bigEndianBytes(1) + bigEndianBytes(1) + bigEndianBytes(samples / chunks)
                                           + bigEndianBytes(1));
            // A size other than 0 here holds for each sample and no list of sizes follows, so the
            // box stays 20 bytes long whatever count it states.
            if (child.type == "stsz")
                return fullBox("stsz", bigEndianBytes(sampleBytes) + bigEndianBytes(samples));
            if (child.type == "stsd")
                return boxBytes(m4a, child);
            // Other tables are dropped, as they would still describe the samples of the base song.
            return QByteArray();
        });
    };
    // Goes down the path from track to sample table and copies what lies beside it. The movie,
    // track and media headers are copied too, so they go on stating the base song's duration. It
    // is a std::function because the lambda passes itself on by name.
    std::function<QByteArray(const Box &)> walk = [&](const Box &child) -> QByteArray {
        // An edit list would still cut the track to the old length.
        if (child.type == "edts" || child.type == "udta")
            return QByteArray();
        if (child.type == "stbl")
            return sampleTable(child);
        if (child.type == "trak" || child.type == "mdia" || child.type == "minf")
            return rebuildBox(m4a, child, walk);
        return boxBytes(m4a, child);
    };
    const QByteArray movie = rebuildBox(m4a, top.last(), walk);
    // The shared sample has to lie wholly ahead of the movie box, where the bytes are kept as they
    // were. The sum is made in 64 bits so that it cannot wrap.
    if (firstChunk == 0 || qint64(firstChunk) + sampleBytes > top.last().at)
        return QByteArray();
    return m4a.left(top.last().at) + movie;
}

// ffmpeg writes two seconds in fragments of about half a second (500000 microseconds), each with a
// movie fragment box in which the runs are then replaced. `samples` is stated by each run, so the
// song's total grows with the number of runs.
QByteArray statedFragmentRuns(quint32 samples)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("fragmented.m4a"));
    if (!folder.isValid()
        || !AudioFixture::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("sine=frequency=440:sample_rate=22050:duration=2"),
                                     QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-movflags"),
                                     QStringLiteral("frag_keyframe+empty_moov"), QStringLiteral("-frag_duration"),
                                     QStringLiteral("500000"), QStringLiteral("-f"), QStringLiteral("mp4"), path}))
        return QByteArray();
    const QByteArray m4a = readWholeFile(path);
    const QVector<Box> top = boxes(m4a, 0, m4a.size());
    QByteArray out;
    // Counts the replaced runs. At 0 the output would be an ordinary song, so it is given up as a
    // failure.
    int runs = 0;
    // Each run keeps its data offset and states `samples` samples without
    // storing any: their sizes and durations are the defaults.
    std::function<QByteArray(const Box &)> walk = [&](const Box &child) -> QByteArray {
        if (child.type == "traf")
            return rebuildBox(m4a, child, walk);
        if (child.type == "trun") {
            ++runs;
            // Flags are the low 24 bits behind the version byte. Bit 0 says that a data offset
            // follows the sample count, at + 16; the other bits announce fields that are left out
            // here.
            const quint32 flags = bigEndianAt(m4a, child.at + 8, 4) & 0xFFFFFF;
            const QByteArray offset = (flags & 1) ? m4a.mid(child.at + 16, 4) : QByteArray();
            // With an offset the run takes 8 + 4 + 4 + 4 = 20 bytes, whatever `samples` says.
            return box("trun", bigEndianBytes(flags & 1) + bigEndianBytes(samples) + offset);
        }
        return boxBytes(m4a, child);
    };
    for (const Box &child : top)
        out += child.type == "moof" ? rebuildBox(m4a, child, walk) : boxBytes(m4a, child);
    return runs > 0 ? out : QByteArray();
}

QByteArray compressedTextFrames(int frames, quint32 inflatedBytes)
{
    // One ID for each frame, so no two frames are the same field. The check on `frames` below
    // keeps the index within these 16.
    static const char *const ids[] = {"TIT2", "TPE1", "TALB", "TCON", "TCOM", "TEXT", "TPE2", "TPE3",
                                      "TIT1", "TIT3", "TOPE", "TOLY", "TPUB", "TENC", "TSSE", "TCOP"};
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("base.mp3"));
    if (!folder.isValid() || frames < 1 || frames > 16 || !AudioFixture(AudioFixture::Mp3).seconds(1.0).writeTo(path))
        return QByteArray();
    // UTF-8 text: the encoding byte, then the letters.
    const QByteArray stream = deflated(QByteArray(1, '\x03'), qint64(inflatedBytes) - 1, 'a');
    // The text is deflated once and the same stream serves each frame. 16 frames of 1048576 bytes
    // inflate to 16 MiB in all, while the file holds 16 copies of one small stream.
    QByteArray body;
    for (int i = 0; i < frames; ++i)
        body += compressedFrame(4, ids[i], inflatedBytes, stream);
    return id3v2Tag(4, 0, body) + readWholeFile(path);
}

// --- Ogg pages -------------------------------------------------------------

quint32 oggCrc(const QByteArray &page)
{
    // Ogg's CRC takes the highest bit first, starts at 0 and is not inverted at the end, so zlib's
    // crc32() would give other values. Entry 1 shows the table's making: 1 << 24 is shifted seven
    // times to the top bit, and the eighth step leaves the polynomial, 0x04c11db7.
    static const QVector<quint32> table = [] {
        QVector<quint32> made(256);
        for (quint32 i = 0; i < 256; ++i) {
            quint32 value = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 0x80000000u) ? (value << 1) ^ 0x04c11db7u : value << 1;
            made[int(i)] = value;
        }
        return made;
    }();
    quint32 crc = 0;
    for (const char byte : page)
        crc = (crc << 8) ^ table[int(((crc >> 24) ^ quint8(byte)) & 0xff)];
    return crc;
}

// One whole page, head included. The accessors read at fixed offsets without checks, so `bytes`
// has to be a complete page, as pages() and paginate() make it.
struct Page
{
    QByteArray bytes;
    // Without the cast a count above 127 would come out negative where char is signed.
    int segments() const { return quint8(bytes.at(26)); }
    int headerSize() const { return 27 + segments(); }
    QByteArray data() const { return bytes.mid(headerSize()); }
    // Whether the page's last packet ends on it.
    bool endsPacket() const { return quint8(bytes.at(26 + segments())) < 255; }
    // A lacing value below 255 ends a packet. The values 255, 45, 10 hold two, of 300 and 10
    // bytes; a packet that runs on to the next page is not counted.
    int packetsEnding() const
    {
        int ending = 0;
        for (int i = 0; i < segments(); ++i)
            ending += quint8(bytes.at(27 + i)) < 255 ? 1 : 0;
        return ending;
    }
    // Leaves the checksum stale, so sealCrc() has to follow.
    void setSequence(quint32 sequence) { bytes.replace(18, 4, littleEndianBytes(sequence)); }
    // The checksum is taken with its own field at zero, hence the two writes. It has to be the
    // last change made to a page.
    void sealCrc()
    {
        bytes.replace(22, 4, QByteArray(4, '\0'));
        bytes.replace(22, 4, littleEndianBytes(oggCrc(bytes)));
    }
};

QVector<Page> pages(const QByteArray &ogg)
{
    QVector<Page> found;
    for (int at = 0; at < ogg.size();) {
        if (ogg.mid(at, 4) != "OggS" || ogg.size() - at < 27)
            return {};
        const int segments = quint8(ogg.at(at + 26));
        if (ogg.size() - at < 27 + segments)
            return {};
        // A page's length is its head, its lacing values and their sum: two segments of 255 and 45
        // give 27 + 2 + 300 = 329. Each part is checked to be there before it is read.
        int length = 27 + segments;
        for (int i = 0; i < segments; ++i)
            length += quint8(ogg.at(at + 27 + i));
        if (ogg.size() - at < length)
            return {};
        found.append(Page{ogg.mid(at, length)});
        at += length;
    }
    return found;
}

// `packet` as the pages of the stream `serial` from sequence number `first`
// on, ended on its last page (granule position 0, a header's).
QVector<Page> paginate(const QByteArray &packet, quint32 serial, quint32 first)
{
    // As many values of 255 as fit, then the remainder, even if that is 0: 300 bytes lace as 255,
    // 45 and 510 bytes as 255, 255, 0. Without the 0 the packet would seem to go on.
    QByteArray lacing(packet.size() / 255, char(255));
    lacing += char(packet.size() % 255);
    QVector<Page> made;
    int data = 0;
    // A page takes up to 255 lacing values, so up to 65025 bytes. A packet of 70000 has 275
    // values: 65025 bytes go on the first page and 4975 on the second.
    for (int laced = 0; laced < lacing.size(); laced += 255) {
        const QByteArray segments = lacing.mid(laced, 255);
        int length = 0;
        for (const char value : segments)
            length += quint8(value);
        const bool last = laced + 255 >= lacing.size();
        // Flag 1 marks a page that carries on a packet. A granule position of all ones says that
        // no packet ends on the page, so the last page has 0 instead. The checksum field is zero
        // until the page is sealed.
        QByteArray head = QByteArray("OggS", 4) + '\0' + char(laced == 0 ? 0 : 1)
            + (last ? QByteArray(8, '\0') : QByteArray(8, char(0xff))) + littleEndianBytes(serial)
            + littleEndianBytes(first + quint32(made.size())) + QByteArray(4, '\0') + char(segments.size()) + segments;
        Page page{head + packet.mid(data, length)};
        page.sealCrc();
        made.append(page);
        data += length;
    }
    return made;
}

// An Ogg FLAC stream with a PICTURE block behind its comment block: the
// mapping's first packet counts one header packet more, the comment is no
// longer the last block, and the pages behind are numbered on.
QByteArray oggFlacWithPicture(const QByteArray &picture)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("base.oga"));
    if (!folder.isValid() || !tone(path, QStringLiteral("flac"), QStringLiteral("ogg")))
        return QByteArray();
    QVector<Page> stream = pages(readWholeFile(path));
    // The first page holds the mapping's head, the second the comment block
    // alone.
    if (stream.size() < 3 || !stream[0].data().startsWith("\x7F" "FLAC") || stream[1].packetsEnding() != 1
        || !stream[1].endsPacket() || (quint8(stream[1].data().at(0)) & 0x7f) != 4)
        return QByteArray();
    const int headers = stream[0].headerSize();
    const quint32 count = bigEndianAt(stream[0].bytes, headers + 7, 2);
    // The count lies behind the byte 0x7F, "FLAC" and two version bytes, hence offset 7. 0 stands
    // for an unknown number and stays true with one packet more.
    if (count > 0)
        stream[0].bytes.replace(headers + 7, 2, bigEndianBytes(count + 1).right(2));
    stream[0].sealCrc();
    // Read before the next line clears it: the top bit of a block's first byte marks the last
    // metadata block, and the picture block takes it over if the comment had it.
    const bool commentWasLast = quint8(stream[1].bytes.at(stream[1].headerSize())) & 0x80;
    stream[1].bytes[stream[1].headerSize()] = char(4);
    stream[1].sealCrc();

    const QByteArray mime = isPng(picture) ? "image/png" : "image/jpeg";
    // A PNG's width and height follow its 8-byte signature and the length and type of its first
    // chunk, at 16 and 20. Other pictures are stated as 300 x 300, whatever their real size.
    const quint32 width = isPng(picture) ? bigEndianAt(picture, 16, 4) : 300;
    const quint32 height = isPng(picture) ? bigEndianAt(picture, 20, 4) : 300;
    // The block's fields in order: picture type 3 (front cover), MIME type with its length, an
    // empty description, width, height, 24 bits a pixel, 0 for no palette, then the picture with
    // its length.
    const QByteArray body = bigEndianBytes(3) + bigEndianBytes(quint32(mime.size())) + mime + bigEndianBytes(0)
        + bigEndianBytes(width) + bigEndianBytes(height) + bigEndianBytes(24) + bigEndianBytes(0)
        + bigEndianBytes(quint32(picture.size())) + picture;
    // Block type 6, with the last-block bit if it was taken from the comment. The length has 3
    // bytes, so the top one of the four is cut off.
    const QByteArray block = char(commentWasLast ? 0x86 : 0x06) + bigEndianBytes(quint32(body.size())).right(3) + body;
    const quint32 serial = littleEndianAt(stream[0].bytes, 14, 4);
    // Pages 0 and 1 come before these, so numbering starts at 2, in the same stream.
    const QVector<Page> added = paginate(block, serial, 2);

    QByteArray out = stream[0].bytes + stream[1].bytes;
    for (const Page &page : added)
        out += page.bytes;
    for (int i = 2; i < stream.size(); ++i) {
        Page page = stream[i];
        // If the picture took two pages, the old page 2 becomes 4. A gap or repeat in the numbers
        // would read as lost pages.
        page.setSequence(littleEndianAt(page.bytes, 18, 4) + quint32(added.size()));
        page.sealCrc();
        out += page.bytes;
    }
    return out;
}

// The first stream is a plain tone without a picture, so a reader that stops at its end finds no
// cover.
QByteArray chainedOgg(const QByteArray &picture)
{
    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("first.ogg"));
    const QString second = folder.filePath(QStringLiteral("second.ogg"));
    if (!folder.isValid() || !tone(first, QStringLiteral("libvorbis"), QStringLiteral("ogg"))
        || !AudioFixture::writeOggWithPicture(second, picture))
        return QByteArray();
    const QByteArray a = readWholeFile(first);
    const QByteArray b = readWholeFile(second);
    // Linked streams have serial numbers of their own.
    if (a.size() < 27 || b.size() < 27 || a.mid(14, 4) == b.mid(14, 4))
        return QByteArray();
    return a + b;
}

// --- Matroska elements -----------------------------------------------------

// An element: its ID as written (1 to 4 bytes) and its size in 8 bytes.
QByteArray element(quint32 id, const QByteArray &payload)
{
    QByteArray head = bigEndianBytes(id);
    // IDs are written without leading zero bytes: 0x466E becomes the two bytes 46 6E.
    while (head.startsWith('\0'))
        head.remove(0, 1);
    QByteArray size(8, '\0');
    quint64 value = quint64(payload.size());
    for (int i = 7; i >= 1; --i, value >>= 8)
        size[i] = char(value & 0xff);
    // The first byte 01 says that the size takes 8 bytes, leaving 7 for the value: 300 is written
    // 01 00 00 00 00 00 01 2C.
    size[0] = char(0x01);
    return head + size + payload;
}

// A size whose value bits are all ones means unknown; elementAt() gives it as -1.
const QByteArray kUnknownSize = QByteArray::fromHex("01FFFFFFFFFFFFFF");

// An element's place in the bytes it was read from. Unlike Box, `size` counts the payload without
// the head, so the next element begins at dataAt + size.
struct Element
{
    quint32 id = 0;
    int at = 0;        // of the ID
    int dataAt = 0;
    qint64 size = -1;  // -1: unknown
};

// The element at `at`; id 0 when the bytes are not one.
Element elementAt(const QByteArray &bytes, int at)
{
    Element found;
    found.at = at;
    if (at >= bytes.size())
        return {};
    const quint8 first = quint8(bytes.at(at));
    int idLength = 1;
    // The place of the first set bit gives the length: 0x1A is 0001 1010, so its ID has 4 bytes.
    // The marker bit stays part of the ID.
    while (idLength <= 4 && !(first & (0x80 >> (idLength - 1))))
        ++idLength;
    if (idLength > 4 || at + idLength >= bytes.size())
        return {};
    found.id = bigEndianAt(bytes, at, idLength);
    const int sizeAt = at + idLength;
    const quint8 lead = quint8(bytes.at(sizeAt));
    int sizeLength = 1;
    while (sizeLength <= 8 && !(lead & (0x80 >> (sizeLength - 1))))
        ++sizeLength;
    if (sizeLength > 8 || sizeAt + sizeLength > bytes.size())
        return {};
    // Here the marker bit is masked off. The bytes 41 2C have a length of 2, so 0x41 & 0x3f leaves
    // 1, and 1 * 256 + 0x2C = 300.
    quint64 value = lead & (0xff >> sizeLength);
    bool allOnes = value == quint64(0xff >> sizeLength);
    for (int i = 1; i < sizeLength; ++i) {
        value = (value << 8) | quint8(bytes.at(sizeAt + i));
        allOnes = allOnes && quint8(bytes.at(sizeAt + i)) == 0xff;
    }
    found.dataAt = sizeAt + sizeLength;
    found.size = allOnes ? -1 : qint64(value);
    return found;
}

// A Matroska song whose segment holds its info, its tracks and its clusters
// (each of unknown size), then the picture as an attached file; no seek
// head, cues or tags lead to it.
QByteArray matroskaWithLateAttachments(const QByteArray &picture)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("base.mka"));
    if (!folder.isValid() || !AudioFixture::writeMatroska(path, {}))
        return QByteArray();
    const QByteArray mkv = readWholeFile(path);
    const Element header = elementAt(mkv, 0);
    if (header.id != 0x1A45DFA3 || header.size < 0)
        return QByteArray();
    const Element segment = elementAt(mkv, header.dataAt + int(header.size));
    if (segment.id != 0x18538067 || segment.size < 0 || segment.dataAt + segment.size > mkv.size())
        return QByteArray();
    QByteArray content;
    int clusters = 0;
    for (int at = segment.dataAt; at < segment.dataAt + segment.size;) {
        const Element child = elementAt(mkv, at);
        // An element of unknown size gives no place for the next one to start, so the walk cannot
        // go on past it.
        if (child.id == 0 || child.size < 0)
            return QByteArray();
        const QByteArray data = mkv.mid(child.dataAt, int(child.size));
        // Info and tracks are copied with sizes written anew; whatever is neither of these nor a
        // cluster is left out.
        if (child.id == 0x1549A966 || child.id == 0x1654AE6B)
            content += element(child.id, data);
        if (child.id == 0x1F43B675) {
            // Without a size, a cluster ends where an element begins that cannot lie inside one. A
            // reader has to go through the clusters to reach the attachment behind them.
            content += QByteArray::fromHex("1F43B675") + kUnknownSize + data;
            ++clusters;
        }
        at = child.dataAt + int(child.size);
    }
    if (clusters == 0)
        return QByteArray();
    // The attached file's name, MIME type, data and unique ID, which must not be 0.
    const QByteArray file = element(0x466E, "cover" + QByteArray(isPng(picture) ? ".png" : ".jpg"))
        + element(0x4660, isPng(picture) ? "image/png" : "image/jpeg") + element(0x465C, picture)
        + element(0x46AE, QByteArray::fromHex("0102030405060708"));
    content += element(0x1941A469, element(0x61A7, file));
    // The segment's size is unknown as well, so it runs to the end of the file and needs no total
    // for the new content.
    return mkv.left(segment.at) + QByteArray::fromHex("18538067") + kUnknownSize + content;
}

// --- MP3 ---------------------------------------------------------------------

// Two songs back to back, the second with the picture in its ID3v2 tag: the
// tag lies between the first song's last frame and the second's first.
QByteArray mp3TagMidStream(const QByteArray &picture)
{
    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("first.mp3"));
    const QString second = folder.filePath(QStringLiteral("second.mp3"));
    if (!folder.isValid() || !AudioFixture(AudioFixture::Mp3).seconds(1.0).writeTo(first)
        || !AudioFixture(AudioFixture::Mp3).seconds(1.0).attachedCover(picture).writeTo(second))
        return QByteArray();
    // One second each, which is why seconds() gives 2 for this shape.
    return readWholeFile(first) + readWholeFile(second);
}

QByteArray mp3ApeCover(const QByteArray &picture)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("song.mp3"));
    if (!folder.isValid() || !AudioFixture(AudioFixture::Mp3).seconds(1.0).writeTo(path))
        return QByteArray();
    {
        // The false skips reading the audio properties, which are not needed to write a tag.
        TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
        if (!file.isValid())
            return QByteArray();
        // An APE cover item holds a file name, a zero byte and then the picture.
        const QByteArray item = (isPng(picture) ? QByteArray("cover.png") : QByteArray("cover.jpg")) + '\0' + picture;
        // The true makes the tag if the song has none.
        file.APETag(true)->setData("Cover Art (Front)", TagLib::ByteVector(item.constData(), unsigned(item.size())));
        // Saves the APE tag alone and leaves other tags in the file as they are.
        if (!file.save(TagLib::MPEG::File::APE, TagLib::File::StripNone))
            return QByteArray();
    }
    // Read after the block above has closed the file, so that the saved tag is in it.
    return readWholeFile(path);
}

} // namespace

QList<HostileSongs::Shape> HostileSongs::shapes()
{
    return {Mp4UserDataCover,        Mp4TrackCover,   Mp4Id3Tag,  Mp4CompressedMovie, ChainedOgg, OggFlacPicture,
            MatroskaLateAttachments, Mp3TagMidStream, Mp3ApeCover};
}

// The two shapes that join a pair of songs play for both lengths together.
int HostileSongs::seconds(Shape shape)
{
    return shape == ChainedOgg || shape == Mp3TagMidStream ? 2 : 1;
}

const char *HostileSongs::name(Shape shape)
{
    switch (shape) {
    case Mp4UserDataCover:
        return "M4A, covr in moov/udta";
    case Mp4TrackCover:
        return "M4A, covr in a track's udta/meta/ilst";
    case Mp4Id3Tag:
        return "M4A, ID32 in udta";
    case Mp4CompressedMovie:
        return "M4A, compressed movie";
    case ChainedOgg:
        return "chained Ogg, cover in the second stream";
    case OggFlacPicture:
        return "Ogg FLAC, PICTURE header packet";
    case MatroskaLateAttachments:
        return "Matroska, attachments behind a cluster of unknown size";
    case Mp3TagMidStream:
        return "MP3, an ID3v2 tag between two songs";
    case Mp3ApeCover:
        return "MP3, APEv2 cover at the end";
    }
    return "";
}

QString HostileSongs::suffix(Shape shape)
{
    switch (shape) {
    case ChainedOgg:
    case OggFlacPicture:
        return QStringLiteral("ogg");
    case MatroskaLateAttachments:
        return QStringLiteral("mka");
    case Mp3TagMidStream:
    case Mp3ApeCover:
        return QStringLiteral("mp3");
    // The MP4 shapes share this suffix.
    default:
        return QStringLiteral("m4a");
    }
}

// Shapes without a case of their own go to mp4Shape(), which returns nothing for one it does not
// know, so such a shape ends in the warning and false.
bool HostileSongs::write(Shape shape, const QString &path, const QByteArray &picture)
{
    QByteArray bytes;
    switch (shape) {
    case ChainedOgg:
        bytes = chainedOgg(picture);
        break;
    case OggFlacPicture:
        bytes = oggFlacWithPicture(picture);
        break;
    case MatroskaLateAttachments:
        bytes = matroskaWithLateAttachments(picture);
        break;
    case Mp3TagMidStream:
        bytes = mp3TagMidStream(picture);
        break;
    case Mp3ApeCover:
        bytes = mp3ApeCover(picture);
        break;
    default:
        bytes = mp4Shape(shape, picture);
        break;
    }
    if (!writeFile(path, bytes)) {
        qWarning() << "[HostileSongs] cannot make" << name(shape) << "at" << path;
        return false;
    }
    return true;
}

bool HostileSongs::writeRepeatedSamples(const QString &path, int samples, int sampleBytes)
{
    // Checked before the casts, where a negative number would turn into a huge count. A count of 0
    // would also divide by zero, as there is one chunk for each sample. 1000000 samples of 300
    // bytes state 300 MB of audio from the same 300 bytes, while the offset table takes 4 MB.
    if (samples <= 0 || sampleBytes <= 0
        || !writeFile(path, withSampleTables(quint32(samples), quint32(sampleBytes), true))) {
        qWarning() << "[HostileSongs] cannot make an M4A of repeated samples at" << path;
        return false;
    }
    return true;
}

bool HostileSongs::writeStatedSamples(const QString &path, quint32 samples)
{
    // All samples are in one chunk with one common size of 8, so the file is equally long for ten
    // samples or four thousand million.
    if (samples == 0 || !writeFile(path, withSampleTables(samples, 8, false))) {
        qWarning() << "[HostileSongs] cannot make an M4A of stated samples at" << path;
        return false;
    }
    return true;
}

bool HostileSongs::writeStatedFragmentRuns(const QString &path, quint32 samples)
{
    if (!writeFile(path, statedFragmentRuns(samples))) {
        qWarning() << "[HostileSongs] cannot make a fragmented M4A at" << path;
        return false;
    }
    return true;
}

bool HostileSongs::writeCompressedTextFrames(const QString &path, int frames, quint32 inflatedBytes)
{
    // compressedTextFrames() refuses a count outside 1 to 16, which ends here as a failure.
    if (!writeFile(path, compressedTextFrames(frames, inflatedBytes))) {
        qWarning() << "[HostileSongs] cannot make an MP3 of compressed frames at" << path;
        return false;
    }
    return true;
}

bool HostileSongs::writeCompressedUserTextFrames(const QString &path, int frames, quint32 inflatedBytes)
{
    QTemporaryDir folder;
    const QString base = folder.filePath(QStringLiteral("base.mp3"));
    QByteArray body;
    // More than 16 bytes leave room for the encoding byte, a number of up to ten digits and its
    // zero byte.
    if (folder.isValid() && frames > 0 && inflatedBytes > 16
        && AudioFixture(AudioFixture::Mp3).seconds(1.0).writeTo(base)) {
        QByteArray text(int(inflatedBytes), 'a');
        // compressBound() gives the largest size the stream can need, so one buffer serves each
        // round.
        QByteArray stream(int(compressBound(uLong(inflatedBytes))), '\0');
        // Each frame gets its number as description, which keeps the frames apart under the one
        // ID. The texts differ for that reason, so each is compressed by itself.
        for (int i = 0; i < frames; ++i) {
            // UTF-8: the encoding byte, the description and its end, the value.
            const QByteArray description = QByteArray::number(i);
            // Replaces as many bytes as it puts in, so the text keeps its length. The numbers do
            // not get shorter, so the zero byte of the round before is overwritten: "9" ends at
            // byte 2, where "10" has its second digit.
            text.replace(1, description.size() + 1, description + '\0');
            text[0] = '\x03';
            // compress2() takes the buffer's room in `size` and returns the length used there, so
            // it is set again for each frame.
            uLongf size = uLongf(stream.size());
            if (compress2(reinterpret_cast<Bytef *>(stream.data()), &size,
                          reinterpret_cast<const Bytef *>(text.constData()), uLong(text.size()), 9) != Z_OK) {
                // Drops the frames made so far, so that the check below reports a failure instead
                // of writing fewer frames than asked for.
                body.clear();
                break;
            }
            body += compressedFrame(4, "TXXX", inflatedBytes, stream.left(int(size)));
        }
    }
    if (body.isEmpty() || !writeFile(path, id3v2Tag(4, 0, body) + readWholeFile(base))) {
        qWarning() << "[HostileSongs] cannot make an MP3 of compressed user text frames at" << path;
        return false;
    }
    return true;
}

bool HostileSongs::writeCompressedMovieBomb(const QString &path, qint64 inflatedBytes)
{
    // `inflatedBytes` counts the zeros behind the movie, so the whole inflates to a little more.
    // compressedMovie() refuses a total that does not fit in 32 bits.
    if (!writeFile(path, mp4Shape(Mp4CompressedMovie, QByteArray(), inflatedBytes))) {
        qWarning() << "[HostileSongs] cannot make a compressed movie at" << path;
        return false;
    }
    return true;
}
