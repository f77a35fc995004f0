#include "tags/Id3v2TagReading.h"

#include "core/Id3v2FrameSize.h"
#include "tags/Id3v2TagBytes.h"

#include <id3v2extendedheader.h>
#include <id3v2frame.h>
#include <id3v2header.h>
#include <id3v2synchdata.h>

#include <zlib.h>

#include <QVector>
#include <QtAlgorithms>

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// What one attempt at inflating costs besides the bytes it moves: zlib's
// set-up, counted so that many small streams cost as one large one.
constexpr qint64 kAttemptCost = 1024;
// The pieces zlib is fed and writes.
constexpr int kPiece = 64 * 1024;
// Compressed chapters inside compressed chapters looked into.
constexpr int kDeepestNesting = 8;

bool isIdByte(char c)
{
    return Id3v2FrameSize::isIdByte(quint8(c));
}

// A zlib stream's first two bytes as zlib takes them without a preset
// dictionary (a stream asking for one stops at once).
bool isZlibHeader(const QByteArray &head)
{
    if (head.size() < 2)
        return false;
    const int method = quint8(head.at(0));
    const int flags = quint8(head.at(1));
    return (method & 0x0f) == 8 && (method >> 4) <= 7 && (method * 256 + flags) % 31 == 0 && !(flags & 0x20);
}

// The bytes of `data` from `at` on, handed out piece by piece, with
// unsynchronisation undone (every 0xFF 0x00 read as 0xFF) when asked.
struct Input
{
    const QByteArray *data;
    qint64 at;
    bool unsynchronised;
    bool afterFF = false;

    QByteArray next(int most)
    {
        const qint64 left = qMax<qint64>(0, data->size() - at);
        if (!unsynchronised) {
            const int length = int(qMin<qint64>(most, left));
            const QByteArray piece = QByteArray::fromRawData(data->constData() + at, length);
            at += length;
            return piece;
        }
        QByteArray piece;
        piece.reserve(int(qMin<qint64>(most, left)));
        while (piece.size() < most && at < data->size()) {
            const char c = data->at(int(at++));
            if (afterFF && c == '\0') {
                afterFF = false;
                continue;
            }
            piece.append(c);
            afterFF = quint8(c) == 0xff;
        }
        return piece;
    }
};

// Inflates the zlib stream `input` holds up to its end, its first error or
// the end of the input, as TagLib does; every byte read and written is taken
// off `budget`. False once the budget is spent. `kept` gets the bytes it
// inflates to, when given.
bool inflateWithin(Input input, qint64 *budget, QByteArray *kept)
{
    *budget -= kAttemptCost;
    if (*budget < 0)
        return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return true; // TagLib cannot inflate it either
    QByteArray out(kPiece, Qt::Uninitialized);
    QByteArray piece;
    bool within = true;
    while (true) {
        if (stream.avail_in == 0) {
            piece = input.next(kPiece);
            *budget -= piece.size();
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.constData()));
            stream.avail_in = uInt(piece.size());
        }
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        const int written = out.size() - int(stream.avail_out);
        *budget -= written;
        if (*budget < 0) {
            within = false;
            break;
        }
        if (kept)
            kept->append(out.constData(), written);
        // The stream's end, an error, or no progress left: the input is
        // spent.
        if (result != Z_OK)
            break;
    }
    inflateEnd(&stream);
    return within;
}

bool isChapter(const char *id)
{
    return std::memcmp(id, "CHAP", 4) == 0 || std::memcmp(id, "CTOC", 4) == 0;
}

// What looking into a tag may cost: the work of inflating its compressed
// frames (bytes read and written by zlib), and the bytes copied as the
// unsynchronisation of its chapters is undone.
struct Work
{
    qint64 inflation;
    qint64 copies;
};

// The body size of the ID3v2.4 frame TagLib's frame factory builds from
// `at` of `data`, reading its size as TagLib reads it (synchsafe, or plain
// where only that meets a frame id), or -1 where it builds none there.
// Where TagLib hands the factory fewer bytes than `data` holds from `at`,
// the size it reads is no larger. Defined with the frame count below.
qint64 frameSizeAsTagLib(const QByteArray &data, qint64 at);

