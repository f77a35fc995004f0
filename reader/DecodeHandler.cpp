/*
 * Decodes one song's audio stream into blocks of 16-bit PCM, at the rate and channel count a
 * request names, and passes them over a channel. decodeSong checks the request and the file, opens
 * the container and the codec, sends the format, and then lets each reply decide whether to go on,
 * seek or stop. Decoder does the work between: packets go into the codec, frames through the
 * resampler, and the samples collect in one buffer from which blocks are cut. No block is made
 * before the previous message has its reply. The returned message tells how it ended: end,
 * stopped, or an error with its cause.
 */
#include "reader/DecodeHandler.h"

#include "core/DecodeMessages.h"
#include "core/LocalMediaInput.h"
#include "reader/RequestPath.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace reader {

namespace {

using namespace decode_messages;

// Packets in a row the decoder may refuse as broken before the song is.
constexpr int kMostBrokenPackets = 64;
// The sound a song may hold: what decoders make of real audio.
constexpr int kMinInputRate = 1000;
constexpr int kMaxInputRate = 768000;
// Also the size of the pointer array in resample(), so convert() must refuse larger counts before
// a frame gets there.
constexpr int kMaxInputChannels = 64;

// `cause` is one of the fixed kCause codes, `why` the detail in words.
Message failure(const char *cause, const std::string &why)
{
    Message message(kError);
    message.set("cause", cause);
    message.set("why", why);
    return message;
}

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Whether the file can be read at all, and why not: a missing file and an
// unreadable one are told apart for the user.
const char *fileCause(const std::string &path, std::string *why)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        *why = std::strerror(errno);
        // ENOTDIR means that a parent in the path is no directory, so the song cannot exist there
        // either.
        return errno == ENOENT || errno == ENOTDIR ? kCauseMissing : kCauseUnreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        *why = "not a regular file";
        return kCauseUnreadable;
    }
    // Opening tests the permission itself. Should the path have become a FIFO or a terminal since
    // stat(), O_NONBLOCK keeps the call from waiting and O_NOCTTY keeps the terminal from becoming
    // the controlling one.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file < 0) {
        *why = std::strerror(errno);
        return kCauseUnreadable;
    }
    ::close(file);
    return nullptr;
}

// FFmpeg's free functions take the pointer's address to null it; here that is only the parameter's
// own copy. The same holds for the deleters below.
struct CodecContextFree
{
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct PacketFree
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct FrameFree
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct ResamplerFree
{
    void operator()(SwrContext *context) const { swr_free(&context); }
};

// The decoding of one stream into blocks of PCM in the output's format.
class Decoder
{
public:
    // Borrows `input` and `codec`, which must outlive this object. The packet and the frame are
    // its own, and ready() must be asked before use because either allocation may fail.
    Decoder(AVFormatContext *input, int index, AVCodecContext *codec, int rate, int channels)
        : m_input(input)
        , m_index(index)
        , m_codec(codec)
        , m_rate(rate)
        , m_channels(channels)
        , m_packet(av_packet_alloc())
        , m_frame(av_frame_alloc())
    {
    }

    bool ready() const { return m_packet && m_frame; }

