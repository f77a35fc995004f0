#include "tags/FlacMetadataBytes.h"

#include "core/ByteOrder.h"
#include "tags/FlacTagLibReading.h"

#include <QIODevice>
#include <QMap>
#include <QTextCodec>
#include <QtEndian>

#include <algorithm>

namespace {

// A head larger than this is no head we read whole into memory.
const qint64 kLargestHead = 256 * 1024 * 1024;
// No real stream has more blocks; the reading stops there.
const int kMostBlocks = 4096;
const int kBlockHeaderSize = 4;
const int kLastBlock = 0x80;

QByteArray blockHeader(int type, qint64 size, bool last)
{
    QByteArray header(kBlockHeaderSize, '\0');
    header[0] = char(type | (last ? kLastBlock : 0));
    header[1] = char((size >> 16) & 0xff);
    header[2] = char((size >> 8) & 0xff);
    header[3] = char(size & 0xff);
    return header;
}

// A Vorbis comment key as readers take it: ASCII from 0x20 to 0x7D but '='.
bool validKey(const QByteArray &key)
{
    if (key.isEmpty())
        return false;
    for (const char c : key) {
        if (quint8(c) < 0x20 || quint8(c) > 0x7d || c == '=')
            return false;
    }
    return true;
}

// `bytes` read as UTF-8; false when they are not UTF-8.
bool fromUtf8(const QByteArray &bytes, QString *text)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    *text = QTextCodec::codecForMib(106)->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// Whether TagLib reads from the Vorbis comment `comment` the text fields
// `taglib` holds. Of each key, the values stored as UTF-8 text are read in
// their order, each up to its first zero byte (where a C string ends, as
// every reader takes it: "Song\0" is "Song"); empty values and values that
// are not UTF-8 TagLib may drop; fields without a valid key, and the picture
// fields, are none.
bool sameFields(const FlacMetadataBytes::Comment &comment, const QMap<QString, QStringList> &taglib)
{
    struct Values
    {
        QStringList text;
        int others = 0;
    };
    QMap<QString, Values> stored;
    for (const QByteArray &field : comment.fields) {
        const int separator = field.indexOf('=');
        if (separator < 1 || !validKey(field.left(separator)))
            continue;
        const QString key = QString::fromLatin1(FlacMetadataBytes::fieldKey(field));
        if (key == QLatin1String("METADATA_BLOCK_PICTURE") || key == QLatin1String("COVERART"))
            continue;
        // TagLib takes the whole value for UTF-8 (bytes past a zero byte
        // included) and keeps what stands in front of the zero.
        QString value;
        Values &values = stored[key];
        const QByteArray bytes = FlacMetadataBytes::fieldValue(field);
        const bool utf8 = fromUtf8(bytes, &value);
        const int zero = bytes.indexOf('\0');
        if (utf8 && zero >= 0)
            value = QString::fromUtf8(bytes.left(zero));
        if (utf8 && !value.isEmpty())
            values.text.append(value);
        else
            ++values.others;
    }
    for (auto it = taglib.cbegin(); it != taglib.cend(); ++it) {
        if (!stored.contains(it.key()))
            return false;
    }
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const QStringList read = taglib.value(it.key());
        if (read.size() < it->text.size() || read.size() > it->text.size() + it->others)
            return false;
        int next = 0;
        for (const QString &value : read) {
            if (next < it->text.size() && value == it->text.at(next))
                ++next;
        }
        if (next != it->text.size())
            return false;
    }
    return true;
}

// Whether TagLib reads `head` as `blocks` say: a valid stream, the pictures
// of the picture blocks that hold one, the fields of the first comment.
bool sameAsTagLib(const QByteArray &head, const QList<FlacMetadataBytes::Block> &blocks, QString *error)
{
    const FlacTagLibReading taglib(head);
    if (!taglib.isValid()) {
        *error = QStringLiteral("TagLib reads no FLAC stream from it");
        return false;
    }
    FlacTagLibReading::Pictures pictures;
    FlacMetadataBytes::Comment comment;
    bool commented = false;
    for (const FlacMetadataBytes::Block &block : blocks) {
        quint32 type = 0;
        QByteArray data;
        if (block.type == FlacMetadataBytes::Picture && FlacMetadataBytes::parsePicture(block.body, &type, &data))
            pictures.append({int(type), data});
        if (block.type == FlacMetadataBytes::VorbisComment && !commented) {
            commented = true;
            if (!FlacMetadataBytes::parseComment(block.body, &comment, error))
                return false;
        }
    }
    if (pictures != taglib.pictures()) {
        *error = QStringLiteral("its picture blocks are not the pictures TagLib reads");
        return false;
    }
    if (!sameFields(comment, taglib.fields())) {
        *error = QStringLiteral("its Vorbis comment fields are not the fields TagLib reads");
        return false;
    }
    return true;
}

} // namespace

