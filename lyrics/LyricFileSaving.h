#pragma once

#include "lyrics/LyricFileNames.h"

#include <QString>

class QFile;
class QWidget;

// Saving lyrics the user downloads as a lyric file: LRC, TXT or SRT as the
// lyric format setting asks, UTF-8 with a byte-order mark, never over a file
// that exists. GUI thread (the notes are toasts over the calling widget).

// Saves `lyrics`. With `isFullPath` false `name` is a bare file name without
// extension, placed in the lyrics folder with the extension of the format
// setting; with true it is the whole path, extension included. A name that
// is taken gets the next "(n)". LRC text is converted to SubRip cues when
// the format is SRT or the full path ends in ".srt"; plain lyrics are never
// written as ".srt" (a full path's ".srt" becomes ".lrc"), and SubRip cues
// only as ".srt" (any other extension becomes ".srt").
//
// The first save by bare name of an installation first opens the settings
// dialog on its download page (the flag is stored before it opens).
//
// Success shows "Download successfully." over `widget` (modal with
// `modalNote`) and opens the file's folder: at once after a modal note,
// 2000 ms later otherwise (a single-shot timer named "openFolderTimer", a
// child of the widget, or of the application object without one). A file
// that cannot be created or written shows the modal failure note
// "Download Failed" and leaves nothing behind. `widget` may be null.
void saveLrcFile(QString name, QString lyrics, QWidget *widget, bool isFullPath, bool modalNote);

// Writes `lrc` converted to SubRip cues, after a byte-order mark, into
// `file`, opening it for writing when it is not open yet, and closes it.
// False when the file could not be opened or written, or when the lyrics are
// too large to convert (then nothing is written).
bool saveSyncedLyricsAsSrtPath(QString &lrc, QFile &file);

// The name with each of / \ : * ? " < > | replaced by "_".
QString sanitizeForFileName(const QString &name);
