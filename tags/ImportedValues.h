#pragma once

#include "tags/AudioContainer.h"

#include <QByteArray>
#include <QPair>
#include <QString>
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
    // The texts of the first frames of the two kinds the tag writer keeps
    // lyrics in, as read (also among `others`): an ID3v2 "USLT" frame
    // (libavformat names it "lyrics-" followed by its description and
    // language) and a FLAC comment's "LYRICS" field (any letter case).
    QString unsyncedLyrics;
    QString lyricsComment;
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

    // The song's lyrics frame in a song of `container`: the one the tag
    // writer sets there, an MP3's "USLT" frame or a FLAC's "LYRICS" comment;
    // none in other containers. No other tag stands in for it: an MP3's
    // ID3v2 "TXXX" frame described "LYRICS" (what FFmpeg makes of a FLAC's
    // comment when it converts the song) is read under that very key.
    QString lyricsIn(AudioContainer container) const;
    // Whether the tags hold a lyrics frame of either kind.
    bool hasLyricsFrame() const { return !unsyncedLyrics.isEmpty() || !lyricsComment.isEmpty(); }

    static ImportedValues fromTags(const QVector<QPair<QString, QString>> &tags);

    // The longest "PATH" value the import takes for a lyric file's name (a
    // path of the system's longest, 4096 bytes); a longer one names none.
    static constexpr int kMaxLyricPathCharacters = 4096;
};
