#pragma once

#include <QString>
#include <QStringList>

// How lyric files are named, for every part that writes one: the tag writer
// beside an audio file and the lyrics downloads of the search and the editor.

// The extension (without its point) of a lyric file in the lyric format
// `format` ("Lrc", "Txt" or "Srt", in any letter case): "lrc", "txt" or
// "srt". The format setting shares its key with the download client's media
// format ("mp3", "mp4"); such a value must never name a media file holding
// text, so everything but the three lyric formats counts as "lrc".
QString lyricExtension(const QString &format);

// A path in the same folder that no file has yet: `path` itself when it is
// free and no numbered sibling exists, else "folder/base(n).suffix" with n
// one above the highest number in use ("(1)" when only the plain name is
// taken). Gaps are never filled.
QString getNextAvailableFileName(const QString &path);

// The parts of that rule: the number getNextAvailableFileName gives `path`
// (0 for `path` itself), and `path` = "folder/base.suffix" with a number
// ("folder/base(n).suffix"; `path` itself for 0).
int nextAvailableFileNumber(const QString &path);
QString numberedFileName(const QString &path, int number);

// Whether `path` is `wanted` or one of its numbered names beside it
// ("folder/base(n).suffix", letter case exact).
bool isLyricFileNameOf(const QString &path, const QString &wanted);

// The lyric file a tag write uses, where `wanted` is the name the audio file
// gives it (ID3Task::lyricFilePath), `recorded` the lyric file the record
// names (from the audio file's "PATH" tag or an earlier write; may be empty)
// and `own` the lyric files the application wrote for this song that still
// hold what it wrote, or are gone (OwnLyricFiles; the one written last
// first). A file of the user's is never replaced: the lyrics go to `wanted`
// when it is one of `own`; else to `recorded` or, after it, the first of
// `own` that is `wanted` or one of its numbered names beside it (an earlier
// write's); otherwise to getNextAvailableFileName(wanted).
QString lyricFileForWrite(const QString &wanted, const QString &recorded, const QStringList &own = {});
