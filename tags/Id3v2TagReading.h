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
//
// TagLib builds every frame inside a chapter (CHAP) or table of contents
// (CTOC) as well, a few hundred bytes each however small the frame, and
// reads chapters inside chapters by recursion: a tag of a few megabytes of
// one-byte frames in chapters would cost a gigabyte, one of chapters
// nested some ten thousand deep would end the process, and chapters whose
// stated lengths reach over the chapters behind them are read over and over
// (each of the next, then again inside each). So a tag is read only when
// the frames TagLib builds from it, counted beforehand without building
// any (countFrames), are within Id3v2TagBytes::kMostFrames and
// kDeepestChapters; otherwise nothing is read and `framesPastBound` says
// why.
class Id3v2TagReading : public TagLib::ID3v2::Tag
{
public:
    explicit Id3v2TagReading(const QByteArray &tag);

    // The frames TagLib builds when it reads a tag, as countFrames counts
    // them.
    struct FrameCount
    {
        // What stopped the count, if anything: more frames than the bound,
        // chapters nested deeper than kDeepestChapters, more work than the
        // tag's bytes allow (countFrames).
        enum class Past { Nothing, Frames, Nesting, Work };

        qint64 topLevel = 0;   // the frames of the tag itself
        qint64 inChapters = 0; // those inside chapters and tables of contents, at every level
        Past past = Past::Nothing;
    };

    // Where in the tag's body (behind the header, unsynchronisation undone)
    // TagLib read its first frame, and the stored size of each frame it read,
    // in order.
    qint64 firstFrameAt() const { return m_firstFrameAt; }
    const QList<qint64> &frameSizes() const { return m_frameSizes; }

    // True when the tag was left unread: its compressed frames inflate past
    // the bound.
    bool inflatesPastBound() const { return m_inflatesPastBound; }

    // The frames TagLib builds from the tag, counted before it read it; the
    // tag was left unread where the count says it is past a bound.
    const FrameCount &frameCount() const { return m_frameCount; }
    bool framesPastBound() const { return m_frameCount.past != FrameCount::Past::Nothing; }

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
    // first) splits the tag into frames. An unsynchronised chapter is looked
    // into as TagLib reads it, its stated size (as TagLib reads the size) of
    // bytes with unsynchronisation undone; those copies count toward the
    // tag's bytes and kMostInflationWork beside them, so that chapters
    // taking in the chapters behind them over and over answer false too.
    // Costs no more than the bounds and a pass over the tag. Any thread.
    static bool inflatesWithinBound(const QByteArray &tag);

    // The deepest chapters are nested that a tag may hold: a chapter's
    // frames are one level deeper than the chapter, a table of contents
    // holding chapters that hold frames is two levels. Podcasts nest two or
    // three levels.
    static constexpr int kDeepestChapters = 32;

    // The frames TagLib builds when it reads `tag` (a whole tag, header
    // first), counted as TagLib finds them and without building any: the
    // frames of the tag, and those inside every chapter and table of
    // contents at every level, where TagLib takes them from (a chapter's
    // bytes unsynchronisation undone or inflated, its stated length of data
    // however far it reaches). The count stops, saying why, once the frames
    // are more than `most`, a frame lies deeper than kDeepestChapters, or
    // the bytes looked at and taken into the frames TagLib builds are more
    // than the tag's and kMostInflationWork, or the chapters' bytes copied
    // as their unsynchronisation is undone as well, or those inflated more
    // than kMostInflationWork: a tag whose chapters take in no byte twice,
    // and whose compressed frames inflate within the bound, stays within
    // them. The tag's own bytes, and the chapters' that are stored as they
    // are, are looked at where they are, chapter after chapter (no
    // recursion). Any thread.
    static FrameCount countFrames(const QByteArray &tag, qint64 most);

    // The ID3v2.4 frame `frame` (header first) of a tag whose header says
    // its frames are unsynchronised, as a frame of a tag whose header does
    // not, for TagLib to read it alike: its own flag says it is
    // unsynchronised. TagLib undoes the tag's unsynchronisation once more in
    // each frame inside a chapter or table of contents, at every level: so
    // each of them says it too, the chapter's bytes made again around them
    // (a stated length follows). A compressed or encrypted chapter keeps
    // its bytes. Empty where the frame made would not fit an ID3v2 tag.
    static QByteArray unsynchronisedByItself(const QByteArray &frame);

private:
    qint64 m_firstFrameAt = 0;
    QList<qint64> m_frameSizes;
    bool m_inflatesPastBound = false;
    FrameCount m_frameCount;
};
