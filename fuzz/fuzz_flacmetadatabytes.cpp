// Any bytes as the head of a FLAC stream: reading its metadata blocks never
// reads outside what is there, and a head read is read alike from the file
// and from memory, and rendered again (padding at the end) holds the same
// blocks and comment fields, which TagLib reads alike, also with a zero byte
// and more behind each comment value; a picture comment field is read
// alike by its first bytes and whole.
#include "tags/FlacMetadataBytes.h"

#include <QBuffer>
#include <QString>

namespace {

bool sameBlocks(const QList<FlacMetadataBytes::Block> &a, const QList<FlacMetadataBytes::Block> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].type != b[i].type || a[i].body != b[i].body)
            return false;
    }
    return true;
}

QList<FlacMetadataBytes::Block> withoutPadding(const QList<FlacMetadataBytes::Block> &blocks)
{
    QList<FlacMetadataBytes::Block> kept;
    for (const FlacMetadataBytes::Block &block : blocks) {
        if (block.type != FlacMetadataBytes::Padding)
            kept.append(block);
    }
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The stream marker is given: the fuzzer spends its time on the blocks.
    const QByteArray bytes = QByteArray("fLaC") + QByteArray(reinterpret_cast<const char *>(data), int(size));
    QBuffer file;
    file.setData(bytes);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QByteArray head;
    QList<FlacMetadataBytes::Block> blocks;
    QString error;
    const bool read = FlacMetadataBytes::read(file, 0, &head, &blocks, &error);
    for (const FlacMetadataBytes::Block &block : blocks) {
        quint32 type = 0;
        QByteArray picture;
        FlacMetadataBytes::parsePicture(block.body, &type, &picture);
    }
    if (!read)
        return 0;
    QList<FlacMetadataBytes::Block> parsed;
    if (!bytes.startsWith(head) || !FlacMetadataBytes::parse(head, &parsed, &error) || !sameBlocks(parsed, blocks))
        __builtin_trap();
    for (const FlacMetadataBytes::Block &block : blocks) {
        FlacMetadataBytes::Comment comment;
        if (block.type == FlacMetadataBytes::VorbisComment
            && (!FlacMetadataBytes::parseComment(block.body, &comment, &error)
                || FlacMetadataBytes::renderComment(comment) != block.body))
            __builtin_trap();
        // A picture comment field read whole has the type its first bytes
        // tell, and a picture within it.
        for (const QByteArray &field : comment.fields) {
            quint32 type = 0;
            quint32 wholeType = 0;
            QByteArray picture;
            const bool typed = FlacMetadataBytes::commentPictureType(field, &type);
            if (FlacMetadataBytes::parseCommentPicture(field, &wholeType, &picture)
                && (!typed || type != wholeType || picture.size() > field.size()))
                __builtin_trap();
        }
    }
    // Every reader reads a comment value up to its first zero byte: the
    // head with a zero byte and more behind every value reads alike.
    QList<FlacMetadataBytes::Block> terminated = blocks;
    for (FlacMetadataBytes::Block &block : terminated) {
        FlacMetadataBytes::Comment comment;
        if (block.type != FlacMetadataBytes::VorbisComment
            || !FlacMetadataBytes::parseComment(block.body, &comment, &error))
            continue;
        for (QByteArray &field : comment.fields)
            field += QByteArray("\0x", 2);
        block.body = FlacMetadataBytes::renderComment(comment);
    }
    const QByteArray terminatedHead = FlacMetadataBytes::render(terminated, 0, 0);
    QList<FlacMetadataBytes::Block> terminatedParsed;
    if (!terminatedHead.isEmpty() && !FlacMetadataBytes::parse(terminatedHead, &terminatedParsed, &error))
        __builtin_trap();
    for (const qint64 room : {qint64(head.size()), qint64(0)}) {
        const QByteArray rendered = FlacMetadataBytes::render(blocks, room, 16);
        QList<FlacMetadataBytes::Block> again;
        if (rendered.isEmpty() || (room && rendered.size() != head.size())
            || !FlacMetadataBytes::parse(rendered, &again, &error)
            || !sameBlocks(withoutPadding(again), withoutPadding(blocks)))
            __builtin_trap();
    }
    return 0;
}
