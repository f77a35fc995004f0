// Any bytes as the head of an MP3 file: reading its ID3v2 tags never reads
// outside what is there, and a tag read and rendered again reads back alike.
// The frames TagLib builds from a tag, those inside its chapters and tables
// of contents at every level, are the frames counted before it reads them,
// and a tag whose count is past a bound is never read.
#include "tags/Id3v2TagBytes.h"
#include "tags/Id3v2TagReading.h"

#include <QBuffer>
#include <QList>
#include <QString>

#include <chapterframe.h>
#include <tableofcontentsframe.h>

namespace {

// The frames inside the chapters and tables of contents of `reading`, at
// every level.
qint64 framesInChapters(const Id3v2TagReading &reading)
{
    qint64 inside = 0;
    QList<TagLib::ID3v2::FrameList> lists{reading.frameList()};
    while (!lists.isEmpty()) {
        const TagLib::ID3v2::FrameList list = lists.takeLast();
        for (const TagLib::ID3v2::Frame *frame : list) {
            const TagLib::ID3v2::FrameList *embedded = nullptr;
            if (const auto *chapter = dynamic_cast<const TagLib::ID3v2::ChapterFrame *>(frame))
                embedded = &chapter->embeddedFrameList();
            else if (const auto *toc = dynamic_cast<const TagLib::ID3v2::TableOfContentsFrame *>(frame))
                embedded = &toc->embeddedFrameList();
            if (embedded) {
                inside += embedded->size();
                lists.append(*embedded);
            }
        }
    }
    return inside;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));

    const Id3v2TagReading::FrameCount count = Id3v2TagReading::countFrames(bytes, Id3v2TagBytes::kMostFrames);
    const Id3v2TagReading reading(bytes);
    if (!reading.inflatesPastBound()) {
        const bool past = count.past != Id3v2TagReading::FrameCount::Past::Nothing;
        if (reading.framesPastBound() != past)
            __builtin_trap();
        if (!past
            && (qint64(reading.frameList().size()) != count.topLevel || framesInChapters(reading) != count.inChapters))
            __builtin_trap();
    }

    QBuffer file;
    file.setData(bytes);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QList<Id3v2TagBytes::Tag> tags;
    qint64 headSize = 0;
    QString error;
    if (!Id3v2TagBytes::read(file, &tags, &headSize, &error))
        return 0;
    for (const Id3v2TagBytes::Tag &tag : tags) {
        if (tag.version != 3 && tag.version != 4)
            continue;
        const QByteArray rendered = Id3v2TagBytes::render(tag.version, tag.frames, 0, 0);
        Id3v2TagBytes::Tag again;
        if (!Id3v2TagBytes::parse(rendered, &again, &error) || again.frames.size() != tag.frames.size())
            __builtin_trap();
    }
    return 0;
}
