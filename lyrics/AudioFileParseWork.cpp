#include "lyrics/AudioFileParseWork.h"

#include "core/FileHelpers.h"
#include "core/LocalMediaInput.h"
#include "core/OutsidePicture.h"
#include "core/WorkingFile.h"
#include "core/cjson.h"
#include "lyrics/AudioFileUtils.h"
#include "lyrics/ID3Info.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <climits>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Ids of imported records: shared by every import of the process, never reset.
std::atomic<qint64> g_nextId{0};

void initNetworkOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { avformat_network_init(); });
}

using InputPtr = std::unique_ptr<media_formats::LocalMediaInput>;

// Opens a local file as media, the way the download library does: only the
// single-file formats read it, and nothing it names is opened, so that a
// playlist in disguise ("song.mp3" that is an HLS list) reaches no other
// file. Its context is null for a file that is no such media.
InputPtr openInput(const QString &path)
{
    return InputPtr(new media_formats::LocalMediaInput(QFile::encodeName(path).toStdString()));
}

bool isAudioFile(const QFileInfo &info)
{
    static const QStringList suffixes = id3::audio_suffix_list();
    return suffixes.contains(info.suffix().toLower());
}

// The container's whole seconds, truncated toward zero; an unknown duration
// (a large negative number) and anything beyond an int are clamped.
int wholeSeconds(int64_t microseconds)
{
    const double seconds = double(microseconds) / 1000000.0;
    if (seconds <= 0)
        return 0;
    if (seconds >= double(INT_MAX))
        return INT_MAX;
    return int(seconds);
}

void readTag(ID3Info &record, const char *rawKey, const char *rawValue)
{
    const QString key = QString::fromUtf8(rawKey).toLower();
    const QString value = QString::fromUtf8(rawValue);
    if (key == QLatin1String("title")) {
        record.title = value;
    } else if (key == QLatin1String("artist")) {
        record.artist = value;
    } else if (key == QLatin1String("album")) {
        record.album = value;
    } else if (key == QLatin1String("genre")) {
        record.genre = value;
    } else if (key == QLatin1String("date")) {
        record.date = value;
    } else if (key == QLatin1String("track")) {
        const QStringList parts = value.split(QLatin1Char('/'), Qt::KeepEmptyParts);
        record.trackMin = parts.at(0);
        if (parts.size() >= 2)
            record.trackMax = parts.at(1);
    } else if (key == QLatin1String("path")) {
        record.lyricsPath = value;
    }
}

void readDictionary(ID3Info &record, const AVDictionary *dictionary)
{
    const AVDictionaryEntry *entry = nullptr;
    while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX)))
        readTag(record, entry->key, entry->value);
}

