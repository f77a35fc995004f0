#pragma once

#include <QString>

// The three text forms lyrics travel in: plain lines, LRC (lines led by time
// stamps such as [01:02.50]) and SubRip cues. Pure functions, safe on any
// thread.

// True when the text holds at least two SubRip cue headers (a number line
// followed by a "00:00:01,000 --> 00:00:03,500" time line).
bool isSrtLyrics(const QString &text);

// True when the text holds at least one LRC time stamp anywhere.
bool isSyncedLyrics(const QString &text);

// The text with one leading [mm:ss.xx] stamp removed from each line and every
// line trimmed; the number of lines stays the same.
QString removeLrcTimestamp(const QString &text);

// The lines of LRC text without any of its stamps [mm:ss], [mm:ss.xx] or
// [mm:ss.xxx], wherever they stand, the whole trimmed: the plain lines a
// record keeps beside its LRC text.
QString withoutLrcStamps(const QString &text);

// The text lines of SubRip cues, one a line, without the cue numbers, the
// time lines and the blank lines between cues.
QString removeSrtTiming(const QString &text);

// SubRip text made from the timed lines of an LRC text, sorted by time; each
// cue ends where the next later one starts, else 4000 ms after its start.
// A line led by several stamps ("[00:12.00][01:15.30]Chorus") gives a cue at
// each; the word stamps of enhanced LRC ("<00:12.50>") leave the text. A
// stamp whose fields have more digits than a time has is no time: its line
// is dropped, as are lines without a stamp or text (tag lines such as
// "[ar:...]" and "[offset:...]", which is not applied). Empty when the text
// has no usable timed line.
//
// The SubRip text stays small whatever the LRC: a line gives cues for its
// first kMaxStampsPerLine stamps only (the others leave its text all the
// same), and a text whose cues would pass kMaxSrtLength characters is not
// converted at all: the result is empty and *ok (when given) false, which
// the caller takes as lyrics it cannot use. *ok is true otherwise.
QString convertSyncedLrcToSrt(const QString &lrc, bool *ok = nullptr);

// LRC text made from SubRip cues: each text line of a cue led by the cue's
// start as a stamp "[mm:ss.xx]" (minutes of two digits or more, rounded to
// the nearest hundredth), in the cues' order; lines outside any cue are kept without a stamp,
// and blank lines, cue numbers and time lines leave. Empty when the text
// has no line to keep. The result is at most about six times the text.
QString convertSrtToSyncedLrc(const QString &srt);

inline constexpr int kMaxStampsPerLine = 100;
inline constexpr int kMaxSrtLength = 4 * 1024 * 1024;
