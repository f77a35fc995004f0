#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

class WorkingFile;

// A song's audio and nothing else of its file, for the media player to read:
// the first (best) audio stream's packets, read through the import's own
// door (LocalMediaInput), written into a new container of our own making
// that holds no tags, chapters, pictures or attachments and no other stream.
// The codec's settings are copied only where the decoder needs them, and
// only for the codecs listed in vouchedCodecConfig(), whose configuration
// bytes are checked (a Vorbis comment header is written anew, empty). A
// packet is written only as the one frame of audio its codec states (an
// MPEG audio or ADTS frame cut to its stated length; a Vorbis, Opus or FLAC
// header handed over as a packet left out, and where the next stream of a
// chained Ogg file is in another configuration the song ends there), with
// its times (going on across such streams) and no side data but the
// samples to skip.
// MP4 (QuickTime flavour, no user data) takes AAC and ALAC, which keep their
// edit lists there, and AAC of ADTS frames stays a raw ADTS stream (no tags);
// Matroska takes the rest.
//
// The work is bounded by the song's size: the packets read and the bytes
// written may not pass twice the song's size and a megabyte; `stop` is
// looked at before every packet and by every read FFmpeg makes.
class AudioStreamCopy
{
public:
    enum class Failure {
        None,
        Missing,          // no file at the path
        Unreadable,       // not a regular file, or it cannot be opened
        NotMedia,         // no single-file format takes it
        NoAudio,          // no audio stream, or one without a single packet
        UnsupportedAudio, // a codec outside the list
        Refused,          // codec settings we cannot vouch for, or more work than the song's size
        Stopped,          // `stop` was set
        CannotWrite,      // the stream file could not be made or written
    };

    struct Result
    {
        Failure failure = Failure::None;
        // For the log: what failed, or the codec and container written.
        QString detail;
        // The copy (on success): removed when the last holder lets it go.
        std::shared_ptr<WorkingFile> stream;
    };

    // Copies the audio of `song` into a new working file in `folder` (which
    // exists). Any thread; `stop` must outlive the call.
    static Result copy(const QString &song, const QString &folder, const std::atomic_bool &stop);

    // The codec configuration (FFmpeg's extradata) the copy writes for the
    // codec `codecId` (an AVCodecID), made from the song's `extradata`:
    // false when the codec is not one the copy takes or its configuration
    // cannot be vouched for. Codecs that need none get none.
    static bool vouchedCodecConfig(int codecId, const QByteArray &extradata, QByteArray *vouched);

    // The most bytes a copy of a song of `songBytes` may read and write.
    static qint64 workBound(qint64 songBytes);
};
