#include "tags/SongPictures.h"

#include "core/ByteOrder.h"
#include "core/OutsidePicture.h"
#include "tags/AsfHeaderBytes.h"
#include "tags/AudioContainer.h"
#include "tags/Id3v2TagBytes.h"
#include "tags/Id3v2TagReading.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QSet>

#include <limits>
#include <memory>

#include <asffile.h>
#include <asfpicture.h>
#include <attachedpictureframe.h>
#include <id3v2framefactory.h>
#include <id3v2header.h>
#include <id3v2tag.h>
#include <oggflacfile.h>
#include <opusfile.h>
#include <speexfile.h>
#include <tfilestream.h>
#include <vorbisfile.h>
#include <xiphcomment.h>

#include <zlib.h>

namespace {

// The picture bytes read to measure them, in all: far above a song's real
// covers (a few megabytes), far below what a decoded picture past the limit
// costs. A song whose pictures hold more is taken as refused unmeasured.
constexpr qint64 kMeasuredBytes = 32 * 1024 * 1024;
// Blocks of a FLAC file and boxes of an MP4 file looked at; a file with more
// is no song of ours.
constexpr int kMostParts = 4096;

// The pictures found so far, and the splices that leave them out.
struct Findings
{
    bool refused = false;
    qint64 budget = kMeasuredBytes; // still to be read
    QVector<FileSplice> splices;

    // Measures `bytes`, one picture.
    void measure(const QByteArray &bytes)
    {
        QBuffer buffer;
        buffer.setData(bytes);
        if (!buffer.open(QIODevice::ReadOnly) || !OutsidePicture::acceptedSize(&buffer).isValid())
            refused = true;
    }
    // A picture that cannot be measured: too large to be read, or not where
    // its tag says.
    void unmeasured() { refused = true; }
    // Bytes that hold pictures the walk cannot measure nor leave out: the
    // parts behind those a walk stopped at, at its bound, before its
    // container's end; a tag only some readers read.
    bool unwalked = false;
    void notWalkedWhole()
    {
        refused = true;
        unwalked = true;
    }
    // Reads `length` bytes at `offset` that hold pictures; empty (and the
    // pictures refused) past the budget or the file.
    QByteArray readPictures(QIODevice &file, qint64 offset, qint64 length)
    {
        return readPictures(file.size(), offset, length,
                            [&] { return file.seek(offset) ? file.read(length) : QByteArray(); });
    }
    // The same, of a file of `size` bytes that `read` reads them from.
    template <typename Read>
    QByteArray readPictures(qint64 size, qint64 offset, qint64 length, Read read)
    {
        if (length < 0 || length > budget || offset < 0 || length > size - offset) {
            unmeasured();
            return QByteArray();
        }
        budget -= length;
        const QByteArray bytes = read();
        if (bytes.size() != length)
            unmeasured();
        return bytes;
    }
};

QByteArray readAt(QIODevice &file, qint64 offset, qint64 length)
{
    if (offset < 0 || length <= 0 || offset > file.size() || !file.seek(offset))
        return QByteArray();
    return file.read(length);
}

bool isPictureFrame(const QByteArray &id)
{
    return id == "APIC" || id == "PIC";
}

// Whether a compressed picture frame (its header and body as stored) reads
// alone as it reads in its tag. TagLib inflates such a frame from behind its
// four size bytes on to the end of the tag, stopping where the zlib stream
// ends; a stream that does not end inside the frame reads otherwise there.
// An ID3v2.4 frame whose body is unsynchronised is read alone in any case.
// The tag was read within the inflation bound, so is this.
bool readsAloneAsInItsTag(const QByteArray &frame, int version)
{
    const int flags = frame.size() >= 10 ? quint8(frame.at(9)) : 0;
    if (!(flags & (version == 3 ? 0x80 : 0x08)) || (version == 4 && (flags & 0x02)))
        return true;
    if (frame.size() <= 14)
        return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(frame.constData() + 14));
    stream.avail_in = uInt(frame.size() - 14);
    unsigned char out[16 * 1024];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = out;
        stream.avail_out = sizeof out;
        result = inflate(&stream, Z_NO_FLUSH);
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END;
}

