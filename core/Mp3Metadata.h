#pragma once

#include <QString>

// Writes title, artist, album, track number and a cover picture into a
// downloaded MP3 file by running the ffmpeg executable (see tool_path()).
// ffmpeg writes a new file into the cache folder; only when it succeeds does
// that file take the place of `filePath`, through a temporary file beside it
// that replaces it in one rename once it is complete. `filePath` is therefore
// never missing or half-written, and on any failure it stays as it was.
//
// `coverUrl` is the item's thumbnail link: its cached thumbnail is used, or
// the picture is fetched when the cache has none; a cover that cannot be had
// (or that OutsidePicture refuses) means a run without a cover. The picture
// is decoded on the shared picture thread. Empty values add no tag. `flag`
// does not change the run.
//
// Returns 0 when the tagged file is in place, -1 otherwise (the file is then
// as it was). Blocks the calling thread in local event loops (picture fetch,
// then ffmpeg, which is killed after its time limit, see run_ffmpeg()); events go
// on being processed meanwhile.
int set_mp3_metadata(const QString &filePath, const QString &coverUrl, const QString &title,
                     const QString &artist, const QString &album, const QString &track, bool flag);