bool framesWithin(const QByteArray &data, int version, bool tagUnsynchronised, Work *work, int depth);

// Looks at the place `at` of `data`, whose first four bytes may be a
// frame's id (see framesWithin): false once what it inflates, or what it
// copies undoing unsynchronisation, is past the bound.
bool frameWithin(const QByteArray &data, qint64 at, int version, bool tagUnsynchronised, Work *work, int depth)
{
    const int compressed = version == 3 ? 0x80 : 0x08;
    const int encrypted = version == 3 ? 0x40 : 0x04;
    const int grouped = version == 3 ? 0x20 : 0x40;
    const char *header = data.constData() + at;
    const int flags = quint8(header[9]);
    if (flags & encrypted)
        return true;
    const bool unsynchronised = version == 4 && (tagUnsynchronised || (flags & 0x02));
    if (!(flags & compressed)) {
        if (!unsynchronised || !isChapter(header))
            return true;
        // TagLib undoes the unsynchronisation of the chapter's stated size
        // of bytes, read as it reads it, and reads its frames from them: a
        // copy of the chapter, once. Read otherwise (the larger of its two
        // readings), a chapter would reach over the chapters behind it,
        // each of which would be looked into again inside it.
        const qint64 size = frameSizeAsTagLib(data, at);
        if (size < 0)
            return true;
        const qint64 length = qMin(size, data.size() - at - 10);
        work->copies -= length;
        if (work->copies < 0 || depth >= kDeepestNesting)
            return false;
        const QByteArray stored = QByteArray::fromRawData(data.constData() + at + 10, int(length));
        Input input{&stored, 0, true};
        return framesWithin(input.next(int(length)), version, tagUnsynchronised, work, depth + 1);
    }
    for (const int skipped : {4, 5}) {
        if (skipped == 5 && !(flags & grouped))
            break;
        Input input{&data, at + 10, unsynchronised};
        input.next(skipped);
        Input head = input;
        if (!isZlibHeader(head.next(2)))
            continue;
        QByteArray inflated;
        if (!inflateWithin(input, &work->inflation, isChapter(header) ? &inflated : nullptr))
            return false;
        if (!inflated.isEmpty()
            && (depth >= kDeepestNesting || !framesWithin(inflated, version, tagUnsynchronised, work, depth + 1)))
            return false;
    }
    return true;
}

#if defined(__SSE2__)
// The bytes among the 16 from `bytes` on that may stand in a frame's id, a
// bit each; in `zeros`, those that are zero.
quint32 idBytesOf(const char *bytes, quint32 *zeros)
{
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(chunk, _mm_set1_epi8('A' - 1)),
                                         _mm_cmplt_epi8(chunk, _mm_set1_epi8('Z' + 1)));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(chunk, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(chunk, _mm_set1_epi8('9' + 1)));
    *zeros = quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_setzero_si128())));
    return quint32(_mm_movemask_epi8(_mm_or_si128(letter, digit)));
}
#endif

