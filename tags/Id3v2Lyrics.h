#pragma once

#include <QString>

class QIODevice;

// The text of the first unsynchronised lyrics frame ("USLT", of any
// description and language) in the ID3v2 tags at the head of the file open
// in `file`, as TagLib reads the frame. False where there is none, where
// that frame cannot be read, or where the tags cannot be read whole
// (Id3v2TagBytes::read). ID3v2.2 lyrics frames ("ULT") count for nothing:
// libavformat reads none. Any thread.
bool firstUnsyncedLyrics(QIODevice &file, QString *text);
