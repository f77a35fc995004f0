// Any bytes as an ASF file: reading its header never reads outside what is
// there, a header read renders back as the same bytes (every object counted,
// those behind the stored count too) and reads again alike, and a content
// description read and made again reads back alike.
#include "tags/AsfHeaderBytes.h"

#include <QString>
#include <QtEndian>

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
    // Rendered again, the header holds the same bytes but for its object
    // count, which counts every object; read again, it is the same header.
    const QByteArray rendered = AsfHeaderBytes::render(header);
    QByteArray expected(reinterpret_cast<const char *>(data), int(header.size));
    if (header.counted > header.objects.size() || header.objects.size() > AsfHeaderBytes::kMaxObjects)
        __builtin_trap();
    QByteArray count(4, '\0');
    qToLittleEndian(quint32(header.objects.size()), count.data());
    expected.replace(24, 4, count);
    if (rendered != expected)
        __builtin_trap();
    if (header.counted != header.objects.size()) {
        TagLib::ByteVector again(rendered.constData(), static_cast<unsigned int>(rendered.size()));
        TagLib::ByteVectorStream renderedFile(again);
        AsfHeaderBytes::Header reread;
        if (!AsfHeaderBytes::read(renderedFile, &reread, &error) || reread.counted != header.objects.size()
            || reread.objects.size() != header.objects.size())
            __builtin_trap();
        for (int i = 0; i < reread.objects.size(); ++i) {
            if (reread.objects[i].bytes != header.objects[i].bytes)
                __builtin_trap();
        }
    }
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
