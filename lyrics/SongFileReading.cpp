#include "lyrics/SongFileReading.h"

#include "core/LocalMediaInput.h"
#include "core/OutsidePicture.h"
#include "core/SynchronisedId3v2Head.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QImage>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <mutex>

namespace {

// Every FFmpeg object is held by one of these owners, so that each early
// return frees what was made before it.
struct OutputFreer
{
    void operator()(AVFormatContext *context) const { avformat_free_context(context); }
};
struct CodecFreer
{
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct FrameFreer
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct PacketFreer
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct ScalerFreer
{
    void operator()(SwsContext *context) const { sws_freeContext(context); }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputFreer>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFreer>;

void initNetworkOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { avformat_network_init(); });
}

using InputPtr = std::unique_ptr<media_formats::LocalMediaInput>;

// Opens a local file as media, the way the download library does: only the
// single-file formats read it, and nothing it names is opened, so that a
// playlist in disguise ("song.mp3" that is an HLS list) reaches no other
// file. Its context is null for a file that is no such media. The ID3v2
// tags at its head are read with their unsynchronisation undone, as TagLib
// reads them, which libavformat does wrongly (SynchronisedId3v2Head).
InputPtr openInput(const QString &path)
{
    initNetworkOnce();
    return InputPtr(new media_formats::LocalMediaInput(QFile::encodeName(path).toStdString(), {nullptr, nullptr},
                                                       &SynchronisedId3v2Head::of));
}

// A tag value as kept: UTF-8 cut at a character's start within the bound.
QString boundedValue(const char *raw)
{
    QByteArray bytes(raw ? raw : "");
    if (bytes.size() > SongFileReading::kMaxTagValueBytes) {
        int end = SongFileReading::kMaxTagValueBytes;
        while (end > 0 && (quint8(bytes.at(end)) & 0xC0) == 0x80)
            --end;
        bytes.truncate(end);
    }
    return QString::fromUtf8(bytes);
}

void readDictionary(QVector<QPair<QString, QString>> *tags, const AVDictionary *dictionary)
{
    const AVDictionaryEntry *entry = nullptr;
    while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        if (tags->size() >= SongFileReading::kMaxTags)
            return;
        tags->append({boundedValue(entry->key), boundedValue(entry->value)});
    }
}

// The container's tags; only when it has none, those of every stream. And
// the audio streams' own, in any case.
void readTags(SongFileReading &reading, const AVFormatContext *input)
{
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            readDictionary(&reading.audioStreamTags, input->streams[i]->metadata);
    }
    if (input->metadata) {
        readDictionary(&reading.tags, input->metadata);
        return;
    }
    reading.tagsOfStreams = true;
    for (unsigned i = 0; i < input->nb_streams; ++i)
        readDictionary(&reading.tags, input->streams[i]->metadata);
}

// Whether a probed file holds sound at all: FFmpeg takes a 0-byte or junk
// ".flac" for a FLAC stream without channels, which is no song.
bool hasSound(const AVFormatContext *input)
{
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters *parameters = input->streams[i]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_AUDIO && parameters->ch_layout.nb_channels > 0)
            return true;
    }
    return false;
}

// What `path` opened as `input` is to the import: a song when its streams
// were probed with sound among them and no compressed movie box was met on
// the way (one is never inflated, so what the file's movie holds is out of
// reach).
SongFileReading::Kind probedKind(const media_formats::LocalMediaInput &input)
{
    AVFormatContext *context = input.context();
    const bool song = context && media_formats::findStreamInfo(context) >= 0 && hasSound(context);
    if (input.refusedCompressedMovie())
        return SongFileReading::Kind::CompressedMovie;
    return song ? SongFileReading::Kind::Song : SongFileReading::Kind::NoSong;
}

// The J formats are full-range names of the plain YUV layouts; the scaler
// wants the plain name with the range stated.
AVPixelFormat plainLayout(AVPixelFormat format, bool *fullRange)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        *fullRange = true;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        *fullRange = true;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        *fullRange = true;
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        *fullRange = true;
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        *fullRange = true;
        return AV_PIX_FMT_YUV411P;
    default:
        return format;
    }
}

