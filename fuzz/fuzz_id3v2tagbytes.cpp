// Any bytes as the head of an MP3 file: reading its ID3v2 tags never reads
// outside what is there, and a tag read and rendered again reads back alike,
// by the byte layer and by TagLib.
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

// TagLib's reading of a tag and of the tag the byte layer renders of its
// frames (without unsynchronisation in its header, each frame saying so
// itself, those inside chapters too): the frames TagLib read from the
// first, each alike, chapters and the frames inside them included; a frame
// that states a length of data, which may take in the bytes behind it, by
// its id alone.
void compareTagLibReadings(const Id3v2TagReading &stored, const Id3v2TagReading &rendered,
                           const Id3v2TagBytes::Tag &tag)
{
    if (stored.inflatesPastBound() || stored.framesPastBound() || rendered.inflatesPastBound()
        || rendered.framesPastBound())
        return;
    const TagLib::ID3v2::FrameList &was = stored.frameList();
    const TagLib::ID3v2::FrameList &is = rendered.frameList();
    if (is.size() < was.size() || int(was.size()) > tag.frames.size())
        __builtin_trap();
    auto it = is.begin();
    int i = 0;
    for (const TagLib::ID3v2::Frame *frame : was) {
        const TagLib::ID3v2::Frame *again = *it++;
        if (frame->frameID() != again->frameID())
            __builtin_trap();
        // Compressed, encrypted, stating a length.
        const int flags = tag.frames.at(i++).flags() & 0xff;
        if (flags & (tag.version == 4 ? 0x0d : 0xc0))
            continue;
        if (frame->render() != again->render())
            __builtin_trap();
    }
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
    for (int t = 0; t < tags.size(); ++t) {
        const Id3v2TagBytes::Tag &tag = tags.at(t);
        if (tag.version != 3 && tag.version != 4)
            continue;
        const QByteArray rendered = Id3v2TagBytes::render(tag.version, tag.frames, 0, 0);
        Id3v2TagBytes::Tag again;
        if (!Id3v2TagBytes::parse(rendered, &again, &error) || again.frames.size() != tag.frames.size())
            __builtin_trap();
        if (t == 0)
            compareTagLibReadings(reading, Id3v2TagReading(rendered), tag);
    }
    return 0;
}