    // Moves to `ms`; the next block starts there.
    void seek(std::int64_t ms)
    {
        const AVStream *stream = m_input->streams[m_index];
        // Positions count from the stream's start, which need not be 0.
        const std::int64_t target = av_rescale_q(ms, AVRational{1, 1000}, stream->time_base)
            + (stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0);
        // A backward seek lands at or before the target, and convert() drops the surplus. If
        // seeking by this stream is refused, the container is asked in AV_TIME_BASE units, where
        // 1500 ms is 1500000.
        if (av_seek_frame(m_input, m_index, target, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(m_input, -1, ms * (AV_TIME_BASE / 1000), AVSEEK_FLAG_BACKWARD);
        // Whatever stems from the old position has to go: the codec's state, the samples held in
        // the resampler and those not yet sent. Clearing m_ended and m_drained allows a seek back
        // after the last packet was read.
        avcodec_flush_buffers(m_codec);
        m_resampler.reset();
        m_pending.clear();
        m_ended = false;
        m_drained = false;
        m_broken = 0;
        m_skipUntilMs = ms;
        // Block times now count from the position asked for; with m_based set, convert() does not
        // replace it by the next frame's timestamp.
        m_basedAtMs = ms;
        m_pendingStartSample = 0;
        m_based = true;
    }

    // The next block of at most kMaxPcmBytes (empty at the end of the song);
    // false with *why when the song cannot be read further.
    bool next(std::string *block, std::int64_t *atMs, std::string *why)
    {
        const std::size_t frameBytes = std::size_t(m_channels) * kBytesPerSample;
        // Rounded down to whole frames, so no block splits the channels of one sample: with 4-byte
        // frames, a limit of 1002 would give 1000.
        const std::size_t wanted = kMaxPcmBytes / frameBytes * frameBytes;
        // A step may add nothing, as for a dropped frame, or more than a block needs. The excess
        // stays in m_pending for the next call.
        while (m_pending.size() < wanted && !m_drained) {
            if (!step(why))
                return false;
        }
        const std::size_t taken = std::min(wanted, m_pending.size());
        *atMs = m_basedAtMs + m_pendingStartSample * 1000 / m_rate;
        block->assign(m_pending, 0, taken);
        m_pending.erase(0, taken);
        // Counting frames keeps rounding errors from adding up in the block times: from a base of
        // 2000 ms, 22050 frames sent at 44100 Hz put the next block at 2500 ms.
        m_pendingStartSample += std::int64_t(taken / frameBytes);
        return true;
    }

private:
    // Decodes what one more packet holds into m_pending.
    bool step(std::string *why)
    {
        // Frames are fetched until the codec answers EAGAIN, and only then is a packet read, so
        // the codec has room for it.
        int received = avcodec_receive_frame(m_codec, m_frame.get());
        if (received == 0) {
            const bool fine = convert(why);
            av_frame_unref(m_frame.get());
            return fine;
        }
        // The codec has given its last frame after being told of the end. What the resampler still
        // holds is the song's last sound, so it is flushed before m_drained is set.
        if (received == AVERROR_EOF) {
            flushResampler();
            m_drained = true;
            return true;
        }
        if (received != AVERROR(EAGAIN)) {
            // A frame the decoder could not make: the packets go on.
            if (++m_broken > kMostBrokenPackets) {
                *why = "the audio cannot be decoded: " + errorText(received);
                return false;
            }
            return true;
        }
        // The end was already sent, so a codec that still asks for input gets no more. Ending here
        // keeps next() from looping forever.
        if (m_ended) {
            flushResampler();
            m_drained = true;
            return true;
        }
        const int read = av_read_frame(m_input, m_packet.get());
        // Some demuxers report another error when the file runs out, so the end-of-file mark of
        // the input counts as the end too.
        if (read == AVERROR_EOF || (read < 0 && avio_feof(m_input->pb))) {
            m_ended = true;
            // A null packet starts draining: later steps still receive the frames the codec held
            // back.
            avcodec_send_packet(m_codec, nullptr);
            return true;
        }
        if (read < 0) {
            *why = "the song's file cannot be read further: " + errorText(read);
            return false;
        }
        if (m_packet->stream_index == m_index) {
            const int sent = avcodec_send_packet(m_codec, m_packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                // Invalid data costs just this packet until the count passes 64; another error
                // ends the decoding at once.
                if (sent != AVERROR_INVALIDDATA || ++m_broken > kMostBrokenPackets) {
                    av_packet_unref(m_packet.get());
                    *why = "the audio cannot be decoded: " + errorText(sent);
                    return false;
                }
            } else if (sent == 0) {
                m_broken = 0;
            }
        }
        // The one packet object is used for every read, so its data is released each time.
        av_packet_unref(m_packet.get());
        return true;
    }

    bool openResampler(const AVFrame *frame, std::string *why)
    {
        AVChannelLayout in {};
        // A stream may state a number of channels without saying which they are; the default
        // layout for that number is then assumed.
        if (frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && frame->ch_layout.nb_channels > 0)
            av_channel_layout_copy(&in, &frame->ch_layout);
        else
            av_channel_layout_default(&in, frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels : 1);
        AVChannelLayout out {};
        av_channel_layout_default(&out, m_channels);
        SwrContext *made = nullptr;
        const int set = swr_alloc_set_opts2(&made, &out, AV_SAMPLE_FMT_S16, m_rate, &in,
                                            AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        if (set < 0 || swr_init(made) < 0) {
            swr_free(&made);
            *why = "the audio's format cannot be converted";
            return false;
        }
        m_resampler.reset(made);
        // Kept so that convert() notices when a later frame no longer fits this resampler.
        m_inRate = frame->sample_rate;
        m_inFormat = frame->format;
        m_inChannels = frame->ch_layout.nb_channels;
        return true;
    }

    bool convert(std::string *why)
    {
        const AVFrame *frame = m_frame.get();
        // A frame without sound is passed over, not treated as an error. This also keeps zero out
        // of the divisions by the sample rate below.
        if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || frame->ch_layout.nb_channels <= 0)
            return true;
        // A rate far from any sound's would make the resampler's output
        // (and its buffers) grow by its ratio to ours.
        if (frame->sample_rate < kMinInputRate || frame->sample_rate > kMaxInputRate
            || frame->ch_layout.nb_channels > kMaxInputChannels) {
            *why = "the audio states " + std::to_string(frame->sample_rate) + " samples a second in "
                + std::to_string(frame->ch_layout.nb_channels) + " channels";
            return false;
        }
        // A chained stream may change its format on the way.
        if (m_resampler && (frame->sample_rate != m_inRate || frame->format != m_inFormat
                            || frame->ch_layout.nb_channels != m_inChannels))
            flushResampler();
        // After a change of format the flush has left m_resampler empty, so a new one is opened
        // here, with the old one's remaining samples already in m_pending ahead of it.
        if (!m_resampler && !openResampler(frame, why))
            return false;
        const AVStream *stream = m_input->streams[m_index];
        const std::int64_t pts = frame->best_effort_timestamp;
        if (!m_based) {
            // The first block starts where the first frame does.
            m_based = true;
            m_basedAtMs = pts != AV_NOPTS_VALUE
                ? std::max<std::int64_t>(0, av_rescale_q(pts, stream->time_base, AVRational{1, 1000}))
                : 0;
            // With a stated start the position counts from there, as in seek(): a first frame at
            // 1025 ms in a stream that starts at 1000 ms gives 25.
            if (stream->start_time != AV_NOPTS_VALUE && pts != AV_NOPTS_VALUE)
                m_basedAtMs = std::max<std::int64_t>(
                    0, av_rescale_q(pts - stream->start_time, stream->time_base, AVRational{1, 1000}));
        }
        int skip = 0;
        if (m_skipUntilMs >= 0 && pts != AV_NOPTS_VALUE) {
            // After a seek to a point before the target: what lies before it
            // is dropped.
            std::int64_t startMs = av_rescale_q(pts, stream->time_base, AVRational{1, 1000});
            if (stream->start_time != AV_NOPTS_VALUE)
                startMs -= av_rescale_q(stream->start_time, stream->time_base, AVRational{1, 1000});
            const std::int64_t endMs = startMs + std::int64_t(frame->nb_samples) * 1000 / frame->sample_rate;
            // Lies wholly before the target. m_skipUntilMs stays set, so the next frame is tested
            // as well.
            if (endMs <= m_skipUntilMs)
                return true;
            // The target lies inside this frame: for 1024 samples at 44100 Hz starting at 990 ms
            // and a target of 1000 ms, the first 441 samples are skipped.
            if (startMs < m_skipUntilMs)
                skip = int((m_skipUntilMs - startMs) * frame->sample_rate / 1000);
            m_skipUntilMs = -1;
        } else {
            // A frame without a timestamp cannot be placed against the target, so it is kept whole
            // and skipping ends.
            m_skipUntilMs = -1;
        }
        return resample(const_cast<const std::uint8_t **>(frame->extended_data),
                        frame->nb_samples, skip, frame->format, why);
    }

    // Appends the converted samples to m_pending. Null `data` with 0 samples asks for what the
    // resampler still holds.
    bool resample(const std::uint8_t **data, int samples, int skip, int format, std::string *why)
    {
        // One plane a channel where the samples are planar, past the eight
        // of AVFrame's data: the resampler reads as many pointers.
        const std::uint8_t *shifted[kMaxInputChannels] = {};
        if (skip > 0 && skip < samples) {
            const int bytes = av_get_bytes_per_sample(AVSampleFormat(format));
            const bool planar = av_sample_fmt_is_planar(AVSampleFormat(format));
            const int planes = planar ? m_inChannels : 1;
            // Planar samples have one pointer a channel, each moved by `skip` samples; interleaved
            // ones have a single pointer that passes all channels. For 441 samples of 16-bit
            // stereo that is 882 bytes a plane, or 1764 interleaved.
            for (int i = 0; i < planes && i < kMaxInputChannels; ++i)
                shifted[i] = data[i] + std::size_t(skip) * bytes * (planar ? 1 : m_inChannels);
            data = shifted;
            samples -= skip;
        }
        // An upper bound that includes samples held from earlier calls. The buffer grows to it
        // first and is cut to the real number after the conversion.
        const int room = swr_get_out_samples(m_resampler.get(), samples);
        if (room < 0) {
            *why = "the audio cannot be converted";
            return false;
        }
        const std::size_t frameBytes = std::size_t(m_channels) * kBytesPerSample;
        const std::size_t before = m_pending.size();
        m_pending.resize(before + std::size_t(room) * frameBytes);
        // Taken after the resize, which may move the buffer. With no room, `before` equals the
        // size, an index std::string still allows.
        std::uint8_t *out = reinterpret_cast<std::uint8_t *>(&m_pending[before]);
        const int made = swr_convert(m_resampler.get(), &out, room, data, samples);
        if (made < 0) {
            // Without this the zero bytes added by the resize would be sent as silence.
            m_pending.resize(before);
            *why = "the audio cannot be converted";
            return false;
        }
        m_pending.resize(before + std::size_t(made) * frameBytes);
        return true;
    }

    void flushResampler()
    {
        if (!m_resampler)
            return;
        std::string ignored;
        // A failure here loses only the tail of the old format, so it does not end the song.
        resample(nullptr, 0, 0, m_inFormat, &ignored);
        m_resampler.reset();
    }

    AVFormatContext *m_input;
    int m_index;
    AVCodecContext *m_codec;
    int m_rate;
    int m_channels;
    std::unique_ptr<AVPacket, PacketFree> m_packet;
    std::unique_ptr<AVFrame, FrameFree> m_frame;
    std::unique_ptr<SwrContext, ResamplerFree> m_resampler;
    // The input format m_resampler was opened for; meaningful only while there is one.
    int m_inRate = 0;
    int m_inFormat = -1;
    int m_inChannels = 0;
    // Samples decoded, not yet sent.
    std::string m_pending;
    // Frames, not bytes, handed out since m_basedAtMs: the position of m_pending's first frame.
    std::int64_t m_pendingStartSample = 0;
    std::int64_t m_basedAtMs = 0;
    bool m_based = false;
    // The seek target not yet reached, or -1 when nothing is to be skipped.
    std::int64_t m_skipUntilMs = -1;
    bool m_ended = false;   // no packet left to read
    bool m_drained = false; // nor a frame in the decoder
    int m_broken = 0;
};

// The song's length as its container (or else its stream) states it.
std::int64_t durationMs(const AVFormatContext *input, const AVStream *stream)
{
    // AV_TIME_BASE counts microseconds, so 180000000 gives 180000 ms. An unknown duration is
    // negative in FFmpeg and fails this test as well.
    if (input->duration > 0)
        return input->duration / (AV_TIME_BASE / 1000);
    if (stream->duration > 0)
        return av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000});
    // No length is stated.
    return 0;
}

} // namespace

