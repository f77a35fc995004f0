#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The bytes that open a compressed movie box (an MP4 "moov/cmov", the movie's
// atoms deflated): its "dcom" atom naming "zlib", then the header of its
// "cmvd" atom, whose 32-bit inflated size follows. FFmpeg's MP4 reader
// inflates such a box wherever its atom walk meets one (the top level
// included), reading these 16 bytes in a row right behind the "cmov" header,
// and sets aside the size the box states, up to 4 GiB, before it inflates
// anything. A reader that never hands it the 16 bytes in a row keeps it from
// inflating any: it stops at the first of them that differs.
//
//     <size> "dcom" "zlib" <size> "cmvd" <inflated size> <deflated bytes>
//            ^ the signature: 4 + 4 + 4 + 4 bytes
//
// Plain C++, so that the download library (no Qt) shares it.
namespace media_formats {

class CompressedMovieSignature
{
public:
    static constexpr std::size_t kSize = 16;
    // The bytes in front of a piece of a file that a signature completed
    // in the piece may begin in.
    static constexpr std::size_t kReach = kSize - 1;

    // Whether `size` bytes at `data` hold the whole signature.
    static bool foundIn(const std::uint8_t *data, std::size_t size)
    {
        return first(data, size) < size;
    }

    // Where the first whole signature in `size` bytes at `data` starts;
    // `size` when there is none.
    static std::size_t first(const std::uint8_t *data, std::size_t size)
    {
        if (size < kSize)
            return size;
        const std::size_t last = size - kSize;
        for (std::size_t at = 0; at <= last;) {
            const void *found = std::memchr(data + at, 'd', last - at + 1);
            if (!found)
                return size;
            at = std::size_t(static_cast<const std::uint8_t *>(found) - data);
            if (std::memcmp(data + at, "dcomzlib", 8) == 0 && std::memcmp(data + at + 12, "cmvd", 4) == 0)
                return at;
            ++at;
        }
        return size;
    }

    // Where the first whole signature lies in a file of `length` bytes, read
    // from start to end a block at a time (each with the kReach bytes in
    // front of it) by `readAt(offset, buffer, size)`, which answers how many
    // bytes it read: fewer than asked end the walk after them, where the
    // file ends or cannot be read further. -1 where there is none.
    template <typename ReadAt>
    static std::int64_t firstInFile(std::int64_t length, ReadAt &&readAt)
    {
        constexpr std::int64_t kBlock = 1 << 20;
        std::vector<std::uint8_t> bytes;
        for (std::int64_t at = 0; at < length; at += kBlock) {
            const std::int64_t from = std::max<std::int64_t>(0, at - std::int64_t(kReach));
            const std::int64_t size = std::min(length, at + kBlock) - from;
            bytes.resize(std::size_t(size));
            const std::int64_t got = std::clamp<std::int64_t>(readAt(from, bytes.data(), size), 0, size);
            const std::size_t found = first(bytes.data(), std::size_t(got));
            if (found < std::size_t(got))
                return from + std::int64_t(found);
            if (got != size)
                break;
        }
        return -1;
    }

    // Whether `size` bytes at `data`, which follow the `beforeSize` bytes at
    // `before` in the file, complete a signature: one that ends in them,
    // wherever it begins. Only the last kReach bytes of `before` count.
    static bool completedBy(const std::uint8_t *before, std::size_t beforeSize, const std::uint8_t *data,
                            std::size_t size)
    {
        if (foundIn(data, size))
            return true;
        // A signature that begins in front of the piece ends within its
        // first kReach bytes.
        std::uint8_t seam[2 * kReach];
        const std::size_t front = beforeSize < kReach ? beforeSize : kReach;
        const std::size_t back = size < kReach ? size : kReach;
        if (front > 0)
            std::memcpy(seam, before + (beforeSize - front), front);
        if (back > 0)
            std::memcpy(seam + front, data, back);
        return foundIn(seam, front + back);
    }
};

} // namespace media_formats
