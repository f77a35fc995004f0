#pragma once

#include "core/MediaFormats.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include <string>
#include <vector>

// How a local media file is opened for reading with libavformat, by the
// download library and by the import alike: the file is opened here as a
// local file only, and the demuxer that gets it is one of the single-file
// formats and may open nothing else. A playlist or a reference file (HLS,
// a concat script, whatever its name ends in) is then no media: it names
// files and addresses of its own, which are never opened. Plain C++, so
// that the download library (no Qt) shares it; header only, so that it needs
// no FFmpeg in the base library that holds no other FFmpeg code.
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
// cannot be read, or one that no single-file format takes. `interrupt`
// (its callback may be null) may stop the reading; what it points to must
// outlive the object.
class LocalMediaInput
{
public:
    explicit LocalMediaInput(const std::string &path, AVIOInterruptCB interrupt = {nullptr, nullptr})
    {
        AVDictionary *options = nullptr;
        av_dict_set(&options, "protocol_whitelist", kLocalFileProtocols, 0);
        // The "file:" prefix keeps a name such as "http:x.mp3" from being
        // taken for an address.
        const std::string location = "file:" + path;
        const int opened = avio_open2(&m_io, location.c_str(), AVIO_FLAG_READ, &interrupt, &options);
        av_dict_free(&options);
        if (opened < 0) {
            m_io = nullptr;
            return;
        }
        AVFormatContext *context = avformat_alloc_context();
        if (!context || !restrictFormats(context)) {
            avformat_free_context(context);
            return;
        }
        context->pb = m_io;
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
        avio_closep(&m_io);
    }

    LocalMediaInput(const LocalMediaInput &) = delete;
    LocalMediaInput &operator=(const LocalMediaInput &) = delete;

    AVFormatContext *context() const { return m_context; }

private:
    AVIOContext *m_io = nullptr;
    AVFormatContext *m_context = nullptr;
};

} // namespace media_formats