// Every place in `data` where a frame of `version` (3 or 4) may start that
// TagLib would inflate: its id of letters and digits (or three and a zero
// byte, as ID3v2.3 tags of some players hold ID3v2.2 frames), its flags
// saying compressed and not encrypted. Each is inflated from behind the
// four bytes of its inflated size (and its group byte, for readers that
// skip it), unsynchronisation undone where TagLib undoes it in an ID3v2.4
// frame; the frames inside chapters are looked for in what they inflate
// to, or in their bytes unsynchronisation undone.
bool framesWithin(const QByteArray &data, int version, bool tagUnsynchronised, Work *work, int depth)
{
    // A tag is mostly picture bytes, and few of them can start an id: the
    // places are ruled out 16 at a time where the processor can, the rest
    // one by one, and looked at in order either way.
    qint64 at = 0;
#if defined(__SSE2__)
    if (data.size() >= 32) {
        // A place's id reaches three bytes into the next 16.
        quint32 zeros = 0;
        quint32 id = idBytesOf(data.constData(), &zeros);
        for (; at + 32 <= data.size(); at += 16) {
            quint32 nextZeros = 0;
            const quint32 next = idBytesOf(data.constData() + at + 16, &nextZeros);
            const quint32 both = id | next << 16;
            const quint32 fourth = version == 3 ? both | zeros | nextZeros << 16 : both;
            for (quint32 places = both & both >> 1 & both >> 2 & fourth >> 3 & 0xFFFF; places; places &= places - 1) {
                if (!frameWithin(data, at + qCountTrailingZeroBits(places), version, tagUnsynchronised, work, depth))
                    return false;
            }
            id = next;
            zeros = nextZeros;
        }
    }
#endif
    // A byte that can stand in no id rules out every place whose id holds
    // it: the pass skips over them.
    static const auto idBytes = [] {
        std::array<bool, 256> bytes{};
        for (int c = 0; c < 256; ++c)
            bytes[size_t(c)] = isIdByte(char(c));
        return bytes;
    }();
    const auto *bytes = reinterpret_cast<const quint8 *>(data.constData());
    for (; at + 10 <= data.size(); ++at) {
        const quint8 *id = bytes + at;
        if (!idBytes[id[3]] && !(version == 3 && id[3] == 0)) {
            at += 3;
            continue;
        }
        if (!idBytes[id[2]]) {
            at += 2;
            continue;
        }
        if (!idBytes[id[1]]) {
            at += 1;
            continue;
        }
        if (!idBytes[id[0]])
            continue;
        if (!frameWithin(data, at, version, tagUnsynchronised, work, depth))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Counting the frames TagLib builds
//
// What follows reads a tag as TagLib's tag, frame factory and chapter
// frames read it, step for step, and builds nothing: where TagLib would
// build a frame it counts one. Sizes are TagLib's 32-bit numbers, compared
// with the bytes there are in 64 bits.

using FrameCount = Id3v2TagReading::FrameCount;

quint32 bigEndian(const char *bytes, int length)
{
    quint32 value = 0;
    for (int i = 0; i < length; ++i)
        value = (value << 8) | quint8(bytes[i]);
    return value;
}

quint32 synchSafeAsTagLib(const char *bytes, int length)
{
    return Id3v2FrameSize::synchSafeAsTagLib(reinterpret_cast<const std::uint8_t *>(bytes), length);
}

// Bytes of `data` from `begin` to `end`: what TagLib hands a frame to read
// (the frame first, everything behind it in its tag or chapter after).
struct Span
{
    QByteArray data;
    qint64 begin = 0;
    qint64 end = 0;
    int depth = 0; // 0 for a frame of the tag itself

    qint64 size() const { return end - begin; }
    const char *at(qint64 offset) const { return data.constData() + begin + offset; }
};

// A frame as TagLib's frame factory takes it from the start of `span`.
struct FrameRead
{
    bool built = false;
    quint32 size = 0;     // the body size TagLib steps over
    int flags = 0;        // the second byte of flags
    bool chapter = false; // a chapter or table of contents TagLib reads the frames of
};

FrameRead frameAt(const Span &span, int version)
{
    FrameRead read;
    const int idLength = version < 3 ? 3 : 4;
    const int headerSize = version < 3 ? 6 : 10;
    if (span.size() < headerSize)
        return read; // no id, or a size of zero
    const char *header = span.at(0);
    quint32 size = 0;
    if (version < 3) {
        size = bigEndian(header + 3, 3);
    } else if (version == 3) {
        size = bigEndian(header + 4, 4);
        read.flags = quint8(header[9]);
    } else {
        size = Id3v2FrameSize::v24StatedSize(reinterpret_cast<const std::uint8_t *>(header), span.size());
        read.flags = quint8(header[9]);
    }
    const bool lengthIndicator = version >= 4 && (read.flags & 0x01);
    if (size <= (lengthIndicator ? 4u : 0u) || qint64(size) > span.size())
        return read;
    // An ID3v2.2 id padded with a zero byte in an ID3v2.3 tag.
    const int checked = version == 3 && header[3] == '\0' ? 3 : idLength;
    for (int i = 0; i < checked; ++i) {
        if (!isIdByte(header[i]))
            return read;
    }
    read.built = true;
    read.size = size;
    const bool encrypted = version == 3 ? (read.flags & 0x40) : version >= 4 && (read.flags & 0x04);
    read.chapter = version >= 3 && !encrypted && isChapter(header);
    return read;
}

qint64 frameSizeAsTagLib(const QByteArray &data, qint64 at)
{
    const FrameRead read = frameAt(Span{data, at, data.size(), 0}, 4);
    return read.built ? qint64(read.size) : -1;
}

// zlib's inflation of `length` bytes at `input` as TagLib runs it: to the
// stream's end or the input's, nothing at all where zlib finds an error.
// Every byte read and written is taken off `budget`; false once it is spent.
// `out`, when given, gets what it inflates to.
bool inflatedAsTagLib(const char *input, qint64 length, qint64 *budget, QByteArray *out)
{
    if (out)
        out->clear();
    *budget -= kAttemptCost;
    if (*budget < 0)
        return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return true;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input));
    stream.avail_in = uInt(length);
    QByteArray piece(kPiece, Qt::Uninitialized);
    bool within = true;
    while (true) {
        const uInt before = stream.avail_in;
        stream.next_out = reinterpret_cast<Bytef *>(piece.data());
        stream.avail_out = uInt(piece.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        const int written = piece.size() - int(stream.avail_out);
        *budget -= qint64(before - stream.avail_in) + written;
        if (*budget < 0) {
            within = false;
            break;
        }
        if (result == Z_STREAM_ERROR || result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR) {
            if (out)
                out->clear();
            break;
        }
        if (out)
            out->append(piece.constData(), written);
        if (result != Z_OK)
            break; // the stream's end, or no input left
    }
    inflateEnd(&stream);
    return within;
}

class FrameCounter
{
public:
    // `lookBudget`: the bytes that may be looked at and taken into the
    // frames TagLib builds; `copyBudget`: those copied as the
    // unsynchronisation of chapters is undone.
    FrameCounter(int version, bool tagUnsynchronised, qint64 most, qint64 lookBudget, qint64 copyBudget)
        : m_version(version)
        , m_tagUnsynchronised(tagUnsynchronised)
        , m_most(most)
        , m_lookBudget(lookBudget)
        , m_copyBudget(copyBudget)
    {
    }

    // Counts the frames of a tag body as TagLib's tag reads it from
    // `first` on, up to `length` bytes, then those of every chapter met.
    FrameCount run(const QByteArray &body, quint32 first, quint32 length)
    {
        const quint32 headerSize = m_version < 3 ? 6 : 10;
        // TagLib's numbers: a body shorter than a frame header leaves no
        // bound to its loop but the frames it finds.
        const quint32 limit = length - headerSize;
        for (quint32 position = first; position < limit;) {
            if (position >= quint32(body.size()) || body.at(int(position)) == '\0')
                break;
            const Span rest{body, qint64(position), body.size(), 0};
            const FrameRead read = frameAt(rest, m_version);
            if (!read.built || !counted(rest, read))
                break;
            position += read.size + headerSize;
        }
        while (m_count.past == FrameCount::Past::Nothing && !m_chapters.isEmpty())
            readChapter(m_chapters.takeLast());
        return m_count;
    }

private:
    // Counts a frame TagLib builds from the start of `span`, and keeps a
    // chapter to read its frames; false once the count is past a bound.
    bool counted(const Span &span, const FrameRead &read)
    {
        m_lookBudget -= 10;
        if (span.depth == 0)
            ++m_count.topLevel;
        else
            ++m_count.inChapters;
        if (m_count.topLevel + m_count.inChapters > m_most)
            m_count.past = FrameCount::Past::Frames;
        else if (span.depth > Id3v2TagReading::kDeepestChapters)
            m_count.past = FrameCount::Past::Nesting;
        else if (m_lookBudget < 0)
            m_count.past = FrameCount::Past::Work;
        if (m_count.past != FrameCount::Past::Nothing)
            return false;
        if (read.chapter) {
            m_chapters.append({span, read});
            return true;
        }
        // What TagLib takes into the frame it builds: its body (a copy,
        // where unsynchronisation is undone or text decoded), or what it
        // inflates to. A frame read over and over, inside chapters that
        // take in the chapters behind them, costs that each time.
        const int headerSize = m_version < 3 ? 6 : 10;
        m_lookBudget -= qMin<qint64>(read.size, span.size() - headerSize);
        if (m_lookBudget >= 0 && compressed(read)) {
            const Span frame = handedOver(span, read);
            if (frame.size() > 14 && !inflatedAsTagLib(frame.at(14), frame.size() - 14, &m_inflationBudget, nullptr))
                m_lookBudget = -1;
        }
        if (m_lookBudget < 0) {
            m_count.past = FrameCount::Past::Work;
            return false;
        }
        return true;
    }

    bool compressed(const FrameRead &read) const
    {
        return m_version == 3 ? (read.flags & 0x80) : m_version >= 4 && (read.flags & 0x08);
    }

    // Whether TagLib undoes unsynchronisation in a frame's body: in ID3v2.4
    // alone, where the tag or the frame says so.
    bool unsynchronised(const FrameRead &read) const
    {
        return m_version >= 4 && (m_tagUnsynchronised || (read.flags & 0x02));
    }

    // The bytes TagLib hands the frame at the start of `stored`: an
    // unsynchronised frame is its header and its body, unsynchronisation
    // undone, and nothing behind it.
    Span handedOver(const Span &stored, const FrameRead &read) const
    {
        if (!unsynchronised(read))
            return stored;
        const qint64 length = qMin<qint64>(read.size, stored.size() - 10);
        const QByteArray body = QByteArray::fromRawData(stored.at(10), int(length));
        Input input{&body, 0, true};
        const QByteArray decoded = QByteArray(stored.at(0), 10) + input.next(int(length));
        return Span{decoded, 0, decoded.size(), stored.depth};
    }

    struct Chapter
    {
        Span span; // the chapter frame first
        FrameRead read;
    };

    // The bytes a chapter's frames are read from, as TagLib's frame takes
    // its fields: false once the work is past its bound.
    bool fieldsOf(const Chapter &chapter, Span *fields)
    {
        if (unsynchronised(chapter.read)) {
            m_copyBudget -= qMin<qint64>(chapter.read.size, chapter.span.size() - 10);
            if (m_copyBudget < 0)
                return false;
        }
        const Span frame = handedOver(chapter.span, chapter.read);
        const bool lengthIndicator = m_version >= 4 && (chapter.read.flags & 0x01);
        qint64 offset = 10;
        qint64 length = chapter.read.size;
        if (compressed(chapter.read) || lengthIndicator) {
            length = synchSafeAsTagLib(frame.at(10), int(qBound<qint64>(0, frame.size() - 10, 4)));
            offset = 14;
        }
        *fields = Span{frame.data, 0, 0, chapter.span.depth};
        if (compressed(chapter.read)) {
            if (frame.size() <= offset)
                return true;
            QByteArray inflated;
            if (!inflatedAsTagLib(frame.at(offset), frame.size() - offset, &m_inflationBudget, &inflated))
                return false;
            *fields = Span{inflated, 0, inflated.size(), chapter.span.depth};
            return true;
        }
        // Its stated length, as far as there are bytes: a length indicator
        // may state more than the frame holds.
        fields->begin = frame.begin + qMin(offset, frame.size());
        fields->end = fields->begin + qMin(length, frame.end - fields->begin);
        return true;
    }

    // Where a field of text ends (behind its zero byte) from `position` of
    // `fields`; -1 where no zero byte follows. What was looked at is taken
    // off the budget.
    qint64 behindText(const Span &fields, qint64 position)
    {
        if (position >= fields.size())
            return -1;
        const void *zero = std::memchr(fields.at(position), 0, size_t(fields.size() - position));
        const qint64 end = zero ? static_cast<const char *>(zero) - fields.at(0) + 1 : fields.size();
        m_lookBudget -= end - position;
        return zero ? end : -1;
    }

    // Counts the frames of a chapter or table of contents as TagLib reads
    // them, keeping the chapters among them to read in turn.
    void readChapter(const Chapter &chapter)
    {
        Span fields;
        if (!fieldsOf(chapter, &fields)) {
            m_count.past = FrameCount::Past::Work;
            return;
        }
        const qint64 size = fields.size();
        // The element id, then the times and offsets of a chapter, or the
        // flags, the count of entries and their element ids of a table of
        // contents. A text without its zero byte leaves the place where it
        // stands.
        qint64 position = 0;
        if (std::memcmp(chapter.span.at(0), "CHAP", 4) == 0) {
            if (size < 18)
                return;
            position = qMax<qint64>(0, behindText(fields, 0)) + 16;
        } else {
            if (size < 6)
                return;
            position = qMax<qint64>(0, behindText(fields, 0));
            // Past its bytes the count of entries is no number TagLib reads
            // frames behind.
            if (position + 1 >= size)
                return;
            const int entries = quint8(*fields.at(position + 1));
            position += 2;
            for (int i = 0; i < entries; ++i) {
                const qint64 next = behindText(fields, position);
                if (next < 0)
                    break; // every later entry stops there too
                position = next;
            }
        }
        if (m_lookBudget < 0) {
            m_count.past = FrameCount::Past::Work;
            return;
        }
        if (position > size || size - position < 10)
            return;
        const qint64 frames = size - position - 10;
        for (qint64 at = 0; at < frames;) {
            const Span rest{fields.data, fields.begin + position + at, fields.end, chapter.span.depth + 1};
            const FrameRead read = frameAt(rest, m_version);
            if (!read.built || !counted(rest, read))
                return;
            at += qint64(read.size) + 10;
        }
    }

    const int m_version;
    const bool m_tagUnsynchronised;
    const qint64 m_most;
    qint64 m_lookBudget;
    qint64 m_copyBudget;
    qint64 m_inflationBudget = Id3v2TagReading::kMostInflationWork;
    QVector<Chapter> m_chapters; // read once the tag's own frames are counted
    FrameCount m_count;
};

// ---------------------------------------------------------------------------
// Chapters of a tag unsynchronised by its header

// `data` unsynchronised: a zero byte behind every 0xFF that a byte of 0xE0
// or more, a zero byte or the end follows.
QByteArray unsynchronisedBytes(const QByteArray &data)
{
    QByteArray out;
    out.reserve(data.size() + data.size() / 32);
    for (int i = 0; i < data.size(); ++i) {
        out.append(data.at(i));
        if (quint8(data.at(i)) == 0xff
            && (i + 1 == data.size() || quint8(data.at(i + 1)) >= 0xe0 || data.at(i + 1) == '\0'))
            out.append('\0');
    }
    return out;
}

// Where the frames inside the `size` bytes of fields of a chapter (else a
// table of contents) begin, as TagLib's chapter frames read them (see
// FrameCounter::readChapter); -1 where it reads none.
qint64 embeddedFramesAt(const char *fields, qint64 size, bool chapter)
{
    const auto behindText = [fields, size](qint64 position) -> qint64 {
        if (position >= size)
            return -1;
        const void *zero = std::memchr(fields + position, 0, size_t(size - position));
        return zero ? static_cast<const char *>(zero) - fields + 1 : -1;
    };
    qint64 position = 0;
    if (chapter) {
        if (size < 18)
            return -1;
        position = qMax<qint64>(0, behindText(0)) + 16;
    } else {
        if (size < 6)
            return -1;
        position = qMax<qint64>(0, behindText(0));
        if (position + 1 >= size)
            return -1;
        const int entries = quint8(fields[position + 1]);
        position += 2;
        for (int i = 0; i < entries; ++i) {
            const qint64 next = behindText(position);
            if (next < 0)
                break;
            position = next;
        }
    }
    return position > size || size - position < 10 ? -1 : position;
}

// See Id3v2TagReading::unsynchronisedByItself; `depth` is the frame's
// level of chapters.
QByteArray unsynchronisedByItselfAt(const QByteArray &frame, int depth)
{
    QByteArray out = frame;
    out[9] = char(quint8(out.at(9)) | 0x02);
    const int flags = quint8(frame.at(9));
    // A compressed or encrypted chapter is no chapter TagLib reads frames
    // of without inflating it: it keeps its bytes.
    if (!isChapter(frame.constData()) || (flags & 0x0c) || depth > Id3v2TagReading::kDeepestChapters)
        return out;
    const QByteArray stored = frame.mid(10);
    Input input{&stored, 0, true};
    const QByteArray decoded = input.next(stored.size());
    // The fields, behind the length the frame states where it states one.
    const bool lengthIndicator = flags & 0x01;
    const qint64 fieldsAt = lengthIndicator ? qMin(4, decoded.size()) : 0;
    const quint32 stated = lengthIndicator ? synchSafeAsTagLib(decoded.constData(), int(fieldsAt)) : 0;
    const qint64 fieldsSize = lengthIndicator ? qMin<qint64>(stated, decoded.size() - fieldsAt) : decoded.size();
    const QByteArray fields = decoded.mid(int(fieldsAt), int(fieldsSize));
    const qint64 first = embeddedFramesAt(fields.constData(), fields.size(), frame.startsWith("CHAP"));
    if (first < 0)
        return out;

    // Each frame inside, as TagLib finds it, says itself that it is
    // unsynchronised, and so do the frames inside it.
    QByteArray changed = fields.left(int(first));
    qint64 at = 0;
    for (const qint64 frames = fields.size() - first - 10; at < frames;) {
        const Span rest{fields, first + at, fields.size(), depth + 1};
        const FrameRead read = frameAt(rest, 4);
        if (!read.built)
            break;
        const qint64 length = 10 + qMin<qint64>(read.size, rest.size() - 10);
        const QByteArray inside = unsynchronisedByItselfAt(fields.mid(int(first + at), int(length)), depth + 1);
        if (inside.isEmpty())
            return QByteArray();
        changed += inside;
        at += qint64(read.size) + 10;
    }
    if (first + at < fields.size())
        changed += fields.mid(int(first + at));
    QByteArray body = decoded.left(int(fieldsAt));
    if (lengthIndicator && fieldsAt == 4) {
        const qint64 length = qint64(stated) + changed.size() - fields.size();
        if (length < 0 || length >= (qint64(1) << 28))
            return QByteArray();
        body = QByteArray(4, '\0');
        for (int i = 0; i < 4; ++i)
            body[i] = char((length >> (7 * (3 - i))) & 0x7f);
    }
    body = unsynchronisedBytes(body + changed + decoded.mid(int(fieldsAt + fieldsSize)));
    if (body.size() >= (1 << 28))
        return QByteArray();
    for (int i = 0; i < 4; ++i)
        out[4 + i] = char((body.size() >> (7 * (3 - i))) & 0x7f);
    return out.left(10) + body;
}

} // namespace