// The frame as full-range 4:2:0, the one layout the JPEG encoder is set up
// for; null when the frame's format cannot be converted.
FramePtr toJpegLayout(const AVFrame *source)
{
    bool sourceFull = source->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat sourceFormat = plainLayout(AVPixelFormat(source->format), &sourceFull);
    if (!sws_isSupportedInput(sourceFormat))
        return {};

    FramePtr target(av_frame_alloc());
    if (!target)
        return {};
    target->format = AV_PIX_FMT_YUVJ420P;
    target->width = source->width;
    target->height = source->height;
    target->color_range = AVCOL_RANGE_JPEG;
    if (av_frame_get_buffer(target.get(), 0) < 0)
        return {};

    // The ranges are set before the scaler is initialised: a plain copy is
    // chosen only when nothing is to be converted.
    ScalerPtr scaler(sws_alloc_context());
    if (!scaler)
        return {};
    SwsContext *s = scaler.get();
    if (av_opt_set_int(s, "srcw", source->width, 0) < 0
        || av_opt_set_int(s, "srch", source->height, 0) < 0
        || av_opt_set_int(s, "src_format", sourceFormat, 0) < 0
        || av_opt_set_int(s, "src_range", sourceFull ? 1 : 0, 0) < 0
        || av_opt_set_int(s, "dstw", source->width, 0) < 0
        || av_opt_set_int(s, "dsth", source->height, 0) < 0
        || av_opt_set_int(s, "dst_format", AV_PIX_FMT_YUV420P, 0) < 0
        || av_opt_set_int(s, "dst_range", 1, 0) < 0
        || av_opt_set_int(s, "sws_flags", SWS_BICUBIC, 0) < 0
        || sws_init_context(s, nullptr, nullptr) < 0)
        return {};
    const int rows = sws_scale(s, source->data, source->linesize, 0, source->height,
                               target->data, target->linesize);
    if (rows != source->height)
        return {};
    return target;
}

// The cover of a stream of still pictures (Motion JPEG, PNG), whose first
// packet is the first frame's picture whole: a JPEG is kept as it is, when
// OutsidePicture takes it (a size stated within its limit); a PNG is
// decoded by OutsidePicture, as every picture from outside is, and kept as a
// JPEG. FFmpeg's decoders would do all a picture asks: work through every
// scan of a progressive JPEG (a few dozen bytes make one more pass over
// every block, thousands of them cost seconds), inflate every text chunk of
// a PNG.
bool pictureFrame(AVFormatContext *input, int index, AVCodecID codec, QByteArray *jpeg)
{
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return false;
    while (av_read_frame(input, packet.get()) >= 0) {
        if (packet->stream_index != index) {
            av_packet_unref(packet.get());
            continue;
        }
        const QByteArray bytes(reinterpret_cast<const char *>(packet->data), packet->size);
        av_packet_unref(packet.get());
        if (codec == AV_CODEC_ID_MJPEG) {
            QBuffer buffer;
            buffer.setData(bytes);
            QByteArray format;
            const QSize size =
                buffer.open(QIODevice::ReadOnly) ? OutsidePicture::acceptedSize(&buffer, &format) : QSize();
            if (!size.isValid() || format != "jpeg" || !bytes.startsWith("\xFF\xD8\xFF"))
                return false;
            qDebug().nospace() << "[id3]:cover frame: " << size.width() << "x" << size.height();
            *jpeg = bytes;
            return true;
        }
        const QImage picture = OutsidePicture::fromData(bytes);
        if (picture.isNull())
            return false;
        qDebug().nospace() << "[id3]:cover frame: " << picture.width() << "x" << picture.height();
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        if (!picture.convertToFormat(QImage::Format_RGB32).save(&out, "JPEG", 90))
            return false;
        *jpeg = out.data();
        return true;
    }
    return false;
}

} // namespace

SongFileReading SongFileReading::read(const QString &path)
{
    SongFileReading reading;
    InputPtr opened = openInput(path);
    reading.kind = probedKind(*opened);
    if (reading.kind != Kind::Song)
        return reading;
    AVFormatContext *input = opened->context();
    reading.durationMicroseconds = input->duration > 0 ? qint64(input->duration) : 0;
    readTags(reading, input);

    // The cover the workspace shows (and the tag writer compares with the
    // file's pictures): the front cover among several pictures, else the
    // first one (M4A files know no picture types; their first is the front).
    bool hasVideo = false;
    const AVStream *cover = nullptr;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *stream = input->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            hasVideo = true;
        if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) || !stream->attached_pic.data)
            continue;
        const AVDictionaryEntry *type = av_dict_get(stream->metadata, "comment", nullptr, 0);
        const bool front = type && qstrcmp(type->value, "Cover (front)") == 0;
        if (!cover || front) {
            const AVDictionaryEntry *chosenType = cover ? av_dict_get(cover->metadata, "comment", nullptr, 0) : nullptr;
            if (!chosenType || qstrcmp(chosenType->value, "Cover (front)") != 0)
                cover = stream;
        }
    }
    if (cover) {
        const AVPacket &picture = cover->attached_pic;
        if (picture.size > 0 && picture.size <= kMaxCoverBytes)
            reading.cover = QByteArray(reinterpret_cast<const char *>(picture.data), picture.size);
        else
            qWarning().noquote() << "[id3] cover larger than the import keeps, left out:" << path;
    }
    opened.reset();

    // Without a video stream there is nothing to decode a cover from.
    if (reading.cover.isEmpty() && hasVideo) {
        QByteArray jpeg;
        if (coverFromVideoStream(path, &jpeg) && jpeg.size() <= kMaxCoverBytes)
            reading.cover = jpeg;
    }
    return reading;
}

