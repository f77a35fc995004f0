#include "reader/ImportHandler.h"

#include "lyrics/SongReading.h"

namespace reader {

Message readForImport(const Message &request, Channel &)
{
    return song_reading::answer(request);
}

} // namespace reader
