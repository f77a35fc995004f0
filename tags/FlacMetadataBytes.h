#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

// The metadata blocks at the head of a FLAC stream ("fLaC" and the blocks
// behind it, up to the one marked last), block by block as the file stores
// them, and a head made of such blocks; the fields of a Vorbis comment block
// as stored, and such a block made of them. Nothing here changes a block or
// a field it is not asked to: a head read and rendered again holds the same
// blocks, but for padding, which is one block at the end.
class FlacMetadataBytes
{
public:
    enum BlockType {
        StreamInfo = 0,
        Padding = 1,
        Application = 2,
        SeekTable = 3,
        VorbisComment = 4,
        CueSheet = 5,
        Picture = 6,
    };

    struct Block
    {
        int type = 0;
        QByteArray body; // without the four-byte block header
    };

    struct Comment
    {
        QByteArray vendor;
        QList<QByteArray> fields; // each "KEY=value" as stored
        QByteArray tail;          // bytes behind the last field (a framing bit some writers leave)
    };

    // Reads the head of the FLAC stream that starts at `start` in `file`
    // (behind any ID3v2 tags): its bytes ("fLaC" and every block, padding
    // included) and its blocks. False, with `error`, when the head cannot be
    // read whole and alike TagLib (parse).
    static bool read(QIODevice &file, qint64 start, QByteArray *head, QList<Block> *blocks, QString *error);

    // Splits a whole head held in memory. False, with `error`, when it is no
    // head ("fLaC", the stream information first, blocks up to one marked
    // last, nothing behind it), when a Vorbis comment block cannot be read
    // whole, when its comment blocks count more than kMostFields fields
    // together, or when TagLib reads something else from it: a stream it
    // takes for invalid, other pictures, other fields of the first Vorbis
    // comment.
    static bool parse(const QByteArray &head, QList<Block> *blocks, QString *error);

    // A head holding `blocks` in order (padding blocks left out), padded with
    // a padding block to `size` bytes when it fits, else to its length and
    // `padding` more. Empty when a block is too large for FLAC.
    static QByteArray render(const QList<Block> &blocks, qint64 size, int padding);

    // The vendor string, fields and tail of a Vorbis comment block's body.
    // False, with `error`, when a length reaches past the body, or the block
    // counts more than kMostFields fields.
    static bool parseComment(const QByteArray &body, Comment *comment, QString *error);
    static QByteArray renderComment(const Comment &comment);

    // A field's key in capitals (Vorbis comment keys are ASCII and ignore
    // letter case) and its value; an empty key for a field without '='.
    static QByteArray fieldKey(const QByteArray &field);
    static QByteArray fieldValue(const QByteArray &field);

    // The picture type and data of a picture block's body; false when its
    // lengths do not fit the body.
    static bool parsePicture(const QByteArray &body, quint32 *type, QByteArray *data);

    // A picture comment field ("METADATA_BLOCK_PICTURE=", then a picture
    // block's body in base64, as Ogg streams carry their pictures): the
    // picture type, read from the first eight characters of its base64 text
    // alone, so that a field whose rest is broken is still known by its
    // type. False for other fields, and when those characters are no
    // base64.
    static bool commentPictureType(const QByteArray &field, quint32 *type);
    // The picture type and data of such a field: false when its text is not
    // base64 throughout (padded, without blanks or line breaks) or what it
    // decodes to is no picture block's body (parsePicture).
    static bool parseCommentPicture(const QByteArray &field, quint32 *type, QByteArray *data);

    // The largest body a block's 24-bit length can give.
    static constexpr qint64 kLargestBlock = 0xFFFFFF;

    // The most Vorbis comment fields a head may hold, in all its comment
    // blocks together. Taggers write tens; a block of 16 MiB may count four
    // million empty ones, each of which costs its reading (TagLib's above
    // all) some hundreds of bytes: such a head is refused unread.
    static constexpr int kMostFields = 65536;
};