// The ID3v2 tags at the start of the file. One tag of ID3v2.3 or 2.4 that
// splits into frames is rendered anew, the same size, without its picture
// frames; other heads (several tags, ID3v2.2, tags that do not split) go
// whole when they hold a picture or cannot be looked into.
void id3v2Pictures(QFile &file, Findings *findings)
{
    const qint64 streamStart = audioStreamStart(file);
    if (streamStart == 0)
        return;
    // Tags whose end cannot be told (a size field that is no synchsafe
    // number, tags past the file's end): readers read frames from the first
    // all the same, and nothing tells where to cut them off.
    if (streamStart < 0) {
        findings->notWalkedWhole();
        return;
    }
    QList<Id3v2TagBytes::Tag> tags;
    qint64 headSize = 0;
    QString error;
    // Tags of other versions than 2, 3 and 4 are not read here, but some
    // readers read their frames as those of ID3v2.4: they go whole.
    if (streamStart > kMeasuredBytes || !Id3v2TagBytes::read(file, &tags, &headSize, &error)
        || headSize != streamStart) {
        findings->unmeasured();
        findings->splices.append({0, streamStart, QByteArray()});
        return;
    }
    findings->budget -= headSize;
    QList<Id3v2TagBytes::Frame> kept;
    bool pictures = false;
    for (const Id3v2TagBytes::Tag &tag : qAsConst(tags)) {
        for (const Id3v2TagBytes::Frame &frame : tag.frames) {
            if (!isPictureFrame(frame.id)) {
                kept.append(frame);
                continue;
            }
            pictures = true;
            if (tag.version < 3) {
                findings->unmeasured();
                continue;
            }
            // TagLib's reading of the frame alone, in a tag of its version.
            // Its tag was read whole within the inflation bound, so is the
            // frame.
            TagLib::ID3v2::Header header;
            header.setMajorVersion(static_cast<unsigned int>(tag.version));
            const TagLib::ID3v2::Header *tagHeader = &header;
            const std::unique_ptr<TagLib::ID3v2::Frame> read(TagLib::ID3v2::FrameFactory::instance()->createFrame(
                TagLib::ByteVector(frame.bytes.constData(), static_cast<unsigned int>(frame.bytes.size())), tagHeader));
            const auto *picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(read.get());
            if (!picture || !readsAloneAsInItsTag(frame.bytes, tag.version)) {
                findings->unmeasured();
                continue;
            }
            const TagLib::ByteVector data = picture->picture();
            findings->measure(QByteArray(data.data(), int(data.size())));
        }
    }
    if (!pictures)
        return;
    if (tags.size() == 1 && tags.front().version >= 3) {
        findings->splices.append({0, headSize, Id3v2TagBytes::render(tags.front().version, kept, headSize, 0)});
        if (findings->splices.back().inserted.size() == headSize)
            return;
        findings->splices.removeLast();
    }
    findings->splices.append({0, streamStart, QByteArray()});
}

// A FLAC picture block's body (also a METADATA_BLOCK_PICTURE comment's
// value): type, MIME type, description, four numbers, then the picture.
void measurePictureBlock(const QByteArray &body, Findings *findings)
{
    qint64 at = 4;
    for (int field = 0; field < 2; ++field) {
        if (at + 4 > body.size()) {
            findings->unmeasured();
            return;
        }
        at += 4 + qint64(bigEndianAt(body, at, 4));
    }
    at += 16;
    if (at + 4 > body.size()) {
        findings->unmeasured();
        return;
    }
    const qint64 length = bigEndianAt(body, at, 4);
    at += 4;
    if (length > body.size() - at) {
        findings->unmeasured();
        return;
    }
    findings->measure(body.mid(int(at), int(length)));
}

// A Vorbis comment block's body without its picture comments; the pictures
// measured. The body as it is when it cannot be read.
QByteArray commentsWithoutPictures(const QByteArray &body, Findings *findings, bool *hadPictures)
{
    *hadPictures = false;
    if (body.size() < 8)
        return body;
    const qint64 vendorEnd = 4 + qint64(littleEndianAt(body, 0, 4));
    if (vendorEnd + 4 > body.size())
        return body;
    const quint32 count = littleEndianAt(body, vendorEnd, 4);
    QByteArray kept;
    quint32 keptCount = 0;
    qint64 at = vendorEnd + 4;
    for (quint32 i = 0; i < count; ++i) {
        if (at + 4 > body.size())
            return body;
        const qint64 length = littleEndianAt(body, at, 4);
        if (length > body.size() - at - 4)
            return body;
        const QByteArray comment = body.mid(int(at + 4), int(length));
        const int equals = comment.indexOf('=');
        const QByteArray key = comment.left(qMax(equals, 0)).toUpper();
        if (key == "METADATA_BLOCK_PICTURE" || key == "COVERART") {
            *hadPictures = true;
            const QByteArray value = QByteArray::fromBase64(comment.mid(equals + 1));
            if (key == "COVERART")
                findings->measure(value);
            else
                measurePictureBlock(value, findings);
        } else {
            kept.append(body.mid(int(at), int(4 + length)));
            ++keptCount;
        }
        at += 4 + length;
    }
    if (!*hadPictures)
        return body;
    QByteArray result = body.left(int(vendorEnd));
    for (int i = 0; i < 4; ++i)
        result.append(char((keptCount >> (8 * i)) & 0xff));
    return result + kept + body.mid(int(at));
}

