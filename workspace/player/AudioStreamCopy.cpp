#include "workspace/player/AudioStreamCopy.h"

#include "core/LocalMediaInput.h"
#include "core/WorkingFile.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

using Failure = AudioStreamCopy::Failure;

// Codec configurations larger than these are no configuration of a song's
// audio: a Vorbis setup header holds the codebooks (a few kilobytes), the
// others a few dozen bytes.
constexpr int kMaxVorbisHeaders = 256 * 1024;
constexpr int kMaxSmallConfig = 128;
constexpr int kFlacStreamInfo = 34;
constexpr int kAlacConfig = 24;
constexpr int kVorbisIdentification = 30;
// What a packet costs the work bound besides its bytes (a container's own
// bytes around it), so that empty packets count too.
constexpr qint64 kPacketOverhead = 16;
constexpr int kOutputBufferBytes = 64 * 1024;
constexpr int kRawReadSize = 32 * 1024;
constexpr int kMaxChannels = 8;
constexpr int kMaxSampleRate = 768000;

struct OutputFreer
{
    void operator()(AVFormatContext *context) const { avformat_free_context(context); }
};
struct PacketFreer
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;

int stopRequested(void *opaque)
{
    return static_cast<const std::atomic_bool *>(opaque)->load() ? 1 : 0;
}

// The container a codec is written in; null for a codec the copy does not
// take.
const char *containerFor(AVCodecID codec)
{
    switch (codec) {
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_ALAC:
        return "mov";
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_FLAC:
    case AV_CODEC_ID_VORBIS:
    case AV_CODEC_ID_OPUS:
    case AV_CODEC_ID_WMAV1:
    case AV_CODEC_ID_WMAV2:
    case AV_CODEC_ID_WMAPRO:
    case AV_CODEC_ID_WMALOSSLESS:
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S24BE:
    case AV_CODEC_ID_PCM_S32LE:
    case AV_CODEC_ID_PCM_S32BE:
    case AV_CODEC_ID_PCM_F32LE:
    case AV_CODEC_ID_PCM_F64LE:
        return "matroska";
    default:
        return nullptr;
    }
}

QString suffixFor(const char *container)
{
    if (qstrcmp(container, "mov") == 0)
        return QStringLiteral(".mov");
    if (qstrcmp(container, "adts") == 0)
        return QStringLiteral(".aac");
    return QStringLiteral(".mka");
}

// The three Vorbis header packets of FFmpeg's extradata: Xiph lacing (a 2,
// two sizes, the packets) or each packet behind a 16-bit size. False when
// the bytes are neither, or the packets are not the identification,
// comment and setup headers in that order.
bool splitVorbisHeaders(const QByteArray &extradata, QByteArray headers[3])
{
    const qint64 size = extradata.size();
    const auto byte = [&](qint64 at) { return quint8(extradata.at(int(at))); };
    qint64 lengths[3] = {0, 0, 0};
    qint64 at = 0;
    if (size >= 2 && (byte(0) << 8 | byte(1)) == kVorbisIdentification) {
        for (int i = 0; i < 3; ++i) {
            if (at + 2 > size)
                return false;
            lengths[i] = byte(at) << 8 | byte(at + 1);
            at += 2;
            if (lengths[i] > size - at)
                return false;
            headers[i] = extradata.mid(int(at), int(lengths[i]));
            at += lengths[i];
        }
    } else if (size >= 3 && byte(0) == 2) {
        at = 1;
        for (int i = 0; i < 2; ++i) {
            while (at < size && byte(at) == 0xff) {
                lengths[i] += 0xff;
                ++at;
            }
            if (at >= size)
                return false;
            lengths[i] += byte(at++);
        }
        if (lengths[0] > size - at || lengths[1] > size - at - lengths[0])
            return false;
        headers[0] = extradata.mid(int(at), int(lengths[0]));
        headers[1] = extradata.mid(int(at + lengths[0]), int(lengths[1]));
        headers[2] = extradata.mid(int(at + lengths[0] + lengths[1]));
    } else {
        return false;
    }
    return headers[0].size() == kVorbisIdentification && headers[0].startsWith("\x01vorbis")
        && headers[1].startsWith("\x03vorbis") && headers[2].size() > 7 && headers[2].startsWith("\x05vorbis");
}