Message decodeSong(const Message &request, Channel &channel)
{
    std::string path;
    const bool wholeName = requestPath(request, &path);
    const std::int64_t rate = request.getInt("rate", 44100);
    const std::int64_t channels = request.getInt("channels", 2);
    const std::int64_t startMs = request.getInt("at", 0);
    if (!wholeName)
        return failure(kCauseRequest, "the song's name holds a zero byte");
    // These bounds also make the later casts of rate and channels to int lossless, and keep zero
    // out of Decoder's divisions.
    if (path.empty() || rate < kMinRate || rate > kMaxRate || channels < 1 || channels > 2 || startMs < 0)
        return failure(kCauseRequest, "the request makes no sense");

    std::string why;
    if (const char *cause = fileCause(path, &why))
        return failure(cause, why);

    // Declared before the codec and the Decoder, so it is destroyed after both, which work on its
    // streams.
    const media_formats::LocalMediaInput input(path);
    AVFormatContext *context = input.context();
    if (!context)
        return failure(kCauseNotMedia, input.refusedCompressedMovie() ? "it holds a compressed movie box"
                                                                       : "no single-file format takes it");
    media_formats::findStreamInfo(context);
    const int index = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return failure(kCauseNoAudio, "no audio stream");
    AVStream *stream = context->streams[index];
    // Lets the demuxer leave out other streams, such as video or cover pictures, instead of
    // delivering packets that step() would throw away.
    for (unsigned i = 0; i < context->nb_streams; ++i)
        context->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return failure(kCauseUnsupported, std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id));
    std::unique_ptr<AVCodecContext, CodecContextFree> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return failure(kCauseUnsupported, "the decoder cannot be set up");
    // The unit of the packets' timestamps, which the codec needs when it adjusts them, as after
    // trimming samples at a song's start.
    decoder->pkt_timebase = stream->time_base;
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return failure(kCauseUnsupported, std::string("the decoder of ") + codec->name + " refuses the stream");

    Decoder decoding(context, index, decoder.get(), int(rate), int(channels));
    if (!decoding.ready())
        return failure(kCauseBroken, "no memory");
    // Without a seek, the first block's time is taken from the first frame.
    if (startMs > 0) {
        decoding.seek(startMs);
    }

    // This first kPcm message describes the sound and carries no data; the later ones carry `at`
    // and `data`.
    Message format(kPcm);
    format.setInt("rate", rate);
    format.setInt("channels", channels);
    format.set("format", kSampleFormat);
    format.setInt("duration", durationMs(context, stream));
    Message reply;
    // The reply to the format is the first order the loop below acts on. When ask() fails, the
    // request ends as if stopped.
    if (!channel.ask(format, &reply))
        return Message(kStopped);
    for (;;) {
        if (reply.kind() == kStop)
            return Message(kStopped);
        if (reply.kind() == kSeek) {
            const std::int64_t at = reply.getInt("at", -1);
            // A missing position reads as -1 and is refused, while 0 is a valid seek to the start.
            if (at < 0)
                return failure(kCauseRequest, "a seek to no position");
            // A seek gets no answer of its own: the block sent below is already the one from the
            // new position.
            decoding.seek(at);
        } else if (reply.kind() != kMore) {
            return failure(kCauseRequest, "a reply that is none");
        }
        std::string block;
        std::int64_t atMs = 0;
        if (!decoding.next(&block, &atMs, &why))
            return failure(kCauseBroken, why);
        // next() gives an empty block only once the codec is drained and nothing is pending, so
        // this is the song's end.
        if (block.empty())
            return Message(kEnd);
        Message pcm(kPcm);
        pcm.setInt("at", atMs);
        pcm.set("data", std::move(block));
        // The reply to this block steers the next pass.
        if (!channel.ask(pcm, &reply))
            return Message(kStopped);
    }
}

} // namespace reader