Id3v2TagReading::FrameCount Id3v2TagReading::countFrames(const QByteArray &tag, qint64 most)
{
    const int headerSize = int(TagLib::ID3v2::Header::size());
    if (tag.size() < headerSize)
        return FrameCount();
    TagLib::ID3v2::Header header;
    header.setData(TagLib::ByteVector(tag.constData(), static_cast<unsigned int>(headerSize)));
    const qint64 bodySize = header.tagSize();
    if (bodySize == 0 || bodySize > tag.size() - headerSize)
        return FrameCount();
    // TagLib takes the version byte as a signed char and keeps it unsigned:
    // a byte of 0x80 or more is a version far past 4, read as ID3v2.4.
    const unsigned int major = header.majorVersion();
    const int version = major < 3 ? int(major) : (major == 3 ? 3 : 4);
    QByteArray body = QByteArray::fromRawData(tag.constData() + headerSize, int(bodySize));
    if (header.unsynchronisation() && major <= 3) {
        Input input{&body, 0, true};
        body = input.next(body.size());
    }
    // TagLib reads frames behind an extended header that fits the body, and
    // takes its size off the length it reads frames up to as well.
    quint32 first = 0;
    quint32 length = quint32(body.size());
    if (header.extendedHeader()) {
        const quint32 extended = synchSafeAsTagLib(body.constData(), qMin(body.size(), 4));
        if (extended <= quint32(body.size())) {
            first = extended;
            length -= extended;
        }
    }
    if (header.footerPresent() && length >= 10)
        length -= 10;
    // A chapter's copy, unsynchronisation undone, costs its bytes once: a
    // tag whose chapters take in no byte twice copies no more than it holds.
    FrameCounter counter(version, header.unsynchronisation(), most, body.size() + kMostInflationWork,
                         body.size() + kMostInflationWork);
    return counter.run(body, first, length);
}