// The container's tags; only when it has none, those of every stream.
void readTags(ID3Info &record, const AVFormatContext *input)
{
    if (input->metadata) {
        readDictionary(record, input->metadata);
        return;
    }
    for (unsigned i = 0; i < input->nb_streams; ++i)
        readDictionary(record, input->streams[i]->metadata);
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

// Whether `path` opened as `input` is a song to the import: its streams
// probed, sound among them, and no compressed movie box met on the way (one
// is never inflated, so what the file's movie holds is out of reach; the
// refusal is logged with its reason).
bool probedAsSong(const QString &path, const media_formats::LocalMediaInput &input)
{
    AVFormatContext *context = input.context();
    const bool song = context && media_formats::findStreamInfo(context) >= 0 && hasSound(context);
    if (input.refusedCompressedMovie()) {
        qWarning().noquote() << "[id3] refused as a song: its movie is compressed (a cmov box), which is never"
                                " inflated:"
                             << path;
        return false;
    }
    return song;
}

QString importedTags(const ID3Info &record)
{
    const QJsonObject tags{
        {QStringLiteral("title"), record.title},
        {QStringLiteral("artist"), record.artist},
        {QStringLiteral("album"), record.album},
        {QStringLiteral("genre"), record.genre},
        {QStringLiteral("date"), record.date},
        {QStringLiteral("trackMin"), record.trackMin},
        {QStringLiteral("trackMax"), record.trackMax},
        {QStringLiteral("localCover"), record.localCover},
    };
    return cjson::json_to_string(tags);
}

// The largest lyric file the import reads; lyrics are a few kilobytes.
constexpr qint64 kMaxLyricFileBytes = 1 << 20;

bool hasLyricSuffix(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("lrc") || suffix == QLatin1String("txt") || suffix == QLatin1String("srt");
}

enum class LyricFile { Missing, NoLyricFile, Unreadable, Read };

// The bytes of the lyric file the "PATH" tag names. The tag comes with the
// audio file, from anywhere: only a regular file (links followed) named as a
// lyric file, under its link's name and its own, of at most 1 MiB, is read.
// It is opened without blocking and looked at again once open, so that a
// pipe or a device swapped in meanwhile never holds the import up.
LyricFile readLyricBytes(const QString &path, QByteArray *bytes)
{
    if (path.isEmpty())
        return LyricFile::Missing;
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return LyricFile::Missing;
    if (!S_ISREG(info.st_mode) || !hasLyricSuffix(path) || !hasLyricSuffix(QFileInfo(path).canonicalFilePath())) {
        qWarning().noquote() << "[id3] the \"PATH\" tag names no lyric file, not read:" << path;
        return LyricFile::NoLyricFile;
    }
    const auto tooLarge = [&path]() {
        qWarning().noquote() << "[id3] lyric file larger than 1 MiB, not read:" << path;
        return LyricFile::NoLyricFile;
    };
    if (info.st_size > kMaxLyricFileBytes)
        return tooLarge();

    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return LyricFile::Unreadable;
    LyricFile result = LyricFile::Read;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        qWarning().noquote() << "[id3] the \"PATH\" tag names no lyric file, not read:" << path;
        result = LyricFile::NoLyricFile;
    } else {
        // One byte more than allowed tells a file that grew meanwhile.
        bytes->resize(int(kMaxLyricFileBytes) + 1);
        qint64 total = 0;
        while (total < bytes->size()) {
            const ssize_t got = ::read(fd, bytes->data() + total, size_t(bytes->size() - total));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                result = LyricFile::Unreadable;
                break;
            }
            if (got == 0)
                break;
            total += got;
        }
        bytes->resize(int(total));
        if (result == LyricFile::Read && total > kMaxLyricFileBytes)
            result = tooLarge();
    }
    ::close(fd);
    return result;
}

