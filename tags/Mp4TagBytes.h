#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

namespace TagLib {
class IOStream;
}

// The metadata items of an MP4 (M4A) file (the atom moov/udta/meta/ilst),
// item by item as the file stores them, and the atoms that a new size of
// that list touches: the list's parents, whose sizes hold it, and every
// table of file offsets that may point behind it (the tracks' chunk offsets
// and auxiliary information offsets, the movie fragments' base offsets, the
// fragment index). Nothing here interprets an item's data: an item kept is
// the same bytes.
//
// Sizes are read in 64 bits (an atom of size 1 holds its size in 64 bits
// behind its type; one of size 0 runs to the end of the file), each checked
// against its parent; the walk goes only down the paths named here, so its
// depth is bounded, and it refuses files with more atoms than kMaxAtoms.
class Mp4TagBytes
{
public:
    struct Atom
    {
        QByteArray type;    // four bytes; empty when the file lacks the atom
        qint64 offset = 0;  // of its header in the file
        qint64 size = 0;    // header included
        int headerSize = 0; // 8, 16 with a 64-bit size; meta's version and flags not counted
    };

    struct Item
    {
        QByteArray type;  // the item atom's type ("\xA9nam", "covr", "----")
        QByteArray mean;  // a freeform ("----") item's "mean" and "name" texts
        QByteArray name;
        QByteArray bytes; // the whole item atom as stored
    };

    struct Tag
    {
        // moov, udta, meta and ilst, as far as the file has them (TagLib
        // reads the first of each kind).
        QList<Atom> path;
        QList<Item> items;     // of the ilst, in order
        Atom padding;          // a "free" atom directly behind the ilst in meta
        QList<Atom> offsets;   // every stco, co64 and saio atom of the movie's tracks
        QList<Atom> tracks;    // every trak atom of the movie
        QList<Atom> fragments; // every moof atom
        QList<Atom> index;     // every tfra atom of the fragment index (mfra)
        QList<Atom> media;     // every mdat atom at the top level
    };

    // A place in the file that the file points at by an absolute offset.
    struct Place
    {
        qint64 field = -1; // where the offset is stored; -1 where it is worked
                           // out from a relative one (a track run's data)
        int width = 0;     // of the field: 4 or 8 bytes
        qint64 target = 0; // the offset
    };

    // Reads `file` (from its start). False, with `error`, when an atom the
    // item list's path or the chunk offsets pass through does not fit its
    // parent, or the file holds two movies. Bytes at the top level behind
    // the movie that form no atom end the walk there.
    static bool read(TagLib::IOStream &file, Tag *tag, QString *error);

    // Splits the body of an ilst atom into its items; false, with `error`,
    // for an item that does not fit, or more than kMostItems items.
    static bool parseItems(const QByteArray &body, QList<Item> *items, QString *error);

    // An atom of `type` holding `body`, with a 32-bit size.
    static QByteArray atom(const QByteArray &type, const QByteArray &body);

    // Every place `tag`, as read from `file`, points at: each chunk offset,
    // auxiliary information offset of the movie's tracks, base data offset
    // and track run data of the fragments, fragment index entry, in the
    // order of the file. False, with `error`, when a table holds more
    // entries than its atom has room for, or the file more than kMaxPlaces.
    static bool places(TagLib::IOStream &file, const Tag &tag, QVector<Place> *places, QString *error);

    // Writes `targets` into the fields of `places` (as places() listed them
    // from `file`), one for one; places worked out from a relative offset
    // are left as they are. False, with `error`, when the lists differ in
    // length or a target does not fit its field; nothing is written then.
    static bool pointPlaces(TagLib::IOStream &file, const QVector<Place> &places,
                            const QVector<qint64> &targets, QString *error);

    // A fingerprint of the first kPlaceBytes bytes at each of `places` (fewer
    // at the end of the file), one for each, to tell whether two versions of
    // a file point at the same bytes.
    static QVector<quint64> placeBytes(TagLib::IOStream &file, const QVector<Place> &places);

    // Puts the ilst atom `ilst` in the place of the item list `tag` read
    // from `file`, together with the "free" atom behind it. Where the new
    // list fits that room, the rest stays free; else the parents' sizes
    // grow and so does every offset of places() pointing behind the list, as
    // the data it points to moves. False, with `error`, when the file has no
    // item list or a size or offset would not fit its field; nothing is
    // written then.
    static bool replaceItemList(TagLib::IOStream &file, const Tag &tag, const QByteArray &ilst, QString *error);

    // Where the first signature of a compressed movie box
    // (media_formats::CompressedMovieSignature) lies in `file`, which is read
    // once from start to end; -1 where there is none. FFmpeg inflates such
    // a box wherever it meets one, and the offsets of the movie it holds are
    // out of the reach of any write.
    static qint64 compressedMovie(TagLib::IOStream &file);

    // The most atoms a walk looks at (read() and places() each). TagLib,
    // which the writer lets read the file behind the walks, holds every atom
    // at the top level and in the boxes it descends into at some hundreds of
    // bytes each: 8 MB of empty atoms would cost it 300 MB. A song of 9,000
    // movie fragments (hours of a streamed song) walks some 65,000 atoms.
    static constexpr int kMaxAtoms = 1 << 16;
    // The most items an item list may hold. Taggers write tens; an item
    // list of a few megabytes of empty items holds hundreds of thousands,
    // each of which costs its reading (TagLib's above all) some hundreds
    // of bytes: such a list is refused unread.
    static constexpr int kMostItems = 1 << 16;
    // An item list, or a table of chunk offsets, larger than this is not
    // read into memory.
    static constexpr qint64 kLargestBlock = 256 * 1024 * 1024;
    // The most places a file may point at, and how many bytes of each
    // placeBytes() reads: enough to tell one movie fragment from the next
    // (their headers differ first in the sequence number).
    static constexpr int kMaxPlaces = 1 << 20;
    static constexpr int kPlaceBytes = 24;
};
