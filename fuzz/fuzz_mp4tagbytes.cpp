// Any bytes as an MP4 file: reading its item list never reads outside what
// is there, and a list put back in its place (with a 32-bit size, so larger
// or smaller than the stored one) reads back as the same items, the file
// still read whole.
#include "tags/Mp4TagBytes.h"

#include <QString>

#include <tbytevector.h>
#include <tbytevectorstream.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TagLib::ByteVector bytes(reinterpret_cast<const char *>(data), static_cast<unsigned int>(size));
    TagLib::ByteVectorStream file(bytes);
    Mp4TagBytes::Tag tag;
    QString error;
    if (!Mp4TagBytes::read(file, &tag, &error) || tag.path.size() != 4)
        return 0;
    QByteArray body;
    for (const Mp4TagBytes::Item &item : tag.items)
        body += item.bytes;
    // A list that grows may pass the 32-bit fields of its parents: refused.
    if (!Mp4TagBytes::replaceItemList(file, tag, Mp4TagBytes::atom("ilst", body), &error))
        return 0;
    Mp4TagBytes::Tag again;
    if (!Mp4TagBytes::read(file, &again, &error) || again.path.size() != 4
        || again.items.size() != tag.items.size())
        __builtin_trap();
    for (int i = 0; i < tag.items.size(); ++i) {
        if (again.items.at(i).bytes != tag.items.at(i).bytes)
            __builtin_trap();
    }
    return 0;
}
