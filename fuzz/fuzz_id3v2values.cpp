// Any bytes as the ID3v2 tags in front of an MP3's audio: whether the tags
// give readers a value (Id3v2TagBytes::giveValues) is what libavformat
// finds, a tag or none. Where it finds none it reads the ID3v1 tag behind
// the audio instead, and a tag write fills the ID3v2 tag with every value.
//
// Compared on tags as taggers write them: no flags on the tag or its
// frames, text in one of the four encodings. libavformat reads an ID3v2.3
// frame's flags as those of ID3v2.4, and refuses text of an unknown
// encoding; giveValues does neither, and where the two differ so, the write
// fills the tag with only the values it changes and the check of the
// written copy refuses it, as it should.
#include "fuzz/FuzzMp3Audio.h"
#include "fuzz/FuzzSongFile.h"
#include "tags/Id3v2TagBytes.h"

#include <QBuffer>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <cstring>

namespace {

// Whether libavformat reads any tag of the file at `path` as MP3, other
// than those it reads from private frames (which it adds beside whichever
// tag it read).
int libavformatReadsTags(const QString &path)
{
    AVFormatContext *context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), av_find_input_format("mp3"), nullptr)
        != 0)
        return -1;
    int tags = 0;
    const AVDictionaryEntry *entry = nullptr;
    while ((entry = av_dict_get(context->metadata, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        if (std::strncmp(entry->key, "id3v2_priv.", 11) != 0)
            ++tags;
    }
    avformat_close_input(&context);
    return tags > 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        av_max_alloc(64 << 20);
        return true;
    }();
    if (!quiet || size > 64 * 1024)
        return 0;
    const QByteArray head(reinterpret_cast<const char *>(data), int(size));
    QBuffer buffer;
    buffer.setData(head + fuzzMp3Audio());
    buffer.open(QIODevice::ReadOnly);
    QList<Id3v2TagBytes::Tag> tags;
    qint64 headSize = 0;
    QString error;
    if (!Id3v2TagBytes::read(buffer, &tags, &headSize, &error) || headSize != head.size())
        return 0;
    for (int at = 0; at < head.size();) {
        if (head.at(at + 5) != 0)
            return 0;
        const auto size = [&](int i) { return qint64(quint8(head.at(at + i))); };
        at += 10 + int(size(6) << 21 | size(7) << 14 | size(8) << 7 | size(9));
    }
    for (const Id3v2TagBytes::Tag &tag : tags) {
        for (const Id3v2TagBytes::Frame &frame : tag.frames) {
            const QByteArray body = frame.body();
            const bool text = frame.id.startsWith('T') || frame.id.startsWith("COM") || frame.id.startsWith("ULT")
                || frame.id == "USLT";
            if (frame.flags() != 0 || (text && !body.isEmpty() && quint8(body.at(0)) > 3))
                return 0;
        }
    }
    const QByteArray file = head + fuzzMp3Audio();
    const QString song = fuzzSongFile(reinterpret_cast<const uint8_t *>(file.constData()), size_t(file.size()));
    if (song.isEmpty())
        return 0;
    const int read = libavformatReadsTags(song);
    if (read >= 0 && bool(read) != Id3v2TagBytes::giveValues(tags))
        __builtin_trap();
    return 0;
}
