#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Songs shaped as real files can be, each carrying a picture in a place
// where a reader of media may look for pictures but a song's usual tags do
// not put them: to show that what plays a song never hands its pictures to a
// media framework with readers of its own. Made at test time from a second
// of sound written by the real ffmpeg, the bytes around it built here.
class HostileSongs
{
public:
    enum Shape {
        Mp4UserDataCover,    // M4A: "covr" right in moov/udta, no meta box
        Mp4TrackCover,       // M4A: udta/meta/ilst/covr inside the track box
        Mp4Id3Tag,           // M4A: an ID32 box in moov/udta, an ID3v2 tag with an APIC frame
        Mp4CompressedMovie,  // M4A: moov/cmov, the compressed movie's ilst holding the cover
        ChainedOgg,          // Ogg Vorbis of two linked streams, the second's comments holding the cover
        OggFlacPicture,      // Ogg FLAC with a PICTURE block among its header packets
        MatroskaLateAttachments, // Matroska: the attachments behind a cluster of unknown size
        Mp3TagMidStream,     // MP3 of two songs back to back, the second's ID3v2 tag in the middle
        Mp3ApeCover,         // MP3 with an APEv2 tag at its end holding the cover
    };

    static QList<Shape> shapes();
    static const char *name(Shape shape);
    // "m4a", "ogg", "mka" or "mp3".
    static QString suffix(Shape shape);
    // How long the song plays, in seconds.
    static int seconds(Shape shape);

    // Writes a song of `shape` to `path` carrying `picture` (PNG or JPEG
    // bytes); false, with a warning, when it cannot be made.
    static bool write(Shape shape, const QString &path, const QByteArray &picture);

    // An M4A whose compressed movie box inflates to more than
    // `inflatedBytes`: the movie and a free box of zeros behind it, a few
    // hundred kilobytes on disk for half a gigabyte inflated.
    static bool writeCompressedMovieBomb(const QString &path, qint64 inflatedBytes);

    // An M4A (AAC) whose track states `samples` samples of `sampleBytes`
    // bytes each, one a chunk, every chunk at the same place of the file:
    // a reader that follows its tables reads those bytes `samples` times.
    static bool writeRepeatedSamples(const QString &path, int samples, int sampleBytes);

    // Songs that make a media reader spend on what their headers state, not
    // on what they hold (a reader process ends at its limits on them):
    // an M4A (AAC) whose sample tables state `samples` samples of one size,
    // all in one chunk: a few hundred bytes of tables.
    static bool writeStatedSamples(const QString &path, quint32 samples);
    // A fragmented M4A (AAC) whose every track run states `samples` samples,
    // none of them stored.
    static bool writeStatedFragmentRuns(const QString &path, quint32 samples);
    // An MP3 whose ID3v2.4 tag holds `frames` (at most 16) compressed text
    // frames, each inflating to `inflatedBytes` bytes of text.
    static bool writeCompressedTextFrames(const QString &path, int frames, quint32 inflatedBytes);
    // An MP3 whose ID3v2.4 tag holds `frames` compressed user text frames
    // (TXXX), each of a description of its own, so that a reader keeps
    // every one, and each inflating to `inflatedBytes` bytes of text: a
    // tag of some hundred bytes a frame that a reader holds as
    // `frames` x `inflatedBytes` bytes.
    static bool writeCompressedUserTextFrames(const QString &path, int frames, quint32 inflatedBytes);
};
