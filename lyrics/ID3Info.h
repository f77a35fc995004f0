#pragma once

#include <QMetaType>
#include <QString>

// Match state of one audio file of the lyrics workspace.
enum ID3_MATCHSA_STATE : int {
    StateHandled = 0,  // its "PATH" tag names an existing lyric file, or the song holds a lyrics
                       // frame of its own; never queued
    StateMatched = 1,  // lyrics found, or saved from the editor
    StateWritten = 2,  // tags and lyrics written into the file after a match
    StateMatching = 3, // a match of this file is running
    StateMissing = 4,  // no lyrics yet (a newly imported file)
    StateFailed = 5,   // the match failed or found nothing; a retry is offered
};

// Result of the last lyrics match of a file (`ID3Info::result`).
enum ID3_MATCH_RESULT : int {
    ResultNone = 0,    // no match has reported yet
    ResultFailed = 1,  // request failed, answer unusable, or no candidate had lyrics
    ResultNoMatch = 2, // the lyrics server answered with an empty song list
    ResultFound = 3,   // lyrics were found
};

// What the workspace does when the current write or match of a file reports
// back (`ID3Info::searchKind`).
enum ID3_SEARCH_KIND : int {
    SearchKindNone = -1,        // nothing pending
    SearchKindMatchAfterWrite = 0, // match as soon as the edited tags are written
    SearchKindEditorSave = 1,   // the user saved from the editor
    SearchKindSingleMatch = 3,  // a single-file match started by the user
};

// Where a write kept the record's lyrics, as the write reports it
// (ID3DataManage::sWriteID3Finish): flags. A write that was to keep lyrics
// and reports none of the first three kept them in no place (the settings
// keep them in none for this song).
enum ID3_LYRICS_KEPT : int {
    LyricsKeptNowhere = 0,
    LyricsKeptInFile = 1,     // in the lyric file beside the song
    LyricsKeptInSong = 2,     // in the song's lyrics frame (MP3 "USLT", FLAC "LYRICS")
    LyricsNotWritten = 4,     // the write was to keep none: it set the tags alone (a match
                              // follows it), or the record holds no lyrics
    LyricsFrameInSong = 8,    // the song holds a lyrics frame that can keep these lyrics: an
                              // MP3 or FLAC song, lyrics a new import reads whole
};

// Whether a successful write that reported `kept` (ID3_LYRICS_KEPT; -1 when
// not known) kept the lyrics it was to keep in no place.
inline bool lyricsKeptNowhere(int kept)
{
    return kept >= 0 && (kept & (LyricsKeptInFile | LyricsKeptInSong | LyricsNotWritten)) == 0;
}

// The record of one local audio file in the lyrics workspace. A plain value
// type: workers take their own copy, the match store owns the original and
// finds it again by `id`.
class ID3Info
{
public:
    int order = 0;        // position in the file table, counted from 1
    int id = -1;          // key in the match store, unique within the run
    int searchKind = SearchKindNone;
    QString path;         // full path of the audio file
    QString cover;        // remote cover URL (tag-metadata search)
    QString localCover;   // cover snapshot taken at import; the cover the writer embeds
    QString title;        // title tag, or the file name without its suffix
    QString artist;
    QString importedArtist;
    QString album;
    QString genre;
    QString date;
    QString trackMin;     // track number (before "/")
    QString trackMax;     // track total (after "/")
    QString duration;     // "hh:mm:ss"
    QString label;
    QString isrc;
    QString barcode;
    QString discNumber;
    QString country;
    QString catalogAlbumId;
    QString importedTags; // indented JSON of the tags as imported
    int result = ResultNone;
    ID3_MATCHSA_STATE state = StateMissing;
    int source = -1;      // tag-metadata source: 0 Spotify, 1 MusicBrainz, 2 Discogs
    QString lyricsPath;   // lyric file written for this audio file ("PATH" tag)
    // The lyrics the import found are the song's own lyrics frame's (MP3
    // "USLT", FLAC "LYRICS"): no lyric file of the song holds them.
    bool lyricsInSong = false;
    QString plainLyrics;
    QString syncedLyrics; // LRC form
    QString srtLyrics;    // SubRip form
    // Where its last write that reported kept its lyrics (ID3_LYRICS_KEPT);
    // -1 before any, and after a write or match that failed.
    int lyricsKept = -1;
    bool titleFromTag = true;
    bool retryFlag = false;

    // Whether the song has its lyrics: a lyric file written for it, or a
    // lyrics frame of its own that the import read. Auto Match leaves such
    // a song alone.
    bool hasLyrics() const { return !lyricsPath.isEmpty() || lyricsInSong; }
};

Q_DECLARE_METATYPE(ID3Info *)

// Registers `ID3Info*` for queued signals; safe to call more than once.
void registerID3InfoMetaType();
