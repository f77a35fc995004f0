/*
 * Asks a pooled reader process for a song's packet index and decodes the answer into entries, or
 * into a reason why there are none. read() makes the whole round trip: request() names the song,
 * the pool returns an outcome, and fromAnswer() checks and decodes the message. The result counts
 * as read only when that decoding succeeds; the other paths leave a text in `why`.
 */
#include "lyrics/PacketIndex.h"

#include "core/ReaderPool.h"

#include <QFile>
#include <QFileInfo>


namespace packet_index {

namespace {

const char kKind[] = "packet-index";
// stream (4 bytes), position (8), size (4), least significant first
// (reader/PacketIndexHandler.cpp writes them)
constexpr int kEntryBytes = 16;

quint64 numberAt(const std::string &in, size_t at, int bytes)
{
    // Starts at the last byte, the most significant one: bytes 10 01 (hex) give 0x0110, which is
    // 272. The caller makes sure that `bytes` bytes exist from `at` on.
    quint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | quint8(in[at + size_t(i)]);
    return value;
}

} // namespace

reader::Message request(const QString &path)
{
    reader::Message message(kKind);
    // The path travels in the file system's own encoding, as bytes with an explicit length.
    const QByteArray name = QFile::encodeName(path);
    message.set("path", std::string(name.constData(), size_t(name.size())));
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
    // A missing count reads as -1 and is refused below.
    const std::int64_t count = answer.getInt("count", -1);
    const std::string bytes = answer.get("entries");
    // The count is bounded before it is multiplied or used to reserve memory. The length must then
    // match exactly: 3 entries need 48 bytes, so the loop below never reads past the end.
    if (count < 0 || count > kMaxEntries || bytes.size() != size_t(count) * kEntryBytes) {
        *why = QStringLiteral("the reader's index is not one");
        return false;
    }
    QVector<Entry> read;
    read.reserve(int(count));
    for (size_t at = 0; at < bytes.size(); at += kEntryBytes) {
        Entry entry;
        // Clearing the top bit keeps the stream number from turning negative as an int.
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
        // An answer can still be refused here; `why` is then set by fromAnswer.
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
