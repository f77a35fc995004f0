#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <vector>

// A 64-bit FNV-1a hash of `size` bytes: a packet's bytes compared between
// two readings without keeping them.
inline uint64_t fuzzFingerprint(const uint8_t *data, int size)
{
    uint64_t print = 14695981039346656037ull;
    for (int i = 0; i < size; ++i)
        print = (print ^ data[i]) * 1099511628211ull;
    return print;
}

// The first `most` packets libavformat reads from `context`, each as its
// stream, pts, dts, position, size and fingerprint.
inline std::vector<std::vector<int64_t>> fuzzPackets(AVFormatContext *context, int most)
{
    std::vector<std::vector<int64_t>> packets;
    AVPacket *packet = av_packet_alloc();
    for (int i = 0; packet && i < most && av_read_frame(context, packet) >= 0; ++i) {
        packets.push_back({packet->stream_index, packet->pts, packet->dts, packet->pos, packet->size,
                           int64_t(fuzzFingerprint(packet->data, packet->size))});
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return packets;
}
