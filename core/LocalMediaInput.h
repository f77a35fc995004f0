#pragma once

#include "core/GuardedMediaIo.h"
#include "core/MediaFormats.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// How a local media file is opened for reading with libavformat, by the
// download library and by the import alike: the file is opened here as a
// local file only, read through a GuardedMediaIo, and the demuxer that gets
// it is one of the single-file formats and may open nothing else. A
// playlist or a reference file (HLS, a concat script, whatever its name
// ends in) is then no media: it names files and addresses of its own, which
// are never opened. Plain C++, so that the download library (no Qt) shares
// it; header only, so that it needs no FFmpeg in the base library that
// holds no other FFmpeg code.
namespace media_formats {

// A demuxer never opens another file or address.
inline int refuseNestedOpen(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **)
{
    return AVERROR(EPERM);
}

// Only the single-file formats, and no nested open. Before opening the input.
inline bool restrictFormats(AVFormatContext *context)
{
    context->format_whitelist = av_strdup(kSingleFileDemuxers);
    context->protocol_whitelist = av_strdup(kLocalFileProtocols);
    context->io_open = &refuseNestedOpen;
    return context->format_whitelist && context->protocol_whitelist;
}

// avformat_find_stream_info with the decoders it opens bounded: to learn a
// picture stream's layout (a song's own PNG cover) it decodes a frame whole,
// so a frame stating more than kMaxPicturePixels pixels is refused there
// instead of decoded, and that stream is left without its layout. Returns
// what avformat_find_stream_info returns.
inline int findStreamInfo(AVFormatContext *context)
{
    std::vector<AVDictionary *> options(context->nb_streams, nullptr);
    for (AVDictionary *&stream : options)
        av_dict_set_int(&stream, "max_pixels", kMaxPicturePixels, 0);
    const int found = avformat_find_stream_info(context, options.empty() ? nullptr : options.data());
    for (AVDictionary *&stream : options)
        av_dict_free(&stream);
    return found;
}

// One local file opened as media, or not (context() is null): a file that
// cannot be read, one that is no regular file (a pipe or a device, which
// would hold the reading up), or one that no single-file format takes.
// libavformat reads the file through a GuardedMediaIo, so no compressed
// movie box is inflated: a file holding one fails to open, or its packets
// stop where the box lies, and refusedCompressedMovie() tells so.
// `interrupt` (its callback may be null) may stop the reading; what it
// points to must outlive the object. `head`, where given, makes the bytes
// libavformat reads in place of the file's first ones (the import's tags
// with their unsynchronisation undone, SynchronisedId3v2Head): given the
// file's bytes and size, as many bytes as it returns stand for the file's
// first ones, none for the file as it is; every byte behind them, and the
// file's size, stay the file's.
class LocalMediaInput
{
public:
    using ReadAt = GuardedMediaIo::ReadAt;
    using Head = std::function<std::vector<std::uint8_t>(const ReadAt &readAt, std::int64_t size)>;

    explicit LocalMediaInput(const std::string &path, AVIOInterruptCB interrupt = {nullptr, nullptr},
                             const Head &head = Head())
    {
        // Opened by its name as it is, so a name such as "http:x.mp3" is a
        // file's; without waiting for a writer, where it is a pipe.
        m_file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        struct stat info {};
        if (m_file < 0 || ::fstat(m_file, &info) != 0 || !S_ISREG(info.st_mode))
            return;
        const int file = m_file;
        const ReadAt fromFile = [file](std::int64_t position, std::uint8_t *buffer, int size) {
            for (;;) {
                const ssize_t got = ::pread(file, buffer, std::size_t(size), off_t(position));
                if (got >= 0 || errno != EINTR)
                    return int(got);
            }
        };
        if (head)
            m_head = head(fromFile, std::int64_t(info.st_size));
        const std::vector<std::uint8_t> *first = &m_head;
        m_io.reset(new GuardedMediaIo(
            [fromFile, first](std::int64_t position, std::uint8_t *buffer, int size) {
                // A piece of the head ends where the head ends; the file's
                // own bytes follow it.
                if (position >= 0 && position < std::int64_t(first->size())) {
                    const int length = int(std::min<std::int64_t>(size, std::int64_t(first->size()) - position));
                    std::memcpy(buffer, first->data() + position, std::size_t(length));
                    return length;
                }
                return fromFile(position, buffer, size);
            },
            [file]() -> std::int64_t {
                struct stat now {};
                return ::fstat(file, &now) == 0 ? std::int64_t(now.st_size) : -1;
            },
            interrupt));
        if (!m_io->context())
            return;
        AVFormatContext *context = avformat_alloc_context();
        if (!context || !restrictFormats(context)) {
            avformat_free_context(context);
            return;
        }
        context->pb = m_io->context();
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
        context->interrupt_callback = interrupt;
        // On failure avformat_open_input frees the context (not the file).
        if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) == 0)
            m_context = context;
    }

    ~LocalMediaInput()
    {
        if (m_context)
            avformat_close_input(&m_context);
        m_io.reset();
        if (m_file >= 0)
            ::close(m_file);
    }

    LocalMediaInput(const LocalMediaInput &) = delete;
    LocalMediaInput &operator=(const LocalMediaInput &) = delete;

    AVFormatContext *context() const { return m_context; }

    // Whether the file holds a compressed movie box that the reading came
    // upon and refused: the open failed for it, or a read since.
    bool refusedCompressedMovie() const { return m_io && m_io->refusedCompressedMovie(); }

private:
    int m_file = -1;
    std::vector<std::uint8_t> m_head; // read in place of the file's first bytes
    std::unique_ptr<GuardedMediaIo> m_io;
    AVFormatContext *m_context = nullptr;
};

} // namespace media_formats