QByteArray xiphLacing(qint64 length)
{
    return QByteArray(int(length / 255), char(0xff)) + char(length % 255);
}

// The Vorbis headers with a comment header of our own: no vendor, no
// comments (a comment may hold a picture), the framing bit set.
bool vorbisConfig(const QByteArray &extradata, QByteArray *vouched)
{
    if (extradata.size() > kMaxVorbisHeaders)
        return false;
    QByteArray headers[3];
    if (!splitVorbisHeaders(extradata, headers))
        return false;
    const QByteArray comment = QByteArray("\x03vorbis", 7) + QByteArray(8, '\0') + '\x01';
    *vouched = '\x02' + xiphLacing(headers[0].size()) + xiphLacing(comment.size()) + headers[0] + comment + headers[2];
    return true;
}

// STREAMINFO alone, as the FLAC reader gives it or behind the stream's
// marker and the block's head.
bool flacConfig(const QByteArray &extradata, QByteArray *vouched)
{
    if (extradata.size() == kFlacStreamInfo) {
        *vouched = extradata;
        return true;
    }
    if (extradata.size() >= 8 + kFlacStreamInfo && extradata.startsWith("fLaC")
        && (quint8(extradata.at(4)) & 0x7f) == 0 && extradata.mid(5, 3) == QByteArray("\x00\x00\x22", 3)) {
        *vouched = extradata.mid(8, kFlacStreamInfo);
        return true;
    }
    return false;
}

// OpusHead alone: 19 bytes, or 21 and a byte a channel with a mapping.
bool opusConfig(const QByteArray &extradata, QByteArray *vouched)
{
    if (extradata.size() < 19 || !extradata.startsWith("OpusHead") || (quint8(extradata.at(8)) >> 4) != 0)
        return false;
    const int channels = quint8(extradata.at(9));
    const int family = quint8(extradata.at(18));
    const int expected = family == 0 ? 19 : 21 + channels;
    if (channels == 0 || extradata.size() != expected)
        return false;
    *vouched = extradata;
    return true;
}

// The "alac" box FFmpeg keeps (its size, its name, a version, the 24 bytes
// of the decoder's configuration), made from those 24 bytes when alone.
bool alacConfig(const QByteArray &extradata, QByteArray *vouched)
{
    const QByteArray head = QByteArray("\x00\x00\x00\x24" "alac" "\x00\x00\x00\x00", 12);
    if (extradata.size() == kAlacConfig) {
        *vouched = head + extradata;
        return true;
    }
    if (extradata.size() == 12 + kAlacConfig && extradata.startsWith(head.left(8))) {
        *vouched = head + extradata.mid(12);
        return true;
    }
    return false;
}

// A channel count and a rate a song has.
bool plausibleAudio(const AVCodecParameters *parameters)
{
    return parameters->ch_layout.nb_channels >= 1 && parameters->ch_layout.nb_channels <= kMaxChannels
        && parameters->sample_rate >= 1 && parameters->sample_rate <= kMaxSampleRate
        && parameters->block_align >= 0 && parameters->bit_rate >= 0;
}

