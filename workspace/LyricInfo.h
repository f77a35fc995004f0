#pragma once

#include <QString>

// The lyrics of one search result as a result row hands them to the
// preview dialog.
struct LyricInfo
{
    // Lyrics without time stamps, or the "No Lyrics Available" marker.
    QString plainLyrics;
    // Lyrics with time stamps; may be empty.
    QString syncedLyrics;
    // The song's lyrics-server key; kept, not shown.
    QString songInfo;
};
