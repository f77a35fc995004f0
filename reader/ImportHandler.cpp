/*
 * Answers an import request through song_reading::answer, but first refuses a path holding a zero
 * byte, so that no song is opened for it.
 */
#include "reader/ImportHandler.h"

#include "lyrics/SongReading.h"
#include "reader/RequestPath.h"

namespace reader {

Message readForImport(const Message &request, Channel &)
{
    std::string path;
    if (!requestPath(request, &path)) {
        Message refused("error");
        refused.set("why", "the song's name holds a zero byte");
        return refused;
    }
    return song_reading::answer(request);
}

} // namespace reader