// The lyric file an earlier write recorded in the "PATH" tag. Lyric files
// are UTF-8 (a byte-order mark decides when there is one), whatever the
// locale of the process.
void readLyricFile(ID3Info &record)
{
    QByteArray bytes;
    const LyricFile found = readLyricBytes(record.lyricsPath, &bytes);
    if (found == LyricFile::Missing || found == LyricFile::NoLyricFile) {
        record.lyricsPath.clear();
        record.plainLyrics.clear();
        record.syncedLyrics.clear();
        record.srtLyrics.clear();
        return;
    }
    if (found == LyricFile::Unreadable) {
        record.plainLyrics.clear();
        record.syncedLyrics.clear();
        record.srtLyrics.clear();
        return;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream stream(&buffer);
    stream.setCodec("UTF-8");
    stream.setAutoDetectUnicode(true);
    const QString text = stream.readAll();

    if (record.lyricsPath.endsWith(QLatin1String(".lrc"), Qt::CaseInsensitive)
        || record.lyricsPath.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) {
        static const QRegularExpression stamp(QStringLiteral("\\[\\d{2}:\\d{2}(?:\\.\\d{2,3})?\\]"));
        record.syncedLyrics = text;
        record.plainLyrics = QString(text).remove(stamp).trimmed();
        if (record.plainLyrics == record.syncedLyrics)
            record.syncedLyrics.clear();
        record.srtLyrics.clear();
    } else {
        record.plainLyrics.clear();
        record.syncedLyrics.clear();
        record.srtLyrics = text;
    }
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

} // namespace

AudioFileParseWork::AudioFileParseWork(QObject *parent)
    : QObject(parent)
{
    registerID3InfoMetaType();
}

void AudioFileParseWork::setDir(QStringList paths, bool recursive)
{
    m_paths = paths;
    m_recursive = recursive;
}

void AudioFileParseWork::stop()
{
    m_stop = true;
}

void AudioFileParseWork::process()
{
    Q_ASSERT(QThread::currentThread() == thread());
    m_found.clear();
    m_count = 0;

    for (const QString &entry : qAsConst(m_paths)) {
        const QFileInfo info(entry);
        if (info.isFile()) {
            if (isAudioFile(info)) {
                m_found.append(entry);
                countFound();
            }
        } else if (info.isDir()) {
            m_found += findAudioFiles(entry, m_recursive);
        }
        if (m_stop) {
            emit sStopped();
            return;
        }
    }
    emit sFileAllCount(m_found.size());

    // Working files a killed write left beside the songs (a song's size
    // each) go, unless a write running now holds them.
    QSet<QString> folders;
    for (const QString &file : qAsConst(m_found)) {
        const QString folder = QFileInfo(file).absolutePath();
        if (!folders.contains(folder)) {
            folders.insert(folder);
            remove_stale_working_files(folder);
        }
    }

    for (int i = 0; i < m_found.size(); ++i) {
        if (m_stop) {
            emit sStopped();
            return;
        }
        getID3Metadata(m_found.at(i), i + 1);
    }
    QThread::msleep(100);
    emit sFinish();
}

void AudioFileParseWork::countFound()
{
    ++m_count;
    emit sFileAllCount(m_count);
}

QStringList AudioFileParseWork::findAudioFiles(const QString &dir, bool recursive)
{
    QSet<QString> scanned;
    return scanFolder(dir, recursive, scanned);
}

QStringList AudioFileParseWork::scanFolder(const QString &dir, bool recursive, QSet<QString> &scanned)
{
    if (dir.isEmpty())
        return {};
    const QDir folder(dir);
    if (!folder.exists()) {
        qDebug() << "Directory does not exist:" << dir;
        return {};
    }
    // Links may lead back to a folder already scanned, an ancestor included.
    QString real = folder.canonicalPath();
    if (real.isEmpty())
        real = folder.absolutePath();
    if (scanned.contains(real))
        return {};
    scanned.insert(real);

    QStringList found;
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &file : files) {
        if (isAudioFile(file)) {
            found.append(file.absoluteFilePath());
            countFound();
        }
    }
    if (recursive) {
        const QFileInfoList folders = folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QFileInfo &sub : folders)
            found += scanFolder(sub.absoluteFilePath(), true, scanned);
    }
    return found;
}

namespace {

// The cover of a stream of still pictures (Motion JPEG, PNG), whose first
// packet is the first frame's picture whole: a JPEG is written as it is,
// when OutsidePicture takes it (a size stated within its limit); a PNG is
// decoded by OutsidePicture, as every picture from outside is, and written
// as a JPEG. FFmpeg's decoders would do all a picture asks: work through
// every scan of a progressive JPEG (a few dozen bytes make one more pass over
// every block, thousands of them cost seconds), inflate every text chunk of
// a PNG.
bool savePictureFrame(AVFormatContext *input, int index, AVCodecID codec, const QString &coverPath)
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
            return save_cache_file_atomically(coverPath, bytes);
        }
        const QImage picture = OutsidePicture::fromData(bytes);
        if (picture.isNull())
            return false;
        qDebug().nospace() << "[id3]:cover frame: " << picture.width() << "x" << picture.height();
        QBuffer jpeg;
        jpeg.open(QIODevice::WriteOnly);
        return picture.convertToFormat(QImage::Format_RGB32).save(&jpeg, "JPEG", 90)
            && save_cache_file_atomically(coverPath, jpeg.data());
    }
    return false;
}

} // namespace

bool AudioFileParseWork::isSongFile(const QString &path)
{
    initNetworkOnce();
    const InputPtr opened = openInput(path);
    return probedAsSong(path, *opened);
}

