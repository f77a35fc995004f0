#pragma once

#include "core/ReaderMessage.h"
#include "engine/quarrio/MediaProbe.h"

#include <cstddef>

namespace quarrio {

// A MediaInfo as a reader's answer (kind "media") and back. The answer is
// read as untrusted input: numbers are checked, and at most kMaxTags tags
// of at most kMaxTagBytes each are kept (far above a real file's; a longer
// value is cut, a tag past the count left out, on both sides).
class MediaInfoMessage
{
public:
    static constexpr std::size_t kMaxTags = 256;
    static constexpr std::size_t kMaxTagBytes = 64 * 1024;
    static constexpr const char *kKind = "media";

    static reader::Message toMessage(const MediaInfo &info);
    // False (and *info left alone) for an answer that is no "media" or
    // holds a field that does not read as its kind.
    static bool fromMessage(const reader::Message &message, MediaInfo *info);
};

} // namespace quarrio