bool FlacMetadataBytes::read(QIODevice &file, qint64 start, QByteArray *head, QList<Block> *blocks, QString *error)
{
    blocks->clear();
    head->clear();
    const qint64 fileSize = file.size();
    if (start < 0 || !file.seek(start) || file.read(4) != "fLaC") {
        *error = QStringLiteral("no FLAC stream");
        return false;
    }
    qint64 position = start + 4;
    for (int count = 0;; ++count) {
        if (count == kMostBlocks) {
            *error = QStringLiteral("more than %1 metadata blocks").arg(kMostBlocks);
            return false;
        }
        if (!file.seek(position)) {
            *error = QStringLiteral("cannot seek: ") + file.errorString();
            return false;
        }
        const QByteArray header = file.read(kBlockHeaderSize);
        if (header.size() != kBlockHeaderSize) {
            *error = QStringLiteral("a metadata block reaches past the end of the file");
            return false;
        }
        position += kBlockHeaderSize + qint64(bigEndianAt(header, 1, 3));
        if (position > fileSize || position - start > kLargestHead) {
            *error = QStringLiteral("a metadata block reaches past the end of the file");
            return false;
        }
        if (quint8(header.at(0)) & kLastBlock)
            break;
    }
    if (!file.seek(start)) {
        *error = QStringLiteral("cannot seek: ") + file.errorString();
        return false;
    }
    *head = file.read(position - start);
    if (head->size() != position - start) {
        *error = QStringLiteral("cannot read the metadata blocks: ") + file.errorString();
        return false;
    }
    return parse(*head, blocks, error);
}

bool FlacMetadataBytes::parse(const QByteArray &head, QList<Block> *blocks, QString *error)
{
    blocks->clear();
    if (!head.startsWith("fLaC")) {
        *error = QStringLiteral("no FLAC stream");
        return false;
    }
    const qint64 end = head.size();
    qint64 position = 4;
    bool last = false;
    while (!last) {
        if (blocks->size() == kMostBlocks) {
            *error = QStringLiteral("more than %1 metadata blocks").arg(kMostBlocks);
            return false;
        }
        if (end - position < kBlockHeaderSize) {
            *error = QStringLiteral("a metadata block reaches past the end of the head");
            return false;
        }
        Block block;
        block.type = quint8(head.at(int(position))) & ~kLastBlock;
        last = quint8(head.at(int(position))) & kLastBlock;
        const qint64 size = bigEndianAt(head, position + 1, 3);
        position += kBlockHeaderSize;
        if (size > end - position) {
            *error = QStringLiteral("a metadata block reaches past the end of the head");
            return false;
        }
        if (blocks->isEmpty() && block.type != StreamInfo) {
            *error = QStringLiteral("the first metadata block is no stream information");
            return false;
        }
        // Such a block holds nothing it could be read for; readers take the
        // stream for broken.
        if (size == 0 && block.type != Padding && block.type != SeekTable) {
            *error = QStringLiteral("a metadata block of type %1 is empty").arg(block.type);
            return false;
        }
        block.body = head.mid(int(position), int(size));
        position += size;
        blocks->append(block);
    }
    if (position != end) {
        *error = QStringLiteral("bytes behind the last metadata block");
        return false;
    }
    qint64 fields = 0;
    for (const Block &block : *blocks) {
        Comment comment;
        if (block.type != VorbisComment)
            continue;
        if (!parseComment(block.body, &comment, error))
            return false;
        fields += comment.fields.size();
        if (fields > kMostFields) {
            *error = QStringLiteral("the Vorbis comment blocks hold more than %1 fields, more than any tagger writes")
                         .arg(kMostFields);
            return false;
        }
    }
    return sameAsTagLib(head, *blocks, error);
}

QByteArray FlacMetadataBytes::render(const QList<Block> &blocks, qint64 size, int padding)
{
    QList<Block> kept;
    qint64 length = 4;
    for (const Block &block : blocks) {
        if (block.type == Padding)
            continue;
        if (block.body.size() > kLargestBlock)
            return QByteArray();
        kept.append(block);
        length += kBlockHeaderSize + block.body.size();
    }
    // The padding that fills the room the old head left, when the blocks
    // leave room for its header; else the padding for the next edit.
    qint64 paddingSize = -1;
    if (length + kBlockHeaderSize <= size)
        paddingSize = std::min(size - length - kBlockHeaderSize, kLargestBlock);
    else if (length != size)
        paddingSize = padding;
    QByteArray head("fLaC");
    head.reserve(int(length + (paddingSize >= 0 ? kBlockHeaderSize + paddingSize : 0)));
    for (int i = 0; i < kept.size(); ++i) {
        const bool lastBlock = i == kept.size() - 1 && paddingSize < 0;
        head += blockHeader(kept[i].type, kept[i].body.size(), lastBlock);
        head += kept[i].body;
    }
    if (paddingSize >= 0) {
        head += blockHeader(Padding, paddingSize, true);
        head += QByteArray(int(paddingSize), '\0');
    }
    return head;
}