// What the decoder needs of the song's codec parameters, and nothing else.
bool copyParameters(const AVCodecParameters *from, const QByteArray &config, AVCodecParameters *to)
{
    to->codec_type = AVMEDIA_TYPE_AUDIO;
    to->codec_id = from->codec_id;
    to->codec_tag = 0;
    to->format = from->format;
    to->bit_rate = from->bit_rate;
    to->bits_per_coded_sample = from->bits_per_coded_sample;
    to->bits_per_raw_sample = from->bits_per_raw_sample;
    to->profile = from->profile;
    to->sample_rate = from->sample_rate;
    to->block_align = from->block_align;
    to->frame_size = from->frame_size;
    to->initial_padding = from->initial_padding;
    to->trailing_padding = from->trailing_padding;
    to->seek_preroll = from->seek_preroll;
    // The channels by count and order only: a custom order names no more.
    if (from->ch_layout.order == AV_CHANNEL_ORDER_NATIVE) {
        if (av_channel_layout_from_mask(&to->ch_layout, from->ch_layout.u.mask) < 0)
            return false;
    } else {
        av_channel_layout_default(&to->ch_layout, from->ch_layout.nb_channels);
    }
    if (to->ch_layout.nb_channels != from->ch_layout.nb_channels)
        return false;
    if (config.isEmpty())
        return true;
    to->extradata = static_cast<uint8_t *>(av_mallocz(size_t(config.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!to->extradata)
        return false;
    std::memcpy(to->extradata, config.constData(), size_t(config.size()));
    to->extradata_size = config.size();
    return true;
}

// Where the muxer's bytes go: the working file, at most `bound` bytes of it,
// every byte checked as it is written.
struct Output
{
    int fd = -1;
    qint64 position = 0;
    qint64 size = 0;
    qint64 bound = 0;
    bool pastBound = false;
};

int writeOutput(void *opaque, uint8_t *data, int length)
{
    auto *output = static_cast<Output *>(opaque);
    if (length < 0)
        return AVERROR(EINVAL);
    if (qint64(length) > output->bound - output->position) {
        output->pastBound = true;
        return AVERROR(EFBIG);
    }
    qint64 done = 0;
    while (done < length) {
        const ssize_t written = ::pwrite(output->fd, data + done, size_t(length - done), off_t(output->position + done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return AVERROR(written < 0 ? errno : EIO);
        done += written;
    }
    output->position += length;
    output->size = qMax(output->size, output->position);
    return length;
}

int64_t seekOutput(void *opaque, int64_t offset, int whence)
{
    auto *output = static_cast<Output *>(opaque);
    qint64 target = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return output->size;
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = output->position + offset;
        break;
    case SEEK_END:
        target = output->size + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (target < 0 || target > output->bound)
        return AVERROR(EINVAL);
    output->position = target;
    return target;
}

// The muxer's I/O over `output`; freed with its buffer.
struct OutputIo
{
    explicit OutputIo(Output *output)
    {
        auto *buffer = static_cast<unsigned char *>(av_malloc(kOutputBufferBytes));
        if (!buffer)
            return;
        context = avio_alloc_context(buffer, kOutputBufferBytes, 1, output, nullptr, &writeOutput, &seekOutput);
        if (!context)
            av_free(buffer);
    }
    ~OutputIo()
    {
        if (!context)
            return;
        av_freep(&context->buffer);
        avio_context_free(&context);
    }
    OutputIo(const OutputIo &) = delete;
    OutputIo &operator=(const OutputIo &) = delete;

    AVIOContext *context = nullptr;
};

QString errorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

AudioStreamCopy::Result failed(Failure failure, const QString &detail)
{
    AudioStreamCopy::Result result;
    result.failure = failure;
    result.detail = detail;
    return result;
}

// Keeps of a packet's side data only the samples to skip (ten bytes of
// numbers): every other kind may carry text or pictures (a chained Ogg
// stream's new comments come so).
bool keepOnlySkipSamples(AVPacket *packet)
{
    size_t size = 0;
    const uint8_t *skip = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    uint8_t kept[10];
    const bool keep = skip && size == sizeof kept;
    if (keep)
        std::memcpy(kept, skip, sizeof kept);
    av_packet_free_side_data(packet);
    if (!keep)
        return true;
    uint8_t *added = av_packet_new_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, sizeof kept);
    if (!added)
        return false;
    std::memcpy(added, kept, sizeof kept);
    return true;
}

// The length of the MPEG audio frame whose header starts `data`; 0 when it
// does not start with one, or one of free format (whose length no header
// states).
int mpegAudioFrameLength(const uint8_t *data, int size)
{
    if (size < 4)
        return 0;
    const quint32 header = quint32(data[0]) << 24 | quint32(data[1]) << 16 | quint32(data[2]) << 8 | data[3];
    if ((header & 0xFFE00000u) != 0xFFE00000u)
        return 0;
    const int version = int(header >> 19) & 3; // 0: 2.5, 2: 2, 3: 1
    const int layer = 4 - (int(header >> 17) & 3); // 1, 2, 3; 4: reserved
    const int bitrateIndex = int(header >> 12) & 15;
    const int rateIndex = int(header >> 10) & 3;
    const int padding = int(header >> 9) & 1;
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    static const int kBitrates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG-1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG-1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG-1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG-2 and 2.5 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG-2 and 2.5 layers II, III
    };
    static const int kRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int bitrate = 1000 * kBitrates[mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4)][bitrateIndex];
    const int rate = kRates[rateIndex] >> (mpeg1 ? 0 : (version == 2 ? 1 : 2));
    if (layer == 1)
        return (12 * bitrate / rate + padding) * 4;
    return (layer == 3 && !mpeg1 ? 72 : 144) * bitrate / rate + padding;
}

// Headers a reader hands over as packets: those of the next stream of a
// chained Ogg file, which a decoder of these reads in band. The comments
// among them are left out; where the next stream's configuration is not the
// one written, the song ends there.
class InBandHeaders
{
public:
    InBandHeaders(AVCodecID codec, const QByteArray &written)
        : m_codec(codec)
    {
        if (codec == AV_CODEC_ID_VORBIS)
            splitVorbisHeaders(written, m_vorbis);
        m_written = written;
    }

    enum Kind { Audio, Header, OtherConfiguration };

    Kind kind(const uint8_t *data, int size)
    {
        const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qMax(size, 0));
        switch (m_codec) {
        case AV_CODEC_ID_VORBIS:
            if (size <= 0 || !(data[0] & 1))
                return Audio;
            // Identification, comment, setup: judged once the setup is in.
            if (data[0] == 1)
                m_identification = QByteArray(bytes.constData(), bytes.size());
            if (data[0] != 5)
                return Header;
            return m_identification == m_vorbis[0] && bytes == m_vorbis[2] ? Header : OtherConfiguration;
        case AV_CODEC_ID_OPUS:
            if (bytes.startsWith("OpusTags"))
                return Header;
            if (bytes.startsWith("OpusHead"))
                return bytes == m_written ? Header : OtherConfiguration;
            return Audio;
        case AV_CODEC_ID_FLAC:
            // The head of an Ogg FLAC stream: its STREAMINFO behind 17 bytes.
            if (bytes.startsWith("\x7F" "FLAC"))
                return bytes.mid(17, m_written.size()) == m_written ? Header : OtherConfiguration;
            return Audio;
        default:
            return Audio;
        }
    }

private:
    const AVCodecID m_codec;
    QByteArray m_written;
    QByteArray m_vorbis[3];
    QByteArray m_identification;
};

