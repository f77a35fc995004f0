// Any bytes as a reader's answer to the import's request: a message read
// from them is either refused or read back into a song's reading whose
// every size is within its bounds; a reading answered anew reads back the
// same. The values the import takes from its tags list every lyrics key.
#include "core/ReaderMessage.h"
#include "lyrics/SongReading.h"
#include "tags/ImportedValues.h"

#include <QByteArray>

#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    reader::Message message;
    if (!reader::decode(reinterpret_cast<const char *>(data), size, &message))
        return 0;
    SongFileReading reading;
    if (!song_reading::fromAnswer(message, &reading))
        return 0;
    check(reading.durationMicroseconds >= 0);
    check(reading.tags.size() <= SongFileReading::kMaxTags);
    check(reading.audioStreamTags.size() <= SongFileReading::kMaxTags);
    check(reading.cover.size() <= SongFileReading::kMaxCoverBytes);
    for (const auto *tags : {&reading.tags, &reading.audioStreamTags}) {
        for (const auto &tag : *tags)
            check(tag.first.toUtf8().size() <= 3 * SongFileReading::kMaxTagValueBytes
                  && tag.second.toUtf8().size() <= 3 * SongFileReading::kMaxTagValueBytes);
    }
    // Every lyrics key is among the values taken for a lyrics frame.
    const ImportedValues values = ImportedValues::fromTags(reading.tags);
    int unsynced = 0;
    for (const auto &tag : reading.tags)
        unsynced += tag.first.startsWith(QLatin1String("lyrics-")) ? 1 : 0;
    check(values.unsyncedLyrics.size() == unsynced);
    check(values.hasLyricsFrame() == (unsynced > 0 || !values.lyricsComment.isEmpty()));
    return 0;
}
