#pragma once

#include <QString>

class ID3Info;

// What a record's lyrics are in each form they are written or shown in.
// A record holds one text of lyrics: LRC (`syncedLyrics`, with the lines
// without stamps in `plainLyrics`), plain lines (`plainLyrics` alone) or
// SubRip cues (`srtLyrics` alone); every form is made from that one text,
// so the lyric file, the song's lyrics frame and the editor never read
// different lyrics. Pure functions, safe on any thread.

enum class LyricsForm {
    LrcFile,  // a ".lrc" file: the LRC text; SubRip cues as LRC; else the lines
    TxtFile,  // a ".txt" file: the LRC text, stamps kept; the lines of SubRip cues; else the lines
    SrtFile,  // a ".srt" file: the SubRip cues, or cues made from the LRC text; nothing for lyrics without times
    Lines,    // the sung lines without any times, as the editor shows them
    Editable, // the text as it is held, as the editor offers it to edit
};

// The record's lyrics in `form`; empty when it holds none, or none that
// form can carry (plain lines as SubRip, an LRC text too large to convert).
QString recordLyrics(const ID3Info &record, LyricsForm form);

// The form a lyric file of this name is written in, by its extension:
// ".lrc" and ".txt" (in any letter case) as named, any other as SubRip.
LyricsForm lyricFileForm(const QString &lyricPath);

// Makes the record hold the text the user edited, in the form the text has:
// SubRip cues alone, or the text as LRC with its lines without stamps.
// Lyrics held in another form go: they are what the edit replaced.
void storeEditedLyrics(ID3Info &record, const QString &text);