bool Id3v2TagReading::inflatesWithinBound(const QByteArray &tag)
{
    if (tag.size() <= 10 || !tag.startsWith("ID3"))
        return true;
    // TagLib reads the frames of any version from 4 on as those of ID3v2.4;
    // ID3v2.2 frames have no flags.
    const int major = quint8(tag.at(3));
    if (major < 3)
        return true;
    const int version = major == 3 ? 3 : 4;
    const bool unsynchronised = quint8(tag.at(5)) & 0x80;
    const QByteArray body = QByteArray::fromRawData(tag.constData() + 10, tag.size() - 10);
    // The copies undoing unsynchronisation cost what the tag holds once,
    // and the bound beside it: a tag whose chapters take in no byte twice
    // stays within it, however many chapters it holds.
    Work work{kMostInflationWork, body.size() + kMostInflationWork};
    if (!framesWithin(body, version, unsynchronised, &work, 0))
        return false;
    // ID3v2.3 undoes the tag's unsynchronisation before it looks for frames.
    if (version == 3 && unsynchronised) {
        Input input{&body, 0, true};
        work.copies -= body.size();
        const QByteArray synchronised = input.next(body.size());
        if (work.copies < 0 || !framesWithin(synchronised, version, false, &work, 0))
            return false;
    }
    return true;
}

