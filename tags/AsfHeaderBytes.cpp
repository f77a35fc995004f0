/*
 * Cuts an ASF header into a list of whole objects, builds a header from such a list, and unpacks
 * and packs the five fields of one kind of object. read() checks the fixed 30 bytes first, then
 * loads the rest in one piece, splits it by the sizes the objects state, and last bounds the
 * attributes they claim. A caller can change the list between read() and render(), which works out
 * size and count anew.
 */
#include "tags/AsfHeaderBytes.h"

#include <QtEndian>

#include <tbytevector.h>
#include <tiostream.h>

#include <algorithm>

namespace {

// The header object: its GUID, size (64 bits), object count (32 bits) and
// two reserved bytes.
const int kHeaderObjectSize = 30;
// An object's GUID and size.
const int kObjectHeaderSize = 24;

QByteArray readAt(TagLib::IOStream &file, qint64 offset, qint64 size)
{
    file.seek(long(offset));
    // readBlock() returns fewer bytes at the end of the file, so callers compare the size they get
    // with the one they asked for.
    const TagLib::ByteVector block = file.readBlock(static_cast<unsigned long>(size));
    return QByteArray(block.data(), int(block.size()));
}

// The objects that hold attributes beside the extended content description.
const QByteArray kMetadataGuid("\xEA\xCB\xF8\xC5\xAF\x5B\x77\x48\x84\x67\xAA\x8C\x44\xFA\x4C\xCA", 16);
const QByteArray kMetadataLibraryGuid("\x94\x1C\x23\x44\x98\x94\xD1\x49\xA1\x41\x1D\x13\x4E\x45\x70\x54", 16);

// How many attributes `object` says it holds (its 16-bit count): an
// extended content description's descriptors, a metadata or metadata
// library object's records; 0 for other objects.
quint32 statedAttributes(const QByteArray &object)
{
    // A view into the object's bytes, not a copy; it must not outlive `object`.
    const QByteArray guid = QByteArray::fromRawData(object.constData(), std::min(16, object.size()));
    const bool holds = guid == AsfHeaderBytes::kExtendedContentDescriptionGuid || guid == kMetadataGuid
        || guid == kMetadataLibraryGuid;
    // The count takes bytes 24 and 25, so an object under 26 bytes has none to read.
    if (!holds || object.size() < kObjectHeaderSize + 2)
        return 0;
    return qFromLittleEndian<quint16>(object.constData() + kObjectHeaderSize);
}

// Whether the objects of `header` state no more attributes than readers are
// let read, the objects inside its header extension counted too (as far as
// they fit it), and that extension holds no more than kMaxObjects objects.
bool attributesWithinBound(const AsfHeaderBytes::Header &header, QString *error)
{
    // The header extension: its GUID and size, a reserved GUID and 16-bit
    // field, the 32-bit size of the objects behind.
    const int extensionData = kObjectHeaderSize + 16 + 2 + 4;
    // 64 bits, because 1000 extensions of 1000 objects stating 65535 each would come to
    // 65,535,000,000.
    qint64 attributes = 0;
    for (const AsfHeaderBytes::Object &object : header.objects) {
        attributes += statedAttributes(object.bytes);
        if (object.guid != AsfHeaderBytes::kHeaderExtensionGuid || object.bytes.size() < extensionData)
            continue;
        // The stated size is the last 4 of the 46 fixed bytes, and the object's real end caps it:
        // 100 bytes stating 80 behind the 46 end at 100, not 126.
        const qint64 end = std::min<qint64>(object.bytes.size(),
                                            extensionData + qint64(qFromLittleEndian<quint32>(
                                                                object.bytes.constData() + extensionData - 4)));
        int objects = 0;
        for (qint64 at = extensionData; end - at >= kObjectHeaderSize;) {
            const quint64 size = qFromLittleEndian<quint64>(object.bytes.constData() + at + 16);
            // A size under 24 would let the walk stand still, and one past the end would leave the
            // object. Either ends the walk without refusing the header; what was counted so far
            // stays.
            if (size < quint64(kObjectHeaderSize) || size > quint64(end - at))
                break;
            if (++objects > AsfHeaderBytes::kMaxObjects) {
                *error = QStringLiteral("the ASF header extension holds more than %1 objects")
                             .arg(AsfHeaderBytes::kMaxObjects);
                return false;
            }
            // Only the first 26 bytes are copied, which is all the count needs, however large the
            // object is.
            attributes += statedAttributes(object.bytes.mid(int(at), int(std::min<quint64>(size, 26))));
            at += qint64(size);
        }
    }
    // Exactly 65536 attributes still pass.
    if (attributes > AsfHeaderBytes::kMostAttributes) {
        *error = QStringLiteral("the ASF header states %1 attributes, more than any tagger writes (%2)")
                     .arg(attributes)
                     .arg(AsfHeaderBytes::kMostAttributes);
        return false;
    }
    return true;
}

// The lowest `length` bytes of `value`, lowest first: 0x1234 in 2 bytes gives 34 12.
QByteArray littleEndian(quint64 value, int length)
{
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i, value >>= 8)
        bytes[i] = char(value & 0xFF);
    return bytes;
}

} // namespace

