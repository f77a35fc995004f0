#pragma once

#include <QString>

class ImportedValues;

namespace TagLib {
namespace ID3v2 {
class Tag;
}
} // namespace TagLib

// Lyrics stored inside audio files with TagLib: MP3 files get one ID3v2
// unsynchronised lyrics frame ("USLT"), FLAC files the Xiph comment field
// "LYRICS". These run on the tag writer's working copy of an audio file,
// never on the user's file itself; every problem is logged and the caller
// goes on.

// The lyrics step of the tag writer: does nothing unless lyrics are to be
// saved as a tag (Config::getSaveLyricsAsTag()); then writes `lyrics` into
// `file` by its suffix (MP3 or FLAC; other formats are left alone). True when
// lyrics were written.
bool writeLyricsWithTagLib(const QString &file, const QString &lyrics);

// Replaces every lyrics frame of an MP3 file by one "USLT" frame (language
// "eng", description "Lyrics", UTF-8). A file with only an ID3v1 tag loses
// it and gains an ID3v2 tag. True when the file was saved.
bool writeLyricsToMP3(const QString &path, const QString &lyrics);

// Replaces the "LYRICS" fields of a FLAC file by one holding `lyrics`. True
// when the file was saved.
bool writeLyricsToFlac(const QString &path, const QString &lyrics);

// Removes every "SYLT" frame, then every "USLT" frame, of all languages.
void removeLyricsFrames(TagLib::ID3v2::Tag *tag);

// Adds one "USLT" frame (UTF-8, description "Lyrics", language "eng").
bool addUnsyncedLyricsFrame(TagLib::ID3v2::Tag *tag, const QString &lyrics);

// Adds one "SYLT" frame (UTF-8, language "chi", description "Lyrics",
// lyrics, absolute milliseconds) with one entry per LRC line that has a
// stamp with a fraction and text, in the order of the input. False without a
// tag or text.
bool addSyncedLyricsFrame(TagLib::ID3v2::Tag *tag, const QString &lrc);

// Adds one "SYLT" frame as above but with language "eng", one entry per
// SubRip cue (its start time and its lines joined by blanks). False without a
// tag or with blank text.
bool addSyncedLyricsFrameFromSrt(TagLib::ID3v2::Tag *tag, const QString &srt);

// The lyrics of the song at `path` held in the lyrics frame the tag writer
// keeps lyrics in for its container, as a new import reads them from the
// tags libavformat read (`values`): an MP3's first "USLT" frame, a FLAC's
// "LYRICS" comment; empty for none, and in other containers. No other tag
// stands in for it: neither an MP3's "TXXX" frame described "LYRICS" (what
// FFmpeg makes of a FLAC's comment when it converts the song) nor one
// described "lyrics-" and more (what it makes of a "USLT" frame), which
// libavformat names as it names a "USLT" frame. The file is read (opened
// without blocking) only where `values` hold a key of either kind. Any
// thread.
QString songsLyricsFrame(const QString &path, const ImportedValues &values);
