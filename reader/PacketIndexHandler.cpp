/*
 * Turns the demuxer's index of a song's audio streams into one binary answer: a count and a run of
 * 16-byte entries. The streams are walked in container order, and putNumber appends each field to
 * the same string. A refusal at any step returns a message of the same kind with only an "error"
 * field, so entries gathered until then are dropped.
 */
#include "reader/PacketIndexHandler.h"

#include "core/LocalMediaInput.h"
#include "lyrics/PacketIndex.h"
#include "reader/RequestPath.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace reader {

namespace {

const char kKind[] = "packet-index";
using packet_index::kMaxEntries;

// Shifting makes the byte order independent of the machine: 0x0102 in 4 bytes gives 02 01 00 00.
void putNumber(std::string *out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out->push_back(char((value >> (8 * i)) & 0xff));
}

Message failure(const std::string &why)
{
    Message message(kKind);
    message.set("error", why);
    return message;
}

} // namespace

Message readPacketIndex(const Message &request, Channel &)
{
    // Opened as the import opens a song, without looking for its streams'
    // details: that would decode packets, and the index is whole once the
    // container's header is read. Each entry: stream (4 bytes), position
    // (8), size (4), least significant first.
    std::string path;
    if (!requestPath(request, &path))
        return failure("the song's name holds a zero byte");
    const media_formats::LocalMediaInput input(path);
    AVFormatContext *context = input.context();
    if (input.refusedCompressedMovie())
        return failure("the song holds a compressed movie");
    if (!context)
        return failure("the song cannot be opened as media");
    std::string entries;
    int count = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream *stream = context->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        const int stated = avformat_index_get_entries_count(stream);
        // Compared by subtraction, since count + stated could overflow. With a limit of 100 and 70
        // entries gathered, a stream of 30 fits and one of 31 is refused.
        if (stated < 0 || stated > kMaxEntries - count)
            return failure("the song's index holds more packets than an answer carries");
        for (int j = 0; j < stated; ++j) {
            const AVIndexEntry *entry = avformat_index_get_entry(stream, j);
            if (!entry)
                return failure("an entry of the song's index cannot be read");
            // The number counts the container's streams of all types: audio behind one video
            // stream is written as 1.
            putNumber(&entries, i, 4);
            putNumber(&entries, std::uint64_t(entry->pos), 8);
            putNumber(&entries, std::uint64_t(std::uint32_t(entry->size)), 4);
        }
        count += stated;
    }
    Message message(kKind);
    message.setInt("count", count);
    message.set("entries", std::move(entries));
    return message;
}

} // namespace reader
