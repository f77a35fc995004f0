#pragma once

#include <QByteArray>
#include <QList>
#include <QVector>

class QIODevice;

// The ID3v2 tags at the head of an MP3 file, frame by frame as the file
// stores them, and a tag made of such frames. Nothing here interprets a
// frame's content: a frame read and rendered again is the same bytes, but
// for what readers read alike in another form: an ID3v2.4 frame that holds
// its size as a plain number, as some writers store it, gets its size
// synchsafe; a frame of an ID3v2.4 tag that says in its header alone that
// its frames are unsynchronised gets the frame's own unsynchronisation
// flag (a chapter's or table of contents' frames inside too, at every
// level: Id3v2TagReading::unsynchronisedByItself); an ID3v2.2 frame id
// padded with a zero byte in an ID3v2.3 tag (as old players wrote them)
// becomes the id of its ID3v2.3 counterpart.
//
// Some taggers put a new tag in front of an old one instead of replacing
// it, so the head may hold several tags back to back; each is kept apart.
class Id3v2TagBytes
{
public:
    struct Frame
    {
        QByteArray id;    // four letters (three in ID3v2.2)
        QByteArray bytes; // the frame header and body as stored
        int version = 0;  // the major version of the tag holding it: 2, 3 or 4
        // The id as the file stores it, where that is not `id`: an ID3v2.2
        // id padded with a zero byte in an ID3v2.3 tag.
        QByteArray storedId;

        // The frame header's flags (none in ID3v2.2).
        int flags() const;
        QByteArray body() const;
    };

    // Frames lie side by side: the many small frames of a tag cost their
    // bytes and little more (a frame's id is shared with every other frame
    // of its id in the tag).
    using Frames = QVector<Frame>;

    struct Tag
    {
        int version = 0;
        Frames frames;
        // The frames inside its chapters and tables of contents, at every
        // level, as TagLib reads them (Id3v2TagReading::countFrames): they
        // are in the bytes of `frames`, and count toward kMostFrames.
        qint64 framesInChapters = 0;
    };

    // Reads the tags at the start of `file`: the first at offset 0 and every
    // one directly behind it. `headSize` is the bytes they take, padding
    // included; no tags and a head size of 0 when the file does not start
    // with one. False, with `error`, when a tag cannot be read whole so that
    // keeping its frames keeps all it holds: a frame reaching past the end of
    // its tag, bytes behind the last frame that are not padding, a frame
    // TagLib reads from the tag that is not among those read here, frames
    // compressed past what TagLib is let inflate (Id3v2TagReading), more
    // than kMostFrames frames in one tag or in the tags together (the frames
    // inside chapters and tables of contents counted at every level),
    // chapters nested deeper than Id3v2TagReading::kDeepestChapters or
    // taking in the same bytes over and over.
    // Tag-wide unsynchronisation (ID3v2.2 and 2.3) is undone in the frames
    // returned; extended headers and footers are left out.
    static bool read(QIODevice &file, QList<Tag> *tags, qint64 *headSize, QString *error);

    // Splits the frames of a whole tag (header included) as `read` does.
    static bool parse(const QByteArray &tag, Tag *result, QString *error);

    // A tag of `version` (3 or 4) holding `frames` in order (each of that
    // version), without unsynchronisation, extended header or footer,
    // padded with zero bytes to `size` bytes when it is shorter, else to its
    // length and `padding` more.
    static QByteArray render(int version, const Frames &frames, qint64 size, int padding);

    // The ID3v2.3 frame id of the same layout as the ID3v2.2 frame `id`;
    // empty for frames without one (PIC and LNK name other things in other
    // ways, CRM has no counterpart).
    static QByteArray id3v23FormOf(const QByteArray &id);

    // Whether readers read any value from `tags`: a text frame holding text,
    // a user text frame, a comment, lyrics in an ID3v2.3 or 2.4 tag, each as
    // far as its text can be decoded (an ID3v2.4 frame's unsynchronisation
    // undone). Where none does (an empty tag, one
    // left with pictures alone), they read the file's ID3v1 tag instead.
    static bool giveValues(const QList<Tag> &tags);

    // A frame of `version` (3 or 4) with `id`, `flags` and `body`.
    static Frame frame(int version, const QByteArray &id, int flags, const QByteArray &body);

    static constexpr int kHeaderSize = 10;

    // The most frames one tag may hold, those inside its chapters and
    // tables of contents included. Taggers write tens of frames, a podcast's
    // chapters some hundreds; a tag of more is refused unread (before TagLib
    // reads it, whose reading of a frame costs some hundreds of bytes
    // however small the frame): a tag of a few megabytes of one-byte frames
    // would otherwise cost a write a gigabyte.
    static constexpr int kMostFrames = 65536;
};
