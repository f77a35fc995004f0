#pragma once

#include "core/ReaderMessage.h"

#include <QString>
#include <QVector>

#include <functional>

// Where libavformat's demuxer finds every audio packet of a song: the
// position and size of each entry of its index, per audio stream, as the
// demuxer builds it from the container's own tables when it opens the song
// (an M4A's chunk offsets and sample sizes). No packet is read: the index
// is what the demuxer would read the audio from. Asked of a reader process
// (core/ReaderPool), as the import's reading is; the answer is read back as
// untrusted input. Any thread but the GUI thread.
namespace packet_index {

struct Entry
{
    int stream = 0;
    qint64 position = 0;
    qint64 size = 0;

    bool operator==(const Entry &other) const
    {
        return stream == other.stream && position == other.position && size == other.size;
    }
};

// The most entries one answer carries (16 bytes each on the wire).
constexpr int kMaxEntries = 3 << 20;

struct Outcome
{
    bool read = false;       // the reader answered with an index
    QVector<Entry> entries;  // in stream order, each stream's in index order
    QString why;             // when not read: for the log and the refusal
};

// The index of `path`'s audio packets.
Outcome read(const QString &path, const std::function<bool()> &stop = {});

// The request ("packet-index"); a reader answers it in
// reader/PacketIndexHandler.
reader::Message request(const QString &path);

// An answer read back; false, with `why`, for one that is not a well-formed
// index or says the song could not be indexed.
bool fromAnswer(const reader::Message &answer, QVector<Entry> *entries, QString *why);

} // namespace packet_index
