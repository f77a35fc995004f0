#pragma once

#include "data/WrittenLyricFile.h"

#include <QByteArray>
#include <QString>

// Which lyric files beside a song are the application's own to write again:
// the files the tag writer wrote for the song (each write is recorded in the
// database, so the answer holds across runs) that still hold the bytes it
// wrote, or are gone. A file changed since, by hand or by another program,
// or put in its place (a link, a folder), is the user's from then on, and so
// is every file the application never wrote. Songs are named by their path
// as imported: a song moved or renamed starts afresh, without files of its
// own. Any thread; each runs its statements on its own connection.
class OwnLyricFiles
{
public:
    OwnLyricFiles() = delete;

    // The lyric file a write of the song at `songPath` uses (see
    // lyricFileForWrite), where `wanted` is the name the song gives its lyric
    // file and `recorded` the file the song's record names. The recorded
    // file counts as the application's own, as it always has, unless the
    // records show that it no longer holds what was written there, or that
    // it is another song's (anotherSongs).
    static QString fileForWrite(const QString &songPath, const QString &wanted, const QString &recorded);

    // Whether the file at `lyricPath` is the lyric file of another song than
    // the one at `songPath` (two songs of one name beside each other, "a.mp3"
    // and "a.flac", give their lyric files one name): written for another
    // song that is still there, and holding what was written for it, or
    // never written for this one. Neither read as this song's lyrics nor
    // written again for it. A file the records know nothing of is nobody's
    // (a song's "PATH" tag from an earlier version, or another home's).
    static bool anotherSongs(const QString &songPath, const QString &lyricPath);

    // After a write of the song: the file at `lyricPath` holds `content`,
    // which the application wrote. False (logged) when it could not be
    // recorded; the file then counts as the user's.
    static bool remember(const QString &songPath, const QString &lyricPath, const QByteArray &content);

    // Whether the file holds exactly what was written, or is gone. Reads at
    // most the recorded size (and one byte) of a regular file.
    static bool stillAsWritten(const WrittenLyricFile &file);
};
