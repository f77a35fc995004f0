#pragma once

#include "core/FileHelpers.h"
#include "lyrics/SongFileReading.h"
#include "tags/AudioTagWriter.h"
#include "tags/ImportedValues.h"

#include <QString>

// What the import must read from a song once a tag write is made, and
// whether it does: every value the write set as set, every value it did not
// set as the import read it before, the cover it shows, and every other tag
// the same. A tag write is checked so on its working copy, before that takes
// the song's place: the import's own reading (lyrics/SongReading, through a
// reader) decides, not a second model of it. Any thread but the GUI thread.
class WrittenTagsCheck
{
public:
    // What the import reads from a song of which it has `reading`.
    static ImportedValues valuesOf(const SongFileReading &reading);

    // What the import reads after `changes` are made to a song it read as
    // `before` (changes.imported). `totalFields`: a saved track total goes
    // into the total field the song holds beside its track number
    // (TRACKTOTAL or TOTALTRACKS of a FLAC's comments) as well.
    static ImportedValues expected(const ImportedValues &before, const TagChanges &changes,
                                   bool totalFields = false);

    // Whether `after` is `expected`; false, with the first difference in
    // `why`. `lyricsWritten`: tags of the lyrics ("lyrics", "lyrics-eng")
    // may differ; `dateWritten`: so may WM/Year, which a WMA date write sets
    // beside the date the import reads. `mp3`: the song is an MP3, whose
    // ID3v2 year, date and time frames the write may merge into one
    // recording time (or split) as it writes the tag's version.
    static bool agrees(const ImportedValues &expected, const ImportedValues &after, bool lyricsWritten,
                       bool dateWritten, bool mp3, QString *why);

    // The check of a working copy made by writing `changes` (whose
    // `imported` must be set) into `song`, read from the song as it is
    // before the write.
    static WorkingCopyCheck of(const TagChanges &changes, const QString &song);
};
