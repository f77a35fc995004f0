#include "reader/ReaderHandlers.h"

#include "reader/DecodeHandler.h"
#include "reader/ImportHandler.h"
#include "reader/PacketIndexHandler.h"
#include "reader/RequestPath.h"

#include "core/ReaderPool.h"
#include "engine/quarrio/MediaInfoMessage.h"
#include "engine/quarrio/MediaReading.h"

#include <cstring>

namespace reader {

namespace {

// The most a "read" question asks for (libavformat reads 32 KiB pieces).
constexpr int kMostBytesAsked = 1 << 20;

} // namespace

Message probe(const Message &request, Channel &)
{
    std::string path;
    if (!requestPath(request, &path))
        return quarrio::MediaInfoMessage::toMessage(quarrio::MediaInfo());
    return quarrio::MediaInfoMessage::toMessage(quarrio::MediaReading::readFile(path));
}

Message probeStream(const Message &request, Channel &channel)
{
    bool broken = false;
    bool sizeKnown = false;
    std::int64_t size = -1;
    const auto sourceSize = [&]() -> std::int64_t {
        if (sizeKnown || broken)
            return size;
        Message reply;
        if (!channel.ask(Message("size"), &reply)) {
            broken = true;
            return -1;
        }
        sizeKnown = true;
        size = reply.kind() == "size" ? reply.getInt("size", -1) : -1;
        return size;
    };
    const auto readAt = [&](std::int64_t position, std::uint8_t *buffer, int wanted) -> int {
        if (broken || position < 0 || wanted <= 0)
            return -1;
        Message question("read");
        question.setInt("at", position);
        question.setInt("size", wanted < kMostBytesAsked ? wanted : kMostBytesAsked);
        Message reply;
        if (!channel.ask(question, &reply)) {
            broken = true;
            return -1;
        }
        if (reply.kind() != "bytes")
            return -1;
        const std::string data = reply.get("data");
        if (data.size() > std::size_t(wanted))
            return -1;
        if (!data.empty())
            std::memcpy(buffer, data.data(), data.size());
        return int(data.size());
    };
    return quarrio::MediaInfoMessage::toMessage(
        quarrio::MediaReading::readSource(readAt, sourceSize, request.get("name")));
}

std::map<std::string, Handler> handlers()
{
    return {
        // Answered at once: the application measures a reader that has
        // started and done nothing yet.
        {ReaderPool::kReadyRequest, [](const Message &, Channel &) { return Message(ReaderPool::kReadyRequest); }},
        {"probe", &probe},
        {"probe-stream", &probeStream},
        {"import", &readForImport},
        // Where the demuxer finds a song's audio packets, read from its index.
        {"packet-index", &readPacketIndex},
        // The player's decoding of a song into PCM, paced by the player.
        {"decode", &decodeSong},
    };
}

} // namespace reader
