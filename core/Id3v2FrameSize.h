#pragma once

#include <cstdint>

// An ID3v2 frame's id and size as TagLib reads them, for the readers that
// must find the frames TagLib finds. Plain C++, for any reader of songs.
class Id3v2FrameSize
{
public:
    // A byte a frame id may hold: A-Z or 0-9.
    static bool isIdByte(std::uint8_t c);

    // A size as TagLib reads a synchsafe one from `length` bytes (at most
    // four): a byte with its high bit set makes it a plain number (the
    // bytes there are, zero bytes behind them).
    static std::uint32_t synchSafeAsTagLib(const std::uint8_t *bytes, int length);

    // The body size an ID3v2.4 frame states, as TagLib weighs its two
    // readings: synchsafe, or plain where only that one meets a frame id
    // behind the frame (iTunes wrote ID3v2.3 sizes into ID3v2.4 frames).
    // `frame` holds `size` bytes, the frame's header first and everything
    // behind it in its tag or chapter after; `size` is at least a header's
    // 10 bytes.
    static std::uint32_t v24StatedSize(const std::uint8_t *frame, std::int64_t size);
};
