// Any bytes as what a reader process sends (or the application sends a
// reader): read as one payload, a message re-encodes to exactly the same
// bytes and reads back equal, and a probe's answer read from it survives
// the way back; read as a stream, the messages and the break are the same
// whether the bytes come at once or in pieces of any size.
#include "core/MessageReader.h"
#include "core/ReaderMessage.h"
#include "engine/quarrio/MediaInfoMessage.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

bool same(const reader::Message &a, const reader::Message &b)
{
    return a.kind() == b.kind() && a.fields() == b.fields();
}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Every message re-encodes and reads back equal.
void roundTrip(const reader::Message &message)
{
    std::string wire;
    check(reader::encode(message, &wire));
    check(wire.size() >= 4);
    std::uint32_t length = 0;
    check(reader::payloadLength(reinterpret_cast<const unsigned char *>(wire.data()), &length));
    check(length == wire.size() - 4 && length == message.payloadSize());
    reader::Message again;
    check(reader::decode(wire.data() + 4, wire.size() - 4, &again));
    check(same(again, message));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);

    reader::Message message;
    if (reader::decode(bytes, size, &message)) {
        std::string wire;
        check(reader::encode(message, &wire));
        check(wire.size() == size + 4 && wire.compare(4, size, bytes, size) == 0);
        roundTrip(message);
        for (const auto &field : message.fields())
            message.getInt(field.first);
        // As the download library reads a probe's answer: what it takes
        // survives the way back unchanged.
        quarrio::MediaInfo info;
        message.setKind(quarrio::MediaInfoMessage::kKind);
        if (quarrio::MediaInfoMessage::fromMessage(message, &info)) {
            quarrio::MediaInfo again;
            check(quarrio::MediaInfoMessage::fromMessage(quarrio::MediaInfoMessage::toMessage(info), &again));
            check(again.ok == info.ok && again.duration == info.duration && again.bitRate == info.bitRate
                  && again.height == info.height && again.hasAudio == info.hasAudio
                  && again.hasVideo == info.hasVideo && again.formatName == info.formatName
                  && again.tags == info.tags);
        }
    }

    reader::MessageReader whole;
    whole.feed(bytes, size);
    reader::MessageReader pieces;
    std::size_t at = 0;
    std::size_t step = size > 0 ? std::size_t(data[0] % 7) + 1 : 1;
    while (at < size) {
        const std::size_t n = std::min(size - at, step);
        const bool fed = pieces.feed(bytes + at, n);
        check(fed == !pieces.broken());
        at += n;
        step = step * 5 % 13 + 1;
    }
    check(whole.broken() == pieces.broken());
    check(whole.ready() == pieces.ready());
    check(whole.broken() || whole.midMessage() == pieces.midMessage());
    reader::Message a;
    reader::Message b;
    while (whole.take(&a)) {
        check(pieces.take(&b));
        check(same(a, b));
        roundTrip(a);
    }
    check(!pieces.take(&b));
    return 0;
}
