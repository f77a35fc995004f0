#pragma once

#include "reader/ReaderChannel.h"

namespace reader {

// Where the demuxer finds a song's audio packets (lyrics/PacketIndex.h),
// read from its index without reading a packet.
Message readPacketIndex(const Message &request, Channel &channel);

} // namespace reader
