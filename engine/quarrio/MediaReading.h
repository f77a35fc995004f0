#pragma once

#include "engine/quarrio/MediaProbe.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quarrio {

// The libavformat reading behind MediaProbe, done in a reader process
// (reader/ReaderHandlers.cpp), never in the download library: only the
// single-file formats of core/MediaFormats.h, nothing the file names
// opened, no compressed movie inflated.
class MediaReading
{
public:
    // A local file.
    static MediaInfo readFile(const std::string &path);

    // Reads up to `size` bytes at `position` into `buffer`: how many it
    // read, 0 at the end, negative on failure.
    using ReadAt = std::function<int(std::int64_t position, std::uint8_t *buffer, int size)>;
    // Any source read at a position (a remote answer's bytes); `size` says
    // its size in bytes, negative when not known. nameHint (the link's file
    // name) helps to recognise the format.
    static MediaInfo readSource(const ReadAt &readAt, const std::function<std::int64_t()> &size,
                                const std::string &nameHint);
};

} // namespace quarrio