// A FLAC file's metadata blocks from `start` ("fLaC"), up to the last one;
// past kMostParts of them the song is refused.
void flacPictures(QFile &file, qint64 start, Findings *findings)
{
    if (readAt(file, start, 4) != "fLaC")
        return;
    qint64 at = start + 4;
    for (int block = 0; block < kMostParts; ++block) {
        const QByteArray header = readAt(file, at, 4);
        if (header.size() != 4)
            return;
        const int type = quint8(header.at(0)) & 0x7f;
        const bool last = quint8(header.at(0)) & 0x80;
        const qint64 length = bigEndianAt(header, 1, 3);
        if (length > file.size() - at - 4)
            return;
        // A block left out becomes padding of the same length, whose bytes
        // readers skip.
        const FileSplice toPadding{at, 1, QByteArray(1, char((last ? 0x80 : 0) | 1))};
        if (type == 6) {
            const QByteArray body = findings->readPictures(file, at + 4, length);
            if (body.size() == length)
                measurePictureBlock(body, findings);
            findings->splices.append(toPadding);
        } else if (type == 4) {
            const QByteArray body = findings->readPictures(file, at + 4, length);
            bool hadPictures = false;
            const QByteArray kept = commentsWithoutPictures(body, findings, &hadPictures);
            if (body.size() != length) {
                findings->splices.append(toPadding);
            } else if (hadPictures) {
                QByteArray block(1, char((last ? 0x80 : 0) | 4));
                block.append(char((kept.size() >> 16) & 0xff));
                block.append(char((kept.size() >> 8) & 0xff));
                block.append(char(kept.size() & 0xff));
                findings->splices.append({at, 4 + length, block + kept});
            }
        }
        at += 4 + length;
        if (last)
            return;
    }
    findings->notWalkedWhole();
}

// The boxes inside [from, to) of an MP4 file: each one's type, where it
// starts and how long it is whole; nothing more once one does not fit.
struct Box
{
    QByteArray type;
    qint64 at = 0;
    qint64 size = 0;
    qint64 header = 8;
};

// The bytes of an MP4 file as the box walk reads them. The walk reads a
// head of a few bytes for every box, and the movie box of a song holds a
// hundred of them: once found, it is read in one go (with the few bytes
// behind it a last head may reach into) and its heads are read from
// memory. A movie box larger than kHeldBytes is read from the file, head by
// head, as is every byte outside it. Either way a read returns what
// reading the file there returns.
class BoxBytes
{
public:
    explicit BoxBytes(QFile &file) : m_file(file), m_size(file.size()) {}

    qint64 size() const { return m_size; }

    QByteArray readAt(qint64 at, qint64 length)
    {
        if (at < 0 || length <= 0 || at > m_size)
            return QByteArray();
        const qint64 held = m_held.size();
        const bool heldToTheEnd = m_heldAt + held == m_size;
        if (at >= m_heldAt && (length <= m_heldAt + held - at || (heldToTheEnd && at <= m_heldAt + held)))
            return m_held.mid(int(at - m_heldAt), int(qMin(length, m_heldAt + held - at)));
        return ::readAt(m_file, at, length);
    }

    // Reads `box`, and kHeadBytes behind it, into memory if it is no larger
    // than kHeldBytes.
    void hold(const Box &box)
    {
        if (box.size > kHeldBytes)
            return;
        m_held = ::readAt(m_file, box.at, box.size + kHeadBytes);
        m_heldAt = box.at;
    }

private:
    static constexpr qint64 kHeldBytes = 16 * 1024 * 1024;
    static constexpr qint64 kHeadBytes = 16;

    QFile &m_file;
    const qint64 m_size;
    qint64 m_heldAt = 0;
    QByteArray m_held;
};

// The box at `at`, which must fit before `to` (one of size 0 reaches to
// `to`); false when there is none.
bool boxAt(BoxBytes &file, qint64 at, qint64 to, Box *box)
{
    const QByteArray header = file.readAt(at, 16);
    if (header.size() < 8)
        return false;
    box->type = header.mid(4, 4);
    box->at = at;
    box->size = bigEndianAt(header, 0, 4);
    box->header = 8;
    if (box->size == 1) {
        if (header.size() < 16)
            return false;
        box->size = qint64(quint64(bigEndianAt(header, 8, 4)) << 32 | bigEndianAt(header, 12, 4));
        box->header = 16;
    } else if (box->size == 0) {
        box->size = to - at;
    }
    return box->size >= box->header && box->size <= to - at;
}

// Each box looked at takes one from `budget`; a box left unread because the
// budget is spent leaves it below zero. With `until`, the boxes up to the
// first of that type.
QList<Box> boxesIn(BoxBytes &file, qint64 from, qint64 to, int *budget, const char *until = nullptr)
{
    QList<Box> boxes;
    qint64 at = from;
    Box box;
    while (at + 8 <= to && (*budget)-- > 0 && boxAt(file, at, to, &box)) {
        boxes.append(box);
        at += box.size;
        if (until && box.type == until)
            break;
    }
    return boxes;
}

