#pragma once

#include <QByteArray>
#include <QList>

#include <id3v2tag.h>

// TagLib's reading of one whole ID3v2 tag held in memory (its 10-byte header
// first), as TagLib reads the tag at the start of a file: the same frames,
// converted to their ID3v2.4 forms where TagLib converts them, the ID3v2.3
// date frames joined into TDRC.
//
// ID3v2.3 and 2.4 frames may be stored compressed with zlib, and TagLib
// inflates each one whole when it reads it, bounded only by what it inflates
// to (a thousand times its stored size and more). So a tag is read only when
// its compressed frames inflate within kMostInflationWork in all
// (inflatesWithinBound); otherwise nothing is read and `inflatesPastBound`
// says so.
class Id3v2TagReading : public TagLib::ID3v2::Tag
{
public:
    explicit Id3v2TagReading(const QByteArray &tag);

    // Where in the tag's body (behind the header, unsynchronisation undone)
    // TagLib read its first frame, and the stored size of each frame it read,
    // in order.
    qint64 firstFrameAt() const { return m_firstFrameAt; }
    const QList<qint64> &frameSizes() const { return m_frameSizes; }

    // True when the tag was left unread: its compressed frames inflate past
    // the bound.
    bool inflatesPastBound() const { return m_inflatesPastBound; }

    // The work that inflating the compressed frames of one tag may cost, in
    // bytes read and written by zlib: far above the few compressed text
    // frames real taggers wrote, far below what a few megabytes of deflated
    // zero bytes stand for.
    static constexpr qint64 kMostInflationWork = 16 * 1024 * 1024;

    // Whether every compressed frame TagLib may inflate when it reads `tag`
    // (a whole tag, header first, or as much of it as there is), the frames
    // of a chapter or table of contents inside others included, inflates
    // within kMostInflationWork in all. The frames are looked for at every
    // byte of the tag, its body unsynchronised or not, and each is inflated
    // from where TagLib starts, to where its zlib stream ends or breaks; so
    // the answer holds however TagLib (or a reader that skips a group byte
    // first) splits the tag into frames. Costs no more than the bound and a
    // pass over the tag. Any thread.
    static bool inflatesWithinBound(const QByteArray &tag);

private:
    qint64 m_firstFrameAt = 0;
    QList<qint64> m_frameSizes;
    bool m_inflatesPastBound = false;
};
