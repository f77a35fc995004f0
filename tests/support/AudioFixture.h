#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>

// Short sine tones in the four audio formats the workspace reads, made by the
// real `ffmpeg` executable (and TagLib where ffmpeg cannot write what is
// asked), for tests and benchmarks. Describe the file, then write a fresh copy
// of it wherever a test needs one:
//
//     AudioFixture(AudioFixture::Flac).tag("title", "Song").tag("PATH", lrc)
//         .attachedCover(AudioFixture::picture("JPEG")).writeTo(dir.filePath("a.flac"));
//
// Every distinct description is made once per process and kept in a private
// temporary folder; writeTo() copies it, so a test may change its copy freely
// and never touches another test's file. A test whose rows need many files
// hands their descriptions to prepare() in initTestCase: they are made side
// by side, several ffmpeg processes at a time, instead of one by one as the
// rows come (on a busy machine each ffmpeg start alone costs seconds).
//
// What each format holds:
// - tags: any key, written as given ("PATH", "Path" and "path" stay apart).
//   MP3: ID3v2.4 (standard frames, TXXX for other keys); FLAC: Vorbis
//   comments; WMA: ASF attributes; M4A: the usual iTunes atoms for the keys
//   ffmpeg knows, a freeform "----:com.apple.iTunes:<key>" item for the others.
//   M4A keeps track numbers as numbers, so a track "/12" does not survive
//   there.
// - attachedCover: the picture bytes are stored unchanged as the file's front
//   cover (APIC, FLAC picture block, "covr", WM/Picture), which FFmpeg shows as an
//   attached-picture stream. (FFmpeg then guesses a WMA file's length from
//   its bit rate: 1 s may read as 1.6 s.)
// - videoStream: a plain (not attached) video stream of a few frames, in M4A
//   (MP4 container) or WMA only, so that the decoder hands back frames in
//   exactly the pixel format asked for: formats starting with "yuvj" are
//   encoded as MJPEG, other "yuv" ones ("yuv444p", "yuv420p10le") as FFV1
//   (WMA only), the rest ("rgb24", "rgba", "rgb48be", "gray") as PNG.
// - videoFrame (M4A only): a video stream of one frame, the encoded picture
//   given (JPEG: Motion JPEG; PNG) copied into it as it is.
// - id3v1Only (MP3 only): no ID3v2 tag at all; title, artist, album, date,
//   comment, track and genre go into an ID3v1 tag.
// - id3v23 (MP3 only): the ID3v2 tag in version 2.3 instead of 2.4.
// - id3Frame (MP3 only): one more ID3v2 text frame as given ("TSOP", a sort
//   name), for frames ffmpeg has no key for.
// - addPicture: another picture after the cover, with its type in the ID3
//   numbering (3 front cover, 4 back cover, ...); MP3 (APIC), FLAC and WMA
//   keep the type, M4A ("covr") has none. Its MIME type (its kind in M4A)
//   is told by its bytes: JPEG, PNG, GIF, BMP or TIFF (M4A takes no TIFF).
// - rating (MP3 only): a rating frame (POPM) for a mail address, with a play
//   count.
class AudioFixture
{
public:
    enum Format { Mp3, M4a, Flac, Wma };

    explicit AudioFixture(Format format = Mp3);

    AudioFixture &seconds(double seconds);
    AudioFixture &tag(const QString &key, const QString &value);
    AudioFixture &attachedCover(const QByteArray &encodedPicture);
    AudioFixture &videoStream(const QString &pixelFormat = QStringLiteral("yuvj420p"),
                              QSize size = QSize(32, 24));
    AudioFixture &videoFrame(const QByteArray &encodedPicture);
    AudioFixture &id3v1Only();
    AudioFixture &id3v23();
    AudioFixture &id3Frame(const QByteArray &frameId, const QString &text);
    AudioFixture &addPicture(const QByteArray &encodedPicture, int type);
    AudioFixture &rating(const QString &email, int rating, int playCount);

    Format format() const { return m_format; }

    // Writes a fresh copy of the described file to `path` (any name; the
    // suffix is not looked at), replacing a file there. False, with a
    // warning, when the file could not be made or copied.
    bool writeTo(const QString &path) const;

    // Makes every description of `fixtures` that this process has not made
    // yet, as many at a time as there are cores; writeTo() then only copies.
    // False, with a warning, when one could not be made.
    static bool prepare(const QList<AudioFixture> &fixtures);

    // "mp3", "m4a", "flac" or "wma".
    static QString suffix(Format format);

    // The real ffmpeg executable, whatever fake a test has put in place of
    // the application's tool path.
    static QString ffmpegPath();

    // Runs the real ffmpeg quietly ("-v error -y" in front of `arguments`),
    // waiting as long as a busy machine may need: true when it exited with 0.
    static bool runFfmpeg(const QStringList &arguments);

    // A picture of one colour, encoded in `format` ("JPEG", "PNG"), to attach.
    static QByteArray picture(const char *format = "JPEG", QSize size = QSize(16, 16),
                              QColor colour = Qt::red);

    // An empty (0-byte) file, e.g. a ".mp3" nothing can probe.
    static bool writeEmptyFile(const QString &path);

    // An Ogg Vorbis song of one second at `path` whose Vorbis comments hold
    // `picture` (METADATA_BLOCK_PICTURE), made by the real ffmpeg and TagLib:
    // a container the formats above do not cover. False when it cannot be.
    static bool writeOggWithPicture(const QString &path, const QByteArray &picture);

    // A Matroska song (Vorbis) of `seconds` at `path` carrying each of
    // `attachments` (its bytes and its MIME type) as an attached file, made
    // by the real ffmpeg. False when it cannot be.
    static bool writeMatroska(const QString &path, const QList<QPair<QByteArray, QByteArray>> &attachments,
                              double seconds = 1.0);

    // A checksum of every audio packet of the file at `path`, read by the
    // real ffmpeg without decoding; empty when ffmpeg cannot read it.
    static QByteArray audioStreamHash(const QString &path);

private:
    QString cacheKey() const;
    bool make(const QString &path) const;
    bool addWithTagLib(const QString &path) const;
    bool isM4aFreeformKey(const QString &key) const;

    Format m_format;
    double m_seconds = 1.0;
    QList<QPair<QString, QString>> m_tags;
    QByteArray m_cover;
    QString m_videoPixelFormat;
    QSize m_videoSize;
    QByteArray m_videoFrame;
    bool m_id3v1Only = false;
    bool m_id3v23 = false;
    QList<QPair<QByteArray, QString>> m_id3Frames;
    QList<QPair<QByteArray, int>> m_pictures;
    QString m_ratingEmail;
    int m_rating = 0;
    int m_playCount = 0;
};
