#pragma once

#include <QByteArray>

// ID3v2 bytes as the tests make and read them, the plain way.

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

// Unsynchronisation: a zero byte after every 0xFF that a byte of 0xE0 or
// more, or a zero byte, follows (or that ends the data).
inline QByteArray unsynchronised(const QByteArray &data)
{
    QByteArray out;
    for (int i = 0; i < data.size(); ++i) {
        out.append(data.at(i));
        if (quint8(data.at(i)) == 0xFF
            && (i + 1 == data.size() || quint8(data.at(i + 1)) >= 0xE0 || data.at(i + 1) == '\0'))
            out.append('\0');
    }
    return out;
}