const QByteArray AsfHeaderBytes::kHeaderGuid("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
const QByteArray AsfHeaderBytes::kContentDescriptionGuid(
    "\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
const QByteArray AsfHeaderBytes::kExtendedContentDescriptionGuid(
    "\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50", 16);
const QByteArray AsfHeaderBytes::kHeaderExtensionGuid(
    "\xB5\x03\xBF\x5F\x2E\xA9\xCF\x11\x8E\xE3\x00\xC0\x0C\x20\x53\x65", 16);

// `header` is reset first and filled along the way, so after a false return it may hold only part
// of the objects.
bool AsfHeaderBytes::read(TagLib::IOStream &file, Header *header, QString *error)
{
    *header = Header();
    const QByteArray head = readAt(file, 0, kHeaderObjectSize);
    if (head.size() < kHeaderObjectSize || !head.startsWith(kHeaderGuid)) {
        *error = QStringLiteral("the file starts with no ASF header");
        return false;
    }
    const quint64 size = qFromLittleEndian<quint64>(head.constData() + 16);
    const quint32 count = qFromLittleEndian<quint32>(head.constData() + 24);
    const qint64 length = file.length();
    // The comparison with the file's length comes before the cast, so a huge unsigned size cannot
    // turn negative and slip under the limit.
    if (size < quint64(kHeaderObjectSize) || size > quint64(length) || qint64(size) > kLargestHeader) {
        *error = QStringLiteral("the ASF header takes %1 bytes of a file of %2").arg(size).arg(length);
        return false;
    }
    if (count > quint32(kMaxObjects)) {
        *error = QStringLiteral("the ASF header holds %1 objects").arg(count);
        return false;
    }
    header->size = qint64(size);
    header->reserved = head.mid(28, 2);
    // The checks above keep this single read within kLargestHeader.
    const QByteArray body = readAt(file, kHeaderObjectSize, header->size - kHeaderObjectSize);
    if (body.size() != header->size - kHeaderObjectSize) {
        *error = QStringLiteral("the ASF header cannot be read whole");
        return false;
    }
    header->counted = int(count);
    // The size of the object at `at`, when one fits the header there; 0
    // otherwise.
    const auto objectAt = [&body](qint64 at) -> qint64 {
        if (body.size() - at < kObjectHeaderSize)
            return 0;
        // An object's size counts its own 24 bytes of GUID and size, so 0 is never valid and can
        // stand for "does not fit".
        const quint64 objectSize = qFromLittleEndian<quint64>(body.constData() + at + 16);
        return objectSize < quint64(kObjectHeaderSize) || objectSize > quint64(body.size() - at)
            ? 0
            : qint64(objectSize);
    };
    // Counted from the start of `body`, which is byte 30 of the file.
    qint64 at = 0;
    for (quint32 i = 0; i < count; ++i) {
        const qint64 objectSize = objectAt(at);
        if (!objectSize) {
            *error = QStringLiteral("object %1 of the ASF header does not fit the %2 bytes left of it")
                         .arg(i)
                         .arg(body.size() - at);
            return false;
        }
        header->objects.append({body.mid(int(at), 16), body.mid(int(at), int(objectSize))});
        at += objectSize;
    }
    // Whole objects may stand behind those the count names (ffmpeg counts
    // one object too few when it writes chapters: its codec list stands
    // behind the counted ones); they must fill the header exactly.
    while (at < body.size() && header->objects.size() < kMaxObjects) {
        const qint64 objectSize = objectAt(at);
        if (!objectSize)
            break;
        header->objects.append({body.mid(int(at), 16), body.mid(int(at), int(objectSize))});
        at += objectSize;
    }
    // Also reached when the loop above stopped at a misfit or at kMaxObjects with bytes left over.
    if (at != body.size()) {
        *error = QStringLiteral("the ASF header holds %1 bytes behind its objects").arg(body.size() - at);
        return false;
    }
    return attributesWithinBound(*header, error);
}

// Ignores the stored `size` and `counted`: objects of 40 and 60 bytes give a size of 130 and a
// count of 2.
QByteArray AsfHeaderBytes::render(const Header &header)
{
    QByteArray objects;
    for (const Object &object : header.objects)
        objects += object.bytes;
    // A Header that did not come from read() has no reserved bytes; without these two the objects
    // would start too early.
    const QByteArray reserved = header.reserved.size() == 2 ? header.reserved : QByteArray("\x01\x02", 2);
    return kHeaderGuid + littleEndian(quint64(objects.size() + kHeaderObjectSize), 8)
        + littleEndian(quint64(header.objects.size()), 4) + reserved + objects;
}

int AsfHeaderBytes::indexOf(const Header &header, const QByteArray &guid)
{
    for (int i = 0; i < header.objects.size(); ++i) {
        if (header.objects.at(i).guid == guid)
            return i;
    }
    return -1;
}

// The object's GUID is not checked here, so the caller has to pick the right object, for instance
// with indexOf(). After a false return `fields` holds those read before the bad one.
bool AsfHeaderBytes::contentDescription(const QByteArray &object, QList<QByteArray> *fields, QString *error)
{
    fields->clear();
    const int lengths = kObjectHeaderSize;
    // All five 16-bit lengths come first and the texts follow from byte 34: with lengths 4, 0, 0,
    // 0, 2 the first text takes bytes 34 to 37 and the fifth 38 and 39.
    int at = lengths + 2 * kContentDescriptionFields;
    if (object.size() < at) {
        *error = QStringLiteral("the content description has no room for its field lengths");
        return false;
    }
    for (int i = 0; i < kContentDescriptionFields; ++i) {
        const int length = qFromLittleEndian<quint16>(object.constData() + lengths + 2 * i);
        // Compared with what is left behind `at`, which never passes the object's end. Bytes
        // behind the fifth field are ignored.
        if (length > object.size() - at) {
            *error = QStringLiteral("field %1 of the content description runs past its end").arg(i);
            return false;
        }
        fields->append(object.mid(at, length));
        at += length;
    }
    return true;
}

QByteArray AsfHeaderBytes::contentDescriptionObject(const QList<QByteArray> &fields)
{
    QByteArray lengths;
    QByteArray texts;
    for (int i = 0; i < kContentDescriptionFields; ++i) {
        // value() gives an empty field where the list is too short, so five lengths are written in
        // any case; the cut keeps each one within its 16 bits.
        const QByteArray field = fields.value(i).left(0xFFFF);
        lengths += littleEndian(quint64(field.size()), 2);
        texts += field;
    }
    const QByteArray body = lengths + texts;
    // The size includes the 24 bytes in front of the body: five empty fields make an object of 34
    // bytes.
    return kContentDescriptionGuid + littleEndian(quint64(body.size() + kObjectHeaderSize), 8) + body;
}
