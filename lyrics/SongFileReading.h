#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

struct AVFrame;

// What the import reads from one song with FFmpeg's libraries: whether it is
// a song, its length, its tags and its cover. This is the reading itself, as
// it runs inside a reader process (reader/): the application never calls it
// on a user's file; it asks a reader (lyrics/SongReading.h).
//
// Only the single-file formats of core/MediaFormats.h read the file, nothing
// it names is opened, and no compressed movie box is inflated
// (core/LocalMediaInput.h). ID3v2 tags stored unsynchronised are read with
// their unsynchronisation undone, as TagLib reads them
// (core/SynchronisedId3v2Head.h).
struct SongFileReading
{
    enum class Kind {
        Song,             // read: the fields below hold what was found
        NoSong,           // no media, or no sound in it
        CompressedMovie,  // refused: its movie is a compressed box
    };

    Kind kind = Kind::NoSong;
    // The container's length in microseconds; 0 when unknown.
    qint64 durationMicroseconds = 0;
    // The tags as read, in the order read: the container's, or where it
    // has none those of every stream. Keys as FFmpeg names them.
    QVector<QPair<QString, QString>> tags;
    // Whether `tags` are those of the streams, the container having none.
    bool tagsOfStreams = false;
    // The tags of the audio streams, wherever `tags` come from: an MP3's
    // encoder, which libavformat reads from the LAME header of its first
    // frame, is one.
    QVector<QPair<QString, QString>> audioStreamTags;
    // The cover's bytes: the attached picture the workspace shows (the front
    // cover among several, else the first), or, where the song has none, the
    // first frame of its first video stream as a JPEG. Empty for none.
    QByteArray cover;

    // The largest cover and tag value kept; a larger one is left out (a
    // cover) or cut (a value), so that an answer stays small whatever the
    // song states.
    static constexpr int kMaxCoverBytes = 32 << 20;
    static constexpr int kMaxTagValueBytes = 64 << 10;
    static constexpr int kMaxTags = 512;

    // Whether a tag value read as `value` may have been cut at
    // kMaxTagValueBytes: its UTF-8 form reaches within one character's
    // length of the bound. Such a value is never taken for the whole one.
    static bool mayBeCut(const QString &value);

    // Reads `path`.
    static SongFileReading read(const QString &path);

    // Whether the file is a song: read by a single-file format and holding
    // sound, with no compressed movie in the way.
    static bool isSong(const QString &path);

    // The first frame of the file's first video stream as a JPEG in *jpeg;
    // false when there is none. A stream of still pictures is not decoded by
    // FFmpeg: a Motion JPEG frame is a JPEG already and is kept as it is
    // when OutsidePicture takes it; a PNG frame is decoded by OutsidePicture.
    static bool coverFromVideoStream(const QString &path, QByteArray *jpeg);

    // One decoded frame, whatever its pixel format, as a JPEG; empty when
    // anything failed.
    static QByteArray frameAsJpeg(AVFrame *frame);
};
