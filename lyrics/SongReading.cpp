/*
 * Turns a song's path into a request for a reader process, and that process's answer back into a
 * SongFileReading. The asking side goes through request(), the shared ReaderPool and outcomeOf(),
 * which hands a delivered message to fromAnswer(). The reader's side is answer(), which runs the
 * FFmpeg reading and packs the result into named fields. Both sides rely on the same field names
 * and kind strings, so a change to one needs the matching change in the other.
 */
#include "lyrics/SongReading.h"

#include "core/ReaderPool.h"

#include <QFile>
#include <QFileInfo>

namespace song_reading {

namespace {

const char kKind[] = "import";

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

QString fromUtf8(const std::string &bytes)
{
    return QString::fromUtf8(bytes.data(), int(bytes.size()));
}

// These strings are the ones fromAnswer() compares against; a name it does not know makes it
// refuse the whole answer.
std::string kindName(SongFileReading::Kind kind)
{
    switch (kind) {
    case SongFileReading::Kind::Song:
        return "song";
    case SongFileReading::Kind::CompressedMovie:
        return "compressed-movie";
    case SongFileReading::Kind::NoSong:
        break;
    }
    return "no-song";
}

// The index keeps tags with equal keys apart and preserves their order: list "audio-tag", index 0
// and part "key" give "audio-tag-0-key".
std::string tagKey(const char *list, int i, const char *part)
{
    return std::string(list) + "-" + std::to_string(i) + "-" + part;
}

// A list of tags as the fields "`list`s" (their count), "`list`-N-key" and
// "`list`-N-value".
void setTags(reader::Message *message, const char *list, const QVector<QPair<QString, QString>> &tags)
{
    message->setInt(std::string(list) + "s", tags.size());
    for (int i = 0; i < tags.size(); ++i) {
        message->set(tagKey(list, i, "key"), utf8(tags.at(i).first));
        message->set(tagKey(list, i, "value"), utf8(tags.at(i).second));
    }
}

// On false, *tags may already hold the entries read before the bad one; fromAnswer() passes the
// lists of a local reading, which it then drops.
bool getTags(const reader::Message &answer, const char *list, QVector<QPair<QString, QString>> *tags)
{
    const std::int64_t count = answer.getInt(std::string(list) + "s", 0);
    // Checked while still 64 bits wide, so the casts to int below cannot truncate and the reserve
    // stays within 512 entries.
    if (count < 0 || count > SongFileReading::kMaxTags)
        return false;
    tags->reserve(int(count));
    for (int i = 0; i < int(count); ++i) {
        const std::string key = tagKey(list, i, "key");
        const std::string value = tagKey(list, i, "value");
        if (!answer.has(key) || !answer.has(value))
            return false;
        const std::string keyBytes = answer.get(key);
        const std::string valueBytes = answer.get(value);
        if (keyBytes.size() > size_t(SongFileReading::kMaxTagValueBytes)
            || valueBytes.size() > size_t(SongFileReading::kMaxTagValueBytes))
            return false;
        tags->append({fromUtf8(keyBytes), fromUtf8(valueBytes)});
    }
    return true;
}

} // namespace

reader::Message request(const QString &path, bool checkOnly)
{
    reader::Message message(kKind);
    // The path travels in the encoding Qt uses for file names, which answer() undoes with
    // decodeName(), and not as UTF-8 like the tags.
    const QByteArray name = QFile::encodeName(path);
    message.set("path", std::string(name.constData(), size_t(name.size())));
    if (checkOnly)
        message.set("check", "1");
    return message;
}

reader::Message answer(const reader::Message &request)
{
    const std::string raw = request.get("path");
    const QString path = QFile::decodeName(QByteArray(raw.data(), int(raw.size())));
    reader::Message message(kKind);
    // A check is answered with the kind alone, and a compressed movie is reported here as
    // "no-song".
    if (request.get("check") == "1") {
        message.set("kind", kindName(SongFileReading::isSong(path) ? SongFileReading::Kind::Song
                                                                    : SongFileReading::Kind::NoSong));
        return message;
    }
    const SongFileReading reading = SongFileReading::read(path);
    message.set("kind", kindName(reading.kind));
    message.setInt("duration", reading.durationMicroseconds);
    setTags(&message, "tag", reading.tags);
    if (reading.tagsOfStreams)
        message.set("tags-of-streams", "1");
    setTags(&message, "audio-tag", reading.audioStreamTags);
    if (!reading.cover.isEmpty())
        message.set("cover", std::string(reading.cover.constData(), size_t(reading.cover.size())));
    return message;
}

bool fromAnswer(const reader::Message &answer, SongFileReading *reading)
{
    if (answer.kind() != kKind)
        return false;
    // Filled apart from the caller's object, so *reading is left untouched whenever the answer is
    // refused.
    SongFileReading read;
    const std::string kind = answer.get("kind");
    if (kind == "song")
        read.kind = SongFileReading::Kind::Song;
    else if (kind == "compressed-movie")
        read.kind = SongFileReading::Kind::CompressedMovie;
    else if (kind == "no-song")
        read.kind = SongFileReading::Kind::NoSong;
    else
        return false;
    read.durationMicroseconds = answer.getInt("duration", 0);
    if (read.durationMicroseconds < 0)
        return false;
    if (!getTags(answer, "tag", &read.tags) || !getTags(answer, "audio-tag", &read.audioStreamTags))
        return false;
    read.tagsOfStreams = answer.get("tags-of-streams") == "1";
    const std::string cover = answer.get("cover");
    // Exactly 33554432 bytes still pass. The test comes before the size is narrowed to int.
    if (cover.size() > size_t(SongFileReading::kMaxCoverBytes))
        return false;
    read.cover = QByteArray(cover.data(), int(cover.size()));
    *reading = std::move(read);
    return true;
}

std::uint64_t songBytes(const QString &path)
{
    // Clamped before the conversion to unsigned, where a size of -1 would turn into
    // 18446744073709551615.
    return std::uint64_t(qMax<qint64>(0, QFileInfo(path).size()));
}

Outcome read(const QString &path, const std::function<bool()> &stop)
{
    return outcomeOf(reader::ReaderPool::shared().ask(request(path, false), songBytes(path), stop));
}

Outcome outcomeOf(const reader::Answer &answer)
{
    Outcome outcome;
    switch (answer.outcome) {
    case reader::Outcome::Answered:
        // Tested before fromAnswer(), which refuses every kind but "import" and would lose the
        // reader's own reason.
        if (answer.message.kind() == "error") {
            outcome.status = Status::Failed;
            outcome.why = QString::fromStdString(answer.message.get("why")).left(200);
        } else if (fromAnswer(answer.message, &outcome.reading)) {
            outcome.status = Status::Read;
        } else {
            outcome.status = Status::Failed;
            outcome.why = QStringLiteral("the reader's answer is not one");
        }
        return outcome;
    case reader::Outcome::Failed:
        outcome.status = Status::Failed;
        break;
    case reader::Outcome::Stopped:
        outcome.status = Status::Stopped;
        break;
    case reader::Outcome::Unavailable:
        outcome.status = Status::Unavailable;
        break;
    }
    // Reached only without an answer; the Answered case returns above with its own reason.
    outcome.why = QString::fromStdString(answer.why);
    return outcome;
}

// False also covers a failed, stopped or unavailable reader, so it does not prove that the file is
// no song; read() tells these apart.
bool isSong(const QString &path, const std::function<bool()> &stop)
{
    const reader::Answer answer = reader::ReaderPool::shared().ask(request(path, true), songBytes(path), stop);
    SongFileReading reading;
    return answer.outcome == reader::Outcome::Answered && fromAnswer(answer.message, &reading)
        && reading.kind == SongFileReading::Kind::Song;
}

} // namespace song_reading
