// Any bytes as an audio file: telling its container never reads outside
// what is there, and the answer does not depend on where the file was read
// last.
#include "tags/AudioContainer.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QBuffer file;
    file.setData(bytes);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const AudioContainer first = sniffAudioContainer(file);
    file.seek(file.size() / 2);
    if (sniffAudioContainer(file) != first)
        __builtin_trap();
    if (first == AudioContainer::Mp4 && bytes.mid(4, 4) != "ftyp")
        __builtin_trap();
    return 0;
}
