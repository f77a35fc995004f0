/*
 * Opens a media file with libavformat, from a local path or through read and size callbacks, and
 * copies what it finds into a MediaInfo. Both ways silence the library's log first and pass the
 * opened context to the same description step. The result owns its strings, so it outlives the
 * context. An input that cannot be opened gives a default MediaInfo, whose ok is false.
 */
#include "engine/quarrio/MediaReading.h"

#include "core/LocalMediaInput.h"
#include "engine/quarrio/Files.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace quarrio {

namespace {

void quietLogs()
{
    // The log level is global to the process, so setting it once covers every later reading.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Formats that take almost any file for theirs (text shown as pictures,
// single pictures, subtitles): not media for us.
bool isStillOrTextFormat(const char *name)
{
    if (!name)
        return true;
    const std::string n = name;
    // Text art ("tty", "bin", "xbin", "idf", "adf") reads any bytes as a picture.
    return n == "tty" || n == "bin" || n == "xbin" || n == "idf" || n == "adf" || n == "image2"
        || n.find("_pipe") != std::string::npos || n == "srt" || n == "webvtt" || n == "ass" || n == "lrc"
        || n == "subviewer" || n == "microdvd" || n == "mpl2";
}

MediaInfo describe(AVFormatContext *fmt)
{
    MediaInfo info;
    if (media_formats::findStreamInfo(fmt) < 0)
        return info;
    // The name is stored before the format is judged, so a refused format still comes back with
    // its name, but with ok false.
    info.formatName = fmt->iformat && fmt->iformat->name ? fmt->iformat->name : "";
    if (isStillOrTextFormat(fmt->iformat ? fmt->iformat->name : nullptr))
        return info;

    long long audioRate = 0;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream *s = fmt->streams[i];
        const AVCodecParameters *p = s->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_AUDIO && p->codec_id != AV_CODEC_ID_NONE) {
            // Only the first audio stream gives the rate; later ones do not replace it.
            if (!info.hasAudio)
                audioRate = p->bit_rate;
            info.hasAudio = true;
        } else if (p->codec_type == AVMEDIA_TYPE_VIDEO && p->codec_id != AV_CODEC_ID_NONE
                   && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            info.hasVideo = true;
            // With several video streams the tallest counts: 360 and 1080 give 1080.
            info.height = std::max(info.height, p->height);
        }
    }
    info.ok = info.hasAudio || info.hasVideo;
    // The library counts in units of AV_TIME_BASE, a millionth of a second, so 187500000 becomes
    // 187.5. An unknown length stays 0.
    if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
        info.duration = double(fmt->duration) / AV_TIME_BASE;
    // A file with only audio reports its stream's rate, say 128000, rather than the container's
    // 131000, which includes overhead. With video the container's rate is used, and the audio rate
    // steps in only when that is not positive.
    info.bitRate = audioRate > 0 && !info.hasVideo ? audioRate : fmt->bit_rate;
    if (info.bitRate <= 0)
        info.bitRate = audioRate;

    // An empty key with the suffix flag matches every entry, and passing the previous entry back
    // moves to the next. Keys that differ only in case fall together, and the last one wins.
    const AVDictionaryEntry *tag = nullptr;
    while ((tag = av_dict_get(fmt->metadata, "", tag, AV_DICT_IGNORE_SUFFIX)))
        info.tags[Files::toLower(tag->key)] = tag->value ? tag->value : "";
    return info;
}

} // namespace

MediaInfo MediaReading::readFile(const std::string &path)
{
    quietLogs();
    MediaInfo info;
    if (Files::size(path) <= 0)
        return info;
    const media_formats::LocalMediaInput input(path);
    if (input.context())
        info = describe(input.context());
    return info;
}

MediaInfo MediaReading::readSource(const ReadAt &readAt, const std::function<std::int64_t()> &size,
                                   const std::string &nameHint)
{
    quietLogs();
    MediaInfo info;
    // Read through the same guard as a local file: a remote M4A inflates
    // no compressed movie either.
    media_formats::GuardedMediaIo io(readAt, size);
    if (!io.context())
        return info;
    AVFormatContext *fmt = avformat_alloc_context();
    // A context that was never opened is released with avformat_free_context; the null pointer
    // then skips the opening, so nothing is read without the format limits.
    if (fmt && !media_formats::restrictFormats(fmt)) {
        avformat_free_context(fmt);
        fmt = nullptr;
    }
    if (fmt) {
        // Must be set before the opening, which then reads through these callbacks. The flag marks
        // the I/O context as the caller's: closing the input leaves it to io, which is declared
        // earlier and so outlives fmt.
        fmt->pb = io.context();
        fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Bounds the search for a format and its streams to about 1 MiB of data and, below, five
        // seconds of media, since the reads may be slow.
        fmt->probesize = 1 << 20;
        fmt->max_analyze_duration = 5 * AV_TIME_BASE;
        // On failure avformat_open_input frees the context itself.
        if (avformat_open_input(&fmt, nameHint.c_str(), nullptr, nullptr) == 0) {
            info = describe(fmt);
            avformat_close_input(&fmt);
        }
    }
    return info;
}

} // namespace quarrio