const Box *child(const QList<Box> &boxes, const char *type)
{
    for (const Box &box : boxes) {
        if (box.type == type)
            return &box;
    }
    return nullptr;
}

// Whether the boxes inside `box`, when it is one of those TagLib reads the
// boxes of, fill it exactly, each inside it, and so on down. TagLib reads
// them one after another from where the last ended: a box that reaches
// past its parent (or one of size 0, which TagLib takes to the file's end)
// moves where TagLib reads every later box, and the walk here no longer
// sees what TagLib sees. Each box looked at takes one from `budget`.
bool fillsWhole(BoxBytes &file, const Box &box, int *budget, int depth = 0)
{
    static const QSet<QByteArray> containers{"moov", "udta", "mdia", "meta", "ilst", "stbl",
                                             "minf", "moof", "traf", "trak", "stsd"};
    if (!containers.contains(box.type))
        return true;
    if (depth > 16)
        return false;
    qint64 at = box.at + box.header;
    if (box.type == "meta" && file.readAt(at, 4) == QByteArray(4, '\0'))
        at += 4;
    else if (box.type == "stsd")
        at += 8;
    const qint64 end = box.at + box.size;
    while (at < end) {
        if ((*budget)-- <= 0 || end - at < 8)
            return false;
        // TagLib takes a box of size 0 to the file's end.
        Box next;
        if (!boxAt(file, at, file.size(), &next) || next.size > end - at || !fillsWhole(file, next, budget, depth + 1))
            return false;
        at += next.size;
    }
    return at == end;
}

// An MP4 file's cover items: moov, then udta or not, meta, ilst, covr; boxes
// looked at taken from `budget`.
void mp4Covers(BoxBytes &file, Findings *findings, int &budget)
{
    // Readers take the first movie box; the boxes behind it (the fragments
    // of a fragmented file, thousands of them) hold no items.
    const QList<Box> top = boxesIn(file, 0, file.size(), &budget, "moov");
    const Box *moov = child(top, "moov");
    if (!moov) {
        // A movie box cut short (a download that stopped): TagLib reads the
        // boxes of the part that is there.
        const qint64 end = top.isEmpty() ? 0 : top.back().at + top.back().size;
        if (file.readAt(end + 4, 4) == "moov")
            findings->notWalkedWhole();
        return;
    }
    file.hold(*moov);
    for (const Box &box : top) {
        if (!fillsWhole(file, box, &budget)) {
            findings->notWalkedWhole();
            return;
        }
    }
    const auto inside = [&](const Box &box, qint64 skip = 0) {
        return boxesIn(file, box.at + box.header + skip, box.at + box.size, &budget);
    };
    const QList<Box> moovBoxes = inside(*moov);
    QList<const Box *> metas;
    QList<Box> udtaBoxes;
    if (const Box *udta = child(moovBoxes, "udta")) {
        udtaBoxes = inside(*udta);
        metas.append(child(udtaBoxes, "meta"));
    }
    metas.append(child(moovBoxes, "meta"));
    for (const Box *meta : qAsConst(metas)) {
        if (!meta)
            continue;
        // A full box (version and flags first) as ISO files have it, or a
        // plain one as older QuickTime files do.
        const bool full = file.readAt(meta->at + meta->header, 4) == QByteArray(4, '\0');
        const QList<Box> metaBoxes = inside(*meta, full ? 4 : 0);
        const Box *ilst = child(metaBoxes, "ilst");
        if (!ilst)
            continue;
        const QList<Box> items = inside(*ilst);
        for (const Box &item : items) {
            if (item.type != "covr")
                continue;
            const QList<Box> values = inside(item);
            for (const Box &value : values) {
                // "data", its type and locale, then the picture.
                if (value.type != "data" || value.size < value.header + 8)
                    continue;
                const qint64 length = value.size - value.header - 8;
                const qint64 at = value.at + value.header + 8;
                const QByteArray picture
                    = findings->readPictures(file.size(), at, length, [&] { return file.readAt(at, length); });
                if (picture.size() == length)
                    findings->measure(picture);
            }
            if (values.isEmpty())
                findings->unmeasured();
            findings->splices.append({item.at + 4, 4, QByteArray("free")});
        }
    }
}

// An MP4 file's cover items; past kMostParts boxes looked at the song is
// refused.
void mp4Pictures(QFile &file, Findings *findings)
{
    int budget = kMostParts;
    BoxBytes bytes(file);
    mp4Covers(bytes, findings, budget);
    if (budget < 0)
        findings->notWalkedWhole();
}

