#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// An ended HLS media playlist naming each entry (a local path or an address)
// as a segment: what a hostile server may send in place of a song.
inline QByteArray hlsPlaylist(const QStringList &entries)
{
    QByteArray text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n";
    for (const QString &entry : entries)
        text += "#EXTINF:9.0,\n" + entry.toUtf8() + "\n";
    return text + "#EXT-X-ENDLIST\n";
}
