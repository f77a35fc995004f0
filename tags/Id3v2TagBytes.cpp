#include "tags/Id3v2TagBytes.h"

#include "core/SynchronisedId3v2Head.h"
#include "tags/Id3v2TagReading.h"

#include <QHash>
#include <QIODevice>
#include <QMap>
#include <QString>

#include <algorithm>

namespace {

// A tag larger than this is no tag we read whole into memory.
const qint64 kLargestTag = 256 * 1024 * 1024;

// A number of `length` bytes, most significant first, each holding `bits`
// bits: 8, or 7 where ID3v2 keeps the sizes "synchsafe".
quint32 number(const QByteArray &data, int at, int length, int bits = 8)
{
    quint32 value = 0;
    for (int i = 0; i < length; ++i)
        value = (value << bits) | (quint8(data.at(at + i)) & ((1u << bits) - 1));
    return value;
}

QByteArray numberBytes(quint32 value, int bits)
{
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i) {
        bytes[i] = char(value & ((1u << bits) - 1));
        value >>= bits;
    }
    return bytes;
}

bool synchSafe(const QByteArray &data, int at)
{
    for (int i = 0; i < 4; ++i) {
        if (quint8(data.at(at + i)) & 0x80)
            return false;
    }
    return true;
}

quint32 fromSynchSafe(const QByteArray &data, int at)
{
    return number(data, at, 4, 7);
}

// A size field of ID3v2.4 read as readers read it: synchsafe, or plain where
// a byte has its high bit set and so is no synchsafe number.
qint64 synchSafeOrPlain(const QByteArray &data, int at)
{
    return synchSafe(data, at) ? qint64(fromSynchSafe(data, at)) : qint64(number(data, at, 4));
}

// The format flag of an ID3v2.4 frame whose body is unsynchronised.
const int kUnsynchronisedFrame = 0x02;

int frameHeaderSize(int version)
{
    return version == 2 ? 6 : 10;
}

