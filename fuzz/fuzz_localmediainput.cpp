// Any bytes as a local media file, read through the door libavformat reads
// local files by (LocalMediaInput over a GuardedMediaIo) and through
// libavformat's own file access. The door never hands libavformat a byte
// that completes the signature of a compressed movie box, wherever the
// signature lies and however libavformat's reads and seeks cut the file; it
// refuses nothing in a file without one; and where it refused nothing,
// libavformat reads through it what it reads by itself: the same format,
// streams and packets.
#include "core/LocalMediaInput.h"
#include "fuzz/FuzzPackets.h"
#include "fuzz/FuzzSongFile.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// What libavformat read from an opened file.
struct Demuxed
{
    bool opened = false;
    std::string format;
    int found = 0;
    int64_t duration = 0;
    std::vector<int> codecs;
    std::vector<std::vector<int64_t>> packets;

    bool operator==(const Demuxed &other) const
    {
        return opened == other.opened && format == other.format && found == other.found
            && duration == other.duration && codecs == other.codecs && packets == other.packets;
    }
};

Demuxed demux(AVFormatContext *context)
{
    Demuxed result;
    if (!context)
        return result;
    result.opened = true;
    result.format = context->iformat->name;
    result.found = media_formats::findStreamInfo(context) >= 0;
    result.duration = context->duration;
    for (unsigned i = 0; i < context->nb_streams; ++i)
        result.codecs.push_back(int(context->streams[i]->codecpar->codec_id));
    result.packets = fuzzPackets(context, 300);
    return result;
}

// The file through libavformat's own file access, as the door read it
// before it had a guard.
Demuxed ownFileAccess(const std::string &path)
{
    AVIOContext *io = nullptr;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", media_formats::kLocalFileProtocols, 0);
    const int opened = avio_open2(&io, ("file:" + path).c_str(), AVIO_FLAG_READ, nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return Demuxed();
    AVFormatContext *context = avformat_alloc_context();
    Demuxed result;
    if (context && media_formats::restrictFormats(context)) {
        context->pb = io;
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) == 0) {
            result = demux(context);
            avformat_close_input(&context);
        }
    } else {
        avformat_free_context(context);
    }
    avio_closep(&io);
    return result;
}

// Every piece a GuardedMediaIo hands on, at the position libavformat read
// it from: a wrapper around the context's callbacks.
struct Watch
{
    AVIOContext *io;
    int (*read)(void *, uint8_t *, int);
    int64_t (*seek)(void *, int64_t, int);
    void *opaque;
    std::vector<std::pair<int64_t, int64_t>> pieces; // start, end

    static int onRead(void *self, uint8_t *buffer, int size)
    {
        auto *watch = static_cast<Watch *>(self);
        const int64_t position = watch->io->pos;
        const int got = watch->read(watch->opaque, buffer, size);
        if (got > 0)
            watch->pieces.emplace_back(position, position + got);
        return got;
    }
    static int64_t onSeek(void *self, int64_t offset, int whence)
    {
        auto *watch = static_cast<Watch *>(self);
        return watch->seek(watch->opaque, offset, whence);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        // Allocations a demuxer asks for by a size the bytes state are not
        // what is looked at here.
        av_max_alloc(64 << 20);
        return true;
    }();
    const QString song = fuzzSongFile(data, size);
    if (!quiet || song.isEmpty())
        return 0;
    const std::string path = QFile::encodeName(song).toStdString();

    // Where each signature in the bytes ends.
    std::vector<int64_t> ends;
    static const uint8_t head[] = {'d', 'c', 'o', 'm', 'z', 'l', 'i', 'b'};
    for (size_t at = 0; at + 16 <= size; ++at) {
        if (std::equal(head, head + 8, data + at) && std::memcmp(data + at + 12, "cmvd", 4) == 0)
            ends.push_back(int64_t(at + 15));
    }

    // The guard itself, watched: no piece holds a signature's last byte.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 0;
    bool watchedRefusal = false;
    Demuxed watched;
    {
        media_formats::GuardedMediaIo guard(
            [file](int64_t position, uint8_t *buffer, int count) {
                return int(::pread(file, buffer, size_t(count), off_t(position)));
            },
            [size]() { return int64_t(size); });
        AVFormatContext *context = avformat_alloc_context();
        if (guard.context() && context && media_formats::restrictFormats(context)) {
            Watch watch{guard.context(), guard.context()->read_packet, guard.context()->seek,
                        guard.context()->opaque, {}};
            guard.context()->read_packet = &Watch::onRead;
            guard.context()->seek = &Watch::onSeek;
            guard.context()->opaque = &watch;
            context->pb = guard.context();
            context->flags |= AVFMT_FLAG_CUSTOM_IO;
            if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) == 0) {
                watched = demux(context);
                avformat_close_input(&context);
            }
            for (const auto &piece : watch.pieces) {
                for (const int64_t end : ends) {
                    if (end >= piece.first && end < piece.second)
                        __builtin_trap();
                }
            }
            guard.context()->opaque = watch.opaque;
        } else {
            avformat_free_context(context);
        }
        watchedRefusal = guard.refusedCompressedMovie();
    }
    ::close(file);
    if (watchedRefusal && ends.empty())
        __builtin_trap();

    // The door as the program uses it reads as the watched guard did, and
    // where it refused nothing, as libavformat reads by itself.
    Demuxed door;
    bool refused = false;
    {
        const media_formats::LocalMediaInput input(path);
        door = demux(input.context());
        refused = input.refusedCompressedMovie();
    }
    if (refused != watchedRefusal || !(door == watched))
        __builtin_trap();
    if (!refused && !(door == ownFileAccess(path)))
        __builtin_trap();
    return 0;
}