Id3v2TagReading::Id3v2TagReading(const QByteArray &tag)
{
    const int headerSize = int(TagLib::ID3v2::Header::size());
    if (tag.size() < headerSize)
        return;
    header()->setData(TagLib::ByteVector(tag.constData(), static_cast<unsigned int>(headerSize)));
    const qint64 bodySize = header()->tagSize();
    if (bodySize == 0 || bodySize > tag.size() - headerSize)
        return;
    if (!inflatesWithinBound(tag.left(int(headerSize + bodySize)))) {
        m_inflatesPastBound = true;
        return;
    }
    m_frameCount = countFrames(tag, Id3v2TagBytes::kMostFrames);
    if (framesPastBound())
        return;
    const TagLib::ByteVector body(tag.constData() + headerSize, static_cast<unsigned int>(bodySize));
    parse(body);

    // Where parse() began: behind an extended header that fits the body.
    qint64 decodedSize = bodySize;
    if (header()->unsynchronisation() && header()->majorVersion() <= 3)
        decodedSize = TagLib::ID3v2::SynchData::decode(body).size();
    if (header()->extendedHeader() && extendedHeader() && extendedHeader()->size() <= decodedSize)
        m_firstFrameAt = extendedHeader()->size();
    for (const TagLib::ID3v2::Frame *frame : frameList())
        m_frameSizes.append(frame->size());
}

QByteArray Id3v2TagReading::unsynchronisedByItself(const QByteArray &frame)
{
    return frame.size() < 10 ? frame : unsynchronisedByItselfAt(frame, 0);
}
