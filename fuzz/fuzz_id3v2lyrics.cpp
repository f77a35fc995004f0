// Any bytes as the head of an MP3: the first lyrics frame read from its
// ID3v2 tags never reads outside what is there, and where one is found in a
// file of one tag, TagLib reading the whole file finds the same text in its
// first lyrics frame.
#include "tags/Id3v2Lyrics.h"
#include "tags/Id3v2TagBytes.h"

#include <QBuffer>

#include <id3v2tag.h>
#include <mpegfile.h>
#include <tbytevectorstream.h>
#include <unsynchronizedlyricsframe.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QBuffer file;
    file.setData(bytes);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QString text;
    if (!firstUnsyncedLyrics(file, &text))
        return 0;
    QList<Id3v2TagBytes::Tag> tags;
    qint64 headSize = 0;
    QString error;
    if (!file.seek(0) || !Id3v2TagBytes::read(file, &tags, &headSize, &error))
        __builtin_trap();
    // TagLib reads the first tag alone.
    if (tags.size() != 1)
        return 0;
    TagLib::ByteVectorStream stream(TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size())));
    TagLib::MPEG::File mp3(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!mp3.hasID3v2Tag())
        return 0;
    const TagLib::ID3v2::FrameList frames = mp3.ID3v2Tag()->frameList("USLT");
    if (frames.isEmpty())
        __builtin_trap();
    const auto *first = dynamic_cast<const TagLib::ID3v2::UnsynchronizedLyricsFrame *>(frames.front());
    if (!first || QString::fromStdWString(first->text().toWString()) != text)
        __builtin_trap();
    return 0;
}
