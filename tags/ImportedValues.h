#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// The values the import takes from a song's tags as libavformat reads them
// (lyrics/SongReading), field by field, the way the import keeps them: keys
// without regard to letter case, the later tag of a key winning, a track
// "3/12" as its two numbers, texts capped as a row shows them. The one
// place that says which tag gives which field: the import builds its record
// from it, and the tag writer compares what it sets with it. Any thread.
class ImportedValues
{
public:
    QString title;
    QString artist;
    QString album;
    QString genre;
    QString date;
    QString trackMin;
    QString trackMax;
    QString lyricPath; // the "PATH" tag; empty when longer than a path may be
    // The texts of the lyrics frames of the two kinds the tag writer keeps
    // lyrics in, as libavformat reads them (also among `others`): ID3v2
    // "USLT" frames, which it names "lyrics-" followed by the description
    // and language (as it names a "TXXX" frame so described: which is which
    // the song's own tags tell, songsLyricsFrame), in the order read; and
    // the first FLAC comment "LYRICS" (any letter case).
    QStringList unsyncedLyrics;
    QString lyricsComment;
    // Whether the tags hold a lyrics key of either kind.
    bool hasLyricsFrame() const { return !unsyncedLyrics.isEmpty() || !lyricsComment.isEmpty(); }
    // The picture the import shows as the cover: the front cover, else the
    // first picture.
    QByteArray cover;
    // Every other tag, in the order read (key as read, value).
    QVector<QPair<QString, QString>> others;
    // Whether the tags read are the streams' own, the container holding
    // none (an MP3 whose tags give no value: the encoder libavformat reads
    // from the LAME header of its first frame).
    bool othersOfStreams = false;
    // The audio streams' own tags, wherever the others come from.
    QVector<QPair<QString, QString>> audioStreamTags;

    static ImportedValues fromTags(const QVector<QPair<QString, QString>> &tags);

    // The longest "PATH" value the import takes for a lyric file's name (a
    // path of the system's longest, 4096 bytes); a longer one names none.
    static constexpr int kMaxLyricPathCharacters = 4096;
};