// A Matroska or WebM file's attachments, the files it carries besides its
// tracks; the media framework makes a picture of each one whose bytes read
// as one. Its structure is a tree of EBML elements: an ID (1 to 4 bytes), a
// size (1 to 8 bytes, all value bits set for "unknown"), the content.
namespace matroska {

constexpr quint32 kEbml = 0x1A45DFA3;
constexpr quint32 kSegment = 0x18538067;
constexpr quint32 kSeekHead = 0x114D9B74;
constexpr quint32 kSeek = 0x4DBB;
constexpr quint32 kSeekId = 0x53AB;
constexpr quint32 kSeekPosition = 0x53AC;
constexpr quint32 kAttachments = 0x1941A469;
constexpr quint32 kAttachedFile = 0x61A7;
constexpr quint32 kFileMimeType = 0x4660;
constexpr quint32 kFileData = 0x465C;
constexpr quint8 kVoid = 0xEC;
// Element heads read in all, and places a seek head may send the walk to:
// far above a song's (a few dozen elements before its clusters, a cluster
// every few seconds of sound).
constexpr int kMostElements = 1 << 16;
constexpr int kMostSeekTargets = 64;
// The bytes of an attachment looked at to tell whether it is a picture.
constexpr qint64 kSniffedBytes = 4096;

struct Element
{
    quint32 id = 0;
    qint64 at = 0;
    qint64 head = 0; // ID and size field
    qint64 size = 0; // of the content; -1 when unknown

    qint64 content() const { return at + head; }
    qint64 end() const { return content() + size; }
};

// The element starting at `at`, which must lie (its head, and its content
// when its size is known) before `limit`; false when it does not, when its
// head is no element head, or once the walk has read kMostElements heads.
bool elementAt(QIODevice &file, qint64 at, qint64 limit, int *budget, Element *element)
{
    if ((*budget)-- <= 0 || at < 0 || at >= limit)
        return false;
    const QByteArray head = readAt(file, at, qMin<qint64>(12, limit - at));
    if (head.isEmpty())
        return false;
    const auto length = [](quint8 first) {
        int bytes = 1;
        while (bytes <= 8 && !(first & (0x80 >> (bytes - 1))))
            ++bytes;
        return bytes;
    };
    const int idLength = length(quint8(head.at(0)));
    if (idLength > 4 || idLength >= head.size())
        return false;
    const int sizeLength = length(quint8(head.at(idLength)));
    if (sizeLength > 8 || idLength + sizeLength > head.size())
        return false;
    element->id = bigEndianAt(head, 0, idLength);
    quint64 size = quint8(head.at(idLength)) & (0xFF >> sizeLength);
    for (int i = 1; i < sizeLength; ++i)
        size = (size << 8) | quint8(head.at(idLength + i));
    element->at = at;
    element->head = idLength + sizeLength;
    const quint64 unknown = (quint64(1) << (7 * sizeLength)) - 1;
    if (size == unknown) {
        element->size = -1;
        return true;
    }
    if (size > quint64(limit - element->content()))
        return false;
    element->size = qint64(size);
    return true;
}

// The children of `parent` (of known size), in their order, up to the first
// that does not fit.
QList<Element> childrenOf(QIODevice &file, const Element &parent, int *budget)
{
    QList<Element> children;
    Element child;
    for (qint64 at = parent.content(); at < parent.end(); at = child.end()) {
        if (!elementAt(file, at, parent.end(), budget, &child) || child.size < 0)
            break;
        children.append(child);
    }
    return children;
}

// The splice that turns `element` into a Void element of the same length,
// whose bytes readers skip: its head becomes the Void ID and a size field
// one byte longer than its ID and size field were, or as long as a size
// field may be (zero bytes then stand for the rest of the head, and are
// skipped along).
bool toVoid(const Element &element, FileSplice *splice)
{
    const qint64 sizeLength = qMin<qint64>(8, element.head - 1);
    const qint64 voidSize = element.end() - element.at - 1 - sizeLength;
    if (sizeLength < 1 || voidSize < 0 || quint64(voidSize) >= (quint64(1) << (7 * sizeLength)) - 1)
        return false;
    QByteArray head(1, char(kVoid));
    const quint64 field = quint64(voidSize) | (quint64(1) << (7 * sizeLength));
    for (qint64 i = sizeLength - 1; i >= 0; --i)
        head.append(char((field >> (8 * i)) & 0xFF));
    head.append(QByteArray(int(element.head - 1 - sizeLength), '\0'));
    *splice = {element.at, element.head, head};
    return true;
}

struct Walk
{
    Walk(QIODevice &file, Findings *findings) : file(file), findings(findings) {}