// How much of a packet of `codec` is the codec's own audio: a decoder of
// these reads headers and tags in band too (a Vorbis, Opus or FLAC header
// packet, an ID3v2 tag a reader left in front of an MPEG audio or ADTS
// frame), so a packet is the one frame its head states or nothing. 0
// leaves the packet out.
int audioBytes(AVCodecID codec, bool adts, const uint8_t *data, int size)
{
    if (size <= 0)
        return 0;
    switch (codec) {
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3: {
        const int length = mpegAudioFrameLength(data, size);
        return length > 0 && length <= size ? length : 0;
    }
    case AV_CODEC_ID_AAC: {
        if (!adts)
            return size;
        if (size < 7 || data[0] != 0xFF || (data[1] & 0xF6) != 0xF0)
            return 0;
        const int length = (data[3] & 0x03) << 11 | data[4] << 3 | data[5] >> 5;
        return length >= 7 && length <= size ? length : 0;
    }
    case AV_CODEC_ID_VORBIS:
        return (data[0] & 1) ? 0 : size;
    case AV_CODEC_ID_OPUS:
        return size >= 8 && (std::memcmp(data, "OpusHead", 8) == 0 || std::memcmp(data, "OpusTags", 8) == 0) ? 0 : size;
    case AV_CODEC_ID_FLAC:
        return size >= 2 && data[0] == 0xFF && (data[1] & 0xFE) == 0xF8 ? size : 0;
    default:
        return size;
    }
}

