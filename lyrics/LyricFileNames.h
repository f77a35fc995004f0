#pragma once

#include <QString>

// How lyric files are named, for every part that writes one: the tag writer
// beside an audio file and the lyrics downloads of the search and the editor.

// The extension (without its point) of a lyric file in the lyric format
// `format` ("Lrc", "Txt" or "Srt", in any letter case): "lrc", "txt" or
// "srt". The format setting shares its key with the download client's media
// format ("mp3", "mp4"); such a value must never name a media file holding
// text, so everything but the three lyric formats counts as "lrc".
QString lyricExtension(const QString &format);
