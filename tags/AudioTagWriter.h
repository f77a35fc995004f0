#pragma once

#include "tags/AudioContainer.h"
#include "tags/ImportedValues.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The tag writer's changes to one audio file, made with TagLib. Everything
// the file holds besides the fields named here stays as it was: other tags
// and frames (ratings, identifiers of music databases, loudness values,
// comments, sort names), other pictures with their types, the audio itself.
struct TagChanges
{
    // Written when not empty; with `clear`, an empty value removes its tag.
    QString title;
    QString artist;
    QString album;
    QString genre;
    QString date;
    QString trackMin; // the track tag: "trackMin/trackMax", or trackMin alone
    QString trackMax;
    bool clear = false;

    // Always written: the "PATH" tag, naming the lyric file beside the song.
    QString lyricPath;

    // MP3 ("USLT") and FLAC ("LYRICS") only: replaces every lyrics frame or
    // field of the file when not empty; left alone when empty (removed with
    // `clear`).
    QString lyrics;

    // The cover file's own bytes, a picture of any format. When the picture
    // the import shows as the cover (the front cover, else the first
    // picture) holds these bytes, no picture changes (its bytes, type, MIME
    // type and description stay). Otherwise the file's front covers give way
    // to the picture encodeCover makes of them (an encoded JPEG or PNG;
    // without encodeCover, these bytes as they are), unless the shown
    // picture holds that one already; where the file holds no front cover,
    // the new one goes ahead of every other picture, so that readers showing
    // a song's first picture show it; in M4A, which knows no picture types,
    // it takes the place of the first cover. A picture that is not the one
    // shown (a back cover holding these bytes) changes nothing of that. Only
    // a cover the shown picture does not hold is encoded, and an empty
    // encoding fails the write. Empty: no picture changes.
    QByteArray cover;
    std::function<QByteArray(const QByteArray &)> encodeCover;

    // What the import reads from the song as it is now (the import's own
    // reading, through a reader), when the caller has it. Then a field the
    // import reads as the value set already is left alone, byte for byte,
    // and the cover is compared with the picture the import shows; any other
    // value is written into every frame, field or item the import reads it
    // from. Without it, the stored forms are compared as ImportReading reads
    // them (the byte layer's own tests and fuzz targets).
    std::optional<ImportedValues> imported;
};

// Applies `changes` to the audio file at `path` and saves it in place: so
// this runs on a working copy, never on the user's file. The writer is
// chosen by the file's bytes (sniffAudioContainer): MP3, FLAC, MP4 (M4A) or
// WMA, whatever its `suffix` says; a file of any other container is not
// written. An
// MP3 tag keeps its ID3v2 version (a new tag is ID3v2.3) and every frame the
// write does not set, byte for byte; ID3v2 tags directly behind the first are
// merged into it. An M4A file keeps every item the write does not set, byte
// for byte and in its place; a WMA file's content description keeps the
// fields the write does not set as stored, and gets no empty one. In every
// format a field the write sets to the value the import reads from it (a
// genre stored as its ID3v1 number, a track number stored as a number)
// keeps its bytes and its form. A value that changes goes into every frame,
// field or item the import reads it from: in MP3 the date into TDRC (the
// ID3v2.3 date frames), TDRL and a "DATE" user text frame, any field into
// the user text frame of its name; in FLAC the track into TRACKNUMBER and
// TRACK, and a total into TRACKTOTAL or TOTALTRACKS where the comment holds
// one; in WMA the date into the "date" attribute the import reads and
// WM/Year, which other players read. An M4A write that moves the audio
// proves the move with the demuxer's own index of the file, read through a
// reader process (lyrics/PacketIndex) before and after. False,
// with a log line and the reason in *error when given (the disk's, when it
// refused a write), when the file could not be read or saved, when a frame
// or item of it could not be kept, or when an offset of an M4A file would no
// longer point at the bytes it pointed at. Any thread but the GUI thread.
bool writeTagChanges(const QString &path, const QString &suffix, const TagChanges &changes,
                     QString *error = nullptr);

// Whether a write keeps TagChanges::lyrics inside a file of `container`:
// MP3 and FLAC files hold them; MP4 (M4A) and WMA files are given none.
bool keepsLyricsInside(AudioContainer container);

// The id a write gives the ID3v2.2 text frame `id` when it carries the frame
// into the ID3v2.3 tag it writes in place of an ID3v2.2 one: its ID3v2.3
// counterpart of the same meaning (TT2 becomes TIT2, TYE TYER, TXT TEXT,
// TOA TOPE), else the frame TagLib makes of it (iTunes' sort frames TSA,
// TSP and TST become TSOA, TSOP and TSOT); empty for a frame the write could
// not carry.
QByteArray id3v22TextFrameWrittenAs(const QByteArray &id);
