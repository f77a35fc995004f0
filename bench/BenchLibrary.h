#pragma once

#include <QString>

// The statement the library benchmarks fill the library table with: one
// finished MP3 song a row, bound with insert_time, title, sourceUrl,
// locationId and relativepath in that order.
inline QString benchLibraryInsert()
{
    return QStringLiteral(
        "INSERT INTO library(insert_time, title, filesize, downloadUrl, sourceUrl, format, medialocation, "
        "locationId, duration, createtm, relativepath, state, quality, show_snapshot, meta, playlist_head) "
        "VALUES(?, ?, 4000000, '', ?, 'mp3', 1, ?, '03:21', '2024/05/01 10:00', ?, 3, 320, 0, '{}', '')");
}
