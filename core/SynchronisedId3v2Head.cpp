#include "core/SynchronisedId3v2Head.h"

#include "core/Id3v2FrameSize.h"

#include <algorithm>
#include <cstring>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kHeaderSize = 10;
constexpr std::uint8_t kUnsynchronised = 0x80; // of a tag's flags
constexpr std::uint8_t kExtendedHeader = 0x40;
constexpr std::uint8_t kFooter = 0x10;
constexpr std::uint8_t kUnsynchronisedFrame = 0x02; // of an ID3v2.4 frame's second byte of flags
constexpr std::uint8_t kLengthIndicator = 0x01;

// Reads `size` bytes at `position` whole into `buffer`; false where they
// cannot be read.
bool readWhole(const SynchronisedId3v2Head::ReadAt &readAt, std::int64_t position, std::uint8_t *buffer,
               std::int64_t size)
{
    for (std::int64_t done = 0; done < size;) {
        const int asked = int(std::min<std::int64_t>(size - done, 1 << 20));
        const int got = readAt(position + done, buffer + done, asked);
        if (got <= 0 || got > asked)
            return false;
        done += got;
    }
    return true;
}

void appendSynchSafe(Bytes *out, std::uint32_t value)
{
    for (int shift = 21; shift >= 0; shift -= 7)
        out->push_back(std::uint8_t((value >> shift) & 0x7f));
}

// `size` bytes from `data` with unsynchronisation undone, appended to
// `out`.
void appendResynchronised(Bytes *out, const std::uint8_t *data, std::size_t size)
{
    const std::size_t at = out->size();
    out->resize(at + size);
    out->resize(at + SynchronisedId3v2Head::resynchronise(data, size, out->data() + at));
}

// The body size of the ID3v2.4 frame TagLib's frame factory builds from the
// start of the `size` bytes at `span` (what is left of its tag), or 0 where
// it builds none there.
std::uint32_t frameSizeAt(const std::uint8_t *span, std::int64_t size)
{
    if (size < kHeaderSize)
        return 0;
    const std::uint32_t frameSize = Id3v2FrameSize::v24StatedSize(span, size);
    const bool lengthIndicator = span[9] & kLengthIndicator;
    if (frameSize <= (lengthIndicator ? 4u : 0u) || std::int64_t(frameSize) > size)
        return 0;
    for (int i = 0; i < 4; ++i) {
        if (!Id3v2FrameSize::isIdByte(span[i]))
            return 0;
    }
    return frameSize;
}

// The ID3v2.4 tag `tag` (`length` bytes, its header first, its footer
// last where it has one) made again as TagLib reads it: the frames it
// builds, each with unsynchronisation undone where the tag or the frame
// says so, then zero bytes up to where the stored body ended. False, and
// nothing made, where neither the tag nor a frame TagLib reads is
// unsynchronised.
bool madeId3v24(const std::uint8_t *tag, std::int64_t length, Bytes *out)
{
    const std::uint8_t flags = tag[5];
    const std::uint8_t *body = tag + kHeaderSize;
    const std::int64_t bodySize = length - kHeaderSize - ((flags & kFooter) ? kHeaderSize : 0);
    const bool tagUnsynchronised = flags & kUnsynchronised;

    // Where TagLib reads frames: behind an extended header that fits the
    // body, up to the body's size less the extended header's and the
    // footer's (TagLib's 32-bit numbers: a length shorter than a frame
    // header leaves no bound but the frames it finds).
    std::uint32_t first = 0;
    std::uint32_t frameLength = std::uint32_t(bodySize);
    if (flags & kExtendedHeader) {
        const std::uint32_t extended =
            Id3v2FrameSize::synchSafeAsTagLib(body, int(std::min<std::int64_t>(bodySize, 4)));
        if (extended <= bodySize) {
            first = extended;
            frameLength -= extended;
        }
    }
    if ((flags & kFooter) && frameLength >= std::uint32_t(kHeaderSize))
        frameLength -= kHeaderSize;
    const std::uint32_t limit = frameLength - kHeaderSize;
    struct Frame
    {
        std::int64_t at;
        std::uint32_t size;
    };
    std::vector<Frame> frames;
    bool unsynchronised = tagUnsynchronised;
    for (std::int64_t position = first; position < limit;) {
        if (position >= bodySize || body[position] == 0)
            break;
        const std::uint32_t size = frameSizeAt(body + position, bodySize - position);
        if (size == 0)
            break;
        frames.push_back({position, size});
        unsynchronised = unsynchronised || (body[position + 9] & kUnsynchronisedFrame);
        position += kHeaderSize + std::int64_t(size);
    }
    if (!unsynchronised)
        return false;

    const std::size_t start = out->size();
    out->insert(out->end(), tag, tag + kHeaderSize);
    (*out)[start + 5] = std::uint8_t(flags & ~(kUnsynchronised | kExtendedHeader));
    for (const Frame &frame : frames) {
        const std::uint8_t *header = body + frame.at;
        // TagLib takes the frame's stated size of bytes as far as there
        // are any: a size may reach up to a header's length past the body.
        const std::size_t stored =
            std::size_t(std::min<std::int64_t>(frame.size, bodySize - frame.at - kHeaderSize));
        const std::uint8_t *storedBody = header + kHeaderSize;
        const std::size_t frameAt = out->size();
        out->insert(out->end(), header, header + kHeaderSize);
        std::uint8_t frameFlags = header[9];
        if (tagUnsynchronised || (frameFlags & kUnsynchronisedFrame)) {
            appendResynchronised(out, storedBody, stored);
            frameFlags &= std::uint8_t(~kUnsynchronisedFrame);
            // A frame stating its length must hold more than that: where
            // undone it would not (its length's own bytes held a false
            // sync), it stays unsynchronised by its own flag.
            if (out->size() - frameAt - kHeaderSize <= ((frameFlags & kLengthIndicator) ? 4u : 0u)) {
                out->resize(frameAt + kHeaderSize);
                out->insert(out->end(), storedBody, storedBody + stored);
                frameFlags |= kUnsynchronisedFrame;
            }
        } else {
            out->insert(out->end(), storedBody, storedBody + stored);
        }
        Bytes size;
        appendSynchSafe(&size, std::uint32_t(out->size() - frameAt - kHeaderSize));
        std::copy(size.begin(), size.end(), out->begin() + std::ptrdiff_t(frameAt + 4));
        (*out)[frameAt + 9] = frameFlags;
    }
    // Frames only shrink, and the extended header is left out: the padding
    // fills the rest of the stored body; the footer stays as stored.
    out->resize(start + kHeaderSize + std::size_t(bodySize), 0);
    out->insert(out->end(), tag + kHeaderSize + bodySize, tag + length);
    return true;
}