// The times of the packets written: each after the one before (MP4 takes
// no two at the same time). Where the song's times start again (the next
// stream of a chained Ogg file), the packets go on from the end of the
// last one, as they play.
class PacketTimes
{
public:
    explicit PacketTimes(bool strictlyIncreasing)
        : m_strict(strictlyIncreasing)
    {
    }

    // Moves `packet` (in the written stream's time base) to its place; false
    // when it has none.
    bool place(AVPacket *packet)
    {
        if (packet->dts == AV_NOPTS_VALUE)
            packet->dts = packet->pts;
        if (packet->dts == AV_NOPTS_VALUE || (packet->pts != AV_NOPTS_VALUE && packet->pts < packet->dts))
            return false;
        int64_t shift = m_shift;
        int64_t dts = 0;
        if (__builtin_add_overflow(packet->dts, shift, &dts))
            return false;
        if (m_lastDts != AV_NOPTS_VALUE && (dts < m_lastDts || (dts == m_lastDts && m_strict))) {
            int64_t end = 0;
            if (__builtin_add_overflow(m_lastDts, qMax<int64_t>(m_lastDuration, m_strict ? 1 : 0), &end)
                || __builtin_sub_overflow(end, packet->dts, &shift))
                return false;
            dts = end;
        }
        int64_t pts = AV_NOPTS_VALUE;
        if (packet->pts != AV_NOPTS_VALUE && __builtin_add_overflow(packet->pts, shift, &pts))
            return false;
        m_shift = shift;
        packet->dts = dts;
        packet->pts = pts;
        m_lastDts = dts;
        m_lastDuration = qMax<int64_t>(packet->duration, 0);
        return true;
    }

private:
    const bool m_strict;
    int64_t m_shift = 0;
    int64_t m_lastDts = AV_NOPTS_VALUE;
    int64_t m_lastDuration = 0;
};

} // namespace

qint64 AudioStreamCopy::workBound(qint64 songBytes)
{
    return 2 * qMax<qint64>(songBytes, 0) + 1024 * 1024;
}

bool AudioStreamCopy::vouchedCodecConfig(int codecId, const QByteArray &extradata, QByteArray *vouched)
{
    vouched->clear();
    const auto codec = AVCodecID(codecId);
    if (!containerFor(codec))
        return false;
    switch (codec) {
    case AV_CODEC_ID_VORBIS:
        return vorbisConfig(extradata, vouched);
    case AV_CODEC_ID_FLAC:
        return flacConfig(extradata, vouched);
    case AV_CODEC_ID_OPUS:
        return opusConfig(extradata, vouched);
    case AV_CODEC_ID_ALAC:
        return alacConfig(extradata, vouched);
    case AV_CODEC_ID_AAC:
        // Without a configuration the packets are ADTS frames, each with
        // its own in its head: they are written as they are.
        if (extradata.isEmpty())
            return true;
        Q_FALLTHROUGH();
    case AV_CODEC_ID_WMAV1:
    case AV_CODEC_ID_WMAV2:
    case AV_CODEC_ID_WMAPRO:
    case AV_CODEC_ID_WMALOSSLESS:
        if (extradata.size() < 2 || extradata.size() > kMaxSmallConfig)
            return false;
        *vouched = extradata;
        return true;
    default:
        // MPEG audio and PCM need none.
        return true;
    }
}