    QIODevice &file;
    Findings *findings;
    int budget = kMostElements;
    bool complete = true;           // every attachment was seen
    QList<Element> attachments;     // in the order found
    QList<qint64> seekTargets;      // places the seek heads of a segment name
    QSet<qint64> visited;           // the attachments and seek heads read
};

bool isPicture(const QByteArray &mimeType, const QByteArray &head)
{
    if (mimeType.toLower().startsWith("image/"))
        return true;
    QBuffer buffer;
    buffer.setData(head);
    return buffer.open(QIODevice::ReadOnly) && !QImageReader::imageFormat(&buffer).isEmpty();
}

// An Attachments element: each attached file that is a picture, by its
// MIME type or by its bytes, is measured.
void attachments(Walk *walk, const Element &element)
{
    walk->attachments.append(element);
    if (element.size < 0) {
        walk->findings->unmeasured();
        walk->complete = false;
        return;
    }
    qint64 walked = element.content();
    const QList<Element> files = childrenOf(walk->file, element, &walk->budget);
    for (const Element &attached : files) {
        walked = attached.end();
        if (attached.id != kAttachedFile)
            continue;
        const QList<Element> fields = childrenOf(walk->file, attached, &walk->budget);
        if (fields.isEmpty() || fields.back().end() != attached.end())
            walk->findings->unmeasured(); // a file the framework may read otherwise
        QByteArray mimeType;
        for (const Element &field : fields) {
            if (field.id == kFileMimeType)
                mimeType = readAt(walk->file, field.content(), qMin<qint64>(field.size, 255));
        }
        for (const Element &data : fields) {
            if (data.id != kFileData || data.size == 0)
                continue;
            Findings *findings = walk->findings;
            const QByteArray head = findings->readPictures(walk->file, data.content(), qMin(data.size, kSniffedBytes));
            if (!isPicture(mimeType, head))
                continue;
            const QByteArray picture = findings->readPictures(walk->file, data.content(), data.size);
            if (picture.size() == data.size)
                findings->measure(picture);
        }
    }
    if (walked != element.end())
        walk->findings->unmeasured();
}

// A SeekHead element: the places of the attachments and of further seek
// heads it names, from the start of the segment's content.
void seekHead(Walk *walk, const Element &element, const Element &segment)
{
    if (element.size < 0)
        return;
    const QList<Element> seeks = childrenOf(walk->file, element, &walk->budget);
    for (const Element &seek : seeks) {
        if (seek.id != kSeek)
            continue;
        QByteArray id;
        qint64 position = -1;
        const QList<Element> fields = childrenOf(walk->file, seek, &walk->budget);
        for (const Element &field : fields) {
            if (field.id == kSeekId && field.size <= 4) {
                id = readAt(walk->file, field.content(), field.size);
            } else if (field.id == kSeekPosition && field.size >= 1 && field.size <= 8) {
                const QByteArray bytes = readAt(walk->file, field.content(), field.size);
                quint64 value = 0;
                for (const char byte : bytes)
                    value = (value << 8) | quint8(byte);
                if (bytes.size() == field.size && value < quint64(segment.size))
                    position = qint64(value);
            }
        }
        const bool named = id == QByteArray("\x19\x41\xA4\x69") || id == QByteArray("\x11\x4D\x9B\x74");
        if (!named || position < 0)
            continue;
        if (walk->seekTargets.size() >= kMostSeekTargets) {
            walk->complete = false;
            return;
        }
        if (!walk->seekTargets.contains(segment.content() + position))
            walk->seekTargets.append(segment.content() + position);
    }
}

void visit(Walk *walk, const Element &element, const Element &segment)
{
    if ((element.id != kAttachments && element.id != kSeekHead) || walk->visited.contains(element.at))
        return;
    walk->visited.insert(element.at);
    if (element.id == kAttachments)
        attachments(walk, element);
    else if (element.id == kSeekHead)
        seekHead(walk, element, segment);
}

// The elements of `segment` up to the first of unknown size or that does
// not fit, and those its seek heads name.
void segmentPictures(Walk *walk, const Element &segment)
{
    Element child;
    for (qint64 at = segment.content(); at < segment.end(); at = child.end()) {
        if (!elementAt(walk->file, at, segment.end(), &walk->budget, &child))
            break;
        visit(walk, child, segment);
        if (child.size < 0)
            break;
    }
    for (int i = 0; i < walk->seekTargets.size(); ++i) {
        if (elementAt(walk->file, walk->seekTargets.at(i), segment.end(), &walk->budget, &child))
            visit(walk, child, segment);
    }
    walk->seekTargets.clear();
}

// The attachments of the file from `start` (its EBML header): those of each
// segment. A segment that runs past the file's end (a download cut short)
// is read up to the end.
void pictures(QFile &file, qint64 start, Findings *findings, bool *leftOut)
{
    Walk walk{file, findings};
    Element top;
    for (qint64 at = start; at < file.size(); at = top.end()) {
        if (!elementAt(file, at, std::numeric_limits<qint64>::max(), &walk.budget, &top)
            || (at == start && top.id != kEbml))
            break;
        if (top.id == kSegment) {
            if (top.size < 0 || top.size > file.size() - top.content())
                top.size = file.size() - top.content();
            segmentPictures(&walk, top);
        }
        if (top.size < 0 || top.size > file.size() - top.content())
            break;
    }
    if (!walk.complete || walk.budget < 0) {
        findings->unmeasured();
        *leftOut = false;
        return;
    }
    std::sort(walk.attachments.begin(), walk.attachments.end(),
              [](const Element &a, const Element &b) { return a.at < b.at; });
    qint64 changedUpTo = 0;
    for (const Element &each : qAsConst(walk.attachments)) {
        FileSplice splice;
        // Heads that overlap (one named by a seek head inside the head of
        // another) cannot both be changed.
        if (each.at < changedUpTo || !toVoid(each, &splice)) {
            *leftOut = false;
            continue;
        }
        findings->splices.append(splice);
        changedUpTo = each.at + each.head;
    }
}

} // namespace matroska

