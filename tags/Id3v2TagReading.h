#pragma once

#include <QByteArray>
#include <QList>

#include <id3v2tag.h>

// TagLib's reading of one whole ID3v2 tag held in memory (its 10-byte header
// first), as TagLib reads the tag at the start of a file: the same frames,
// converted to their ID3v2.4 forms where TagLib converts them, the ID3v2.3
// date frames joined into TDRC.
class Id3v2TagReading : public TagLib::ID3v2::Tag
{
public:
    explicit Id3v2TagReading(const QByteArray &tag);

    // Where in the tag's body (behind the header, unsynchronisation undone)
    // TagLib read its first frame, and the stored size of each frame it read,
    // in order.
    qint64 firstFrameAt() const { return m_firstFrameAt; }
    const QList<qint64> &frameSizes() const { return m_frameSizes; }

private:
    qint64 m_firstFrameAt = 0;
    QList<qint64> m_frameSizes;
};
