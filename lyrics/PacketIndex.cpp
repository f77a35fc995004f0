#include "lyrics/PacketIndex.h"

#include "core/LocalMediaInput.h"
#include "core/ReaderPool.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

namespace packet_index {

namespace {

const char kKind[] = "packet-index";
// stream (4 bytes), position (8), size (4), least significant first
constexpr int kEntryBytes = 16;

void putNumber(std::string *out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out->push_back(char((value >> (8 * i)) & 0xff));
}

quint64 numberAt(const std::string &in, size_t at, int bytes)
{
    quint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | quint8(in[at + size_t(i)]);
    return value;
}

reader::Message failure(const std::string &why)
{
    reader::Message message(kKind);
    message.set("error", why);
    return message;
}

} // namespace

reader::Message request(const QString &path)
{
    reader::Message message(kKind);
    const QByteArray name = QFile::encodeName(path);
    message.set("path", std::string(name.constData(), size_t(name.size())));
    return message;
}

reader::Message answer(const reader::Message &request)
{
    // Opened as the import opens a song, without looking for its streams'
    // details: that would decode packets, and the index is whole once the
    // container's header is read.
    const media_formats::LocalMediaInput input(request.get("path"));
    AVFormatContext *context = input.context();
    if (input.refusedCompressedMovie())
        return failure("the song holds a compressed movie");
    if (!context)
        return failure("the song cannot be opened as media");
    std::string entries;
    int count = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream *stream = context->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        const int stated = avformat_index_get_entries_count(stream);
        if (stated < 0 || stated > kMaxEntries - count)
            return failure("the song's index holds more packets than an answer carries");
        for (int j = 0; j < stated; ++j) {
            const AVIndexEntry *entry = avformat_index_get_entry(stream, j);
            if (!entry)
                return failure("an entry of the song's index cannot be read");
            putNumber(&entries, i, 4);
            putNumber(&entries, quint64(entry->pos), 8);
            putNumber(&entries, quint64(quint32(entry->size)), 4);
        }
        count += stated;
    }
    reader::Message message(kKind);
    message.setInt("count", count);
    message.set("entries", std::move(entries));
    return message;
}

bool fromAnswer(const reader::Message &answer, QVector<Entry> *entries, QString *why)
{
    if (answer.kind() != kKind) {
        *why = QStringLiteral("the reader's answer is not one");
        return false;
    }
    if (answer.has("error")) {
        const std::string error = answer.get("error");
        *why = QString::fromUtf8(error.data(), int(qMin<size_t>(error.size(), 1024)));
        return false;
    }
    const std::int64_t count = answer.getInt("count", -1);
    const std::string bytes = answer.get("entries");
    if (count < 0 || count > kMaxEntries || bytes.size() != size_t(count) * kEntryBytes) {
        *why = QStringLiteral("the reader's index is not one");
        return false;
    }
    QVector<Entry> read;
    read.reserve(int(count));
    for (size_t at = 0; at < bytes.size(); at += kEntryBytes) {
        Entry entry;
        entry.stream = int(numberAt(bytes, at, 4) & 0x7fffffff);
        entry.position = qint64(numberAt(bytes, at + 4, 8));
        entry.size = qint64(numberAt(bytes, at + 12, 4));
        read.append(entry);
    }
    *entries = std::move(read);
    return true;
}

Outcome read(const QString &path, const std::function<bool()> &stop)
{
    Outcome outcome;
    const std::uint64_t size = std::uint64_t(qMax<qint64>(0, QFileInfo(path).size()));
    const reader::Answer answer = reader::ReaderPool::shared().ask(request(path), size, stop);
    switch (answer.outcome) {
    case reader::Outcome::Answered:
        outcome.read = fromAnswer(answer.message, &outcome.entries, &outcome.why);
        return outcome;
    case reader::Outcome::Failed:
        outcome.why = QStringLiteral("the reader failed: ") + QString::fromStdString(answer.why);
        break;
    case reader::Outcome::Stopped:
        outcome.why = QStringLiteral("the reading was stopped");
        break;
    case reader::Outcome::Unavailable:
        outcome.why = QStringLiteral("no reader could be started: ") + QString::fromStdString(answer.why);
        break;
    }
    return outcome;
}

} // namespace packet_index