bool FlacMetadataBytes::parseComment(const QByteArray &body, Comment *comment, QString *error)
{
    *comment = Comment();
    const qint64 end = body.size();
    if (end < 4) {
        *error = QStringLiteral("a Vorbis comment block without a vendor string");
        return false;
    }
    const qint64 vendorSize = littleEndianAt(body, 0, 4);
    if (vendorSize > end - 8) {
        *error = QStringLiteral("the vendor string of a Vorbis comment block reaches past its end");
        return false;
    }
    comment->vendor = body.mid(4, int(vendorSize));
    qint64 position = 4 + vendorSize;
    const qint64 count = littleEndianAt(body, position, 4);
    position += 4;
    // Each field takes four bytes at least, its length.
    if (count > (end - position) / 4) {
        *error = QStringLiteral("a Vorbis comment block counts more fields than it holds");
        return false;
    }
    if (count > kMostFields) {
        *error = QStringLiteral("a Vorbis comment block counts %1 fields, more than any tagger writes (%2)")
                     .arg(count)
                     .arg(kMostFields);
        return false;
    }
    comment->fields.reserve(int(count));
    for (qint64 i = 0; i < count; ++i) {
        if (end - position < 4) {
            *error = QStringLiteral("a Vorbis comment field reaches past the end of its block");
            return false;
        }
        const qint64 size = littleEndianAt(body, position, 4);
        position += 4;
        if (size > end - position) {
            *error = QStringLiteral("a Vorbis comment field reaches past the end of its block");
            return false;
        }
        comment->fields.append(body.mid(int(position), int(size)));
        position += size;
    }
    comment->tail = body.mid(int(position));
    return true;
}

QByteArray FlacMetadataBytes::renderComment(const Comment &comment)
{
    QByteArray body = littleEndianBytes(quint32(comment.vendor.size())) + comment.vendor
        + littleEndianBytes(quint32(comment.fields.size()));
    for (const QByteArray &field : comment.fields)
        body += littleEndianBytes(quint32(field.size())) + field;
    return body + comment.tail;
}

QByteArray FlacMetadataBytes::fieldKey(const QByteArray &field)
{
    const int separator = field.indexOf('=');
    return separator < 0 ? QByteArray() : field.left(separator).toUpper();
}

QByteArray FlacMetadataBytes::fieldValue(const QByteArray &field)
{
    const int separator = field.indexOf('=');
    return separator < 0 ? QByteArray() : field.mid(separator + 1);
}

bool FlacMetadataBytes::parsePicture(const QByteArray &body, quint32 *type, QByteArray *data)
{
    // Type, MIME type, description, width, height, depth, colours, data:
    // each length leaves room for the fixed fields behind it.
    const qint64 end = body.size();
    if (end < 32)
        return false;
    qint64 position = 4;
    const qint64 mimeSize = bigEndianAt(body, position, 4);
    position += 4;
    if (mimeSize > end - position - 24)
        return false;
    position += mimeSize;
    const qint64 descriptionSize = bigEndianAt(body, position, 4);
    position += 4;
    if (descriptionSize > end - position - 20)
        return false;
    position += descriptionSize + 16;
    const qint64 size = bigEndianAt(body, position, 4);
    position += 4;
    if (size > end - position)
        return false;
    *type = bigEndianAt(body, 0, 4);
    *data = body.mid(int(position), int(size));
    return true;
}

namespace {

const QByteArray kPictureFieldKey("METADATA_BLOCK_PICTURE");

// The base64 text of a picture comment field; empty for other fields.
QByteArray pictureFieldText(const QByteArray &field)
{
    if (FlacMetadataBytes::fieldKey(field) != kPictureFieldKey)
        return QByteArray();
    return FlacMetadataBytes::fieldValue(field);
}

// `text` decoded as standard, padded base64; false when it is not that.
bool fromBase64(const QByteArray &text, QByteArray *bytes)
{
    if (text.isEmpty() || text.size() % 4 != 0)
        return false;
    const QByteArray::FromBase64Result result =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return false;
    *bytes = result.decoded;
    return true;
}

} // namespace

bool FlacMetadataBytes::commentPictureType(const QByteArray &field, quint32 *type)
{
    // Eight characters are six bytes, the type's four among them: however
    // long the field, only they are decoded.
    const QByteArray text = pictureFieldText(field);
    QByteArray head;
    if (text.size() < 8 || !fromBase64(text.left(8), &head) || head.size() < 4)
        return false;
    *type = bigEndianAt(head, 0, 4);
    return true;
}

bool FlacMetadataBytes::parseCommentPicture(const QByteArray &field, quint32 *type, QByteArray *data)
{
    QByteArray body;
    return fromBase64(pictureFieldText(field), &body) && parsePicture(body, type, data);
}