AudioStreamCopy::Result AudioStreamCopy::copy(const QString &song, const QString &folder, const std::atomic_bool &stop)
{
    if (stop)
        return failed(Failure::Stopped, QString());
    const QFileInfo info(song);
    if (!info.exists())
        return failed(Failure::Missing, QStringLiteral("no file"));
    // Not a pipe or a device, whose opening alone may wait for ever.
    if (!info.isFile())
        return failed(Failure::Unreadable, QStringLiteral("not a regular file"));
    {
        QFile file(song);
        if (!file.open(QIODevice::ReadOnly))
            return failed(Failure::Unreadable, file.errorString());
    }
    const qint64 bound = workBound(info.size());

    AVIOInterruptCB interrupt{&stopRequested, const_cast<std::atomic_bool *>(&stop)};
    const media_formats::LocalMediaInput input(QFile::encodeName(song).toStdString(), interrupt);
    AVFormatContext *in = input.context();
    if (stop)
        return failed(Failure::Stopped, QString());
    if (!in)
        return failed(Failure::NotMedia, QStringLiteral("no single-file format takes it"));
    // A raw stream's reader (FLAC's among them) hands its parser 1 KB at a
    // time by default; the whole song is read here, in larger pieces (the
    // packets the parser cuts are the same). Only a reader with options of
    // its own has them in front of its private data; the others have no
    // such option and keep their way.
    if (in->iformat->priv_class)
        av_opt_set_int(in->priv_data, "raw_packet_size", kRawReadSize, 0);
    if (media_formats::findStreamInfo(in) < 0 && stop)
        return failed(Failure::Stopped, QString());
    const int index = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return failed(Failure::NoAudio, QStringLiteral("no audio stream"));
    const AVStream *audio = in->streams[index];
    const AVCodecParameters *parameters = audio->codecpar;
    const char *container = containerFor(parameters->codec_id);
    const QString codecName = QString::fromLatin1(avcodec_get_name(parameters->codec_id));
    if (!container)
        return failed(Failure::UnsupportedAudio, QStringLiteral("codec %1").arg(codecName));
    QByteArray config;
    const QByteArray extradata = parameters->extradata_size > 0
        ? QByteArray(reinterpret_cast<const char *>(parameters->extradata), parameters->extradata_size)
        : QByteArray();
    // AAC of a raw stream (ADTS frames) stays one: no tags written.
    const bool adts = parameters->codec_id == AV_CODEC_ID_AAC && extradata.isEmpty();
    if (adts)
        container = "adts";
    if (!plausibleAudio(parameters) || !vouchedCodecConfig(parameters->codec_id, extradata, &config))
        return failed(Failure::Refused, QStringLiteral("codec %1 with settings not vouched for").arg(codecName));
    // Only the chosen stream is read further.
    for (unsigned i = 0; i < in->nb_streams; ++i)
        in->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    auto stream = std::make_shared<WorkingFile>(folder + QStringLiteral("/stream") + suffixFor(container));
    QString error;
    if (!stream->create(0600, &error))
        return failed(Failure::CannotWrite, error);
    Output output;
    output.fd = stream->handle();
    output.bound = bound;
    OutputIo io(&output);
    AVFormatContext *made = nullptr;
    if (!io.context || avformat_alloc_output_context2(&made, nullptr, container, nullptr) < 0 || !made)
        return failed(Failure::CannotWrite, QStringLiteral("no %1 muxer").arg(QLatin1String(container)));
    const OutputPtr out(made);
    const bool matroska = qstrcmp(container, "matroska") == 0;
    out->pb = io.context;
    out->flags |= AVFMT_FLAG_BITEXACT | AVFMT_FLAG_CUSTOM_IO;
    // Written in large pieces rather than a packet at a time: Matroska hands
    // over whole clusters (written straight through), MP4 its packets,
    // gathered in the buffer.
    out->flush_packets = 0;
    io.context->direct = matroska ? 1 : 0;
    AVStream *written = avformat_new_stream(out.get(), nullptr);
    if (!written || !copyParameters(parameters, config, written->codecpar))
        return failed(Failure::Refused, QStringLiteral("codec %1 with settings not vouched for").arg(codecName));
    written->time_base = audio->time_base;
    // No checksums of our own in the stream: the file lives beside its
    // reader, and they cost as much as reading the song.
    AVDictionary *options = nullptr;
    if (matroska)
        av_dict_set(&options, "write_crc32", "0", 0);
    int status = avformat_write_header(out.get(), &options);
    av_dict_free(&options);
    if (status < 0) {
        return failed(output.pastBound ? Failure::Refused : Failure::CannotWrite,
                      QStringLiteral("the %1 header: %2").arg(QLatin1String(container), errorText(status)));
    }

    const PacketPtr packet(av_packet_alloc());
    if (!packet)
        return failed(Failure::CannotWrite, QStringLiteral("no packet"));
    qint64 work = 0;
    qint64 packets = 0;
    PacketTimes times(!(out->oformat->flags & AVFMT_TS_NONSTRICT));
    InBandHeaders headers(parameters->codec_id, config);
    // The song's configuration as written; a reader may change it in place
    // (the next stream of a chained Ogg file).
    const uint8_t *readConfig = parameters->extradata;
    int readConfigSize = parameters->extradata_size;
    for (;;) {
        if (stop)
            return failed(Failure::Stopped, QString());
        status = av_read_frame(in, packet.get());
        if (status < 0)
            break;
        if (packet->stream_index != index) {
            av_packet_unref(packet.get());
            continue;
        }
        work += qMax(packet->size, 0) + kPacketOverhead;
        if (work > bound)
            return failed(Failure::Refused, QStringLiteral("more packets than the song's size holds"));
        // Audio in another configuration than the one written cannot follow
        // in this stream: the song ends there.
        const InBandHeaders::Kind kind = headers.kind(packet->data, packet->size);
        if (kind == InBandHeaders::OtherConfiguration) {
            av_packet_unref(packet.get());
            break;
        }
        if (kind == InBandHeaders::Header) {
            av_packet_unref(packet.get());
            continue;
        }
        if (parameters->extradata != readConfig || parameters->extradata_size != readConfigSize) {
            readConfig = parameters->extradata;
            readConfigSize = parameters->extradata_size;
            const QByteArray changed = readConfigSize > 0
                ? QByteArray(reinterpret_cast<const char *>(readConfig), readConfigSize)
                : QByteArray();
            QByteArray vouched;
            if (!vouchedCodecConfig(parameters->codec_id, changed, &vouched) || vouched != config) {
                av_packet_unref(packet.get());
                break;
            }
        }
        if (parameters->sample_rate != written->codecpar->sample_rate
            || parameters->ch_layout.nb_channels != written->codecpar->ch_layout.nb_channels) {
            av_packet_unref(packet.get());
            break;
        }
        packet->stream_index = 0;
        packet->pos = -1;
        av_packet_rescale_ts(packet.get(), audio->time_base, written->time_base);
        // A packet with no audio of the codec or no time, or a time the
        // muxer would refuse, is left out.
        const int audioSize = audioBytes(parameters->codec_id, adts, packet->data, packet->size);
        if (audioSize <= 0 || !times.place(packet.get())) {
            av_packet_unref(packet.get());
            continue;
        }
        packet->size = audioSize;
        if (!keepOnlySkipSamples(packet.get()))
            return failed(Failure::CannotWrite, QStringLiteral("no memory"));
        status = av_interleaved_write_frame(out.get(), packet.get());
        av_packet_unref(packet.get());
        if (status < 0) {
            return failed(output.pastBound ? Failure::Refused : Failure::CannotWrite,
                          QStringLiteral("a packet: %1").arg(errorText(status)));
        }
        ++packets;
    }
    if (stop || status == AVERROR_EXIT)
        return failed(Failure::Stopped, QString());
    // A read that fails mid-way ends the song there, as a player would;
    // a file that cannot be read at all is no song.
    if (status == AVERROR(EIO) && packets == 0)
        return failed(Failure::Unreadable, errorText(status));
    if (packets == 0)
        return failed(Failure::NoAudio, QStringLiteral("no audio packet"));
    status = av_write_trailer(out.get());
    avio_flush(io.context);
    if (status < 0 || io.context->error < 0) {
        return failed(output.pastBound ? Failure::Refused : Failure::CannotWrite,
                      QStringLiteral("the %1 index: %2").arg(QLatin1String(container), errorText(status < 0 ? status : io.context->error)));
    }
    Result result;
    result.stream = std::move(stream);
    result.detail = QStringLiteral("%1 in %2, %3 packets, %4 bytes")
                        .arg(codecName, QLatin1String(container))
                        .arg(packets)
                        .arg(output.size);
    return result;
}
