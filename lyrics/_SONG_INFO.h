#pragma once

#include <QMetaType>
#include <QString>

// One song of a lyrics keyword search, built from a "/songs" row of the
// lyrics server (LyricsServer::songFromRow); the lyrics are filled in later by
// a "/lyrics" request. A plain value type, kept in the search page's list
// items through QVariant.
struct _SONG_INFO
{
    int id = 0;
    QString artists;       // the artist names joined with ", "
    QString fullTitle;
    QString album;
    int durationSec = 0;
    QString plainLyrics;
    QString syncedLyrics;  // LRC form
    QString songInfo = QStringLiteral("");  // the server's key for "/lyrics"
};

Q_DECLARE_METATYPE(_SONG_INFO)

// Registers `_SONG_INFO` with the meta-type system under the name
// "SONGINFO"; safe to call more than once.
void registerSongInfoMetaType();
