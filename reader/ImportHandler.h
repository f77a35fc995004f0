#pragma once

#include "reader/ReaderChannel.h"

namespace reader {

// The import's reading of one song (lyrics/SongReading.h): its tags, length
// and cover, or whether it is a song at all.
Message readForImport(const Message &request, Channel &channel);

} // namespace reader