void AudioFileParseWork::getID3Metadata(QString path, int order)
{
    initNetworkOnce();
    InputPtr opened = openInput(path);
    if (!probedAsSong(path, *opened))
        return;
    AVFormatContext *input = opened->context();

    std::unique_ptr<ID3Info> record(new ID3Info);
    record->order = order;
    record->id = int(g_nextId.fetch_add(1));
    record->path = path;
    record->duration = id3::seconds_to_hms(wholeSeconds(input->duration));

    readTags(*record, input);
    if (record->title.isEmpty()) {
        const QFileInfo info(path);
        QString title = info.fileName();
        const QString ending = QLatin1Char('.') + info.suffix();
        if (title.endsWith(ending, Qt::CaseInsensitive))
            title.chop(ending.size());
        record->title = title;
        record->titleFromTag = false;
    } else {
        record->titleFromTag = true;
    }

    // The cover the workspace shows (and the tag writer compares with the
    // file's pictures): the front cover among several pictures, else the
    // first one (M4A files know no picture types; their first is the front).
    const QString coverPath = id3::url_snapshot_path(path);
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
        const QByteArray bytes =
            QByteArray::fromRawData(reinterpret_cast<const char *>(picture.data), picture.size);
        if (save_cache_file_atomically(coverPath, bytes))
            record->localCover = coverPath;
    }
    opened.reset();

    // Without a video stream there is nothing to decode a cover from.
    if (record->localCover.isEmpty() && hasVideo) {
        QString target = coverPath;
        if (getCoverByStreamTrack(path, target))
            record->localCover = coverPath;
    }

    record->importedTags = importedTags(*record);
    readLyricFile(*record);
    record->state = record->lyricsPath.isEmpty() ? StateMissing : StateHandled;
    emit sFileAdded(record.release());
}

bool AudioFileParseWork::getCoverByStreamTrack(QString path, QString &coverPath)
{
    initNetworkOnce();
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
        return savePictureFrame(input, index, parameters->codec_id, coverPath);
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
    bool saved = false;
    const auto takeFrame = [&] {
        if (avcodec_receive_frame(decoder.get(), frame.get()) < 0)
            return false;
        qDebug().nospace() << "[id3]:cover frame: " << frame->width << "x" << frame->height;
        saved = saveFrameAsJpeg(frame.get(), coverPath);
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
    return saved;
}

bool AudioFileParseWork::saveFrameAsJpeg(AVFrame *frame, QString path)
{
    if (!frame || frame->width <= 0 || frame->height <= 0 || frame->format < 0)
        return false;

    AVFormatContext *rawOutput = nullptr;
    if (avformat_alloc_output_context2(&rawOutput, nullptr, "mjpeg", nullptr) < 0 || !rawOutput)
        return false;
    const OutputPtr output(rawOutput);
    if (!avformat_new_stream(output.get(), nullptr))
        return false;
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec)
        return false;
    CodecPtr encoder(avcodec_alloc_context3(codec));
    if (!encoder)
        return false;
    encoder->width = frame->width;
    encoder->height = frame->height;
    encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
    encoder->color_range = AVCOL_RANGE_JPEG;
    encoder->time_base = AVRational{25, 1};

    // Decoders deliver RGB, 4:2:2, 4:4:4, 10-bit and more; the encoder takes
    // only the layout it was opened with.
    const FramePtr converted = toJpegLayout(frame);
    if (!converted)
        return false;
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0)
        return false;
    PacketPtr packet(av_packet_alloc());
    if (!packet || avcodec_send_frame(encoder.get(), converted.get()) < 0)
        return false;
    int received = avcodec_receive_packet(encoder.get(), packet.get());
    if (received == AVERROR(EAGAIN) && avcodec_send_frame(encoder.get(), nullptr) >= 0)
        received = avcodec_receive_packet(encoder.get(), packet.get());
    if (received < 0 || packet->size <= 0)
        return false;
    return save_cache_file_atomically(
        path, QByteArray::fromRawData(reinterpret_cast<const char *>(packet->data), packet->size));
}
