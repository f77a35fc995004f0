// Any bytes as a song the player copies the audio of: the copy reads what
// is there and no more, writes at most its bound, and what it writes is one
// audio stream and nothing else, read back through the same door; a copy
// that fails leaves no file. Inputs starting with "cfg:" are a codec (one
// byte: an index into the codecs below) and its configuration bytes, whose
// vouched form must be what the copy may write.
#include "core/LocalMediaInput.h"
#include "core/WorkingFile.h"
#include "fuzz/FuzzSongFile.h"
#include "workspace/player/AudioStreamCopy.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace {

const AVCodecID kCodecs[] = {AV_CODEC_ID_VORBIS, AV_CODEC_ID_FLAC,  AV_CODEC_ID_OPUS,  AV_CODEC_ID_ALAC,
                             AV_CODEC_ID_AAC,    AV_CODEC_ID_WMAV2, AV_CODEC_ID_MP3,   AV_CODEC_ID_PCM_S16LE,
                             AV_CODEC_ID_AC3,    AV_CODEC_ID_NONE};

void checkConfig(const uint8_t *data, size_t size)
{
    if (size < 1)
        return;
    const AVCodecID codec = kCodecs[data[0] % (sizeof kCodecs / sizeof kCodecs[0])];
    const QByteArray extradata(reinterpret_cast<const char *>(data + 1), int(size - 1));
    QByteArray vouched;
    if (!AudioStreamCopy::vouchedCodecConfig(codec, extradata, &vouched)) {
        if (!vouched.isEmpty())
            __builtin_trap();
        return;
    }
    // A rebuilt comment header is at most 16 bytes, its lacing one more.
    if (vouched.size() > extradata.size() + 18)
        __builtin_trap();
    if (codec == AV_CODEC_ID_VORBIS) {
        // Vouched again, the same: its comment header is already the empty one.
        QByteArray again;
        if (!AudioStreamCopy::vouchedCodecConfig(codec, vouched, &again) || again != vouched
            || !vouched.contains(QByteArray("\x03vorbis\0\0\0\0\0\0\0\0\x01", 16)))
            __builtin_trap();
    }
    if (codec == AV_CODEC_ID_FLAC && vouched.size() != 34)
        __builtin_trap();
}

// The copy as the player would open it: one audio stream, no attached
// picture, no chapters.
void checkStream(const QString &path)
{
    const media_formats::LocalMediaInput input(QFile::encodeName(path).toStdString());
    const AVFormatContext *context = input.context();
    if (!context || context->nb_streams != 1 || context->nb_chapters != 0)
        __builtin_trap();
    const AVStream *stream = context->streams[0];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    static QTemporaryDir streams;
    if (!quiet || !streams.isValid())
        return 0;
    if (size >= 4 && std::memcmp(data, "cfg:", 4) == 0) {
        checkConfig(data + 4, size - 4);
        return 0;
    }
    const QString song = fuzzSongFile(data, size);
    if (song.isEmpty())
        return 0;
    const std::atomic_bool stop{false};
    {
        const AudioStreamCopy::Result result = AudioStreamCopy::copy(song, streams.path(), stop);
        const bool copied = result.failure == AudioStreamCopy::Failure::None;
        if (copied != bool(result.stream))
            __builtin_trap();
        if (copied) {
            const QFileInfo written(result.stream->fileName());
            if (!written.isFile() || written.absolutePath() != QFileInfo(streams.path()).absoluteFilePath()
                || written.size() > AudioStreamCopy::workBound(qint64(size)))
                __builtin_trap();
            checkStream(written.filePath());
        }
    }
    if (!QDir(streams.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        __builtin_trap();
    return 0;
}
