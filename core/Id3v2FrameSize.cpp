/*
 * Settles the body size of an ID3v2.4 frame from its raw header bytes. v24StatedSize takes the
 * synchsafe sum first and trades it for the plain big-endian number only if a frame id follows the
 * frame at the plain size and none at the synchsafe one.
 */
#include "core/Id3v2FrameSize.h"

namespace {

constexpr int kFrameHeaderSize = 10;

// Whether the four bytes at `offset` of the `size` bytes at `span` are a
// frame id.
bool validIdAt(const std::uint8_t *span, std::int64_t size, std::int64_t offset)
{
    // `size` is signed, so a span under four bytes gives a negative bound and is refused.
    if (offset < 0 || offset > size - 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!Id3v2FrameSize::isIdByte(span[offset + i]))
            return false;
    }
    return true;
}

} // namespace

bool Id3v2FrameSize::isIdByte(std::uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::uint32_t Id3v2FrameSize::synchSafeAsTagLib(const std::uint8_t *bytes, int length)
{
    std::uint32_t sum = 0;
    for (int i = 0; i < length; ++i) {
        if (bytes[i] & 0x80) {
            std::uint32_t plain = 0;
            for (int j = 0; j < 4; ++j)
                plain = (plain << 8) | (j < length ? bytes[j] : 0u);
            return plain;
        }
        sum |= std::uint32_t(bytes[i] & 0x7f) << ((length - 1 - i) * 7);
    }
    return sum;
}

std::uint32_t Id3v2FrameSize::v24StatedSize(const std::uint8_t *frame, std::int64_t size)
{
    // Up to 127 both readings agree; bytes 00 00 01 00 give 128 synchsafe but 256 plain.
    std::uint32_t stated = synchSafeAsTagLib(frame + 4, 4);
    // TagLib's sums are 32-bit.
    if (stated > 127 && !validIdAt(frame, size, std::uint32_t(stated + kFrameHeaderSize))) {
        const std::uint32_t plain = std::uint32_t(frame[4]) << 24 | std::uint32_t(frame[5]) << 16
            | std::uint32_t(frame[6]) << 8 | frame[7];
        if (validIdAt(frame, size, std::uint32_t(plain + kFrameHeaderSize)))
            stated = plain;
    }
    return stated;
}