// The pictures of an ID3v2 tag in a chunk of a WAV or AIFF file, at
// `offset`, as TagLib reads such a tag: its header, then as many bytes as
// the header states, within the chunk or not. None of them can be left out
// here (`leftOut` false once one of them is refused).
void chunkTagPictures(QFile &file, qint64 offset, Findings *findings, bool *leftOut)
{
    const QByteArray header = readAt(file, offset, Id3v2TagBytes::kHeaderSize);
    qint64 size = 0;
    for (int i = 6; i < header.size(); ++i)
        size = (size << 7) | (quint8(header.at(i)) & 0x7f);
    const QByteArray tag = header.size() == Id3v2TagBytes::kHeaderSize && header.startsWith("ID3")
        ? findings->readPictures(file, offset, Id3v2TagBytes::kHeaderSize + size)
        : QByteArray();
    if (tag.size() != Id3v2TagBytes::kHeaderSize + size) {
        findings->unmeasured();
        *leftOut = false;
        return;
    }
    const Id3v2TagReading reading(tag);
    if (reading.inflatesPastBound()) {
        findings->unmeasured();
        *leftOut = false;
        return;
    }
    for (const TagLib::ID3v2::Frame *frame : reading.frameList("APIC")) {
        const auto *picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(frame);
        const TagLib::ByteVector data = picture ? picture->picture() : TagLib::ByteVector();
        Findings one;
        one.measure(QByteArray(data.data(), int(data.size())));
        if (one.refused) {
            findings->refused = true;
            *leftOut = false;
        }
    }
}

// Whether `name` names a chunk as TagLib takes it: four printable
// characters.
bool isChunkName(const QByteArray &name)
{
    if (name.size() != 4)
        return false;
    for (const char c : name) {
        if (quint8(c) < 32 || quint8(c) > 127)
            return false;
    }
    return true;
}

// The ID3v2 tags of a WAV (little-endian sizes) or AIFF file (big-endian),
// in its chunks named "ID3 " or "id3 ". The chunks are walked as TagLib
// walks them: behind the 12-byte file header, each its name of printable
// characters, its size, its bytes and a byte that pads an odd size (a zero,
// or any byte the name of a chunk follows), up to one that does not fit the
// file; past kMostParts of them the song is refused.
void riffPictures(QFile &file, bool bigEndian, Findings *findings, bool *leftOut)
{
    qint64 at = 12;
    for (int chunk = 0; at + 8 <= file.size(); ++chunk) {
        if (chunk == kMostParts) {
            findings->notWalkedWhole();
            *leftOut = false;
            return;
        }
        const QByteArray head = readAt(file, at, 8);
        if (head.size() != 8)
            return;
        if (!isChunkName(head.left(4)))
            return;
        const qint64 size = bigEndian ? bigEndianAt(head, 4, 4) : littleEndianAt(head, 4, 4);
        if (size > file.size() - at - 8)
            return;
        if (head.startsWith("ID3 ") || head.startsWith("id3 "))
            chunkTagPictures(file, at + 8, findings, leftOut);
        at += 8 + size;
        if (at & 1) {
            const QByteArray padding = readAt(file, at, 5);
            if (padding.startsWith('\0') || (padding.size() == 5 && isChunkName(padding.mid(1))))
                ++at;
        }
    }
}

// Whether the bytes at `at` are the header of a WAV or AIFF file
// (`bigEndian` set for AIFF), whatever else they may be read as.
bool chunkedFile(QFile &file, bool *bigEndian, qint64 at = 0)
{
    const QByteArray start = readAt(file, at, 12);
    *bigEndian = start.startsWith("FORM");
    if (start.startsWith("RIFF"))
        return start.mid(8, 4) == "WAVE";
    return *bigEndian && (start.mid(8, 4) == "AIFF" || start.mid(8, 4) == "AIFC");
}

