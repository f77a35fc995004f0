#include "tags/Id3v2TagReading.h"

#include <id3v2extendedheader.h>
#include <id3v2frame.h>
#include <id3v2header.h>
#include <id3v2synchdata.h>

#include <zlib.h>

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
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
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

// A frame size of ID3v2.4 at `at`, as readers may take it: synchsafe or
// plain, the larger one.
qint64 largerFrameSize(const QByteArray &data, qint64 at)
{
    quint32 synchSafe = 0;
    quint32 plain = 0;
    for (int i = 0; i < 4; ++i) {
        synchSafe = (synchSafe << 7) | (quint8(data.at(int(at + i))) & 0x7f);
        plain = (plain << 8) | quint8(data.at(int(at + i)));
    }
    return qMax<qint64>(synchSafe, plain);
}

bool framesWithin(const QByteArray &data, int version, bool tagUnsynchronised, qint64 *budget, int depth);

// Looks at the place `at` of `data`, whose first four bytes may be a
// frame's id (see framesWithin): false once what it inflates is past the
// bound.
bool frameWithin(const QByteArray &data, qint64 at, int version, bool tagUnsynchronised, qint64 *budget, int depth)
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
        const qint64 length = qMin(largerFrameSize(data, at + 4), data.size() - at - 10);
        *budget -= length;
        if (*budget < 0 || depth >= kDeepestNesting)
            return false;
        Input input{&data, at + 10, true};
        QByteArray body = input.next(int(length));
        return framesWithin(body, version, tagUnsynchronised, budget, depth + 1);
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
        if (!inflateWithin(input, budget, isChapter(header) ? &inflated : nullptr))
            return false;
        if (!inflated.isEmpty()
            && (depth >= kDeepestNesting || !framesWithin(inflated, version, tagUnsynchronised, budget, depth + 1)))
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
bool framesWithin(const QByteArray &data, int version, bool tagUnsynchronised, qint64 *budget, int depth)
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
                if (!frameWithin(data, at + qCountTrailingZeroBits(places), version, tagUnsynchronised, budget, depth))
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
        if (!frameWithin(data, at, version, tagUnsynchronised, budget, depth))
            return false;
    }
    return true;
}

} // namespace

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
    qint64 budget = kMostInflationWork;
    const QByteArray body = QByteArray::fromRawData(tag.constData() + 10, tag.size() - 10);
    if (!framesWithin(body, version, unsynchronised, &budget, 0))
        return false;
    // ID3v2.3 undoes the tag's unsynchronisation before it looks for frames.
    if (version == 3 && unsynchronised) {
        Input input{&body, 0, true};
        budget -= body.size();
        const QByteArray synchronised = input.next(body.size());
        if (budget < 0 || !framesWithin(synchronised, version, false, &budget, 0))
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
