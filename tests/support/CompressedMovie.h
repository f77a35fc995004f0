#pragma once

#include <QByteArray>
#include <QString>

// MP4 files whose movie box is stored compressed, as old QuickTime writers
// stored it: a "moov" holding a "cmov" box ("dcom" naming "zlib", then
// "cmvd" with the inflated size and the deflated movie), which FFmpeg's MP4
// reader inflates whole at the size it states. Made at test time from files
// ffmpeg wrote.
class CompressedMovie
{
public:
    // `mp4` with its movie compressed: the whole "moov" atom deflated, with
    // `zeros` zero bytes more behind it (the stated size counts them, so
    // inflating costs that much memory). A movie in front of other atoms
    // keeps its place and size (a "free" atom fills the rest), so that the
    // chunk offsets it holds stay true. Empty when `mp4` has no movie at its
    // top level, or the compressed movie would not fit the place.
    static QByteArray fromMp4(const QByteArray &mp4, qint64 zeros = 0);

    // Copies the MP4 file at `from` to `to` with its movie moved in front of
    // the audio, by the ffmpeg executable on the path (without encoding).
    static bool withMovieInFront(const QString &from, const QString &to);
};