// The pictures of the other containers whose tags the media framework
// reads pictures from, the container told by the file's bytes as the
// framework tells it: an Ogg stream's Vorbis comments and the attributes of
// a WMA file, as TagLib reads them; the ID3v2 tags in the chunks of a WAV
// or AIFF file. None of them can be left out here (`leftOut` false once one
// of them is refused).
void otherPictures(QFile &file, Findings *findings, bool *leftOut)
{
    bool bigEndian = false;
    if (chunkedFile(file, &bigEndian)) {
        riffPictures(file, bigEndian, findings, leftOut);
        return;
    }
    const QByteArray name = QFile::encodeName(file.fileName());
    TagLib::FileStream stream(name.constData(), true);
    if (!stream.isOpen())
        return;
    std::unique_ptr<TagLib::File> song;
    if (TagLib::Ogg::Vorbis::File::isSupported(&stream))
        song = std::make_unique<TagLib::Ogg::Vorbis::File>(name.constData(), false);
    else if (TagLib::Ogg::FLAC::File::isSupported(&stream))
        song = std::make_unique<TagLib::Ogg::FLAC::File>(name.constData(), false);
    else if (TagLib::Ogg::Speex::File::isSupported(&stream))
        song = std::make_unique<TagLib::Ogg::Speex::File>(name.constData(), false);
    else if (TagLib::Ogg::Opus::File::isSupported(&stream))
        song = std::make_unique<TagLib::Ogg::Opus::File>(name.constData(), false);
    else if (TagLib::ASF::File::isSupported(&stream))
        song = std::make_unique<TagLib::ASF::File>(name.constData(), false);
    if (!song || !song->isValid())
        return;
    const auto measureBytes = [&](const TagLib::ByteVector &data) {
        Findings one;
        one.budget = findings->budget - qint64(data.size());
        if (one.budget < 0)
            one.unmeasured();
        else
            one.measure(QByteArray(data.data(), int(data.size())));
        findings->budget = qMax<qint64>(one.budget, 0);
        if (one.refused) {
            findings->refused = true;
            *leftOut = false;
        }
    };
    if (auto *comments = dynamic_cast<TagLib::Ogg::XiphComment *>(song->tag())) {
        for (const TagLib::FLAC::Picture *picture : comments->pictureList())
            measureBytes(picture->data());
    } else if (auto *asf = dynamic_cast<TagLib::ASF::File *>(song.get())) {
        const TagLib::ASF::AttributeListMap &attributes = asf->tag()->attributeListMap();
        if (attributes.contains("WM/Picture")) {
            for (const TagLib::ASF::Attribute &attribute : attributes["WM/Picture"])
                measureBytes(attribute.toPicture().picture());
        }
    }
}

// Whether the bytes at `at` begin a file that readers take only at a
// file's start: a WAV or AIFF header, an MP4 file type box, an Ogg page, an
// ASF header. Behind ID3v2 tags they are none of these; once the tags go
// whole they start the file, and their pictures are read.
bool startsAFileOfItsOwn(QFile &file, qint64 at)
{
    bool bigEndian = false;
    const QByteArray start = readAt(file, at, 16);
    return chunkedFile(file, &bigEndian, at) || start.mid(4, 4) == "ftyp" || start.startsWith("OggS")
        || start.startsWith(AsfHeaderBytes::kHeaderGuid);
}

} // namespace

bool songPicturesRefused(const QString &path, QVector<FileSplice> *withoutPictures)
{
    withoutPictures->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    Findings findings;
    bool leftOut = true;
    id3v2Pictures(file, &findings);
    switch (sniffAudioContainer(file)) {
    case AudioContainer::Flac: {
        const qint64 start = audioStreamStart(file);
        if (start >= 0)
            flacPictures(file, start, &findings);
        break;
    }
    case AudioContainer::Mp4: {
        mp4Pictures(file, &findings);
        // A WAV or AIFF header whose size field reads as an MP4 file type:
        // its chunks hold tags of their own, and splices that leave the
        // boxes' pictures out may change how the chunks read.
        bool bigEndian = false;
        if (chunkedFile(file, &bigEndian)) {
            riffPictures(file, bigEndian, &findings, &leftOut);
            leftOut = false;
        }
        break;
    }
    case AudioContainer::Mp3:
        break;
    default: {
        const qint64 start = audioStreamStart(file);
        if (start >= 0 && readAt(file, start, 4) == "\x1A\x45\xDF\xA3")
            matroska::pictures(file, start, &findings, &leftOut);
        else
            otherPictures(file, &findings, &leftOut);
        break;
    }
    }
    if (!findings.refused)
        return false;
    // Tags at the start that go whole leave a file that starts with what
    // was behind them, which the walks here did not read as such a file.
    for (const FileSplice &splice : qAsConst(findings.splices)) {
        if (splice.offset == 0 && splice.inserted.isEmpty() && startsAFileOfItsOwn(file, splice.removed))
            leftOut = false;
    }
    if (!leftOut || findings.unwalked)
        return true;
    std::sort(findings.splices.begin(), findings.splices.end(),
              [](const FileSplice &a, const FileSplice &b) { return a.offset < b.offset; });
    *withoutPictures = findings.splices;
    return true;
}