bool validFrameId(const QByteArray &data, qint64 at, int length)
{
    if (at < 0 || at > data.size() - length)
        return false;
    for (int i = 0; i < length; ++i) {
        const char c = data.at(int(at) + i);
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Undoes unsynchronisation: every 0xFF 0x00 pair stands for 0xFF.
QByteArray resynchronised(const QByteArray &data)
{
    QByteArray out(data.size(), Qt::Uninitialized);
    out.resize(int(SynchronisedId3v2Head::resynchronise(reinterpret_cast<const std::uint8_t *>(data.constData()),
                                                        std::size_t(data.size()),
                                                        reinterpret_cast<std::uint8_t *>(out.data()))));
    return out;
}

// The whole size of the tag whose 10-byte header is `header`, footer
// included; 0 when it is no tag header.
qint64 completeTagSize(const QByteArray &header)
{
    if (header.size() < Id3v2TagBytes::kHeaderSize || !header.startsWith("ID3"))
        return 0;
    const int version = quint8(header.at(3));
    if (version < 2 || version > 4 || quint8(header.at(4)) == 0xff || !synchSafe(header, 6))
        return 0;
    const bool footer = version == 4 && (quint8(header.at(5)) & 0x10);
    return Id3v2TagBytes::kHeaderSize + qint64(fromSynchSafe(header, 6)) + (footer ? 10 : 0);
}

QString tooManyFrames()
{
    return QStringLiteral("the ID3v2 tag holds more than %1 frames (those inside its chapters counted), more than any"
                          " tagger writes")
        .arg(Id3v2TagBytes::kMostFrames);
}

} // namespace

int Id3v2TagBytes::Frame::flags() const
{
    if (version == 2 || bytes.size() < 10)
        return 0;
    return int(number(bytes, 8, 2));
}

QByteArray Id3v2TagBytes::Frame::body() const
{
    return bytes.mid(frameHeaderSize(version));
}

bool Id3v2TagBytes::parse(const QByteArray &tag, Tag *result, QString *error)
{
    const qint64 complete = completeTagSize(tag.left(kHeaderSize));
    if (complete == 0 || complete > tag.size()) {
        *error = QStringLiteral("no whole ID3v2 tag");
        return false;
    }
    const int version = quint8(tag.at(3));
    const int flags = quint8(tag.at(5));
    // The frames are read from the tag's own bytes where they are stored as
    // they are; each frame gets a copy of its bytes.
    QByteArray body = QByteArray::fromRawData(tag.constData() + kHeaderSize, int(fromSynchSafe(tag, 6)));
    if (version <= 3 && (flags & 0x80))
        body = resynchronised(body);
    const qint64 end = body.size();
    qint64 position = 0;
    if (version >= 3 && (flags & 0x40) && end >= 4) {
        // The extended header: its CRC and restrictions would not fit the
        // changed tag; it is not kept. Its size counts itself in ID3v2.4,
        // not in ID3v2.3. A size that does not fit the tag is no extended
        // header (the flag is set on tags without one): the frames start
        // right behind the tag header then.
        const qint64 size = version == 3 ? 4 + qint64(number(body, 0, 4)) : synchSafeOrPlain(body, 0);
        const qint64 smallest = version == 3 ? 10 : 6;
        if (size >= smallest && size <= end)
            position = size;
    }
    // Behind the last non-zero byte there is only padding.
    qint64 lastData = end - 1;
    while (lastData >= 0 && body.at(int(lastData)) == '\0')
        --lastData;

    const qint64 firstFrameAt = position;
    result->version = version;
    result->frames.clear();
    result->framesInChapters = 0;
    const int headerSize = frameHeaderSize(version);
    const int idLength = version == 2 ? 3 : 4;
    // Some players wrote ID3v2.2 frames into ID3v2.3 tags, their three
    // letters padded with a zero byte; readers take them for the ID3v2.3
    // frames of the same layout.
    const auto paddedOldId = [&](qint64 at) {
        return version == 3 && validFrameId(body, at, 3) && body.at(int(at) + 3) == '\0';
    };
    // Every frame of an id shares one copy of it.
    QHash<quint32, QByteArray> ids;
    const auto sharedId = [&](int at) {
        const quint32 key = quint32(number(body, at, idLength));
        auto it = ids.find(key);
        if (it == ids.end())
            it = ids.insert(key, QByteArray(body.constData() + at, idLength));
        return *it;
    };
    while (position + headerSize <= end && (validFrameId(body, position, idLength) || paddedOldId(position))) {
        const int at = int(position);
        qint64 size = 0;
        bool plainInV4 = false;
        if (version == 2) {
            size = number(body, at + 3, 3);
        } else if (version == 3) {
            size = number(body, at + 4, 4);
        } else {
            // Some writers put ID3v2.3 sizes into ID3v2.4 frames. Of the two
            // readings the one is taken whose end meets the next frame;
            // failing that, the one whose end meets the end of the tag or
            // padding up to it.
            const qint64 synch = synchSafeOrPlain(body, at + 4);
            const qint64 plain = number(body, at + 4, 4);
            const auto nextFrame = [&](qint64 candidate) {
                return validFrameId(body, position + headerSize + candidate, idLength);
            };
            const auto tagEnd = [&](qint64 candidate) {
                const qint64 next = position + headerSize + candidate;
                return next <= end && next > lastData;
            };
            size = synch;
            if (plain != synch && !nextFrame(synch)
                && (nextFrame(plain) || (!tagEnd(synch) && tagEnd(plain))))
                size = plain;
            plainInV4 = !synchSafe(body, at + 4) || size != synch;
        }
        if (size > end - position - headerSize) {
            *error = QStringLiteral("the frame %1 reaches past the end of its tag")
                         .arg(QString::fromLatin1(body.mid(at, idLength)));
            return false;
        }
        if (result->frames.size() >= kMostFrames) {
            *error = tooManyFrames();
            return false;
        }
        Frame frame;
        frame.id = sharedId(at);
        frame.bytes = QByteArray(body.constData() + at, headerSize + int(size));
        frame.version = version;
        // Readers choose between the two readings by what follows the
        // frame, which a changed tag may change: the size is stored as
        // ID3v2.4 has it.
        if (plainInV4)
            frame.bytes.replace(4, 4, numberBytes(quint32(size), 7));
        if (paddedOldId(position)) {
            const QByteArray form = id3v23FormOf(frame.id.left(3));
            if (!form.isEmpty()) {
                frame.storedId = frame.id;
                frame.id = form;
                frame.bytes.replace(0, 4, form);
            }
        }
        // An ID3v2.4 tag may say in its header alone that its frames are
        // unsynchronised; in a tag of ours, whose header does not say so,
        // each of them says it itself.
        if (version == 4 && (flags & 0x80))
            frame.bytes[9] = char(quint8(frame.bytes.at(9)) | kUnsynchronisedFrame);
        result->frames.append(frame);
        position += headerSize + size;
    }
    if (position <= lastData) {
        *error = QStringLiteral("the ID3v2 tag holds bytes that are neither a frame nor padding at %1")
                     .arg(kHeaderSize + position);
        return false;
    }
    // Every frame TagLib reads is among these: it starts at the same place
    // and reads each frame with the same size, so the same bytes, until it
    // stops (at a frame without content, which is kept here).
    const Id3v2TagReading taglib(tag);
    if (taglib.inflatesPastBound()) {
        *error = QStringLiteral("the ID3v2 tag holds compressed frames that inflate past %1 MiB")
                     .arg(Id3v2TagReading::kMostInflationWork / (1024 * 1024));
        return false;
    }
    // The frames inside chapters count with the others; TagLib read none of
    // them where they are past a bound.
    const Id3v2TagReading::FrameCount &count = taglib.frameCount();
    if (count.past == Id3v2TagReading::FrameCount::Past::Nesting) {
        *error = QStringLiteral("the ID3v2 tag holds chapters nested more than %1 deep")
                     .arg(Id3v2TagReading::kDeepestChapters);
        return false;
    }
    if (count.past == Id3v2TagReading::FrameCount::Past::Work) {
        *error = QStringLiteral("the chapters of the ID3v2 tag take in the same bytes over and over");
        return false;
    }
    if (count.past == Id3v2TagReading::FrameCount::Past::Frames
        || result->frames.size() + count.inChapters > kMostFrames) {
        *error = tooManyFrames();
        return false;
    }
    result->framesInChapters = count.inChapters;
    const QList<qint64> &sizes = taglib.frameSizes();
    bool same = sizes.size() <= result->frames.size() && (sizes.isEmpty() || taglib.firstFrameAt() == firstFrameAt);
    for (int i = 0; same && i < sizes.size(); ++i)
        same = sizes[i] == result->frames[i].bytes.size() - headerSize;
    if (!same) {
        *error = QStringLiteral("the frames of the ID3v2 tag are not the frames TagLib reads from it");
        return false;
    }
    // Under the header's flag TagLib undoes unsynchronisation once more in
    // each frame inside a chapter or table of contents: once the header no
    // longer says so, they do themselves.
    if (version == 4 && (flags & 0x80)) {
        for (Frame &frame : result->frames) {
            if (frame.id != "CHAP" && frame.id != "CTOC")
                continue;
            frame.bytes = Id3v2TagReading::unsynchronisedByItself(frame.bytes);
            if (frame.bytes.isEmpty()) {
                *error = QStringLiteral("a chapter of the ID3v2 tag would not fit a tag once its frames say they are"
                                        " unsynchronised");
                return false;
            }
        }
    }
    return true;
}

bool Id3v2TagBytes::read(QIODevice &file, QList<Tag> *tags, qint64 *headSize, QString *error)
{
    tags->clear();
    *headSize = 0;
    qint64 items = 0;
    while (true) {
        if (!file.seek(*headSize)) {
            *error = QStringLiteral("cannot seek: ") + file.errorString();
            return false;
        }
        const qint64 complete = completeTagSize(file.read(kHeaderSize));
        if (complete == 0)
            return true;
        if (complete > kLargestTag || *headSize + complete > file.size()) {
            *error = QStringLiteral("an ID3v2 tag reaches past the end of the file");
            return false;
        }
        if (!file.seek(*headSize)) {
            *error = QStringLiteral("cannot seek: ") + file.errorString();
            return false;
        }
        const QByteArray bytes = file.read(complete);
        Tag tag;
        if (bytes.size() != complete || !parse(bytes, &tag, error)) {
            if (bytes.size() != complete)
                *error = QStringLiteral("cannot read an ID3v2 tag: ") + file.errorString();
            return false;
        }
        // Tags directly behind each other count together, each behind the
        // first as a frame: a head of many small tags costs what as many
        // frames would.
        items += tag.frames.size() + tag.framesInChapters + (tags->isEmpty() ? 0 : 1);
        if (items > kMostFrames) {
            *error = QStringLiteral("the ID3v2 tags at the head of the file hold more than %1 frames, more than any"
                                    " tagger writes")
                         .arg(kMostFrames);
            return false;
        }
        tags->append(tag);
        *headSize += complete;
    }
}

namespace {

// Reads a string of the text `encoding` (0 Latin-1, 1 UTF-16 with a byte
// order mark, 2 UTF-16BE, 3 UTF-8) from `body` at `*at`, through its
// terminator, as readers decode it: false where it cannot be decoded (an
// unknown encoding, a missing or wrong byte order mark); `empty`: it holds
// no character.
bool readString(const QByteArray &body, int *at, char encoding, bool *empty)
{
    const int size = body.size();
    if (encoding == 0 || encoding == 3) {
        *empty = *at >= size || body.at(*at) == '\0';
        while (*at < size && body.at((*at)++) != '\0') {
        }
        return true;
    }
    if (encoding == 1) {
        if (size - *at < 2)
            return false;
        const quint16 mark = quint16(quint8(body.at(*at)) << 8 | quint8(body.at(*at + 1)));
        if (mark != 0xfffe && mark != 0xfeff)
            return false;
        *at += 2;
    } else if (encoding != 2) {
        return false;
    }
    *empty = true;
    while (size - *at >= 2) {
        const bool terminator = body.at(*at) == '\0' && body.at(*at + 1) == '\0';
        *at += 2;
        if (terminator)
            break;
        *empty = false;
    }
    return true;
}

// Whether readers read a value from a frame stored with the id `id` (as
// stored: three letters in ID3v2.2, four in later tags, where the last may
// be the zero byte that pads an ID3v2.2 id) and `body`: a text frame
// holding text, a user text frame, a comment or lyrics that can be decoded,
// empty or not. Readers take comments from COMM and ID3v2.2's COM frames,
// lyrics from USLT frames alone.
bool givesValue(const QByteArray &id, const QByteArray &body)
{
    const bool comment = id == "COMM" || id == "COM" || id == "USLT";
    if (!comment && !id.startsWith('T'))
        return false;
    if (body.size() < (comment ? 4 : 1))
        return false;
    const char encoding = body.at(0);
    int at = comment ? 4 : 1;
    bool empty = true;
    if (!readString(body, &at, encoding, &empty))
        return false;
    // A description, then the text.
    const bool userText = id == "TXXX" || id == "TXX" || id == QByteArray("TXX\0", 4);
    if (comment || userText)
        return readString(body, &at, encoding, &empty);
    return !empty;
}

} // namespace

bool Id3v2TagBytes::giveValues(const QList<Tag> &tags)
{
    for (const Tag &tag : tags) {
        for (const Frame &frame : tag.frames) {
            // An ID3v2.4 frame's body as readers read it: unsynchronisation
            // undone (a UTF-16 text's byte order mark is stored FF 00 FE),
            // behind the length it states.
            QByteArray body = frame.body();
            const int flags = frame.flags();
            if (frame.version == 4 && (flags & kUnsynchronisedFrame))
                body = resynchronised(body);
            if (frame.version == 4 && (flags & 0x01))
                body = body.mid(4);
            if (givesValue(frame.storedId.isEmpty() ? frame.id : frame.storedId, body))
                return true;
        }
    }
    return false;
}

QByteArray Id3v2TagBytes::id3v23FormOf(const QByteArray &id)
{
    static const auto &forms = *new const QMap<QByteArray, QByteArray>{
        {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"ETC", "ETCO"}, {"EQU", "EQUA"},
        {"GEO", "GEOB"}, {"IPL", "IPLS"}, {"MCI", "MCDI"}, {"MLL", "MLLT"}, {"POP", "POPM"}, {"REV", "RVRB"},
        {"RVA", "RVAD"}, {"SLT", "SYLT"}, {"STC", "SYTC"}, {"TAL", "TALB"}, {"TBP", "TBPM"}, {"TCM", "TCOM"},
        {"TCO", "TCON"}, {"TCR", "TCOP"}, {"TDA", "TDAT"}, {"TDY", "TDLY"}, {"TEN", "TENC"}, {"TFT", "TFLT"},
        {"TIM", "TIME"}, {"TKE", "TKEY"}, {"TLA", "TLAN"}, {"TLE", "TLEN"}, {"TMT", "TMED"}, {"TOA", "TOPE"},
        {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"}, {"TOT", "TOAL"}, {"TP1", "TPE1"}, {"TP2", "TPE2"},
        {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"}, {"TPB", "TPUB"}, {"TRC", "TSRC"}, {"TRD", "TRDA"},
        {"TRK", "TRCK"}, {"TSI", "TSIZ"}, {"TSS", "TSSE"}, {"TT1", "TIT1"}, {"TT2", "TIT2"}, {"TT3", "TIT3"},
        {"TXT", "TEXT"}, {"TXX", "TXXX"}, {"TYE", "TYER"}, {"UFI", "UFID"}, {"ULT", "USLT"}, {"WAF", "WOAF"},
        {"WAR", "WOAR"}, {"WAS", "WOAS"}, {"WCM", "WCOM"}, {"WCP", "WCOP"}, {"WPB", "WPUB"}, {"WXX", "WXXX"}};
    return forms.value(id);
}

Id3v2TagBytes::Frame Id3v2TagBytes::frame(int version, const QByteArray &id, int flags, const QByteArray &body)
{
    Frame frame;
    frame.id = id;
    frame.version = version;
    const quint32 size = quint32(body.size());
    frame.bytes = id + (version == 4 ? numberBytes(size, 7) : numberBytes(size, 8));
    frame.bytes.append(char((flags >> 8) & 0xff));
    frame.bytes.append(char(flags & 0xff));
    frame.bytes.append(body);
    return frame;
}

QByteArray Id3v2TagBytes::render(int version, const Frames &frames, qint64 size, int padding)
{
    qint64 length = 0;
    for (const Frame &frame : frames)
        length += frame.bytes.size();
    qint64 total = kHeaderSize + length;
    total = total <= size ? size : total + padding;
    if (total - kHeaderSize >= (qint64(1) << 28))
        return QByteArray(); // more than an ID3v2 tag can hold
    // Made in one piece: a tag is held once while it is made.
    QByteArray tag("ID3");
    tag.reserve(int(total));
    tag.append(char(version));
    tag.append('\0'); // revision
    tag.append('\0'); // flags
    tag.append(numberBytes(quint32(total - kHeaderSize), 7));
    for (const Frame &frame : frames)
        tag.append(frame.bytes);
    const int framesEnd = tag.size();
    tag.resize(int(total));
    std::fill(tag.begin() + framesEnd, tag.end(), '\0');
    return tag;
}