bool SongFileReading::mayBeCut(const QString &value)
{
    return value.toUtf8().size() > kMaxTagValueBytes - 4;
}

bool SongFileReading::isSong(const QString &path)
{
    const InputPtr opened = openInput(path);
    return probedKind(*opened) == Kind::Song;
}

bool SongFileReading::coverFromVideoStream(const QString &path, QByteArray *jpeg)
{
    InputPtr opened = openInput(path);
    AVFormatContext *input = opened->context();
    if (!input || media_formats::findStreamInfo(input) < 0)
        return false;

    int index = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            index = int(i);
            break;
        }
    }
    if (index < 0)
        return false;
    const AVCodecParameters *parameters = input->streams[index]->codecpar;
    if (parameters->codec_id == AV_CODEC_ID_MJPEG || parameters->codec_id == AV_CODEC_ID_PNG)
        return pictureFrame(input, index, parameters->codec_id, jpeg);
    const AVCodec *codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return false;
    CodecPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0)
        return false;
    // The frame is a picture from outside: one stating more pixels than
    // OutsidePicture takes is refused by the decoder before it is decoded.
    decoder->max_pixels = OutsidePicture::kMaxPixels;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return false;
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    if (!frame || !packet)
        return false;

    bool decoded = false;
    QByteArray encoded;
    const auto takeFrame = [&] {
        if (avcodec_receive_frame(decoder.get(), frame.get()) < 0)
            return false;
        qDebug().nospace() << "[id3]:cover frame: " << frame->width << "x" << frame->height;
        encoded = frameAsJpeg(frame.get());
        decoded = true;
        return true;
    };

    bool sendFailed = false;
    while (av_read_frame(input, packet.get()) >= 0) {
        if (packet->stream_index != index) {
            av_packet_unref(packet.get());
            continue;
        }
        const int sent = avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (sent < 0) {
            sendFailed = true;
            break;
        }
        if (takeFrame())
            break;
    }
    // A decoder may hold its first frame back until it knows the stream ended.
    if (!decoded && !sendFailed && avcodec_send_packet(decoder.get(), nullptr) >= 0)
        takeFrame();
    if (encoded.isEmpty())
        return false;
    *jpeg = encoded;
    return true;
}

QByteArray SongFileReading::frameAsJpeg(AVFrame *frame)
{
    if (!frame || frame->width <= 0 || frame->height <= 0 || frame->format < 0)
        return {};

    AVFormatContext *rawOutput = nullptr;
    if (avformat_alloc_output_context2(&rawOutput, nullptr, "mjpeg", nullptr) < 0 || !rawOutput)
        return {};
    const OutputPtr output(rawOutput);
    if (!avformat_new_stream(output.get(), nullptr))
        return {};
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec)
        return {};
    CodecPtr encoder(avcodec_alloc_context3(codec));
    if (!encoder)
        return {};
    encoder->width = frame->width;
    encoder->height = frame->height;
    encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
    encoder->color_range = AVCOL_RANGE_JPEG;
    encoder->time_base = AVRational{25, 1};

    // Decoders deliver RGB, 4:2:2, 4:4:4, 10-bit and more; the encoder takes
    // only the layout it was opened with.
    const FramePtr converted = toJpegLayout(frame);
    if (!converted)
        return {};
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0)
        return {};
    PacketPtr packet(av_packet_alloc());
    if (!packet || avcodec_send_frame(encoder.get(), converted.get()) < 0)
        return {};
    int received = avcodec_receive_packet(encoder.get(), packet.get());
    if (received == AVERROR(EAGAIN) && avcodec_send_frame(encoder.get(), nullptr) >= 0)
        received = avcodec_receive_packet(encoder.get(), packet.get());
    if (received < 0 || packet->size <= 0)
        return {};
    return QByteArray(reinterpret_cast<const char *>(packet->data), packet->size);
}
