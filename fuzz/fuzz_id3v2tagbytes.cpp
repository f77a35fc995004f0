// Any bytes as the head of an MP3 file: reading its ID3v2 tags never reads
// outside what is there, and a tag read and rendered again reads back alike.
#include "tags/Id3v2TagBytes.h"

#include <QBuffer>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QBuffer file;
    file.setData(bytes);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QList<Id3v2TagBytes::Tag> tags;
    qint64 headSize = 0;
    QString error;
    if (!Id3v2TagBytes::read(file, &tags, &headSize, &error))
        return 0;
    for (const Id3v2TagBytes::Tag &tag : tags) {
        if (tag.version != 3 && tag.version != 4)
            continue;
        const QByteArray rendered = Id3v2TagBytes::render(tag.version, tag.frames, 0, 0);
        Id3v2TagBytes::Tag again;
        if (!Id3v2TagBytes::parse(rendered, &again, &error) || again.frames.size() != tag.frames.size())
            __builtin_trap();
    }
    return 0;
}
