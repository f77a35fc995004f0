#include "tags/AudioTagSplices.h"

#include "core/ByteOrder.h"
#include "core/WorkingFile.h"
#include "tags/AudioContainer.h"
#include "tags/AudioTagWriter.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>

#include <algorithm>

namespace {

// The audio kept in the sample on each side of the part that is copied
// unchanged: what the edit must leave alone, and a margin around the tags.
constexpr qint64 kAudioSample = 64 * 1024;
// A sample is held in memory twice; a head larger than this (pictures of
// hundreds of megabytes) is edited in a whole copy.
constexpr qint64 kLargestSample = 256 * 1024 * 1024;

enum class Layout { Mp3, Flac };

QByteArray readAt(QIODevice &file, qint64 offset, qint64 length)
{
    if (offset < 0 || !file.seek(offset))
        return QByteArray();
    return file.read(length);
}

// Where the audio of an MP3 starts: behind the ID3v2 tag at its start and
// any further tags directly behind that one (which TagLib reads as part of
// the first), with their footers; 0 when the file starts with an MPEG
// frame; -1 for anything else.
qint64 mp3AudioStart(QIODevice &file)
{
    const qint64 position = audioStreamStart(file);
    if (position != 0)
        return position;
    const QByteArray sync = readAt(file, 0, 2);
    const bool frame = sync.size() == 2 && quint8(sync.at(0)) == 0xFF && (quint8(sync.at(1)) & 0xE0) == 0xE0;
    return frame ? 0 : -1;
}

// Where the audio of a FLAC file starts: behind "fLaC" (which the ID3v2
// tags a ripper put in front may precede) and the metadata block marked
// last; -1 when a block runs past the end.
qint64 flacAudioStart(QIODevice &file, qint64 size)
{
    qint64 position = audioStreamStart(file);
    if (position < 0 || readAt(file, position, 4) != "fLaC")
        return -1;
    position += 4;
    for (;;) {
        const QByteArray header = readAt(file, position, 4);
        if (header.size() < 4)
            return -1;
        position += 4 + qint64(bigEndianAt(header, 1, 3));
        if (position > size)
            return -1;
        if (quint8(header.at(0)) & 0x80)
            return position;
    }
}

qint64 audioStart(QIODevice &file, qint64 size, Layout layout)
{
    return layout == Layout::Mp3 ? mp3AudioStart(file) : flacAudioStart(file, size);
}

// Where the audio ends: before an ID3v1 tag and (MP3) an APE tag in front
// of it; -1 when an APE tag's size does not fit the file.
qint64 audioEnd(QIODevice &file, qint64 size, Layout layout)
{
    qint64 end = size;
    if (end >= 128 && readAt(file, end - 128, 3) == "TAG")
        end -= 128;
    if (layout == Layout::Mp3 && end >= 32) {
        const QByteArray footer = readAt(file, end - 32, 32);
        if (footer.size() == 32 && footer.startsWith("APETAGEX")) {
            // The size counts the items and the footer; a header may stand
            // in front of them.
            const qint64 tagSize = littleEndianAt(footer, 12, 4);
            const bool header = littleEndianAt(footer, 20, 4) & 0x80000000u;
            end -= tagSize + (header ? 32 : 0);
            if (end < 0)
                return -1;
        }
    }
    return end;
}

} // namespace

bool spliceTagEdit(const QString &original, const QString &suffix,
                   const std::function<bool(const QString &sample)> &edit, QVector<FileSplice> *splices)
{
    Q_UNUSED(suffix)
    QFile in(original);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The layout the file's bytes have, whatever its name says.
    Layout layout;
    switch (sniffAudioContainer(in)) {
    case AudioContainer::Mp3:
        layout = Layout::Mp3;
        break;
    case AudioContainer::Flac:
        layout = Layout::Flac;
        break;
    default:
        return false;
    }
    const qint64 size = in.size();
    const qint64 head = audioStart(in, size, layout);
    const qint64 end = audioEnd(in, size, layout);
    if (head < 0 || end < head)
        return false;
    // The sample: [0, kept) and [resumed, size) of the file.
    const qint64 kept = std::min(end, head + kAudioSample);
    const qint64 resumed = std::max(kept, end - kAudioSample);
    if (kept + size - resumed > kLargestSample)
        return false;
    const QByteArray sample = readAt(in, 0, kept) + readAt(in, resumed, size - resumed);
    in.close();
    if (sample.size() != kept + size - resumed)
        return false;

    WorkingFile scratch(original);
    QString error;
    if (!scratch.create(0600, &error))
        return false;
    QFile sampleFile;
    if (!sampleFile.open(scratch.handle(), QIODevice::ReadWrite, QFileDevice::DontCloseHandle)
        || sampleFile.write(sample) != sample.size() || !sampleFile.flush())
        return false;
    sampleFile.close();
    if (!edit(scratch.fileName()))
        return false;
    QFile editedSample(scratch.fileName());
    if (!editedSample.open(QIODevice::ReadOnly))
        return false;
    const QByteArray edited = editedSample.readAll();
    editedSample.close();

    // Only the head may have changed its size, and the audio behind it is
    // as it was.
    QBuffer editedFile;
    editedFile.setData(edited);
    editedFile.open(QIODevice::ReadOnly);
    const qint64 newHead = audioStart(editedFile, edited.size(), layout);
    const qint64 audioKept = kept - head;
    if (newHead < 0 || edited.size() - newHead != sample.size() - head
        || edited.mid(int(newHead), int(audioKept)) != sample.mid(int(head), int(audioKept)))
        return false;

    FileSplice start;
    start.removed = kept;
    start.inserted = edited.left(int(newHead + audioKept));
    FileSplice finish;
    finish.offset = resumed;
    finish.removed = size - resumed;
    finish.inserted = edited.mid(int(newHead + audioKept));
    *splices = {start, finish};
    return true;
}

FileSplicer tagWriteSplicer(const QString &suffix, const TagChanges &changes)
{
    return [suffix, changes](const QString &original, QVector<FileSplice> *splices) {
        return spliceTagEdit(
            original, suffix, [&](const QString &sample) { return writeTagChanges(sample, suffix, changes); },
            splices);
    };
}
