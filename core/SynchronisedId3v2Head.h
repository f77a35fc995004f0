#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The ID3v2 tag at the start of a song as libavformat is to read it, where
// it is stored unsynchronised: a tagger that unsynchronises puts a zero byte
// behind every 0xFF that a byte of 0xE0 or more (or a zero byte) follows,
// so a UTF-16 text's byte order mark FF FE is stored FF 00 FE. libavformat
// undoes that frame by frame, taking a frame's stated size of stored bytes;
// in an ID3v2.2 or 2.3 tag the sizes count the bytes before
// unsynchronisation, so after the first frame that held a false sync every
// later frame is looked for in the wrong place (a title is read, the artist
// and album are not). TagLib, which writes the tags, reads them whole.
//
// Here such a tag is made again without unsynchronisation, as TagLib reads
// it: an ID3v2.2 or 2.3 tag's body undone as a whole; the frames of an
// ID3v2.4 tag where TagLib finds them, each undone where the tag or the
// frame says so and its size written again (synchsafe), its extended
// header left out. The tag made takes the bytes the stored tag took, padded
// with zero bytes, so the audio behind it, the file's size and every
// position in the file stay as they are; the tags behind it are read as
// they are. A tag without unsynchronisation is read as it is. Plain C++,
// for any reader of songs.
class SynchronisedId3v2Head
{
public:
    // Reads up to `size` bytes at `position` into `buffer`: how many it
    // read, 0 at the end, a negative number on failure.
    using ReadAt = std::function<int(std::int64_t position, std::uint8_t *buffer, int size)>;

    // The bytes to read in place of the first ones of a file of `fileSize`
    // bytes (read through `readAt`): the ID3v2 tag at its start made again,
    // where it is stored unsynchronised. Empty where the file reads as it
    // is: no such tag, a tag that does not fit the file, or one larger than
    // kLargestHead.
    static std::vector<std::uint8_t> of(const ReadAt &readAt, std::int64_t fileSize);

    // Undoes unsynchronisation, as TagLib reads it: the `size` bytes at
    // `data` written to `out` (room for `size` bytes), every 0xFF 0x00 as
    // 0xFF. Returns how many bytes were written.
    static std::size_t resynchronise(const std::uint8_t *data, std::size_t size, std::uint8_t *out);

    // The largest tag made again: far above a podcast's tag of hundreds of
    // chapters with pictures, within what a reader holds twice.
    static constexpr std::int64_t kLargestHead = 64 * 1024 * 1024;
};
