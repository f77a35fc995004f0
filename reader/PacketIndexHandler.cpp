#include "reader/PacketIndexHandler.h"

#include "lyrics/PacketIndex.h"

namespace reader {

Message readPacketIndex(const Message &request, Channel &)
{
    return packet_index::answer(request);
}

} // namespace reader
