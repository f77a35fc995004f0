// Any bytes as an ASF file: reading its header never reads outside what is
// there, a header read renders back as the same bytes, and a content
// description read and made again reads back alike.
#include "tags/AsfHeaderBytes.h"

#include <QString>

#include <tbytevector.h>
#include <tbytevectorstream.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TagLib::ByteVector bytes(reinterpret_cast<const char *>(data), static_cast<unsigned int>(size));
    TagLib::ByteVectorStream file(bytes);
    AsfHeaderBytes::Header header;
    QString error;
    if (!AsfHeaderBytes::read(file, &header, &error))
        return 0;
    const QByteArray rendered = AsfHeaderBytes::render(header);
    if (rendered != QByteArray(reinterpret_cast<const char *>(data), int(header.size)))
        __builtin_trap();
    for (const AsfHeaderBytes::Object &object : header.objects) {
        QList<QByteArray> fields;
        if (object.guid != AsfHeaderBytes::kContentDescriptionGuid
            || !AsfHeaderBytes::contentDescription(object.bytes, &fields, &error))
            continue;
        QList<QByteArray> again;
        if (!AsfHeaderBytes::contentDescription(AsfHeaderBytes::contentDescriptionObject(fields), &again, &error)
            || again != fields)
            __builtin_trap();
    }
    return 0;
}
