#pragma once

#include <QString>

class QIODevice;

// The containers the tag writer has a writer for, as a file's bytes show
// them; a file's name may say otherwise (downloaded songs often carry the
// suffix of another container).
enum class AudioContainer {
    Unknown, // none of these (a WAV, an Ogg or AAC stream, anything else)
    Mp3,     // an MPEG audio stream, behind ID3v2 tags or not
    Flac,    // "fLaC", behind ID3v2 tags or not
    Mp4,     // an "ftyp" box first (M4A, MP4)
    Asf,     // the ASF header object first (WMA)
};

// The container of the file open in `file` (read from its start, at most
// 64 KiB behind the ID3v2 tags it starts with): an MP3 when behind its tags
// (and any junk or padding there) three MPEG audio frame headers follow one
// another, or fewer up to the file's end or its end tags. Leaves the read
// position anywhere. Any thread.
AudioContainer sniffAudioContainer(QIODevice &file);

// The container of the regular file at `path` (links followed), as above;
// Unknown for anything else, or a file that cannot be opened. It is opened
// without blocking, so that a pipe or a device put in the song's place never
// holds the caller up. Any thread.
AudioContainer sniffAudioContainerAt(const QString &path);

// Where the stream behind the ID3v2 tags at the start of the file open in
// `file` begins (0 without tags): behind each tag, its footer and the tags
// directly behind it. -1 when a tag's size field is broken or the tags run
// past the end of the file. Leaves the read position anywhere. Any thread.
qint64 audioStreamStart(QIODevice &file);

// "MP3", "FLAC", "MP4", "WMA" or "unknown", for log lines and reasons.
QString audioContainerName(AudioContainer container);