// The ID3v2.2 or 2.3 tag `tag` (`length` bytes, its header first) made
// again without the unsynchronisation of its whole body, which TagLib
// undoes before it reads anything: the body undone, then zero bytes up to
// where the stored body ended. False, and nothing made, where the tag is
// not unsynchronised.
bool madeId3v22Or23(const std::uint8_t *tag, std::int64_t length, Bytes *out)
{
    if (!(tag[5] & kUnsynchronised))
        return false;
    const std::size_t start = out->size();
    out->insert(out->end(), tag, tag + kHeaderSize);
    (*out)[start + 5] = std::uint8_t(tag[5] & ~kUnsynchronised);
    appendResynchronised(out, tag + kHeaderSize, std::size_t(length - kHeaderSize));
    out->resize(start + std::size_t(length), 0);
    return true;
}

} // namespace

std::vector<std::uint8_t> SynchronisedId3v2Head::of(const ReadAt &readAt, std::int64_t fileSize)
{
    // A tag header as libavformat takes one: its size synchsafe.
    std::uint8_t header[kHeaderSize];
    if (fileSize < kHeaderSize || !readWhole(readAt, 0, header, kHeaderSize))
        return {};
    if (std::memcmp(header, "ID3", 3) != 0 || header[3] == 0xff || header[4] == 0xff
        || ((header[6] | header[7] | header[8] | header[9]) & 0x80))
        return {};
    const int major = header[3];
    if (major < 2 || major > 4 || (major != 4 && !(header[5] & kUnsynchronised)))
        return {};
    const std::int64_t bodySize = std::int64_t(header[6]) << 21 | std::int64_t(header[7]) << 14
        | std::int64_t(header[8]) << 7 | header[9];
    // An ID3v2.4 footer is made again with the tag; where another version's
    // tag says it has one, it is not, and is read as it is.
    const std::int64_t length = kHeaderSize + bodySize + (major == 4 && (header[5] & kFooter) ? kHeaderSize : 0);
    if (length > fileSize || length > kLargestHead)
        return {};
    Bytes tag(static_cast<std::size_t>(length));
    if (!readWhole(readAt, 0, tag.data(), length))
        return {};
    Bytes made;
    made.reserve(tag.size());
    const bool madeAgain =
        major == 4 ? madeId3v24(tag.data(), length, &made) : madeId3v22Or23(tag.data(), length, &made);
    return madeAgain ? made : Bytes();
}

std::size_t SynchronisedId3v2Head::resynchronise(const std::uint8_t *data, std::size_t size, std::uint8_t *out)
{
    std::size_t at = 0;
    std::size_t written = 0;
    while (at < size) {
        const void *ff = std::memchr(data + at, 0xff, size - at);
        const std::size_t run = ff ? std::size_t(static_cast<const std::uint8_t *>(ff) - data) + 1 - at : size - at;
        std::memcpy(out + written, data + at, run);
        written += run;
        at += run;
        if (ff && at < size && data[at] == 0)
            ++at;
    }
    return written;
}
