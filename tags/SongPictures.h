#pragma once

#include "core/FileHelpers.h"

#include <QString>
#include <QVector>

// The pictures a song carries in its tags, measured as OutsidePicture
// measures a picture, without decoding any: the pictures of the ID3v2 tags
// at the start of the file (MP3, and any file behind such tags), a FLAC
// file's picture blocks and the pictures in its Vorbis comments
// (METADATA_BLOCK_PICTURE, COVERART), an MP4 file's "covr" item, the
// attached files of a Matroska or WebM file that are pictures by their MIME
// type or by their bytes.
//
// True when one of them is refused (OutsidePicture::acceptedSize: a format
// not taken, no size stated, more than kMaxPixels), or is too large to be
// measured cheaply; `withoutPictures` then tells, as splices of the file, the
// same song with none of its pictures: the ID3v2 tag rendered anew without
// its picture frames (the same size; several tags, or tags that cannot be
// split into frames, are left out whole), FLAC picture blocks turned into
// padding and picture comments left out of their block, the MP4 "covr" item
// renamed to a free box, each Matroska Attachments element turned into a
// Void element of the same length (its seek head may name it still: readers
// find another element there and go on). The audio and everything else
// keeps its bytes and its offsets but in a FLAC file's comment block. False, with no splices, for
// a song whose pictures are all taken, that has none, or that cannot be read
// (whoever plays it finds that out).
//
// The pictures of an Ogg stream's Vorbis comments, of a WAV or AIFF file's
// ID3v2 tags and of a WMA file's attributes are measured as TagLib reads
// them (the container told by the file's bytes) but cannot be left out
// here: for such a song with a refused picture the answer is true with no
// splices; so is it for a Matroska file whose attachments cannot be walked
// whole (of unknown size, or past the bounds of the walk), and for a file
// whose blocks, boxes or chunks run past the bound of the walk before the
// pictures' place ends (its pictures are not all measured). A Matroska file
// is walked up to the first element of unknown size or that does not fit in
// its parent.
//
// An ID3v2 tag whose compressed frames inflate past a small bound
// (Id3v2TagReading::inflatesWithinBound) is refused unread: at the start of
// the file it is left out whole.
//
// Reads the tag head only: box, block and element headers, and a picture's
// bytes up to a few tens of megabytes in all. Any thread.
bool songPicturesRefused(const QString &path, QVector<FileSplice> *withoutPictures);
