#pragma once

#include <QByteArray>

// The size of the ID3v2 tags at the start of an MP3 file, read the plain
// way: each tag's header, body (padding included) and footer, tags back to
// back.
inline int id3v2Size(const QByteArray &file)
{
    int position = 0;
    while (file.mid(position, 3) == "ID3") {
        quint32 size = 0;
        for (int i = 6; i < 10; ++i)
            size = (size << 7) | quint8(file.at(position + i));
        position += 10 + int(size) + ((quint8(file.at(position + 5)) & 0x10) ? 10 : 0);
    }
    return position;
}
